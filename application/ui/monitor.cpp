/*
 * Shows the state of each switching channel and of the active profile by polling the controller,
 * and lets the user switch channels and profiles by hand. MonitorzeilenAufbauen creates or reuses
 * the rows and starts MonitorTimer; each poll fetches the channel states and then the profile, and
 * sets the timer again only at its end. A user's action stops the timer so that a poll does not
 * replace the choice, and the command or leaving the row starts it again. MonitorAktiv decides
 * whether a poll may run at all, while ZeilenWerdenGesetzt and ProfilWirdGesetzt mark values set
 * by the program. Row numbers count from 1 and zeilen_ from 0.
 */
#include "monitor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "KRBCOM.h"
#include "KRBVAR.h"
#include "KRBpnet.h"
#include "KRSER32_Komp.h"
#include "Monitor.h"
#include "obj_msgdlg.h"
#include "Seitenhilfen.h"
#include "qt_text.h"
#include "texte.h"
#include "swtools10.h"

TF_SchaltKanalMonitor* F_SchaltKanalMonitor = nullptr;
// Milliseconds between the end of one poll and the start of the next.
int TF_SchaltKanalMonitor::AbfrageMs = 2000;
// The access light shows for at least this time before the read starts, and LeuchteNachMs keeps it
// on after a successful one; a very quick read would otherwise not be seen.
int TF_SchaltKanalMonitor::LeuchteMs = 20;
int TF_SchaltKanalMonitor::LeuchteNachMs = 50;

namespace {

// Translates and then converts. The constructor uses ToQString alone for the window's own texts,
// which FormShow translates later.
QString Qx(const char* text) { return ToQString(Tx(text)); }

const QColor kGruen(0, 255, 0), kGelb(255, 255, 0), kRot(255, 0, 0), kHellblau(164, 210, 255);


// A framed label in bold. SpaltenBerechnen measures the texts of these labels in bold too, so a
// change of font here has to be made there as well.
QLabel* Feld(QWidget* parent, const QString& name, QFrame::Shadow schatten) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameStyle(QFrame::Panel | schatten);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

// The execute glyph: a green triangle pointing right.
QIcon AusfuehrenSymbol() {
    QPixmap bild(16, 16);
    bild.fill(Qt::transparent);
    QPainter maler(&bild);
    maler.setRenderHint(QPainter::Antialiasing);
    maler.setPen(QColor(0, 96, 0));
    maler.setBrush(QColor(0, 176, 0));
    const QPointF ecken[3] = {{4, 2}, {13, 8}, {4, 14}};
    maler.drawPolygon(ecken, 3);
    return QIcon(bild);
}

// A null widget counts as outside, so a panel is also left when the whole application loses the
// focus.
bool IstIn(QWidget* bereich, QWidget* w) { return w != nullptr && (w == bereich || bereich->isAncestorOf(w)); }

}  // namespace

TF_SchaltKanalMonitor::TF_SchaltKanalMonitor(QWidget* parent) : TfrmBasis(parent) {
    setObjectName("F_SchaltKanalMonitor");
    setWindowTitle(ToQString("KRB-Monitor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    Panel2->setFixedHeight(20);
    L_Aktuellerzustand = new QLabel(ToQString("Aktueller Zustand"), Panel2);
    L_Aktuellerzustand->setObjectName("L_Aktuellerzustand");
    L_Aktuellerzustand->move(7, 2);
    L_Verbrauchername = new QLabel(ToQString("Verbrauchername"), Panel2);
    L_Verbrauchername->setObjectName("L_Verbrauchername");
    L_Verbrauchername->move(110, 2);
    L_ManuellSchalten = new QLabel(ToQString("Manuell schalten"), Panel2);
    L_ManuellSchalten->setObjectName("L_ManuellSchalten");
    L_ManuellSchalten->move(303, 2);
    L_ManuellSchalten->hide();
    layout->addWidget(Panel2);

    ScrollBox1 = ZeilenBereich(this, "ScrollBox1", Zeilenhoehe, zeilenflaeche_);
    layout->addWidget(ScrollBox1, 1);

    L_MonitorStatus = new QLabel(this);
    L_MonitorStatus->setObjectName("L_MonitorStatus");
    QFont fett = L_MonitorStatus->font();
    fett.setBold(true);
    L_MonitorStatus->setFont(fett);
    L_MonitorStatus->setWordWrap(true);
    L_MonitorStatus->hide();
    layout->addWidget(L_MonitorStatus);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* unten = new QHBoxLayout(Panel1);
    unten->setContentsMargins(0, 0, 0, 0);
    auto* lesen = new QVBoxLayout;
    P_lesen = new QLabel(Panel1);
    P_lesen->setObjectName("P_lesen");
    P_lesen->setFixedSize(14, 14);
    P_lesen->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    L_lesenLED = new QLabel(ToQString("Lesen"), Panel1);
    L_lesenLED->setObjectName("L_lesenLED");
    lesen->addWidget(P_lesen, 0, Qt::AlignHCenter);
    lesen->addWidget(L_lesenLED);
    unten->addLayout(lesen);
    GB_Profil = new QGroupBox(ToQString("Aktives Profil"), Panel1);
    GB_Profil->setObjectName("GB_Profil");
    P_Profil = new QLabel(GB_Profil);
    P_Profil->setObjectName("P_Profil");
    (new QVBoxLayout(GB_Profil))->addWidget(P_Profil);
    unten->addWidget(GB_Profil);
    GB_SetProfil = new QGroupBox(ToQString("Manuelle Profilaktivierung"), Panel1);
    GB_SetProfil->setObjectName("GB_SetProfil");
    auto* profile = new QHBoxLayout(GB_SetProfil);
    // The tags run from 0 for R_Klemmen to 4 for R_P4, and ProfilClick sends the tag as the
    // profile number. The order of the list below therefore matters.
    int tag = 0;
    for (auto [knopf, name, text] : {std::tuple{&R_Klemmen, "R_Klemmen", "Klemmen"}, std::tuple{&R_P1, "R_P1", "P1"},
                                     std::tuple{&R_P2, "R_P2", "P2"}, std::tuple{&R_P3, "R_P3", "P3"},
                                     std::tuple{&R_P4, "R_P4", "P4"}}) {
        *knopf = new QRadioButton(ToQString(text), GB_SetProfil);
        (*knopf)->setObjectName(name);
        (*knopf)->setProperty("tag", tag++);
        profile->addWidget(*knopf);
        // A plain copy for the handler, which outlives the loop variable.
        QRadioButton* k = *knopf;
        // clicked comes from the user's click and not from setChecked, so a poll that selects a
        // button does not send a command.
        connect(k, &QRadioButton::clicked, this, [this, k] { ProfilClick(k); });
    }
    GB_SetProfil->hide();
    unten->addWidget(GB_SetProfil);
    unten->addStretch();
    auto* knoepfe = new QVBoxLayout;
    B_Schalten = new QPushButton(ToQString("&Manuell Schalten Ein"), Panel1);
    B_Schalten->setObjectName("B_Schalten");
    B_Schalten->setAutoDefault(false);
    B_Schliessen = new QPushButton(ToQString("&Schlie\xDF" "en"), Panel1);
    B_Schliessen->setObjectName("B_Schliessen");
    B_Schliessen->setAutoDefault(false);
    knoepfe->addWidget(B_Schalten);
    knoepfe->addWidget(B_Schliessen);
    unten->addLayout(knoepfe);
    layout->addWidget(Panel1);

    MonitorTimer = new QTimer(this);
    MonitorTimer->setObjectName("MonitorTimer");
    // Only a starting value: every start of this timer passes AbfrageMs.
    MonitorTimer->setInterval(1000);
    connect(MonitorTimer, &QTimer::timeout, this, [this] { MonitorTimerTimer(); });
    connect(B_Schalten, &QPushButton::clicked, this, [this] { B_SchaltenClick(); });
    connect(B_Schliessen, &QPushButton::clicked, this, [this] { B_SchliessenClick(); });
    // Leaving a row's manual panel restarts the polling.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* alt, QWidget* neu) {
        for (int n = 1; n <= Zeilenzahl(); ++n) {
            QWidget* panel = zeilen_[static_cast<std::size_t>(n - 1)].P_Manuell;
            // Moving between the controls of one panel does not count as leaving it.
            if (IstIn(panel, alt) && !IstIn(panel, neu)) ManuellExit(n);
        }
    });
    resize(BreiteNormal, 420);
    setFixedWidth(BreiteNormal);
    MonitorHinweiseZuweisen();
}

// The focus handler goes first: the child widgets are destroyed after this body, and a focus
// change at that point would call it on rows that no longer exist.
TF_SchaltKanalMonitor::~TF_SchaltKanalMonitor() {
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (F_SchaltKanalMonitor == this) F_SchaltKanalMonitor = nullptr;
}

void TF_SchaltKanalMonitor::showEvent(QShowEvent* event) {
    TfrmBasis::showEvent(event);
    FormShow();
}

void TF_SchaltKanalMonitor::FormShow() {
    // The window is made before the program has loaded its dictionary: its own texts are translated
    // when it is first shown.
    if (!uebersetzt_) {
        uebersetzt_ = true;
        TexteUebersetzen(this, Sprache);
        setWindowTitle(Qx("KRB-Monitor"));
    }
    // SpaltenBerechnen takes the width of the state column from these texts.
    ZustandstexteBilden();
    B_Schalten->setText(Qx("&Manuell Schalten Ein"));
    GB_SetProfil->hide();
}

// Closing is not refused; FormCloseQuery is called for its cleanup.
void TF_SchaltKanalMonitor::closeEvent(QCloseEvent* event) {
    bool schliessen = true;
    FormCloseQuery(schliessen);
    event->accept();
}

void TF_SchaltKanalMonitor::FormCloseQuery(bool& canClose) {
    canClose = true;
    // Monitor mode goes back to 0 whenever this opening set it, unless the link is gone.
    const bool verbunden = !verbindungWeg_ && Kommunikation && Kommunikation->IstVerbunden();
    if (MonitormodusGesetzt && verbunden) MonitorModusSetzen(0);
    // Cleared even when the link is gone, so that a later opening starts without a leftover flag.
    MonitormodusGesetzt = false;
    MonitorTimer->stop();
    // A poll that is still waiting further up the call stack sees this and does not start the
    // timer again.
    MonitorAktiv = false;
    MinutenAufgeben();
}

// closeEvent takes no argument of ours, so the state of the link travels in verbindungWeg_ and is
// reset once the closing is done. Otherwise a later close by the user would also leave the monitor
// mode set. A window that is not visible gets the same cleanup by a direct call.
void TF_SchaltKanalMonitor::Schliessen(bool verbindungWeg) {
    verbindungWeg_ = verbindungWeg;
    if (isVisible()) {
        close();
    } else {
        bool egal = true;
        FormCloseQuery(egal);
    }
    verbindungWeg_ = false;
}

void TF_SchaltKanalMonitor::B_SchliessenClick() { close(); }

void TF_SchaltKanalMonitor::resizeEvent(QResizeEvent* event) { TfrmBasis::resizeEvent(event); }

// The text stays until a poll has read the channel states successfully and hides it.
void TF_SchaltKanalMonitor::StatusZeigen(const std::string& text) {
    L_MonitorStatus->setText(ToQString(text));
    L_MonitorStatus->show();
}

// Returns true, with the message shown, when the caller must not send anything now.
bool TF_SchaltKanalMonitor::Beschaeftigt() {
    if (!SteuerungBeschaeftigt()) return false;
    StatusZeigen(Tx("Das KRB ist gerade besch\xE4" "ftigt, bitte versuchen Sie es gleich noch einmal!"));
    return true;
}

void TF_SchaltKanalMonitor::Kennzahlpause() {
    // The user's action sets the counter back to 0 while it is below 180; from 180 on it is left
    // alone.
    if (Kennzahlzaehler < 180) Kennzahlzaehler = 0;
}

// ---------------------------------------------------------------------------------------------------
// Rows

void TF_SchaltKanalMonitor::SpaltenBerechnen() {
    // The state and name columns are drawn in bold and have to be measured so; the labels beside
    // the countdown use the normal font.
    QFont fett = font();
    fett.setBold(true);
    const QFontMetrics fm(fett), normal(font());
    // A panel's text stands inside its frame, indented by half an "x".
    const int rand = 2 * 2 + fm.horizontalAdvance(QLatin1Char('x')) + 4;
    // Starts from fresh values, so columns can become narrower again when a list with shorter
    // names follows. The comparisons with max only widen them beyond these starting values.
    TSpalten s;
    for (const std::string& text : Zustandstexte)
        s.zustand = std::max(s.zustand, fm.horizontalAdvance(ToQString(text)) + rand);
    s.zustand = std::max(s.zustand, L_Aktuellerzustand->sizeHint().width() + 4);
    // At most 250 rows; MonitorzeilenAufbauen uses the same limit.
    const int anzahl = std::min<int>(MonitorKanalanzahl, 250);
    for (int n = 1; n <= anzahl; ++n)
        s.name = std::max(s.name, fm.horizontalAdvance(ToQString(" " + MonitorKanalDerZeile(n).Kanal.Name.str())) + rand);
    s.name = std::max(s.name, L_Verbrauchername->sizeHint().width() + 4);
    // The manual controls side by side: three choices, the minutes with their label and unit, the button.
    const auto knopf = [this](const char* text) {
        // A button without a parent, made only to ask for its size with the translated text, and
        // gone at the end of the call.
        QRadioButton probe(Qx(text));
        probe.setFont(font());
        return probe.sizeHint().width();
    };
    s.ein = std::max(s.ein, knopf("EIN"));
    s.aus = std::max(s.aus, knopf("AUS"));
    s.reg = std::max(s.reg, knopf("GEREGELT"));
    s.zeit = std::max(s.zeit, normal.horizontalAdvance(Qx("Countdown")) + 4);
    s.einheit = std::max(s.einheit, normal.horizontalAdvance(Qx("Min.")) + 4);
    // These gaps repeat the ones in MonitorzeileAnlegen, with 65 for the minutes, 20 for the
    // button and 6 left over at the right; change both together. With widths of 45, 45, 85, 60 and
    // 30 for the three choices, label and unit the sum is 385.
    s.manuell = std::max(s.manuell, 9 + s.ein + 2 + s.aus + 2 + s.reg + 8 + s.zeit + 2 + 65 + 3 + s.einheit + 3 + 20 + 6);
    s.manuell = std::max(s.manuell, L_ManuellSchalten->sizeHint().width() + 4);
    spalten_ = s;
    // The headers stand over their columns.
    for (QLabel* l : {L_Aktuellerzustand, L_Verbrauchername, L_ManuellSchalten}) l->adjustSize();
    L_Aktuellerzustand->move(7, 2);
    // A column starts at 5 plus the widths and gaps before it, and its header stands 2 further
    // right. A state column of 95 puts the name labels at 103 and their header at 105.
    L_Verbrauchername->move(5 + s.zustand + 3 + 2, 2);
    L_ManuellSchalten->move(5 + s.zustand + 3 + s.name + 3 + 2, 2);
    // The window holds the rows without a horizontal bar.
    const QMargins r = layout()->contentsMargins();
    // What the window needs beside the columns: the layout's margins, the scroll area's frame on
    // both sides, the vertical scroll bar and 10 to spare.
    const int neben = r.left() + r.right() + 2 * ScrollBox1->frameWidth() +
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ScrollBox1) + 10;
    // Both widths are worked out here, and Auslegen applies the one that fits ManuellModus. Long
    // names widen the window beyond its usual width; short ones do not shrink it below that.
    breiteNormal_ = std::max<int>(BreiteNormal, 5 + s.zustand + 3 + s.name + neben);
    breiteManuell_ = std::max<int>(BreiteManuell, 5 + s.zustand + 3 + s.name + 3 + s.manuell + neben);
}

// Without this mark the next ManuellzeileSetzen puts the controller's remaining minutes into the
// field again.
void TF_SchaltKanalMonitor::MinutenAufgeben() {
    for (TZeile& z : zeilen_) z.minutenGegeben = false;
}

// Adapts the rows to the present number of channels: existing rows are reused, new ones are added
// and surplus ones removed. It always leaves manual mode. ZeilenWerdenGesetzt stays set
// throughout, so filling the minute fields is not taken for the user's input.
void TF_SchaltKanalMonitor::MonitorzeilenAufbauen() {
    ManuellModus = false;
    ZeilenWerdenGesetzt = true;
    MinutenAufgeben();
    const int anzahl = std::min<int>(MonitorKanalanzahl, 250);
    // Has to come before the rows, which take their geometry from spalten_.
    SpaltenBerechnen();
    for (int n = 1; n <= anzahl; ++n) MonitorzeileAnlegen(n);
    // Surplus rows go from the end, so the remaining ones keep their numbers. Deleting P_Manuell
    // also deletes the choices, the minute field and the button, which are its children.
    while (Zeilenzahl() > anzahl) {
        TZeile& z = zeilen_.back();
        delete z.P_Zustand;
        delete z.P_Verbraucher;
        delete z.P_Manuell;
        zeilen_.pop_back();
    }
    zeilenflaeche_->resize(5 + spalten_.zustand + 3 + spalten_.name + 3 + spalten_.manuell + 5,
                           5 + Zeilenhoehe * anzahl);
    L_ManuellSchalten->hide();
    GB_SetProfil->hide();
    B_Schalten->setText(Qx("&Manuell Schalten Ein"));
    Auslegen();
    // Set before the first poll, which would otherwise end without reading and without starting
    // the timer again.
    MonitorAktiv = true;
    MonitorTimer->start(AbfrageMs);
    ZeilenWerdenGesetzt = false;
}

// Creates the controls only if row n does not exist yet; position, texts and state are set anew on
// every call. The rows have to be called in ascending order, because a new one is appended and
// then addressed as n - 1.
void TF_SchaltKanalMonitor::MonitorzeileAnlegen(int n) {
    ScrollBox1->verticalScrollBar()->setValue(0);
    if (Zeilenzahl() < n) {
        TZeile z;
        const QString nr = QString::number(n);
        z.P_Zustand = Feld(zeilenflaeche_, "P_Zustand_" + nr, QFrame::Raised);
        z.P_Verbraucher = Feld(zeilenflaeche_, "P_Verbraucher_" + nr, QFrame::Sunken);
        // A click on the name opens the channel's information through eventFilter.
        z.P_Verbraucher->installEventFilter(this);
        z.P_Manuell = new QWidget(zeilenflaeche_);
        z.P_Manuell->setObjectName("P_Manuell_" + nr);
        auto radio = [&](const char* name, const char* text, int x, int breite) {
            auto* r = new QRadioButton(Qx(text), z.P_Manuell);
            r->setObjectName(name + nr);
            // The position only holds until the measured widths are applied further down.
            r->setGeometry(x, 3, breite, 16);
            connect(r, &QRadioButton::clicked, this, [this, n] { SchaltartClick(n); });
            return r;
        };
        z.R_EIN = radio("R_EIN_", "EIN", 9, 45);
        z.R_AUS = radio("R_AUS_", "AUS", 56, 45);
        z.R_REG = radio("R_REG_", "GEREGELT", 104, 85);
        z.L_ZEIT = new QLabel(Qx("Countdown"), z.P_Manuell);
        z.L_ZEIT->setObjectName("L_ZEIT_" + nr);
        z.E_ZEIT = new QSpinBox(z.P_Manuell);
        z.E_ZEIT->setObjectName("E_ZEIT_" + nr);
        // The range is that of the 16-bit number ManuellAusfuehren passes on, so its cast loses
        // nothing.
        z.E_ZEIT->setRange(0, 65535);
        z.E_ZEIT->setSingleStep(5);
        z.E_ZEIT->setFont(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont));
        z.E_ZEIT->setToolTip(Qx("Geben Sie hier die Zeit in Minuten ein, bis\nwieder in den, von der Zeitsteuerung "
                                "bestimmten,\nZustand geschaltet werden soll.\n0 = neuer Zustand bleibt bis zur "
                                "n\xE4" "chsten \nSchalthandlung, bei der dieser Kanal beteiligt ist,\nerhalten."));
        z.E_ZEIT->installEventFilter(this);
        connect(z.E_ZEIT, &QSpinBox::valueChanged, this, [this, n] {
            // A value set by a poll or a rebuild is not the user's and must neither be marked as
            // given nor stop the polling.
            if (ZeilenWerdenGesetzt) return;
            zeilen_[static_cast<std::size_t>(n - 1)].minutenGegeben = true;
            ZeitEnter(n);
        });
        z.L_EINHEIT = new QLabel(Qx("Min."), z.P_Manuell);
        z.L_EINHEIT->setObjectName("L_EINHEIT_" + nr);
        z.E_EXEC = new QToolButton(z.P_Manuell);
        z.E_EXEC->setObjectName("E_EXEC_" + nr);
        z.E_EXEC->setIcon(AusfuehrenSymbol());
        connect(z.E_EXEC, &QToolButton::clicked, this, [this, b = z.E_EXEC] { ManuellAusfuehren(b); });
        // eventFilter and ManuellAusfuehren read the row from this tag. Numbers start at 1, so the
        // 0 of a widget without a tag can be told apart.
        for (QWidget* w : std::initializer_list<QWidget*>{z.P_Zustand, z.P_Verbraucher, z.P_Manuell, z.R_EIN, z.R_AUS,
                                                          z.R_REG, z.L_ZEIT, z.E_ZEIT, z.L_EINHEIT, z.E_EXEC})
            w->setProperty("tag", n);
        zeilen_.push_back(z);
    }
    // Taken only after the append, which may move the rows in memory.
    TZeile& z = zeilen_[static_cast<std::size_t>(n - 1)];
    const int oben = 5 + Zeilenhoehe * (n - 1);
    const TSpalten& s = spalten_;
    z.P_Zustand->setGeometry(5, oben, s.zustand, 22);
    z.P_Verbraucher->setGeometry(5 + s.zustand + 3, oben, s.name, 22);
    z.P_Manuell->setGeometry(5 + s.zustand + 3 + s.name + 3, oben, s.manuell, 22);
    // x moves on within the calls, each adding the previous width and a gap: with widths of 45 the
    // second choice stands at 56 and the third at 103. At the last call x is still the left edge
    // of the unit label, so its width is added there.
    int x = 9;
    z.R_EIN->setGeometry(x, 3, s.ein, 16);
    z.R_AUS->setGeometry(x += s.ein + 2, 3, s.aus, 16);
    z.R_REG->setGeometry(x += s.aus + 2, 3, s.reg, 16);
    z.L_ZEIT->setGeometry(x += s.reg + 8, 4, s.zeit, 16);
    z.E_ZEIT->setGeometry(x += s.zeit + 2, 2, 65, 18);
    z.L_EINHEIT->setGeometry(x += 65 + 3, 4, s.einheit, 16);
    z.E_EXEC->setGeometry(x + s.einheit + 3, 2, 20, 18);
    const TKanal& kanal = MonitorKanalDerZeile(static_cast<std::size_t>(n)).Kanal;
    z.P_Verbraucher->setText(ToQString(" " + kanal.Name.str()));
    z.P_Verbraucher->setToolTip(ToQString(VerbraucherHinweis(kanal)));
    // The countdown controls show only if the firmware takes minutes; ManuellAusfuehren makes the
    // same test and sends 0 otherwise.
    const bool minuten = MinutenMoeglich(Geraeteinfo.Firmwareversion);
    z.L_ZEIT->setVisible(minuten);
    z.E_ZEIT->setVisible(minuten);
    z.L_EINHEIT->setVisible(minuten);
    z.P_Zustand->show();
    z.P_Verbraucher->show();
    ZustandsanzeigeSetzen(n);
    ManuellzeileSetzen(n);
}

void TF_SchaltKanalMonitor::ZustandsanzeigeSetzen(int n) {
    if (n < 1 || n > Zeilenzahl()) return;
    TZeile& z = zeilen_[static_cast<std::size_t>(n - 1)];
    TZustandsanzeige a;
    const uint8_t art = MonitorKanalDerZeile(static_cast<std::size_t>(n)).Kanal.KRQNr;
    // If no display can be worked out for this state and kind of channel, the label keeps its
    // earlier text and colour.
    if (!ZustandsanzeigeBerechnen(ZustandDerZeile(static_cast<std::size_t>(n)).Zustand, art, a)) return;
    z.P_Zustand->setText(ToQString(a.Text));
    Hintergrund(z.P_Zustand, a.Farbe == TZustandsfarbe::Gruen ? kGruen : a.Farbe == TZustandsfarbe::Gelb ? kGelb : kRot);
}

void TF_SchaltKanalMonitor::ManuellzeileSetzen(int n) {
    if (n < 1 || n > Zeilenzahl()) return;
    TZeile& z = zeilen_[static_cast<std::size_t>(n - 1)];
    const TKanalzustand& e = ZustandDerZeile(static_cast<std::size_t>(n));
    // A row with state 0 shows no manual controls, even in manual mode.
    z.P_Manuell->setVisible(ManuellModus && e.Zustand != 0);
    z.R_REG->setVisible(GeregeltMoeglich(MonitorKanalDerZeile(static_cast<std::size_t>(n)).Kanal.KRQNr));
    // The earlier value is put back at the end instead of false, because MonitorzeilenAufbauen has
    // the flag set for its whole run.
    const bool vorher = ZeilenWerdenGesetzt;
    ZeilenWerdenGesetzt = true;
    const TSchaltwahl wahl = SchaltwahlAusZustand(e.Zustand);
    // Qt does not let the checked button of an exclusive group be unchecked. Exclusiveness is
    // switched off for the moment so that all three can be cleared when the state matches none of
    // them.
    for (QRadioButton* r : {z.R_EIN, z.R_AUS, z.R_REG}) r->setAutoExclusive(false);
    z.R_EIN->setChecked(wahl == TSchaltwahl::Ein);
    z.R_AUS->setChecked(wahl == TSchaltwahl::Aus);
    z.R_REG->setChecked(wahl == TSchaltwahl::Geregelt);
    for (QRadioButton* r : {z.R_EIN, z.R_AUS, z.R_REG}) r->setAutoExclusive(true);
    // A countdown the user gave stays until its command has ended.
    if (!z.minutenGegeben) {
        z.E_ZEIT->setValue(e.Restminuten);
        // Light blue marks a countdown that is running, white a remaining time of 0.
        Hintergrund(z.E_ZEIT, e.Restminuten == 0 ? QColor(Qt::white) : kHellblau);
    }
    ZeilenWerdenGesetzt = vorher;
}

void TF_SchaltKanalMonitor::Auslegen() { setFixedWidth(Breite(ManuellModus)); }

void TF_SchaltKanalMonitor::VerbraucherInfoZeigen(int n) {
    MsgDlg.Zeigen(VerbraucherInfo(MonitorKanalDerZeile(static_cast<std::size_t>(n)).Kanal), mtInformation, 0, mbOK);
}

bool TF_SchaltKanalMonitor::eventFilter(QObject* watched, QEvent* event) {
    const int n = watched->property("tag").toInt();
    if (auto* l = qobject_cast<QLabel*>(watched); l && event->type() == QEvent::MouseButtonRelease) {
        VerbraucherInfoZeigen(n);
        return true;
    }
    if (qobject_cast<QSpinBox*>(watched)) {
        // Entering the field stops the polling, but the event goes on to the spin box, which still
        // needs it to take the focus or move the cursor.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) ZeitEnter(n);
        if (event->type() == QEvent::KeyPress) {
            const int taste = static_cast<QKeyEvent*>(event)->key();
            // These keys are taken here and go no further. The spin box follows the keyboard by
            // default, so its value already holds the typed digits when Enter arrives.
            if (taste == Qt::Key_Return || taste == Qt::Key_Enter || taste == Qt::Key_Escape) {
                ZeitKeyDown(n, taste);
                return true;
            }
        }
    }
    return TfrmBasis::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------
// Polling

void TF_SchaltKanalMonitor::MonitorTimerTimer() {
    // The device is gone, so the window closes without sending the command that ends the monitor
    // mode.
    if (!GeraetOnline) {
        Schliessen(true);
        return;
    }
    // The main window's refresh or another device operation is talking to the controller.
    if (StatusBeschaeftigt || SteuerungBeschaeftigt()) return;
    MonitorTimer->stop();
    MonitorBeschaeftigt = true;
    // Ends a poll whose read failed: the main window's timer runs again if there is one, and the
    // window closes. The state of the link is tested at this moment, so a failed read over a
    // working connection still sets the monitor mode back.
    auto lesefehler = [this] {
        if (HauptTimer) HauptTimer->start();
        Schliessen(!GeraetOnline || !Kommunikation || !Kommunikation->IstVerbunden());
        MonitorBeschaeftigt = false;
    };
    // A choice the user has clicked but not executed clears MonitorAktiv. The poll then ends
    // before reading and leaves the choice as it is, with the timer stopped.
    if (!MonitorAktiv) {
        MonitorBeschaeftigt = false;
        return;
    }
    Hintergrund(P_lesen, kGruen);
    // Drawn at once, since the read that follows may hold up the event loop.
    P_lesen->repaint();
    Warten(static_cast<uint32_t>(LeuchteMs));
    if (!KanalzustaendeHolen(Kanalzustaende)) return lesefehler();
    L_MonitorStatus->hide();
    for (int n = 1; n <= Zeilenzahl(); ++n) {
        ZustandsanzeigeSetzen(n);
        ManuellzeileSetzen(n);
    }
    B_Schalten->setEnabled(ManuellSchaltbar());
    uint8_t profil = 0;
    if (!ProfilHolen(profil)) return lesefehler();
    // The low four bits hold the profile number: 0x82 is shown as profile 2.
    P_Profil->setText(ToQString(Format(Tx("Profil %2d"), profil & 0x0F)));
    ProfilWirdGesetzt = true;
    R_Klemmen->setText(ToQString((profil & 0x40) ? std::string("KRH") : Tx("Klemmen")));
    QRadioButton* gewaehlt = R_Klemmen;
    // Bit 0x80 selects one of the buttons P1 to P4: 0x83 gives R_P3. Without the bit, or with a
    // number outside 1 to 4 as in 0x85, R_Klemmen stays selected.
    if (profil & 0x80) {
        QRadioButton* p[4] = {R_P1, R_P2, R_P3, R_P4};
        const int nr = profil & 0x0F;
        if (nr >= 1 && nr <= 4) gewaehlt = p[nr - 1];
    }
    gewaehlt->setChecked(true);
    ProfilWirdGesetzt = false;
    Warten(static_cast<uint32_t>(LeuchteNachMs));
    // Takes the green away again by dropping the label's own palette.
    P_lesen->setAutoFillBackground(false);
    P_lesen->setPalette(QPalette());
    // The window may have been closed or a choice clicked during the waits; the timer then stays
    // stopped.
    if (MonitorAktiv && isVisible()) MonitorTimer->start(AbfrageMs);
    MonitorBeschaeftigt = false;
}

// ---------------------------------------------------------------------------------------------------
// The user's actions

void TF_SchaltKanalMonitor::B_SchaltenClick() {
    // Switching manual mode off needs neither a free controller nor the access code; switching it
    // on needs both.
    if (ManuellModus) {
        ManuellModus = false;
        // The manual columns go: countdowns given and not executed with them.
        MinutenAufgeben();
        B_Schalten->setText(Qx("&Manuell Schalten Ein"));
        GB_SetProfil->hide();
        for (TZeile& z : zeilen_) z.P_Manuell->hide();
        L_ManuellSchalten->hide();
        Auslegen();
        return;
    }
    if (Beschaeftigt()) return;
    if (KennzahlPruefen && !KennzahlPruefen()) return;
    ManuellModus = true;
    B_Schalten->setText(Qx("&Manuell Schalten Aus"));
    GB_SetProfil->show();
    for (int n = 1; n <= Zeilenzahl(); ++n)
        zeilen_[static_cast<std::size_t>(n - 1)].P_Manuell->setVisible(ZustandDerZeile(static_cast<std::size_t>(n)).Zustand != 0);
    L_ManuellSchalten->show();
    Auslegen();
}

// A poll would set the choice back to the controller's state, so polling is switched off until
// ManuellAusfuehren has sent the command. Clearing MonitorAktiv also holds if something else
// starts the timer.
void TF_SchaltKanalMonitor::SchaltartClick(int) {
    if (ZeilenWerdenGesetzt) return;
    MonitorTimer->stop();
    MonitorAktiv = false;
    Kennzahlpause();
}

// MonitorAktiv stays set here, unlike in SchaltartClick: changed minutes are protected by
// minutenGegeben, so a poll may run again before the command is sent.
void TF_SchaltKanalMonitor::ZeitEnter(int) {
    MonitorTimer->stop();
    Kennzahlpause();
}

void TF_SchaltKanalMonitor::ZeitKeyDown(int n, int taste) {
    if (taste == Qt::Key_Escape) {
        // The countdown given is dropped: the next poll shows the controller's.
        if (n >= 1 && n <= Zeilenzahl()) zeilen_[static_cast<std::size_t>(n - 1)].minutenGegeben = false;
        MonitorTimer->start(AbfrageMs);
        return;
    }
    // Enter has the same effect as the row's button, as both carry the row's number in their tag.
    if (n >= 1 && n <= Zeilenzahl()) ManuellAusfuehren(zeilen_[static_cast<std::size_t>(n - 1)].E_ZEIT);
}

void TF_SchaltKanalMonitor::ManuellExit(int) { MonitorTimer->start(AbfrageMs); }

void TF_SchaltKanalMonitor::ManuellAusfuehren(QObject* sender) {
    MonitorTimer->stop();
    // A missing sender or tag gives 0, which is no row; nothing is sent then and the polling goes
    // on.
    const int n = sender ? sender->property("tag").toInt() : 0;
    if (n < 1 || n > Zeilenzahl()) {
        MonitorTimer->start(AbfrageMs);
        return;
    }
    // The row keeps the user's choice until the controller is free again.
    if (Beschaeftigt()) {
        MonitorTimer->start(AbfrageMs);
        return;
    }
    TZeile& z = zeilen_[static_cast<std::size_t>(n - 1)];
    // Stays Keine if none of the three is checked, as can be after a state that matches none of
    // them.
    TSchaltwahl wahl = TSchaltwahl::Keine;
    if (z.R_EIN->isChecked()) wahl = TSchaltwahl::Ein;
    if (z.R_AUS->isChecked()) wahl = TSchaltwahl::Aus;
    if (z.R_REG->isChecked()) wahl = TSchaltwahl::Geregelt;
    // Below firmware "2.11" the command carries the state only.
    const uint16_t minuten =
        MinutenMoeglich(Geraeteinfo.Firmwareversion) ? static_cast<uint16_t>(z.E_ZEIT->value()) : 0;
    // The command goes to the channel's own position, which is the one the row shows.
    SchaltzustandAusgeben(MonitorKanalDerZeile(static_cast<std::size_t>(n)).Position, SchaltzustandDerWahl(wahl),
                          minuten);
    // The command that took the countdown has ended: the polls show the controller's again.
    zeilen_[static_cast<std::size_t>(n - 1)].minutenGegeben = false;
    // SchaltartClick had cleared it, and without it the next poll would end before reading.
    MonitorAktiv = true;
    MonitorTimer->start(AbfrageMs);
    Kennzahlpause();
}

void TF_SchaltKanalMonitor::ProfilClick(QRadioButton* knopf) {
    if (ProfilWirdGesetzt) return;
    MonitorTimer->stop();
    // If the controller is busy nothing is sent, and the next successful poll selects the profile
    // that is really active again.
    if (!Beschaeftigt()) ProfilAusgeben(static_cast<uint8_t>(knopf->property("tag").toInt()));
    MonitorTimer->start(AbfrageMs);
    Kennzahlpause();
}

// The names in braces are the object names given in the constructor; a control renamed there has
// to be renamed here too.
void MonitorHinweiseZuweisen() {
    FuerFenster<TF_SchaltKanalMonitor>([](TF_SchaltKanalMonitor& f) {
        Hinweis(f, {"B_Schliessen"}, Tx("Damit beenden Sie den Monitor"));
        Hinweis(f, {"B_Schalten"}, Tx("Damit erm\xF6glichen Sie das manuelle\n"
                                      "Schalten der Verbraucher"));
        Hinweis(f, {"P_lesen"}, Tx("Leuchtet gr\xFCn auf wenn ein\n"
                                   "Zugriff auf das KRB erfolgt"));
        Hinweis(f, {"GB_Profil", "P_Profil"}, Tx("Aktuell g\xFCltiges Profil"));
        Hinweis(f, {"GB_SetProfil", "R_Klemmen", "R_P1", "R_P2", "R_P3", "R_P4"},
                Tx("Aktiviert eines der vier Profile P1 bis P4.\n"
                   "Mit \"Klemmen\" gilt an jedem KRP das Profil,\n"
                   "das an seinem Profileingang eingestellt ist"));
    });
}
