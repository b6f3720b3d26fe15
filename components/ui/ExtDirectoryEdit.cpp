/*
 * An edit whose button picks a folder. A click on the button reaches BrowseForFolder, which
 * derives a start folder from the text, lets the show event change it, runs the current browser
 * function and writes an accepted choice back as a modification. The browser is one function
 * shared by all instances, a Qt dialog unless setFolderBrowser has put another in its place.
 * Validation asks whether the text names an existing folder.
 */
#include "ExtDirectoryEdit.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "../ExtDirectoryEdit.h"
#include "component_errors.h"
#include "qt_colour.h"

namespace components {

namespace {

// A small folder picture for the button (12 x 11 pixels).
QPixmap FolderGlyph() {
    QPixmap pixmap(12, 11);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(128, 128, 0));
    p.setBrush(QColor(255, 255, 0));
    p.drawRect(0, 2, 11, 8);
    p.setBrush(QColor(192, 192, 0));
    p.drawRect(0, 1, 4, 1);
    return pixmap;
}

std::optional<std::string> DialogBrowser(TExtDirectoryEdit* edit, const FolderBrowseRequest& request) {
    QFileDialog dialog(edit->parentWidget(), ToQString(request.title), ToQString(request.startFolder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!request.allowNewFolder) dialog.setOption(QFileDialog::ReadOnly);
    // Sized before it is placed, since BrowserPosition needs the dialog's width and height.
    dialog.adjustSize();
    const QPoint below = edit->mapToGlobal(QPoint(0, edit->height()));
    const QRect screen = edit->screen() ? edit->screen()->geometry() : QRect(0, 0, 1920, 1080);
    // QRect::right() is left + width - 1, so a screen 1920 wide starting at 0 gives 1919, and the
    // + 1 makes it 1920.
    const Point p = BrowserPosition({below.x(), below.y()}, edit->height(), dialog.width(), dialog.height(),
                                    screen.right() + 1, screen.bottom() + 1);
    dialog.move(p.x, p.y);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // A folder whose name Windows-1252 cannot hold is not taken: any name in its place is another folder's.
    return FileNameFromQString(dialog.selectedFiles().first());
}

TExtDirectoryEdit::FolderBrowser& Browser() {
    static TExtDirectoryEdit::FolderBrowser browser = DialogBrowser;
    return browser;
}

}  // namespace

void TExtDirectoryEdit::setFolderBrowser(FolderBrowser browser) {
    Browser() = browser ? std::move(browser) : FolderBrowser(DialogBrowser);
}

TExtDirectoryEdit::TExtDirectoryEdit(QWidget* parent) : TExtEditBtn(parent) {
    setGlyph(FolderGlyph());
    setButtonWidth(18);
}

void TExtDirectoryEdit::IsExistingDirectory(QObject*, const std::string& text, bool& valid) {
    valid = components::IsExistingDirectory(text);
}

// Takes the place of the base method without calling it, so OnValueValidate does not fire here.
void TExtDirectoryEdit::FireValueValidate(const std::string& text, bool& valid) {
    IsExistingDirectory(this, text, valid);
}

void TExtDirectoryEdit::BrowseForFolder() {
    std::string start = BrowseStartFolder(Text());
    try {
        if (OnShowDirectoryDialog) OnShowDirectoryDialog(this, start);
        // Built after the event, so the request carries the path as the handler left it.
        FolderBrowseRequest request{start, BrowseDialogText, AllowNewFolder};
        const auto chosen = Browser()(this, request);
        // An unchanged choice leaves the modified state alone. SetText clears that state, so
        // SetModified has to come after it.
        if (chosen && *chosen != Text()) {
            SetText(*chosen);
            SetModified(true);
        }
    } catch (const std::exception& e) {
        // An error while the browser runs is swallowed; it is reported, not raised.
        ReportComponentError("folder browser", e.what());
    } catch (...) {
        ReportComponentError("folder browser", "unknown error");
    }
}

}  // namespace components
