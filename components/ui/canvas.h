#pragma once
// TCanvas: the drawing semantics the grid is written in, on a QPainter over any paint device (a
// widget, a QImage, a printer). Brush, pen and font are plain state read at each call; rectangles
// end just before Right and Bottom, a line does not draw its end point, text colour is the font's
// and text background is the brush's while the background mode is opaque. Shapes are not
// antialiased. Frame controls (check box, radio button, push button, scroll and combo arrows) are
// drawn in the classic look by this code, not by the widget style.

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <memory>
#include <string>
#include <vector>

#include "../graphics_types.h"

namespace components {

// DrawText formats.
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_VCENTER = 0x4;
inline constexpr unsigned DT_BOTTOM = 0x8;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_SINGLELINE = 0x20;
inline constexpr unsigned DT_EXPANDTABS = 0x40;
inline constexpr unsigned DT_NOCLIP = 0x100;
inline constexpr unsigned DT_EXTERNALLEADING = 0x200;
inline constexpr unsigned DT_CALCRECT = 0x400;
inline constexpr unsigned DT_NOPREFIX = 0x800;
inline constexpr unsigned DT_EDITCONTROL = 0x2000;
inline constexpr unsigned DT_PATH_ELLIPSIS = 0x4000;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;
inline constexpr unsigned DT_RTLREADING = 0x20000;
inline constexpr unsigned DT_WORD_ELLIPSIS = 0x40000;

// Frame-control kinds and states.
inline constexpr unsigned DFC_SCROLL = 3;
inline constexpr unsigned DFC_BUTTON = 4;
inline constexpr unsigned DFCS_BUTTONCHECK = 0x0;
inline constexpr unsigned DFCS_BUTTONRADIO = 0x4;
inline constexpr unsigned DFCS_BUTTONPUSH = 0x10;
inline constexpr unsigned DFCS_SCROLLUP = 0x0;
inline constexpr unsigned DFCS_SCROLLDOWN = 0x1;
inline constexpr unsigned DFCS_SCROLLLEFT = 0x2;
inline constexpr unsigned DFCS_SCROLLRIGHT = 0x3;
inline constexpr unsigned DFCS_SCROLLCOMBOBOX = 0x5;
inline constexpr unsigned DFCS_INACTIVE = 0x100;
inline constexpr unsigned DFCS_PUSHED = 0x200;
inline constexpr unsigned DFCS_CHECKED = 0x400;
inline constexpr unsigned DFCS_FLAT = 0x4000;

class TFont {
public:
    std::string Name = "Tahoma";
    TFontStyles Style = 0;
    TColor Color = clWindowText;
    // Rotation of the text's base line in tenths of a degree, counter-clockwise.
    int Escapement = 0;
    // Dots per inch that Size refers to; a canvas sets its device's.
    int PixelsPerInch = 96;

    // Points; setting it sets Height.
    int Size() const;
    void SetSize(int points);
    // Pixels: negative for the character height without internal leading, as it is usually set.
    int Height() const { return height_; }
    void SetHeight(int pixels) { height_ = pixels; }

    QFont ToQFont() const;
    friend bool operator==(const TFont&, const TFont&) = default;

private:
    int height_ = -11;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
    friend bool operator==(const TBrush&, const TBrush&) = default;
};

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = TPenStyle::psSolid;
    friend bool operator==(const TPen&, const TPen&) = default;
};

class TCanvas {
public:
    // Paints on device through a painter of its own for the canvas's lifetime.
    explicit TCanvas(QPaintDevice* device);
    // Paints through a painter that is already active (a paint event's).
    explicit TCanvas(QPainter* painter);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TFont Font;
    TBrush Brush;
    TPen Pen;
    TPoint PenPos;

    QPainter& Painter() { return *painter_; }
    int PixelsPerInchX() const { return dpiX_; }
    int PixelsPerInchY() const { return dpiY_; }

    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void FillRect(const TRect& r);
    void FrameRect(const TRect& r);
    void MoveTo(int x, int y) { PenPos = {x, y}; }
    void LineTo(int x, int y);
    void Polygon(const std::vector<TPoint>& points);
    void Polyline(const std::vector<TPoint>& points);
    void Ellipse(int left, int top, int right, int bottom);
    // The wedge of the ellipse from the radial through (x3, y3) counter-clockwise to the radial
    // through (x4, y4); the whole ellipse when the two coincide.
    void Pie(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);

    void TextOut(int x, int y, const std::string& text);
    // Returns the height of the text; with DT_CALCRECT r receives the text's extent and nothing is
    // drawn. Without DT_NOPREFIX "&&" shows "&" and "&x" an underlined x.
    int DrawText(const std::string& text, TRect& r, unsigned format);
    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);

    // Transparent: text leaves the background as it is. The mode holds until the brush changes,
    // which makes it opaque for a solid brush and transparent for a clear one.
    void SetBkMode(bool transparent);
    bool Transparent();

    void SetClipRect(const TRect& r);
    void SetClipRegion(const QRegion& region);
    void RemoveClip();
    bool HasClip() const;
    TRect ClipRect() const;

    void DrawFocusRect(const TRect& r);
    void DrawFrameControl(const TRect& r, unsigned kind, unsigned state);

    void Draw(int x, int y, const QImage& image);
    void StretchDraw(const TRect& r, const QImage& image);

    // Right-to-left drawing. With a mirror width W every position mirrors within W (the pixel at
    // x is drawn at W - 1 - x, the rectangle [L, R) becomes [W - R, W - L)) while what is drawn
    // inside a text line, a picture or a frame control keeps its look: it is placed at its box's
    // mirrored place and reads normally. DrawText aligns each line in the mirrored rectangle
    // accordingly (left becomes right). 0 switches mirroring off.
    void SetMirrorWidth(int width);
    int MirrorWidth() const { return mirrorWidth_; }
    bool Mirrored() const { return mirrorWidth_ > 0; }
    // Where a rectangle or a pixel column of the drawing lands on the device.
    TRect MapRect(const TRect& r) const;
    int MapX(int x) const;
    // The device's rectangle back in drawing coordinates.
    TRect UnmapRect(const TRect& r) const;

    // While it lives, what is drawn is moved as a whole to the mirrored place of box instead of
    // being mirrored: a check box or a chart keeps its look in a right-to-left grid.
    // While it lives (or until Restore), the canvas does not mirror.
    class TMirrorSuspended {
    public:
        explicit TMirrorSuspended(TCanvas& canvas) : canvas_(canvas), width_(canvas.mirrorWidth_) {
            canvas.SetMirrorWidth(0);
        }
        ~TMirrorSuspended() { Restore(); }
        void Restore() {
            if (width_ > 0) canvas_.SetMirrorWidth(width_);
            width_ = 0;
        }
        TMirrorSuspended(const TMirrorSuspended&) = delete;
        TMirrorSuspended& operator=(const TMirrorSuspended&) = delete;

    private:
        TCanvas& canvas_;
        int width_;
    };

    class TUnmirrored {
    public:
        TUnmirrored(TCanvas& canvas, const TRect& box);
        ~TUnmirrored();
        TUnmirrored(const TUnmirrored&) = delete;
        TUnmirrored& operator=(const TUnmirrored&) = delete;

    private:
        TCanvas& canvas_;
        int savedShift_;
        bool savedShifting_;
    };

private:
    void Init();
    // The horizontal offset that puts content drawn over [left, right) at its place on the device.
    int ContentShift(int left, int right) const;
    void UsePen();
    void UseBrush();
    void DrawTextLine(int x, int top, const QString& text, int underlineIndex, bool rightToLeft = false);
    void PixelLine(int x0, int y0, int x1, int y1, const QColor& colour);
    void Bevel(const TRect& r, TColor topLeft, TColor bottomRight);

    // The Qt font and metrics of Font, made again only when Font changes.
    const QFont& QtFont();
    const QFontMetrics& QtMetrics();
    TFont cachedFor_;
    QFont cachedFont_;
    std::unique_ptr<QFontMetrics> cachedMetrics_;

    std::unique_ptr<QPainter> own_;
    QPainter* painter_;
    int dpiX_ = 96;
    int dpiY_ = 96;
    bool transparent_ = false;
    TBrush bkBrush_;
    int mirrorWidth_ = 0;
    // Inside a TUnmirrored: content moves by shift_ instead of mirroring.
    bool shifting_ = false;
    int shift_ = 0;
};

// Pictures of one size, drawn by index ("IDX:" sources, the grid's images).
class TImageList {
public:
    TImageList(int width, int height) : width_(width), height_(height) {}
    int Count() const { return static_cast<int>(images_.size()); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Scaled to the list's size when it has another.
    int Add(const QImage& image);
    const QImage& Image(int index) const { return images_.at(static_cast<std::size_t>(index)); }
    // Nothing for an index outside the list; a disabled picture is drawn greyed.
    void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true) const;

private:
    int width_;
    int height_;
    std::vector<QImage> images_;
};

}  // namespace components
