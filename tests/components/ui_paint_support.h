#pragma once
// Images and fonts for the painting tests: a white QImage, DejaVu Sans at a pixel size, and probes.

#include <QFontMetrics>
#include <QImage>

#include "canvas.h"
#include "gui_app.h"

namespace krbsw_test {

inline QImage WhiteImage(int w, int h) {
    App();
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

inline components::TFont TestFont(int pixels = 13) {
    components::TFont f;
    f.Name = "DejaVu Sans";
    f.SetHeight(-pixels);
    f.Color = components::clBlack;
    return f;
}

inline QFontMetrics Metrics(const components::TFont& f) {
    App();
    return QFontMetrics(f.ToQFont());
}

inline bool IsInk(QRgb p) { return qGray(p) < 160; }

// Number of dark pixels in a rectangle (right and bottom outside).
inline int InkIn(const QImage& image, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
        for (int x = std::max(0, left); x < std::min(right, image.width()); ++x)
            if (IsInk(image.pixel(x, y))) ++n;
    return n;
}

inline QColor At(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

}  // namespace krbsw_test
