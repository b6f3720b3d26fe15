// The switching-operation page of the main window and the channel window it opens. The logic lies
// in TSchaltvorgangsseite; the widgets here mirror its state and hand it the user's keys, clicks
// and focus changes.

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Editorseiten.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Schaltvorgangsseite.h"
#include "Seitenhilfen.h"
#include "Tagesprogrammseite.h"
#include "Verbraucherliste.h"
#include "qt_text.h"
#include "schltinf.h"
#include "Zeitfeld.h"

namespace {

// The picker holds whole seconds of the day.
QTime ZeitAusTagesanteil(double anteil) {
    // Rounding is needed because most seconds have no exact binary fraction of a day. 0.5 gives
    // 43200, which is 12:00:00. 1.0 gives 86400, which addSecs would wrap to midnight; the clamp
    // makes it 23:59:59. Negative values become 00:00:00.
    const int sekunden = std::clamp(static_cast<int>(std::lround(anteil * 86400.0)), 0, 86399);
    return QTime(0, 0).addSecs(sekunden);
}

// The integer division drops milliseconds before the fraction is formed: 06:00:00 is 21600 seconds
// and gives 0.25. ZeitAusTagesanteil rounds back to the same second.
double TagesanteilAusZeit(const QTime& zeit) { return (zeit.msecsSinceStartOfDay() / 1000) / 86400.0; }

}  // namespace

// Creates the page's model first, then the widgets, and connects the signals last, so that the
// initial values set on the way reach no handler.
void TForm1::SchaltvorgangsseiteAnlegen() {
    schaltvorgangsseite_ = std::make_unique<TSchaltvorgangsseite>(Konfiguration);

    M_Schaltvorgangdefinieren = M_Konfiguration->addAction(ToQString("&Schaltvorgang definieren"));
    M_Schaltvorgangdefinieren->setObjectName("M_Schaltvorgangdefinieren");
    connect(M_Schaltvorgangdefinieren, &QAction::triggered, this, [this] { M_SchaltvorgangdefinierenClick(); });
    connect(B_Schaltvorgang, &QToolButton::clicked, this, [this] { B_SchaltvorgangClick(B_Schaltvorgang); });

    auto* seite = new QVBoxLayout(Schaltvorgang);
    // Created early but added to the page further down, below the row with the operation being
    // edited.
    auto* listen = new QHBoxLayout;

    // The operation being edited, above the lists.
    auto* links = new QHBoxLayout;
    // Name, time and action of the operation, each in a box of its own.
    auto* kopf = new QWidget(Schaltvorgang);
    kopf->setObjectName("P_Schaltvorgang");
    auto* kopfLayout = new QHBoxLayout(kopf);
    kopfLayout->setContentsMargins(0, 0, 0, 0);
    auto* namensBox = SeitenBox(kopf, "GB_SchaltvorgangsName", "Schaltvorgangsname");
    E_Schaltvorgang = new QLineEdit(namensBox);
    E_Schaltvorgang->setObjectName("E_Schaltvorgang");
    E_Schaltvorgang->setValidator(new T1252Pruefer(E_Schaltvorgang));
    // Room for a name of 40 characters.
    E_Schaltvorgang->setMinimumWidth(E_Schaltvorgang->fontMetrics().averageCharWidth() * 42);
    (new QVBoxLayout(namensBox))->addWidget(E_Schaltvorgang);
    auto* zeitBox = SeitenBox(kopf, "GB_Schaltzeit", "Uhrzeit");
    DT_Schaltvorgang = new QTimeEdit(zeitBox);
    DT_Schaltvorgang->setObjectName("DT_Schaltvorgang");
    DT_Schaltvorgang->setDisplayFormat("HH:mm:ss");
    ZeitfeldEinrichten(DT_Schaltvorgang);
    (new QVBoxLayout(zeitBox))->addWidget(DT_Schaltvorgang);
    auto* aktionBox = SeitenBox(kopf, "GB_Aktion", "Aktion");
    auto* aktionLayout = new QVBoxLayout(aktionBox);
    R_Gruppen = new QRadioButton(ToQString("Aktion ausf\xFChren"), aktionBox);
    R_Gruppen->setObjectName("R_Gruppen");
    // Matches the hidden profile box below: the page starts in group mode until
    // SchaltvorgangZeigen sets the mode from the model.
    R_Gruppen->setChecked(true);
    R_Profil = new QRadioButton(ToQString("Profil aktivieren"), aktionBox);
    R_Profil->setObjectName("R_Profil");
    aktionLayout->addWidget(R_Gruppen);
    aktionLayout->addWidget(R_Profil);
    kopfLayout->addWidget(namensBox);
    kopfLayout->addWidget(zeitBox);
    kopfLayout->addWidget(aktionBox);
    links->addWidget(kopf);
    GB_Profil = SeitenBox(Schaltvorgang, "GB_Profil", "Neues Profil");
    auto* profilLayout = new QHBoxLayout(GB_Profil);
    SE_Profil = new QSpinBox(GB_Profil);
    SE_Profil->setObjectName("SE_Profil");
    // The limits come from the model's class, so the spin box cannot deliver a profile outside
    // them.
    SE_Profil->setRange(TSchaltvorgangsseite::MinProfil, TSchaltvorgangsseite::MaxProfil);
    SE_Profil->setValue(1);
    // Each mode has its own store button, since the box with the other one is hidden in profile
    // mode. Both lead to the same handler.
    B_SchaltvorgangAblegen_Profil = SeitenKnopf(GB_Profil, "B_SchaltvorgangAblegen_Profil", "Schaltvorgang ablegen");
    profilLayout->addWidget(SE_Profil);
    profilLayout->addWidget(B_SchaltvorgangAblegen_Profil);
    GB_Profil->hide();
    links->addWidget(GB_Profil);
    B_SchaltvorgangCLR = SeitenKnopf(Schaltvorgang, "B_SchaltvorgangCLR", "CLR ");
    links->addWidget(B_SchaltvorgangCLR, 0, Qt::AlignBottom);
    links->addStretch();
    seite->addLayout(links);
    seite->addLayout(listen, 1);

    // The operation's groups.
    GB_GuppeInSchaltung = SeitenBox(Schaltvorgang, "GB_GuppeInSchaltung", "Aktion");
    auto* aktion = new QVBoxLayout(GB_GuppeInSchaltung);
    LB_GruppenInSchaltvorgang = new QListWidget(GB_GuppeInSchaltung);
    LB_GruppenInSchaltvorgang->setObjectName("LB_GruppenInSchaltvorgang");
    aktion->addWidget(LB_GruppenInSchaltvorgang, 1);
    L_AnzahlGruppenInSchaltvorgang = SeitenBeschriftung(GB_GuppeInSchaltung, "L_AnzahlGruppenInSchaltvorgang");
    aktion->addWidget(L_AnzahlGruppenInSchaltvorgang);
    B_Verbraucherliste = SeitenKnopf(GB_GuppeInSchaltung, "B_Verbraucherliste", "Kan\xE4le anzeigen");
    B_defGruppeEntfernen = SeitenKnopf(GB_GuppeInSchaltung, "B_defGruppeEntfernen", "Gruppe entfernen");
    B_SchaltvorgangAblegen = SeitenKnopf(GB_GuppeInSchaltung, "B_SchaltvorgangAblegen", "Schaltvorgang ablegen");
    aktion->addWidget(B_Verbraucherliste);
    aktion->addWidget(B_defGruppeEntfernen);
    aktion->addWidget(B_SchaltvorgangAblegen);
    listen->addWidget(GB_GuppeInSchaltung, 2);

    // The stored groups.
    GB_definierteGruppen = SeitenBox(Schaltvorgang, "GB_definierteGruppen", "Definierte Gruppen");
    auto* gruppen = new QVBoxLayout(GB_definierteGruppen);
    LB_defGruppen = new QListWidget(GB_definierteGruppen);
    LB_defGruppen->setObjectName("LB_defGruppen");
    gruppen->addWidget(LB_defGruppen, 1);
    B_GruppeUebernehmen = SeitenKnopf(GB_definierteGruppen, "B_GruppeUebernehmen", "<< Gruppe \xFC" "bernehmen");
    gruppen->addWidget(B_GruppeUebernehmen);
    listen->addWidget(GB_definierteGruppen, 2);

    // The stored operations.
    GB_Schaltvorgaenge = SeitenBox(Schaltvorgang, "GB_Schaltvorgaenge", "Definierte Schaltvorg\xE4nge");
    auto* vorgaenge = new QVBoxLayout(GB_Schaltvorgaenge);
    LB_Schaltvorgaenge = new QListWidget(GB_Schaltvorgaenge);
    LB_Schaltvorgaenge->setObjectName("LB_Schaltvorgaenge");
    vorgaenge->addWidget(LB_Schaltvorgaenge, 1);
    L_AnzahlSchaltvorgaenge = SeitenBeschriftung(GB_Schaltvorgaenge, "L_AnzahlSchaltvorgaenge");
    vorgaenge->addWidget(L_AnzahlSchaltvorgaenge);
    B_SchaltvorgangEntfernen = SeitenKnopf(GB_Schaltvorgaenge, "B_SchaltvorgangEntfernen", "Schaltvorgang entfernen");
    vorgaenge->addWidget(B_SchaltvorgangEntfernen);
    listen->addWidget(GB_Schaltvorgaenge, 3);

    // Events.
    connect(E_Schaltvorgang, &QLineEdit::textEdited, this, [this] { E_SchaltvorgangChange(); });
    // timeChanged also fires when the mirror sets the time. Without the check, showing an
    // operation would be reported to the model as a change by the user.
    connect(DT_Schaltvorgang, &QTimeEdit::timeChanged, this, [this] {
        if (!spiegeln_) DT_SchaltvorgangChange();
    });
    // valueChanged is emitted for values set from code too, hence the same guard.
    connect(SE_Profil, &QSpinBox::valueChanged, this, [this] {
        if (!spiegeln_) SE_ProfilChange();
    });
    // clicked is not emitted by setChecked, so the mirror can switch the radio buttons without
    // calling these handlers.
    connect(R_Gruppen, &QRadioButton::clicked, this, [this] { R_GruppenClick(); });
    connect(R_Profil, &QRadioButton::clicked, this, [this] { R_ProfilClick(); });
    connect(B_SchaltvorgangAblegen, &QPushButton::clicked, this, [this] { B_SchaltvorgangAblegenClick(); });
    connect(B_SchaltvorgangAblegen_Profil, &QPushButton::clicked, this, [this] { B_SchaltvorgangAblegenClick(); });
    connect(B_SchaltvorgangEntfernen, &QPushButton::clicked, this, [this] { B_SchaltvorgangEntfernenClick(); });
    connect(B_GruppeUebernehmen, &QPushButton::clicked, this, [this] { B_GruppeUebernehmenClick(); });
    connect(B_defGruppeEntfernen, &QPushButton::clicked, this, [this] { B_defGruppeEntfernenClick(); });
    connect(B_SchaltvorgangCLR, &QPushButton::clicked, this, [this] { B_SchaltvorgangCLRClick(); });
    connect(B_Verbraucherliste, &QPushButton::clicked, this, [this] { B_VerbraucherlisteClick(); });
    EintragslisteVerbinden(
        LB_Schaltvorgaenge, spiegeln_, vorgangKlick_, [this] { LB_SchaltvorgaengeClick(); },
        [this] { B_SchaltvorgangEntfernenClick(); });
    // Moving through the list writes the row into the model, so the next mirror selects the same
    // row again.
    AuswahllisteVerbinden(
        LB_defGruppen, spiegeln_, [this](int zeile) { schaltvorgangsseite_->DefGruppenAuswahl = zeile; },
        [this] { B_GruppeUebernehmenClick(); });
    AuswahllisteVerbinden(
        LB_GruppenInSchaltvorgang, spiegeln_, [this](int zeile) { schaltvorgangsseite_->GruppenAuswahl = zeile; },
        [this] { B_defGruppeEntfernenClick(); });
    // One filter serves all the widgets registered below and tells them apart by the object. Focus
    // and mouse events are watched and passed on; only SchaltvorgangTaste may consume something.
    auto* filter = new TEreignisfilter(this, [this](QObject* o, QEvent* e) {
        if (e->type() == QEvent::FocusIn) {
            if (o == DT_Schaltvorgang) DT_SchaltvorgangEnter();
            if (o == R_Profil) R_ProfilEnter();
            return false;
        }
        // A filter runs before the widget it watches, so the mark is cleared before the list deals
        // with this press.
        if (e->type() == QEvent::MouseButtonPress && o == LB_Schaltvorgaenge->viewport()) vorgangKlick_ = false;
        if (e->type() != QEvent::KeyPress) return false;
        return SchaltvorgangTaste(o, static_cast<QKeyEvent*>(e));
    });
    // LB_Schaltvorgaenge is entered twice: keys arrive at the list itself, mouse presses at its
    // viewport.
    for (QObject* o : std::initializer_list<QObject*>{E_Schaltvorgang, DT_Schaltvorgang, SE_Profil,
                                                      LB_GruppenInSchaltvorgang, LB_Schaltvorgaenge, LB_defGruppen,
                                                      R_Profil, LB_Schaltvorgaenge->viewport()})
        o->installEventFilter(filter);
    // The editors of the picker and the spin box see the keys first.
    for (QLineEdit* e : DT_Schaltvorgang->findChildren<QLineEdit*>()) e->installEventFilter(filter);
    for (QLineEdit* e : SE_Profil->findChildren<QLineEdit*>()) e->installEventFilter(filter);

    // Leaving the page, by the focus or by another page, closes the channel window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* alt, QWidget* neu) {
        // No new widget means the application lost the focus, and another window may be the
        // channel window or a dialog. Neither counts as leaving the page, or the channel window
        // would close as soon as it was clicked.
        if (neu == nullptr || neu->window() != this || alt == nullptr) return;
        // isAncestorOf is false for the widget itself, so the page is compared separately.
        const auto auf = [](QWidget* seite, QWidget* w) { return w == seite || seite->isAncestorOf(w); };
        if (auf(Schaltvorgang, alt) && !auf(Schaltvorgang, neu)) SchaltvorgangExit();
        if (auf(Tagesprogramm, alt) && !auf(Tagesprogramm, neu)) TagesprogrammExit();
    });
    // The page can change without the focus leaving it in the way tested above, for example when
    // the focus is on the tab bar.
    connect(Seiten, &QTabWidget::currentChanged, this, [this](int) { KanalfensterSchliessen(); });
}

// True means the key is used up; false passes it on to the widget.
bool TForm1::SchaltvorgangTaste(QObject* watched, QKeyEvent* event) {
    // Also matches children, because the time field and the spin box receive their keys through an
    // inner line edit, which is then the watched object.
    const auto in = [watched](QWidget* w) {
        return watched == w || (watched->isWidgetType() && w->isAncestorOf(static_cast<QWidget*>(watched)));
    };
    // Any key in the name field closes the channel window, but just Enter is consumed; the rest
    // must reach the field to be typed.
    if (in(E_Schaltvorgang)) {
        const bool eingabe = IstEingabetaste(event);
        if (eingabe) B_SchaltvorgangAblegenClick();
        KanalfensterSchliessen();
        return eingabe;
    }
    if ((in(DT_Schaltvorgang) || in(SE_Profil)) && IstEingabetaste(event)) {
        B_SchaltvorgangAblegenClick();
        return true;
    }
    // In this list Enter stores the whole operation, while Delete removes the selected group from
    // it.
    if (watched == LB_GruppenInSchaltvorgang) {
        if (IstEingabetaste(event)) {
            B_SchaltvorgangAblegenClick();
            return true;
        }
        if (event->key() == Qt::Key_Delete) {
            B_defGruppeEntfernenClick();
            return true;
        }
    }
    if (watched == LB_Schaltvorgaenge && event->key() == Qt::Key_Delete) {
        B_SchaltvorgangEntfernenClick();
        return true;
    }
    // Enter here takes the group over into the operation and does not store anything.
    if (watched == LB_defGruppen && IstEingabetaste(event)) {
        B_GruppeUebernehmenClick();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Mirror

void TForm1::SchaltvorgangZeigen() {
    // The old value is restored at the end instead of false, so a call made while another mirror
    // is running does not lift the outer guard too early.
    const bool vorher = spiegeln_;
    spiegeln_ = true;
    TSchaltvorgangsseite& s = *schaltvorgangsseite_;
    const QString name = ToQString(s.Name);
    // setText moves the cursor to the end and drops the undo history. Setting it only on a
    // difference lets the user go on typing in the middle of a name.
    if (E_Schaltvorgang->text() != name) E_Schaltvorgang->setText(name);
    const QTime zeit = ZeitAusTagesanteil(s.Zeit);
    if (DT_Schaltvorgang->time() != zeit) DT_Schaltvorgang->setTime(zeit);
    // Only the button to be switched on is set; the two share a parent box, so Qt switches the
    // other one off.
    if (s.GruppenAktion && !R_Gruppen->isChecked()) R_Gruppen->setChecked(true);
    if (!s.GruppenAktion && !R_Profil->isChecked()) R_Profil->setChecked(true);
    if (SE_Profil->value() != s.Profil) SE_Profil->setValue(s.Profil);
    // The two modes exclude each other on the screen: profile mode shows the profile box, group
    // mode the two group lists with their buttons.
    GB_Profil->setVisible(!s.GruppenAktion);
    for (QWidget* w : std::initializer_list<QWidget*>{GB_GuppeInSchaltung, GB_definierteGruppen, B_GruppeUebernehmen,
                                                      B_defGruppeEntfernen})
        w->setVisible(s.GruppenAktion);
    ListeSpiegeln(LB_GruppenInSchaltvorgang, s.GruppenInSchaltvorgang, s.GruppenAuswahl);
    std::vector<std::string> texte;
    texte.reserve(s.DefGruppen.size());
    for (const auto& e : s.DefGruppen) texte.push_back(e.Text);
    ListeSpiegeln(LB_defGruppen, texte, s.DefGruppenAuswahl);
    // The vector is reused for the second list and has to be emptied, or the groups would appear
    // among the operations.
    texte.clear();
    texte.reserve(s.Schaltvorgaenge.size());
    for (const auto& e : s.Schaltvorgaenge) texte.push_back(e.Text);
    ListeSpiegeln(LB_Schaltvorgaenge, texte, s.Auswahl);
    // The model asks for the focus with a flag that is good for one time. It is cleared here,
    // otherwise each later mirror would pull the focus back.
    if (s.NamenfeldFokus) {
        s.NamenfeldFokus = false;
        E_Schaltvorgang->setFocus();
    }
    // Handled after the name field, so if both flags are set, the group list ends up with the
    // focus.
    if (s.DefGruppenFokus) {
        s.DefGruppenFokus = false;
        LB_defGruppen->setFocus();
    }
    spiegeln_ = vorher;
    PlanZaehlerZeigen();
}

void TForm1::PlanZaehlerZeigen() {
    // The counters draw on both page models, so nothing is shown until the two exist.
    if (schaltvorgangsseite_ == nullptr || tagesprogrammseite_ == nullptr) return;
    // Counts the groups in the editor, stored or not, against the most an operation can hold. The
    // next counter takes its number from Konfiguration and so changes with storing and removing.
    L_AnzahlGruppenInSchaltvorgang->setText(ToQString(
        BelegtText(schaltvorgangsseite_->GruppenInSchaltvorgang.size(), TSchaltvorgang::MaxGruppen)));
    L_AnzahlSchaltvorgaenge->setText(ToQString(BelegtText(SchaltvorgangAnzahl(Konfiguration), MaxSchaltvorgaenge)));
    L_AnzahlSchaltvorgaengeAmTag->setText(
        ToQString(BelegtText(tagesprogrammseite_->AmTag.size(), TTagesprogramm::MaxSchaltvorgaenge)));
    L_AnzahlTagesprogramme->setText(
        ToQString(BelegtText(TagesprogrammAnzahl(Konfiguration),
                             MaxTagesprogramme)));
    // This label is tested on its own, as the other counters can be shown before it exists.
    if (L_AnzahlAusnahmen != nullptr)
        L_AnzahlAusnahmen->setText(ToQString(BelegtText(
            AusnahmetagAnzahl(Konfiguration), MaxAusnahmetage)));
}

// ---------------------------------------------------------------------------------------------------
// Page entry

void TForm1::B_SchaltvorgangClick(QObject* sender) {
    // The sender is passed along with the question about open changes; when that is refused,
    // neither the page nor the editor changes.
    if (!OffeneAenderungenAblegen(sender)) return;
    SeiteZeigen(Schaltvorgang);
    SchaltvorgangsseiteLaden();
}

void TForm1::M_SchaltvorgangdefinierenClick() {
    // Checking the button from code emits no clicked signal, so the handler is called directly,
    // with the menu action as the sender.
    B_Schaltvorgang->setChecked(true);
    B_SchaltvorgangClick(M_Schaltvorgangdefinieren);
}

void TForm1::SchaltvorgangsseiteLaden() {
    schaltvorgangsseite_->Laden();
    SchaltvorgangZeigen();
}

// Refreshes the list of operations through ListeFuellen, where SchaltvorgangsseiteLaden goes
// through Laden for the whole page.
void TForm1::SchaltvorgangslisteFuellen() {
    schaltvorgangsseite_->ListeFuellen();
    SchaltvorgangZeigen();
}

// ---------------------------------------------------------------------------------------------------
// Handlers

void TForm1::B_SchaltvorgangAblegenClick() {
    // The window is closed first, so it does not go on showing an operation that storing may have
    // changed or cleared from the editor.
    KanalfensterSchliessen();
    schaltvorgangsseite_->Ablegen();
    SchaltvorgangZeigen();
}

void TForm1::LB_SchaltvorgaengeClick() {
    // The result tells whether the operation was taken into the editor. Mirroring follows either
    // way, which puts the list selection back to the model's row if it was not.
    const bool gezeigt = schaltvorgangsseite_->SchaltvorgangGewaehlt(LB_Schaltvorgaenge->currentRow());
    SchaltvorgangZeigen();
    // The order of the test matters: the channel window is refreshed only for an operation that is
    // shown, and the focus returns to the list only if the window was open.
    if (gezeigt && KanalfensterAuffrischen()) LB_Schaltvorgaenge->setFocus();
}

void TForm1::B_SchaltvorgangEntfernenClick() {
    // SchaltvorgangEntfernen takes no argument and works on Auswahl, so the row on the screen is
    // copied there first.
    schaltvorgangsseite_->Auswahl = LB_Schaltvorgaenge->currentRow();
    schaltvorgangsseite_->SchaltvorgangEntfernen();
    SchaltvorgangZeigen();
}

void TForm1::B_GruppeUebernehmenClick() {
    // The model takes the group at DefGruppenAuswahl, so the list's current row has to be stored
    // before the call.
    schaltvorgangsseite_->DefGruppenAuswahl = LB_defGruppen->currentRow();
    const bool hinzu = schaltvorgangsseite_->GruppeUebernehmen();
    SchaltvorgangZeigen();
    // An open channel window lists the operation's channels and has to follow when a group was
    // added.
    if (hinzu) KanalfensterAuffrischen();
}

void TForm1::B_defGruppeEntfernenClick() {
    // As with taking over a group, the model acts on its own row number, which is brought up to
    // date first.
    schaltvorgangsseite_->GruppenAuswahl = LB_GruppenInSchaltvorgang->currentRow();
    const bool entfernt = schaltvorgangsseite_->GruppeEntfernen();
    SchaltvorgangZeigen();
    if (entfernt) KanalfensterAuffrischen();
}

void TForm1::R_GruppenClick() {
    schaltvorgangsseite_->R_GruppenClick();
    // The mirror sets the radio buttons from GruppenAktion, so the model has the last word if it
    // did not accept the change.
    SchaltvorgangZeigen();
}

void TForm1::R_ProfilClick() {
    schaltvorgangsseite_->R_ProfilClick();
    SchaltvorgangZeigen();
}

void TForm1::DT_SchaltvorgangChange() {
    // The field already shows the new time, so the model is told and nothing is mirrored back. The
    // name and the profile are handled in the same way.
    schaltvorgangsseite_->ZeitGeaendert(TagesanteilAusZeit(DT_Schaltvorgang->time()));
}

void TForm1::E_SchaltvorgangChange() { schaltvorgangsseite_->NameGeaendert(FromQString(E_Schaltvorgang->text())); }

void TForm1::SE_ProfilChange() { schaltvorgangsseite_->ProfilGeaendert(SE_Profil->value()); }

void TForm1::B_SchaltvorgangCLRClick() {
    KanalfensterSchliessen();
    // Open changes are settled before the editor is emptied. If that is refused, the operation
    // stays, though the channel window is already closed.
    if (!OffeneAenderungenAblegen(B_SchaltvorgangCLR)) return;
    schaltvorgangsseite_->Leeren();
    SchaltvorgangZeigen();
}

void TForm1::B_VerbraucherlisteClick() { EditorSchaltvorgangKanaeleAnzeigen(); }

// Leaving the page and entering the time field or the profile button all close the channel window.
void TForm1::SchaltvorgangExit() { KanalfensterSchliessen(); }
void TForm1::DT_SchaltvorgangEnter() { KanalfensterSchliessen(); }
void TForm1::R_ProfilEnter() { KanalfensterSchliessen(); }

// ---------------------------------------------------------------------------------------------------
// The channel window

TForm5& TForm1::Kanalfenster() {
    // Created when first needed and afterwards hidden instead of destroyed, so the same window
    // serves all later calls.
    if (Form5 == nullptr) {
        Form5 = new TForm5(this, Seiten);
        // The hints of the windows, this one's among them; the window's creation switches the
        // refresh tick on.
        HinweiseNeuZuweisen();
        if (Timer1 != nullptr) Timer1->start();
    }
    return *Form5;
}

// Can be called at any time, also before the window was first created, which the page change
// handler relies on.
void TForm1::KanalfensterSchliessen() {
    if (Form5 != nullptr && Form5->isVisible()) Form5->hide();
}

// Brings an open window up to date and returns whether there was one. A closed window is not
// opened by this.
bool TForm1::KanalfensterAuffrischen() {
    if (Form5 == nullptr || !Form5->isVisible()) return false;
    EditorSchaltvorgangKanaeleAnzeigen();
    return true;
}

// Takes any operation, not just the one in the editor. The window is created on the first call, so
// this must run after Seiten exists.
void TForm1::SchaltvorgangKanaeleAnzeigen(const TSchaltvorgang& schaltvorgang) {
    Kanalfenster().ZeilenZeigen(SchaltvorgangKanalZeilen(schaltvorgang, Konfiguration));
}

// Shows the operation as it stands in the editor, including changes not stored yet.
void TForm1::EditorSchaltvorgangKanaeleAnzeigen() {
    // The buffer is filled anew on each call, so the rows reflect the latest groups and not those
    // of an earlier display.
    schaltvorgangsseite_->PufferFuellen(SchaltvorgangPuffer);
    SchaltvorgangKanaeleAnzeigen(SchaltvorgangPuffer);
}
