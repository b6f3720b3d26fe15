/*
 * Draws the grid's drag arrow and caption popup, and shows pictures straight from disk. The arrow
 * settles its outline, size and mask when it is built, so painting it is a plain fill. The popup
 * does all its drawing in PaintOn, which its paint event calls with a canvas on the window. The
 * file picture keeps only a path and a pixel size: the file is decoded once to learn the size and
 * again at each paint. A failed read throws while the name is being set but is ignored while
 * painting.
 */
#include "ExtObj.h"

#include <QPaintEvent>
#include <QPolygon>
#include <QRegion>

#include "text_file.h"
#include "EsgHTMLE.h"
#include "ExtUtil.h"
#include "qt_colour.h"

namespace components {

namespace {

// A direction outside 0 to 3 gets the up arrow. The table is built once and shared; each window
// copies its own row.
const std::vector<TPoint>& ArrowPoints(int direction) {
    static const std::vector<TPoint> points[4] = {
        {{5, 0}, {10, 5}, {7, 5}, {7, 9}, {3, 9}, {3, 5}, {0, 5}},
        {{3, 0}, {7, 0}, {7, 4}, {9, 4}, {5, 8}, {1, 4}, {3, 4}},
        {{0, 3}, {0, 7}, {4, 7}, {4, 10}, {8, 5}, {4, 0}, {4, 3}},
        {{0, 5}, {4, 10}, {4, 7}, {8, 7}, {8, 3}, {4, 3}, {4, 0}},
    };
    return points[direction >= 0 && direction < 4 ? direction : 0];
}

// The most that a picture file may hold: far more than any picture a grid shows.
constexpr std::size_t kPictureFileLimit = std::size_t{64} << 20;

// The picture in the file, read as every file of the program is (no link of another user followed, a
// regular file only); false when it cannot be read or holds no picture.
bool ReadPictureFile(const std::string& filename, QImage& image) {
    std::string bytes;
    // Zero from ReadFileBytes means success, and decoding is tried only then. The limit of 64
    // shifted by 20 bits is 67108864 bytes, so a size within it fits the int that loadFromData
    // takes.
    return platform::ReadFileBytes(filename, bytes, kPictureFileLimit) == 0 &&
           image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
}

QImage LoadPictureFile(const std::string& filename) {
    QImage image;
    if (!ReadPictureFile(filename, image)) throw EFileError("Cannot open file \"" + filename + "\"");
    return image;
}

}  // namespace

TArrowWindow::TArrowWindow(QWidget* grid, int direction)
    : QWidget(grid, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      direction_(direction),
      points_(ArrowPoints(direction)) {
    // Showing the arrow must not activate it, or the window in which the drag takes place would
    // lose activation.
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPolygon polygon;
    int w = 0;
    int h = 0;
    for (const TPoint& p : points_) {
        polygon << QPoint(p.X, p.Y);
        // Points are pixel positions counted from 0, so the size is the largest one plus 1: the up
        // arrow reaches x 10 and y 9 and needs 11 by 10.
        w = std::max(w, p.X + 1);
        h = std::max(h, p.Y + 1);
    }
    resize(w, h);
    // The mask cuts the window to the polygon, which is why paintEvent can fill the whole
    // rectangle and still show an arrow.
    setMask(QRegion(polygon, Qt::WindingFill));
    hide();
}

void TArrowWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(Color));
}

TPopupButton::TPopupButton(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void TPopupButton::SetCaption(const std::string& caption) {
    caption_ = caption;
    update();
}

// The order matters: frame, bevel, gradient, then caption, each drawn over what came before. Flat
// drops only the bevel; the outer frame stays.
void TPopupButton::PaintOn(TCanvas& canvas) {
    // The window's thin border, then the client area inside it.
    const TRect whole{0, 0, width(), height()};
    canvas.Brush = TBrush{Color, TBrushStyle::bsSolid};
    canvas.Pen = TPen{clWindowFrame, 1, TPenStyle::psSolid};
    canvas.Rectangle(whole);
    const TRect client{1, 1, width() - 1, height() - 1};
    if (!Flat) {
        // White runs up the left edge and along the top, gray down the right edge and back along
        // the bottom. In a 40 by 20 window these lines lie at x 1 and 38 and at y 1 and 18, just
        // inside the frame.
        canvas.Pen.Color = clWhite;
        canvas.MoveTo(client.Left, client.Bottom - 1);
        canvas.LineTo(client.Left, client.Top);
        canvas.LineTo(client.Right - 1, client.Top);
        canvas.Pen.Color = clGray;
        canvas.LineTo(client.Right - 1, client.Bottom - 1);
        canvas.LineTo(client.Left - 1, client.Bottom - 1);
    }
    if (GradFrom != clNone) DrawGradient(canvas, GradFrom, GradTo, false, client, 64);
    canvas.Font = Font;
    // A clear brush keeps the text from painting a background over the fill or gradient.
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.SetBkMode(true);
    // Only a closing tag selects markup, so a caption like "a < b" is drawn as plain text.
    if (caption_.find("</") == std::string::npos) {
        TRect r = client;
        canvas.DrawText(caption_, r, DT_CENTER | DT_END_ELLIPSIS);
        return;
    }
    TMarkupRender m;
    m.Markup = caption_;
    m.LayoutRect = client;
    m.ImageList = ImageList;
    // The window lets mouse events through, so the renderer gets a fixed position and no hover
    // colours instead of live values.
    m.MouseX = 2;
    m.MouseY = 2;
    m.FocusAnchor = -1;
    m.HoverAnchor = -1;
    m.ShadowOffset = 2;
    m.WordWrap = false;
    m.PrintScale = 1.0;
    m.AnchorColor = clBlue;
    m.HoverBackColor = clNone;
    m.HoverTextColor = clNone;
    m.ShadowColor = clGray;
    m.OwnerWindow = this;
    RenderMarkupText(canvas, m);
}

void TPopupButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TCanvas canvas(&painter);
    PaintOn(canvas);
}

// The file is decoded just for its width and height; the image itself is dropped on return.
void TFilePicture::SetFilename(const std::string& filename) {
    filename_ = filename;
    const QImage image = LoadPictureFile(filename);
    width_ = image.width();
    height_ = image.height();
}

void TFilePicture::PaintInto(TCanvas& canvas, const TRect& r) const {
    if (filename_.empty()) return;
    // Painting never raises: a file that went away shows nothing.
    QImage image;
    // The file is read afresh at each call, so a picture changed on disk shows its new content,
    // stretched to r whatever its size.
    if (ReadPictureFile(filename_, image)) canvas.StretchDraw(r, image);
}

// Copies the path and the known size without touching the disk, so it works even if the file is
// gone.
void TFilePicture::Assign(const TFilePicture& source) {
    filename_ = source.filename_;
    width_ = source.width_;
    height_ = source.height_;
}

}  // namespace components

#include "moc_ExtObj.cpp"
