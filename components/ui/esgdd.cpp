/*
 * Carries plain text, rich text, local files and a grid column index through Qt's drag and drop.
 * On the sending side TESGDropSource wraps the content in a TSourceDataObject and runs a QDrag; on
 * the receiving side TESGDropTarget reads the data through TEnumFormats and passes it to virtual
 * methods. DragEnter() decides whether the drag is acceptable, and DragOver() and Drop() rely on
 * that stored decision, so it has to come first. One rich-text switch governs both sides.
 */
#include "esgdd.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include "qt_text.h"

namespace components {

namespace {

// Read at the time of each query, not copied into a data object, so turning it off also withdraws
// the rich text of objects already made.
bool richTextSwitch = false;
// Stays empty until SetDragRunner() fills it, and Run() then uses QDrag::exec().
TESGDropSource::TDragRunner& Runner() {
    static TESGDropSource::TDragRunner runner;
    return runner;
}

// Lowest byte first, whatever the machine's byte order: column 258 becomes 02 01 00 00.
// FormatInteger() is the inverse, so both must change together.
QByteArray ColumnBytes(int32_t column) {
    const auto v = static_cast<uint32_t>(column);
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

QPoint ScreenPoint(QWidget* receiver, const QPointF& pos) { return receiver->mapToGlobal(pos.toPoint()); }

}  // namespace

void AllowRichTextDrops(bool allow) { richTextSwitch = allow; }
bool RichTextDropsAllowed() { return richTextSwitch; }

const QString& GridColumnMimeType() {
    // Qt on Windows maps a type of this form to the registered clipboard format named in value,
    // here "Grid Column".
    static const QString type = QStringLiteral("application/x-qt-windows-mime;value=\"Grid Column\"");
    return type;
}

const QString& RichTextMimeType() {
    static const QString type = QStringLiteral("text/rtf");
    return type;
}

Qt::DropAction PickDropEffect(Qt::KeyboardModifiers modifiers, Qt::DropActions allowed) {
    // Ctrl is tested first: with copy and move both allowed, a plain drag moves and a Ctrl drag
    // copies.
    if (modifiers & Qt::ControlModifier) return Qt::CopyAction;
    return (allowed & Qt::MoveAction) ? Qt::MoveAction : Qt::CopyAction;
}

// ---- TEnumFormats ----

bool TEnumFormats::OffersFormat(const QString& mimeType) const { return data_ && data_->formats().contains(mimeType); }
// Offered means listed in formats(), not that there is content. TSourceDataObject lists text and
// rich text even when they are empty, so a column drag also counts as offering both.
bool TEnumFormats::OffersText() const { return OffersFormat(QStringLiteral("text/plain")); }
bool TEnumFormats::OffersRichText() const { return OffersFormat(RichTextMimeType()); }
bool TEnumFormats::OffersColumn() const { return OffersFormat(GridColumnMimeType()); }

// One local file among the URLs is enough; DroppedFiles() leaves out the others.
bool TEnumFormats::OffersFiles() const {
    if (!data_ || !data_->hasUrls()) return false;
    for (const QUrl& url : data_->urls())
        if (url.isLocalFile()) return true;
    return false;
}

std::string TEnumFormats::DroppedText() const { return data_ ? FromQString(data_->text()) : std::string(); }

std::string TEnumFormats::DroppedRichText() const {
    if (!data_) return {};
    const QByteArray bytes = data_->data(RichTextMimeType());
    std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // The text ends at the first zero byte, so a terminator or padding sent with the data is
    // dropped.
    const auto zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

// Rebuilds the list on each call and returns a reference to the member, valid until the next call
// or the end of this reader. The paths are UTF-8.
const std::vector<std::string>& TEnumFormats::DroppedFiles() {
    files_.clear();
    if (data_)
        for (const QUrl& url : data_->urls())
            if (url.isLocalFile()) files_.push_back(url.toLocalFile().toStdString());
    return files_;
}

int32_t TEnumFormats::FormatInteger(const QString& mimeType) const {
    // Also covers missing data, since OffersFormat() is false for a null pointer.
    if (!OffersFormat(mimeType)) return -1;
    const QByteArray b = data_->data(mimeType);
    if (b.size() < 4) return -1;
    uint32_t v = 0;
    // The cast to uint8_t keeps bytes of 0x80 and above from being sign-extended into the higher
    // bits. 02 01 00 00 gives 2 + 1 * 256 = 258.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[i])) << (8 * i);
    return static_cast<int32_t>(v);
}

// ---- TSourceDataObject ----

TSourceDataObject::TSourceDataObject(std::string text, int32_t column, std::string richText)
    : text_(std::move(text)), column_(column), richText_(std::move(richText)) {}

QStringList TSourceDataObject::formats() const {
    QStringList list{QStringLiteral("text/plain"), RichTextMimeType()};
    if (column_ != -1) list << GridColumnMimeType();
    return list;
}

// Stricter than formats(): a listed type is refused here when there is nothing to hand out.
// retrieveData() relies on this test.
bool TSourceDataObject::hasFormat(const QString& mimeType) const {
    if (mimeType == QLatin1String("text/plain")) return !text_.empty();
    // A rich-text request with an empty rich text is refused.
    if (mimeType == RichTextMimeType()) return !text_.empty() && richTextSwitch && !richText_.empty();
    // Only -1 means no column; index 0 is a valid one.
    if (mimeType == GridColumnMimeType()) return column_ != -1;
    return false;
}

QVariant TSourceDataObject::retrieveData(const QString& mimeType, QMetaType type) const {
    (void)type;
    if (!hasFormat(mimeType)) return {};
    if (mimeType == QLatin1String("text/plain")) return ToQString(text_);
    // Rich text leaves as raw bytes, while plain text is converted to a QString.
    if (mimeType == RichTextMimeType()) return QByteArray(richText_.data(), static_cast<qsizetype>(richText_.size()));
    // hasFormat() has let through only the three known types, so what remains is the column.
    return ColumnBytes(column_);
}

// ---- TESGDropTarget ----

void TESGDropTarget::DragEnter(QWidget* receiver, QDragEnterEvent* event) {
    (void)receiver;
    TEnumFormats formats(event->mimeData());
    const bool text = formats.OffersText(), files = formats.OffersFiles(), rich = formats.OffersRichText();
    // AcceptText governs rich text as well. A column has no term of its own: a drag from
    // RunColumnDrag() is accepted through the text it lists.
    dropAccepted_ = (text && AcceptText) || (files && AcceptFiles) || (rich && richTextSwitch && AcceptText);
    // Records what was offered even if it is not accepted. A column drag from TSourceDataObject
    // gives dfText + dfCol + dfRTF = 1 + 4 + 8 = 13.
    offered_ = 0;
    if (text) offered_ |= dfText;
    if (files) offered_ |= dfFiles;
    if (rich) offered_ |= dfRTF;
    if (formats.OffersColumn()) offered_ |= dfCol;
    // The enter is taken in any case, so that the moves that follow still report to the grid.
    event->setDropAction(dropAccepted_ ? PickDropEffect(event->modifiers(), event->possibleActions()) : Qt::IgnoreAction);
    event->accept();
    DragPointerEntered();
}

void TESGDropTarget::DragOver(QWidget* receiver, QDragMoveEvent* event) {
    // Worked out anew on each move, so pressing or releasing Ctrl during the drag changes the
    // effect.
    Qt::DropAction effect = dropAccepted_ ? PickDropEffect(event->modifiers(), event->possibleActions()) : Qt::IgnoreAction;
    bool allow = effect != Qt::IgnoreAction;
    // Called for unaccepted drags too. The override can veto the position by clearing allow, but
    // setting it cannot revive a drag that was not accepted, because effect is already
    // IgnoreAction.
    DragPointerMoved(ScreenPoint(receiver, event->position()), allow, offered_);
    if (!allow) effect = Qt::IgnoreAction;
    if (effect == Qt::IgnoreAction) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    } else {
        event->setDropAction(effect);
        event->accept();
    }
}

void TESGDropTarget::DragLeave() { DragPointerLeft(); }

void TESGDropTarget::Drop(QWidget* receiver, QDropEvent* event) {
    if (!dropAccepted_) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    // Dispatched on what the data offers; the accept switches are not consulted again.
    TEnumFormats formats(event->mimeData());
    const QPoint screen = ScreenPoint(receiver, event->position());
    event->setDropAction(PickDropEffect(event->modifiers(), event->possibleActions()));
    event->accept();
    // Has to be tested first and must return: column data also lists text formats and would
    // otherwise go on to the text handlers.
    if (formats.OffersColumn()) {
        DropCol(screen, formats.DroppedColumn());
        return;
    }
    // Rich text wins over plain text, and with the switch off the plain text is used. Files are
    // handled separately, so a drag with text and files calls two handlers.
    if (formats.OffersRichText() && richTextSwitch)
        DropRTF(screen, formats.DroppedRichText());
    else if (formats.OffersText())
        DropText(screen, formats.DroppedText());
    if (formats.OffersFiles()) DropFiles(screen, formats.DroppedFiles());
}

// ---- TESGDropSource ----

void TESGDropSource::SetDragRunner(TDragRunner runner) { Runner() = std::move(runner); }

void TESGDropSource::GiveFeedback(Qt::DropAction effect) {
    // Only the latest effect counts. It is stored before EffectChanged(), so an override sees the
    // new value in NoEffect().
    noEffect_ = effect == Qt::IgnoreAction;
    EffectChanged(effect);
    DragContinue();
}

Qt::DropAction TESGDropSource::Run(QWidget* source, TSourceDataObject* data, Qt::DropActions allowed, bool& cancelled,
                                   const QPixmap* pixmap) {
    // Reset because one source can run several drags.
    noEffect_ = false;
    auto* drag = new QDrag(source);
    // The drag takes ownership of data, so callers pass a new object and do not delete it.
    drag->setMimeData(data);
    if (pixmap && !pixmap->isNull()) drag->setPixmap(*pixmap);
    QObject::connect(drag, &QDrag::actionChanged, [this](Qt::DropAction a) { GiveFeedback(a); });
    QObject::connect(drag, &QDrag::targetChanged, [this](QObject*) { DragContinue(); });
    Qt::DropAction result = Runner() ? Runner()(*drag, allowed) : drag->exec(allowed, Qt::MoveAction);
    // The lambdas hold this, while the drag lives on until the event loop deletes it;
    // disconnecting keeps it from calling a source that may be gone by then.
    drag->disconnect();
    drag->deleteLater();
    // A last feedback of no effect overrides the outcome: a result of MoveAction is then returned
    // as IgnoreAction with cancelled set.
    cancelled = result == Qt::IgnoreAction || noEffect_;
    if (cancelled) result = Qt::IgnoreAction;
    return result;
}

Qt::DropAction TESGDropSource::RunTextDrag(QWidget* source, const std::string& text, const std::string& richText,
                                           Qt::DropActions allowed, bool& cancelled, const QPixmap* pixmap) {
    return Run(source, new TSourceDataObject(text, -1, richText), allowed, cancelled, pixmap);
}

Qt::DropAction TESGDropSource::RunColumnDrag(QWidget* source, int32_t column, Qt::DropActions allowed,
                                             bool& cancelled, const QPixmap* pixmap) {
    return Run(source, new TSourceDataObject("", column, ""), allowed, cancelled, pixmap);
}

}  // namespace components
