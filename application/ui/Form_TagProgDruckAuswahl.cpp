/*
 * Lets the user tick day programs in a sorted list and answers, by name, which ones are ticked.
 * NamenSetzen has to fill the list before the window is shown; the buttons then change the ticks
 * or close the dialog, and Gewaehlt reads the ticks straight from the list items, which are the
 * only place the selection is kept.
 */
#include "Form_TagProgDruckAuswahl.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "KRBVAR.h"
#include "obj_msgdlg.h"
#include "qt_text.h"

// ProgrammStarten creates the window as a child of the main window, whose destructor sets this
// pointer back to null because the child is deleted with it.
TF_TagProgDruckAuswahl* F_TagProgDruckAuswahl = nullptr;

TF_TagProgDruckAuswahl::TF_TagProgDruckAuswahl(QWidget* parent) : TfrmBasis(parent) {
    setObjectName("F_TagProgDruckAuswahl");
    setWindowTitle(ToQString("Tagesprogramme zum Drucken ausw\xE4hlen"));
    setWindowFlag(Qt::Tool);
    auto* layout = new QVBoxLayout(this);
    CBL_TagProgAuswahl = new QListWidget(this);
    CBL_TagProgAuswahl->setObjectName("CBL_TagProgAuswahl");
    CBL_TagProgAuswahl->setSortingEnabled(true);
    layout->addWidget(CBL_TagProgAuswahl, 1);
    B_AllesAuswaehlen = new QPushButton(ToQString("Alle ausw\xE4hlen"), this);
    B_AllesAuswaehlen->setObjectName("B_AllesAuswaehlen");
    BitBtn1 = new QPushButton(ToQString("Alle abw\xE4hlen"), this);
    BitBtn1->setObjectName("BitBtn1");
    auto* auswahl = new QHBoxLayout;
    auswahl->addWidget(B_AllesAuswaehlen);
    auswahl->addWidget(BitBtn1);
    layout->addLayout(auswahl);
    B_OK = new QPushButton(ToQString("OK"), this);
    B_OK->setObjectName("B_OK");
    B_OK->setDefault(true);
    B_Abbruch = new QPushButton(ToQString("Abbrechen"), this);
    B_Abbruch->setObjectName("B_Abbruch");
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(B_OK);
    knoepfe->addWidget(B_Abbruch);
    layout->addLayout(knoepfe);
    resize(340, 400);
    connect(B_AllesAuswaehlen, &QPushButton::clicked, this, [this] { B_AllesAuswaehlenClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(B_OK, &QPushButton::clicked, this, [this] { B_OKClick(); });
    // Cancelling leaves the ticks as they are, so Gewaehlt still reports them; only the dialog's
    // result tells the two ways of closing apart.
    connect(B_Abbruch, &QPushButton::clicked, this, [this] { reject(); });
    FormCreate();
}

void TF_TagProgDruckAuswahl::NamenSetzen(const std::vector<std::string>& namen) {
    // Removes the old items together with their ticks, so a selection does not survive a refill.
    CBL_TagProgAuswahl->clear();
    for (const std::string& name : namen) {
        auto* eintrag = new QListWidgetItem(ToQString(name), CBL_TagProgAuswahl);
        eintrag->setFlags(eintrag->flags() | Qt::ItemIsUserCheckable);
        // A list item shows a box only once it has a check state; without this line there would be
        // nothing to tick.
        eintrag->setCheckState(Qt::Unchecked);
    }
}

// Sorting separates the row from the position in the caller's vector, hence the search by text. It
// must match exactly, including case; with equal names the first row decides, and an unknown name
// counts as not ticked.
bool TF_TagProgDruckAuswahl::Gewaehlt(const std::string& name) const {
    const QString text = ToQString(name);
    for (int i = 0; i < CBL_TagProgAuswahl->count(); ++i) {
        const QListWidgetItem* eintrag = CBL_TagProgAuswahl->item(i);
        if (eintrag->text() == text) return eintrag->checkState() == Qt::Checked;
    }
    return false;
}

void TF_TagProgDruckAuswahl::B_AllesAuswaehlenClick() {
    for (int i = 0; i < CBL_TagProgAuswahl->count(); ++i) CBL_TagProgAuswahl->item(i)->setCheckState(Qt::Checked);
}

void TF_TagProgDruckAuswahl::BitBtn1Click() {
    for (int i = 0; i < CBL_TagProgAuswahl->count(); ++i) CBL_TagProgAuswahl->item(i)->setCheckState(Qt::Unchecked);
}

// The first ticked row is enough to accept. An empty list always ends at the message.
void TF_TagProgDruckAuswahl::B_OKClick() {
    for (int i = 0; i < CBL_TagProgAuswahl->count(); ++i) {
        if (CBL_TagProgAuswahl->item(i)->checkState() == Qt::Checked) {
            accept();
            return;
        }
    }
    MsgDlg.Zeigen(Sprache.Uebersetzen("Es wurde kein Tagesprogramm zum Drucken ausgew\xE4hlt!"), mtInformation, 0, mbOK);
}
