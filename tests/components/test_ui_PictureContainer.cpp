// Pictures of markup: GIF frames, other formats, load errors, sources, the cache and the container.

#include <gtest/gtest.h>

#include <QBuffer>
#include <fstream>

#include "EsgHTMLE.h"
#include "PictureContainer.h"
#include "test_support.h"
#include "ui_paint_support.h"

using namespace components;
using namespace krbsw_test;

namespace {

// A 3x1 GIF with two colours (black, white) and frames of one pixel each, frame k at left k - 1.
TPictureBytes ThreeFrameGif(int frames = 3) {
    // This fixed part is 19 bytes long, which is where the truncation test below starts cutting.
    TPictureBytes d = {'G', 'I', 'F', '8', '9', 'a', 3, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF};
    // Frame 1 lies at column 0 and frame 3 at column 2, the last one of the picture. More than
    // three frames would be placed beyond its width.
    for (int k = 1; k <= frames; ++k) {
        const uint8_t ext[] = {0x21, 0xF9, 0x04, 0, 10, 0, 0, 0};
        d.insert(d.end(), std::begin(ext), std::end(ext));
        const uint8_t desc[] = {0x2C, static_cast<uint8_t>(k - 1), 0, 0, 0, 1, 0, 1, 0, 0};
        d.insert(d.end(), std::begin(desc), std::end(desc));
        const uint8_t data[] = {2, 2, 0x44, 0x01, 0};
        d.insert(d.end(), std::begin(data), std::end(data));
    }
    // The closing byte. With one frame the whole is 19 + 8 + 10 + 5 + 1 = 43 bytes.
    d.push_back(0x3B);
    return d;
}

// Encodes a picture of one solid colour in memory, so the tests need no image files. Pixel checks
// on the result should use PNG, since JPEG may shift the colour slightly.
TPictureBytes Encoded(const char* format, QColor colour, int w = 4, int h = 3) {
    App();
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return TPictureBytes(bytes.begin(), bytes.end());
}

}  // namespace

TEST(HTMLPicture, GifFrames) {
    App();
    THTMLPicture pic;
    const TPictureBytes gif = ThreeFrameGif();
    pic.ReadData(gif);
    EXPECT_TRUE(pic.IsGIF());
    EXPECT_EQ(pic.CountGIFFrames(), 3);
    EXPECT_EQ(pic.ShownWidth(), 3);
    int changes = 0;
    // Attached after loading, so the counter sees the frame switch alone.
    pic.OnFrameChange = [&](THTMLPicture*) { ++changes; };
    pic.SetFrame(2);
    EXPECT_EQ(changes, 1);
    // Frames count from 1: frame 2 was built with left = 2 - 1.
    EXPECT_EQ(pic.FrameInfo().left, 1);
    EXPECT_FALSE(pic.Empty());
    // Frame 5 of 3 leaves a GIF without frames, which does not load.
    try {
        pic.SetFrame(5);
        // FAIL records the failure and returns from the test instead of throwing an EPictureError,
        // so the handler below cannot hide it.
        FAIL() << "a GIF without frames loaded";
    } catch (const EPictureError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Could not load image"));
    }
}

TEST(HTMLPicture, OtherFormatsAndErrors) {
    THTMLPicture pic;
    int changes = 0;
    pic.OnChange = [&](THTMLPicture*) { ++changes; };
    const TPictureBytes jpeg = Encoded("JPEG", Qt::red);
    pic.LoadFromStream(&jpeg);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(pic.IsGIF());
    // -1 marks a picture that is no GIF.
    EXPECT_EQ(pic.CountGIFFrames(), -1);
    EXPECT_EQ(pic.Width(), 4);
    EXPECT_EQ(pic.Height(), 3);
    // The bytes come back exactly as they were loaded. Encoding the decoded picture again could
    // not promise that, as JPEG is lossy.
    EXPECT_EQ(pic.SaveToStream(), jpeg);
    // A null stream is ignored: no exception, and OnChange is not called again.
    pic.LoadFromStream(nullptr);
    EXPECT_EQ(changes, 1);
    const TPictureBytes metafile = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_THROW(pic.LoadFromStream(&metafile), EPictureError);
    // A GIF cut inside its first frame's descriptor is scanned without reading past its data.
    const TPictureBytes gif = ThreeFrameGif(1);
    // Lengths 19 to 42 of the 43 bytes are tried. Loading and EPictureError are both accepted;
    // another exception or a crash fails the test.
    for (std::size_t n = 19; n < gif.size(); ++n) {
        THTMLPicture cut;
        try {
            // The copy holds just the first n bytes, so a read past the cut cannot land on the
            // rest of the intact GIF.
            cut.ReadData(TPictureBytes(gif.begin(), gif.begin() + static_cast<std::ptrdiff_t>(n)));
        } catch (const EPictureError&) {
        }
    }
}

TEST(HTMLPicture, SourcesAndDrawing) {
    TempDir dir;
    const TPictureBytes png = Encoded("PNG", Qt::blue);
    {
        // The inner block closes the stream, which flushes the bytes to disk before the picture is
        // loaded from the file.
        std::ofstream out(dir.file("Logo.png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    THTMLPicture file;
    file.LoadFromSource("FILE://" + dir.file("Logo.png"));
    EXPECT_FALSE(file.Empty());
    EXPECT_EQ(file.ID, "FILE://" + dir.file("Logo.png"));
    // Markup upper-cases its sources; the file is still found.
    THTMLPicture upper;
    upper.LoadFromSource("FILE://" + dir.file("LOGO.PNG"));
    EXPECT_FALSE(upper.Empty());
    THTMLPicture missing;
    // A missing file raises no error here; the picture just stays empty.
    missing.LoadFromSource("FILE://" + dir.file("none.png"));
    EXPECT_TRUE(missing.Empty());
    THTMLPicture url;
    // Without asynchronous loading, ID and URL are both set when the call returns, although no
    // picture data is there.
    url.Asynchronous = false;
    url.LoadFromSource("http://example.org/a.png");
    EXPECT_EQ(url.ID, "http://example.org/a.png");
    EXPECT_EQ(url.URL, "http://example.org/a.png");
    EXPECT_TRUE(url.Empty());
    THTMLPicture async;
    // Asynchronous is on by default. The source is then kept in URL with Downloading set, while ID
    // stays empty.
    async.LoadFromSource("http://example.org/a.png");
    EXPECT_TRUE(async.Downloading);
    EXPECT_EQ(async.URL, "http://example.org/a.png");
    EXPECT_TRUE(async.ID.empty());

    QImage image = WhiteImage(20, 20);
    {
        TCanvas c(&image);
        // Unstretched, the 4 x 3 picture covers columns 1 to 4 and rows 1 to 3, so (4, 3) is its
        // last pixel. The right and bottom of the rectangle do not scale it.
        file.Draw(c, {1, 1, 20, 20});
        file.Stretch = true;
        file.Draw(c, {10, 10, 20, 20});
    }
    EXPECT_EQ(At(image, 4, 3), QColor(Qt::blue));
    EXPECT_EQ(At(image, 5, 3), QColor(Qt::white));   // its own size, 4 x 3
    EXPECT_EQ(At(image, 19, 19), QColor(Qt::blue));  // stretched
    // At 192 dots per inch the picture is drawn twice as large.
    QImage fine = WhiteImage(20, 20);
    // 192 dots per inch are 192 / 0.0254, about 7559 dots per metre. The 4 x 3 picture then covers
    // 8 x 6 pixels, with (7, 5) as its last one.
    fine.setDotsPerMeterX(7559);
    fine.setDotsPerMeterY(7559);
    {
        TCanvas c(&fine);
        file.Stretch = false;
        file.Draw(c, {0, 0, 20, 20});
    }
    EXPECT_EQ(At(fine, 7, 5), QColor(Qt::blue));
    EXPECT_EQ(At(fine, 8, 5), QColor(Qt::white));
}

TEST(PictureContainer, NamesCacheAndVersion) {
    TPictureContainer container;
    TPictureItem* item = container.Items().Add();
    item->Name = "Logo";
    item->Tag = 7;
    // The container ignores case in names and returns the item's own picture, not a copy. The
    // cache further down compares IDs with case.
    EXPECT_EQ(container.PictureByName("LOGO"), &item->Picture());
    EXPECT_EQ(container.PictureByName("other"), nullptr);
    EXPECT_EQ(container.Version(), "1.0.0.0");
    TPictureItem copy;
    copy.Assign(*item);
    EXPECT_EQ(copy.Name, "Logo");
    EXPECT_EQ(copy.Tag, 7);

    THTMLPictureCache cache;
    THTMLPicture* a = cache.NewPicture();
    // The cache finds a picture by its ID, so a new one cannot be found by its source until the ID
    // is set.
    a->ID = "RES://X";
    EXPECT_EQ(cache.PictureBySource("RES://X"), a);
    EXPECT_EQ(cache.PictureBySource("res://x"), nullptr);
    EXPECT_EQ(cache.Count(), 1);
}

TEST(PictureContainer, MarkupFindsNamedAndCachedPictures) {
    TempDir dir;
    const TPictureBytes png = Encoded("PNG", Qt::green, 6, 6);
    {
        std::ofstream out(dir.file("g.png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    TPictureContainer container;
    TPictureItem* item = container.Items().Add();
    item->Name = "Logo";
    item->Picture().ReadData(Encoded("PNG", Qt::red, 6, 6));
    THTMLPictureCache cache;
    QImage image = WhiteImage(60, 20);
    TCanvas c(&image);
    c.Font = TestFont();
    TMarkupRender m;
    // Three sources: a name in the container, written in another case, a file that exists and one
    // that does not. The widths add up to 6 + 6 + 0 = 12, so WIDTH="9" reserves nothing for the
    // empty picture.
    m.Markup = "<IMG SRC=\"logo\"><IMG SRC=\"file://" + dir.file("g.png") + "\"><IMG SRC=\"file://none\" WIDTH=\"9\">";
    m.LayoutRect = {0, 0, 60, 20};
    m.Pictures = &container;
    m.PictureCache = &cache;
    RenderMarkupText(c, m);
    EXPECT_EQ(m.ExtentX, 12);
    EXPECT_EQ(At(image, 3, 3), QColor(Qt::red));
    // The first picture takes columns 0 to 5 and the second 6 to 11, so column 9 lies in the
    // second.
    EXPECT_EQ(At(image, 9, 3), QColor(Qt::green));
    // The two file sources are counted. The named picture comes from the container and makes no
    // cache entry.
    EXPECT_EQ(cache.Count(), 2);  // the missing file is cached empty and takes no room
}
