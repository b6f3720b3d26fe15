// The wide edit and combo: wide texts and items, clearing, selection and refused items.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <memory>

#include "EsgUni.h"
#include "component_errors.h"
#include "gui_app.h"
#include "widget_test.h"
#include "qt_colour.h"

using namespace components;

namespace {

// Drives the wide edit and the wide combo box through their own methods, window text helpers and
// synthetic key and enter events, and reads back text, items and pixels. Each test creates its
// widget inside the fixture's window. Handlers record what they see into locals, so both the
// number of notifications and their order can be checked afterwards.
class EsgUniWidget : public krbsw_test::WidgetTest {};

// Two characters that Windows-1252 lacks, a space, and the euro sign, which it has at 0x80. One
// string thus shows both a lossy and an exact narrow conversion.
const std::u16string kChinese = u"\u4E2D\u6587 \u20AC";

}  // namespace

TEST_F(EsgUniWidget, EditKeepsTextOutsideWindows1252) {
    auto* edit = new TEsgUniEdit(window.get());
    int changes = 0;
    edit->OnChange = [&](QObject*) { ++changes; };
    edit->SetText(kChinese);
    EXPECT_EQ(edit->Text(), kChinese);
    EXPECT_EQ(GetWideWindowText(edit), kChinese);
    SetWideWindowText(edit, kChinese);  // the same text: no change
    EXPECT_EQ(changes, 1);
    // The text is emptied after the case changes, so the result comes from the typed letters
    // alone.
    edit->setCharCase(TEditCharCase::ecUpperCase);
    edit->setText(QString());
    krbsw_test::Type(edit, "ab");
    EXPECT_EQ(edit->Text(), u"AB");
}

TEST_F(EsgUniWidget, ComboItemsReadBackUnchanged) {
    auto* combo = new TESGUniComboBox(window.get());
    TComboBoxStrings& items = combo->Items();
    items.Add(kChinese);
    items.Add(u"\u00C4pfel");
    EXPECT_EQ(items.Count(), 2);
    EXPECT_EQ(items.Strings(0), kChinese);
    // Reading through the narrow view turns each unmappable character into one question mark,
    // while the euro becomes byte 0x80. The wide items stay as they were.
    EXPECT_EQ(items.AnsiStrings().Strings(0), "?? \x80");
    // The search ignores case beyond ASCII too: a small a-umlaut finds the capital one at index 1.
    EXPECT_EQ(items.IndexOf(u"\u00E4PFEL"), 1);
    // Reading past the end yields an empty text, while inserting past the end, below, throws.
    EXPECT_EQ(items.Strings(5), u"");
    TObject object;
    items.PutObject(1, &object);
    EXPECT_EQ(items.Objects(1), &object);
    try {
        items.Insert(7, u"x");
        FAIL() << "an item past the end was inserted";
    } catch (const EOutOfResources& e) {
        // The message is compared as single bytes, with \xFC for the u-umlaut. The escape ends
        // there because g is no hex digit.
        EXPECT_STREQ(e.what(), "Zeile kann nicht eingef\xFCgt werden");
    }
    EXPECT_EQ(items.Count(), 2);
}

TEST_F(EsgUniWidget, ClearingTheItemsKeepsTheTypedText) {
    auto* combo = new TESGUniComboBox(window.get());
    combo->Items().SetTextString(u"eins\r\nzwei\r\n");
    combo->SetText(u"getippt \u4E2D");
    combo->Items().Clear();
    EXPECT_EQ(combo->Items().Count(), 0);
    EXPECT_EQ(combo->Text(), u"getippt \u4E2D");
}

TEST_F(EsgUniWidget, SelectingAnItemSetsTheTextBeforeTheChange) {
    auto* combo = new TESGUniComboBox(window.get());
    combo->setGeometry(10, 10, 150, 22);
    combo->Items().Add(u"first");
    combo->Items().Add(kChinese);
    combo->SetText(u"typed");
    window->show();
    std::vector<std::u16string> seen;
    // Both handlers write to one list, and the prefix tells them apart, so the list proves the
    // order as well as the text.
    combo->OnClick = [&](QObject*) { seen.push_back(u"click " + combo->Text()); };
    combo->OnChange = [&](QObject*) { seen.push_back(combo->Text()); };
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    // This only moves the highlight in the open list; the Return key below makes the choice.
    view->setCurrentIndex(view->model()->index(1, 0));
    krbsw_test::Key(view, Qt::Key_Return);
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"click " + kChinese, kChinese}));
}

TEST_F(EsgUniWidget, BackspaceOnlyTellsTheKeyHandler) {
    auto* combo = new TESGUniComboBox(window.get());
    combo->SetText(u"ab");
    std::vector<char16_t> keys;
    combo->OnKeyPress = [&](QObject*, char16_t& c) {
        keys.push_back(c);
        c = 0;
    };
    krbsw_test::Key(combo, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    EXPECT_EQ(combo->Text(), u"a");  // a cleared Backspace still deletes
    krbsw_test::Key(combo, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(combo->Text(), u"a");  // a cleared character does not
    EXPECT_EQ(keys, (std::vector<char16_t>{u'\b', u'x'}));
}

TEST_F(EsgUniWidget, WideComboDrawsItsButtonEdgeOnlyWhenActive) {
    auto* combo = new TESGUniComboBox(window.get());
    combo->setGeometry(10, 10, 120, 22);
    window->show();
    // With the combo 120 wide, this is the leftmost column of the button.
    const int edgeX = 120 - combo->ButtonWidth();
    const QColor inactive = combo->grab().toImage().pixelColor(edgeX, 2);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(combo, &enter);
    const QColor active = combo->grab().toImage().pixelColor(edgeX, 2);
    EXPECT_EQ(inactive, ToQColor(clWindow));  // the inner frame runs on; no edge
    EXPECT_EQ(active, ToQColor(cl3DLight));  // the raised edge's outer light line
}
