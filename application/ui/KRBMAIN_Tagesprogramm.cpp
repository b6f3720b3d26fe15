// The day-program page of the main window. The logic lies in TTagesprogrammseite; the widgets here
// mirror its state and hand it the user's keys, clicks and focus changes.

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Seitenhilfen.h"
#include "Tagesprogrammseite.h"
#include "obj_msgdlg.h"
#include "qt_text.h"
#include "schltinf.h"

namespace {

// Keeps the order of the entries, so row n of a list widget stands for entry n of the vector. The
// selection indexes exchanged between widgets and logic rest on that. An empty vector gives an
// empty list.
std::vector<std::string> Texte(const std::vector<TSchaltvorgangEintrag>& liste) {
    std::vector<std::string> texte;
    texte.reserve(liste.size());
    for (const auto& e : liste) texte.push_back(e.Text);
    return texte;
}

}  // namespace

// Builds the page and must run before the other methods here, since they use tagesprogrammseite_
// and the widgets without checking for null. M_Konfiguration, B_Tagesprogramm and the page widget
// Tagesprogramm have to exist already.
void TForm1::TagesprogrammseiteAnlegen() {
    tagesprogrammseite_ = std::make_unique<TTagesprogrammseite>(Konfiguration);

    M_Tagesprogrammdefinieren = M_Konfiguration->addAction(ToQString("&Tagesprogramm definieren"));
    M_Tagesprogrammdefinieren->setObjectName("M_Tagesprogrammdefinieren");
    // The menu entry goes through its own handler, which also marks the tool button, and then
    // takes the same path as a click on that button.
    connect(M_Tagesprogrammdefinieren, &QAction::triggered, this, [this] { M_TagesprogrammdefinierenClick(); });
    connect(B_Tagesprogramm, &QToolButton::clicked, this, [this] { B_TagesprogrammClick(B_Tagesprogramm); });

    auto* seite = new QHBoxLayout(Tagesprogramm);

    // The day program being edited.
    auto* links = new QVBoxLayout;
    auto* namensBox = SeitenBox(Tagesprogramm, "GB_Tagesprogrammname", "Tagesprogrammname");
    auto* namensLayout = new QVBoxLayout(namensBox);
    E_Tagesprogrammname = new QLineEdit(namensBox);
    E_Tagesprogrammname->setObjectName("E_Tagesprogrammname");
    // QLineEdit does not take ownership of a validator. Making the field its parent has it deleted
    // together with the field.
    E_Tagesprogrammname->setValidator(new T1252Pruefer(E_Tagesprogrammname));
    namensLayout->addWidget(E_Tagesprogrammname);
    links->addWidget(namensBox);
    auto* tagBox = SeitenBox(Tagesprogramm, "GB_TagesSchaltvorgaenge", "Schaltvorg\xE4nge w\xE4hrend des Tages");
    auto* tagLayout = new QVBoxLayout(tagBox);
    LB_Schaltvorgaenge_am_Tag = new QListWidget(tagBox);
    LB_Schaltvorgaenge_am_Tag->setObjectName("LB_Schaltvorgaenge_am_Tag");
    tagLayout->addWidget(LB_Schaltvorgaenge_am_Tag, 1);
    L_AnzahlSchaltvorgaengeAmTag = SeitenBeschriftung(tagBox, "L_AnzahlSchaltvorgaengeAmTag");
    tagLayout->addWidget(L_AnzahlSchaltvorgaengeAmTag);
    B_entferne_Schaltvorgang = SeitenKnopf(tagBox, "B_entferne_Schaltvorgang", "Schaltvorgang entfernen");
    B_Kanaele_zeigen = SeitenKnopf(tagBox, "B_Kanaele_zeigen", "Kan\xE4le anzeigen");
    B_TagesProgAblegen = SeitenKnopf(tagBox, "B_TagesProgAblegen", "Tagesprogramm ablegen");
    tagLayout->addWidget(B_entferne_Schaltvorgang);
    tagLayout->addWidget(B_Kanaele_zeigen);
    tagLayout->addWidget(B_TagesProgAblegen);
    links->addWidget(tagBox, 1);
    B_TagesprogrammCLR = SeitenKnopf(Tagesprogramm, "B_TagesprogrammCLR", "CLR ");
    links->addWidget(B_TagesprogrammCLR, 0, Qt::AlignLeft);
    // The stretch factors 3, 3 and 2 share out the width of the three columns: of 800 free pixels
    // about 300, 300 and 200, as far as the minimum sizes allow.
    seite->addLayout(links, 3);

    // The stored operations.
    auto* vorgangBox = SeitenBox(Tagesprogramm, "GB_Schaltvorgaenge2", "Definierte Schaltvorg\xE4nge");
    auto* vorgangLayout = new QVBoxLayout(vorgangBox);
    LB_defSchaltvorgaenge = new QListWidget(vorgangBox);
    LB_defSchaltvorgaenge->setObjectName("LB_defSchaltvorgaenge");
    vorgangLayout->addWidget(LB_defSchaltvorgaenge, 1);
    // The caption is split after \xFC because "b" and "e" are hex digits: in one piece the escape
    // would run on as \xFCbe, which does not fit a char.
    B_SchaltvorgangUebernehmen =
        SeitenKnopf(vorgangBox, "B_SchaltvorgangUebernehmen", "<< Schaltvorgang \xFC" "bernehmen");
    vorgangLayout->addWidget(B_SchaltvorgangUebernehmen);
    seite->addWidget(vorgangBox, 3);

    // The stored day programs.
    auto* tageBox = SeitenBox(Tagesprogramm, "GB_Tagesprogr", "Definierte Tagesprogramme");
    auto* tageLayout = new QVBoxLayout(tageBox);
    LB_Tagesprogramme = new QListWidget(tageBox);
    LB_Tagesprogramme->setObjectName("LB_Tagesprogramme");
    tageLayout->addWidget(LB_Tagesprogramme, 1);
    L_AnzahlTagesprogramme = SeitenBeschriftung(tageBox, "L_AnzahlTagesprogramme");
    tageLayout->addWidget(L_AnzahlTagesprogramme);
    B_Tagesprogramm_entfernen = SeitenKnopf(tageBox, "B_Tagesprogramm_entfernen", "Tagesprogramm entfernen");
    tageLayout->addWidget(B_Tagesprogramm_entfernen);
    seite->addWidget(tageBox, 2);

    // Events.
    connect(E_Tagesprogrammname, &QLineEdit::textEdited, this, [this] { E_TagesprogrammnameChange(); });
    connect(B_TagesProgAblegen, &QPushButton::clicked, this, [this] { B_TagesProgAblegenClick(); });
    connect(B_SchaltvorgangUebernehmen, &QPushButton::clicked, this, [this] { B_SchaltvorgangUebernehmenClick(); });
    connect(B_entferne_Schaltvorgang, &QPushButton::clicked, this, [this] { B_entferne_SchaltvorgangClick(); });
    connect(B_Tagesprogramm_entfernen, &QPushButton::clicked, this, [this] { B_Tagesprogramm_entfernenClick(); });
    connect(B_TagesprogrammCLR, &QPushButton::clicked, this, [this] { B_TagesprogrammCLRClick(); });
    connect(B_Kanaele_zeigen, &QPushButton::clicked, this, [this] { B_Kanaele_zeigenClick(); });
    EintragslisteVerbinden(
        LB_Tagesprogramme, spiegeln_, tagesKlick_, [this] { LB_TagesprogrammeClick(); },
        [this] { B_Tagesprogramm_entfernenClick(); });
    // Selecting a row here just records its index in the logic. The list already shows the
    // selection, so no mirroring follows, unlike a choice among the stored day programs, which has
    // its own handler.
    AuswahllisteVerbinden(
        LB_defSchaltvorgaenge, spiegeln_, [this](int zeile) { tagesprogrammseite_->DefAuswahl = zeile; },
        [this] { B_SchaltvorgangUebernehmenClick(); });
    AuswahllisteVerbinden(
        LB_Schaltvorgaenge_am_Tag, spiegeln_, [this](int zeile) { tagesprogrammseite_->AmTagAuswahl = zeile; },
        [this] { B_entferne_SchaltvorgangClick(); });
    // itemClicked also comes for a click on the row that is already current, where the selection
    // does not change.
    connect(LB_Schaltvorgaenge_am_Tag, &QListWidget::itemClicked, this,
            [this](QListWidgetItem*) { LB_Schaltvorgaenge_am_TagClick(); });
    auto* filter = new TEreignisfilter(this, [this](QObject* o, QEvent* e) {
        if (e->type() == QEvent::MouseButtonPress) {
            // An event filter runs before the watched widget gets the event, so the flag is
            // already cleared when the list handles this press.
            if (o == LB_Tagesprogramme->viewport()) tagesKlick_ = false;
            if (o == LB_Schaltvorgaenge_am_Tag->viewport()) {
                auto* maus = static_cast<QMouseEvent*>(e);
                if (maus->button() == Qt::RightButton) {
                    // The right button selects the item under it first.
                    const int zeile = LB_Schaltvorgaenge_am_Tag->indexAt(maus->position().toPoint()).row();
                    // Below the last item indexAt gives an invalid index with row -1. The current
                    // row then stays, and the handler works with the earlier selection.
                    if (zeile >= 0) LB_Schaltvorgaenge_am_Tag->setCurrentRow(zeile);
                    LB_Schaltvorgaenge_am_TagMouseDown(Qt::RightButton);
                    // Returning true keeps the right press from the list, which has had its row
                    // set above. Other presses return false and take their normal course.
                    return true;
                }
            }
            return false;
        }
        // The type check makes the cast to QKeyEvent valid. Keys seen at a viewport match no
        // widget in TagesprogrammTaste and pass through.
        if (e->type() != QEvent::KeyPress) return false;
        return TagesprogrammTaste(o, static_cast<QKeyEvent*>(e));
    });
    // Mouse presses arrive at a list's viewport, key presses at the list itself, so a list that
    // needs both is watched twice. LB_defSchaltvorgaenge needs keys only.
    for (QObject* o : std::initializer_list<QObject*>{E_Tagesprogrammname, LB_Tagesprogramme, LB_defSchaltvorgaenge,
                                                      LB_Schaltvorgaenge_am_Tag, LB_Tagesprogramme->viewport(),
                                                      LB_Schaltvorgaenge_am_Tag->viewport()})
        o->installEventFilter(filter);
}

// Maps keys to the same handlers the buttons call. True means the key is used up and the widget
// does not see it; false leaves it to the widget, such as Delete in the name field, which goes on
// deleting text.
bool TForm1::TagesprogrammTaste(QObject* watched, QKeyEvent* event) {
    const bool eingabe = IstEingabetaste(event), entf = event->key() == Qt::Key_Delete;
    if (watched == E_Tagesprogrammname && eingabe) {
        B_TagesProgAblegenClick();
        return true;
    }
    if (watched == LB_Schaltvorgaenge_am_Tag && (eingabe || entf)) {
        // In this list the two keys differ in reach: Enter files the whole day program, while
        // Delete takes out the selected operation.
        if (eingabe) B_TagesProgAblegenClick();
        else B_entferne_SchaltvorgangClick();
        return true;
    }
    if (watched == LB_defSchaltvorgaenge && eingabe) {
        B_SchaltvorgangUebernehmenClick();
        return true;
    }
    if (watched == LB_Tagesprogramme && entf) {
        B_Tagesprogramm_entfernenClick();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Mirror

void TForm1::TagesprogrammZeigen() {
    // The old value is kept and put back at the end instead of plain false, so a call made while
    // mirroring is already under way does not end the outer one early.
    const bool vorher = spiegeln_;
    spiegeln_ = true;
    TTagesprogrammseite& t = *tagesprogrammseite_;
    const QString name = ToQString(t.Name);
    // setText moves the cursor to the end and drops the undo history, so an unchanged name is left
    // alone. Otherwise a mirror run would disturb someone editing in the middle of the text.
    if (E_Tagesprogrammname->text() != name) E_Tagesprogrammname->setText(name);
    ListeSpiegeln(LB_Tagesprogramme, t.Tagesprogramme, t.Auswahl);
    ListeSpiegeln(LB_defSchaltvorgaenge, Texte(t.DefSchaltvorgaenge), t.DefAuswahl);
    ListeSpiegeln(LB_Schaltvorgaenge_am_Tag, Texte(t.AmTag), t.AmTagAuswahl);
    // The focus flags are requests from the logic, good for one time: cleared here, they do not
    // pull the focus back at the next mirroring. If both are set, the list below is served last
    // and gets it.
    if (t.NamenfeldFokus) {
        t.NamenfeldFokus = false;
        E_Tagesprogrammname->setFocus();
    }
    if (t.DefSchaltvorgaengeFokus) {
        t.DefSchaltvorgaengeFokus = false;
        LB_defSchaltvorgaenge->setFocus();
    }
    spiegeln_ = vorher;
    PlanZaehlerZeigen();
}

// ---------------------------------------------------------------------------------------------------
// Page entry

void TForm1::B_TagesprogrammClick(QObject* sender) {
    // Without a stored operation there is nothing to build a day program from, so the user is told
    // and led to the page for operations. This page is not loaded.
    if (SchaltvorgangAnzahl(Konfiguration) == 0) {
        // This text has no translation.
        MsgDlg.Zeigen("Es sind noch keine Schaltvorg\xE4nge definiert!", mtInformation, 0, mbOK);
        B_SchaltvorgangClick(sender);
        return;
    }
    // False ends the change of page: nothing is shown or loaded, and the state being edited stays
    // as it is.
    if (!OffeneAenderungenAblegen(sender)) return;
    SeiteZeigen(Tagesprogramm);
    TagesprogrammseiteLaden();
}

void TForm1::M_TagesprogrammdefinierenClick() {
    // setChecked does not emit clicked, so the page entry runs once, through the call below.
    B_Tagesprogramm->setChecked(true);
    B_TagesprogrammClick(M_Tagesprogrammdefinieren);
}

void TForm1::TagesprogrammseiteLaden() {
    // The logic changes first and the widgets are filled from it afterwards. The handlers below
    // that alter the lists keep this order, as mirroring earlier would show the old state.
    tagesprogrammseite_->Laden();
    TagesprogrammZeigen();
}

// ---------------------------------------------------------------------------------------------------
// Handlers

void TForm1::B_TagesProgAblegenClick() {
    // Whether the program was stored is not asked here; the mirror shows whatever state the logic
    // is left in, including a focus request.
    tagesprogrammseite_->Ablegen();
    TagesprogrammZeigen();
}

void TForm1::LB_TagesprogrammeClick() {
    KanalfensterSchliessen();
    tagesprogrammseite_->TagesprogrammGewaehlt(LB_Tagesprogramme->currentRow());
    TagesprogrammZeigen();
}

void TForm1::E_TagesprogrammnameChange() {
    // Goes from widget to logic without mirroring back, as the field already shows the text.
    tagesprogrammseite_->NameGeaendert(FromQString(E_Tagesprogrammname->text()));
}

void TForm1::B_SchaltvorgangUebernehmenClick() {
    KanalfensterSchliessen();
    // The row is read from the widget again, so the command works on what is highlighted at this
    // moment. With no current row it is -1, and the logic gets that value.
    tagesprogrammseite_->DefAuswahl = LB_defSchaltvorgaenge->currentRow();
    tagesprogrammseite_->SchaltvorgangUebernehmen();
    TagesprogrammZeigen();
}

void TForm1::B_entferne_SchaltvorgangClick() {
    KanalfensterSchliessen();
    tagesprogrammseite_->AmTagAuswahl = LB_Schaltvorgaenge_am_Tag->currentRow();
    tagesprogrammseite_->SchaltvorgangEntfernen();
    TagesprogrammZeigen();
}

void TForm1::B_Tagesprogramm_entfernenClick() {
    KanalfensterSchliessen();
    // As with the operations, the highlighted row counts at the moment of the command, whether it
    // came from the button or from Delete.
    tagesprogrammseite_->Auswahl = LB_Tagesprogramme->currentRow();
    tagesprogrammseite_->TagesprogrammEntfernen();
    TagesprogrammZeigen();
}

void TForm1::B_TagesprogrammCLRClick() {
    // Asked before clearing, because Leeren acts on the state that may still hold open changes. On
    // false nothing is cleared.
    if (!OffeneAenderungenAblegen(B_TagesprogrammCLR)) return;
    tagesprogrammseite_->Leeren();
    TagesprogrammZeigen();
    KanalfensterSchliessen();
}

void TForm1::B_Kanaele_zeigenClick() {
    tagesprogrammseite_->AmTagAuswahl = LB_Schaltvorgaenge_am_Tag->currentRow();
    // currentRow is -1 without a selection. Returning here means the number below is asked for
    // with a row chosen.
    if (tagesprogrammseite_->AmTagAuswahl < 0) {
        MsgDlg.Zeigen(Tx("Sie m\xFCssen zuerst einen Schaltvorgang in der Liste \"Schaltvorg\xE4nge w\xE4hrend des "
                         "Tages\" markieren"),
                      mtInformation, 0, mbOK);
        return;
    }
    const int32_t nummer = tagesprogrammseite_->GewaehlterSchaltvorgang();
    // The lookup can give null; then no channels are shown and no message appears.
    if (const TSchaltvorgang* sv = SchaltvorgangNr(static_cast<std::size_t>(nummer), Konfiguration))
        SchaltvorgangKanaeleAnzeigen(*sv);
}

void TForm1::LB_Schaltvorgaenge_am_TagClick() {
    // A plain click does not open the channel window, it just brings an open one up to date with
    // the clicked operation. Opening takes the button or the right mouse button.
    if (Form5 == nullptr || !Form5->isVisible()) return;
    B_Kanaele_zeigenClick();
    // Gives the focus back to the list after the display, so that arrow keys, Enter and Delete go
    // on working there.
    LB_Schaltvorgaenge_am_Tag->setFocus();
}

void TForm1::LB_Schaltvorgaenge_am_TagMouseDown(Qt::MouseButton button) {
    // Called from the event filter after the row under the pointer has been made current, so the
    // channels shown belong to that row.
    if (button == Qt::RightButton) B_Kanaele_zeigenClick();
}

void TForm1::TagesprogrammExit() { KanalfensterSchliessen(); }
