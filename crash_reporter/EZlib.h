#pragma once
// Whole-buffer compression with zlib: the zlib stream format for the options block and the
// archive writer, gzip for buffers that arrive gzip-compressed, and the gzip CRC-32.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace crash_reporter {

// A failure of zlib (with zlib's message for the code) or of the compressed data itself.
class EZLibError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Passes codes that are not negative; a negative code throws EZLibError with zlib's message.
int CheckZlib(int code);

// The zlib stream format at level 9.
std::string CompressBuffer(const void* data, std::size_t length);
inline std::string CompressBuffer(std::string_view data) { return CompressBuffer(data.data(), data.size()); }

// Inflates one complete zlib stream. Throws EZLibError when the data is corrupt, truncated or its
// check value is wrong: a partial result is never returned.
std::string DecompressBuffer(const void* data, std::size_t length);
inline std::string DecompressBuffer(std::string_view data) { return DecompressBuffer(data.data(), data.size()); }

// The standard CRC-32 (as in gzip); crc continues an earlier value.
uint32_t Crc32(const void* data, std::size_t length, uint32_t crc = 0);

// Inflates one gzip member (any header flags). Throws EZLibError unless the member is complete and
// its CRC-32 and length match the data.
std::string GunzipStream(std::string_view source);

}  // namespace crash_reporter
