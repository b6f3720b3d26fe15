#pragma once
// The surface a printout is drawn on. Lengths are in 0.1 mm, measured from the top-left corner of
// the printable area, with y growing downward. A text is placed with its top-left corner at the
// point. Two surfaces exist: the printer's (platform/ui/print_canvas_qt.h) and a recording one that
// keeps every drawing call, for tests and measurements.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

struct PrintFont {
    int height = 40;  // cell height in 0.1 mm
    bool bold = false;
    bool italic = false;
};

class PrintCanvas {
public:
    virtual ~PrintCanvas() = default;
    // Starts the job with its first page; false when it cannot start (nothing is printed then).
    virtual bool Begin() = 0;
    // Ends the job and hands it on; false when it did not end whole.
    virtual bool End() = 0;
    virtual void NewPage() = 0;
    // The size of the page in 0.1 mm.
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
    // Text is Windows-1252.
    virtual void Text(int x, int y, const std::string& text, const PrintFont& font) = 0;
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
};

// Keeps what is drawn, page by page. A job that grows beyond pageLimit pages throws, so that a
// layout that never ends fails instead of filling the memory.
class RecordingCanvas : public PrintCanvas {
public:
    struct TextItem {
        int page, x, y;
        std::string text;
        PrintFont font;
    };
    struct LineItem {
        int page, x1, y1, x2, y2;
    };

    RecordingCanvas(int width, int height, std::size_t pageLimit = 100000)
        : width_(width), height_(height), pageLimit_(pageLimit) {}

    bool Begin() override {
        texts.clear();
        lines.clear();
        pages = 1;
        running = true;
        return true;
    }
    bool End() override {
        running = false;
        return true;
    }
    void NewPage() override {
        if (static_cast<std::size_t>(pages) >= pageLimit_) throw std::length_error("print job exceeds its page limit");
        ++pages;
    }
    int PageWidth() const override { return width_; }
    int PageHeight() const override { return height_; }
    void Text(int x, int y, const std::string& text, const PrintFont& font) override {
        texts.push_back({pages, x, y, text, font});
    }
    void Line(int x1, int y1, int x2, int y2) override { lines.push_back({pages, x1, y1, x2, y2}); }

    std::vector<TextItem> texts;
    std::vector<LineItem> lines;
    int pages = 0;
    bool running = false;

private:
    int width_, height_;
    std::size_t pageLimit_;
};

}  // namespace platform
