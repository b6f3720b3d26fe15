#pragma once
// The screenshot attached to a report: the picture of the program taken at the time of the fault
// (by the front end, which has the screen), the focus frame and the pointer drawn into it, the
// reduction to 256 colours by an octree and the PNG file written from it.
//
// The picture is kept process-wide, one at a time: the handling takes it before any window of
// the reporter opens, writes the PNG when the report is to be sent and releases it in any case.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace crash_reporter {

// A picture of 32-bit pixels 0xAARRGGBB (the alpha byte is ignored), rows from the top.
struct TScreenPicture {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    bool Empty() const { return Width <= 0 || Height <= 0; }
    uint32_t& At(int x, int y) { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
    uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

struct TPaletteEntry {
    uint8_t Red = 0, Green = 0, Blue = 0;
    bool operator==(const TPaletteEntry&) const = default;
};
using TPalette = std::array<TPaletteEntry, 256>;

// The picture as palette indexes, rows from the top.
struct TPaletteBitmap {
    int Width = 0, Height = 0;
    TPalette Palette{};
    std::vector<uint8_t> Indexes;
};

// The row stride of the capture: the width rounded up to a multiple of 4.
inline int ScreenshotStride(int width) { return (width + 3) / 4 * 4; }

// The 256 colours of the picture: every pixel (top row first, each row from the left) goes into an
// octree of depth 8; while it holds more than 256 leaves, the most recently made node of the
// deepest level that has one is merged into a leaf. The leaves in tree order (children 0 to 7,
// depth first) are the palette, each the mean of its pixels; unused entries stay black.
TPalette BuildOctreePalette(const TScreenPicture& picture);
// Each pixel as the index of the nearest palette entry (least squared distance; among equals the
// lowest index). A colour that is in the palette maps to itself.
TPaletteBitmap ToPaletteBitmap(const TScreenPicture& picture, const TPalette& palette);
TPaletteBitmap ToPaletteBitmap(const TScreenPicture& picture);

// The PNG file's bytes: signature, IHDR (8-bit palette), PLTE with 256 entries, the rows (filter 0)
// deflated at level 9 into IDAT chunks of at most kPngDataChunk bytes, IEND.
inline constexpr std::size_t kPngDataChunk = 0x3FFFF;
std::string EncodePng(const TPaletteBitmap& bitmap);

// Marks the focused control: a red frame around the rectangle and a second one a pixel inside it
// (clipped to the picture).
struct TScreenRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Empty() const { return Width <= 0 || Height <= 0; }
};
void DrawFocusFrame(TScreenPicture& picture, const TScreenRect& rect);
// The pointer: our 32 x 32 arrow with its tip (the hot spot) at x, y (clipped to the picture).
inline constexpr int kPointerSize = 32;
void DrawPointer(TScreenPicture& picture, int x, int y);

// ---------------------------------------------------------------------------------------------
// The captured picture of the current report
// ---------------------------------------------------------------------------------------------

// Keeps the picture (a width or height of 0 becomes 1).
void SetCapturedScreen(TScreenPicture picture);
bool ScreenCaptured();
// Encodes the captured picture and writes the file safely; nothing for an empty name or without a
// picture. False when nothing was written: a failed write leaves no file.
bool WriteScreenshotPng(const std::string& fileName);
void ReleaseScreenCapture();

}  // namespace crash_reporter
