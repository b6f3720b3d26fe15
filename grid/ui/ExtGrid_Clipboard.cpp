// The grid's clipboard: cell streams with their pictures converted through QImage, the text form
// (Windows-1252 at the Qt boundary), rich text and the private form of cell streams; copy, cut,
// paste in the order text, smart fill, the paste events and the change report.

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "../EsgHTMLE.h"
#include "../ExtUtil.h"
#include "../clipboard_text.h"
#include "../rich_text.h"
#include "ExtGrid.h"
#include "codepages.h"
#include "qt_text.h"

namespace components {

namespace {

// The length is passed explicitly, so zero bytes inside a picture or a cell stream survive the
// conversion; String does the same on the way back.
QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }
std::string String(const QByteArray& b) { return std::string(b.constData(), static_cast<std::size_t>(b.size())); }

// Encodes through an in-memory buffer and assigns out only once the encoder has succeeded. A null
// image or a format Qt cannot write gives false and leaves out as it was.
bool ImageBytes(const QImage& image, const char* format, std::string& out) {
    if (image.isNull()) return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) return false;
    out = String(bytes);
    return true;
}

// Returns null when the bytes do not decode as the given format; otherwise a new object that this
// function keeps no hold on, so the caller must see to its lifetime.
TObject* ImageObject(const std::string& data, const char* format) {
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size()), format)) return nullptr;
    return new TGraphicBitmap(image);
}

QClipboard* Clipboard() { return QGuiApplication::clipboard(); }

// The private form's MIME type: the identifier the unit's start-up named, looked up by its name.
QString CellsMimeType() {
    // Copy and paste both take the type from here, which keeps the written and the looked-up name
    // identical. The fallback is spelled the way Qt on Windows names a registered clipboard
    // format, so it still maps to one by name.
    const std::string& started = GridCellsClipboardFormat();
    return started.empty() ? QStringLiteral("application/x-qt-windows-mime;value=\"TExtStringGrid Cells\"")
                           : QString::fromStdString(started);
}

}  // namespace

// ---- the cell stream's view of the grid ----

class TExtStringGrid::TStreamSink : public TModelCellStreamGrid {
public:
    // The stream ID and the fixed cells setting are asked for once, at construction. The sink is
    // made afresh for each read or write and must not outlive the grid it refers to.
    explicit TStreamSink(TExtStringGrid& grid)
        : TModelCellStreamGrid(grid.data_, grid.model_, grid.StreamID(), grid.IncludeFixedCells()), grid_(grid) {}
    int RealCol(int col) const override { return grid_.DisplayToRealCol(col); }
    void SetColCount(int count) override { grid_.SetColCount(count); }
    void SetRowCount(int count) override { grid_.SetRowCount(count); }
    void SetColWidth(int col, int width) override { grid_.SetColWidths(col, width); }
    void SetRowHeight(int row, int height) override { grid_.SetRowHeights(row, height); }
    void CopyProgress(int stage, int row) override { grid_.CopyProgress(stage, row); }
    bool HasFileProgress() const override { return static_cast<bool>(grid_.OnFileProgress); }
    void FileProgress(int percent) override {
        // The handler is tested again here, so a call without a prior HasFileProgress does nothing
        // when no handler is set.
        if (grid_.OnFileProgress) grid_.OnFileProgress(&grid_, static_cast<int16_t>(percent));
    }
    // A null pointer or an object of another class fails the cast and reports false, as does a
    // bitmap whose image is null.
    bool BitmapData(TObject* bitmap, std::string& bmp) override {
        const auto* b = dynamic_cast<TGraphicBitmap*>(bitmap);
        return b && ImageBytes(b->Image, "BMP", bmp);
    }
    TObject* BitmapFromData(const std::string& bmp) override { return ImageObject(bmp, "BMP"); }
    // Icons live in the same class as bitmaps; only the format asked of the encoder, ICO instead
    // of BMP, tells the two apart.
    bool IconData(TObject* icon, std::string& ico) override {
        const auto* b = dynamic_cast<TGraphicBitmap*>(icon);
        return b && ImageBytes(b->Image, "ICO", ico);
    }
    TObject* IconFromData(const std::string& ico) override { return ImageObject(ico, "ICO"); }
    bool PictureData(TObject* picture, std::string& className, std::string& data) override {
        const auto* p = dynamic_cast<THTMLPicture*>(picture);
        if (!p || p->Empty()) return false;
        const TPictureBytes bytes = p->WriteData();
        // PictureFromData compares against this exact name, so the two strings must change
        // together or written pictures will no longer be read back.
        className = "THTMLPicture";
        data.assign(bytes.begin(), bytes.end());
        return true;
    }
    // An unknown class name gives null. Data that ReadData rejects with a standard exception also
    // ends as null, after the half-built picture is deleted, so one bad picture does not abort the
    // reading of the stream.
    TObject* PictureFromData(const std::string& className, const std::string& data) override {
        if (className != "THTMLPicture") return nullptr;
        auto* p = new THTMLPicture;
        try {
            p->ReadData(TPictureBytes(data.begin(), data.end()));
        } catch (const std::exception&) {
            delete p;
            return nullptr;
        }
        return p;
    }
    bool FilePictureName(TObject* picture, std::string& fileName) override {
        const auto* p = dynamic_cast<TFilePicture*>(picture);
        if (!p) return false;
        fileName = p->Filename();
        return true;
    }
    // Unlike PictureFromData, this gives back an object even when the name is empty or the file
    // cannot be loaded.
    TObject* FilePictureFromName(const std::string& fileName) override {
        auto* p = new TFilePicture;
        try {
            if (!fileName.empty()) p->SetFilename(fileName);
        } catch (const std::exception&) {
            // A file that is gone: the picture keeps no file.
        }
        return p;
    }

private:
    TExtStringGrid& grid_;
};

// ---- the paste's view of the grid ----

class TExtStringGrid::TPasteSink : public TPasteTarget {
public:
    explicit TPasteSink(TExtStringGrid& grid) : grid_(grid) {}
    int ColCount() const override { return grid_.ColCount(); }
    int RowCount() const override { return grid_.RowCount(); }
    void SetColCount(int count) override { grid_.SetColCount(count); }
    void SetRowCount(int count) override { grid_.SetRowCount(count); }
    // The row at which pasting has to stop. With a visible footer of the fixed last row style, the
    // last row belongs to the footer: a grid of 10 rows gives 9, so row 8 is the last one a paste
    // may fill.
    int RowLimit() const override {
        const TFloatingFooter& f = grid_.floatingFooter_;
        return f.Visible() && f.FooterStyle() == TFooterStyle::fsFixedLastRow ? grid_.RowCount() - 1 : grid_.RowCount();
    }
    bool HasHiddenColumns() const override { return grid_.hiddenColCount_ > 0; }
    bool AllowColGrow() const override { return grid_.navigation_.AllowClipboardColGrow; }
    bool AllowRowGrow() const override { return grid_.navigation_.AllowClipboardRowGrow; }
    // The paste counts in display columns while editability is asked by real column, hence the
    // conversion. AllowClipboardAlways skips the question altogether.
    bool CanStore(int col, int row) override {
        return grid_.navigation_.AllowClipboardAlways || grid_.IsCellEditable(grid_.DisplayToRealCol(col), row);
    }
    // Text that starts with a bar and a backslash is the cell form of wide text. It goes to the
    // wide handler only, converted to UTF-16 and back so that the handler's changes reach the
    // cell. Such text is not offered to the narrow handler even when no wide handler is set.
    // Without a handler the cell is allowed, since allow starts as true.
    bool BeforePasteCell(int col, int row, std::string& text) override {
        bool allow = true;
        if (text.rfind("|\\", 0) == 0) {
            if (grid_.OnClipboardBeforePasteWideCell) {
                std::u16string wide = WideFromCellText(text);
                grid_.OnClipboardBeforePasteWideCell(&grid_, col, row, wide, allow);
                text = CellTextFromWide(wide);
            }
        } else if (grid_.OnClipboardBeforePasteCell) {
            grid_.OnClipboardBeforePasteCell(&grid_, col, row, text, allow);
        }
        return allow;
    }
    void PasteCellText(int col, int row, const std::string& text) override { grid_.PasteCellText(col, row, text); }
    void PasteProgress(int stage, int row) override { grid_.PasteProgress(stage, row); }
    std::string CellText(int col, int row) override { return grid_.Cells(grid_.DisplayToRealCol(col), row); }
    // Reports a single cell as a range whose corners coincide, with the same origin and copy flag
    // that the report for a whole paste uses.
    void AfterPasteCell(int col, int row) override {
        grid_.AfterPaste(grid_.copyOrigin_, TGridRect{col, row, col, row}, grid_.lastClipboardCopy_);
    }
    std::string FloatFormat() const override { return grid_.FloatFormat(); }

private:
    TExtStringGrid& grid_;
};

// ---- streams ----

void TExtStringGrid::WriteCellStream(const TGridRect& range, std::string& out) {
    TStreamSink sink(*this);
    // The qualifier is needed: inside the class the plain name would find this member and not the
    // free function.
    components::WriteCellStream(sink, range, out);
}

// BeginUpdate and EndUpdate must stay paired, so the failure path ends the update as well before
// it rethrows. It repaints too, because cells may have been placed before the stream failed.
TCellStreamResult TExtStringGrid::ReadCellStream(int col, int row, const std::string& stream) {
    TStreamSink sink(*this);
    BeginUpdate();
    try {
        TCellStreamResult result = components::ReadCellStream(sink, col, row, stream);
        EndUpdate();
        Invalidate();
        return result;
    } catch (...) {
        EndUpdate();
        Invalidate();
        throw;
    }
}

// ---- copying ----

void TExtStringGrid::AddClipboardForm(const QString& mimeType, const QByteArray& bytes) {
    // Setting new mime data replaces everything on the clipboard, so the forms already there are
    // copied into the new object first. The added form is set last and therefore wins over an old
    // one of the same type. The clipboard owns both objects: the old one must not be used after
    // setMimeData, and the new one must not be deleted here.
    auto* mime = new QMimeData;
    if (const QMimeData* old = Clipboard()->mimeData())
        for (const QString& f : old->formats()) mime->setData(f, old->data(f));
    mime->setData(mimeType, bytes);
    Clipboard()->setMimeData(mime);
}

void TExtStringGrid::CopyCellStreamToClipboard(const TGridRect& range) {
    std::string stream;
    WriteCellStream(range, stream);
    AddClipboardForm(CellsMimeType(), Bytes(stream));
}

// The rich text of a cell that holds some.
static bool RtfCellText(const std::string& text) { return text.find("{\\") != std::string::npos; }

// A cell without rich text leaves the clipboard untouched.
void TExtStringGrid::CopyRtfCellToClipboard(int col, int row) {
    const std::string text = GetDisplayText(col, row);
    if (RtfCellText(text)) AddClipboardForm(QStringLiteral("text/rtf"), Bytes(text));
}

void TExtStringGrid::CopyRangeToClipboard(const TGridRect& range, bool disjunct) {
    // Kept for the later paste, which hands it to AfterPaste as the place the cells came from.
    copyOrigin_ = {range.Left, range.Top};
    CopyProgress(0, -1);
    const TMouseActions& ma = mouseActions_;
    // Row flags filter only when the copy is disjunct and column flags are not in use. If both
    // kinds of disjunct selection are on, every row passes and colCopied alone decides.
    auto rowCopied = [&](int r) {
        if (!ma.DisjunctRowSelect || !disjunct || ma.DisjunctColSelect) return true;
        return RowFlagSet(r);
    };
    auto colCopied = [&](int c) { return !ma.DisjunctColSelect || !disjunct || ColFlagSet(c); };
    // The measuring pass reports each row of a part of the body as stage 3.
    const bool part = range.Top > FixedRows() || range.Bottom < RowCount() - 1;
    // With 1 fixed row and 10 rows, a range of rows 1 to 9 is the whole body and reports stage 1;
    // rows 1 to 8 or 2 to 9 are a part and report stage 3. Only rows are compared, not columns.
    for (int r = range.Top; r <= range.Bottom; ++r) CopyProgress(part ? 3 : 1, r);
    const TClipboardCopyOptions options{navigation_.CopyHTMLTagsToClipboard, ClipboardLineBreaksAsVT()};
    auto cellText = [&](int c, int r) {
        const int realCol = DisplayToRealCol(c);
        std::string store;
        GetStoreText(realCol, r, store);
        // The two conversions are passed as functions, so the markup or rich text is flattened
        // only if ClipboardCellText calls for it. Rich text comes out as UTF-16 and is brought to
        // Windows-1252, the encoding of the text form.
        return ClipboardCellText(
            store, options, [&] { return MarkupToPlainText(GetDisplayText(realCol, r)); },
            [&] { return platform::Utf16ToWindows1252(RichTextToPlain(store)); });
    };
    const std::string text = ClipboardRangeText(
        range,
        [&](int r) {
            CopyProgress(1, r);
            return rowCopied(r);
        },
        colCopied, cellText);
    // The text replaces what the clipboard held; the rich text and the stream go beside it.
    auto* mime = new QMimeData;
    mime->setText(ToQString(text));
    if (navigation_.AllowRTFClipboard) {
        // However large the range, only its top left cell is looked at for the rich text form.
        const std::string rtf = GetDisplayText(range.Left, range.Top);
        if (RtfCellText(rtf)) mime->setData(QStringLiteral("text/rtf"), Bytes(rtf));
    }
    if (navigation_.AllowFmtClipboard) {
        std::string stream;
        WriteCellStream(range, stream);
        mime->setData(CellsMimeType(), Bytes(stream));
    }
    // All forms are gathered in one object and published by one call, which also hands that object
    // over to the clipboard.
    Clipboard()->setMimeData(mime);
    CopyProgress(2, -1);
}

void TExtStringGrid::CopySelectionToClipboard() {
    // The selection grows first, so that a merged cell is not copied in part.
    ExtendSelectionOverMergedCells();
    if (mouseActions_.DisjunctRowSelect || mouseActions_.DisjunctColSelect)
        CopyRangeToClipboard({FirstRangeCol(), FirstRangeRow(), LastRangeCol(), LastRangeRow()}, true);
    else
        CopyRangeToClipboard(Selection(), false);
    // Set after the copy; a cut clears it again, and AfterPaste receives it to tell the two apart.
    lastClipboardCopy_ = true;
}

void TExtStringGrid::CutSelectionToClipboard() {
    // The copy must come before any clearing. It also widens the selection over merged cells, so
    // the rectangle cleared below is the one that was copied.
    CopySelectionToClipboard();
    if (mouseActions_.DisjunctRowSelect) {
        // Starting at FixedRows keeps the header rows out of the cut even if they are flagged.
        for (int r = FixedRows(); r < RowCount(); ++r)
            if (RowFlagSet(r)) ClearRows(r, 1);
    } else if (mouseActions_.DisjunctColSelect) {
        for (int c = FixedCols(); c < ColCount(); ++c)
            if (ColFlagSet(c)) ClearCols(c, 1);
    } else {
        const TGridRect s = Selection();
        for (int c = s.Left; c <= s.Right; ++c)
            for (int r = s.Top; r <= s.Bottom; ++r)
                if (navigation_.AllowClipboardAlways || IsCellEditable(DisplayToRealCol(c), r))
                    SetCellText(DisplayToRealCol(c), r, "");
        if (navigation_.AllowFmtClipboard) FreeCellPropertiesRange(s.Left, s.Top, s.Right, s.Bottom);
        // One report covers the whole block, sent after all its cells have been emptied.
        CellsChanged({DisplayToRealCol(s.Left), s.Top, DisplayToRealCol(s.Right), s.Bottom});
        Invalidate();
    }
    // Has to be last, because CopySelectionToClipboard has set the flag to true.
    lastClipboardCopy_ = false;
}

void TExtStringGrid::ExtendSelectionOverMergedCells() {
    const TGridRect wide = ExtendOverMergedCells(model_, Selection());
    // SetSelection is skipped when nothing grew, so an unchanged selection is not set again.
    if (!(wide == Selection())) SetSelection(wide);
}

// ---- pasting ----

void TExtStringGrid::PasteCellText(int col, int row, const std::string& text) {
    const int realCol = DisplayToRealCol(col);
    SetCellText(realCol, row, text);
    // SetCellText is given the real column. Where the display column has another number, the cell
    // at that place is invalidated separately.
    if (realCol != col) InvalidateCell(col, row);
}

// Tries the private stream, then rich text, then plain text; the first form that is enabled and
// present decides, with no falling back to the next. The three counts are zeroed first, so an
// early return leaves an empty block for the smart fill.
int TExtStringGrid::PasteAt(int col, int row, int& fields, int& rows, int& cols) {
    fields = rows = cols = 0;
    const QMimeData* mime = Clipboard()->mimeData();
    if (!mime) return 0;
    if (navigation_.AllowFmtClipboard && mime->hasFormat(CellsMimeType())) {
        const std::string stream = String(mime->data(CellsMimeType()));
        const TCellStreamResult placed = ReadCellStream(col, row, stream);
        const TCellStreamHeader& h = placed.Header;
        // The remembered origin means something only if the stream came from this grid; for a
        // foreign ID, -1, -1 is reported.
        const TPoint origin = h.ID == StreamID() ? copyOrigin_ : TPoint{-1, -1};
        // A stream of 3 columns and 2 rows pasted at column 2, row 5 gives columns 2 to 4 and rows
        // 5 to 6. A full grid stream ignores the target and gives columns 0 to 2 and rows 0 to 1.
        const TGridRect range = h.FullGrid ? TGridRect{0, 0, h.ColCount - 1, h.RowCount - 1}
                                           : TGridRect{col, row, col + h.ColCount - 1, row + h.RowCount - 1};
        AfterPaste(origin, range, lastClipboardCopy_);
        if (placed.Placed.Left <= placed.Placed.Right)
            CellsChanged({placed.Placed.Left, placed.Placed.Top, placed.Placed.Right, placed.Placed.Bottom});
        rows = h.RowCount;
        cols = h.ColCount;
        // Computed from the header, 6 for 3 columns and 2 rows, not by counting the cells that
        // were stored.
        fields = h.ColCount * h.RowCount;
        return fields;
    }
    if (navigation_.AllowRTFClipboard && mime->hasFormat(QStringLiteral("text/rtf"))) {
        std::string rtf = String(mime->data(QStringLiteral("text/rtf")));
        // Rich text ends at the first zero byte; that byte and whatever follows it are kept out of
        // the cell.
        if (const auto zero = rtf.find('\0'); zero != std::string::npos) rtf.resize(zero);
        if (col >= 0 && row >= 0 && IsCellEditable(DisplayToRealCol(col), row)) {
            SetCellText(DisplayToRealCol(col), row, rtf);
            CellsChanged({DisplayToRealCol(col), row, DisplayToRealCol(col), row});
        }
        // Rich text goes into one cell and returns 0 with all counts zero, whether or not the cell
        // took it.
        return 0;
    }
    if (mime->hasText()) {
        const std::string text = FromQString(mime->text());
        // PasteTextAt can return early without touching lastPaste_, so it is cleared here;
        // otherwise the counts of an earlier paste would be read below.
        lastPaste_ = {};
        const int n = PasteTextAt(col, row, text);
        fields = lastPaste_.Fields;
        rows = lastPaste_.Rows;
        cols = lastPaste_.Cols;
        return n;
    }
    return 0;
}

int TExtStringGrid::PasteFromClipboardAt(int col, int row) {
    int fields = 0, rows = 0, cols = 0;
    return PasteAt(col, row, fields, rows, cols);
}

int TExtStringGrid::PasteTextAt(int col, int row, const std::string& text) {
    if (col < 0 || row < 0) return 0;
    // Any one of the three settings is enough to let a text paste through; whether a single cell
    // may be written is asked later through CanStore.
    if (!(Options() & goEditing) && !navigation_.AllowClipboardAlways && !mouseActions_.RangeSelectAndEdit) return 0;
    TPasteSink sink(*this);
    BeginUpdate();
    TPasteResult result;
    try {
        result = components::PasteTextAt(sink, col, row, text);
    } catch (...) {
        EndUpdate();
        throw;
    }
    // The update ends before the events go out, so handlers run outside the update block.
    EndUpdate();
    lastPaste_ = {result.Fields, result.Rows, result.Cols};
    AfterPaste(copyOrigin_, result.Range, lastClipboardCopy_);
    // An inverted range means that nothing was placed, and then no change is reported.
    if (result.Range.Left <= result.Range.Right && result.Range.Top <= result.Range.Bottom)
        CellsChanged({DisplayToRealCol(result.Range.Left), result.Range.Top, DisplayToRealCol(result.Range.Right),
                      result.Range.Bottom});
    Invalidate();
    return result.Count;
}

void TExtStringGrid::MeasureClipboardText(const std::string& text, int& cols, int& rows) {
    components::MeasureClipboardText(text, cols, rows);
}

void TExtStringGrid::PasteSelectionFromClipboard() {
    PasteProgress(0, -1);
    ExtendSelectionOverMergedCells();
    // Taken before the paste, which may resize the grid; the smart fill and the final report both
    // work on this earlier selection.
    const TGridRect sel = Selection();
    // With row selection the paste starts at the first column after the fixed ones, whatever the
    // left edge of the selection is.
    const int col = mouseActions_.RowSelect ? FixedCols() : sel.Left;
    int fields = 0, rows = 0, cols = 0;
    PasteAt(col, sel.Top, fields, rows, cols);
    // Without smart fill the work is done, since PasteAt has already sent its own reports.
    if (!navigation_.AllowSmartClipboard) return;
    // A stream counts its cells; a text the fields it placed, without the remainder after a
    // final line break.
    const TPastedBlock block{fields, rows, cols};
    TPasteSink sink(*this);
    BeginUpdate();
    try {
        // The fill writes through the same kind of sink as a text paste, so it is offered the same
        // limits, edit checks and events.
        SmartFill(sink, sel, block);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    // This second report covers the whole selection, as the fill may have written beyond the block
    // that PasteAt reported.
    CellsChanged({DisplayToRealCol(sel.Left), sel.Top, DisplayToRealCol(sel.Right), sel.Bottom});
    Invalidate();
}

}  // namespace components
