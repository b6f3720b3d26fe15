#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "component_texts.h"
#include "gui_app.h"
#include "objfrmBasis.h"
#include "qt_text.h"
#include "registry.h"
#include "test_support.h"

namespace {

using platform::ComponentTexts;

// Stand-in of an edit with an attached label, as the component controls implement it.
class StandInEdit : public QWidget, public ComponentTexts {
public:
    // The inner line edit holds a word that the dictionary knows, as user input might. The kind is
    // fixed here and decides what isKind answers.
    explicit StandInEdit(QWidget* parent, Kind kind) : QWidget(parent), kind_(kind), edit_(new QLineEdit(this)) {
        edit_->setText("Verbindung");
    }
    bool isKind(Kind k) const override {
        if (k == kind_) return true;
        // A directory edit is also an edit with button, both are edits.
        if (kind_ == Kind::ExtDirectoryEdit) return k == Kind::ExtEditBtn || k == Kind::ExtEdit;
        if (kind_ == Kind::ExtEditBtn) return k == Kind::ExtEdit;
        return false;
    }
    std::string hintText() const override { return FromQString(toolTip()); }
    void setHintText(const std::string& t) override { setToolTip(ToQString(t)); }
    // Asking does not create the label. A control that never got a caption answers with an empty
    // text, which the test checks on the spin edit.
    std::string labelCaption() const override { return label_ ? FromQString(label_->text()) : std::string(); }
    // The label is made on the first write and reused afterwards. Only writes through this method
    // are counted; a text set directly on the QLabel leaves labelWrites unchanged.
    void setLabelCaption(const std::string& t) override {
        if (!label_) {
            // Beside the control, as its buddy.
            label_ = new QLabel(parentWidget());
            // The label is a sibling of the control, so a walk over the window's children meets it
            // as an ordinary QLabel too. The buddy is what ties it to this control.
            label_->setBuddy(this);
        }
        label_->setText(ToQString(t));
        ++labelWrites;
    }
    int labelWrites = 0;

private:
    Kind kind_;
    QLineEdit* edit_;
    QLabel* label_ = nullptr;
};

// Stand-in of the string grid with its own header lists.
class StandInGrid : public QTableWidget, public ComponentTexts {
public:
    // The base class is built before the members, so both sizes are read before the lists are
    // moved from.
    StandInGrid(QWidget* parent, std::vector<std::string> spalten, std::vector<std::string> zeilen)
        : QTableWidget(static_cast<int>(zeilen.size()), static_cast<int>(spalten.size()), parent),
          spalten_(std::move(spalten)), zeilen_(std::move(zeilen)) {}
    bool isKind(Kind k) const override { return k == Kind::ExtStringGrid; }
    std::string hintText() const override { return FromQString(toolTip()); }
    void setHintText(const std::string& t) override { setToolTip(ToQString(t)); }
    std::size_t columnHeaderCount() const override { return spalten_.size(); }
    // The header texts live in the two lists, not in the header items of QTableWidget. An index
    // past the end throws through at().
    std::string columnHeader(std::size_t i) const override { return spalten_.at(i); }
    void setColumnHeader(std::size_t i, const std::string& t) override { spalten_.at(i) = t; }
    std::size_t rowHeaderCount() const override { return zeilen_.size(); }
    std::string rowHeader(std::size_t i) const override { return zeilen_.at(i); }
    void setRowHeader(std::size_t i, const std::string& t) override { zeilen_.at(i) = t; }
    std::vector<std::string> spalten_, zeilen_;
};

// A window holding every kind of control.
class Testfenster : public TfrmBasis {
public:
    Testfenster() {
        // The object name equals the last part of the registry key that the position tests write
        // and read. With another name the stored values would not be found.
        setObjectName("Testfenster");
        setWindowTitle(ToQString("Hauptfenster"));
        auto* layout = new QVBoxLayout(this);
        auto* menue = new QMenuBar(this);
        layout->setMenuBar(menue);
        dateiMenue = menue->addMenu(ToQString("&Datei"));
        speichern = dateiMenue->addAction(ToQString("&Speichern"));
        speichern->setToolTip(ToQString("Hinweis Speichern"));
        // The literal is split because a hex escape takes in every hex digit that follows: without
        // the break the two letters f would become part of the number. The same holds for the e
        // after \xDF.
        oeffnen = dateiMenue->addAction(ToQString("\xD6" "ffnen..."));

        label = new QLabel(ToQString("Verbindung"), this);
        label->setToolTip(ToQString("Hinweis Verbindung"));
        kommentar = new QLabel(ToQString("// bleibt"), this);
        knopf = new QPushButton(ToQString("&Schlie\xDF" "en"), this);
        knopf->setToolTip(ToQString("Fenster schlie\xDF" "en"));
        werkzeug = new QToolButton(this);
        werkzeug->setText(ToQString("Lesen"));
        mitAktion = new QToolButton(this);
        // The button takes its text from the action, without the ampersand. Translating the action
        // is therefore enough for both.
        mitAktion->setDefaultAction(speichern);
        gruppe = new QGroupBox(ToQString("Einstellungen"), this);
        radio = new QRadioButton(ToQString("Deutsch"), gruppe);
        check = new QCheckBox(ToQString("Aktiv"), gruppe);
        tabs = new QTabBar(this);
        tabs->addTab(ToQString("Eins"));
        tabs->addTab(ToQString("Zwei"));
        seiten = new QTabWidget(this);
        // The page has no parent yet; addTab hands it to the tab widget, which then owns it
        // together with its label.
        auto* seite = new QWidget;
        aufSeite = new QLabel(ToQString("Auf Seite"), seite);
        seiten->addTab(seite, ToQString("Gruppen"));
        seiten->addTab(new QWidget, ToQString("Tage"));
        combo = new QComboBox(this);
        combo->addItems({"EIN", "AUS"});
        comboFrei = new QComboBox(this);
        comboFrei->setEditable(true);
        comboFrei->addItems({"EIN", "AUS"});
        // This text is none of the items. It stands for something the user typed, which must be
        // neither translated nor recorded.
        comboFrei->setEditText("frei");
        comboFrei->setToolTip(ToQString("Zustand"));
        tafel = new QFrame(this);
        tafel->setToolTip(ToQString("Tafel"));
        liste = new QListWidget(this);
        liste->addItems({"Montag", "Dienstag"});
        baum = new QTreeWidget(this);
        auto* wurzel = new QTreeWidgetItem(baum, QStringList{"Wurzel"});
        new QTreeWidgetItem(wurzel, QStringList{"Kind"});
        zeile = new QLineEdit(ToQString("Verbindung"), this);
        tabelle = new QTableWidget(1, 1, this);
        tabelle->setHorizontalHeaderLabels({"Verbindung"});
        edit = new StandInEdit(this, ComponentTexts::Kind::ExtDirectoryEdit);
        edit->setLabelCaption("Name");
        edit->setToolTip(ToQString("Hinweis Name"));
        // The caption set above already counted as one write. From zero, the counter shows only
        // what FormCreate does.
        edit->labelWrites = 0;
        spin = new StandInEdit(this, ComponentTexts::Kind::ExtSpinEdit);
        grid = new StandInGrid(this, {"Kanal", "Name"}, {"12", "Zeile"});
        grid->setToolTip(ToQString("Tabelle"));
        // The designed size. The tests expect it again whenever a stored position is missing or
        // refused.
        resize(300, 200);
    }

    // Qt's parent chain owns the controls, so these pointers are valid as long as the window
    // lives.
    QMenu* dateiMenue;
    QAction *speichern, *oeffnen;
    QLabel *label, *kommentar, *aufSeite;
    QPushButton* knopf;
    QToolButton *werkzeug, *mitAktion;
    QGroupBox* gruppe;
    QRadioButton* radio;
    QCheckBox* check;
    QTabBar* tabs;
    QTabWidget* seiten;
    QComboBox *combo, *comboFrei;
    QFrame* tafel;
    QListWidget* liste;
    QTreeWidget* baum;
    QLineEdit* zeile;
    QTableWidget* tabelle;
    StandInEdit *edit, *spin;
    StandInGrid* grid;
};

// Member order matters: the directory must exist before the two environment entries take their
// paths from it, and it is destroyed after them. The screen size needs a running QGuiApplication
// when the fixture is built.
class Basisfenster : public ::testing::Test {
protected:
    krbsw_test::TempDir dir;
    krbsw_test::ScopedEnv home{"KRBSW_HOME", dir.path().string()};
    krbsw_test::ScopedEnv registry{"KRBSW_REGISTRY", dir.file("registry")};
    QSize bildschirm = QGuiApplication::primaryScreen()->geometry().size();

    void SetUp() override { TxtSpracheInitialisieren(); }
    // Halves screen and window separately, in whole numbers. On a 1920 x 1080 screen a 300 x 200
    // window lands at 960 - 150 = 810 and 540 - 100 = 440.
    QPoint mitte(int w, int h) const { return {bildschirm.width() / 2 - w / 2, bildschirm.height() / 2 - h / 2}; }
    void positionAblegen(int links, int oben, int breite, int hoehe) {
        platform::Registry reg;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(reg.OpenKey("\\Software\\TARVO\\krbsw\\Testfenster", true));
        reg.WriteInteger("Left", links);
        reg.WriteInteger("Top", oben);
        reg.WriteInteger("width", breite);
        reg.WriteInteger("Height", hoehe);
    }
};

QString q(const char* text) { return ToQString(text); }

TEST_F(Basisfenster, EveryControlKindIsTranslatedOnce) {
    // No right side is also a left side, so a text translated twice would be looked up in its
    // English form and not found. "Name=Name:" makes this visible even for a word that is nearly
    // the same in both languages.
    const std::vector<std::string> woerterbuch{
        "Hauptfenster=Main window", "&Datei=&File", "&Speichern=&Save", "Hinweis Speichern=Save hint",
        "\xD6" "ffnen...=Open...", "Verbindung=Connection", "Hinweis Verbindung=Connection hint",
        "&Schlie\xDF" "en=&Close", "Fenster schlie\xDF" "en=Close window", "Lesen=Read", "Einstellungen=Settings",
        "Deutsch=German", "Aktiv=Active", "Eins=One", "Zwei=Two", "Gruppen=Groups", "Tage=Days",
        "Auf Seite=On page", "EIN=ON", "AUS=OFF", "Zustand=State", "Tafel=Panel", "Montag=Monday",
        "Dienstag=Tuesday", "Wurzel=Root", "Kind=Child", "Name=Name:", "Hinweis Name=Name hint", "Kanal=Channel",
        "Zeile=Row", "Tabelle=Grid"};
    // SetUp has already run here, so the test relies on the language and its dictionary being read
    // later than that.
    krbsw_test::writeFile(dir.file("krbsw.INI"), std::string("[krbsw]\r\nLANGUAGE=ENG\r\n"));
    std::string datei;
    for (const auto& z : woerterbuch) datei += z + "\r\n";
    krbsw_test::writeFile(dir.file("krbsw.ENG"), datei);

    Testfenster f;
    f.FormCreate();
    EXPECT_EQ(f.windowTitle(), q("Main window"));
    EXPECT_EQ(f.dateiMenue->title(), q("&File"));
    EXPECT_EQ(f.speichern->text(), q("&Save"));
    EXPECT_EQ(f.speichern->toolTip(), q("Save hint"));
    EXPECT_EQ(f.oeffnen->text(), q("Open..."));
    EXPECT_EQ(f.label->text(), q("Connection"));
    EXPECT_EQ(f.label->toolTip(), q("Connection hint"));
    EXPECT_EQ(f.kommentar->text(), q("// bleibt"));
    EXPECT_EQ(f.knopf->text(), q("&Close"));
    EXPECT_EQ(f.knopf->toolTip(), q("Close window"));
    EXPECT_EQ(f.werkzeug->text(), q("Read"));
    EXPECT_EQ(f.mitAktion->text(), q("Save"));  // the action's text, as a tool button shows it
    EXPECT_EQ(f.gruppe->title(), q("Settings"));
    EXPECT_EQ(f.radio->text(), q("German"));
    EXPECT_EQ(f.check->text(), q("Active"));
    EXPECT_EQ(f.tabs->tabText(0), q("One"));
    EXPECT_EQ(f.tabs->tabText(1), q("Two"));
    EXPECT_EQ(f.seiten->tabText(0), q("Groups"));
    EXPECT_EQ(f.seiten->tabText(1), q("Days"));
    EXPECT_EQ(f.aufSeite->text(), q("On page"));
    EXPECT_EQ(f.combo->itemText(0), q("ON"));
    EXPECT_EQ(f.combo->itemText(1), q("OFF"));
    EXPECT_EQ(f.comboFrei->itemText(0), q("ON"));
    // Qt rewrites the edit line when the current item's text changes, and "EIN" is the current
    // item here. The typed text has to outlast that.
    EXPECT_EQ(f.comboFrei->currentText(), q("frei"));
    EXPECT_EQ(f.comboFrei->toolTip(), q("State"));
    EXPECT_EQ(f.tafel->toolTip(), q("Panel"));
    EXPECT_EQ(f.liste->item(0)->text(), q("Monday"));
    EXPECT_EQ(f.liste->item(1)->text(), q("Tuesday"));
    EXPECT_EQ(f.baum->topLevelItem(0)->text(0), q("Root"));
    EXPECT_EQ(f.baum->topLevelItem(0)->child(0)->text(0), q("Child"));
    // Plain edits and plain grids keep their texts.
    EXPECT_EQ(f.zeile->text(), q("Verbindung"));
    EXPECT_EQ(f.tabelle->horizontalHeaderItem(0)->text(), q("Verbindung"));
    // Component controls through their interface: the attached label once, not again as a label.
    EXPECT_EQ(f.edit->labelCaption(), "Name:");
    EXPECT_EQ(f.edit->labelWrites, 1);
    EXPECT_EQ(f.edit->toolTip(), q("Name hint"));
    EXPECT_EQ(f.spin->labelCaption(), "");
    EXPECT_EQ(f.spin->labelWrites, 0);
    EXPECT_EQ(f.grid->spalten_, (std::vector<std::string>{"Channel", "Name:"}));
    // "12" has no dictionary entry, yet the comparison of the dictionary below expects no new line
    // for it.
    EXPECT_EQ(f.grid->zeilen_, (std::vector<std::string>{"12", "Row"}));
    EXPECT_EQ(f.grid->toolTip(), q("Grid"));
    // Every text was found in the dictionary and none was translated twice: nothing was recorded.
    EXPECT_EQ(GemeinsamesWoerterbuch().Zeilen, woerterbuch);
}

// No settings file exists here, so the texts stay German and are entered in the dictionary as
// "text=text". The free text of the combo box must not be among them.
TEST_F(Basisfenster, GermanRecordsTheTextsOfTheWindow) {
    Testfenster f;
    f.FormCreate();
    EXPECT_EQ(f.label->text(), q("Verbindung"));
    const auto& zeilen = GemeinsamesWoerterbuch().Zeilen;
    for (const char* z : {"Hauptfenster=Hauptfenster", "EIN=EIN", "Kanal=Kanal", "Wurzel=Wurzel"})
        EXPECT_NE(std::find(zeilen.begin(), zeilen.end(), z), zeilen.end()) << z;
    EXPECT_EQ(std::find(zeilen.begin(), zeilen.end(), "frei=frei"), zeilen.end());
}

// PositionLaden reports the position as restored even when nothing was stored, and leaves the
// window centred. The inner block destroys the first window before the registry is read; a second
// window then takes over the moved place and the new size.
TEST_F(Basisfenster, WithoutStoredPositionTheWindowIsCentredAndPositionIsKept) {
    {
        Testfenster f;
        f.FormCreate();
        EXPECT_EQ(f.pos(), mitte(300, 200));
        EXPECT_FALSE(f.PositionWiederhergestellt());
        f.PositionLaden();
        EXPECT_TRUE(f.PositionWiederhergestellt());
        EXPECT_EQ(f.pos(), mitte(300, 200));
        f.move(10, 20);
        f.resize(400, 300);
    }
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\TARVO\\krbsw\\Testfenster"));
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"Left", "Top", "width", "Height"}));
    Testfenster zweites;
    zweites.FormCreate();
    zweites.PositionLaden();
    EXPECT_EQ(zweites.pos(), QPoint(10, 20));
    EXPECT_EQ(zweites.size(), QSize(400, 300));
}

// A position is accepted if width and height are at least 50 and at least 50 pixels remain on the
// screen in each direction. With height 300, top -250 leaves 300 - 250 = 50 rows and passes, while
// -251 leaves 49 and fails.
TEST_F(Basisfenster, StoredPositionsFollowTheReachabilityRules) {
    const int w = bildschirm.width(), h = bildschirm.height();
    struct Fall {
        int links, oben, breite, hoehe;
        bool angenommen;
    };
    const Fall faelle[] = {
        {10, 20, 400, 300, true},
        {w + 100, 20, 400, 300, false},  // a monitor that was removed
        {10, 20, 400, 50, true},
        {10, 20, 400, 49, false},
        {10, 20, 49, 300, false},
        {-350, 20, 400, 300, true},  // 50 pixels still on the screen
        {-351, 20, 400, 300, false},
        {w - 50, 20, 400, 300, true},
        {w - 49, 20, 400, 300, false},
        {10, -250, 400, 300, true},
        {10, -251, 400, 300, false},
        {10, h - 50, 400, 300, true},
        {10, h - 49, 400, 300, false},
    };
    for (const auto& c : faelle) {
        // Overwrites all four values, so nothing from the previous round's window carries over.
        positionAblegen(c.links, c.oben, c.breite, c.hoehe);
        Testfenster f;
        f.FormCreate();
        f.PositionLaden();
        if (c.angenommen) {
            EXPECT_EQ(f.geometry(), QRect(c.links, c.oben, c.breite, c.hoehe)) << c.links << "," << c.oben;
        } else {
            // A refused entry is dropped as a whole: neither its place nor its size is used, even
            // if only one of them breaks the rule.
            EXPECT_EQ(f.pos(), mitte(300, 200)) << c.links << "," << c.oben << " " << c.breite << "x" << c.hoehe;
            EXPECT_EQ(f.size(), QSize(300, 200));
        }
    }
}

// The place is taken from the registry, but the stored 500 x 400 gives way to the fixed 300 x 200.
TEST_F(Basisfenster, FixedBorderKeepsItsDesignedSize) {
    positionAblegen(30, 40, 500, 400);
    Testfenster f;
    f.setFixedSize(300, 200);
    f.FormCreate();
    f.PositionLaden();
    EXPECT_EQ(f.geometry(), QRect(30, 40, 300, 200));
}

// Left and Top are absent and count as 0, so the window goes to the corner rather than the centre.
// The name "Width" also differs in case from the "width" that the window stores, and must still be
// found.
TEST_F(Basisfenster, MissingValuesReadAsZero) {
    {
        platform::Registry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\TARVO\\krbsw\\Testfenster", true));
        reg.WriteInteger("Width", 400);
        reg.WriteInteger("Height", 300);
    }
    Testfenster f;
    f.FormCreate();
    f.PositionLaden();
    EXPECT_EQ(f.geometry(), QRect(0, 0, 400, 300));
}

}  // namespace
