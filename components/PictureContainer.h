#pragma once
// The bytes of pictures named in markup: GIF recognition, the frames of an animated GIF and the copy
// of a GIF that starts at a chosen frame. The pictures themselves are ui/PictureContainer.h.

#include <cstdint>
#include <string>
#include <vector>

namespace components {

using TPictureBytes = std::vector<uint8_t>;

// Longer than 4 bytes and beginning "GIF8".
bool IsGIF(const TPictureBytes& data);

// Offsets of the frame starts: a graphic control extension of 4 bytes (0x21 0xF9 0x04) whose
// byte 8 after the 0x21 begins an image descriptor (0x2C) that lies wholly inside the data.
std::vector<std::size_t> GIFFrameStarts(const TPictureBytes& data);

// -1 for data that are not GIF, else the number of frames.
int CountGIFFrames(const TPictureBytes& data);

struct TGIFFrameInfo {
    uint16_t screenWidth = 0;
    uint16_t screenHeight = 0;
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
};

// The data as the picture loader gets them: a GIF with frames loses every frame before frame
// `frame` (numbered from 1), and info receives the screen size and that frame's descriptor; other
// data come back unchanged with info all zero.
TPictureBytes CopyFromGIFFrame(const TPictureBytes& data, int frame, TGIFFrameInfo& info);

}  // namespace components
