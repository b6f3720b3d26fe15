// Compression buffers, gzip and .tgz archives.

#include <gtest/gtest.h>

#include <filesystem>
#include <zlib.h>

#include "ETarGZip.h"
#include "EZlib.h"
#include "child_process.h"
#include "test_support.h"

using namespace crash_reporter;

namespace {

// Checks the reporter's compression against zlib itself and against the gzip and tar programs, so
// that its writer is not judged by its own reader alone. This helper builds a gzip stream in
// memory for the gunzip tests. The archive tests add entries to a TTGZWriter, look at the
// uncompressed tar bytes through Archive, and call Finish before the file is read back. Corrupt,
// cut or unsuitable input has to end in an exception.
std::string gzipOf(const std::string& data) {
    // A gzip member made by zlib itself (with the header fields zlib writes).
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format.
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The 256 spare bytes leave room for the header and trailer, so the single deflate call with
    // Z_FINISH can complete even when short input doesn't shrink.
    std::string out(data.size() + 256, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

TEST(CrashZlib, BuffersRoundTrip) {
    std::string data;
    for (int i = 0; i < 100000; ++i) data += static_cast<char>(i * 7 % 251);
    for (const std::string& input : {std::string(), std::string("x"), data}) {
        const std::string packed = CompressBuffer(input);
        // 0x78 is the first header byte of a zlib stream made with deflate and a 32 KB window.
        EXPECT_EQ(static_cast<uint8_t>(packed[0]), 0x78);
        EXPECT_EQ(DecompressBuffer(packed), input);
    }
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
}

TEST(CrashZlib, CorruptInputFails) {
    const std::string packed = CompressBuffer(std::string(5000, 'a') + "tail");
    EXPECT_THROW(DecompressBuffer(packed.substr(0, packed.size() / 2)), EZLibError);   // truncated
    std::string wrongCheck = packed;
    // The last byte belongs to the Adler-32 checksum at the stream's end, so the data still
    // inflates but the check fails.
    wrongCheck.back() ^= 1;
    EXPECT_THROW(DecompressBuffer(wrongCheck), EZLibError);
    EXPECT_THROW(DecompressBuffer("not compressed at all"), EZLibError);
    EXPECT_THROW(CheckZlib(Z_DATA_ERROR), EZLibError);
    EXPECT_EQ(CheckZlib(Z_STREAM_END), Z_STREAM_END);

    const std::string gz = gzipOf("gzip payload with some text in it");
    EXPECT_EQ(GunzipStream(gz), "gzip payload with some text in it");
    std::string badCrc = gz;
    // A gzip stream ends with four CRC bytes and four length bytes, low byte first; size - 8 is
    // therefore the first CRC byte, and the last byte, changed further down, is the highest length
    // byte.
    badCrc[badCrc.size() - 8] ^= 0x55;
    EXPECT_THROW(GunzipStream(badCrc), EZLibError);
    std::string badLength = gz;
    badLength[badLength.size() - 1] ^= 0x01;
    EXPECT_THROW(GunzipStream(badLength), EZLibError);
    EXPECT_THROW(GunzipStream(gz.substr(0, gz.size() - 3)), EZLibError);
    EXPECT_THROW(GunzipStream("plain"), EZLibError);
}

TEST(CrashTar, ArchiveIsReadByTarAndGzip) {
    krbsw_test::TempDir dir;
    krbsw_test::writeFile(dir.file("empty.txt"), std::string());
    krbsw_test::writeFile(dir.file("block.bin"), std::string(512, 'b'));
    krbsw_test::writeFile(dir.file("more.bin"), std::string(513, 'm'));
    const std::string archive = dir.file("CompressFiles.tgz");
    {
        TTGZWriter writer(archive);
        writer.AddFile(dir.file("empty.txt"));
        writer.AddFile(dir.file("block.bin"));
        writer.AddFile(dir.file("more.bin"), "renamed.bin");
        // Header, no data block; header and one block; header and two blocks; two end blocks.
        EXPECT_EQ(writer.Archive().size(), 512u + 1024u + 1536u);
        EXPECT_EQ(writer.Archive().substr(124, 12), "          0 ");
        EXPECT_EQ(writer.Archive().substr(100, 8), std::string("   644 \0", 8));
        writer.Finish();
        EXPECT_EQ(writer.Archive().size() % 512, 0u);
        EXPECT_EQ(writer.Archive().substr(writer.Archive().size() - 1024), std::string(1024, '\0'));
    }
    EXPECT_EQ(krbsw_test::RunToEnd("gzip", {"-t", archive}).status, 0);
    EXPECT_EQ(krbsw_test::RunToEnd("tar", {"-tzf", archive}).out, "empty.txt\nblock.bin\nrenamed.bin\n");
    std::filesystem::create_directory(dir.file("out"));
    EXPECT_EQ(krbsw_test::RunToEnd("tar", {"-xzf", archive, "-C", dir.file("out")}).status, 0);
    EXPECT_EQ(krbsw_test::readFile(dir.file("out/renamed.bin")).size(), 513u);
    EXPECT_EQ(krbsw_test::readFile(dir.file("out/block.bin")).size(), 512u);

    // The library's own gunzip reads it back, checking CRC and length.
    const auto bytes = krbsw_test::readFile(archive);
    const std::string gz(bytes.begin(), bytes.end());
    // The fixed gzip header takes 10 bytes; the stored name follows, 17 characters and its closing
    // zero, with .tgz turned into .tar.
    EXPECT_EQ(gz.substr(10, 18), std::string("CompressFiles.tar\0", 18));
    EXPECT_EQ(GunzipStream(gz).size(), 512u + 1024u + 1536u + 1024u);
}

TEST(CrashTar, RefusesWhatTheHeaderCannotHold) {
    krbsw_test::TempDir dir;
    TTGZWriter writer(dir.file("a.tgz"));
    EXPECT_THROW(writer.AddStream("x", std::string(101, 'n'), 0), ETarError);
    writer.AddStream("x", std::string(100, 'n'), 0);   // exactly the field
    EXPECT_THROW(writer.AddFile(dir.file("missing")), ETarError);
    EXPECT_THROW(writer.AddFile(dir.path().string()), ETarError);
    writer.Finish();
    // The refused entries must not have left half a header behind, or tar would stumble over the
    // archive.
    EXPECT_EQ(krbsw_test::RunToEnd("tar", {"-tzf", dir.file("a.tgz")}).status, 0);

    // An archive that cannot be written throws and leaves nothing behind.
    TTGZWriter nowhere(dir.file("no/such/folder/b.tgz"));
    // Construction and AddStream succeed even without the folder; the failure comes out of Finish.
    nowhere.AddStream("x", "x.txt", 0);
    EXPECT_THROW(nowhere.Finish(), ETarError);
}
