#pragma once
// The grid's drag-and-drop base on Qt's drag and drop: a reader of an incoming QMimeData
// (TEnumFormats), a drop-target base fed by the widget's drag events (TESGDropTarget), a
// drop-source base that runs drags (TESGDropSource) and the outgoing data (TSourceDataObject).
// Besides text, rich text and local files a dragged grid column travels, as one 32-bit
// little-endian column index under the MIME type GridColumnMimeType(). Copy is Qt::CopyAction,
// move Qt::MoveAction and "no effect" Qt::IgnoreAction. The bases do no grid work: they call
// virtual operations that the grid's subclasses override.

#include <QMimeData>
#include <QPoint>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QDrag;
class QDragEnterEvent;
class QDragMoveEvent;
class QDragLeaveEvent;
class QDropEvent;
class QWidget;

namespace components {

// The offered formats of a drag, one bit each.
enum TDropFormat : uint8_t { dfText = 1, dfFiles = 2, dfCol = 4, dfRTF = 8 };
using TDropFormats = uint8_t;

// The rich-text switch: while off, rich text alone makes no drop acceptable, is never handed to a
// drop handler and is not offered by a data object. Off at start.
void AllowRichTextDrops(bool allow);
bool RichTextDropsAllowed();

// The MIME types of the column format and of rich text.
const QString& GridColumnMimeType();
const QString& RichTextMimeType();

// Copy with Ctrl held; else move where the source allows it, else copy. Never no effect.
Qt::DropAction PickDropEffect(Qt::KeyboardModifiers modifiers, Qt::DropActions allowed);

// Reads a QMimeData for the length of one drag event. Texts are Windows-1252.
class TEnumFormats {
public:
    explicit TEnumFormats(const QMimeData* data) : data_(data) {}
    // Whether the data lists the MIME type among its formats.
    bool OffersFormat(const QString& mimeType) const;
    bool OffersText() const;
    bool OffersRichText() const;
    bool OffersFiles() const;
    bool OffersColumn() const;
    std::string DroppedText() const;
    std::string DroppedRichText() const;
    // The local files of the URL list.
    const std::vector<std::string>& DroppedFiles();
    // The first 4 bytes of the format's data as a little-endian 32-bit integer; -1 when the format
    // is not offered or holds fewer bytes.
    int32_t FormatInteger(const QString& mimeType) const;
    int32_t DroppedColumn() const { return FormatInteger(GridColumnMimeType()); }

private:
    const QMimeData* data_;
    std::vector<std::string> files_;
};

// The outgoing data of a drag: the plain text, the column index (-1: none) and the rich text.
// Its format list holds text, rich text and (with a column) the column format; it hands out text
// only when the text is not empty, rich text only then and with the rich-text switch on and a
// rich text that is not empty, and the column only when there is one.
class TSourceDataObject : public QMimeData {
    Q_OBJECT
public:
    TSourceDataObject(std::string text, int32_t column, std::string richText);
    const std::string& Text() const { return text_; }
    int32_t Column() const { return column_; }
    const std::string& RichText() const { return richText_; }
    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::string text_;
    int32_t column_;
    std::string richText_;
};

// The drop-target base; the widget hands it its drag events (positions in the receiving widget's
// coordinates, turned into screen points here).
class TESGDropTarget {
public:
    virtual ~TESGDropTarget() = default;
    bool AcceptText = true;
    bool AcceptFiles = true;
    bool DropAccepted() const { return dropAccepted_; }
    TDropFormats OfferedFormats() const { return offered_; }

    void DragEnter(QWidget* receiver, QDragEnterEvent* event);
    void DragOver(QWidget* receiver, QDragMoveEvent* event);
    void DragLeave();
    void Drop(QWidget* receiver, QDropEvent* event);

protected:
    virtual void DropText(QPoint screen, const std::string& text) { (void)screen, (void)text; }
    virtual void DropCol(QPoint screen, int32_t column) { (void)screen, (void)column; }
    virtual void DropRTF(QPoint screen, const std::string& richText) { (void)screen, (void)richText; }
    virtual void DropFiles(QPoint screen, const std::vector<std::string>& files) { (void)screen, (void)files; }
    virtual void DragPointerMoved(QPoint screen, bool& allow, TDropFormats formats) { (void)screen, (void)allow, (void)formats; }
    virtual void DragPointerEntered() {}
    virtual void DragPointerLeft() {}

private:
    bool dropAccepted_ = false;
    TDropFormats offered_ = 0;
};

// The drop-source base: runs drags through a replaceable runner (tests play a drag's outcome).
class TESGDropSource {
public:
    // Runs the drag and returns its outcome (Qt::IgnoreAction: ended nowhere or cancelled).
    using TDragRunner = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions allowed)>;
    static void SetDragRunner(TDragRunner runner);

    virtual ~TESGDropSource() = default;
    // The drag's result: the effect, with cancelled set when it ended without one (also when the
    // last feedback reported none).
    Qt::DropAction RunTextDrag(QWidget* source, const std::string& text, const std::string& richText,
                               Qt::DropActions allowed, bool& cancelled, const QPixmap* pixmap = nullptr);
    Qt::DropAction RunColumnDrag(QWidget* source, int32_t column, Qt::DropActions allowed, bool& cancelled,
                                 const QPixmap* pixmap = nullptr);
    // The drag's feedback: each effect Qt reports (none included).
    void GiveFeedback(Qt::DropAction effect);
    bool NoEffect() const { return noEffect_; }

protected:
    virtual void EffectChanged(Qt::DropAction effect) { (void)effect; }
    virtual void DragContinue() {}

private:
    Qt::DropAction Run(QWidget* source, TSourceDataObject* data, Qt::DropActions allowed, bool& cancelled,
                       const QPixmap* pixmap);
    bool noEffect_ = false;
};

}  // namespace components
