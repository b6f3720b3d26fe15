// The arrow windows, the popup button and the file picture.

#include <gtest/gtest.h>

#include <fstream>

#include "ExtObj.h"
#include "test_support.h"
#include "ui_paint_support.h"

using namespace components;
using namespace krbsw_test;

// Checks the arrow windows, the popup button and the file picture by their geometry and by pixels
// painted into an image. The button and the picture draw on a canvas over a QImage, so no window
// has to be shown for them. Each test creates the application object first, because widgets and
// fonts need it.
TEST(ArrowWindow, MaskedToItsSevenPoints) {
    App();
    QWidget grid;
    for (int direction = 0; direction < 4; ++direction) {
        TArrowWindow arrow(&grid, direction);
        EXPECT_FALSE(arrow.isVisible());
        EXPECT_EQ(arrow.Points().size(), 7u);
        EXPECT_EQ(arrow.Color, clLime);
        EXPECT_TRUE(arrow.windowFlags() & Qt::FramelessWindowHint);
        const QRegion mask = arrow.mask();
        QPolygon polygon;
        for (const TPoint& p : arrow.Points()) polygon << QPoint(p.X, p.Y);
        // The mask must cover exactly the area enclosed by the seven points, so the window takes
        // the arrow's shape.
        EXPECT_EQ(mask, QRegion(polygon, Qt::WindingFill));
        EXPECT_TRUE(polygon.boundingRect().contains(mask.boundingRect()));
        // The shaft's middle is inside, the corners of the bounding box are not.
        EXPECT_TRUE(mask.contains(QPoint(5, 5)) || mask.contains(QPoint(4, 5)));
        EXPECT_FALSE(mask.contains(QPoint(0, 0)) && mask.contains(QPoint(9, 9)));
    }
    EXPECT_EQ(TArrowWindow(&grid, 0).Points()[0], (TPoint{5, 0}));
    EXPECT_EQ(TArrowWindow(&grid, 3).Points()[3], (TPoint{8, 7}));
}

TEST(PopupButton, PlainAndMarkupCaptions) {
    App();
    auto paint = [](const std::string& caption) {
        TPopupButton button;
        button.resize(200, 24);
        button.Font = TestFont();
        button.SetCaption(caption);
        QImage image = WhiteImage(200, 24);
        {
            // The canvas ends with this block, before the image is read and copied.
            TCanvas c(&image);
            button.PaintOn(c);
        }
        // Start values for an empty result: without any ink the width comes out as -1 - 200 + 1 =
        // -200, which cannot pass for a real one.
        int left = 200, right = -1;
        // Columns and rows near the border are left out so that the frame does not count as ink.
        for (int x = 2; x < 198; ++x)
            if (InkIn(image, x, 3, x + 1, 21) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        return std::pair<QImage, int>(image, right - left + 1);
    };
    const auto [plain, plainWidth] = paint("Row 12");
    // Ink can be slightly narrower than the advance width, which includes the space around the
    // letters, hence the tolerance.
    EXPECT_NEAR(plainWidth, Metrics(TestFont()).horizontalAdvance("Row 12"), 3);
    EXPECT_EQ(At(plain, 1, 1), QColor(Qt::white));  // the 3-D frame's light edge
    const auto [markup, markupWidth] = paint("<B>bold</B>");
    TFont bold = TestFont();
    bold.Style = fsBold;
    // The width matches the bold word alone, so the tags act as formatting and are not drawn.
    EXPECT_NEAR(markupWidth, Metrics(bold).horizontalAdvance("bold"), 3);
    TPopupButton button;
    EXPECT_TRUE(button.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(button.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(button.GradFrom, clNone);
}

TEST(FilePicture, SizeFromTheFileAndMissingFiles) {
    App();
    TempDir dir;
    // Width and height differ, so a mix-up of the two would show.
    QImage blue(5, 7, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString(dir.file("p.png"))));
    TFilePicture pic;
    pic.SetFilename(dir.file("p.png"));
    EXPECT_EQ(pic.Width(), 5);
    EXPECT_EQ(pic.Height(), 7);
    TFilePicture copy;
    copy.Assign(pic);
    EXPECT_EQ(copy.Filename(), pic.Filename());
    EXPECT_EQ(copy.Height(), 7);
    QImage image = WhiteImage(20, 20);
    {
        TCanvas c(&image);
        pic.PaintInto(c, {0, 0, 20, 20});
    }
    // The last pixel of the target is blue, so the 5 by 7 picture is drawn well beyond its own
    // size.
    EXPECT_EQ(At(image, 19, 19), QColor(Qt::blue));
    TFilePicture missing;
    EXPECT_THROW(missing.SetFilename(dir.file("none.png")), EFileError);
}
