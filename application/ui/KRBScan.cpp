/*
 * Turns a bus search into one bus address. BusadresseDesKRBSuchen runs the search and then reads
 * Geraeteliste: no entry gives 0, a single entry is taken as it stands, and several are put to the
 * user in TKRBScanForm or, in batch mode, logged and answered with 0. The window and the log line
 * both take their texts from GefundeneKRBText.
 */
#include "KRBScan.h"

#include <QApplication>
#include <QVBoxLayout>

#include "KRBCOM.h"
#include "KRBVAR.h"
#include "Kommandozeile.h"
#include "Modal.h"
#include "log_hook.h"
#include "qt_text.h"
#include "texte.h"
#include "swtools10.h"

TKRBScanForm::TKRBScanForm(QWidget* parent) : TfrmBasis(parent) {
    setObjectName("KRBScanForm");
    setWindowTitle(ToQString("KRB-Auswahl"));
    setWindowFlag(Qt::Tool);
    auto* layout = new QVBoxLayout(this);
    L_FoundKRBs = new QLabel(ToQString("Es wurden mehr als ein  KRB am Bus gefunden! Bitte w\xE4" "hlen Sie ein KRB!"),
                             this);
    L_FoundKRBs->setObjectName("L_FoundKRBs");
    LB_foundKRBs = new QListWidget(this);
    LB_foundKRBs->setObjectName("LB_foundKRBs");
    B_OK = new QPushButton(ToQString("OK"), this);
    B_OK->setObjectName("B_OK");
    layout->addWidget(L_FoundKRBs);
    layout->addWidget(LB_foundKRBs);
    layout->addWidget(B_OK);
    connect(B_OK, &QPushButton::clicked, this, [this] { accept(); });
    connect(LB_foundKRBs, &QListWidget::itemDoubleClicked, this, [this] { LB_foundKRBsDblClick(); });
    ScanHinweiseZuweisen();
}

void TKRBScanForm::LB_foundKRBsDblClick() { accept(); }

// eintrag counts from 0 and must lie below Geraeteliste.Anzahl. The number is padded to two
// places, so addresses of one digit line up in the list.
std::string GefundeneKRBText(int eintrag) {
    const TGeraetelisteEintrag& e = Geraeteliste.Eintraege[static_cast<size_t>(eintrag)];
    return Format(Sprache.Uebersetzen("Bus-Adr. %2d: %s"), static_cast<int>(e.Busadresse), e.Name);
}

uint8_t BusadresseDesKRBSuchen() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    GeraeteSuchen();
    QApplication::restoreOverrideCursor();
    const int anzahl = Geraeteliste.Anzahl;
    if (anzahl == 0) return 0;
    if (anzahl == 1) return Geraeteliste.Eintraege[0].Busadresse;
    if (Kommandozeilenbetrieb) {
        // Which controller to write cannot be guessed: the run names them and fails.
        std::string liste;
        for (int i = 0; i < anzahl; ++i) liste += (i ? ", " : "") + GefundeneKRBText(i);
        AddLogLine(Format(Sprache.Uebersetzen("FEHLER: Es wurden mehrere KRB am Bus gefunden: %s"), liste));
        return 0;
    }
    TKRBScanForm fenster;
    fenster.FormCreate();
    // Row i must stay entry i: sorting the rows or leaving one out would make the lookup below
    // return another controller's address.
    for (int i = 0; i < anzahl; ++i) fenster.LB_foundKRBs->addItem(ToQString(GefundeneKRBText(i)));
    fenster.LB_foundKRBs->setCurrentRow(0);
    ModalAusfuehren(fenster);
    const int zeile = fenster.LB_foundKRBs->currentRow();
    // currentRow() is -1 when no row is current; entry 0 is then taken, which exists because
    // anzahl is at least 2 here.
    return Geraeteliste.Eintraege[static_cast<size_t>(zeile >= 0 && zeile < anzahl ? zeile : 0)].Busadresse;
}

void ScanHinweiseZuweisen() {}
