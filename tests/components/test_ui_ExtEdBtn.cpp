// The edit with button and the directory edit: F4, the button, the folder check and the browser.

#include <gtest/gtest.h>

#include <QClipboard>
#include <memory>

#include "ExtDirectoryEdit.h"
#include "component_errors.h"
#include "gui_app.h"
#include "test_support.h"

using namespace components;
using krbsw_test::Key;

namespace {

// Exercises the edit with an attached button and the directory edit built on it, with key and
// mouse events sent straight to the widgets. A click on the inner speed button reaches the edit's
// click handler, and in the directory edit it goes on to the folder browser, whose answer becomes
// the text. The browser is a static callback shared by all directory edits, so a test can put a
// lambda in place of a dialog, and TearDown must remove it again.
class ExtEditBtnWidget : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs the application object before the first widget is constructed.
        krbsw_test::App();
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
    }
    void TearDown() override { TExtDirectoryEdit::setFolderBrowser(nullptr); }
    std::unique_ptr<QWidget> window;
};

}  // namespace

TEST_F(ExtEditBtnWidget, F4FiresOnClickBtnButNotWithAlt) {
    auto* edit = new TExtEditBtn(window.get());
    int clicks = 0;
    edit->OnClickBtn = [&](QObject* sender) {
        // The handler is given the edit itself as sender, not the speed button inside it.
        EXPECT_EQ(sender, edit);
        ++clicks;
    };
    Key(edit, Qt::Key_F4);
    EXPECT_EQ(clicks, 1);
    Key(edit, Qt::Key_F4, Qt::AltModifier);
    Key(edit, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(clicks, 1);
    krbsw_test::MousePress(edit->button()->speedButton());
    // The point lies outside even the 400 by 300 window, yet the release still counts as a click.
    krbsw_test::MouseRelease(edit->button()->speedButton(), QPoint(500, 500));  // released anywhere
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(edit->Version(), "1.3.0.0");
    // Going through QWidget drops the static type, so the interface has to be found at run time.
    // The button edit answers to its own kind and to that of the plain edit.
    auto* texts = dynamic_cast<platform::ComponentTexts*>(static_cast<QWidget*>(edit));
    EXPECT_TRUE(texts->isKind(platform::ComponentTexts::Kind::ExtEdit));
    EXPECT_TRUE(texts->isKind(platform::ComponentTexts::Kind::ExtEditBtn));
}

TEST_F(ExtEditBtnWidget, EditorDisabledStopsPasteNotTyping) {
    auto* edit = new TExtEditBtn(window.get());
    edit->EditorEnabled = false;
    krbsw_test::Type(edit, "ab");
    QApplication::clipboard()->setText(QStringLiteral("zz"));
    edit->PasteFromClipboard();
    EXPECT_EQ(edit->Text(), "ab");
}

TEST_F(ExtEditBtnWidget, ButtonKeepsTheRightEdge) {
    auto* edit = new TExtEditBtn(window.get());
    window->show();
    edit->setGeometry(10, 10, 150, 8);
    EXPECT_GT(edit->height(), 8);  // grown to the minimum height
    const QRect r = edit->button()->geometry();
    // QRect::right() is the last column inside, so one is added to get the edge: 150 - 4 = 146, a
    // gap of four pixels.
    EXPECT_EQ(r.right() + 1, 150 - 4);
    edit->setButtonHint("");
    edit->setButtonHint("Pick");
    EXPECT_EQ(edit->button()->speedButton()->toolTip(), QStringLiteral("Pick"));
}

TEST_F(ExtEditBtnWidget, DirectoryEditOpensTheBrowserOnlyFromTheButton) {
    krbsw_test::TempDir dir;
    auto* edit = new TExtDirectoryEdit(window.get());
    int opened = 0;
    FolderBrowseRequest seen;
    TExtDirectoryEdit::setFolderBrowser([&](TExtDirectoryEdit*, const FolderBrowseRequest& request) {
        ++opened;
        // The request is copied out so that its title and start folder can be checked after the
        // click.
        seen = request;
        return std::optional<std::string>(dir.path().string());
    });
    Key(edit, Qt::Key_F4);
    // F4 does not open the browser here, though it fires the click handler in the plain button
    // edit.
    EXPECT_EQ(opened, 0);
    krbsw_test::MousePress(edit->button()->speedButton());
    krbsw_test::MouseRelease(edit->button()->speedButton());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(seen.title, "Select Directory");
    // With no text in the edit, browsing starts in the current working directory; later it starts
    // in the folder shown.
    EXPECT_EQ(seen.startFolder, std::filesystem::current_path().string());
    EXPECT_EQ(edit->Text(), dir.path().string());
    EXPECT_TRUE(edit->isModified());
    // Choosing the folder already shown changes nothing.
    edit->SetModified(false);
    edit->BrowseForFolder();
    EXPECT_EQ(seen.startFolder, dir.path().string());
    EXPECT_FALSE(edit->isModified());
    EXPECT_EQ(edit->ButtonWidth(), 18);
}

TEST_F(ExtEditBtnWidget, DirectoryEditChecksTheFolder) {
    krbsw_test::TempDir dir;
    auto* edit = new TExtDirectoryEdit(window.get());
    edit->ShowError = true;
    // ShowError is on, and the text names a folder that was never created, which raises the error
    // state. An existing folder clears it again.
    edit->SetText(dir.file("does-not-exist"));
    EXPECT_TRUE(edit->isError());
    edit->SetText(dir.path().string());
    EXPECT_FALSE(edit->isError());
    TExtDirectoryEdit::setFolderBrowser(
        [](TExtDirectoryEdit*, const FolderBrowseRequest&) -> std::optional<std::string> {
            throw std::runtime_error("browser failed");
        });
    // An exception from the browser stays inside the call, and the edit keeps the folder it had.
    EXPECT_NO_THROW(edit->BrowseForFolder());
    EXPECT_EQ(edit->Text(), dir.path().string());
}

TEST_F(ExtEditBtnWidget, AThrowingClickHandlerIsReported) {
    auto* edit = new TExtEditBtn(window.get());
    std::vector<std::string> reported;
    // The reporter holds a reference to a local vector, so it is taken out again before the test
    // ends.
    SetComponentErrorReporter([&](const std::string&, const std::string& m) { reported.push_back(m); });
    edit->OnClickBtn = [](QObject*) { throw std::runtime_error("click failed"); };
    Key(edit, Qt::Key_F4);
    krbsw_test::MousePress(edit->button()->speedButton());
    krbsw_test::MouseRelease(edit->button()->speedButton());
    SetComponentErrorReporter(nullptr);
    // One report comes from F4 and one from the button; both paths catch the handler's exception.
    EXPECT_EQ(reported, (std::vector<std::string>{"click failed", "click failed"}));
}
