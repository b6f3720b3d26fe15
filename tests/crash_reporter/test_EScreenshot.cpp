// The screenshot's colour reduction and PNG file: read back by Qt's image reader, every chunk's
// CRC checked, palettes of few and of many colours, the focus frame and the pointer.

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <random>
#include <set>
#include <zlib.h>

#include "EScreenshot.h"
#include "test_support.h"

using namespace crash_reporter;

namespace {

// Packs the colour as 0xAARRGGBB with full alpha: rgb(255, 0, 0) is 0xFFFF0000. The parts must lie
// in 0 to 255, or they spill into their neighbours.
uint32_t rgb(int r, int g, int b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

TScreenPicture picture(int width, int height, uint32_t fill = rgb(0, 0, 0)) {
    TScreenPicture p;
    p.Width = width;
    p.Height = height;
    // The cast comes before the multiplication, so the pixel count is computed in std::size_t and
    // not in int.
    p.Pixels.assign(static_cast<std::size_t>(width) * height, fill);
    return p;
}

// PNG stores its numbers with the highest byte first. Going through uint8_t keeps bytes from 0x80
// up from being sign-extended where char is signed. The caller must make sure that four bytes
// exist at this position.
uint32_t bigEndian(const std::string& s, std::size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) | (uint32_t(uint8_t(s[at + 2])) << 8) |
           uint8_t(s[at + 3]);
}

struct Chunk {
    std::string Type, Data;
};

// The chunks of a PNG file; fails the test on a bad signature or CRC.
std::vector<Chunk> chunks(const std::string& png) {
    std::vector<Chunk> out;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::size_t at = 8;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so even an empty one
    // takes 12 bytes.
    while (at + 12 <= png.size()) {
        const uint32_t length = bigEndian(png, at);
        Chunk c{png.substr(at + 4, 4), png.substr(at + 8, length)};
        const uint32_t crc = bigEndian(png, at + 8 + length);
        // The CRC covers the type and the data but not the length field, hence the start at offset
        // 4 and the count of length + 4.
        const auto* typeAndData = reinterpret_cast<const Bytef*>(png.data() + at + 4);
        EXPECT_EQ(crc, crc32(0, typeAndData, length + 4)) << "chunk " << c.Type;
        out.push_back(c);
        at += 12 + length;
    }
    // The last chunk must end exactly at the end of the file; leftover bytes or a cut chunk would
    // leave a difference.
    EXPECT_EQ(at, png.size());
    return out;
}

// The conversion turns palette indexes into plain colours with alpha 0xFF, so pixels can be
// compared directly with values made by rgb().
QImage readBack(const std::string& png) {
    QImage image;
    EXPECT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
    return image.convertToFormat(QImage::Format_RGB32);
}

TEST(Screenshot, PngOfFewColoursIsExactAndEveryChunkChecks) {
    // 101 pixels wide: the capture's row stride is 104, the file keeps 101.
    TScreenPicture p = picture(101, 37);
    const uint32_t colors[] = {rgb(255, 0, 0), rgb(0, 128, 255), rgb(12, 34, 56), rgb(255, 255, 255), rgb(0, 0, 0)};
    // Each step in x moves the index by 7 mod 5 = 2, so five neighbouring pixels show all five
    // colours. A row that is shifted by padding bytes therefore differs from the picture.
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) p.At(x, y) = colors[(x * 7 + y * 3) % 5];
    EXPECT_EQ(ScreenshotStride(101), 104);
    const TPaletteBitmap bitmap = ToPaletteBitmap(p);
    const std::string png = EncodePng(bitmap);
    const auto list = chunks(png);
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list.front().Type, "IHDR");
    EXPECT_EQ(bigEndian(list[0].Data, 0), 101u);
    EXPECT_EQ(bigEndian(list[0].Data, 4), 37u);
    // Bit depth 8 and colour type 3 (palette), then compression, filter and interlace method 0.
    // The explicit length is needed because the string holds zero bytes.
    EXPECT_EQ(list[0].Data.substr(8), std::string("\x08\x03\x00\x00\x00", 5));
    EXPECT_EQ(list[1].Type, "PLTE");
    EXPECT_EQ(list[1].Data.size(), 256u * 3);
    EXPECT_EQ(list[2].Type, "IDAT");
    EXPECT_EQ(list.back().Type, "IEND");
    EXPECT_TRUE(list.back().Data.empty());
    // The five colours, then black up to 256 entries.
    std::set<uint32_t> inPalette;
    for (int i = 0; i < 256; ++i) {
        const TPaletteEntry& e = bitmap.Palette[i];
        if (i >= 5) {
            EXPECT_EQ(e, TPaletteEntry{}) << i;
        }
        inPalette.insert(rgb(e.Red, e.Green, e.Blue));
    }
    for (uint32_t c : colors) EXPECT_TRUE(inPalette.count(c));
    const QImage image = readBack(png);
    ASSERT_EQ(image.width(), 101);
    ASSERT_EQ(image.height(), 37);
    // The assertion ends the test at the first wrong pixel instead of printing up to 3737
    // failures.
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) ASSERT_EQ(image.pixel(x, y) | 0xFF000000u, p.At(x, y)) << x << "," << y;
}

TEST(Screenshot, ManyColoursKeepAtMost256EachPixelAtItsNearestEntry) {
    TScreenPicture p = picture(160, 120);
    // The fixed seed gives the same pixels on each run, since the standard defines the sequence of
    // mt19937. The 19200 random pixels hold far more than 256 colours, which forces a reduction.
    std::mt19937 random(7);
    for (uint32_t& px : p.Pixels) px = 0xFF000000u | (random() & 0xFFFFFF);
    const TPaletteBitmap bitmap = ToPaletteBitmap(p);
    auto distance = [](const TPaletteEntry& e, uint32_t c) {
        // Squared distance in int, because the differences can be negative. Its maximum, 3 * 255 *
        // 255 = 195075, stays below the starting value 1 << 30 used below.
        const int dr = e.Red - int((c >> 16) & 255), dg = e.Green - int((c >> 8) & 255), db = e.Blue - int(c & 255);
        return dr * dr + dg * dg + db * db;
    };
    for (std::size_t i = 0; i < p.Pixels.size(); i += 13) {
        int best = 1 << 30;
        for (const TPaletteEntry& e : bitmap.Palette) best = std::min(best, distance(e, p.Pixels[i]));
        // Compares distances and not indexes, as two entries can be equally near to a pixel.
        ASSERT_EQ(distance(bitmap.Palette[bitmap.Indexes[i]], p.Pixels[i]), best) << i;
    }
    // Every palette colour maps to itself.
    TScreenPicture own = picture(256, 1);
    for (int i = 0; i < 256; ++i) own.Pixels[i] = rgb(bitmap.Palette[i].Red, bitmap.Palette[i].Green, bitmap.Palette[i].Blue);
    const TPaletteBitmap again = ToPaletteBitmap(own, bitmap.Palette);
    // Compares the colours behind the indexes: if the palette holds a colour twice, either entry
    // is right.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(bitmap.Palette[again.Indexes[i]], bitmap.Palette[i]);
    const QImage image = readBack(EncodePng(bitmap));
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
    EXPECT_LE(seen.size(), 256u);
    // The lower bound catches a reduction that would satisfy the limit of 256 by collapsing the
    // picture to a few colours.
    EXPECT_GT(seen.size(), 200u);
}

TEST(Screenshot, OctreeMergesTheDeepestNewestNodeFirst) {
    // 256 reds: neighbours 2k and 2k+1 share a level-7 node. The 257th colour (255, 0, 1) joins
    // the newest of them, which is then merged: (254 + 255 + 255) / 3, blue 1 / 3.
    TScreenPicture p = picture(257, 1);
    for (int i = 0; i < 256; ++i) p.Pixels[i] = rgb(i, 0, 0);
    p.Pixels[256] = rgb(255, 0, 1);
    const TPalette palette = BuildOctreePalette(p);
    // The 254 reds below the merged node keep entries of their own. With the merged one that makes
    // 255 used entries, so the last stays black. Integer division turns 764 / 3 into 254 and 1 / 3
    // into 0.
    for (int i = 0; i < 254; ++i) EXPECT_EQ(palette[i], (TPaletteEntry{uint8_t(i), 0, 0})) << i;
    EXPECT_EQ(palette[254], (TPaletteEntry{254, 0, 0}));
    EXPECT_EQ(palette[255], TPaletteEntry{});
    const TPaletteBitmap bitmap = ToPaletteBitmap(p, palette);
    EXPECT_EQ(bitmap.Indexes[255], 254);
    EXPECT_EQ(bitmap.Indexes[256], 254);
}

TEST(Screenshot, FocusFrameIsTwoRedLinesAndThePointerSitsOnItsHotSpot) {
    TScreenPicture p = picture(40, 30, rgb(200, 200, 200));
    // The rectangle is left, top, width, height: its last column is 5 + 10 - 1 = 14 and its last
    // row 6 + 8 - 1 = 13. The second line runs one pixel further in, and (7, 8) is the first
    // untouched pixel inside.
    DrawFocusFrame(p, {5, 6, 10, 8});
    const uint32_t red = rgb(255, 0, 0), grey = rgb(200, 200, 200);
    EXPECT_EQ(p.At(5, 6), red);
    EXPECT_EQ(p.At(14, 13), red);
    EXPECT_EQ(p.At(6, 7), red);
    EXPECT_EQ(p.At(13, 12), red);
    EXPECT_EQ(p.At(7, 8), grey);
    EXPECT_EQ(p.At(4, 6), grey);
    // Clipped at the picture's edge.
    DrawFocusFrame(p, {-3, -3, 100, 100});
    DrawPointer(p, 30, 20);
    EXPECT_EQ(p.At(30, 20), rgb(0, 0, 0));
    EXPECT_EQ(p.At(31, 22), rgb(255, 255, 255));
    // Left of the hot spot the picture is still grey: the pointer does not reach there, and the
    // clipped frame, whose lines lie outside the 40 x 30 pixels, drew nothing.
    EXPECT_EQ(p.At(29, 20), grey);
}

TEST(Screenshot, CapturedPictureIsWrittenSafelyAndAFailedWriteLeavesNoFile) {
    krbsw_test::TempDir dir;
    // The captured picture is state shared by the whole process, so it is dropped first; without a
    // capture the write has to fail and create nothing.
    ReleaseScreenCapture();
    EXPECT_FALSE(WriteScreenshotPng(dir.file("none.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.png")));
    SetCapturedScreen(picture(0, 0));   // an empty picture becomes 1 x 1
    EXPECT_TRUE(ScreenCaptured());
    ASSERT_TRUE(WriteScreenshotPng(dir.file("Screenshot.png")));
    const auto bytes = krbsw_test::readFile(dir.file("Screenshot.png"));
    EXPECT_EQ(readBack(std::string(bytes.begin(), bytes.end())).size(), QSize(1, 1));
    EXPECT_FALSE(WriteScreenshotPng(""));
    {
        SetCapturedScreen(picture(300, 300));
        // The palette chunk alone needs more than 64 bytes, so the write breaks off partway. The
        // limit ends with this block, before the next write is tried.
        krbsw_test::FileSizeLimit limit(64);
        EXPECT_FALSE(WriteScreenshotPng(dir.file("cut.png")));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("cut.png")));
    EXPECT_FALSE(WriteScreenshotPng(dir.file("missing/folder.png")));
    ReleaseScreenCapture();
    EXPECT_FALSE(ScreenCaptured());
}

}  // namespace
