/*
 * Puts a crash report on the screen with Qt and brings the user's answers back to the reporter.
 * TReporterDialog gives the error, request and progress dialogs a common frame; TErrorDialog
 * builds one report page at a time and stores column widths and window placement as it leaves
 * them. TQtDialogWindows opens the windows, calls up() once a window is shown and copies the
 * answers out when the modal loop has ended. InstallInProcessDialogs has to run on the GUI thread:
 * it wraps TQtDialogWindows in a front end that posts to that thread, and sets the handlers for
 * boxes, clipboard copies and internal errors.
 */
#include "EDialogs.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <unistd.h>

#include "EListView.h"
#include "ELang.h"
#include "ERendering.h"
#include "gui_calls.h"
#include "report_layout.h"
#include "ExceptionLog.h"
#include "process.h"
#include "program_folder.h"
#include "qt_text.h"
#include "rtf_reader.h"

namespace crash_reporter {

// Length of one auto-close tick. The dialogs count ticks and compare the count with
// DialogCloseSeconds(), so the option means seconds as long as this stays at 1000; at 100 a
// setting of 30 would close a dialog after 3 seconds.
int AutoCloseTickMilliseconds = 1000;

namespace {

// ---------------------------------------------------------------------------------------------
// Fonts, colours, pictures
// ---------------------------------------------------------------------------------------------

QFont textAreaFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPointSize(8);
    return f;
}

QFont messageFont() { return QApplication::font(); }

QFont captionFont() {
    QFont f = QApplication::font();
    f.setBold(true);
    return f;
}

QFont linkFont() {
    QFont f = messageFont();
    f.setBold(true);
    f.setUnderline(true);
    return f;
}

QString text(const TFaultModuleOptions& o, int index) { return ToQString(o.GetText(index)); }

const QColor kOwnLookBackground(212, 208, 200);
const QColor kLinkColour(0, 0, 128);

// Frameless custom look: the caption bar painted in bands, the caption text shadowed.
void paintCaption(QPainter& p, const QRect& bar, const QString& caption, bool active) {
    p.fillRect(bar, active ? QColor(128, 128, 128) : QColor(96, 96, 96));
    QColor band = active ? QColor(130, 154, 194) : QColor(151, 151, 151);
    // One band per 5 pixels of height, at least one. Band i is inset by 2 * i on each side and 4 %
    // darker than the one before: a bar 21 high gets 4 bands, the last inset by 6 and still 9
    // high, so the rectangles do not turn empty.
    const int bands = std::max(1, bar.height() / 5);
    for (int i = 0; i < bands; ++i) {
        p.fillRect(bar.adjusted(2 * i, 2 * i, -2 * i, -2 * i), band);
        band = QColor(std::min(255, static_cast<int>(std::lround(band.red() * 0.96))),
                      std::min(255, static_cast<int>(std::lround(band.green() * 0.96))),
                      std::min(255, static_cast<int>(std::lround(band.blue() * 0.96))));
    }
    p.setPen(active ? QColor(64, 64, 64) : QColor(48, 48, 48));
    // A one pixel pen draws a rectangle one pixel wider and higher than its size, hence the -1 to
    // keep the outline inside the bar.
    p.drawRect(bar.adjusted(0, 0, -1, -1));
    p.setFont(captionFont());
    // The shadow is the same text in a dark colour, one pixel further right. It has to be drawn
    // first so that the white text lies over it.
    if (active) {
        p.setPen(QColor(34, 34, 34));
        p.drawText(bar.adjusted(5, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, caption);
        p.setPen(Qt::white);
    } else {
        p.setPen(QColor(224, 224, 224));
    }
    p.drawText(bar.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, caption);
}

// Every 10 ms: unless the window is top-most by option, a window of this process that existed
// before it and has taken the foreground gives it back; a window opened after it (a message box,
// the send window) keeps it.
void keepInFront(QWidget* window, bool topMostByOption) {
    if (topMostByOption) return;
    // Snapshot of the windows open at this moment, which is what "older" means later on. QPointer
    // turns null when such a window is deleted, so a dead entry matches no active window. The list
    // is shared because the timer's lambda outlives this call.
    auto older = std::make_shared<QList<QPointer<QWidget>>>();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != window) older->append(w);
    // The timer is a child of the window and the window is also the context of the connection, so
    // the polling ends with the window and needs no clean-up.
    auto* timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, window, [window, older] {
        QWidget* active = QApplication::activeWindow();
        if (!active || active == window || !window->isVisible()) return;
        for (const QPointer<QWidget>& w : *older)
            if (w == active) {
                window->raise();
                window->activateWindow();
                return;
            }
    });
    timer->start(10);
}

}  // namespace

// Draws the named picture at run time, so no image files are needed. The name decides the size: 32
// for the error sign, 13 for the plus and minus signs, 16 for the rest. A name that is not tested
// for gets the 16 pixel page in the pale green of FL_PAS, without the lines.
QPixmap DialogPicture(const char* name) {
    const std::string n = name;
    const int size = n == "FL_Error" ? 32 : (n == "FL_PLUS" || n == "FL_MINUS") ? 13 : 16;
    // Colour key for the transparent part. No shape may paint pixel (0, 0) or use this colour,
    // because the mask at the end is made from whatever colour that corner pixel has.
    const QColor transparent(255, 0, 255);
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(transparent);
    QPainter p(&image);
    if (n == "FL_Error") {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(204, 0, 0));
        p.setPen(QColor(128, 0, 0));
        p.drawEllipse(2, 2, 27, 27);
        p.setPen(QPen(Qt::white, 4));
        p.drawLine(10, 10, 21, 21);
        p.drawLine(21, 10, 10, 21);
    } else if (n == "FL_PLUS" || n == "FL_MINUS") {
        p.fillRect(1, 1, 11, 11, Qt::white);
        p.setPen(QColor(123, 164, 224));
        p.drawRect(1, 1, 10, 10);
        p.setPen(Qt::black);
        p.drawLine(3, 6, 9, 6);
        if (n == "FL_PLUS") p.drawLine(6, 3, 6, 9);
    } else {
        // Library, package, program, source unit: a page, a box, a window, a sheet of lines.
        const QColor fill = n == "FL_DLL" ? QColor(240, 240, 200) : n == "FL_BPL" ? QColor(200, 220, 240)
                            : n == "FL_VCL" ? QColor(255, 255, 255) : QColor(230, 255, 230);
        p.setPen(QColor(64, 64, 64));
        p.setBrush(fill);
        p.drawRect(2, 1, 11, 13);
        if (n == "FL_VCL") p.fillRect(3, 2, 10, 3, QColor(0, 0, 128));
        if (n == "FL_BPL") p.drawLine(2, 5, 13, 5);
        if (n == "FL_DLL" || n == "FL_PAS")
            for (int y = 4; y < 13; y += 3) p.drawLine(4, y, 11, y);
    }
    // Painting ends before the image is read for the pixmap and its mask.
    p.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, 0), Qt::MaskInColor)));
    return pixmap;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Rich text
// ---------------------------------------------------------------------------------------------

void showRtf(QTextEdit* edit, const std::string& rtf) {
    // QTextEdit does not read RTF itself, so the text is parsed into paragraphs and runs and
    // rebuilt through a cursor. The edit's font must be set before this call: it is the base of
    // each run, which then adds its own colour, weight and size.
    platform::RtfDocument doc;
    std::string error;
    platform::ReadRtf(rtf, doc, error);
    edit->clear();
    QTextCursor cursor(edit->document());
    const QFont base = edit->font();
    bool first = true;
    for (const platform::RtfParagraph& paragraph : doc.paragraphs) {
        QTextBlockFormat block;
        QList<QTextOption::Tab> tabs;
        // Tab stops come in twips, 1440 to the inch; at 96 pixels to the inch that is 15 twips per
        // pixel. A stop at 300 twips lands at pixel 20. showPage uses the same factor in the other
        // direction for the processor page.
        for (int twips : paragraph.tabStops) tabs.append(QTextOption::Tab(twips / 15.0, QTextOption::LeftTab));
        block.setTabPositions(tabs);
        // A cleared document already holds one empty block. The first paragraph takes that block
        // over; inserting one for it as well would leave a blank line at the top.
        if (first) cursor.setBlockFormat(block);
        else cursor.insertBlock(block);
        first = false;
        for (const platform::RtfRun& run : paragraph.runs) {
            QTextCharFormat format;
            format.setFont(base);
            format.setForeground(QColor(run.color.red, run.color.green, run.color.blue));
            format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
            // Sizes are given in half points: 16 means 8 points.
            format.setFontPointSize(run.halfPoints / 2.0);
            cursor.insertText(ToQString(run.text), format);
        }
    }
    // Inserting leaves the cursor behind the last run; moving it to the start makes the page open
    // at its top.
    edit->moveCursor(QTextCursor::Start);
}

// ---------------------------------------------------------------------------------------------
// The tree list
// ---------------------------------------------------------------------------------------------

class TListModel : public QAbstractTableModel {
public:
    // Table model over a list of records of which some can be folded away. View rows and record
    // numbers differ as soon as a group is closed, so code that starts from a row has to go
    // through RecordOf. The alignments need one entry per title, as they are indexed by column
    // without a check.
    TListModel(QStringList titles, std::vector<Qt::Alignment> alignments, QObject* parent)
        : QAbstractTableModel(parent), titles_(std::move(titles)), alignments_(std::move(alignments)) {}
    // All records, folded or not. It is filled and toggled from outside the model; after such a
    // change Refresh must run, or the view keeps showing the old rows.
    TListViewItems Items;

    void Refresh() {
        // The row list is rebuilt between begin and end of a model reset, because a toggle can add
        // or remove many rows at once. The view drops its selection with the reset, and the
        // callers renew the header spans afterwards.
        beginResetModel();
        visible_ = Items.VisibleRows();
        endResetModel();
    }
    // Translates a view row into a record number, with -1 for a row outside the list. With records
    // 0, 1 and 4 visible, row 2 gives 4 and row 3 gives -1.
    int RecordOf(int row) const { return row >= 0 && row < static_cast<int>(visible_.size()) ? visible_[row] : -1; }
    int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(visible_.size()); }
    int columnCount(const QModelIndex& = {}) const override { return titles_.size(); }
    QVariant data(const QModelIndex& index, int role) const override {
        const int record = RecordOf(index.row());
        if (record < 0) return {};
        const TListViewItemRec& r = Items.Row(record);
        if (role == Qt::DisplayRole) {
            // A header row has one text, given for column 0; applySpans stretches that cell over
            // the whole row.
            if (r.IsHeader) return index.column() == 0 ? ToQString(r.HeaderText) : QVariant();
            // A record may have fewer cells than the table has columns; the missing ones stay
            // empty.
            const auto c = static_cast<std::size_t>(index.column());
            return c < r.Columns.size() ? ToQString(r.Columns[c]) : QVariant();
        }
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignments_[index.column()] | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return titles_.value(section);
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
            return QVariant::fromValue(alignments_[section] | Qt::AlignVCenter);
        return {};
    }

private:
    QStringList titles_;
    std::vector<Qt::Alignment> alignments_;
    std::vector<int> visible_;
};

// Paints each row as the list draws it: header rows with their sign and bold text, other rows
// with their icon, a thin line below and the list's own selection colours.
class TListDelegate : public QStyledItemDelegate {
public:
    TListDelegate(TListModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {
        // ImageIndex of a record is an index into this list: 0 is FL_DLL, 1 FL_BPL, 2 FL_VCL, 3
        // FL_PAS. The order must stay as it is, or rows get the wrong icon. An index outside the
        // list draws no icon.
        for (const char* name : {"FL_DLL", "FL_BPL", "FL_VCL", "FL_PAS"}) icons_.push_back(DialogPicture(name));
        plus_ = DialogPicture("FL_PLUS");
        minus_ = DialogPicture("FL_MINUS");
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int record = model_->RecordOf(index.row());
        if (record < 0) return;
        const TListViewItemRec& r = model_->Items.Row(record);
        const QRect rect = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const int indent = r.Indent ? model_->Items.IndentPixels() : 0;
        p->save();
        p->setClipRect(rect);
        // In the first column the fill begins two pixels after the indentation, so the selection
        // colour leaves the space to the left of a grouped entry's icon untouched.
        const int fillFrom = index.column() == 0 ? indent + 2 : 0;
        p->fillRect(rect.adjusted(fillFrom, 0, 0, 0), selected ? QColor(204, 218, 241) : Qt::white);
        if (r.IsHeader) {
            p->fillRect(QRect(rect.left(), rect.bottom() - 1, rect.width(), 2), QColor(123, 164, 224));
            QFont bold = option.font;
            bold.setBold(true);
            p->setFont(bold);
            // A header with a negative Header value belongs to no other group and starts at the
            // left edge; otherwise sign and text move right by one indentation. Record 0 is
            // written in dark red, other headers in dark blue, and those with a CallerValue of 0
            // in grey, 4 pixels further right.
            const int signX = rect.left() + 1 + (r.Header < 0 ? 0 : model_->Items.IndentPixels());
            QColor colour = record == 0 ? QColor(128, 0, 0) : QColor(0, 0, 128);
            int textX = rect.left() + 15 + (r.Header < 0 ? 0 : model_->Items.IndentPixels());
            if (record != 0 && r.CallerValue == 0) {
                colour = QColor(96, 96, 96);
                textX += 4;
            }
            p->setPen(colour);
            const QRect textRect(textX, rect.top(), rect.right() - textX, rect.height());
            // The text is shortened with the metrics of the bold font it is drawn in; the metrics
            // of the normal font would let it run past the cell.
            p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                        QFontMetrics(bold).elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));
            p->drawPixmap(signX, rect.top() + 1, r.Expanded ? minus_ : plus_);
        } else {
            // Cells keep 6 pixels free at both sides. The first column keeps 20 at the left, where
            // the icon is, and 10 at the right. makeListPage adds matching room when it works out
            // column widths, so the two have to change together.
            int left = rect.left() + 6, right = rect.right() - 6;
            if (index.column() == 0) {
                if (r.ImageIndex >= 0 && r.ImageIndex < static_cast<int>(icons_.size()))
                    p->drawPixmap(rect.left() + indent + 2, rect.top() + (rect.height() - 16) / 2, icons_[r.ImageIndex]);
                left = rect.left() + 20;
                right -= 4;
            }
            p->setFont(option.font);
            p->setPen(Qt::black);
            // In a column narrower than its margins right - left is negative; the width is held at
            // 0.
            const QRect textRect(left, rect.top(), std::max(0, right - left), rect.height());
            const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
            p->drawText(textRect, align | Qt::TextSingleLine,
                        option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));
            if (!r.Spacer) p->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), QColor(206, 202, 194));
        }
        // The focus is a one pixel line along the top of the cell instead of the style's frame, in
        // a stronger blue while the row is selected and its window active.
        if (option.state & QStyle::State_HasFocus)
            p->fillRect(QRect(rect.left(), rect.top(), rect.width(), 1),
                        selected && (option.state & QStyle::State_Active) ? QColor(49, 106, 197) : QColor(152, 181, 226));
        p->restore();
    }

private:
    TListModel* model_;
    std::vector<QPixmap> icons_;
    QPixmap plus_, minus_;
};

// Lets each header row's first cell cover all columns. Spans are bound to row numbers, so after a
// toggle the old ones would lie on the wrong rows; they are cleared first and set again for the
// rows now visible. It must therefore follow each Refresh.
void applySpans(QTableView* view, TListModel* model) {
    view->clearSpans();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->Items.Row(model->RecordOf(row)).IsHeader) view->setSpan(row, 0, 1, model->columnCount());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The common frame
// ---------------------------------------------------------------------------------------------

TReporterDialog::TReporterDialog(const TFaultModuleOptions& o, const char* templateName, int captionText) {
    // The template names passed in here begin with "FL_". GrabScreenPicture and RaiseMainWindow
    // recognise the reporter's own windows by that prefix and leave them out, so a new dialog
    // needs a name of the same form.
    setObjectName(templateName);
    // Set before anything asks for CaptionHeight(), which depends on it.
    ownLook_ = o.DialogFlags() & dfOwnLook;
    // The window's flags are set before it is shown and never changed while it is up: a change
    // makes a new native window, which hides a shown dialog and ends its modal loop.
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (ownLook_) flags = Qt::Dialog | Qt::FramelessWindowHint;
    if (o.DialogFlags() & dfTopMost) flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setWindowTitle(text(o, captionText));
    setFont(messageFont());
    if (ownLook_) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, kOwnLookBackground);
        setPalette(pal);
        setAutoFillBackground(true);
    }
    // Runs in the constructor, before the dialog is shown, so the windows open now count as the
    // older ones. Windows opened later, such as a message box over this dialog, keep the
    // foreground.
    keepInFront(this, o.DialogFlags() & dfTopMost);
}

// Height of the painted caption, or 0 when the window manager draws the title. Layout code can so
// add it in both cases: with a bold font 15 pixels high, everything moves down by 21.
int TReporterDialog::CaptionHeight() const { return ownLook_ ? QFontMetrics(captionFont()).height() + 6 : 0; }

void TReporterDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (!ownLook_) return;
    QPainter p(this);
    paintCaption(p, QRect(0, 0, width(), CaptionHeight()), windowTitle(), isActiveWindow());
}

void TReporterDialog::mousePressEvent(QMouseEvent* event) {
    if (ownLook_ && event->position().y() < CaptionHeight() && event->button() == Qt::LeftButton) {
        dragging_ = true;
        // Keeps the distance from the window's corner to the pointer, which mouseMoveEvent takes
        // off again. Window at (100, 50), press at (130, 60): the distance is (30, 10), and a
        // pointer at (200, 90) puts the window at (170, 80).
        dragStart_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(event);
}

void TReporterDialog::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) move(event->globalPosition().toPoint() - dragStart_);
    QDialog::mouseMoveEvent(event);
}

void TReporterDialog::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QDialog::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Error dialog
// ---------------------------------------------------------------------------------------------

TErrorDialog::TErrorDialog(const TFaultModuleOptions& o, const TDialogReport& report, const TErrorDialogAnswer& start)
    : TReporterDialog(o, "FL_DIALOG", txDialogCaption), options_(o), report_(report), answer_(start) {
    setModal(true);
    setWindowModality(Qt::ApplicationModal);
    // The detailed form can be maximised; the short form, of fixed size, cannot.
    if (!OwnLook()) setWindowFlag(Qt::WindowMaximizeButtonHint);
    // These values are needed before the controls are built: available_ decides which boxes and
    // links are shown, and bottom_, the room they take below the buttons, enters the height of
    // both forms.
    available_ = DialogAvailability(o, report.Duplicate);
    bottom_ = BottomAreaHeight(available_);
    details_ = o.DialogFlags() & dfDetailsOpen;
    errorPicture_ = DialogPicture("FL_Error");
    iniFile_ = FaultLogIniPath();

    text101_ = new QLabel(this);
    text101_->setObjectName("101");
    text101_->setWordWrap(true);
    text101_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ok_ = new QPushButton(text(o, 14), this);
    ok_->setObjectName("2");
    ok_->setDefault(true);
    terminate_ = new QPushButton(text(o, TerminateButtonText(o)), this);
    terminate_->setObjectName("3");
    details_button_ = new QPushButton(this);
    details_button_->setObjectName("4");
    send_ = new QCheckBox(text(o, 18), this);
    send_->setObjectName("3000");
    screenshot_ = new QCheckBox(text(o, 19), this);
    screenshot_->setObjectName("4000");
    copy_ = new QCheckBox(text(o, 20), this);
    copy_->setObjectName("5000");
    // With the box at the right edge of the dialog, right-to-left layout puts the tick mark on the
    // outer side and the text to its left.
    copy_->setLayoutDirection(Qt::RightToLeft);
    line2000_ = new QWidget(this);
    line2000_->setObjectName("2000");
    line2000_->hide();
    tabBar_ = new QTabBar(this);
    tabBar_->setObjectName("1000");

    // The previous answer sets the boxes. The toggled signal that ties the screenshot box to the
    // send box is connected further down, so the first enabled state has to be set by hand here.
    send_->setChecked(answer_.SendChecked);
    screenshot_->setChecked(answer_.ScreenshotChecked);
    screenshot_->setEnabled(send_->isChecked());
    copy_->setChecked(false);
    send_->setVisible(available_.Sending);
    screenshot_->setVisible(available_.Sending && available_.Screenshot);
    copy_->setVisible(available_.CopyBox);
    connect(send_, &QCheckBox::toggled, screenshot_, &QWidget::setEnabled);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    // Terminating also ends the dialog with accept(); what tells it from the OK button is the flag
    // in the answer, which the caller reads after exec().
    connect(terminate_, &QPushButton::clicked, this, [this] {
        answer_.TerminationRequested = true;
        accept();
    });
    connect(details_button_, &QPushButton::clicked, this, &TErrorDialog::ToggleDetails);
    terminate_->setVisible(TerminateButtonVisible(o, report.ErrorsThisRun));
    details_button_->setVisible(o.DialogFlags() & dfDetailsButton);

    tabs_ = DialogTabs(o, !report.CustomData.empty());
    // Caption text numbers indexed by page number, so the order must follow the dp constants. The
    // number after each one is the header text of the same page, which showPage passes on: 4 and 5
    // for the first entry, 6 and 7 for the second.
    static const int kTabTexts[] = {4, 6, 8, 10, 12};
    for (int page : tabs_.Pages) tabBar_->addTab(text(o, kTabTexts[page]));
    tabBar_->setCurrentIndex(tabs_.FirstTab);
    // Connected after the tabs are added and the first one is chosen, so that filling the bar does
    // not build pages. The first page is made by the explicit showPage call below. The bar reports
    // -1 when it has no current tab.
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int tab) {
        if (tab >= 0) showPage(PageOfVisibleTab(tab, tabs_.ModulesShown, tabs_.CpuShown));
    });

    // Without tracking, move events would come only while a button is held, and the pointer shape
    // over the support link could not change.
    setMouseTracking(true);
    watch(this);
    QTimer* tick = new QTimer(this);
    // Closes the dialog after that many ticks without input. The filter set by watch puts the
    // count back to 0 on a key, click or wheel turn: with 30 seconds set and a key pressed at
    // second 20, the dialog closes at second 50. At 0 or less the timer does not start.
    if (o.DialogCloseSeconds() > 0) {
        connect(tick, &QTimer::timeout, this, [this] {
            if (++closeCount_ >= options_.DialogCloseSeconds()) close();
        });
        tick->start(AutoCloseTickMilliseconds);
    }
    ok_->setFocus();
    // The page has to exist before applyMode, which shows or hides it together with the tab bar
    // and lays it out.
    showPage(tabs_.FirstPage);
    applyMode();
}

TErrorDialog::~TErrorDialog() = default;

// Sends the events of a widget and all its descendants through eventFilter, since a click or key
// goes to the child control and not to the dialog. Calling it twice for a widget does no harm: Qt
// moves a filter that is already installed instead of adding it again.
void TErrorDialog::watch(QWidget* widget) {
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

bool TErrorDialog::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            closeCount_ = 0;
            break;
        case QEvent::ChildAdded:
            // When ChildAdded arrives the child's constructor may still be running, so watching it
            // waits for the next pass of the event loop. QPointer covers the case that the child
            // is deleted before then.
            if (auto* added = static_cast<QChildEvent*>(event)->child(); added && added->isWidgetType())
                QTimer::singleShot(0, this, [this, w = QPointer<QWidget>(static_cast<QWidget*>(added))] {
                    if (w) watch(w);
                });
            break;
        default:
            break;
    }
    // The filter observes and does not swallow: the event goes on to its widget.
    return QDialog::eventFilter(watched, event);
}

void TErrorDialog::ToggleDetails() {
    // The placement must be stored before the mode flips, because applyMode then resizes the
    // window. The short form is not stored, as its size is worked out from the message each time.
    if (details_) saveWindowState();
    details_ = !details_;
    applyMode();
}

void TErrorDialog::saveWindowState() {
    TWindowState w;
    // 3 is maximised, 6 minimised, 1 normal; applyMode acts on 3 alone. The height is passed whole
    // with bottom_ beside it, while applyMode adds bottom_ to the height it reads, so both ends
    // must go on passing the same bottom_.
    w.ShowState = isMaximized() ? 3 : isMinimized() ? 6 : 1;
    w.Width = width();
    w.Height = height();
    const QPoint at = pos();
    w.Left = at.x();
    w.Top = at.y();
    WriteWindowState(iniFile_, w, bottom_);
}

// Switches between the detailed form, with tabs and a stored placement, and the short form, fitted
// to the message and centred on the primary screen. It changes size, position and state but not
// the window flags, so it may run while the dialog is up.
void TErrorDialog::applyMode() {
    const QString caption = text(options_, 17);
    if (details_) {
        details_button_->setText("<< " + caption);
        text101_->setText(text(options_, txErrorMessage).replace("\r\n", "\n"));
        tabBar_->show();
        if (pageWidget_) pageWidget_->show();
        // The short form fixes the size by setting minimum and maximum to the same value. Both
        // limits have to be opened again, or resize would have no effect.
        setMinimumSize(300, 200 + bottom_);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        const TWindowState w = ReadWindowState(iniFile_, TRect{area.x(), area.y(), area.width(), area.height()}, bottom_);
        resize(w.Width, w.Height + bottom_);
        move(w.Left, w.Top);
        // Maximising comes after resize and move, so that the stored normal placement is what the
        // window returns to.
        if (w.ShowState == 3) setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        details_button_->setText(caption + " >>");
        const QString message = ToQString(report_.ExceptionMessage).replace("\r\n", "\n");
        text101_->setText(message);
        tabBar_->hide();
        if (pageWidget_) pageWidget_->hide();
        const QFontMetrics fm(messageFont());
        int widest = 0;
        // The width must hold the longest line of the message and also the row of boxes below,
        // measured as its two texts with four blanks between.
        for (const QString& line : (message + "\n" + text(options_, 18) + "    " + text(options_, 20)).split('\n'))
            widest = std::max(widest, fm.horizontalAdvance(line));
        const int limit = ShortFormTextWidthLimit(0);
        // A longest line of 300 pixels gives a text 316 wide; beyond the limit the message wraps.
        // The height is then measured at exactly this width, in a rectangle whose 10000 merely has
        // to be higher than any sensible message.
        const int textWidth = std::min(widest + 16, limit);
        const int textHeight = fm.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, message).height();
        // The window manager draws the frame; a frame height of 2 keeps the last box off the edge.
        const TSize s = ShortFormSize(widest, textHeight, 0, 2, CaptionHeight());
        // The maximised state has to go before the size is fixed, as the short form has a size of
        // its own.
        setWindowState(windowState() & ~Qt::WindowMaximized);
        setFixedSize(s.Width, s.Height + bottom_);
        // 48 leaves room for the 32 pixel picture painted at 8, and the height of at least 39
        // keeps a one-line message as tall as that picture.
        text101_->setGeometry(48, 8 + CaptionHeight(), textWidth, std::max(textHeight, 39));
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
        }
    }
    layoutControls();
}

void TErrorDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutControls();
}

// The link is painted, not a widget, so painting, pointer shape and click all ask this method for
// its place. Its right end stays 4 pixels from the edge: 100 wide in a dialog of 466 starts at
// 362. With a copy box in the same row it moves 16 lower. Without a link the rectangle is empty
// and contains no point.
QRect TErrorDialog::SupportLinkRect() const {
    if (!available_.SupportLink) return {};
    const int W = width(), H = height() - CaptionHeight();
    const int y = H - bottom_ - 32 + CaptionHeight();
    const int w = QFontMetrics(linkFont()).horizontalAdvance(text(options_, 21));
    return QRect(W - w - 4, y + 34 + (available_.CopyBox ? 16 : 0), w, 13);
}

void TErrorDialog::layoutControls() {
    const int top = CaptionHeight();
    const int W = width(), H = height() - top;
    // The fixed numbers below describe a dialog of 466 by 252; dX and dY are what the present size
    // has beyond that. At a width of 600 dX is 134 and the tab bar 451 + 134 + 7 = 592, which
    // leaves 4 pixels at both sides.
    const int dX = W - 466, dY = H - 252, B = bottom_;
    tabBar_->setGeometry(4, 52 + top, 451 + dX + 7, tabBar_->sizeHint().height());
    if (pageWidget_) {
        const int pageTop = 52 + top + tabBar_->sizeHint().height();
        // The tab bar's height is added to the top and taken from the height, so the page's lower
        // edge does not depend on it and ends 6 pixels above the buttons. A window too low for
        // that gives 0, not a negative height.
        pageWidget_->setGeometry(4, pageTop, 451 + dX + 7, std::max(0, 131 + dY - B + 31 - tabBar_->sizeHint().height()));
    }
    // In the short form applyMode has already placed the text by its measured size, and that must
    // not be overwritten here.
    if (details_) text101_->setGeometry(48, 8 + top, 410 + dX, 42);
    int w = 75;
    const QFontMetrics fm(messageFont());
    // All three buttons share one width, at least 75, taken from the widest of texts 14 to 17 with
    // the shortcut mark removed. Both forms of the terminate text and the details caption
    // therefore fit.
    for (int t = 14; t <= 17; ++t) w = std::max(w, fm.horizontalAdvance(text(options_, t).remove('&') + "O") + 12);
    const int y = H - B - 32 + top;
    ok_->setGeometry((W - w) / 2, y, w, 25);
    terminate_->setGeometry(5, y, w, 25);
    details_button_->setGeometry(W - w - 5, y, w, 25);
    const int boxWidth = (W - 8) / 2;
    send_->setGeometry(4, y + 34, boxWidth, 16);
    copy_->setGeometry(W - boxWidth - 4, y + 34, boxWidth, 16);
    screenshot_->setGeometry(23, y + 50, W / 2, 16);
    // The picture and the link are painted at places that depend on the size, so a new layout
    // needs a repaint.
    update();
}

void TErrorDialog::paintEvent(QPaintEvent* event) {
    TReporterDialog::paintEvent(event);
    QPainter p(this);
    p.drawPixmap(8, 8 + CaptionHeight(), errorPicture_);
    if (available_.SupportLink) {
        p.setFont(linkFont());
        p.setPen(kLinkColour);
        p.drawText(SupportLinkRect(), Qt::AlignRight | Qt::AlignVCenter, text(options_, 21));
    }
}

void TErrorDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    raise();
    activateWindow();
}

void TErrorDialog::mouseMoveEvent(QMouseEvent* event) {
    const bool hover = SupportLinkRect().contains(event->position().toPoint());
    // The cursor is set only when the pointer enters or leaves the link, not on each move. The
    // base class is still called afterwards, as it drags the window in the own look.
    if (hover != linkHover_) {
        linkHover_ = hover;
        setCursor(hover ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    TReporterDialog::mouseMoveEvent(event);
}

void TErrorDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (linkHover_ && SupportLinkRect().contains(event->position().toPoint())) {
        // The browser may come to the front: the dialog stops being top-most, in place (a change
        // of the widget's flags would hide it and end its modal loop).
        if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowStaysOnTopHint, false);
        platform::SpawnRequest open;
        open.program = platform::NativeName("xdg-open");
        // The address is one argument of its own, trimmed and converted to the system's encoding.
        open.arguments = {AnsiToSystem(Trim(options_.SupportPage()))};
        platform::SpawnedChild child;
        // The dialog does not wait for the browser. A started child still has to be reaped, or it
        // would stay behind as a zombie process.
        if (platform::Spawn(open, child) == 0) platform::ReapInBackground(child.pid);
    }
    TReporterDialog::mouseReleaseEvent(event);
}

// Every way of ending the dialog comes through here: the buttons by accept(), and closing or the
// countdown by reject(). The boxes are read before QDialog::done hides the window, because
// isVisible() is false afterwards. A box that was not offered keeps its earlier answer, except
// that copying then counts as not wanted.
void TErrorDialog::done(int result) {
    answer_.SendChecked = send_->isVisible() ? send_->isChecked() : answer_.SendChecked;
    // A tick for the screenshot counts only together with the one for sending; unticking the send
    // box merely disables the other and leaves its tick in place.
    answer_.ScreenshotChecked = screenshot_->isVisible() ? screenshot_->isChecked() && send_->isChecked()
                                                         : answer_.ScreenshotChecked;
    answer_.CopyChecked = copy_->isVisible() && copy_->isChecked();
    closePage();
    if (details_) saveWindowState();
    QDialog::done(result);
}

void TErrorDialog::SelectTab(int tab) { tabBar_->setCurrentIndex(tab); }

QWidget* TErrorDialog::makeRichPage(const char* name, int header, const std::string& rtf) {
    auto* page = new QWidget(this);
    page->setObjectName(name);
    auto* label = new QLabel(text(options_, header), page);
    // The pages use the same control names: "102" for the header and "103" for the content.
    // showPage sizes the content by that name and closePage looks for a table under it.
    label->setObjectName("102");
    label->setGeometry(3, 2, 600, 16);
    auto* edit = new QTextEdit(page);
    edit->setObjectName("103");
    edit->setReadOnly(true);
    edit->setFont(textAreaFont());
    // The sections are laid out in character columns, so a wrapped line would break the table;
    // long lines scroll instead.
    edit->setLineWrapMode(QTextEdit::NoWrap);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, Qt::white);
    edit->setPalette(pal);
    // Comes after setFont, since showRtf takes the edit's font as the base for all runs.
    showRtf(edit, rtf);
    return page;
}

QWidget* TErrorDialog::makeTextPage(const char* name, int header, const std::string& content) {
    auto* page = new QWidget(this);
    page->setObjectName(name);
    auto* label = new QLabel(text(options_, header), page);
    label->setObjectName("102");
    label->setGeometry(3, 2, 600, 16);
    auto* edit = new QPlainTextEdit(page);
    edit->setObjectName("103");
    edit->setReadOnly(true);
    edit->setFont(textAreaFont());
    edit->setPlainText(ToQString(content));
    return page;
}

QWidget* TErrorDialog::makeListPage(const char* name, int header, bool modules) {
    auto* page = new QWidget(this);
    page->setObjectName(name);
    auto* label = new QLabel(text(options_, header), page);
    label->setObjectName("102");
    label->setGeometry(3, 2, 600, 16);
    QStringList titles;
    std::vector<Qt::Alignment> alignments;
    // The two lists differ in their columns: seven titles for modules, six for the call stack.
    // Titles and alignments must keep the same count.
    if (modules) {
        for (int t : {84, 85, 86, 87, 88, 89, 90}) titles << text(options_, t);
        alignments = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft};
    } else {
        for (int t = 62; t <= 67; ++t) titles << text(options_, t);
        alignments = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight};
    }
    auto* view = new QTableView(page);
    view->setObjectName("103");
    auto* model = new TListModel(titles, alignments, view);
    view->setFont(textAreaFont());
    const QFontMetrics fm(view->font());
    // Collects blanks until they are at least 14 pixels wide: with a blank of 5 pixels that is
    // three blanks, 15 pixels. Text and pixel width are handed over together, and both must come
    // from the view's own font. The delegate shifts icons and nested headers by that width.
    std::string blanks = " ";
    while (fm.horizontalAdvance(ToQString(blanks)) < 14) blanks += ' ';
    model->Items.SetIndentation(blanks, fm.horizontalAdvance(ToQString(blanks)));
    // The indentation is set before the rows are filled, and Refresh follows, since the model
    // shows no row until then.
    if (modules) FillModuleRows(report_.Modules, model->Items);
    else FillCallStackRows(options_, report_.Stack, model->Items);
    model->Refresh();
    view->setModel(model);
    view->setItemDelegate(new TListDelegate(model, view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setShowGrid(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(fm.height() + 4);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->setHighlightSections(false);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    view->setPalette(pal);
    // A width never stored fits its column's texts (16-digit addresses need more than the
    // defaults), but is never below its default.
    std::vector<bool> stored;
    const std::vector<int> widths = ReadColumnWidths(iniFile_, modules, &stored);
    for (int c = 0; c < model->columnCount() && c < static_cast<int>(widths.size()); ++c) {
        int width = widths[c];
        if (!stored[c]) {
            // Room for the header text, then for the widest cell among the visible rows. The extra
            // 36 in the first column covers the delegate's 20 pixels at the left and 10 at the
            // right, the 16 elsewhere its two margins of 6. Header rows are skipped because they
            // span all columns.
            int content = QFontMetrics(view->horizontalHeader()->font()).horizontalAdvance(titles.value(c)) + 16;
            for (int row = 0; row < model->rowCount(); ++row) {
                const TListViewItemRec& r = model->Items.Row(model->RecordOf(row));
                if (!r.IsHeader && c < static_cast<int>(r.Columns.size()))
                    content = std::max(content, fm.horizontalAdvance(ToQString(r.Columns[c])) + (c == 0 ? 36 : 16));
            }
            width = std::max(width, content);
        }
        view->setColumnWidth(c, width);
    }
    applySpans(view, model);
    view->viewport()->installEventFilter(this);
    // A click on a header's sign toggles its group; activating a header toggles it too, activating
    // an entry asks a listening development tool to open its source line.
    auto clicked = [view, model](const QPoint& at, bool onlyOnSign) {
        // Works on a position in the viewport. ToggleGroup gets it relative to the row's first
        // cell, so that it can tell the sign from the rest. If nothing was toggled, the rows and
        // the selection stay as they are. The captured model is a child of the view and lives as
        // long.
        const QModelIndex index = view->indexAt(at);
        if (!index.isValid()) return false;
        const QRect rect = view->visualRect(index.siblingAtColumn(0));
        if (!model->Items.ToggleGroup(model->RecordOf(index.row()), at.x() - rect.left(), at.y() - rect.top(), onlyOnSign))
            return false;
        model->Refresh();
        applySpans(view, model);
        return true;
    };
    // The signal carries the index but not the place of the click, so the pointer's position is
    // fetched and mapped into the viewport. Here only the sign counts; a press elsewhere just
    // selects the row.
    connect(view, &QTableView::pressed, view, [view, clicked](const QModelIndex&) {
        clicked(view->viewport()->mapFromGlobal(QCursor::pos()), true);
    });
    if (!modules) {
        connect(view, &QTableView::activated, view, [this, view, model, clicked](const QModelIndex& index) {
            const int record = model->RecordOf(index.row());
            if (record < 0) return;
            const TListViewItemRec& r = model->Items.Row(record);
            // Column 5 holds the line number. A row without one has no source line to open and is
            // treated like a header.
            if (r.IsHeader || r.Columns.size() < 6 || Trim(r.Columns[5]).empty()) {
                model->Items.ToggleGroup(record, 0, 0, false);
                model->Refresh();
                applySpans(view, model);
                return;
            }
            int line = 0, offset = -1;
            ParseLineCell(r.Columns[5], line, offset);
            const uint64_t address = std::strtoull(Trim(r.Columns[0]).c_str(), nullptr, 16);
            // The time of the module file whose range holds the address goes into the request. The
            // end is exclusive: with Start 400000 and End 500000, 4FFFFF belongs to the module and
            // 500000 does not. An address in no module leaves 0.
            double built = 0;
            for (const TFaultModuleInfo& m : report_.Modules)
                if (address >= m.Start && address < m.End) built = FileModifiedTime(m.FileName);
            SendSourceJump(BuildSourceJumpRecord(Trim(r.Columns[1]), Trim(r.Columns[2]), Trim(r.Columns[3]),
                                                 Trim(r.Columns[4]), line, offset, built));
        });
    }
    // Tells closePage which of the two sets of column widths this view belongs to.
    view->setProperty("modulesList", modules);
    return page;
}

// Stores the column widths and deletes the page. It has to run before a page is replaced and
// before the dialog ends, because the widths exist only in the view. Without a page it does
// nothing, so a second call is harmless.
void TErrorDialog::closePage() {
    if (!pageWidget_) return;
    // The list's column widths go back to "FaultLog.ini" when its page closes.
    if (auto* view = pageWidget_->findChild<QTableView*>("103")) {
        std::vector<int> widths;
        for (int c = 0; c < view->model()->columnCount(); ++c) widths.push_back(view->columnWidth(c));
        WriteColumnWidths(iniFile_, view->property("modulesList").toBool(), widths);
    }
    delete pageWidget_;
    pageWidget_ = nullptr;
}

void TErrorDialog::showPage(int page) {
    // Choosing the page already shown keeps it, with its scroll position and open groups.
    if (page == page_ && pageWidget_) return;
    closePage();
    pageWidget_ = nullptr;
    page_ = page;
    QWidget* w = nullptr;
    // QFontInfo gives the family that was really found, not the one asked for, so the RTF names a
    // font that exists.
    const TRtfFont font{QFontInfo(textAreaFont()).family().toStdString(), textAreaFont().pointSize()};
    switch (page) {
        case dpGeneral: w = makeRichPage("FL_TAB_GENERAL", 5, GeneralSectionRtf(report_.Report.GeneralSection, font)); break;
        case dpCallStack: w = makeListPage("FL_TAB_CALLSTACK", 7, false); break;
        case dpModules: w = makeListPage("FL_TAB_MODULESLIST", 9, true); break;
        case dpCpu: {
            // Width of the stack column in twips, measured in the page's font. With characters 7
            // pixels wide it is 37 * 7 = 259 pixels, or 3885 twips; showRtf divides a tab stop by
            // 15 again and gets back to 259.
            const int twips = QFontMetrics(textAreaFont()).horizontalAdvance(QString(layout::kStackColumnWidth, '-')) * 15;
            w = makeRichPage("FL_TAB_CPU", 11, CpuSectionRtf(report_.Report.ProcessorSection, font, twips));
            break;
        }
        default: w = makeTextPage("FL_TAB_CUSTOMDATA", 13, report_.CustomData); break;
    }
    pageWidget_ = w;
    // Control 103 fills the page below its header.
    auto place = [w] {
        if (QWidget* area = w->findChild<QWidget*>("103")) area->setGeometry(3, 20, std::max(0, w->width() - 8), std::max(0, w->height() - 24));
    };
    // Calls place() whenever the page is resized. Returning false lets the page handle the event
    // itself too. The object is made a child of the page and is deleted with it.
    struct Resizer : QObject {
        std::function<void()> place;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Resize) place();
            return false;
        }
    };
    auto* resizer = new Resizer;
    resizer->place = place;
    resizer->setParent(w);
    w->installEventFilter(resizer);
    watch(w);
    // layoutControls gives the page its size, and place() then fits the content. The direct call
    // is needed because a widget that is still hidden gets its resize event only when it is shown.
    layoutControls();
    place();
    // In the short form the page is built but stays hidden until applyMode shows it.
    w->setVisible(details_);
}

// ---------------------------------------------------------------------------------------------
// Request and progress dialogs
// ---------------------------------------------------------------------------------------------

TRequestDialog::TRequestDialog(const TFaultModuleOptions& o) : TReporterDialog(o, "FL_REQUEST", 81) {
    setModal(true);
    setWindowModality(Qt::ApplicationModal);
    auto* prompt = new QLabel(text(o, 82), this);
    prompt->setObjectName("100");
    prompt->setWordWrap(true);
    auto* edit = new QPlainTextEdit(this);
    edit->setObjectName("101");
    edit->setFont(textAreaFont());
    auto* ok = new QPushButton(text(o, 83), this);
    ok->setObjectName("2");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    const int width = 474, top = CaptionHeight();
    // Measured a little narrower than the label, at 447 instead of 454 pixels, so the wrapped text
    // is not higher than the room reserved for it.
    const int promptHeight = QFontMetrics(messageFont()).boundingRect(QRect(0, 0, width - 27, 10000), Qt::TextWordWrap, prompt->text()).height();
    // 250 is the height for a prompt of up to 10 pixels, and a higher one adds the rest. A prompt
    // of 26 without painted caption gives 266: the button sits at 235 and the edit field runs from
    // 40 to 229, 6 pixels above it.
    const int height = 250 + std::max(0, promptHeight - 10) + top;
    setFixedSize(width, height);
    prompt->setGeometry(10, 10 + top, width - 20, promptHeight);
    const int okTop = height - 23 - 8;
    edit->setGeometry(10, top + promptHeight + 14, width - 20, okTop - 6 - (top + promptHeight + 14));
    ok->setGeometry(width - 27 - 65, okTop, 75, 23);
    edit->setFocus();
    installEventFilter(this);
    // Keys typed into the field go to the field and not to the dialog, so it needs the filter as
    // well, or typing would not hold off the countdown.
    edit->installEventFilter(this);
    if (o.DialogCloseSeconds() > 0) {
        auto* tick = new QTimer(this);
        // The number of seconds is copied into the lambda, so the timer does not depend on the
        // options object after the constructor.
        connect(tick, &QTimer::timeout, this, [this, seconds = o.DialogCloseSeconds()] {
            if (++closeCount_ >= seconds) close();
        });
        tick->start(AutoCloseTickMilliseconds);
    }
}

bool TRequestDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) closeCount_ = 0;
    return QDialog::eventFilter(watched, event);
}

std::string TRequestDialog::Text() const {
    // Line ends become CR LF, as the report text uses them, before the section is built. The field
    // is still there after the dialog has closed, so this can be called once exec() has returned.
    return RequestSectionText(FromQString(findChild<QPlainTextEdit*>("101")->toPlainText().replace('\n', "\r\n")));
}

TProgressDialog::TProgressDialog(const TFaultModuleOptions& o) : TReporterDialog(o, "FL_SERVER", 75) {
    auto* label = new QLabel("Static", this);
    label->setObjectName("100");
    auto* bar = new QProgressBar(this);
    bar->setObjectName("101");
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    const int top = CaptionHeight();
    setFixedSize(290, 60 + top);
    label->setGeometry(12, 8 + top, 266, 18);
    bar->setGeometry(12, 30 + top, 266, 16);
}

void TProgressDialog::SetText(const std::string& t) { findChild<QLabel*>("100")->setText(ToQString(t)); }
// A position outside the bar's range is brought to its nearer end: 120 shows as 100.
void TProgressDialog::SetPosition(int position) { findChild<QProgressBar*>("101")->setValue(std::clamp(position, 0, 100)); }

// ---------------------------------------------------------------------------------------------
// The windows
// ---------------------------------------------------------------------------------------------

namespace {

// Calls up() once the dialog has been shown.
void whenShown(QDialog& dialog, const std::function<void()>& up) {
    // exec() does not return until the dialog closes, so the caller learns that the window is up
    // through an event filter. The flag is set before up() runs, so a second show event, even one
    // caused by up() itself, does not call it again. The filter is the dialog's child and goes
    // with it.
    struct ShowWatch : QObject {
        std::function<void()> up;
        bool done = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (!done && (e->type() == QEvent::Show || e->type() == QEvent::Expose)) {
                done = true;
                up();
            }
            return false;
        }
    };
    auto* w = new ShowWatch;
    w->up = up;
    w->setParent(&dialog);
    dialog.installEventFilter(w);
}

}  // namespace

// Runs the error dialog and returns when it is closed. The answer serves both ways: on entry it
// sets the boxes, on return it holds what the user chose.
void TQtDialogWindows::ErrorDialog(const TFaultModuleOptions& o, const TDialogReport& report,
                                   const std::function<void()>& up, TErrorDialogAnswer& answer) {
    QApplication::beep();
    // The window that had the foreground gets it back afterwards.
    const QPointer<QWidget> previous = QApplication::activeWindow();
    TErrorDialog dialog(o, report, answer);
    whenShown(dialog, up);
    dialog.exec();
    answer = dialog.Answer();
    if (previous) previous->activateWindow();
}

void TQtDialogWindows::RequestDialog(const TFaultModuleOptions& o, const std::function<void()>& up, std::string& text) {
    TRequestDialog dialog(o);
    whenShown(dialog, up);
    dialog.exec();
    // The text is taken however the dialog ended, so closing it by the title bar or the countdown
    // keeps what was typed.
    text = dialog.Text();
}

void TQtDialogWindows::MessageBox(const std::string& caption, const std::string& t, TMessageKind kind,
                                  const std::function<void()>& up) {
    QMessageBox box(kind == mkError ? QMessageBox::Critical : QMessageBox::Information, ToQString(caption), ToQString(t));
    // Set before exec(), because changing the flags of a shown window makes a new native window
    // and hides it.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    whenShown(box, up);
    box.exec();
}

bool TQtDialogWindows::Question(const std::string& caption, const std::string& t, const std::function<void()>& up) {
    QMessageBox box(QMessageBox::Question, ToQString(caption), ToQString(t), QMessageBox::Yes | QMessageBox::No);
    // No is the default, so a stray Enter does not agree to anything, and any result other than
    // Yes counts as no.
    box.setDefaultButton(QMessageBox::No);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    whenShown(box, up);
    return box.exec() == QMessageBox::Yes;
}

// Opens the one progress window, replacing an earlier one. It is shown without a modal loop, so
// the call returns while the work goes on, and text and position arrive through the methods below.
// The window deletes itself on closing, hence their test of progress_.
void TQtDialogWindows::OpenProgress(const TFaultModuleOptions& o, const std::function<void()>& up) {
    if (progress_) progress_->deleteLater();
    progress_ = new TProgressDialog(o);
    progress_->setAttribute(Qt::WA_DeleteOnClose);
    progress_->show();
    up();   // up once shown, whether or not the window manager gives it the focus
}

void TQtDialogWindows::ProgressText(const std::string& t) {
    if (progress_) progress_->SetText(t);
}

void TQtDialogWindows::ProgressPosition(int position) {
    if (progress_) progress_->SetPosition(position);
}

void TQtDialogWindows::CloseProgress() {
    if (progress_) progress_->close();
}

// Takes a picture of the active window or of a whole screen, with the focus frame and the pointer
// drawn in. drawOwnWindows means that this process is the reported program: the active window is
// then asked from Qt, and its windows can be painted when the platform gives no screen picture. It
// returns false if there is no screen or no picture.
bool GrabScreenPicture(const TScreenShotRequest& request, bool drawOwnWindows, TScreenPicture& picture) {
    auto toRect = [](const TScreenRect& r) { return QRect(r.Left, r.Top, r.Width, r.Height); };
    // In process the active window is known at the moment of the shot.
    QRect window = toRect(request.WindowRect);
    if (drawOwnWindows)
        if (const QWidget* active = QApplication::activeWindow()) window = active->frameGeometry();
    // The screen is the one that holds the window's centre. Without a window, or with a centre
    // outside all screens, it is the primary one.
    QScreen* screen = window.isEmpty() ? nullptr : QGuiApplication::screenAt(window.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    // The whole screen is also used when only the active window was asked for but none is known.
    QRect area = request.ActiveWindowOnly && !window.isEmpty() ? window : screen->geometry();
    area.setWidth(std::max(area.width(), 1));
    area.setHeight(std::max(area.height(), 1));
    const QRect screenArea = screen->geometry();
    // Offscreen and Wayland give no picture of the screen (at most one of this process's windows).
    const QString platform = QGuiApplication::platformName();
    const bool screenPicture =
        !platform.startsWith("offscreen") && !platform.startsWith("wayland") && !platform.startsWith("minimal");
    QImage image;
    if (screenPicture)
        image = screen->grabWindow(0, area.x() - screenArea.x(), area.y() - screenArea.y(), area.width(), area.height())
                    .toImage();
    if (image.isNull()) {
        // No screen picture on this platform: the program's own windows, drawn at their places.
        if (!drawOwnWindows) return false;
        // The fallback paints on black and puts each visible window at its place relative to the
        // area: a window at (300, 200) in an area starting at (100, 100) goes to (200, 100). The
        // reporter's own dialogs are left out by their name.
        image = QImage(area.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->objectName().startsWith("FL_")) continue;
            painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
        }
    }
    // The copy below reads one 32-bit value per pixel, which holds only for this format.
    image = image.convertToFormat(QImage::Format_RGB32);
    picture.Width = image.width();
    picture.Height = image.height();
    // The cast comes before the product, so it is worked out in size_t and not in int.
    picture.Pixels.resize(static_cast<std::size_t>(picture.Width) * picture.Height);
    for (int y = 0; y < picture.Height; ++y) {
        // Copied line by line through constScanLine, which keeps the result free of gaps whatever
        // the image's own line length is.
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        std::copy(row, row + picture.Width, picture.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.Width);
    }
    // Focus and pointer come in desktop coordinates and are shifted to the picture's origin. With
    // an area starting at x 200, a focus at 250 is drawn at 50, and a pointer at 150 is passed on
    // as -50.
    TScreenRect focus = request.FocusRect;
    focus.Left -= area.x();
    focus.Top -= area.y();
    if (!focus.Empty()) DrawFocusFrame(picture, focus);
    const QPoint pointer = QCursor::pos() - area.topLeft();
    DrawPointer(picture, pointer.x(), pointer.y());
    return true;
}

bool TQtDialogWindows::CaptureScreen(const TScreenShotRequest& request, TScreenPicture& picture) {
    return GrabScreenPicture(request, true, picture);
}

bool TQtDialogWindows::CopyToClipboard(const std::string& t) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(ToQString(t));
    return true;
}

void TQtDialogWindows::RaiseMainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Takes the first visible top-level window that is neither one of the reporter's nor a
        // dialog, and stops there. A minimised window is restored first, as raising alone would
        // not bring it back.
        if (!w->isVisible() || w->objectName().startsWith("FL_") || qobject_cast<QDialog*>(w)) continue;
        if (w->isMinimized()) w->showNormal();
        w->show();
        w->raise();
        w->activateWindow();
        return;
    }
}

// Connects the reporter to the Qt windows of this process. It must be called on the GUI thread:
// the thread id noted here is the one taken for the GUI thread from then on, both by the front end
// and by the internal error handler.
void InstallInProcessDialogs() {
    auto windows = std::make_shared<TQtDialogWindows>();
    GuiCalls();  // made here, on the GUI thread
    // Hands a call over to the GUI thread, since Qt widgets may be used only there while reports
    // can come from other threads.
    auto post = [](std::function<void()> call) { GuiCalls().post(std::move(call)); };
    InstallDialogFrontEnd(std::make_shared<TInProcessFrontEnd>(windows, post, static_cast<int>(gettid())));
    // A path set earlier by the program is kept; otherwise the helper is expected beside the
    // executable.
    if (CrashDialogProgram.empty()) CrashDialogProgram = platform::ExecutableFolder() / platform::NativeName("krbsw-crash-dialog");
    // The reporter's own boxes and clipboard copies go through the windows of the report at hand.
    StepErrorMessageHandler = [](const std::string& caption, const std::string& message) {
        CurrentDialogFrontEnd().MessageBox(caption, message, mkError);
    };
    ClipboardTextHandler = [](const std::string& text) { CurrentDialogFrontEnd().CopyToClipboard(text); };
    // The internal error reporter's question and box: through the windows of the report at hand,
    // else the program's.
    InternalErrorBoxHandler = [gui = static_cast<int>(gettid())](const std::string& caption, const std::string& text,
                                                                  bool question) {
        // On the GUI thread itself (a fault of the reporter's start, shut-down or windows): at once.
        if (static_cast<int>(gettid()) == gui) {
            // The windows are used directly, without posting, because this thread is the one that
            // would have to carry out the posted call. Nobody waits for the box to appear, so up()
            // is empty.
            TQtDialogWindows windows;
            if (question) return windows.Question(caption, text, [] {});
            windows.MessageBox(caption, text, mkInformation, [] {});
            return true;
        }
        // The current front end is used if it shows windows, or if none is installed to take its
        // place. The shared pointer is held in a local, so the installed one stays alive until the
        // box is answered.
        std::shared_ptr<TDialogFrontEnd> installed = InstalledDialogFrontEnd();
        TDialogFrontEnd& windows = CurrentDialogFrontEnd().ShowsWindows() || !installed ? CurrentDialogFrontEnd()
                                                                                          : *installed;
        if (!question) return windows.MessageBox(caption, text, mkInformation);
        bool yes = false;
        // True only if the question could be put and was answered with yes; a failed question
        // counts as no.
        return windows.Question(caption, text, yes) && yes;
    };
}

}  // namespace crash_reporter
