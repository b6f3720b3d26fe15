#include "print_canvas_qt.h"

#include <QFontMetricsF>
#include <QPen>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <algorithm>
#include <cmath>

#include "qt_text.h"

namespace platform {

QtPrintCanvas::QtPrintCanvas(QPagedPaintDevice& device) : device_(device) {}

QtPrintCanvas::~QtPrintCanvas() {
    if (painter_.isActive()) painter_.end();
}

bool QtPrintCanvas::Begin() {
    const QRectF seite = device_.pageLayout().paintRect(QPageLayout::Millimeter);
    width_ = static_cast<int>(std::lround(seite.width() * 10));
    height_ = static_cast<int>(std::lround(seite.height() * 10));
    if (!painter_.begin(&device_)) return false;
    // One unit is 0.1 mm on the device.
    const double skala = device_.logicalDpiX() / 254.0;
    painter_.scale(skala, skala);
    QPen stift(Qt::black);
    stift.setWidthF(2);
    painter_.setPen(stift);
    fontGesetzt_ = false;
    return true;
}

bool QtPrintCanvas::End() { return painter_.isActive() && painter_.end(); }

void QtPrintCanvas::NewPage() { device_.newPage(); }

void QtPrintCanvas::FontSetzen(const PrintFont& font) {
    if (fontGesetzt_ && font.height == font_.height && font.bold == font_.bold && font.italic == font_.italic) return;
    QFont schrift(FontFamily);
    // The height is the font's cell (ascent and descent), as the printer's fonts were chosen.
    schrift.setPixelSize(1000);
    const double zelle = QFontMetricsF(schrift).height() / 1000.0;
    schrift.setPixelSize(std::max(1, static_cast<int>(std::lround(font.height / (zelle > 0 ? zelle : 1.0)))));
    schrift.setBold(font.bold);
    schrift.setItalic(font.italic);
    // Letters one by one, without ligatures, as the printout was laid out.
    schrift.setStyleStrategy(QFont::PreferNoShaping);
    painter_.setFont(schrift);
    font_ = font;
    fontGesetzt_ = true;
}

void QtPrintCanvas::Text(int x, int y, const std::string& text, const PrintFont& font) {
    if (text.empty()) return;
    FontSetzen(font);
    // A box reaching to the far corner of the page; the text is not clipped by it.
    painter_.drawText(QRectF(x, y, std::max(1, width_ - x), std::max(1, height_ - y)),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, ToQString(text));
}

void QtPrintCanvas::Line(int x1, int y1, int x2, int y2) { painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2)); }

}  // namespace platform
