// The programming page of the main window (the tree of available parameters, the selection and its
// edit group) and the parameter tab of the group page. The logic lies in TProgrammierseite and
// TGruppenparameter; the widgets here mirror their state and hand them the user's clicks and keys.

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Editorseiten.h"
#include "Gruppenparameter.h"
#include "Gruppenseite.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "KRSER32_Komp.h"
#include "Kanalseite.h"
#include "Programmierseite.h"
#include "Scanbus.h"
#include "Seitenhilfen.h"
#include "form_ParamMonitor.h"
#include "obj_msgdlg.h"
#include "qt_text.h"
#include "swtools10.h"

namespace {

// Builds the tree, the selection list and the edit fields, then wires them to handlers that share
// one pattern: read the selected row and the fields, call programmierseite_ or gruppenparameter_,
// and mirror the changed list back. List rows double as indexes into the model's vectors, so a
// list must be mirrored after its vector changes. Tree items carry raw pointers to the
// TObj_ParamInfo of their node and have to be rebuilt with Baum. Clicking or entering one list or
// tree clears the selection of its partner, and that decides whether a later take-over adds an
// entry or updates one.
bool Eingabe(QEvent* e) { return Taste(e, Qt::Key_Return) || Taste(e, Qt::Key_Enter); }

// The selected item of a list, -1 when none.
int Gewaehlt(const QListWidget* liste) {
    // Qt keeps the current row apart from the selected one: a row can stay current after its
    // selection was cleared. Both are tested, so such a leftover counts as no selection.
    const int r = liste->currentRow();
    return r >= 0 && liste->item(r)->isSelected() ? r : -1;
}

// Clears the current row as well as the selection, because a current row left behind would be the
// starting point for the next cursor key. Signals are blocked so that no handler takes the
// clearing for a choice of the user.
void AuswahlLoeschen(QListWidget* liste) {
    const QSignalBlocker sperre(liste);
    liste->clearSelection();
    liste->setCurrentRow(-1, QItemSelectionModel::Clear);
}

// The device images of the tree: a coloured tile with the kind's letter.
QIcon Geraetebild(int index) {
    // Both arrays are indexed by the node's Bild value and must keep the same length and order as
    // each other. Entries 6 and 7 have no letter and come out as a plain grey tile.
    static const char* const buchstaben[9] = {"", "P", "Q", "X", "Y", "V", "", "", "B"};
    static const QColor farben[9] = {Qt::gray,   QColor(0, 128, 0),   QColor(0, 0, 192), QColor(128, 0, 128),
                                     Qt::darkCyan, QColor(192, 96, 0), Qt::gray,          Qt::gray,
                                     QColor(160, 0, 0)};
    // Index 0 and anything outside the arrays give an empty icon, so the node shows its text
    // alone.
    if (index <= 0 || index > 8) return QIcon();
    QPixmap bild(16, 16);
    bild.fill(Qt::transparent);
    QPainter maler(&bild);
    maler.setBrush(farben[index]);
    maler.setPen(Qt::NoPen);
    maler.drawRoundedRect(1, 1, 14, 14, 3, 3);
    maler.setPen(Qt::white);
    QFont f = maler.font();
    // The size is given in pixels, not points, because the tile is a fixed 16 by 16 pixels and the
    // letter has to fit at any screen resolution.
    f.setPixelSize(11);
    f.setBold(true);
    maler.setFont(f);
    maler.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, buchstaben[index]);
    return QIcon(bild);
}

}  // namespace

// Needs kanalseite_, gruppenseite_, the tab TS_Parameter and the lists of the parameter tab to
// exist already, since it dereferences and connects them.
void TForm1::ProgrammierseiteAnlegen() {
    // This object has to come first: gruppenparameter_ is constructed with its Auswahlbudget.
    programmierseite_ = std::make_unique<TProgrammierseite>(Konfiguration);
    gruppenparameter_ = std::make_unique<TGruppenparameter>(Konfiguration, GruppenPuffer, *kanalseite_,
                                                            gruppenseite_->GruppenParam,
                                                            programmierseite_->Auswahlbudget);

    auto* seite = new QHBoxLayout(Programmierung);
    auto* verfuegbar = SeitenBox(Programmierung, "GB_VerfuegbareParam", "Verf\xFCgbare Parameter");
    auto* verfuegbarLayout = new QVBoxLayout(verfuegbar);
    TV_Param = new QTreeWidget(verfuegbar);
    TV_Param->setObjectName("TV_Param");
    TV_Param->setHeaderHidden(true);
    verfuegbarLayout->addWidget(TV_Param, 1);
    B_ProgrammierbareParameterAnzeigen =
        SeitenKnopf(verfuegbar, "B_ProgrammierbareParameterAnzeigen", "Alle programmiebaren Parameter anzeigen");
    B_ProgGeraeteSuchen = SeitenKnopf(verfuegbar, "B_ProgGeraeteSuchen", "Programmierbare Ger\xE4te suchen");
    B_BusScanAbbruch = SeitenKnopf(verfuegbar, "B_BusScanAbbruch", "Suche abbrechen");
    verfuegbarLayout->addWidget(B_ProgrammierbareParameterAnzeigen);
    verfuegbarLayout->addWidget(B_ProgGeraeteSuchen);
    verfuegbarLayout->addWidget(B_BusScanAbbruch);
    seite->addWidget(verfuegbar, 1);

    auto* rechts = new QVBoxLayout;
    auto* bearbeiten = SeitenBox(Programmierung, "GB_ParamBearbeiten", "Programmierbarer Parameter bearbeiten");
    auto* form = new QVBoxLayout(bearbeiten);
    // Adds one row of label and edit field to the form and returns both, so that a caller can hide
    // the label together with its field. The label's object name is the field's with "L_" in
    // front: "E_BusAdr" gives "L_E_BusAdr".
    auto feld = [&](const char* name, const char* beschriftung) {
        auto* zeile = new QHBoxLayout;
        auto* l = new QLabel(ToQString(beschriftung), bearbeiten);
        l->setObjectName(QString("L_") + name);
        auto* e = new QLineEdit(bearbeiten);
        e->setObjectName(name);
        zeile->addWidget(l);
        zeile->addWidget(e, 1);
        form->addLayout(zeile);
        return std::pair{l, e};
    };
    E_Bezeichnung = feld("E_Bezeichnung", "Bezeichnung").second;
    // The limit is read from the text type's capacity, so changing it there needs no second change
    // here.
    E_Bezeichnung->setMaxLength(static_cast<int>(TKurzText<25>::Kapazitaet));
    E_Bezeichnung->setValidator(new T1252Pruefer(E_Bezeichnung));
    E_BusAdr = feld("E_BusAdr", "Bus-Adresse").second;
    // The labels are kept for these two rows because the whole row is hidden below, not just the
    // field.
    auto [lSw, eSw] = feld("E_SWNr", "SWNr");
    auto [lOff, eOff] = feld("E_Offset", "Offset");
    E_SWNr = eSw;
    E_Offset = eOff;
    // Hidden, yet still in use: ParamFelderSetzen writes both fields and ParamFelder reads them
    // back, so they carry SWNr and Offset from the chosen entry to Uebernehmen and Doppelklick.
    // Removing them would lose those values.
    for (QWidget* w : std::initializer_list<QWidget*>{lSw, eSw, lOff, eOff}) w->hide();
    for (QLineEdit* e : {E_SWNr, E_Offset}) {
        e->setReadOnly(true);
        QPalette p = e->palette();
        // Painting the base in the button colour makes the field look as read-only as it is.
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        e->setPalette(p);
    }
    L_Hinttext = SeitenBeschriftung(bearbeiten, "L_Hinttext");
    L_Hinttext->setWordWrap(true);
    form->addWidget(L_Hinttext, 1);
    rechts->addWidget(bearbeiten);

    auto* gewaehlt = SeitenBox(Programmierung, "GB_AusgewaehlteParam", "Ausgew\xE4hlte Parameter");
    auto* gewaehltLayout = new QVBoxLayout(gewaehlt);
    LB_SelectedParam = new QListWidget(gewaehlt);
    LB_SelectedParam->setObjectName("LB_SelectedParam");
    gewaehltLayout->addWidget(LB_SelectedParam, 1);
    auto* knoepfe = new QHBoxLayout;
    // The literal is split because a hex escape takes in all the hex digits that follow it:
    // written in one piece, the "be" of the word would become part of the escape.
    B_ProgParamUebernehmen = SeitenKnopf(gewaehlt, "B_ProgParamUebernehmen", "\xDC" "bernehmen");
    B_ProgParamEntfernen = SeitenKnopf(gewaehlt, "B_ProgParamEntfernen", "Entfernen");
    knoepfe->addWidget(B_ProgParamUebernehmen);
    knoepfe->addWidget(B_ProgParamEntfernen);
    gewaehltLayout->addLayout(knoepfe);
    B_AuswahlUebernehmen = SeitenKnopf(gewaehlt, "B_AuswahlUebernehmen", "Ausgew\xE4hlte Parameter \xFC" "bernehmen");
    gewaehltLayout->addWidget(B_AuswahlUebernehmen);
    rechts->addWidget(gewaehlt, 1);
    seite->addLayout(rechts, 1);

    // The group page's parameter tab leads here.
    B_ParameterErmitteln = SeitenKnopf(TS_Parameter, "B_ParameterErmitteln", "Parameter zuf\xFCgen / bearbeiten");
    B_Parameterloeschen = SeitenKnopf(TS_Parameter, "B_Parameterloeschen", "Parameter l\xF6schen");
    // The buttons are placed only when the tab has a box layout, as a nested row cannot be added
    // this way to another kind of layout.
    if (auto* l = qobject_cast<QBoxLayout*>(TS_Parameter->layout())) {
        auto* zeile = new QHBoxLayout;
        zeile->addWidget(B_ParameterErmitteln);
        zeile->addWidget(B_Parameterloeschen);
        l->addLayout(zeile);
    }

    connect(B_ParameterErmitteln, &QPushButton::clicked, this, [this] { B_ParameterErmittelnClick(); });
    connect(B_Parameterloeschen, &QPushButton::clicked, this, [this] { B_ParameterloeschenClick(); });
    connect(B_ProgrammierbareParameterAnzeigen, &QPushButton::clicked, this,
            [this] { B_ProgrammierbareParameterAnzeigenClick(); });
    connect(B_ProgGeraeteSuchen, &QPushButton::clicked, this, [this] { B_ProgGeraeteSuchenClick(); });
    connect(B_BusScanAbbruch, &QPushButton::clicked, this, [this] { B_BusScanAbbruchClick(); });
    connect(B_ProgParamUebernehmen, &QPushButton::clicked, this, [this] { B_ProgParamUebernehmenClick(); });
    connect(B_ProgParamEntfernen, &QPushButton::clicked, this, [this] { B_ProgParamEntfernenClick(); });
    connect(B_AuswahlUebernehmen, &QPushButton::clicked, this, [this] { B_AuswahlUebernehmenClick(); });
    // Follows the current item, so moving through the tree with the cursor keys fills the edit
    // fields just as a click does.
    connect(TV_Param, &QTreeWidget::currentItemChanged, this, [this] { TV_ParamChange(); });
    // Needed besides the focus handling: a click into a tree that already has the focus raises no
    // new focus event, and the list selection would survive it.
    connect(TV_Param, &QTreeWidget::itemClicked, this, [this] { AuswahlLoeschen(LB_SelectedParam); });
    connect(TV_Param, &QTreeWidget::itemDoubleClicked, this, [this] { TV_ParamDblClick(); });
    connect(LB_SelectedParam, &QListWidget::itemClicked, this, [this] { LB_SelectedParamClick(); });
    connect(Seiten, &QTabWidget::currentChanged, this, [this] {
        if (Seiten->currentWidget() == Programmierung) ProgrammierungEnter();
    });
    // Return and Enter do the same as a double click. Returning true consumes the key, so the tree
    // does not react to it a second time.
    Filtern(TV_Param, [this](QEvent* e) {
        if (e->type() == QEvent::FocusIn) TV_ParamEnter();
        if (!Eingabe(e)) return false;
        TV_ParamDblClick();
        return true;
    });
    // Delete in the selection list is a shortcut for the remove button.
    Filtern(LB_SelectedParam, [this](QEvent* e) {
        if (!Taste(e, Qt::Key_Delete)) return false;
        B_ProgParamEntfernenClick();
        return true;
    });
    for (QLineEdit* e : {E_BusAdr, E_SWNr, E_Offset}) {
        Filtern(e, [](QEvent* ev) {
            if (ev->type() != QEvent::KeyPress) return false;
            // The test is on the text the key produces: "a" is printable and no digit, so it is
            // swallowed, while "7" passes and a backspace passes because it is not printable.
            const QString t = static_cast<QKeyEvent*>(ev)->text();
            // Only digits and the backspace; keys without a character (cursor, Enter) go on.
            return t.size() == 1 && t[0].isPrint() && !(t[0] >= QChar('0') && t[0] <= QChar('9'));
        });
    }
    for (QLineEdit* e : {E_Bezeichnung, E_BusAdr, E_SWNr, E_Offset}) {
        Filtern(e, [this](QEvent* ev) {
            if (!Eingabe(ev)) return false;
            // A description of blanks alone counts as empty. The key is then consumed without
            // effect, so Enter never stores an entry that has no name.
            if (!Trimmen(FromQString(E_Bezeichnung->text())).empty()) {
                B_ProgParamUebernehmenClick();
                // Moves the focus out of the fields once the entry was handed over, to the list
                // that shows the result.
                LB_SelectedParam->setFocus();
            }
            return true;
        });
    }

    // The group page's parameter tab.
    connect(LB_ProgParam, &QListWidget::itemClicked, this, [this] { LB_ProgParamClick(); });
    connect(LB_GruppenParam, &QListWidget::itemClicked, this, [this] { LB_GruppenParamClick(); });
    connect(B_GruppenParamUebernehmen, &QPushButton::clicked, this, [this] { B_GruppenParamUebernehmenClick(); });
    connect(B_ParamInGruppeEntfernen, &QPushButton::clicked, this, [this] { B_ParamInGruppeEntfernenClick(); });
    Filtern(LB_ProgParam, [this](QEvent* e) {
        if (e->type() == QEvent::FocusIn) LB_ProgParamEnter();
        // Delete means different things in the two lists: here the parameter itself is deleted, in
        // LB_GruppenParam it is merely taken out of the group.
        if (!Taste(e, Qt::Key_Delete)) return false;
        B_ParameterloeschenClick();
        return true;
    });
    Filtern(LB_GruppenParam, [this](QEvent* e) {
        if (e->type() == QEvent::FocusIn) LB_GruppenParamEnter();
        if (!Taste(e, Qt::Key_Delete)) return false;
        B_ParamInGruppeEntfernenClick();
        return true;
    });
    // WertTaste answers whether the key is used up. False lets the edit field handle it in the
    // normal way, which covers cursor keys and accepted characters.
    Filtern(E_Wert, [this](QEvent* e) {
        if (e->type() != QEvent::KeyPress) return false;
        return WertTaste(static_cast<QKeyEvent*>(e));
    });
}

// ---------------------------------------------------------------------------------------------------
// The programming page

const TObj_ParamInfo* TForm1::GewaehlterKnoten() const {
    // The result is null when nothing is current, and also for a node that was built without an
    // Info pointer. The pointer belongs to the model and must not be kept beyond the next rebuild
    // of the tree.
    const QTreeWidgetItem* item = TV_Param->currentItem();
    if (item == nullptr) return nullptr;
    return static_cast<const TObj_ParamInfo*>(item->data(0, Qt::UserRole).value<void*>());
}

void TForm1::BaumZeigen() {
    // Clearing the tree changes its current item. With the signals blocked TV_ParamChange does not
    // run, so the edit fields keep their contents across a rebuild.
    const QSignalBlocker sperre(TV_Param);
    TV_Param->clear();
    // The lambda calls itself for the children, which needs a named std::function that it can
    // capture by reference. Parents are created before their children, so the rows appear in the
    // order of the model.
    std::function<void(QTreeWidgetItem*, const TParamKnoten&)> anhaengen = [&](QTreeWidgetItem* oben,
                                                                              const TParamKnoten& k) {
        auto* item = oben ? new QTreeWidgetItem(oben) : new QTreeWidgetItem(TV_Param);
        item->setText(0, ToQString(k.Text));
        item->setIcon(0, Geraetebild(k.Bild));
        // The variant holds a plain void pointer, hence the const_cast. GewaehlterKnoten turns it
        // back into a pointer to const, so nothing is written through it.
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(const_cast<TObj_ParamInfo*>(k.Info))));
        for (const TParamKnoten& kind : k.Kinder) anhaengen(item, kind);
    };
    for (const TParamKnoten& k : programmierseite_->Baum) {
        anhaengen(nullptr, k);
        // Each root is shown as soon as it is there.
        TV_Param->repaint();
    }
}

// Pass -1 for no selected row. The texts are taken in the order of Auswahl, which keeps row i
// equal to Auswahl[i], as LB_SelectedParamClick relies on.
void TForm1::AuswahlZeigen(int auswahl) {
    std::vector<std::string> texte;
    for (const TParameterEintrag& e : programmierseite_->Auswahl) texte.push_back(e.Text);
    ListeSpiegeln(LB_SelectedParam, texte, auswahl);
}

void TForm1::ParamFelderSetzen(const TParamFelder& f) {
    E_Bezeichnung->setText(ToQString(f.Bezeichnung));
    E_BusAdr->setText(ToQString(f.BusAdr));
    E_SWNr->setText(ToQString(f.SWNr));
    E_Offset->setText(ToQString(f.Offset));
    L_Hinttext->setText(ToQString(f.Hinweis));
}

// The counterpart of ParamFelderSetzen, except that Hinweis stays empty: the hint is display text
// and no input.
TParamFelder TForm1::ParamFelder() const {
    TParamFelder f;
    f.Bezeichnung = FromQString(E_Bezeichnung->text());
    f.BusAdr = FromQString(E_BusAdr->text());
    f.SWNr = FromQString(E_SWNr->text());
    f.Offset = FromQString(E_Offset->text());
    return f;
}

void TForm1::B_ParameterErmittelnClick() {
    // A group being edited is stored or dropped first: the way back loads the group page anew.
    if (!OffeneAenderungenAblegen(B_ParameterErmitteln)) return;
    TProgrammierseite& p = *programmierseite_;
    // The page's state is prepared before the page comes to the front and its list is mirrored.
    p.Betreten();
    SeiteZeigen(Programmierung);
    AuswahlZeigen(-1);
    // Without a connection the name is an empty string, so the pointer is never dereferenced when
    // null.
    const std::string verbindung = Kommunikation ? Kommunikation->Dateiname() : std::string();
    // A tree that may be kept ends the method here and saves a new bus search. Otherwise the tree
    // is filled from the bus when the controller is online, and with all programmable parameters
    // when it is not.
    if (p.BaumBehalten(Kommunikation != nullptr, verbindung, Einstellungen.krbbusadr)) return;
    if (GeraetOnline) B_ProgGeraeteSuchenClick();
    else B_ProgrammierbareParameterAnzeigenClick();
}

// Just brings the page to the front. Unlike B_ParameterErmittelnClick it neither calls Betreten
// nor refills the tree.
void TForm1::B_ProgrammierungClick() {
    if (!OffeneAenderungenAblegen(nullptr)) return;
    SeiteZeigen(Programmierung);
}

// Called through the tab widget's currentChanged signal, so it covers each way of reaching the
// page.
void TForm1::ProgrammierungEnter() { SeitenknoepfeLoesen(); }

void TForm1::B_ProgrammierbareParameterAnzeigenClick() {
    programmierseite_->AlleAnzeigen();
    BaumZeigen();
}

void TForm1::B_ProgGeraeteSuchenClick() {
    // The search asks the bus through the controller (the button is greyed offline from the next tick).
    if (NichtVerbundenMelden()) return;
    TProgrammierseite& p = *programmierseite_;
    // Must be reset before the search: the flag is shared with the bus scan, and a cancel left
    // over from an earlier click would otherwise still be set.
    Abbruch = false;
    // Records the connection and the bus address this search belongs to. B_ParameterErmittelnClick
    // hands the same pair to BaumBehalten when the page is opened again.
    p.SuchVerbindungsname = Kommunikation ? Kommunikation->Dateiname() : std::string();
    p.SuchBusadresse = Einstellungen.krbbusadr;
    // The tree and the two buttons that refill it are locked while the search runs. The cancel
    // button stays enabled, since its click is what sets Abbruch.
    TV_Param->setEnabled(false);
    B_ProgGeraeteSuchen->setEnabled(false);
    B_ProgrammierbareParameterAnzeigen->setEnabled(false);
    Timer1->stop();
    // The model's tree is emptied and shown empty before the search starts, so no item on the
    // screen still points at a node that has gone.
    p.BaumLeeren();
    p.BaumHaeltKopien = true;
    BaumZeigen();
    BusGeraete.Statusmeldung = [this](const std::string& text) {
        Panels[0]->setText(ToQString(text));
        // The search runs inside this click handler, so the text is painted at once instead of
        // waiting for the event loop.
        Panels[0]->repaint();
    };
    const int gefunden = BusGeraete.Suchen();
    // A negative result leaves the tree empty. Zero is a valid result and is shown like any other.
    if (gefunden >= 0) {
        p.GeraeteAnzeigen(BusGeraete.Geraete);
        BaumZeigen();
    }
    // Reached with and without a result. A return added between the locking and this point would
    // leave the timer stopped and the page locked.
    Timer1->start();
    B_ProgGeraeteSuchen->setEnabled(true);
    B_ProgrammierbareParameterAnzeigen->setEnabled(true);
    TV_Param->setEnabled(true);
}

// Sets a flag and does no more; the search itself and the restoring of the buttons run in
// B_ProgGeraeteSuchenClick.
void TForm1::B_BusScanAbbruchClick() { Abbruch = true; }

void TForm1::TV_ParamChange() { ParamFelderSetzen(programmierseite_->KnotenFelder(GewaehlterKnoten())); }

// Entering the tree makes its node the subject again: the list selection goes, and the fields
// change from the list entry's values to those of the current node. With no current node they stay
// as they are.
void TForm1::TV_ParamEnter() {
    AuswahlLoeschen(LB_SelectedParam);
    if (TV_Param->currentItem() != nullptr) TV_ParamChange();
}

// Serves the double click and the Enter key. The list is mirrored only when Doppelklick reports a
// change, and a row that was selected before stays selected.
void TForm1::TV_ParamDblClick() {
    // The new item is appended without being selected, so that the next "Übernehmen" adds again.
    if (programmierseite_->Doppelklick(GewaehlterKnoten(), ParamFelder())) AuswahlZeigen(Gewaehlt(LB_SelectedParam));
}

void TForm1::B_ProgParamUebernehmenClick() {
    // Decides the mode: with -1 the fields become a new entry for the current node, with a row
    // number they update that entry. The same number is used afterwards to restore the selection.
    const int gewaehlt = Gewaehlt(LB_SelectedParam);
    const auto u = programmierseite_->Uebernehmen(ParamFelder(), gewaehlt, GewaehlterKnoten());
    // Fokus holds the object name of the field the user should go to; any other value leaves the
    // focus where it is.
    if (u.Fokus == "E_BusAdr") E_BusAdr->setFocus();
    if (u.Fokus == "E_SWNr") E_SWNr->setFocus();
    // An added item stays unselected; an updated one stays selected.
    if (u.Geaendert) AuswahlZeigen(gewaehlt);
}

void TForm1::LB_SelectedParamClick() {
    const int i = Gewaehlt(LB_SelectedParam);
    if (i < 0) {
        LB_SelectedParam->setToolTip(QString());
        return;
    }
    // Stays empty offline. The device is asked for its identification only while GeraetOnline is
    // set, and both calls below get the empty text otherwise.
    std::string kennung;
    if (GeraetOnline) programmierseite_->Auswahl[static_cast<std::size_t>(i)].Info->GeraetekennungLesen(kennung);
    LB_SelectedParam->setToolTip(ToQString(programmierseite_->AuswahlHinweis(i, kennung)));
    ParamFelderSetzen(programmierseite_->AuswahlFelder(i, kennung));
}

void TForm1::B_ProgParamEntfernenClick() {
    // The result is the row to select next. -2 means nothing was removed, -1 that no row is to be
    // selected, and anything from 0 on is a row of the shortened list.
    const int naechste = programmierseite_->Entfernen(Gewaehlt(LB_SelectedParam));
    if (naechste == -2) return;
    AuswahlZeigen(naechste);
    LB_SelectedParam->setFocus();
    if (naechste >= 0) {
        // Called by hand because itemClicked comes from the mouse alone: selecting a row from code
        // would leave the fields showing the removed entry.
        LB_SelectedParamClick();
    } else {
        ParamFelderSetzen({});
    }
}

void TForm1::B_AuswahlUebernehmenClick() {
    programmierseite_->AuswahlUebernehmen();
    // Checking the button from code emits no clicked signal, so its handler is called explicitly
    // in the next step.
    B_Gruppe->setChecked(true);
    B_GruppeClick(B_Gruppe);
    // A shown monitor lists the new channels.
    if (paramMonitor_ && paramMonitor_->isVisible()) {
        // Closing and showing again makes the window go through its opening once more, with the
        // new channels in place.
        paramMonitor_->close();
        paramMonitor_->show();
    }
}

// Asks only when this page is in front and has unsaved changes. Both answers return true, so the
// caller is not held back: Yes takes the same path as the button, No clears the changed flag and
// leaves Auswahl itself untouched.
bool TForm1::AuswahlAblegen() {
    if (Seiten->currentWidget() != Programmierung || !EinstellungenGeaendert) return true;
    if (MsgDlg.Zeigen(Sprache.Uebersetzen("Wollen Sie die ge\xE4nderten Einstellungen \xFC" "bernehmen?"),
                      mtInformation, 0, mbYes | mbNo) == idYes) {
        B_AuswahlUebernehmenClick();
    } else {
        EinstellungenGeaendert = false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The parameter tab of the group page

void TForm1::ParameterwahlZeigen(const TParameterwahl& w) {
    P_SelectedParam->setText(ToQString(w.Bezeichnung));
    L_Einheit->setText(ToQString(w.Einheit));
    // The value, its label and its unit appear and disappear together, as some parameters have no
    // value to enter.
    for (QWidget* x : std::initializer_list<QWidget*>{E_Wert, L_Wert, L_Einheit}) x->setVisible(w.WertSichtbar);
    E_Wert->setText(ToQString(w.Wert));
    E_Wert->setToolTip(ToQString(w.WertHinweis));
    // isVisible is also false while the surrounding tab is hidden, so the focus is not pulled to a
    // page the user does not see.
    if (E_Wert->isVisible()) E_Wert->setFocus();
}

void TForm1::LB_ProgParamClick() {
    const int i = Gewaehlt(LB_ProgParam);
    if (i < 0) return;
    // The two lists of this tab exclude each other. B_GruppenParamUebernehmenClick reads both
    // rows, and a stale one here would turn adding into updating.
    AuswahlLoeschen(LB_GruppenParam);
    std::string kennung;
    if (GeraetOnline) kanalseite_->ProgParam[static_cast<std::size_t>(i)].Info->GeraetekennungLesen(kennung);
    // The row indexes ProgParam directly, and kennung is empty when the controller is offline.
    const TParameterwahl w = gruppenparameter_->ProgParamWaehlen(i, kennung);
    LB_ProgParam->setToolTip(ToQString(w.ListenHinweis));
    ParameterwahlZeigen(w);
}

void TForm1::LB_GruppenParamClick() {
    AuswahlLoeschen(LB_ProgParam);
    // The hint described the parameter that was selected there, and that selection has just been
    // cleared.
    LB_ProgParam->setToolTip(QString());
    const int i = Gewaehlt(LB_GruppenParam);
    if (i < 0) return;
    std::string kennung;
    if (GeraetOnline) gruppenseite_->GruppenParam[static_cast<std::size_t>(i)].Info->GeraetekennungLesen(kennung);
    ParameterwahlZeigen(gruppenparameter_->GruppenParamWaehlen(i, kennung));
}

void TForm1::LB_GruppenParamEnter() {
    AuswahlLoeschen(LB_ProgParam);
    // The handler of the tab change is called in either case, so it also runs when the tab was
    // already in front.
    if (PC_Kanaele_Param->currentWidget() != TS_Parameter) PC_Kanaele_Param->setCurrentWidget(TS_Parameter);
    PC_Kanaele_ParamChange();
}

void TForm1::LB_ProgParamEnter() { AuswahlLoeschen(LB_GruppenParam); }

// Filters a key press meant for the value field. True means the key is used up, false hands it on
// to the field.
bool TForm1::WertTaste(QKeyEvent* event) {
    if (IstEingabetaste(event)) {
        B_GruppenParamUebernehmenClick();
        return true;
    }
    const QString text = event->text();
    // Keys without a single character, such as the cursor keys, pass unfiltered. Backspace is let
    // into the check although it is not printable.
    if (text.size() != 1 || !(text[0].isPrint() || text[0] == QChar('\b'))) return false;
    const std::string zeichen = FromQString(text);
    const char taste = zeichen.empty() ? '\0' : zeichen[0];
    // Three outcomes: a zero character rejects the key, the same character lets the field insert
    // it itself, and a different one is inserted in place of what was typed.
    const char neu = WertTasteFiltern(taste, gruppenparameter_->ErlaubteZeichen);
    if (neu == '\0') return true;
    if (neu == taste) return false;
    // insert works at the cursor and replaces marked text, just as typing the character would.
    E_Wert->insert(ToQString(std::string(1, neu)));
    return true;
}

void TForm1::B_GruppenParamUebernehmenClick() {
    // A row in the group list means its value is changed, a row in the parameter list means it is
    // added to the group. Both are passed on, with -1 for the one not selected.
    const int g = Gewaehlt(LB_GruppenParam), p = Gewaehlt(LB_ProgParam);
    if (g < 0 && p < 0) return;
    const int item = gruppenparameter_->InGruppeUebernehmen(p, g, FromQString(E_Wert->text()));
    if (item < 0) return;
    std::vector<std::string> texte;
    for (const TParameterEintrag& e : gruppenseite_->GruppenParam) texte.push_back(e.Text);
    // An updated entry stays selected for further changes. After an addition no group row is
    // selected, so the next press adds again instead of overwriting the new entry.
    ListeSpiegeln(LB_GruppenParam, texte, g >= 0 ? item : -1);
    ZaehlerZeigen();
}

void TForm1::B_ParamInGruppeEntfernenClick() {
    if (gruppenparameter_->AusGruppeEntfernen(Gewaehlt(LB_GruppenParam))) {
        std::vector<std::string> texte;
        for (const TParameterEintrag& e : gruppenseite_->GruppenParam) texte.push_back(e.Text);
        ListeSpiegeln(LB_GruppenParam, texte, -1);
        ZaehlerZeigen();
    }
    // Checked outside the branch above, so the display is also emptied when the button was pressed
    // with nothing selected.
    if (Gewaehlt(LB_GruppenParam) < 0) {
        P_SelectedParam->clear();
        E_Wert->clear();
        L_Einheit->clear();
    }
}

void TForm1::B_ParameterloeschenClick() {
    // Uses the same results as Entfernen on the programming page: -2 for no change, -1 for no row
    // to select, otherwise the next row.
    const int naechste = gruppenparameter_->ParameterLoeschen(Gewaehlt(LB_ProgParam));
    if (naechste != -2) {
        // The channel table shrank: the group editor's copies of the stored groups follow.
        gruppenseite_->KanaeleNeuNummeriert();
        std::vector<std::string> texte;
        for (const TParameterEintrag& e : kanalseite_->ProgParam) texte.push_back(e.Text);
        ListeSpiegeln(LB_ProgParam, texte, naechste);
        LB_ProgParam->setFocus();
        if (naechste >= 0) LB_ProgParamClick();
        else P_SelectedParam->clear();
        ZaehlerZeigen();
    }
    // With no row left there is nothing for the hint to describe. This also runs when nothing was
    // deleted.
    if (LB_ProgParam->count() == 0) LB_ProgParam->setToolTip(QString());
}
