/*
 * Compresses and inflates whole buffers held in memory, with zlib's state living only for the
 * length of one call. Both inflating functions share inflateAll and differ in the window bits,
 * which select the zlib or the gzip format. Output grows in steps while zlib runs and is cut to
 * the produced length at the end; failures come out as EZLibError.
 */
#include "EZlib.h"

#include <zlib.h>

namespace crash_reporter {

namespace {

// Rounds up to a multiple of 256: 300 gives 512, 256 stays 256, and 0 stays 0.
std::size_t roundUp256(std::size_t n) { return (n + 255) / 256 * 256; }

// Inflates the whole input with the given window bits; fails unless the stream ends there.
std::string inflateAll(const void* data, std::size_t length, int windowBits) {
    z_stream z{};
    CheckZlib(inflateInit2(&z, windowBits));
    std::string out;
    // Empty input is counted as one byte, since a step of 0 would leave zlib no room to write.
    const std::size_t step = roundUp256(length == 0 ? 1 : length);
    z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    z.avail_in = static_cast<uInt>(length);
    int rc = Z_OK;
    std::size_t produced = 0;
    while (rc == Z_OK) {
        out.resize(produced + step);
        // resize may have moved the buffer, so the output pointer is derived again from the
        // produced count in each round.
        z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        z.avail_out = static_cast<uInt>(step);
        rc = inflate(&z, Z_NO_FLUSH);
        produced = out.size() - z.avail_out;
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;   // input ended before the stream did
        if (rc == Z_BUF_ERROR) rc = Z_OK;                   // output full: grow and go on
    }
    // The message is copied before inflateEnd releases the stream's state.
    const std::string message = z.msg ? z.msg : "";
    const uInt trailing = z.avail_in;
    inflateEnd(&z);
    if (rc != Z_STREAM_END) {
        if (!message.empty()) throw EZLibError(message);
        throw EZLibError(rc == Z_BUF_ERROR || rc == Z_OK ? "unexpected end of compressed data" : zError(rc));
    }
    if (trailing != 0) throw EZLibError("data after the end of the compressed stream");
    out.resize(produced);
    return out;
}

}  // namespace

int CheckZlib(int code) {
    if (code < 0) throw EZLibError(zError(code));
    return code;
}

std::string CompressBuffer(const void* data, std::size_t length) {
    z_stream z{};
    CheckZlib(deflateInit(&z, 9));
    // The first guess is a tenth more than the input plus 12 bytes: 1000 bytes give 1112, rounded
    // up to 1280.
    std::string out(roundUp256(length + length / 10 + 12), '\0');
    z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    z.avail_in = static_cast<uInt>(length);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    try {
        for (;;) {
            const int rc = CheckZlib(deflate(&z, Z_FINISH));
            if (rc == Z_STREAM_END) break;
            // Z_OK under Z_FINISH means the output ran out of room, so the buffer grows by 256
            // bytes and deflate continues behind what it has written.
            const std::size_t produced = out.size() - z.avail_out;
            out.resize(out.size() + 256);
            z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
            z.avail_out = static_cast<uInt>(out.size() - produced);
        }
    } catch (...) {
        deflateEnd(&z);
        throw;
    }
    out.resize(out.size() - z.avail_out);
    CheckZlib(deflateEnd(&z));
    return out;
}

std::string DecompressBuffer(const void* data, std::size_t length) { return inflateAll(data, length, MAX_WBITS); }

uint32_t Crc32(const void* data, std::size_t length, uint32_t crc) {
    return static_cast<uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), length));
}

std::string GunzipStream(std::string_view source) {
    // A gzip member has at least a 10-byte header and an 8-byte trailer, hence 18.
    if (source.size() < 18 || static_cast<uint8_t>(source[0]) != 0x1F || static_cast<uint8_t>(source[1]) != 0x8B)
        throw EZLibError("not a gzip stream");
    // zlib reads the gzip header and trailer itself and checks CRC-32 and length.
    return inflateAll(source.data(), source.size(), 16 + MAX_WBITS);
}

}  // namespace crash_reporter
