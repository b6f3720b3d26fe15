/*
 * Reduces a 32-bit screen picture to 256 colours, encodes it as a PNG and holds the current
 * report's picture. Pixels pass through the octree to get a palette, through a nearest-colour
 * search to become indexes, then row by row through zlib into the file's chunks. The drawing
 * functions change the picture passed to them, so they have to run before it is handed over for
 * keeping. One process-wide picture sits behind a mutex, which storing, querying, writing and
 * releasing it take; writing needs a picture stored first and leaves it in place.
 */
#include "EScreenshot.h"

#include <algorithm>
#include <mutex>
#include <zlib.h>

#include "EZlib.h"
#include "safe_file.h"

namespace crash_reporter {

namespace {

constexpr int kMaxColors = 256;
// One level for each bit of a colour channel, so a leaf at level 8 stands for exactly one colour
// until merging starts.
constexpr int kTreeDepth = 8;
constexpr int kNone = -1;

// The octree in one pool: nodes refer to each other by index, so building the tree of a full
// screen allocates a handful of times instead of once per node.
struct OctreeNode {
    bool Leaf = false;
    uint32_t Count = 0;
    uint64_t Red = 0, Green = 0, Blue = 0;
    std::array<int, 8> Children{kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
    // Links the inner nodes of one level into a list whose head is in reducible_; for a leaf it
    // has no meaning.
    int NextReducible = kNone;
};

// Inner nodes are listed by level in reducible_, and leaves_ counts the leaves. Both must change
// together with the tree, because Add uses the count to decide when to merge and reduce uses the
// lists to find what to merge.
class Octree {
public:
    Octree() {
        nodes_.reserve(4096);
        root_ = makeNode(0);
    }

    // Walks down from the root, making missing nodes, until it meets a leaf, which may lie above
    // level 8 after a merge. The colour is added to that leaf's sums, and merging follows at once,
    // so the tree holds at most 256 leaves between calls.
    void Add(uint8_t r, uint8_t g, uint8_t b) {
        int node = root_;
        for (int level = 0;; ++level) {
            OctreeNode& n = nodes_[node];
            if (n.Leaf) {
                n.Count++;
                n.Red += r;
                n.Green += g;
                n.Blue += b;
                break;
            }
            // Takes one bit of each channel, highest first. For the colour 200, 100, 50 the top
            // bits 1, 0, 0 give child 4 at level 0, and the next bits 1, 1, 0 give child 6 at
            // level 1.
            const int shift = 7 - level;
            const int child = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
            int next = n.Children[child];
            if (next == kNone) {
                next = makeNode(level + 1);
                // The node is looked up again because makeNode may have grown the pool and moved
                // it, which leaves the reference n dangling.
                nodes_[node].Children[child] = next;
            }
            node = next;
        }
        while (leaves_ > kMaxColors) reduce();
    }

    TPalette Palette() const {
        TPalette palette{};
        int index = 0;
        collect(root_, palette, index);
        return palette;
    }

private:
    int makeNode(int level) {
        int index;
        if (free_.empty()) {
            index = static_cast<int>(nodes_.size());
            nodes_.emplace_back();
        } else {
            index = free_.back();
            free_.pop_back();
        }
        OctreeNode& n = nodes_[index];
        if (level == kTreeDepth) {
            n.Leaf = true;
            ++leaves_;
        } else {
            // New nodes go to the head of their level's list, so reduce takes the most recently
            // made one first.
            n.NextReducible = reducible_[level];
            reducible_[level] = index;
        }
        return index;
    }

    // The deepest non-empty list is used, so the children of the chosen node are leaves
    // themselves: an inner child would be listed one level deeper. That is why their sums can
    // simply be added up and their slots freed without touching any list.
    void reduce() {
        int level = kTreeDepth - 1;
        while (level > 0 && reducible_[level] == kNone) --level;
        const int index = reducible_[level];
        if (index == kNone) return;
        OctreeNode& n = nodes_[index];
        reducible_[level] = n.NextReducible;
        int children = 0;
        for (int& child : n.Children) {
            if (child == kNone) continue;
            const OctreeNode& c = nodes_[child];
            n.Count += c.Count;
            n.Red += c.Red;
            n.Green += c.Green;
            n.Blue += c.Blue;
            freeNode(child);
            child = kNone;
            ++children;
        }
        n.Leaf = true;
        // The children go and their parent becomes a leaf: three merged children lower the count
        // by two. A single child lowers it by nothing, so Add calls this in a loop.
        leaves_ -= children - 1;
    }

    // A merged child's slot is reused by the next node made.
    void freeNode(int index) {
        // The slot is reset here because makeNode relies on a reused node having zero sums, no
        // children and no leaf mark.
        nodes_[index] = OctreeNode{};
        free_.push_back(index);
    }

    void collect(int node, TPalette& palette, int& index) const {
        const OctreeNode& n = nodes_[node];
        if (n.Leaf) {
            if (index < kMaxColors && n.Count > 0)
                palette[index++] = {static_cast<uint8_t>(n.Red / n.Count), static_cast<uint8_t>(n.Green / n.Count),
                                    static_cast<uint8_t>(n.Blue / n.Count)};
            return;
        }
        for (int child : n.Children)
            if (child != kNone) collect(child, palette, index);
    }

    std::vector<OctreeNode> nodes_;
    std::vector<int> free_;
    std::array<int, kTreeDepth> reducible_{kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
    int root_ = kNone;
    int leaves_ = 0;
};

// The casts cut off the higher bits, so the alpha byte never reaches a channel value.
uint8_t red(uint32_t p) { return static_cast<uint8_t>(p >> 16); }
uint8_t green(uint32_t p) { return static_cast<uint8_t>(p >> 8); }
uint8_t blue(uint32_t p) { return static_cast<uint8_t>(p); }

// The nearest palette entry of a colour: the entries sorted by red are searched outwards from the
// colour's red value until the red distance alone exceeds the best distance found.
class NearestColor {
public:
    explicit NearestColor(const TPalette& palette) {
        for (int i = 0; i < kMaxColors; ++i) order_[i] = static_cast<uint8_t>(i);
        // Equal reds keep their palette order; order_ leads from a sorted position back to the
        // palette index.
        std::stable_sort(order_.begin(), order_.end(),
                         [&](uint8_t a, uint8_t b) { return palette[a].Red < palette[b].Red; });
        for (int i = 0; i < kMaxColors; ++i) sorted_[i] = palette[order_[i]];
        // Colours are masked to 24 bits, so this key matches none of them and marks an empty slot.
        cacheKeys_.assign(kCacheSize, 0xFFFFFFFFu);
        cacheValues_.assign(kCacheSize, 0);
    }

    uint8_t operator()(uint32_t pixel) {
        const uint32_t color = pixel & 0xFFFFFF;
        // The shifts mix the red bits into the low 16 that survive the mask: 0x800000 goes to slot
        // 0x1040 instead of slot 0. Colours sharing a slot overwrite each other, which costs
        // another search but gives no wrong index, since the full colour is compared.
        const uint32_t slot = (color ^ (color >> 11) ^ (color >> 17)) & (kCacheSize - 1);
        if (cacheKeys_[slot] == color) return cacheValues_[slot];
        const uint8_t index = search(red(color), green(color), blue(color));
        cacheKeys_[slot] = color;
        cacheValues_[slot] = index;
        return index;
    }

private:
    static constexpr uint32_t kCacheSize = 1u << 16;

    uint8_t search(int r, int g, int b) const {
        // The first sorted entry whose red is not below r.
        int start = 0;
        while (start < kMaxColors && sorted_[start].Red < r) ++start;
        int best = -1, bestDistance = 0x7FFFFFFF;
        auto consider = [&](int i) {
            const int dr = sorted_[i].Red - r, dg = sorted_[i].Green - g, db = sorted_[i].Blue - b;
            const int distance = dr * dr + dg * dg + db * db;
            // best is still -1 at the first call, but any real distance is at most 3 * 255 * 255
            // and so below the start value, which keeps order_[best] from being evaluated then.
            if (distance < bestDistance || (distance == bestDistance && order_[i] < order_[best])) {
                bestDistance = distance;
                best = i;
            }
        };
        bool up = true, down = true;
        for (int step = 0; up || down; ++step) {
            // Each step looks at one entry on either side. With a best distance of 25, a red
            // difference of 6 (36) ends that direction, while 5 (25) is still considered, since it
            // may tie with a lower palette index.
            const int above = start + step, below = start - 1 - step;
            if (up) {
                if (above >= kMaxColors) up = false;
                else if (const int dr = sorted_[above].Red - r; dr * dr > bestDistance) up = false;
                else consider(above);
            }
            if (down) {
                if (below < 0) down = false;
                else if (const int dr = r - sorted_[below].Red; dr * dr > bestDistance) down = false;
                else consider(below);
            }
        }
        return order_[best];
    }

    std::array<uint8_t, kMaxColors> order_{};
    std::array<TPaletteEntry, kMaxColors> sorted_{};
    std::vector<uint32_t> cacheKeys_;
    std::vector<uint8_t> cacheValues_;
};

void putBigEndian(std::string& out, uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    // Taken after the length is written, because a PNG chunk's checksum covers its type and data
    // but not its length.
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    putBigEndian(out, Crc32(out.data() + start, out.size() - start));
}

// Our arrow, tip at the top left: 'X' outline, '.' white fill.
constexpr const char* kArrow[] = {
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.........X",
    "X......XXXXX",
    "X...X..X",
    "X..XX..X",
    "X.X  X..X",
    "XX   X..X",
    "X     X..X",
    "      X..X",
    "       X..X",
    "       X..X",
    "        XX",
};

// Guards g_captured; the drawing and encoding functions don't lock it themselves.
std::mutex g_captureLock;
TScreenPicture g_captured;

}  // namespace

// A picture of at most 256 different colours needs no merge, so its colours enter the palette
// unchanged.
TPalette BuildOctreePalette(const TScreenPicture& picture) {
    Octree tree;
    for (uint32_t p : picture.Pixels) tree.Add(red(p), green(p), blue(p));
    return tree.Palette();
}

TPaletteBitmap ToPaletteBitmap(const TScreenPicture& picture, const TPalette& palette) {
    TPaletteBitmap bitmap;
    bitmap.Width = picture.Width;
    bitmap.Height = picture.Height;
    bitmap.Palette = palette;
    bitmap.Indexes.resize(picture.Pixels.size());
    NearestColor nearest(palette);
    for (std::size_t i = 0; i < picture.Pixels.size(); ++i) bitmap.Indexes[i] = nearest(picture.Pixels[i]);
    return bitmap;
}

TPaletteBitmap ToPaletteBitmap(const TScreenPicture& picture) {
    return ToPaletteBitmap(picture, BuildOctreePalette(picture));
}

// Indexes must hold at least Width * Height entries, since the rows are read from it without a
// check.
std::string EncodePng(const TPaletteBitmap& bitmap) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putBigEndian(header, static_cast<uint32_t>(bitmap.Width));
    putBigEndian(header, static_cast<uint32_t>(bitmap.Height));
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end.
    header += std::string("\x08\x03\x00\x00\x00", 5);
    putChunk(png, "IHDR", header);
    std::string colors;
    for (const TPaletteEntry& e : bitmap.Palette) {
        colors += static_cast<char>(e.Red);
        colors += static_cast<char>(e.Green);
        colors += static_cast<char>(e.Blue);
    }
    putChunk(png, "PLTE", colors);

    z_stream z{};
    CheckZlib(deflateInit(&z, 9));
    std::string out(kPngDataChunk, '\0');
    auto drain = [&](int flush) {
        int rc = Z_OK;
        do {
            // The write position follows from the space left, so a partly filled buffer carries
            // over from row to row: with 100 bytes used, output continues at offset 100. A chunk
            // is written only when the buffer is full or at the very end.
            z.next_out = reinterpret_cast<Bytef*>(out.data()) + (kPngDataChunk - z.avail_out);
            rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) break;
            if (z.avail_out == 0) {
                putChunk(png, "IDAT", out);
                z.avail_out = static_cast<uInt>(kPngDataChunk);
            }
        } while (z.avail_in > 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        return rc;
    };
    z.avail_out = static_cast<uInt>(kPngDataChunk);
    std::string row;
    int rc = Z_OK;
    for (int y = 0; y < bitmap.Height && rc != Z_STREAM_ERROR; ++y) {
        row.assign(1, '\0');
        row.append(reinterpret_cast<const char*>(bitmap.Indexes.data()) + static_cast<std::size_t>(y) * bitmap.Width,
                   static_cast<std::size_t>(bitmap.Width));
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = static_cast<uInt>(row.size());
        rc = drain(Z_NO_FLUSH);
    }
    z.next_in = nullptr;
    z.avail_in = 0;
    if (rc != Z_STREAM_ERROR) rc = drain(Z_FINISH);
    // Comes before the check, so the stream is released whatever the result was.
    deflateEnd(&z);
    CheckZlib(rc == Z_STREAM_END ? Z_OK : Z_STREAM_ERROR);
    // Writes the remainder; a buffer that was emptied just before would only give an empty chunk.
    if (z.avail_out < kPngDataChunk) putChunk(png, "IDAT", out.substr(0, kPngDataChunk - z.avail_out));
    putChunk(png, "IEND", std::string());
    return png;
}

void DrawFocusFrame(TScreenPicture& picture, const TScreenRect& rect) {
    auto put = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < picture.Width && y < picture.Height) picture.At(x, y) = 0xFFFF0000u;
    };
    for (int inset = 0; inset < 2; ++inset) {
        const int left = rect.Left + inset, top = rect.Top + inset;
        // Both edges are inclusive: a left of 10 and a width of 5 give columns 10 to 14, then 11
        // to 13 for the inner frame. A rectangle one pixel wide gets no inner frame, an empty one
        // nothing.
        const int right = rect.Left + rect.Width - 1 - inset, bottom = rect.Top + rect.Height - 1 - inset;
        if (right < left || bottom < top) break;
        for (int x = left; x <= right; ++x) {
            put(x, top);
            put(x, bottom);
        }
        for (int y = top; y <= bottom; ++y) {
            put(left, y);
            put(right, y);
        }
    }
}

void DrawPointer(TScreenPicture& picture, int x, int y) {
    int row = 0;
    for (const char* line : kArrow) {
        for (int column = 0; line[column] && column < kPointerSize; ++column) {
            const int px = x + column, py = y + row;
            if (px < 0 || py < 0 || px >= picture.Width || py >= picture.Height) continue;
            if (line[column] == 'X') picture.At(px, py) = 0xFF000000u;
            else if (line[column] == '.') picture.At(px, py) = 0xFFFFFFFFu;
        }
        if (++row >= kPointerSize) break;
    }
}

void SetCapturedScreen(TScreenPicture picture) {
    // Makes the pixel count match the size, which At and EncodePng depend on. Missing pixels
    // become black and surplus ones are cut off, so even an empty picture is kept as one black
    // pixel and counts as captured.
    if (picture.Width <= 0 || picture.Height <= 0 ||
        picture.Pixels.size() != static_cast<std::size_t>(picture.Width) * picture.Height) {
        picture.Width = std::max(picture.Width, 1);
        picture.Height = std::max(picture.Height, 1);
        picture.Pixels.resize(static_cast<std::size_t>(picture.Width) * picture.Height, 0xFF000000u);
    }
    std::lock_guard<std::mutex> guard(g_captureLock);
    g_captured = std::move(picture);
}

bool ScreenCaptured() {
    std::lock_guard<std::mutex> guard(g_captureLock);
    return !g_captured.Empty();
}

bool WriteScreenshotPng(const std::string& fileName) {
    if (fileName.empty()) return false;
    try {
        std::string png;
        {
            // Held while encoding so that the pixels can't be replaced or released meanwhile, and
            // given up before the slower file write.
            std::lock_guard<std::mutex> guard(g_captureLock);
            if (g_captured.Empty()) return false;
            png = EncodePng(ToPaletteBitmap(g_captured));
        }
        return platform::WriteFileSafely(fileName, png) == 0;
    } catch (...) {
        return false;
    }
}

void ReleaseScreenCapture() {
    std::lock_guard<std::mutex> guard(g_captureLock);
    // Assigning a fresh picture gives up the pixel memory, where clearing the vector would keep
    // its capacity.
    g_captured = TScreenPicture{};
}

}  // namespace crash_reporter
