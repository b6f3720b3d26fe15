#pragma once
// The crash reporter's windows on Qt Widgets: the error dialog with its five pages, the request
// dialog, the send-progress dialog and the reporter's message box, and the in-process front end
// that shows them on the program's GUI thread. The helper process krbsw-crash-dialog shows the
// same windows.
//
// Each window's objectName is its template name (FL_DIALOG, FL_TAB_GENERAL, ..., FL_REQUEST,
// FL_SERVER), each control's its id ("3000").

#include <QDialog>
#include <QPointer>
#include <memory>

#include "dialog_front_end.h"

class QLabel;
class QPushButton;
class QCheckBox;
class QTabBar;
class QWidget;
class QProgressBar;

namespace crash_reporter {

// The auto-close count advances once per tick.
extern int AutoCloseTickMilliseconds;

// The common frame of the reporter's windows: the template name, the caption, top-most by
// option, and the custom look (dfOwnLook): a frameless window whose caption bar it paints itself
// and that is moved by dragging that bar.
class TReporterDialog : public QDialog {
    Q_OBJECT
public:
    TReporterDialog(const TFaultModuleOptions& options, const char* templateName, int captionText);
    // The height of the painted caption bar (0 without the custom look).
    int CaptionHeight() const;
    bool OwnLook() const { return ownLook_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool ownLook_ = false;
    QPoint dragStart_;
    bool dragging_ = false;
};

// The error dialog. After exec(): Answer().
class TErrorDialog : public TReporterDialog {
    Q_OBJECT
public:
    TErrorDialog(const TFaultModuleOptions& options, const TDialogReport& report, const TErrorDialogAnswer& start);
    ~TErrorDialog() override;

    const TErrorDialogAnswer& Answer() const { return answer_; }
    bool DetailsMode() const { return details_; }
    int CurrentPage() const { return page_; }
    QWidget* PageWidget() const { return pageWidget_; }
    int BottomArea() const { return bottom_; }
    int AutoCloseCount() const { return closeCount_; }
    // The visible tab index shown (as a click on the tab would).
    void SelectTab(int tab);
    void ToggleDetails();
    // Where the support link is drawn (empty without SupportPage).
    QRect SupportLinkRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void done(int result) override;

private:
    void layoutControls();
    void applyMode();
    void saveWindowState();
    void showPage(int page);
    void closePage();
    void watch(QWidget* widget);
    QWidget* makeRichPage(const char* name, int header, const std::string& rtf);
    QWidget* makeListPage(const char* name, int header, bool modules);
    QWidget* makeTextPage(const char* name, int header, const std::string& text);

    const TFaultModuleOptions& options_;
    const TDialogReport& report_;
    TErrorDialogAnswer answer_;
    TDialogAvailability available_;
    TDialogTabs tabs_;
    int bottom_ = 0;
    bool details_ = false;
    int page_ = -1;
    int closeCount_ = 0;
    std::string iniFile_;
    QLabel* text101_;
    QPushButton *ok_, *terminate_, *details_button_;
    QCheckBox *send_, *screenshot_, *copy_;
    QWidget* line2000_;
    QTabBar* tabBar_;
    QWidget* pageWidget_ = nullptr;
    QPixmap errorPicture_;
    bool linkHover_ = false;
};

class TRequestDialog : public TReporterDialog {
    Q_OBJECT
public:
    explicit TRequestDialog(const TFaultModuleOptions& options);
    // The typed text as the report takes it.
    std::string Text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int closeCount_ = 0;
};

class TProgressDialog : public TReporterDialog {
    Q_OBJECT
public:
    explicit TProgressDialog(const TFaultModuleOptions& options);
    void SetText(const std::string& text);
    void SetPosition(int position);
};

// The windows, shown on the thread that calls them (the GUI thread or the helper's main).
class TQtDialogWindows : public TDialogWindows {
public:
    void ErrorDialog(const TFaultModuleOptions& options, const TDialogReport& report, const std::function<void()>& up,
                     TErrorDialogAnswer& answer) override;
    void RequestDialog(const TFaultModuleOptions& options, const std::function<void()>& up, std::string& text) override;
    void MessageBox(const std::string& caption, const std::string& text, TMessageKind kind,
                    const std::function<void()>& up) override;
    bool Question(const std::string& caption, const std::string& text, const std::function<void()>& up) override;
    void OpenProgress(const TFaultModuleOptions& options, const std::function<void()>& up) override;
    void ProgressText(const std::string& text) override;
    void ProgressPosition(int position) override;
    void CloseProgress() override;
    bool CopyToClipboard(const std::string& text) override;
    void RaiseMainWindow() override;
    bool CaptureScreen(const TScreenShotRequest& request, TScreenPicture& picture) override;

private:
    QPointer<TProgressDialog> progress_;
};

// The screenshot on the calling (GUI) thread: the screen's picture of the active window or of the
// screen that holds it; where the platform gives none, with drawOwnWindows the program's own
// top-level windows drawn at their places, else nothing. The focus frame and the pointer are drawn
// into it.
bool GrabScreenPicture(const TScreenShotRequest& request, bool drawOwnWindows, TScreenPicture& picture);

// Installs the in-process front end: the calling thread (which runs the QApplication) becomes the
// GUI thread of the crash reporter's windows.
void InstallInProcessDialogs();

// The pictures of the dialog ("FL_Error", "FL_DLL", "FL_BPL", "FL_VCL", "FL_PAS", "FL_PLUS",
// "FL_MINUS"), their colour at (0, 0) transparent.
QPixmap DialogPicture(const char* name);

}  // namespace crash_reporter
