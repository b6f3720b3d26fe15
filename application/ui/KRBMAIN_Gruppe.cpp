// The group page of the main window: the channel grid and the group editor. The logic lies in
// TKanalseite and TGruppenseite; the widgets here mirror their state and hand them the user's
// keys, clicks and focus changes.

#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QTableWidget>
#include <QValidator>
#include <QVBoxLayout>

#include "Editorseiten.h"
#include "Gruppenseite.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Kanalseite.h"
#include "Modal.h"
#include "Seitenhilfen.h"
#include "qt_text.h"
#include "swtools10.h"
#include "vrbeing.h"

namespace {

// The widgets here only show the state of kanalseite_ and gruppenseite_, which both work on
// Konfiguration and GruppenPuffer. A key, click or focus change arrives through a signal,
// eventFilter or FokusGewechselt; the handler sets the cursor of the page object where needed,
// calls it, and one of the Zeigen methods writes the resulting state back. While that happens
// spiegeln_ is set, so that selection signals caused by the refill are not taken for the user's.
// Rows of a grid and of its page object differ by ErsteDatenzeile. GruppenseiteAnlegen must have
// run before anything else here is used.
QAction* Eintrag(QMenu* menu, const char* name, const char* text, int tag) {
    QAction* a = menu->addAction(ToQString(text));
    a->setObjectName(name);
    a->setData(tag);
    return a;
}

// The cell editor of the channel grid: names (column 0) and bus addresses (column 1) only; every
// change of its text goes to the page at once.
class TKanalzellen : public QStyledItemDelegate {
public:
    // The callback takes column, then row in the page object's counting, then the text, which is
    // the reverse of the row and column order of Qt's model.
    TKanalzellen(TForm1* form, std::function<void(int, int, const QString&)> geaendert)
        : QStyledItemDelegate(form), form_(form), geaendert_(std::move(geaendert)) {}

    // A null result makes Qt open no editor. Columns 2 and 3 are changed through the popup menus
    // and keys instead.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        TKanalseite& seite = form_->Kanalseite();
        if (index.column() > 1 || !seite.ZeileBearbeitbar()) return nullptr;
        auto* editor = new QLineEdit(parent);
        // TForm1::eventFilter recognises the cell editor by this very name; changing it here alone
        // would cut off the key handling.
        editor->setObjectName("SG_Kanaele_Editor");
        editor->setFrame(false);
        // Only names are limited in length and characters here. For an address the page object
        // decides, and KanalzelleBearbeitet puts its version back into the editor.
        if (index.column() == 0) {
            editor->setMaxLength(static_cast<int>(TKurzText<25>::Kapazitaet));
            editor->setValidator(new T1252Pruefer(editor));
        }
        editor->installEventFilter(form_);
        const int spalte = index.column(), zeile = index.row() + TKanalseite::ErsteDatenzeile;
        // textEdited is sent for typing but not for setText, so writing a corrected text back does
        // not call this again.
        QObject::connect(editor, &QLineEdit::textEdited, editor,
                         [this, spalte, zeile](const QString& t) { geaendert_(spalte, zeile, t); });
        return editor;
    }
    // Grid row 0 is row 2 of the page object, whose rows 0 and 1 hold the header lines. An equal
    // text is left alone, because setText would move the cursor to the end.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* e = static_cast<QLineEdit*>(editor);
        const QString text = ToQString(form_->Kanalseite().Zelle(index.column(), index.row() + 2));
        if (e->text() != text) e->setText(text);
    }
    // Deliberately empty: the page object already has each change through the callback, and the
    // cells are filled from it by KanalgitterZeigen.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

protected:
    // A check's message box takes the focus while the editor is still handling the key or the
    // change: the editor stays open while another window is active (closing it there would destroy
    // it in mid-event) and gets the focus back with its window.
    bool eventFilter(QObject* editor, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason grund = static_cast<QFocusEvent*>(event)->reason();
            if (grund == Qt::ActiveWindowFocusReason || grund == Qt::PopupFocusReason) return false;
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }

private:
    TForm1* form_;
    std::function<void(int, int, const QString&)> geaendert_;
};

// Creates a cell's item at the first call and later changes it only if the text differs.
// KanalgitterZeigen relies on this: it reads the items' background afterwards without testing for
// null.
void ZellenSetzen(QTableWidget* t, int zeile, int spalte, const std::string& text) {
    QTableWidgetItem* item = t->item(zeile, spalte);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        t->setItem(zeile, spalte, item);
    }
    const QString q = ToQString(text);
    if (item->text() != q) item->setText(q);
}

// The grids keep their narrow columns: a small font, and texts cut at the cell's edge.
void GitterSchrift(QTableWidget* t) {
    QFont schrift = t->font();
    schrift.setPixelSize(11);
    t->setFont(schrift);
    t->horizontalHeader()->setFont(schrift);
    t->setTextElideMode(Qt::ElideNone);
    t->setWordWrap(false);
}

// The room a cell's text needs beside it: the item's margins on both sides.
constexpr int kZellenrand = 8;

// The designed widths, widened where the header's lines need more.
void SpaltenbreitenSetzen(QTableWidget* t, const std::vector<int>& breiten) {
    // The size hint depends on header text and font, so both must be set first. A designed width
    // of 35 with a hint of 48 gives 48.
    for (int c = 0; c < static_cast<int>(breiten.size()); ++c)
        t->setColumnWidth(c, std::max(breiten[c], t->horizontalHeader()->sectionSizeHint(c)));
}

// Widens a column to the widest of the texts it shows.
void SpalteAufTexte(QTableWidget* t, int spalte, const std::vector<std::string>& texte) {
    const QFontMetrics zellen(t->font());
    // Starts from the present width, so a column only ever grows here: at width 30, a text 34
    // pixels wide leads to 34 + 8 = 42.
    int breite = t->columnWidth(spalte);
    for (const std::string& text : texte) breite = std::max(breite, zellen.horizontalAdvance(ToQString(text)) + kZellenrand);
    if (breite != t->columnWidth(spalte)) t->setColumnWidth(spalte, breite);
}

// The grid at least as wide as its columns beside its vertical scroll bar, so that the layout gives it
// room for all of them in either language and no horizontal scroll bar hides one.
void BreiteAufSpalten(QTableWidget* t) {
    // A frame of 1, a scroll bar of 16 and columns of 138, 35, 37 and 30 give 2 + 16 + 240 = 258.
    // The vertical header is not counted, so it has to be hidden.
    int breite = 2 * t->frameWidth() + t->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < t->columnCount(); ++c) breite += t->columnWidth(c);
    if (breite != t->minimumWidth()) t->setMinimumWidth(breite);
}

// The background of the rows a refused take-over pointed out.
const QColor kMarkiert(255, 200, 200);

// A cell editor lies inside its grid and counts as part of it. Null is never inside, which covers
// the first focus change, when no earlier widget is known.
bool EnthaeltFokus(QWidget* bereich, QWidget* w) { return w != nullptr && (w == bereich || bereich->isAncestorOf(w)); }

}  // namespace

// Builds the widgets and their connections once; M_Konfiguration, B_Gruppe and the page widget
// Gruppe must exist already. Rows, columns and headers of the grids come later, from the two
// Einrichten methods.
void TForm1::GruppenseiteAnlegen() {
    // The channel page has to come first, since the group page is handed a reference to it. Both
    // get the same GruppenPuffer.
    kanalseite_ = std::make_unique<TKanalseite>(Konfiguration, GruppenPuffer);
    gruppenseite_ = std::make_unique<TGruppenseite>(Konfiguration, GruppenPuffer, *kanalseite_);

    M_SchaltGruppedefinieren = Eintrag(M_Konfiguration, "M_SchaltGruppedefinieren", "Schalt&gruppe definieren", 0);
    connect(M_SchaltGruppedefinieren, &QAction::triggered, this, [this] { M_SchaltGruppedefinierenClick(); });
    connect(B_Gruppe, &QToolButton::clicked, this, [this] { B_GruppeClick(B_Gruppe); });

    auto* seite = new QHBoxLayout(Gruppe);
    // Channels and parameters.
    PC_Kanaele_Param = new QTabWidget(Gruppe);
    PC_Kanaele_Param->setObjectName("PC_Kanaele_Param");
    TS_Schaltkanaele = new QWidget(PC_Kanaele_Param);
    TS_Schaltkanaele->setObjectName("TS_Schaltkanaele");
    TS_Parameter = new QWidget(PC_Kanaele_Param);
    TS_Parameter->setObjectName("TS_Parameter");
    PC_Kanaele_Param->addTab(TS_Schaltkanaele, ToQString("Schaltkan\xE4le"));
    PC_Kanaele_Param->addTab(TS_Parameter, ToQString("Programmierbare Parameter"));
    // Both tabs are seen whole, in either language.
    PC_Kanaele_Param->setUsesScrollButtons(false);
    seite->addWidget(PC_Kanaele_Param, 1);

    auto* kanaele = new QVBoxLayout(TS_Schaltkanaele);
    auto* kanalBox = new QGroupBox(ToQString("Kan\xE4le"), TS_Schaltkanaele);
    kanalBox->setObjectName("GB_Kanaele");
    auto* kanalBoxLayout = new QVBoxLayout(kanalBox);
    SG_Kanaele = new QTableWidget(kanalBox);
    SG_Kanaele->setObjectName("SG_Kanaele");
    // A view does not own its delegate; the form does, as its parent.
    SG_Kanaele->setItemDelegate(new TKanalzellen(
        this, [this](int spalte, int zeile, const QString& t) { KanalzelleBearbeitet(spalte, zeile, t); }));
    kanalBoxLayout->addWidget(SG_Kanaele);
    kanaele->addWidget(kanalBox, 1);
    L_AnzahlKanaele = SeitenBeschriftung(TS_Schaltkanaele, "L_AnzahlKanaele");
    kanaele->addWidget(L_AnzahlKanaele);
    auto* modus = new QHBoxLayout;
    B_Edit_Kanaele = SeitenKnopf(TS_Schaltkanaele, "B_Edit_Kanaele", "Editiermodus");
    B_Auswahlmodus = SeitenKnopf(TS_Schaltkanaele, "B_Auswahlmodus", "Auswahlmodus");
    B_KanalLoeschen = SeitenKnopf(TS_Schaltkanaele, "B_KanalLoeschen", "Kanal l\xF6schen");
    modus->addWidget(B_Edit_Kanaele);
    modus->addWidget(B_Auswahlmodus);
    modus->addWidget(B_KanalLoeschen);
    kanaele->addLayout(modus);

    auto* parameter = new QVBoxLayout(TS_Parameter);
    auto* verfuegbar = new QGroupBox(ToQString("Verf\xFCgbare Parameter"), TS_Parameter);
    verfuegbar->setObjectName("GB_VerfuegbareParameter");
    auto* verfuegbarLayout = new QVBoxLayout(verfuegbar);
    LB_ProgParam = new QListWidget(verfuegbar);
    LB_ProgParam->setObjectName("LB_ProgParam");
    verfuegbarLayout->addWidget(LB_ProgParam);
    parameter->addWidget(verfuegbar, 1);
    L_AnzahlParameter = SeitenBeschriftung(TS_Parameter, "L_AnzahlParameter");
    parameter->addWidget(L_AnzahlParameter);

    // Between the two sides: the take-over into the group.
    B_KanaeleUebernehmen = SeitenKnopf(Gruppe, "B_KanaeleUebernehmen", ">>");
    seite->addWidget(B_KanaeleUebernehmen);

    // The group being edited.
    auto* rechts = new QVBoxLayout;
    auto* namensBox = new QGroupBox(ToQString("Gruppenname"), Gruppe);
    namensBox->setObjectName("GB_Gruppenname");
    auto* namensLayout = new QVBoxLayout(namensBox);
    E_Gruppenname = new QLineEdit(namensBox);
    E_Gruppenname->setObjectName("E_Gruppenname");
    E_Gruppenname->setValidator(new T1252Pruefer(E_Gruppenname));
    namensLayout->addWidget(E_Gruppenname);
    rechts->addWidget(namensBox);
    auto* gruppe = new QGroupBox(ToQString("Kan\xE4le der Gruppe"), Gruppe);
    gruppe->setObjectName("GB_GruppenKanaele");
    auto* gruppeLayout = new QVBoxLayout(gruppe);
    SG_GruppenKanaele = new QTableWidget(gruppe);
    SG_GruppenKanaele->setObjectName("SG_GruppenKanaele");
    gruppeLayout->addWidget(SG_GruppenKanaele, 3);
    L_AnzahlGruppenkanaele = SeitenBeschriftung(gruppe, "L_AnzahlGruppenkanaele");
    gruppeLayout->addWidget(L_AnzahlGruppenkanaele);
    auto* gruppenParam = new QGroupBox(ToQString("Programmierbare Parameter in Gruppe"), gruppe);
    gruppenParam->setObjectName("GB_GruppenParam");
    auto* gruppenParamLayout = new QVBoxLayout(gruppenParam);
    LB_GruppenParam = new QListWidget(gruppenParam);
    LB_GruppenParam->setObjectName("LB_GruppenParam");
    gruppenParamLayout->addWidget(LB_GruppenParam);
    P_SelectedParam = SeitenBeschriftung(gruppenParam, "P_SelectedParam");
    P_SelectedParam->setFrameShape(QFrame::Panel);
    P_SelectedParam->setFrameShadow(QFrame::Sunken);
    gruppenParamLayout->addWidget(P_SelectedParam);
    auto* wert = new QHBoxLayout;
    L_Wert = SeitenBeschriftung(gruppenParam, "L_Wert", "Wert");
    E_Wert = new QLineEdit(gruppenParam);
    E_Wert->setObjectName("E_Wert");
    L_Einheit = SeitenBeschriftung(gruppenParam, "L_Einheit");
    wert->addWidget(L_Wert);
    wert->addWidget(E_Wert, 1);
    wert->addWidget(L_Einheit);
    gruppenParamLayout->addLayout(wert);
    auto* paramKnoepfe = new QHBoxLayout;
    B_GruppenParamUebernehmen = SeitenKnopf(gruppenParam, "B_GruppenParamUebernehmen", "In Gruppe \xFC" "bernehmen");
    B_ParamInGruppeEntfernen = SeitenKnopf(gruppenParam, "B_ParamInGruppeEntfernen", "Aus Gruppe entfernen");
    paramKnoepfe->addWidget(B_GruppenParamUebernehmen);
    paramKnoepfe->addWidget(B_ParamInGruppeEntfernen);
    gruppenParamLayout->addLayout(paramKnoepfe);
    gruppeLayout->addWidget(gruppenParam, 2);
    auto* gruppeKnoepfe = new QHBoxLayout;
    B_KanaeleEntfernen = SeitenKnopf(gruppe, "B_KanaeleEntfernen", "Kanal entfernen");
    // Both buttons do the same. PC_Kanaele_ParamChange shows the first on the channel tab and the
    // second on the parameter tab.
    B_GruppeAblegen = SeitenKnopf(gruppe, "B_GruppeAblegen", "Gruppe ablegen");
    B_GruppeAblegen2 = SeitenKnopf(gruppe, "B_GruppeAblegen2", "Gruppe ablegen");
    B_GruppeCLR = SeitenKnopf(gruppe, "B_GruppeCLR", "CLR ");
    gruppeKnoepfe->addWidget(B_KanaeleEntfernen);
    gruppeKnoepfe->addWidget(B_GruppeAblegen);
    gruppeKnoepfe->addWidget(B_GruppeAblegen2);
    gruppeKnoepfe->addWidget(B_GruppeCLR);
    gruppeLayout->addLayout(gruppeKnoepfe);
    rechts->addWidget(gruppe, 1);
    seite->addLayout(rechts, 1);

    // The stored groups.
    auto* gruppen = new QGroupBox(ToQString("Definierte Gruppen"), Gruppe);
    gruppen->setObjectName("GB_Gruppe");
    auto* gruppenLayout = new QVBoxLayout(gruppen);
    LB_Gruppen = new QListWidget(gruppen);
    LB_Gruppen->setObjectName("LB_Gruppen");
    gruppenLayout->addWidget(LB_Gruppen, 1);
    L_AnzahlGruppen = SeitenBeschriftung(gruppen, "L_AnzahlGruppen");
    gruppenLayout->addWidget(L_AnzahlGruppen);
    B_GruppeEntfernen = SeitenKnopf(gruppen, "B_GruppeEntfernen", "Gruppe entfernen");
    B_Gruppebilden = SeitenKnopf(gruppen, "B_Gruppebilden", "f\xFCr jeden Kanal Gruppe bilden");
    gruppenLayout->addWidget(B_GruppeEntfernen);
    gruppenLayout->addWidget(B_Gruppebilden);
    seite->addWidget(gruppen, 1);

    // Popup menus.
    PM_KRQNr = new QMenu(this);
    PM_KRQNr->setObjectName("PM_KRQNr");
    // The last argument is stored in the action and is the number StationGewaehlt receives: 0 for
    // KRP, 1 to 10 for the KRQ stations and 255 for KRQ on the bus.
    Eintrag(PM_KRQNr, "M_KRP", "&KRP", 0);
    for (int i = 1; i <= 9; ++i) {
        const std::string name = "M_KRQ_" + std::to_string(i), text = "KRQ &" + std::to_string(i);
        Eintrag(PM_KRQNr, name.c_str(), text.c_str(), i);
    }
    Eintrag(PM_KRQNr, "M_KRQ_10", "KRQ 1&0", 10);
    Eintrag(PM_KRQNr, "M_KRQ_BUS", "KRQ am &Bus", 255);
    PM_Kanal = new QMenu(this);
    PM_Kanal->setObjectName("PM_Kanal");
    for (int i = 1; i <= 8; ++i) {
        // KanalgitterMausLos looks these actions up by name, for example "M_Kanal_5", so the
        // pattern has to match in both places.
        const std::string name = "M_Kanal_" + std::to_string(i), text = "Kanal &" + std::to_string(i);
        Eintrag(PM_Kanal, name.c_str(), text.c_str(), i);
    }
    PM_Zustand = new QMenu(this);
    PM_Zustand->setObjectName("PM_Zustand");
    // The numbers 1, 2 and 3 are what ZustandClick passes to the group page.
    M_EIN = Eintrag(PM_Zustand, "M_EIN", "&EIN", 1);
    M_AUS = Eintrag(PM_Zustand, "M_AUS", "&AUS", 2);
    M_REG = Eintrag(PM_Zustand, "M_REG", "&REG", 3);
    connect(PM_KRQNr, &QMenu::triggered, this, [this](QAction* a) { PM_KRQNrClick(a); });
    connect(PM_Kanal, &QMenu::triggered, this, [this](QAction* a) { PM_KanalClick(a); });
    connect(PM_Zustand, &QMenu::triggered, this, [this](QAction* a) { ZustandClick(a); });

    // Events.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* neu) { FokusGewechselt(neu); });
    // Keys arrive at the view itself but mouse events at its viewport, so the filter has to watch
    // both.
    for (QObject* o : {static_cast<QObject*>(SG_Kanaele), static_cast<QObject*>(SG_Kanaele->viewport()),
                       static_cast<QObject*>(SG_GruppenKanaele), static_cast<QObject*>(SG_GruppenKanaele->viewport()),
                       static_cast<QObject*>(LB_Gruppen), static_cast<QObject*>(LB_Gruppen->viewport())})
        o->installEventFilter(this);
    connect(SG_Kanaele, &QTableWidget::currentCellChanged, this,
            [this](int zeile, int spalte, int, int) { KanalgitterZelleGewaehlt(zeile, spalte); });
    connect(SG_Kanaele, &QTableWidget::cellDoubleClicked, this, [this](int, int) { SG_KanaeleDblClick(); });
    connect(SG_GruppenKanaele, &QTableWidget::currentCellChanged, this, [this](int zeile, int, int, int) {
        // While the mirror fills the grid, the page object's row is the one that counts and must
        // not be overwritten by the grid's.
        if (!spiegeln_) gruppenseite_->GitterZeile = zeile + TGruppenseite::ErsteDatenzeile;
    });
    connect(SG_GruppenKanaele, &QTableWidget::cellDoubleClicked, this, [this](int, int) { B_KanaeleEntfernenClick(); });
    EintragslisteVerbinden(
        LB_Gruppen, spiegeln_, listenKlick_, [this] { LB_GruppenClick(); }, [this] { B_GruppeEntfernenClick(); });
    // Only typing triggers this; the setText in GruppeZeigen does not.
    connect(E_Gruppenname, &QLineEdit::textEdited, this, [this] { E_GruppennameChange(); });
    connect(E_Gruppenname, &QLineEdit::returnPressed, this, [this] { B_GruppeAblegenClick(); });
    connect(B_Edit_Kanaele, &QPushButton::clicked, this, [this] { B_Edit_KanaeleClick(); });
    connect(B_Auswahlmodus, &QPushButton::clicked, this, [this] { B_AuswahlmodusClick(); });
    connect(B_KanaeleUebernehmen, &QPushButton::clicked, this, [this] { B_KanaeleUebernehmenClick(); });
    connect(B_KanalLoeschen, &QPushButton::clicked, this, [this] { B_KanalLoeschenClick(); });
    connect(B_GruppeAblegen, &QPushButton::clicked, this, [this] { B_GruppeAblegenClick(); });
    connect(B_GruppeAblegen2, &QPushButton::clicked, this, [this] { B_GruppeAblegenClick(); });
    connect(B_KanaeleEntfernen, &QPushButton::clicked, this, [this] { B_KanaeleEntfernenClick(); });
    connect(B_GruppeEntfernen, &QPushButton::clicked, this, [this] { B_GruppeEntfernenClick(); });
    connect(B_GruppeCLR, &QPushButton::clicked, this, [this] { B_GruppeCLRClick(); });
    connect(B_Gruppebilden, &QPushButton::clicked, this, [this] { B_GruppebildenClick(); });
    connect(PC_Kanaele_Param, &QTabWidget::currentChanged, this, [this](int) { PC_Kanaele_ParamChange(); });
}

void TForm1::KanalgitterEinrichten() {
    TKanalseite& s = *kanalseite_;
    // The dictionary is loaded by now.
    s.KopfUebersetzen();
    GitterSchrift(SG_Kanaele);
    SG_Kanaele->setColumnCount(TKanalseite::Spalten);
    // The header rows are not part of the widget's rows, hence the subtraction.
    SG_Kanaele->setRowCount(TKanalseite::MaxZeilen - TKanalseite::ErsteDatenzeile);
    QStringList kopf;
    // Each label joins the two header rows with a line break; if the upper one is empty, the lower
    // one stands alone.
    for (int c = 0; c < TKanalseite::Spalten; ++c)
        kopf << ToQString(s.Zelle(c, 0).empty() ? s.Zelle(c, 1) : s.Zelle(c, 0) + "\n" + s.Zelle(c, 1));
    SG_Kanaele->setHorizontalHeaderLabels(kopf);
    // Room for names of 25 characters, the widest bus address, station and channel texts.
    SpaltenbreitenSetzen(SG_Kanaele, {138, 35, 37, 30});
    // An estimate from the average letter: 25 letters of 6 pixels need 150 + 8 = 158, more than
    // the designed 138. KanalgitterZeigen widens the column further if an actual name needs it.
    const int name = QFontMetrics(SG_Kanaele->font()).averageCharWidth() * static_cast<int>(KanalnameLaenge);
    SG_Kanaele->setColumnWidth(0, std::max(SG_Kanaele->columnWidth(0), name + kZellenrand));
    SpalteAufTexte(SG_Kanaele, 1, {"125"});
    SpalteAufTexte(SG_Kanaele, 2, {StationText(10), StationText(9), StationText(KanalartKRQamBus)});
    SpalteAufTexte(SG_Kanaele, 3, {KanalText(8)});
    SG_Kanaele->verticalHeader()->hide();
    // Comes after the widths are final and the vertical header is hidden, because the sum takes in
    // the columns alone.
    BreiteAufSpalten(SG_Kanaele);
    SG_Kanaele->verticalHeader()->setDefaultSectionSize(std::max(15, SG_Kanaele->fontMetrics().height() + 2));
    SG_Kanaele->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid starts in selection mode. KanalgitterModus goes last, since it reads the mode the
    // two lines before it have set.
    KanalEditiermodus = false;
    kanalseite_->AuswahlmodusStarten();
    KanalgitterModus();
}

void TForm1::GruppenKanalgitterEinrichten() {
    GitterSchrift(SG_GruppenKanaele);
    SG_GruppenKanaele->setColumnCount(2);
    SG_GruppenKanaele->setRowCount(TGruppenseite::GitterZeilen - TGruppenseite::ErsteDatenzeile);
    // The state column's header is one text: German breaks it over two lines, English needs no break.
    QString zustand = ToQString(Tx("  Zu-\nstand"));
    // A translated text may carry Windows line ends; without the replacement the carriage return
    // would stay in the label.
    zustand.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    SG_GruppenKanaele->setHorizontalHeaderLabels({ToQString(Tx("Kanalbezeichnung")), zustand});
    SpaltenbreitenSetzen(SG_GruppenKanaele, {227, 35});
    SpalteAufTexte(SG_GruppenKanaele, 1, {Tx("EIN"), Tx("AUS"), Tx("REG")});
    SG_GruppenKanaele->verticalHeader()->hide();
    SG_GruppenKanaele->verticalHeader()->setDefaultSectionSize(
        std::max(15, SG_GruppenKanaele->fontMetrics().height() + 2));
    SG_GruppenKanaele->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG_GruppenKanaele->setSelectionMode(QAbstractItemView::SingleSelection);
    // No cell editor opens in this grid. Its states change through GruppengitterTaste and the
    // popup menu.
    SG_GruppenKanaele->setEditTriggers(QAbstractItemView::NoEditTriggers);
    E_Gruppenname->setMaxLength(static_cast<int>(TKurzText<30>::Kapazitaet));
}

// ---------------------------------------------------------------------------------------------------
// Mirrors

void TForm1::KanalgitterModus() {
    // The mode buttons follow the mode at once (a take-over ends editing mode, a refused one keeps it).
    B_Edit_Kanaele->setEnabled(!KanalEditiermodus);
    B_Auswahlmodus->setEnabled(KanalEditiermodus);
    // Selection and edit triggers follow the page object's Zeilenauswahl, while the two buttons
    // follow KanalEditiermodus.
    if (kanalseite_->Zeilenauswahl) {
        SG_Kanaele->setSelectionBehavior(QAbstractItemView::SelectRows);
        SG_Kanaele->setEditTriggers(QAbstractItemView::NoEditTriggers);
    } else {
        SG_Kanaele->setSelectionBehavior(QAbstractItemView::SelectItems);
        SG_Kanaele->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                                    QAbstractItemView::EditKeyPressed);
    }
    SG_Kanaele->viewport()->update();
}

// Brings the whole channel side in line with kanalseite_: rows, marks, cursor, parameter list and
// mode. It is called after nearly every action on the page object, so unchanged cells are left as
// they are.
void TForm1::KanalgitterZeigen() {
    // The old value is restored at the end instead of false, so that a mirror called from within
    // another does not end the outer one's protection.
    const bool vorher = spiegeln_;
    spiegeln_ = true;
    const TKanalseite& s = *kanalseite_;
    const int zeilen = s.Zeilenzahl() - TKanalseite::ErsteDatenzeile;
    if (SG_Kanaele->rowCount() != zeilen) SG_Kanaele->setRowCount(zeilen);
    std::vector<std::string> namen;
    for (int r = 0; r < zeilen; ++r) {
        const int zeile = r + TKanalseite::ErsteDatenzeile;
        for (int c = 0; c < TKanalseite::Spalten; ++c) ZellenSetzen(SG_Kanaele, r, c, s.Zelle(c, zeile));
        // An empty brush takes the mark away again once the row is no longer pointed out.
        const QBrush hintergrund = s.ZeileMarkiert(zeile) ? QBrush(kMarkiert) : QBrush();
        for (int c = 0; c < TKanalseite::Spalten; ++c)
            if (SG_Kanaele->item(r, c)->background() != hintergrund) SG_Kanaele->item(r, c)->setBackground(hintergrund);
        // Only filled names are collected for the width of the name column below.
        if (!s.Zelle(0, zeile).empty()) namen.push_back(s.Zelle(0, zeile));
    }
    SpalteAufTexte(SG_Kanaele, 0, namen);
    BreiteAufSpalten(SG_Kanaele);
    // The page object's cursor overrides the grid's. A cursor outside the shown rows is ignored,
    // and spiegeln_ keeps KanalgitterZelleGewaehlt from treating the move as a choice by the user.
    const int zeile = s.Zeile - TKanalseite::ErsteDatenzeile;
    if (zeile >= 0 && zeile < zeilen && (SG_Kanaele->currentRow() != zeile || SG_Kanaele->currentColumn() != s.Spalte))
        SG_Kanaele->setCurrentCell(zeile, s.Spalte);
    std::vector<std::string> parameter;
    for (const TParameterEintrag& p : s.ProgParam) parameter.push_back(p.Text);
    ListeSetzen(LB_ProgParam, parameter);
    KanalgitterModus();
    spiegeln_ = vorher;
}

void TForm1::GruppenlisteZeigen() {
    const bool vorher = spiegeln_;
    spiegeln_ = true;
    const TGruppenseite& g = *gruppenseite_;
    std::vector<std::string> texte;
    texte.reserve(g.Gruppen.size());
    for (const auto& e : g.Gruppen) texte.push_back(e.Text);
    ListeSetzen(LB_Gruppen, texte);
    // Without a selected group both the current row and the highlighting are removed, as Qt keeps
    // the two separately.
    if (g.GruppenAuswahl < 0) {
        LB_Gruppen->setCurrentRow(-1);
        LB_Gruppen->clearSelection();
    } else if (LB_Gruppen->currentRow() != g.GruppenAuswahl) {
        LB_Gruppen->setCurrentRow(g.GruppenAuswahl);
    }
    spiegeln_ = vorher;
}

void TForm1::GruppeZeigen() {
    const bool vorher = spiegeln_;
    spiegeln_ = true;
    TGruppenseite& g = *gruppenseite_;
    const QString name = ToQString(g.Gruppenname);
    // Rewriting an equal text would throw the cursor to the end while the user types.
    if (E_Gruppenname->text() != name) E_Gruppenname->setText(name);
    for (int r = 0; r < static_cast<int>(g.Gitter.size()); ++r) {
        ZellenSetzen(SG_GruppenKanaele, r, 0, g.Gitter[r].Name);
        ZellenSetzen(SG_GruppenKanaele, r, 1, g.Gitter[r].Zustand);
    }
    std::vector<std::string> parameter;
    for (const TParameterEintrag& p : g.GruppenParam) parameter.push_back(p.Text);
    ListeSetzen(LB_GruppenParam, parameter);
    // The value fields are emptied only when the counter shows that a group was displayed anew.
    // Other refreshes, such as after a state change, keep a value typed in but not yet taken over.
    if (g.AnzeigeZaehler != gezeigteGruppe_) {
        gezeigteGruppe_ = g.AnzeigeZaehler;
        P_SelectedParam->clear();
        E_Wert->clear();
        L_Einheit->clear();
    }
    GruppenlisteZeigen();
    // A request good for one time. It is cleared before setFocus, because the focus change can run
    // SG_KanaeleExit and through it this method again.
    if (g.NamenfeldFokus) {
        g.NamenfeldFokus = false;
        E_Gruppenname->setFocus();
    }
    spiegeln_ = vorher;
    ZaehlerZeigen();
}

void TForm1::ZaehlerZeigen() {
    // Channels and parameters share the one limit MaxKanaele, so both labels show the same number.
    const std::string kanaele = BelegtText(AnzahlKanaeleUndParameter(), MaxKanaele);
    L_AnzahlKanaele->setText(ToQString(kanaele));
    L_AnzahlParameter->setText(ToQString(kanaele));
    L_AnzahlGruppenkanaele->setText(ToQString(BelegtText(EintragAnzahl(GruppenPuffer), TGruppe::MaxEintraege)));
    L_AnzahlGruppen->setText(
        ToQString(BelegtText(GruppenAnzahl(Konfiguration), MaxGruppen)));
}

std::size_t TForm1::AnzahlKanaeleUndParameter() const { return kanalseite_->AnzahlKanaeleUndParameter; }

// ---------------------------------------------------------------------------------------------------
// Focus

bool TForm1::ImKanalgitter(QWidget* w) const { return EnthaeltFokus(SG_Kanaele, w); }

void TForm1::FokusGewechselt(QWidget* neu) {
    // Popup menus, message boxes and other windows are no part of the window's focus order.
    if (neu == nullptr || neu->window() != this) return;
    // The new focus is recorded before the exit handlers run, since SG_KanaeleExit may set
    // letzterFokus_ back to the grid when it refuses. The tests below therefore use the local alt
    // and neu.
    QWidget* alt = letzterFokus_;
    letzterFokus_ = neu;
    if (alt == neu) return;
    // Moving between the grid and its own cell editor is no exit, as both count as inside; the
    // take-over runs only when the focus really leaves.
    if (ImKanalgitter(alt) && !ImKanalgitter(neu)) SG_KanaeleExit();
    if (EnthaeltFokus(SG_GruppenKanaele, alt) && !EnthaeltFokus(SG_GruppenKanaele, neu)) SG_GruppenKanaeleExit();
    // Entering the group's channel grid brings the channel tab forward, whose buttons belong to
    // it.
    if (!EnthaeltFokus(SG_GruppenKanaele, alt) && EnthaeltFokus(SG_GruppenKanaele, neu) &&
        PC_Kanaele_Param->currentWidget() != TS_Schaltkanaele) {
        PC_Kanaele_Param->setCurrentWidget(TS_Schaltkanaele);
    }
    // A date typed into a picker of the exception page is finished when the picker is left.
    for (auto [feld, fertig] : {std::pair{DT_von, &TForm1::DT_vonExit}, std::pair{DT_bis, &TForm1::DT_bisExit}})
        if (feld != nullptr && EnthaeltFokus(feld, alt) && !EnthaeltFokus(feld, neu)) (this->*fertig)();
    if (!EnthaeltFokus(Seiten, alt) && EnthaeltFokus(Seiten, neu)) SeitenEnter();
}

// ---------------------------------------------------------------------------------------------------
// Page entry

void TForm1::B_GruppeClick(QObject* sender) {
    // A refused question leaves the page as it is; its button is held down again by the next tick.
    if (!OffeneAenderungenAblegen(sender)) return;
    SeiteZeigen(Gruppe);
    // SeiteZeigen need not have switched; then the page is not loaded, and the group being edited
    // stays untouched.
    if (Seiten->currentWidget() != Gruppe) return;
    GruppenseiteLaden();
    if (!gruppenseite_->Gruppen.empty()) {
        // The first group is only highlighted in the list. It is not loaded into the editor, which
        // happens through LB_GruppenClick.
        gruppenseite_->GruppenAuswahl = 0;
        GruppenlisteZeigen();
    }
    // Called directly because currentChanged is not sent when the tab stays the same, and the
    // visible buttons must fit the tab all the same.
    PC_Kanaele_ParamChange();
}

void TForm1::M_SchaltGruppedefinierenClick() {
    // The menu entry leaves the page button pressed, as a click on the button would.
    B_Gruppe->setChecked(true);
    B_GruppeClick(M_SchaltGruppedefinieren);
}

void TForm1::GruppenseiteLaden() {
    // The page objects are loaded first and then shown; showing them earlier would display the old
    // state.
    gruppenseite_->Laden();
    KanalgitterZeigen();
    GruppeZeigen();
}

// Sets which buttons and value fields belong to the visible tab, and refreshes the grid's row
// count and the budget of the programming page.
void TForm1::PC_Kanaele_ParamChange() {
    const bool kanaele = PC_Kanaele_Param->currentWidget() == TS_Schaltkanaele;
    B_KanaeleEntfernen->setVisible(kanaele);
    B_GruppeAblegen->setVisible(kanaele);
    for (QWidget* w : std::initializer_list<QWidget*>{B_ParamInGruppeEntfernen, B_GruppeAblegen2, P_SelectedParam,
                                                      L_Wert, E_Wert, L_Einheit, B_GruppenParamUebernehmen})
        w->setVisible(!kanaele);
    const int zeilen = kanalseite_->Zeilenzahl() - TKanalseite::ErsteDatenzeile;
    if (SG_Kanaele->rowCount() != zeilen) SG_Kanaele->setRowCount(zeilen);
    // The programming page may not exist yet.
    if (programmierseite_) programmierseite_->Auswahlbudget = static_cast<int32_t>(AnzahlKanaeleUndParameter());
}

// ---------------------------------------------------------------------------------------------------
// The channel grid

bool TForm1::KanaltasteGedrueckt(QKeyEvent* event, bool imEditor) {
    // The result tells eventFilter whether the key is used up: true swallows it, false lets the
    // grid or the cell editor handle it as well.
    TKanalseite& s = *kanalseite_;
    // The page object works on its own cursor, so it is aligned with the grid before any key is
    // judged.
    if (SG_Kanaele->currentRow() >= 0) {
        s.Zeile = SG_Kanaele->currentRow() + TKanalseite::ErsteDatenzeile;
        s.Spalte = SG_Kanaele->currentColumn();
    }
    const int taste = event->key();
    const bool eingabe = taste == Qt::Key_Return || taste == Qt::Key_Enter;
    if (!KanalEditiermodus && !imEditor) {
        // In selection mode Enter takes the channel into the group and Delete removes it. In an
        // open editor both keys keep their usual meaning.
        if (eingabe) {
            B_KanaeleUebernehmenClick();
            return true;
        }
        if (taste == Qt::Key_Delete) {
            B_KanalLoeschenClick();
            return true;
        }
    }
    // Delete empties a row that the take-over would refuse as incomplete.
    if (KanalEditiermodus && !imEditor && taste == Qt::Key_Delete) {
        if (s.UnvollstaendigeZeileLeeren()) KanalgitterZeigen();
        return true;
    }
    // These keys are about to leave the row, so the page object completes it first. Returning
    // false still lets the grid move. Tab counts only in column 3, the last one; elsewhere it
    // stays within the row.
    if (eingabe || taste == Qt::Key_Up || taste == Qt::Key_Down || (taste == Qt::Key_Tab && s.Spalte == 3)) {
        s.ZeileVerlassen();
        KanalgitterZeigen();
        return false;
    }
    const QString text = event->text();
    // Arrows and function keys have no text and pass through. Only a single printable character or
    // a backspace is put before the page object.
    if (text.size() != 1 || (!text[0].isPrint() && text[0] != QChar('\b'))) return false;
    // A character the conversion turns into nothing is passed on as '\0', so that the first byte
    // is never read from an empty string.
    const std::string zeichen = FromQString(text);
    const bool durch = s.TasteGedrueckt(zeichen.empty() ? '\0' : zeichen[0]);
    // A key that was not let through may have changed the page's state instead, so the grid is
    // redrawn and the key is swallowed.
    if (!durch) KanalgitterZeigen();
    return !durch;
}

void TForm1::KanalzelleBearbeitet(int spalte, int zeile, const QString& text) {
    TKanalseite& s = *kanalseite_;
    // The page object may store something other than the typed text; what it holds afterwards is
    // what grid and editor have to show.
    s.TextGeaendert(spalte, zeile, FromQString(text));
    KanalgitterZeigen();
    // The editor is not passed in, so it is found through the focus. The test against the grid
    // keeps another line edit, such as the group name, from being overwritten.
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        const QString jetzt = ToQString(s.Zelle(spalte, zeile));
        if (ImKanalgitter(editor) && editor->text() != jetzt) editor->setText(jetzt);
    }
}

void TForm1::KanalgitterZelleGewaehlt(int zeile, int spalte) {
    // Moves made by the mirror are no choice by the user, and row -1 means that the grid has no
    // current cell.
    if (spiegeln_ || zeile < 0) return;
    TKanalseite& s = *kanalseite_;
    // A refused move leaves the page object's cursor where it was, and the grid is put back there
    // with spiegeln_ set, so that the correction does not lead back in here.
    if (!s.ZelleWaehlen(spalte, zeile + TKanalseite::ErsteDatenzeile)) {
        spiegeln_ = true;
        SG_Kanaele->setCurrentCell(s.Zeile - TKanalseite::ErsteDatenzeile, s.Spalte);
        spiegeln_ = false;
    }
    KanalgitterModus();
}

void TForm1::KanalgitterMausLos(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    TKanalseite& s = *kanalseite_;
    const int zeile = SG_Kanaele->currentRow(), spalte = SG_Kanaele->currentColumn();
    if (zeile < 0) return;
    // The cursor is set first, because the questions about the menus below concern the cell under
    // it.
    s.Zeile = zeile + TKanalseite::ErsteDatenzeile;
    s.Spalte = spalte;
    const QRect zelle = SG_Kanaele->visualItemRect(SG_Kanaele->item(zeile, spalte));
    // The menu opens at the cell's upper right corner; popup expects screen coordinates, hence the
    // mapping from the viewport.
    const QPoint ort = SG_Kanaele->viewport()->mapToGlobal(zelle.topRight());
    if (s.StationsmenueErlaubt()) {
        PM_KRQNr->popup(ort);
    } else if (s.KanalmenueErlaubt()) {
        const bool hoch = s.HoheKanaeleErlaubt();
        // The same menu is used again and again, so entries 5 to 8 are shown or hidden before each
        // opening, not only hidden when they are barred.
        for (int i = 5; i <= 8; ++i) {
            const std::string name = "M_Kanal_" + std::to_string(i);
            if (QAction* a = PM_Kanal->findChild<QAction*>(ToQString(name))) a->setVisible(hoch);
        }
        PM_Kanal->popup(ort);
    }
}

void TForm1::PM_KRQNrClick(QAction* item) {
    kanalseite_->StationGewaehlt(item->data().toInt());
    KanalgitterZeigen();
}

void TForm1::PM_KanalClick(QAction* item) {
    kanalseite_->KanalGewaehlt(item->data().toInt());
    KanalgitterZeigen();
}

void TForm1::SG_KanaeleExit() {
    // A refused take-over holds the user in the grid. letzterFokus_ is set before setFocus, so the
    // focus signal finds old and new equal and does not run the exit of the widget just reached.
    if (!kanalseite_->Uebernehmen()) {
        letzterFokus_ = SG_Kanaele;
        SG_Kanaele->setFocus();
        KanalgitterZeigen();
        return;
    }
    KanalgitterZeigen();
    // The take-over can renumber channels, so the group page adapts its references before it is
    // shown again.
    gruppenseite_->KanaeleNeuNummeriert();
    gruppenseite_->Anzeigen();
    GruppeZeigen();
}

// In selection mode a double click takes the channel into the group. In editing mode it opens the
// rename dialog, but only for a locked row; in other rows the cell editor opens by the edit
// triggers.
void TForm1::SG_KanaeleDblClick() {
    TKanalseite& s = *kanalseite_;
    const int zeile = SG_Kanaele->currentRow() + TKanalseite::ErsteDatenzeile;
    s.Zeile = zeile;
    if (!KanalEditiermodus) {
        B_KanaeleUebernehmenClick();
        return;
    }
    if (!s.ZeileGesperrt(zeile)) return;
    // The dialog is made once and reused, which is also why the validator is added only if none is
    // there yet.
    if (Form6 == nullptr) Form6 = new TForm6(this);
    Form6->E_Verbrname->setMaxLength(static_cast<int>(TKurzText<25>::Kapazitaet));
    if (Form6->E_Verbrname->validator() == nullptr)
        Form6->E_Verbrname->setValidator(new T1252Pruefer(Form6->E_Verbrname));
    Form6->E_Verbrname->setText(ToQString(s.Zelle(0, zeile)));
    if (ModalAusfuehren(*Form6) != QDialog::Accepted) return;
    // Blanks at both ends are dropped before the name goes to the grid and to the group.
    const std::string name = Trimmen(FromQString(Form6->E_Verbrname->text()));
    s.ZelleSetzen(0, zeile, name);
    // The group being edited holds the channel as well; Herkunft names it by its origin, so that
    // its entry gets the new name too.
    gruppenseite_->KanalUmbenannt(s.Herkunft(zeile), name);
    KanalgitterZeigen();
    GruppeZeigen();
}

void TForm1::B_Edit_KanaeleClick() {
    kanalseite_->EditiermodusStarten();
    // The click may have taken the focus to the button. Recording the grid as the last focus
    // beforehand makes FokusGewechselt see no change, so no exit or entry handler runs.
    letzterFokus_ = SG_Kanaele;
    SG_Kanaele->setFocus();
    KanalgitterZeigen();
    B_Edit_Kanaele->setEnabled(false);
    B_Auswahlmodus->setEnabled(true);
}

void TForm1::B_AuswahlmodusClick() {
    kanalseite_->AuswahlmodusStarten();
    // Set before setFocus for the same reason as in B_Edit_KanaeleClick.
    letzterFokus_ = SG_Kanaele;
    SG_Kanaele->setFocus();
    KanalgitterZeigen();
    B_Edit_Kanaele->setEnabled(true);
    B_Auswahlmodus->setEnabled(false);
}

void TForm1::B_KanaeleUebernehmenClick() {
    // The row is taken from the grid in case the page object's cursor lags behind it; without a
    // current row the cursor stays.
    if (SG_Kanaele->currentRow() >= 0) kanalseite_->Zeile = SG_Kanaele->currentRow() + TKanalseite::ErsteDatenzeile;
    // States entered in the group grid are taken over before GitterFuellen fills that grid again.
    // If the channel is refused, the method ends before the refill.
    gruppenseite_->ZustaendeUebernehmen();
    if (!kanalseite_->KanalZurGruppe()) return;
    gruppenseite_->GitterFuellen();
    GruppeZeigen();
}

void TForm1::B_KanalLoeschenClick() {
    if (SG_Kanaele->currentRow() >= 0) kanalseite_->Zeile = SG_Kanaele->currentRow() + TKanalseite::ErsteDatenzeile;
    // Edits of the grid that are not taken over would be lost by the delete's refill.
    if (KanalEditiermodus && ImKanalgitter(letzterFokus_) && !kanalseite_->Uebernehmen()) {
        // The refused rows are shown with their marks, and nothing is deleted.
        KanalgitterZeigen();
        return;
    }
    OffeneAenderungenAblegen(B_KanalLoeschen);
    // The take-over moved the cursor with its channel: the row now shows the channel the user chose.
    if (kanalseite_->ZeileLoeschen()) KanalgitterZeigen();
    // A take-over or the delete renumbered the channels.
    gruppenseite_->KanaeleNeuNummeriert();
    GruppeZeigen();
}

// ---------------------------------------------------------------------------------------------------
// The group editor

void TForm1::B_GruppeAblegenClick() {
    // The states shown in the grid have to be in the group before it is stored.
    gruppenseite_->ZustaendeUebernehmen();
    gruppenseite_->Ablegen();
    GruppeZeigen();
}

void TForm1::LB_GruppenClick() {
    gruppenseite_->GruppeGewaehlt(LB_Gruppen->currentRow());
    GruppeZeigen();
}

void TForm1::E_GruppennameChange() {
    gruppenseite_->NameGeaendert(FromQString(E_Gruppenname->text()));
    // Only the list is refreshed, as its selection can depend on the typed name; the field itself
    // stays untouched under the user's cursor.
    GruppenlisteZeigen();
}

void TForm1::B_KanaeleEntfernenClick() {
    if (SG_GruppenKanaele->currentRow() >= 0)
        gruppenseite_->GitterZeile = SG_GruppenKanaele->currentRow() + TGruppenseite::ErsteDatenzeile;
    // The display is renewed only if a channel was really removed.
    if (gruppenseite_->KanalEntfernen()) GruppeZeigen();
}

void TForm1::B_GruppeEntfernenClick() {
    gruppenseite_->GruppenAuswahl = LB_Gruppen->currentRow();
    if (gruppenseite_->GruppeEntfernen()) GruppeZeigen();
}

void TForm1::B_GruppeCLRClick() {
    // The button passes itself as the sender; if the question is refused, the group stays as it
    // is.
    if (!OffeneAenderungenAblegen(B_GruppeCLR)) return;
    gruppenseite_->Leeren();
    // The selection in the parameter list is kept by the widget alone and not by the page objects,
    // so it is cleared here by hand.
    LB_ProgParam->clearSelection();
    LB_ProgParam->setCurrentRow(-1);
    GruppeZeigen();
}

void TForm1::B_GruppebildenClick() {
    gruppenseite_->FuerJedenKanalBilden();
    GruppeZeigen();
}

void TForm1::ZustandClick(QAction* item) {
    // The menu was opened on a cell of this grid, and its current row decides which channel gets
    // the chosen state.
    if (SG_GruppenKanaele->currentRow() >= 0)
        gruppenseite_->GitterZeile = SG_GruppenKanaele->currentRow() + TGruppenseite::ErsteDatenzeile;
    gruppenseite_->ZustandGewaehlt(item->data().toInt());
    GruppeZeigen();
}

// Called by FokusGewechselt when the focus leaves the grid, so other controls find the states
// already in the group.
void TForm1::SG_GruppenKanaeleExit() { gruppenseite_->ZustaendeUebernehmen(); }

bool TForm1::GruppengitterTaste(QKeyEvent* event) {
    TGruppenseite& g = *gruppenseite_;
    // Row 0 of the grid is row 2 of the page object here too.
    if (SG_GruppenKanaele->currentRow() >= 0) g.GitterZeile = SG_GruppenKanaele->currentRow() + 2;
    switch (event->key()) {
        case Qt::Key_Delete: B_KanaeleEntfernenClick(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: B_GruppeAblegenClick(); return true;
        default: break;
    }
    const QString text = event->text();
    // Arrows and other keys without a printable character go back to the grid, which moves its
    // cursor with them.
    if (text.size() != 1 || !text[0].isPrint()) return false;
    const std::string zeichen = FromQString(text);
    g.ZustandTaste(zeichen.empty() ? '\0' : zeichen[0]);
    GruppeZeigen();
    // A printable key is swallowed even if it names no state; otherwise the table would use it to
    // search for an entry and jump to another row.
    return true;
}

void TForm1::GruppengitterMausLos(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    TGruppenseite& g = *gruppenseite_;
    // rowAt takes the viewport's coordinates and gives -1 below the last row, in which case the
    // cursor stays where it was.
    const int zeile = SG_GruppenKanaele->rowAt(event->position().toPoint().y());
    if (zeile < 0) return;
    g.GitterZeile = zeile + TGruppenseite::ErsteDatenzeile;
    // The menu is shared by all rows, so the REG entry is set to fit the clicked row each time.
    M_REG->setVisible(g.RegErlaubt());
    const int x = event->position().toPoint().x();
    // A click on the name column only moves the cursor; the menu belongs to column 1, the state.
    if (x > 0 && SG_GruppenKanaele->columnAt(x) == 1 && g.ZustandsmenueErlaubt()) {
        const QRect zelle = SG_GruppenKanaele->visualItemRect(SG_GruppenKanaele->item(zeile, 1));
        // Only a state chosen from it is an edit (ZustandClick); a menu left with Escape is none.
        PM_Zustand->popup(SG_GruppenKanaele->viewport()->mapToGlobal(zelle.topRight()));
    }
}

// ---------------------------------------------------------------------------------------------------
// Events of the page's controls

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Events can arrive before GruppenseiteAnlegen has made the page; the grids compared below are
    // not there either then.
    if (gruppenseite_ == nullptr) return TfrmBasis::eventFilter(watched, event);
    const QEvent::Type typ = event->type();
    auto* editor = qobject_cast<QLineEdit*>(watched);
    // Cell editors come and go with each edit, so they are known by their name and not by a stored
    // pointer.
    const bool kanalEditor = editor != nullptr && editor->objectName() == "SG_Kanaele_Editor";
    if (typ == QEvent::KeyPress && (watched == SG_Kanaele || kanalEditor))
        return KanaltasteGedrueckt(static_cast<QKeyEvent*>(event), kanalEditor);
    // On release the page object may adjust the cell, so an open editor is brought in line with
    // it. The event goes on to its receiver all the same.
    if (typ == QEvent::KeyRelease && (watched == SG_Kanaele || kanalEditor)) {
        kanalseite_->TasteLosgelassen();
        KanalgitterZeigen();
        if (kanalEditor) {
            const int spalte = SG_Kanaele->currentColumn(), zeile = SG_Kanaele->currentRow() + 2;
            const QString jetzt = ToQString(kanalseite_->Zelle(spalte, zeile));
            if (editor->text() != jetzt) editor->setText(jetzt);
        }
        return false;
    }
    if (typ == QEvent::MouseButtonRelease && watched == SG_Kanaele->viewport()) {
        KanalgitterMausLos(static_cast<QMouseEvent*>(event));
        // False lets the table finish its own mouse handling after the menu has been opened.
        return false;
    }
    if (typ == QEvent::KeyPress && watched == SG_GruppenKanaele)
        return GruppengitterTaste(static_cast<QKeyEvent*>(event));
    if (typ == QEvent::MouseButtonRelease && watched == SG_GruppenKanaele->viewport()) {
        GruppengitterMausLos(static_cast<QMouseEvent*>(event));
        return false;
    }
    // Reset at the press, before the list handles it, so that each click starts afresh for the
    // handlers set up by EintragslisteVerbinden.
    if (typ == QEvent::MouseButtonPress && watched == LB_Gruppen->viewport()) listenKlick_ = false;
    if (typ == QEvent::KeyPress && watched == LB_Gruppen &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        B_GruppeEntfernenClick();
        return true;
    }
    // Anything not used above belongs to the base class, whose own filtering must keep working.
    return TfrmBasis::eventFilter(watched, event);
}
