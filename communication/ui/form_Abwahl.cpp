/*
 * Counts down in a modal window and closes a connection unless the user postpones it. Showing the
 * window runs FormShow, which starts the timer and builds the texts; each tick redraws and counts
 * down until Auflegen closes the connection and ends with idOK. Postponing stops the timer and
 * ends with idIgnore, leaving the connection alone. Verbindung and Minuten must be set before the
 * window is shown, because the texts are built from them there.
 */
#include "form_Abwahl.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "KRKOM_var.h"
#include "dialog_connection.h"
#include "obj_msgdlg.h"
#include "qt_text.h"
#include "swtools10.h"

std::chrono::milliseconds TF_Abwahl::Takt{1000};

TF_Abwahl::TF_Abwahl(QWidget* parent) : KrkomFormBase(parent) {
    setObjectName("F_Abwahl");
    setWindowTitle("Automatische Abwahl");
    setModal(true);

    L_Abwahl = new QLabel(this);
    L_Abwahl->setObjectName("L_Abwahl");
    L_Abwahl->setWordWrap(true);
    L_Abwahl->setAlignment(Qt::AlignCenter);
    L_Abwahl->setMinimumSize(360, 120);
    B_Auflegen = new QPushButton("sofort auflegen", this);
    B_Auflegen->setObjectName("B_Auflegen");
    B_Auflegen->setDefault(true);
    B_NochmalFragen = new QPushButton(this);
    B_NochmalFragen->setObjectName("B_NochmalFragen");
    B_NochmalFragen->setAutoDefault(false);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");

    auto* haupt = new QVBoxLayout(this);
    haupt->addWidget(L_Abwahl, 1);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    knoepfe->addWidget(B_Auflegen);
    knoepfe->addWidget(B_NochmalFragen);
    knoepfe->addStretch(1);
    haupt->addLayout(knoepfe);

    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(B_Auflegen, &QPushButton::clicked, this, [this] { B_AuflegenClick(); });
    connect(B_NochmalFragen, &QPushButton::clicked, this, [this] { B_NochmalFragenClick(); });

    FormCreate();
}

void TF_Abwahl::showEvent(QShowEvent* event) {
    KrkomFormBase::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; they must not restart the countdown at 30.
    if (!event->spontaneous()) FormShow();
}

void TF_Abwahl::FormShow() {
    Timer1->start(static_cast<int>(Takt.count()));
    RestSekunden = kStartSekunden;
    B_NochmalFragen->setText(ToQString(Format(KRKOM_tr("In %d Min. nochmal fragen"), static_cast<int>(Minuten))));
    Warntext = KRKOM_tr("Die Verbindung \r\r%s\r\rwird in %d Sekunden getrennt!");
    Auflegetext = KRKOM_tr("Die Verbindung \r\r%s\r\rwird jetzt getrennt!");
    // The description is fetched once per showing, and the ticks reuse this copy.
    beschreibung_.clear();
    if (Verbindung) Verbindung->Beschreibung(beschreibung_);
    L_Abwahl->setText(AnzeigeText(Format(Warntext, beschreibung_, static_cast<int>(RestSekunden))));
}

void TF_Abwahl::Timer1Timer() {
    // Draws first, then decrements: the first tick shows 30 again and leaves 29, the 30th shows 1
    // and leaves 0, and the 31st shows 0 and hangs up.
    L_Abwahl->setText(AnzeigeText(Format(Warntext, beschreibung_, static_cast<int>(RestSekunden))));
    if (RestSekunden > 0) {
        --RestSekunden;
        return;
    }
    Auflegen();
}

void TF_Abwahl::Auflegen() {
    // Stopped before closing, so that no further tick can enter Auflegen again.
    Timer1->stop();
    L_Abwahl->setText(AnzeigeText(Format(Auflegetext, beschreibung_)));
    if (Verbindung) Verbindung->Schliessen();
    done(idOK);
}

void TF_Abwahl::B_AuflegenClick() { Auflegen(); }

void TF_Abwahl::B_NochmalFragenClick() {
    Timer1->stop();
    done(idIgnore);
}

void TF_Abwahl::reject() { B_NochmalFragenClick(); }
