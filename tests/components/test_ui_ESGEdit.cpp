// The grid's edit-with-button editors: F4 and the button, the unit menu and the unit's place.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <memory>

#include "ESGEdit.h"
#include "component_errors.h"
#include "gui_app.h"
#include "widget_test.h"
#include "qt_colour.h"

using namespace components;
using krbsw_test::Key;

namespace {

// Drives edit boxes with an embedded button through real key and mouse events, then reads back
// their text, geometry, callbacks and grabbed pixels. The unit menu blocks its caller until it
// closes, so a test arms a polling timer with WhenMenuOpens first and only then calls
// ButtonPressed; the timer picks an entry or dismisses the menu from inside that nested loop.
// Drawing is judged by looking for dark pixels in a fixed area, or by comparing single pixels with
// system colours.
class EsgEditWidget : public krbsw_test::WidgetTest {};

// Acts on the unit menu once it is open (the menu runs its own event loop).
void WhenMenuOpens(TEsgUnitEditBtn* edit, std::function<void(QMenu*)> act) {
    // On the heap because polling goes on after this function returns; as a child of the editor,
    // the timer cannot outlive it.
    auto* timer = new QTimer(edit);
    // The lambda captures by value, so a shared pointer lets it keep using this one clock.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, edit, [=] {
        QMenu* menu = edit->unitMenu();
        if (menu && menu->isVisible()) {
            // Stopped before acting, since act closes the menu and a further tick could act twice.
            // deleteLater is needed because the timer is still emitting its own signal here.
            timer->stop();
            timer->deleteLater();
            act(menu);
        } else if (started->elapsed() > 2000) {
            // Gives up after two seconds without a visible menu; act is then not called, so the
            // caller's expectations fail instead of the timer polling on.
            timer->stop();
            timer->deleteLater();
            if (menu) menu->close();
        }
    });
    timer->start(1);
}

// True when some pixel of the area is much darker than the edit's background.
bool HasInk(const QImage& image, const QRect& area) {
    // QRect's bottom and right are inclusive: top 4 with height 14 scans rows 4 to 17. The area
    // must lie inside the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
}

}  // namespace

TEST_F(EsgEditWidget, F4AndTheButtonFireOnClickBtnWithTheirSender) {
    auto* edit = new TEsgEditBtn(window.get());
    EXPECT_EQ(edit->Text(), "0");
    std::vector<QObject*> senders;
    edit->OnClickBtn = [&](QObject* sender) { senders.push_back(sender); };
    Key(edit, Qt::Key_F4);
    krbsw_test::MousePress(edit->button()->speedButton());
    // The release lands far from the button, so the expected call does not depend on letting go
    // over it.
    krbsw_test::MouseRelease(edit->button()->speedButton(), QPoint(300, 300));
    EXPECT_EQ(senders, (std::vector<QObject*>{edit, edit->button()}));
}

TEST_F(EsgEditWidget, EditorDisabledStopsTypingCutAndPasteButNotTheButton) {
    auto* edit = new TEsgEditBtn(window.get());
    edit->SetText("12");
    // The cursor stands after the "2", so a Backspace that got through would delete it.
    edit->setCursorPosition(2);
    edit->EditorEnabled = false;
    int clicks = 0;
    edit->OnClickBtn = [&](QObject*) { ++clicks; };
    krbsw_test::Type(edit, "34");
    Key(edit, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    // Paste needs something on the clipboard, and cut below needs a selection; otherwise both
    // would leave the text alone anyway.
    QApplication::clipboard()->setText(QStringLiteral("zz"));
    Key(edit, Qt::Key_V, Qt::ControlModifier);
    edit->selectAll();
    Key(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "12");
    Key(edit, Qt::Key_F4);
    EXPECT_EQ(clicks, 1);
    edit->EditorEnabled = true;
    // Placing the cursor also drops the selection, which the typed "3" would otherwise replace.
    edit->setCursorPosition(2);
    krbsw_test::Type(edit, "3");
    EXPECT_EQ(edit->Text(), "123");
}

TEST_F(EsgEditWidget, ButtonPartKeepsItsMinimumWidthAndTheRightEdge) {
    auto* edit = new TEsgEditBtn(window.get());
    window->show();
    edit->setGeometry(10, 10, 150, 6);
    EXPECT_GT(edit->height(), 6);  // raised to the minimum height
    edit->setButtonWidth(10);
    EXPECT_EQ(edit->ButtonWidth(), 15);
    const QRect r = edit->button()->geometry();
    // QRect::right() is the last column inside, hence the + 1: the part ends at 145, five pixels
    // before the edit's right edge.
    EXPECT_EQ(r.right() + 1, 150 - 5);
    EXPECT_EQ(edit->button()->speedButton()->geometry(), QRect(0, 0, 15, r.height()));
}

TEST_F(EsgEditWidget, UnitMenuSetsTheChosenUnit) {
    auto* edit = new TEsgUnitEditBtn(window.get());
    edit->setGeometry(10, 10, 160, 24);
    window->show();
    EXPECT_TRUE(edit->RightAlign());
    EXPECT_EQ(edit->UnitSpace(), 20);
    TStringList units;
    for (const char* u : {"cm", "m", "km"}) units.Add(u);
    edit->setUnits(&units);
    edit->setUnits(nullptr);  // no list changes nothing
    ASSERT_EQ(edit->Units().Count(), 3);

    QStringList offered;
    // Capturing locals by reference works because ButtonPressed returns only after the menu has
    // closed.
    WhenMenuOpens(edit, [&](QMenu* menu) {
        for (QAction* a : menu->actions()) offered << a->text();
        menu->setActiveAction(menu->actions().at(1));
        Key(menu, Qt::Key_Return);
    });
    edit->ButtonPressed(edit->button());
    EXPECT_EQ(offered, (QStringList{"cm", "m", "km"}));
    EXPECT_EQ(edit->UnitID(), "m");

    // A menu closed without a choice changes nothing.
    WhenMenuOpens(edit, [&](QMenu* menu) { Key(menu, Qt::Key_Escape); });
    edit->ButtonPressed(edit->button());
    EXPECT_EQ(edit->UnitID(), "m");
    EXPECT_EQ(edit->unitMenu(), nullptr);
}

TEST_F(EsgEditWidget, UnitIsDrawnLeftOfTheButtonOnlyWithUnitSpace) {
    auto* edit = new TEsgUnitEditBtn(window.get());
    edit->setGeometry(10, 10, 160, 24);
    // With no text, any ink in the area can only come from the unit.
    edit->SetText("");
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    edit->setFont(font);
    window->show();
    // The unit's 20 pixels end 3 pixels left of the button. With a button 15 wide the area would
    // start at 160 - 15 - 3 - 20 = 122.
    const QRect unitArea(160 - edit->ButtonWidth() - 3 - 20, 4, 20, 14);
    EXPECT_FALSE(HasInk(edit->grab().toImage(), unitArea));
    edit->setUnitID("m");
    EXPECT_TRUE(HasInk(edit->grab().toImage(), unitArea));
    edit->setUnitSpace(0);
    EXPECT_FALSE(HasInk(edit->grab().toImage(), unitArea));
}

TEST_F(EsgEditWidget, AThrowingKeyHandlerIsReportedAndTheEditorStaysUsable) {
    auto* edit = new TEsgEditBtn(window.get());
    edit->SetText("");
    std::vector<std::string> reported;
    SetComponentErrorReporter([&](const std::string&, const std::string& m) { reported.push_back(m); });
    edit->OnKeyPress = [](QObject*, char& c) {
        if (c == 'x') throw std::runtime_error("no x");
    };
    edit->OnClickBtn = [](QObject*) { throw std::runtime_error("no button"); };
    // The throw for "x" drops that character alone; "a" before it and "b" after it are still
    // entered.
    krbsw_test::Type(edit, "axb");
    Key(edit, Qt::Key_F4);
    EXPECT_EQ(reported, (std::vector<std::string>{"no x", "no button"}));
    EXPECT_EQ(edit->Text(), "ab");
}

TEST_F(EsgEditWidget, SpeedButtonLooksAndTransparentGlyph) {
    auto* part = new TEsgEditButton(window.get());
    part->resize(20, 20);
    ESGEdit::TExtSpeedButton* button = part->speedButton();
    window->show();
    button->Flat = true;
    button->IsWinXP = true;  // stored only: the look stays unthemed
    EXPECT_EQ(button->grab().toImage().pixelColor(0, 0), ToQColor(clBtnHighlight));
    button->setDown(true);
    EXPECT_EQ(button->grab().toImage().pixelColor(0, 0), ToQColor(clBtnShadow));
    button->setDown(false);
    button->Flat = false;
    EXPECT_EQ(button->grab().toImage().pixelColor(0, 0), ToQColor(clBtnHighlight));

    QImage glyph(6, 6, QImage::Format_RGB32);
    glyph.fill(Qt::red);  // the first pixel's colour shows the face
    glyph.setPixelColor(3, 3, Qt::black);
    part->setGlyph(glyph);
    // The 6 pixel glyph is centred in the 20 pixel button, so it starts at (20 - 6) / 2 = 7.
    const QImage shown = button->grab().toImage();
    EXPECT_EQ(shown.pixelColor(7, 7), ToQColor(clBtnFace));
    EXPECT_EQ(shown.pixelColor(7 + 3, 7 + 3), QColor(Qt::black));
}
