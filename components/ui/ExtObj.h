#pragma once
// The grid's small windows and cell pictures: TArrowWindow (an arrow-shaped marker shown while a
// column or row is dragged), TPopupButton (a small caption window above other windows, plain or
// markup) and TFilePicture (a picture named by a file path).

#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

#include "../ExtObj.h"
#include "canvas.h"

namespace components {

// A file that could not be opened.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Direction 0 up, 1 down, 2 right, 3 left. A frameless tool window of the grid in lime, shaped to
// the polygon of its seven points (winding fill); hidden when created.
class TArrowWindow : public QWidget {
    Q_OBJECT
public:
    TArrowWindow(QWidget* grid, int direction);
    int Direction() const { return direction_; }
    const std::vector<TPoint>& Points() const { return points_; }
    TColor Color = clLime;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int direction_;
    std::vector<TPoint> points_;
};

// A frameless window above the others that takes neither focus nor input: a frame unless Flat, a
// vertical gradient when GradFrom is set, and the caption centred (with an ellipsis at its end) or,
// when it holds "</", rendered as markup.
class TPopupButton : public QWidget {
    Q_OBJECT
public:
    explicit TPopupButton(QWidget* owner = nullptr);

    bool Flat = false;
    TColor GradFrom = clNone;
    TColor GradTo = clNone;
    const TImageList* ImageList = nullptr;
    TColor Color = clBtnFace;
    TFont Font;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

    // Paints the button on any canvas of its size.
    void PaintOn(TCanvas& canvas);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string caption_;
};

class TFilePicture : public TObject, public TPictureSize {
public:
    int PictureWidth() const override { return width_; }
    int PictureHeight() const override { return height_; }
    const std::string& Filename() const { return filename_; }
    // Loads the file to learn its size; a missing or unreadable file raises EFileError.
    void SetFilename(const std::string& filename);
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The file's picture stretched into r (nothing without a file name).
    void PaintInto(TCanvas& canvas, const TRect& r) const;
    void Assign(const TFilePicture& source);

private:
    std::string filename_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace components
