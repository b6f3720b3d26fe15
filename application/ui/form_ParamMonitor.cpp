/*
 * Shows one row per parameter channel and keeps the values current by polling. FormShow builds the
 * rows and starts Timer1; each Timer1Timer pass reads them in turn and lets messages run in
 * between, so a click, a key or a new show can arrive in the middle of a pass. A row's typing
 * state is the read-only flag of its edit field: AendernClick opens it, and WertKeyDown or
 * WertExit closes it and restarts the timer. Handlers that may let messages run hold a TImGang,
 * remember generation_ and fetch their row again by index afterwards, because FormShow may have
 * replaced the rows.
 */
#include "form_ParamMonitor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Gruppenparameter.h"
#include "KRBCOM.h"
#include "KRBVAR.h"
#include "KRSER32_Komp.h"
#include "obj_msgdlg.h"
#include "Seitenhilfen.h"
#include "qt_text.h"
#include "swtools10.h"

TF_ParamMonitor* F_ParamMonitor = nullptr;

namespace {

const QColor kGruen(0, 255, 0), kRot(255, 0, 0);

// Read from the palette at each call, so a changed palette takes effect the next time a field is
// coloured.
QColor Knopffarbe() { return QApplication::palette().color(QPalette::Button); }


// isAncestorOf is false for the widget itself, hence the separate comparison. A null widget counts
// as outside.
bool IstIn(QWidget* bereich, QWidget* w) { return w != nullptr && (w == bereich || bereich->isAncestorOf(w)); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// A row

TParamAnzeige::TParamAnzeige(QWidget* flaeche, int top, int index, std::size_t nummer, const QIcon& glyphe)
    : Zeile(nummer, Konfiguration) {
    // Object names carry the channel's entry number, while the "tag" property below carries the
    // row's position. If entries 3 and 7 are the parameter channels, their fields are E_Wert3 with
    // tag 0 and E_Wert7 with tag 1.
    const QString nr = QString::number(static_cast<qulonglong>(nummer));
    P_Bezeichnung = new QLabel(flaeche);
    P_Bezeichnung->setObjectName("P_Bezeichnung" + nr);
    P_Bezeichnung->setGeometry(5, top, 220, 20);
    P_Bezeichnung->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    P_Bezeichnung->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    P_Bezeichnung->setText(ToQString(Zeile.Bezeichnung()));
    std::string kennung;
    // Without a device online nothing is read, and the hint is built with an empty identification.
    if (GeraetOnline) Zeile.Info.GeraetekennungLesen(kennung);
    P_Bezeichnung->setToolTip(ToQString(Zeile.Hinweis(kennung)));

    E_Wert = new QLineEdit(flaeche);
    E_Wert->setObjectName("E_Wert" + nr);
    // right() is left + width - 1, so + 1 + 5 leaves a gap of five pixels: the label ends at 224
    // and the field starts at 230. The unit follows at 350 and the button at 405 by the same rule.
    E_Wert->setGeometry(P_Bezeichnung->geometry().right() + 1 + 5, top, 115, 20);
    E_Wert->setToolTip(ToQString(Zeile.WertHinweis()));
    // The row must start read-only, because Tippt() takes a writable field for typing and
    // WertLesen would then skip the read.
    Schreibbar(false);

    L_Einheit = new QLabel(flaeche);
    L_Einheit->setObjectName("L_Einheit" + nr);
    L_Einheit->setGeometry(E_Wert->geometry().right() + 1 + 5, top + 3, 50, 20);
    L_Einheit->setText(ToQString(Zeile.Info.Einheitentext));

    B_Aendern = new QToolButton(flaeche);
    B_Aendern->setObjectName("B_Aendern" + nr);
    B_Aendern->setGeometry(L_Einheit->geometry().right() + 1 + 5, top, 20, 20);
    B_Aendern->setIcon(glyphe);
    // The row's fixed widths take the texts in a small font.
    QFont schrift = P_Bezeichnung->font();
    schrift.setPixelSize(11);
    for (QWidget* w : std::initializer_list<QWidget*>{P_Bezeichnung, E_Wert, L_Einheit, B_Aendern}) {
        w->setFont(schrift);
        // eventFilter finds the row through this tag, so it has to match the row's position in
        // ParamAnzeigen.
        w->setProperty("tag", index);
        // Children added to a widget that is already visible stay hidden until they are shown
        // explicitly.
        w->show();
    }
    // A date and time fill the value field.
    schrift.setPixelSize(10);
    E_Wert->setFont(schrift);
}

// The controls are children of the scrolled area, and deleting them here also takes them out of
// it. A row must therefore be destroyed before that area is.
TParamAnzeige::~TParamAnzeige() {
    delete P_Bezeichnung;
    delete E_Wert;
    delete L_Einheit;
    delete B_Aendern;
}

// The read-only flag is the only record that the user is typing in this row; Tippt() reads it
// back.
void TParamAnzeige::Schreibbar(bool ja) {
    E_Wert->setReadOnly(!ja);
    Hintergrund(E_Wert, ja ? QApplication::palette().color(QPalette::Base) : Knopffarbe());
}

// Any status but 0 turns the field red. The cursor goes to the start so that a text longer than
// the field shows its beginning, and repaint draws at once instead of waiting for the event loop.
void TParamAnzeige::Zeigen(int status, const std::string& text) {
    Hintergrund(E_Wert, status == 0 ? Knopffarbe() : kRot);
    E_Wert->setText(ToQString(text));
    E_Wert->setCursorPosition(0);
    E_Wert->repaint();
}

// Returns 0 without reading while the user types, so a running pass neither overwrites the typed
// text nor disables the row's button.
int TParamAnzeige::WertLesen() {
    if (Tippt()) return 0;
    std::string text;
    const int status = Zeile.WertLesen(text);
    Zeigen(status, text);
    return status;
}

// ---------------------------------------------------------------------------------------------------
// The window

TF_ParamMonitor::TImGang::~TImGang() {
    // Handlers can nest, for instance a click handled inside a pass. Only the outermost one frees
    // the old rows, since an outer handler may still hold a pointer or reference into them.
    if (--f_.tiefe_ == 0) f_.alteZeilen_.clear();
}

QIcon TF_ParamMonitor::Aenderungssymbol() {
    // A pencil on a slant.
    QPixmap bild(16, 16);
    // A new pixmap has undefined content until it is filled.
    bild.fill(Qt::transparent);
    QPainter maler(&bild);
    maler.setRenderHint(QPainter::Antialiasing);
    maler.setPen(QPen(QColor(120, 70, 0), 1));
    maler.setBrush(QColor(240, 190, 40));
    const QPointF stift[4] = {{3, 11}, {11, 3}, {13, 5}, {5, 13}};
    maler.drawPolygon(stift, 4);
    maler.setBrush(QColor(60, 60, 60));
    const QPointF spitze[3] = {{3, 11}, {5, 13}, {2, 14}};
    maler.drawPolygon(spitze, 3);
    return QIcon(bild);
}

TF_ParamMonitor::TF_ParamMonitor(QWidget* parent) : TfrmBasis(parent) {
    setObjectName("F_ParamMonitor");
    setWindowTitle(ToQString("Parameter-Monitor"));
    glyphe_ = Aenderungssymbol();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    SB_Param = ZeilenBereich(this, "SB_Param", 25, flaeche_);
    layout->addWidget(SB_Param, 1);

    P_ParamMonitor = new QWidget(this);
    P_ParamMonitor->setObjectName("P_ParamMonitor");
    P_ParamMonitor->setFixedHeight(41);
    auto* unten = new QHBoxLayout(P_ParamMonitor);
    unten->setContentsMargins(5, 2, 5, 2);
    Label1 = new QLabel(ToQString("Noch nicht ausgef\xFChrte\r\nParametrisierungs-Auftr\xE4ge"), P_ParamMonitor);
    Label1->setObjectName("Label1");
    P_Zugriff = new QLabel(P_ParamMonitor);
    P_Zugriff->setObjectName("P_Zugriff");
    P_Zugriff->setFixedSize(15, 15);
    P_Zugriff->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    P_Auftraege = new QLabel(P_ParamMonitor);
    P_Auftraege->setObjectName("P_Auftraege");
    P_Auftraege->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    P_Auftraege->setAlignment(Qt::AlignCenter);
    P_Auftraege->setMinimumWidth(60);
    B_Auftraege = new QPushButton(ToQString("L\xF6schen"), P_ParamMonitor);
    B_Auftraege->setObjectName("B_Auftraege");
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // split the "e" would become part of \xDF. The same holds for \xE4 before "f" further down.
    B_Schliessen = new QPushButton(ToQString("&Schlie\xDF" "en"), P_ParamMonitor);
    B_Schliessen->setObjectName("B_Schliessen");
    for (QPushButton* b : {B_Auftraege, B_Schliessen}) b->setAutoDefault(false);
    unten->addWidget(P_Zugriff);
    unten->addWidget(Label1);
    unten->addWidget(P_Auftraege);
    unten->addWidget(B_Auftraege);
    unten->addStretch();
    unten->addWidget(B_Schliessen);
    layout->addWidget(P_ParamMonitor);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    L_Status = new QLabel(StatusBar);
    L_Status->setObjectName("L_Status");
    StatusBar->addWidget(L_Status, 1);
    layout->addWidget(StatusBar);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // A starting value only; FormShow sets the interval that fits the number of rows and the
    // connection.
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // The flag is set before the window closes, so a pass further up the call stack stops after
    // the row it is at.
    connect(B_Schliessen, &QPushButton::clicked, this, [this] {
        B_SchliessenClick();
        close();
    });
    connect(B_Auftraege, &QPushButton::clicked, this, [this] { B_AuftraegeClick(); });
    // Leaving a value field for another control of this window ends the typing; message boxes and
    // other windows do not count.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* alt, QWidget* neu) {
        // neu is null when the whole application loses the focus; the typing stays open then as
        // well.
        if (alt == nullptr || neu == nullptr || neu->window() != this) return;
        for (std::size_t i = 0; i < ParamAnzeigen.size(); ++i) {
            TParamAnzeige& z = *ParamAnzeigen[i];
            if (alt == z.E_Wert && !IstIn(z.E_Wert, neu) && z.Tippt()) WertExit(static_cast<int>(i));
        }
    });
    resize(Breite, 300);
    setMinimumSize(Breite, Mindesthoehe);
    setMaximumWidth(Breite);
    FormCreate();
}

// The focus handler is disconnected first, since destroying a focused field changes the focus and
// would call it while the rows are being torn down. The rows are cleared here in the body because
// the base class deletes the scrolled area with all its children afterwards, and the rows would
// then delete their controls a second time.
TF_ParamMonitor::~TF_ParamMonitor() {
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    Timer1->stop();
    ParamAnzeigen.clear();
    alteZeilen_.clear();
    if (F_ParamMonitor == this) F_ParamMonitor = nullptr;
}

void TF_ParamMonitor::FormCreate() {
    TfrmBasis::FormCreate();
    if (Einstellungen.storewindowpos) PositionLaden();
}

void TF_ParamMonitor::resizeEvent(QResizeEvent* event) {
    // The width stays; the height does not go below its minimum (the size limits hold both).
    TfrmBasis::resizeEvent(event);
}

void TF_ParamMonitor::showEvent(QShowEvent* event) {
    TfrmBasis::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TF_ParamMonitor::hideEvent(QHideEvent* event) {
    // No pass starts for a hidden window. A pass already running checks isVisible() before it
    // restarts the timer.
    Timer1->stop();
    TfrmBasis::hideEvent(event);
}

void TF_ParamMonitor::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TF_ParamMonitor::FormClose() { Timer1->stop(); }

// Returns null for an index out of range; the sign is tested before the cast, which would turn -1
// into a huge number. The pointer holds only until the rows are rebuilt, so callers ask again
// after anything that lets messages run.
TParamAnzeige* TF_ParamMonitor::Zeile(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= ParamAnzeigen.size()) return nullptr;
    return ParamAnzeigen[static_cast<std::size_t>(index)].get();
}

bool TF_ParamMonitor::Tippt() const {
    return std::any_of(ParamAnzeigen.begin(), ParamAnzeigen.end(), [](const auto& z) { return z->Tippt(); });
}

void TF_ParamMonitor::Status(const std::string& text, const QColor& farbe) {
    L_Status->setText(ToQString(text));
    Hintergrund(StatusBar, farbe);
}

// Returns true, with the message shown, when the caller must not go on.
bool TF_ParamMonitor::BeschaeftigtMelden() {
    if (!SteuerungBeschaeftigt()) return false;
    StatusZaehler = 2;
    Status(Tx("Das KRB ist gerade besch\xE4" "ftigt, bitte versuchen Sie es gleich noch einmal!"), Knopffarbe());
    return true;
}

// Rebuilds all rows from the configuration at each show. The new generation_ tells every handler
// still on the call stack that its index now belongs to another set of rows.
void TF_ParamMonitor::FormShow() {
    Timer1->stop();
    LesenAbbrechen = false;
    ++generation_;
    // A pass still running keeps its rows until it has ended.
    for (auto& z : ParamAnzeigen) {
        // Old rows that are kept share the scrolled area with the new ones and would show among
        // them if they were not hidden.
        for (QWidget* w : std::initializer_list<QWidget*>{z->P_Bezeichnung, z->E_Wert, z->L_Einheit, z->B_Aendern})
            w->hide();
        alteZeilen_.push_back(std::move(z));
    }
    ParamAnzeigen.clear();
    // With no handler running, no TImGang would end later to free them, so they go at once.
    if (tiefe_ == 0) alteZeilen_.clear();
    const std::size_t anzahl = KanalAnzahl(Konfiguration);
    // While the controller is busy the rows are built without reading. Their status of -1 keeps
    // the change buttons disabled until a later pass reads the value successfully.
    const bool lesen = !SteuerungBeschaeftigt();
    for (std::size_t nummer = 1; nummer <= anzahl; ++nummer) {
        // Other channels are skipped, so index counts rows from 0 while nummer goes on counting
        // configuration entries from 1.
        if (!IstParameterkanal(Konfiguration.Kanaele.nr(nummer).KRQNr)) continue;
        const int index = static_cast<int>(ParamAnzeigen.size());
        auto z = std::make_unique<TParamAnzeige>(flaeche_, index * 25 + 5, index, nummer, glyphe_);
        z->E_Wert->installEventFilter(this);
        // The handler captures the index and not the row, and AendernClick looks the row up when
        // the click comes.
        connect(z->B_Aendern, &QToolButton::clicked, this, [this, index] { AendernClick(index); });
        const int status = lesen ? z->WertLesen() : -1;
        z->B_Aendern->setEnabled(status == 0);
        ParamAnzeigen.push_back(std::move(z));
    }
    // Each row takes 25 pixels: ten rows give a height of 260.
    flaeche_->resize(Breite - 25, static_cast<int>(ParamAnzeigen.size()) * 25 + 10);
    B_Schliessen->setFocus();
    // Without a communication object the interval is chosen for type 0 and a connection that is
    // not IstDFUe().
    const int typ = Kommunikation ? Kommunikation->Geraetetyp() : 0;
    const bool dfue = Kommunikation && Kommunikation->IstDFUe();
    Timer1->setInterval(ParamMonitorIntervall(ParamAnzeigen.size(), typ, dfue));
    Timer1->start();
}

void TF_ParamMonitor::Timer1Timer() {
    // Another operation holds the batch: this pass would read inside its waits.
    if (SteuerungBeschaeftigt()) return;
    // Stopped for the length of the pass, because processEvents below would otherwise let the
    // timer start a second pass inside this one. If a row is being typed into, the timer stays
    // stopped until TypingEnde or WertExit starts it again.
    Timer1->stop();
    if (Tippt()) return;
    TImGang gang(*this);
    const unsigned generation = generation_;
    Hintergrund(P_Zugriff, kGruen);
    P_Zugriff->repaint();
    // The generation is compared before each access, as the messages handled after the previous
    // row may have rebuilt the list. The reference z is not used after processEvents for the same
    // reason.
    for (std::size_t i = 0; i < ParamAnzeigen.size() && generation == generation_; ++i) {
        TParamAnzeige& z = *ParamAnzeigen[i];
        // Asked again for each row, since a message handled in between can have started another
        // operation.
        if (!SteuerungBeschaeftigt()) z.B_Aendern->setEnabled(z.WertLesen() == 0);
        QCoreApplication::processEvents();
        if (NachZeile) NachZeile();
        if (LesenAbbrechen) break;
    }
    Hintergrund(P_Zugriff, Knopffarbe());
    P_Zugriff->repaint();
    // The rows were built anew meanwhile: their show started the timer.
    if (generation != generation_) return;
    if (!SteuerungBeschaeftigt()) {
        uint16_t anzahl = 0;
        int status;
        {
            // The block limits belegt to this one call; the display and the timer restart below
            // run without it.
            TSteuerungBelegt belegt;
            status = OffeneAuftraegeLesen(anzahl);
        }
        if (status != 0) {
            P_Auftraege->setText(ToQString(Tx("FEHLER")));
            Hintergrund(P_Auftraege, kRot);
        } else {
            P_Auftraege->setText(QString::number(anzahl));
            Hintergrund(P_Auftraege, Knopffarbe());
        }
    }
    // A window closed or a row opened for typing during the pass leaves the timer stopped.
    if (isVisible() && !Tippt()) Timer1->start();
    // A message sets StatusZaehler to 2: the first pass to end leaves 1, the second leaves 0 and
    // clears the line.
    if (StatusZaehler > 0) --StatusZaehler;
    if (StatusZaehler == 0) Status("", Knopffarbe());
}

void TF_ParamMonitor::B_SchliessenClick() { LesenAbbrechen = true; }

// The busy test comes before the access code, so the user is not asked for it in vain. The count
// of jobs on display is not touched here; the next pass reads it anew.
void TF_ParamMonitor::B_AuftraegeClick() {
    if (BeschaeftigtMelden()) return;
    TImGang gang(*this);
    if (KennzahlPruefen && !KennzahlPruefen()) return;
    StatusZaehler = 2;
    int status;
    {
        TSteuerungBelegt belegt;
        status = GeraeteAuftraegeLoeschen();
    }
    if (status != 0) Status(Tx("Anstehende Auftr\xE4ge konnte nicht gel\xF6scht werden!"), kRot);
    else Status(Tx("Anstehende Auftr\xE4ge wurde erfolgreich gel\xF6scht!"), kGruen);
}

void TF_ParamMonitor::AendernClick(int index) {
    if (Zeile(index) == nullptr || BeschaeftigtMelden()) return;
    TImGang gang(*this);
    const unsigned generation = generation_;
    if (KennzahlPruefen && !KennzahlPruefen()) return;
    TParamAnzeige* z = Zeile(index);
    // The rows may have been rebuilt while the code was asked for. The same index can then exist
    // and mean another channel, so a pointer that is not null is not enough.
    if (z == nullptr || generation != generation_) return;
    LesenAbbrechen = true;
    // WertKeyPress filters typed characters by this set, so it has to be filled before the field
    // is opened.
    z->Zeile.Info.ErlaubteZeichenSetzen();
    const TObj_ParamInfo& p = z->Zeile.Info;
    if (z->Zeile.IstKommando()) {
        // Both are copied before the question, because the status texts need them after it, when
        // the row may have been replaced.
        const std::string modell = p.GeraetetypName();
        const int adresse = p.Busadresse;
        const bool ja = MsgDlg.Zeigen(Format(Tx("Uhrzeit des %s an Bus-Adresse %d mit der KRB-Zeit synchronisieren?"),
                                             modell, adresse),
                                      mtFrage, 0, mbYes | mbNo) == idYes;
        z = Zeile(index);
        if (ja && z != nullptr && generation == generation_) {
            StatusZaehler = 2;
            if (z->Zeile.UhrzeitSynchronisieren() != 0)
                Status(Format(Tx("Uhrzeit des %s[%d] konnte nicht synchronisiert werden!"), modell, adresse), kRot);
            else
                Status(Format(Tx("Uhrzeit des %s[%d] wurde erfolgreich synchronisiert!"), modell, adresse), kGruen);
        }
    } else {
        // From here on Tippt() is true, which keeps passes from reading this row and from
        // restarting the timer.
        z->Schreibbar(true);
        Timer1->stop();
        z->E_Wert->setFocus();
    }
    LesenAbbrechen = false;
}

// The field turns read-only first, because WertLesen does nothing while the row counts as typing.
// The read then replaces the typed text with the device's value; if the controller is busy, the
// text stands until the next pass.
void TF_ParamMonitor::TypingEnde(TParamAnzeige& z) {
    z.Schreibbar(false);
    z.E_Wert->repaint();
    if (!SteuerungBeschaeftigt()) z.B_Aendern->setEnabled(z.WertLesen() == 0);
    LesenAbbrechen = false;
    if (isVisible()) Timer1->start();
}

// Ends the typing without writing. The text stays in the field until the next pass reads the row.
void TF_ParamMonitor::WertExit(int index) {
    TParamAnzeige* z = Zeile(index);
    if (z == nullptr) return;
    z->Schreibbar(false);
    LesenAbbrechen = false;
    if (isVisible()) Timer1->start();
}

char TF_ParamMonitor::WertKeyPress(int index, char taste) {
    TParamAnzeige* z = Zeile(index);
    // A typed key sets the counter back to 0 as long as it is below 180: 120 becomes 0, while 180
    // stays.
    if (Kennzahlzaehler < 180) Kennzahlzaehler = 0;
    if (z == nullptr) return '\0';
    return WertTasteFiltern(taste, z->Zeile.Info.ErlaubteZeichen);
}

// Returns false for keys it does not take, and for any key in a row not being typed into, so the
// field handles them itself.
bool TF_ParamMonitor::WertKeyDown(int index, int taste) {
    TParamAnzeige* z = Zeile(index);
    if (z == nullptr || !z->Tippt()) return false;
    if (taste == Qt::Key_Escape) {
        TypingEnde(*z);
        return true;
    }
    if (taste != Qt::Key_Return && taste != Qt::Key_Enter) return false;
    // Another operation holds the batch: the typing stays open.
    if (BeschaeftigtMelden()) return true;
    TImGang gang(*this);
    const unsigned generation = generation_;
    std::string text = FromQString(z->E_Wert->text());
    // The input goes into a local buffer and reaches the row's Rohwert only once it was accepted
    // and the row is known to be the same one.
    uint8_t roh[4] = {0, 0, 0, 0};
    const bool angenommen = z->Zeile.Info.EingabeUebernehmen(text, roh);
    z = Zeile(index);
    if (z == nullptr || generation != generation_) return true;
    // Refused input leaves the field writable with its text, so the user can correct it.
    if (!angenommen) {
        z->E_Wert->setFocus();
        return true;
    }
    // WertSchreiben takes no argument, so the new value has to lie in the row before the call.
    std::copy(std::begin(roh), std::end(roh), z->Zeile.Info.Rohwert);
    z->E_Wert->setText(ToQString(text));
    StatusZaehler = 2;
    const std::string name = z->Zeile.Info.Name;
    const int status = z->Zeile.WertSchreiben();
    if (status != 0) Status(Format(Tx("%s konnte nicht geschrieben werden!"), name), kRot);
    else Status(Format(Tx("%s wurde erfolgreich geschrieben!"), name), kGruen);
    z = Zeile(index);
    // Runs after a failed write too: the field then shows again what the device holds and not what
    // was typed.
    if (z != nullptr && generation == generation_) TypingEnde(*z);
    return true;
}

bool TF_ParamMonitor::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit != nullptr && event->type() == QEvent::KeyPress) {
        const int index = edit->property("tag").toInt();
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape)
            return WertKeyDown(index, k->key());
        if (edit->isReadOnly()) return TfrmBasis::eventFilter(watched, event);
        const QString text = k->text();
        // Arrow keys, Delete and shortcuts give no single printable character and go on to the
        // field unfiltered.
        if (text.size() == 1 && (text[0].isPrint() || text[0] == QChar('\b'))) {
            const std::string zeichen = FromQString(text);
            const char taste = zeichen.empty() ? '\0' : zeichen[0];
            const char neu = WertKeyPress(index, taste);
            if (neu == '\0') return true;
            // When the filter returns another character, that one is inserted here, replacing any
            // selection as ordinary typing does, and the original key is swallowed.
            if (neu != taste) {
                edit->insert(ToQString(std::string(1, neu)));
                return true;
            }
        }
    }
    return TfrmBasis::eventFilter(watched, event);
}
