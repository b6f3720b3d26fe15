/*
 * Finds the frames of a GIF by scanning its bytes for a fixed pattern, without decoding blocks,
 * and copies the data without the frames before a chosen one. Counting and copying share
 * GIFFrameStarts, so their frame numbers agree.
 */
#include "PictureContainer.h"

namespace components {

namespace {

// Low byte first, as GIF stores it; the caller must ensure that at + 1 lies inside the data.
uint16_t Word(const TPictureBytes& data, std::size_t at) {
    return static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
}

}  // namespace

bool IsGIF(const TPictureBytes& data) {
    return data.size() > 4 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && data[3] == '8';
}

std::vector<std::size_t> GIFFrameStarts(const TPictureBytes& data) {
    std::vector<std::size_t> starts;
    // The descriptor's four values occupy bytes 9 to 16 after the 0x21.
    for (std::size_t i = 0; i + 17 <= data.size(); ++i)
        if (data[i] == 0x21 && data[i + 1] == 0xF9 && data[i + 2] == 0x04 && data[i + 8] == 0x2C) starts.push_back(i);
    return starts;
}

int CountGIFFrames(const TPictureBytes& data) {
    if (!IsGIF(data)) return -1;
    return static_cast<int>(GIFFrameStarts(data).size());
}

TPictureBytes CopyFromGIFFrame(const TPictureBytes& data, int frame, TGIFFrameInfo& info) {
    info = {};
    if (!IsGIF(data)) return data;
    const std::vector<std::size_t> starts = GIFFrameStarts(data);
    if (starts.empty()) return data;
    // A frame start was found, so the data have at least 17 bytes and these offsets exist.
    info.screenWidth = Word(data, 6);
    info.screenHeight = Word(data, 8);
    TPictureBytes copy;
    copy.reserve(data.size());
    int passed = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (next < starts.size() && starts[next] == i) {
            ++passed;
            ++next;
            if (passed == frame) {
                info.left = Word(data, i + 9);
                info.top = Word(data, i + 11);
                info.width = Word(data, i + 13);
                info.height = Word(data, i + 15);
            }
        }
        // Bytes before the first frame are kept, as they hold the header.
        if (passed == 0 || passed >= frame) copy.push_back(data[i]);
    }
    return copy;
}

}  // namespace components
