#pragma once
// The printer's side of the print canvas: draws on a QPrinter (or a QPdfWriter) in 0.1 mm from the
// top-left corner of its printable area. Texts stand with their top-left corner at the point.

#include <QFont>
#include <QPainter>

#include "print_canvas.h"

class QPagedPaintDevice;

namespace platform {

class QtPrintCanvas : public PrintCanvas {
public:
    // The device is set up (output, page layout, resolution) and outlives the canvas.
    explicit QtPrintCanvas(QPagedPaintDevice& device);
    ~QtPrintCanvas() override;

    bool Begin() override;
    bool End() override;
    void NewPage() override;
    int PageWidth() const override { return width_; }
    int PageHeight() const override { return height_; }
    void Text(int x, int y, const std::string& text, const PrintFont& font) override;
    void Line(int x1, int y1, int x2, int y2) override;

    // The family asked for; the font configuration substitutes what is installed.
    static constexpr const char* FontFamily = "Arial";

private:
    void FontSetzen(const PrintFont& font);
    QPagedPaintDevice& device_;
    QPainter painter_;
    int width_ = 0, height_ = 0;
    PrintFont font_{};
    bool fontGesetzt_ = false;
};

}  // namespace platform
