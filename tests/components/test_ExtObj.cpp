// The grid's small lists, the string list, the checker base and the GIF frame scanning.

#include <gtest/gtest.h>

#include <random>

#include "ExtObj.h"
#include "ExtUtil.h"
#include "PictureContainer.h"
#include "esgcheck.h"

using namespace components;

TEST(SortIndexList, PositionsAndFlips) {
    TSortIndexList list;
    int changes = 0;
    list.OnChange = [&](TIntList*, int, int) { ++changes; };
    list.AddSortColumn(2, true);
    list.AddSortColumn(5, false);
    // SortColumnPos turns a column number into its place in the sort order, here column 5 into
    // place 1. SortAscending and SortColumn take that place, whereas FlipSortColumn takes the
    // column number.
    EXPECT_EQ(list.SortColumnPos(5), 1);
    EXPECT_FALSE(list.SortAscending(1));
    list.FlipSortColumn(5);
    EXPECT_TRUE(list.SortAscending(1));
    EXPECT_EQ(list.SortColumn(1), 5);
    EXPECT_EQ(list.SortColumnPos(7), -1);
    // Flipping a column that is not in the list does nothing and sends no notification, so the
    // count stays at two adds plus one flip.
    list.FlipSortColumn(7);
    EXPECT_EQ(changes, 3);
}

TEST(IntList, CommaTextAndNotifications) {
    // The two constructor arguments are the column and row that the list hands to OnChange, which
    // lets one handler tell several lists apart.
    TIntList list(4, 9);
    std::vector<std::pair<int, int>> seen;
    list.OnChange = [&](TIntList* sender, int col, int row) {
        EXPECT_EQ(sender, &list);
        seen.emplace_back(col, row);
    };
    list.AddValue(3);
    list.AddValue(-1);
    list.AddValue(10);
    EXPECT_EQ(list.AsCommaText(), "3,-1,10");
    seen.clear();
    list.SetAsCommaText("1,2");
    EXPECT_EQ(list.AsCommaText(), "1,2");
    // Replacing the contents notifies once per value added, so "1,2" gives two calls; dropping the
    // three old values adds none.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{4, 9}, {4, 9}}));
    list.InsertValue(0, 7);
    // InsertValue is silent, unlike AddValue: the size is still the 2 from the replacement above.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_THROW(list.SetAsCommaText("1,x,3"), EConvertError);
    EXPECT_EQ(list.AsCommaText(), "7,1,2");  // a bad piece changes nothing
    EXPECT_THROW(list.SetValue(5, 1), EListError);
    // Blanks separate values just as commas do, quotes around a number are removed, and a leading
    // $ marks hexadecimal, so $10 becomes 16.
    list.SetAsCommaText(" 4 , \"5\" $10");
    EXPECT_EQ(list.AsCommaText(), "4,5,16");
}

TEST(IntList, RandomCommaTexts) {
    // The fixed seed makes a failing text come up again on the next run.
    std::mt19937 rng(123);
    const char alphabet[] = "0123456789,\" -+$x\t";
    TIntList list(0, 0);
    for (int i = 0; i < 4000; ++i) {
        std::string s;
        // Lengths run from 0 to 19, so empty texts occur too. The - 1 leaves out the terminating
        // zero of the array.
        for (int k = rng() % 20; k > 0; --k) s += alphabet[rng() % (sizeof alphabet - 1)];
        // Taken anew in each round, because every text that parses replaces the contents.
        const std::string before = list.AsCommaText();
        try {
            list.SetAsCommaText(s);
        } catch (const EConvertError&) {
            EXPECT_EQ(list.AsCommaText(), before);
        }
        // Each prefix is split as well, which cuts texts in the middle of quotes. The results are
        // not checked, but an exception here is outside the try block and fails the test.
        for (std::size_t n = 0; n <= s.size(); ++n) (void)TStringList::SplitCommaText(s.substr(0, n));
    }
}

namespace {

// Counts its living instances in a variable owned by the test, which makes deletion visible. It
// holds a reference, so the counter must outlive the objects.
class Counted : public TObject {
public:
    explicit Counted(int& alive) : alive_(alive) { ++alive_; }
    ~Counted() override { --alive_; }

private:
    int& alive_;
};

}  // namespace

TEST(ControlList, OwnsItsObjects) {
    int alive = 0;
    {
        TControlList list;
        list.Add(new Counted(alive));
        list.Add(new Counted(alive));
        list.Add(new Counted(alive));
        // FreeControl deletes the object and closes the gap: the third object moves to index 1,
        // and index 2 is then out of range.
        list.FreeControl(1);
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(list.Count(), 2);
        EXPECT_NE(list.ControlAt(1), nullptr);
        EXPECT_THROW(list.ControlAt(2), EListError);
    }
    EXPECT_EQ(alive, 0);
}

TEST(StringList, UpdateBracketFiresOnce) {
    TStringList list;
    int changes = 0;
    list.OnChange = [&](TStringList*) { ++changes; };
    list.Add("a");
    EXPECT_EQ(changes, 1);
    // The brackets nest. Three changes are made inside, the inner EndUpdate stays silent, and only
    // the outer one reports them, as a single call.
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add("b");
    list.Put(0, "c");
    list.Delete(1);
    list.EndUpdate();
    EXPECT_EQ(changes, 1);
    list.EndUpdate();
    EXPECT_EQ(changes, 2);
    TStringList other;
    int dummy = 0;
    Counted object(dummy);
    // The list stores the pointer without owning the object, which lives on the stack here and
    // must not be deleted by it. Assign copies that same pointer, as the check on Objects(0)
    // shows.
    other.AddObject("x y", &object);
    other.Add("z\"q");
    list.Assign(other);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(list.Objects(0), &object);
    // An entry with a blank or a quote is put in quotes, and a quote inside it is doubled.
    EXPECT_EQ(list.CommaText(), "\"x y\",\"z\"\"q\"");
    list.SetCommaText("a,\"b c\", d,");
    // The comma at the end opens a fourth entry, which is empty.
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list[1], "b c");
    EXPECT_EQ(list[3], "");
    EXPECT_EQ(list.IndexOf("B C"), 1);
    // Both CR LF and a bare LF end a line on reading; Text writes CR LF throughout, also after the
    // last line.
    list.SetText("one\r\ntwo\nthree");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Text(), "one\r\ntwo\r\nthree\r\n");
    EXPECT_THROW(list.Strings(3), EListError);
}

TEST(GridCheck, BaseLeavesTextsAlone) {
    TExtStringGridCheck check;
    check.BeginCheck();
    EXPECT_EQ(check.MarkTextErrors(1, 2, "teh"), "teh");
    EXPECT_EQ(check.CorrectText(1, 2, "teh"), "teh");
    check.EndCheck();
    EXPECT_FALSE(check.AutoCorrect);
}

namespace {

// A GIF with a 4x2 screen and the given frames, each a graphic control extension, an image
// descriptor (left = 10 * k, top = k) and one data block.
TPictureBytes MakeGif(int frames) {
    // The fixed header is 13 bytes: six of signature, width and height as little-endian pairs, and
    // three zero bytes, which means no global colour table follows. The sizes expected in the
    // tests build on this.
    TPictureBytes d = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 2, 0, 0, 0, 0};
    for (int k = 1; k <= frames; ++k) {
        const uint8_t ext[] = {0x21, 0xF9, 0x04, 0, 0, 0, 0, 0};
        d.insert(d.end(), std::begin(ext), std::end(ext));
        // Left and top are written as a low byte with a zero high byte, so 10 * k has to stay
        // below 256. The last byte is 0, so no local colour table follows.
        const uint8_t desc[] = {0x2C, static_cast<uint8_t>(10 * k), 0, static_cast<uint8_t>(k), 0, 4, 0, 2, 0, 0};
        d.insert(d.end(), std::begin(desc), std::end(desc));
        // The code size, one block of two bytes and the closing zero make 5 bytes. With 8 for the
        // extension and 10 for the descriptor, a frame takes 23.
        const uint8_t data[] = {2, 2, 0x44, 0x01, 0};
        d.insert(d.end(), std::begin(data), std::end(data));
    }
    d.push_back(0x3B);
    return d;
}

}  // namespace

TEST(GifFrames, CountingAndFrameCopy) {
    const TPictureBytes gif = MakeGif(3);
    EXPECT_TRUE(IsGIF(gif));
    EXPECT_EQ(CountGIFFrames(gif), 3);
    TGIFFrameInfo info;
    // Copying from frame 2 leaves out the first frame, hence 23 bytes less and two frames left.
    // The position in info belongs to frame 2: left 10 * 2 and top 2.
    const TPictureBytes copy = CopyFromGIFFrame(gif, 2, info);
    EXPECT_EQ(info.left, 20);
    EXPECT_EQ(info.top, 2);
    EXPECT_EQ(info.screenWidth, 4);
    EXPECT_EQ(CountGIFFrames(copy), 2);
    EXPECT_EQ(copy.size(), gif.size() - 23);
    // Frame 5 does not exist, so just the 13 header bytes remain, which still count as a GIF with
    // 0 frames.
    const TPictureBytes none = CopyFromGIFFrame(gif, 5, info);
    EXPECT_EQ(CountGIFFrames(none), 0);
    EXPECT_EQ(none.size(), 13u);
    const TPictureBytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10};
    EXPECT_FALSE(IsGIF(jpeg));
    // -1 means "not a GIF", as distinct from a GIF without frames. The copy hands such data back
    // unchanged.
    EXPECT_EQ(CountGIFFrames(jpeg), -1);
    EXPECT_EQ(CopyFromGIFFrame(jpeg, 1, info), jpeg);
}

TEST(GifFrames, TruncatedInsideTheDescriptor) {
    const TPictureBytes gif = MakeGif(1);
    // Cut inside the descriptor: the frame start no longer counts and nothing is read past the data.
    for (std::size_t n = 0; n <= gif.size(); ++n) {
        // A copy of exactly n bytes in its own allocation, so the sanitizer sees any overread.
        const TPictureBytes cut(gif.begin(), gif.begin() + static_cast<std::ptrdiff_t>(n));
        TGIFFrameInfo info;
        (void)CopyFromGIFFrame(cut, 1, info);
        const int frames = CountGIFFrames(cut);
        // A frame counts from 30 bytes on: 13 of header, 8 of extension and 9 of the 10 descriptor
        // bytes, so the flags byte at its end is not needed. Below 5 bytes the data is not taken
        // for a GIF at all.
        EXPECT_EQ(frames, n < 5 ? -1 : n >= 13 + 17 ? 1 : 0) << n;
    }
    std::mt19937 rng(122);
    for (int i = 0; i < 3000; ++i) {
        TPictureBytes d = {'G', 'I', 'F', '8'};
        for (int k = rng() % 60; k > 0; --k) {
            // Drawing from the marker bytes of extensions and descriptors makes broken block
            // structures far more frequent than evenly spread bytes would.
            const uint8_t pick[] = {0x21, 0xF9, 0x04, 0x2C, 0, 7};
            d.push_back(pick[rng() % 6]);
        }
        TGIFFrameInfo info;
        // The frame number runs from 0 to 3, so it is often 0 or beyond the last frame; the copy
        // must still not be longer than its source.
        const TPictureBytes copy = CopyFromGIFFrame(d, static_cast<int>(rng() % 4), info);
        EXPECT_LE(copy.size(), d.size());
    }
}
