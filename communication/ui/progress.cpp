#include "progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QScreen>
#include <QVBoxLayout>

#include "Datenuebertragung.h"
#include "Form_Logfile.h"
#include "blocking_wait_ui.h"
#include "KRBCOM.h"
#include "KRBpnet.h"
#include "KRBVAR.h"
#include "Kommandozeile.h"
#include "qt_text.h"
#include "swtools10.h"
#include "stop_signals.h"

TForm2* Form2 = nullptr;
bool UebertragungBeendet = false;
uint32_t TForm2::StartNachMs = 100;
uint32_t TForm2::SchliessenNachMs = 1000;

namespace {

QColor Farbe(TStatusfarbe f) {
    switch (f) {
    case TStatusfarbe::Rot: return QColor(255, 0, 0);
    case TStatusfarbe::Gruen: return QColor(0, 255, 0);
    default: return QApplication::palette().color(QPalette::Button);
    }
}

QString tr2(const char* text) { return ToQString(Sprache.Uebersetzen(text)); }

std::function<void()> g_hinweise;

}  // namespace

void FortschrittHinweiseHookSetzen(std::function<void()> hook) { g_hinweise = std::move(hook); }

TForm2::TForm2(QWidget* parent) : TfrmBasis(parent) {
    setObjectName("Form2");
    setWindowTitle(ToQString("Daten\xFC" "bertragung"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    B_Abbrechen = new QPushButton(ToQString("Abbrechen"), this);
    B_Abbrechen->setObjectName("B_Abbrechen");
    GB_Status = new QGroupBox(ToQString("Status"), this);
    GB_Status->setObjectName("GB_Status");
    P_Status = new QLabel(GB_Status);
    P_Status->setObjectName("P_Status");
    P_Status->setAlignment(Qt::AlignCenter);
    P_Status->setAutoFillBackground(true);
    P_Status->setFrameShape(QFrame::Panel);
    P_Status->setMinimumHeight(28);
    (new QVBoxLayout(GB_Status))->addWidget(P_Status);
    GB_Fortschritt = new QGroupBox(ToQString("Fortschritt"), this);
    GB_Fortschritt->setObjectName("GB_Fortschritt");
    PB_Fortschritt = new QProgressBar(GB_Fortschritt);
    PB_Fortschritt->setObjectName("PB_Fortschritt");
    PB_Fortschritt->setRange(0, 100);
    (new QVBoxLayout(GB_Fortschritt))->addWidget(PB_Fortschritt);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GB_Status);
    layout->addWidget(GB_Fortschritt);
    layout->addWidget(B_Abbrechen, 0, Qt::AlignCenter);
    resize(420, 180);
    AktionsTimer = new QTimer(this);
    AktionsTimer->setObjectName("AktionsTimer");
    AktionsTimer->setInterval(static_cast<int>(StartNachMs));
    AktionsTimer->setSingleShot(false);
    connect(AktionsTimer, &QTimer::timeout, this, &TForm2::AktionsTimerTimer);
    connect(B_Abbrechen, &QPushButton::clicked, this, &TForm2::B_AbbrechenClick);
    // Only a click on the button or Escape in the window cancels: the button is no default button
    // and takes no focus, so that Enter or a space that reaches the window presses nothing.
    B_Abbrechen->setAutoDefault(false);
    B_Abbrechen->setDefault(false);
    B_Abbrechen->setFocusPolicy(Qt::NoFocus);
    // The transfer spends most of its time waiting for the controller: the window's cancel (its
    // button, its Escape) counts meanwhile.
    BlockingWaitCancelControl(this);
    FormCreate();
    if (g_hinweise) g_hinweise();
}

TForm2::~TForm2() {
    if (Form2 == this) Form2 = nullptr;
}

void TForm2::FormCreate() {
    TfrmBasis::FormCreate();
    AktionsTimer->stop();
}

void TForm2::showEvent(QShowEvent* event) {
    // A batch run's window does not take the keyboard from the window the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating, Kommandozeilenbetrieb);
    TfrmBasis::showEvent(event);
    FormShow();
}

void TForm2::closeEvent(QCloseEvent* event) {
    FormClose();
    TfrmBasis::closeEvent(event);
}

void TForm2::StatusSetzen(const QString& text, const QColor& farbe) {
    P_Status->setText(text);
    QPalette p = P_Status->palette();
    p.setColor(QPalette::Window, farbe);
    P_Status->setPalette(p);
}

void TForm2::FormShow() {
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    PB_Fortschritt->setValue(0);
    Ausgang = TUebertragungsausgang{};
    StatusSetzen("", Farbe(TStatusfarbe::Knopfflaeche));
    // A new showing has not ended yet, so its button cancels until the transfer is over.
    UebertragungBeendet = false;
    AktionsTimer->start(static_cast<int>(StartNachMs));
}

void TForm2::AktionsTimerTimer() {
    AktionsTimer->stop();
    UebertragungBeendet = false;
    B_Abbrechen->setText(tr2("Abbrechen"));
    raise();
    if (!Kommandozeilenbetrieb) activateWindow();
    PB_Fortschritt->setMinimum(0);
    PB_Fortschritt->setValue(0);

    // The table codecs advance the bar by one per entry.
    FortschrittHookSetzen([this] { PB_Fortschritt->setValue(PB_Fortschritt->value() + 1); });
    TUebertragungsanzeige anzeige;
    anzeige.LogfensterZeigen = [] {
        if (!F_LogFile) return;
        F_LogFile->setAttribute(Qt::WA_ShowWithoutActivating, Kommandozeilenbetrieb);
        F_LogFile->show();
    };
    anzeige.Status = [this](const std::string& text, TStatusfarbe f) { StatusSetzen(ToQString(text), Farbe(f)); };
    anzeige.MaximumSetzen = [this](int m) { PB_Fortschritt->setMaximum(m); };
    anzeige.PositionSetzen = [this](int p) { PB_Fortschritt->setValue(p); };
    Ausgang = DatenuebertragungAusfuehren(anzeige);
    // The outcome keeps whether the transfer was cancelled; the cancel ends this transfer and
    // nothing after it.
    AbbruchLoeschen();
    FortschrittHookSetzen({});

    B_Abbrechen->setText(ToQString(Sprache.Uebersetzen("Schlie\xDF" "en")));
    UebertragungBeendet = true;
    if (Kommandozeilenbetrieb || AutomatischSchliessen) {
        Warten(SchliessenNachMs);
        close();
    }
}

void TForm2::B_AbbrechenClick() {
    // After the end the button closes the window; there is nothing left to cancel.
    if (UebertragungBeendet) {
        close();
        return;
    }
    Abbruch = true;
}

void TForm2::FormClose() { AktionsTimer->stop(); }

void TForm2::keyPressEvent(QKeyEvent* event) {
    // Escape does what the button does: cancel during the transfer, close after it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        B_AbbrechenClick();
        return;
    }
    TfrmBasis::keyPressEvent(event);
}
