// The channel monitor of the main window: its opening from the monitor menu and its closing when
// the main window scans the bus or disconnects.

#include "KRBCOM.h"
#include "Kanaltabelle.h"
#include "form_ParamMonitor.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "KRBpnet.h"
#include "KRSER32_Komp.h"
#include "Monitor.h"
#include "monitor.h"
#include "obj_msgdlg.h"
#include "qt_text.h"

namespace {

bool Verbunden() { return Kommunikation && Kommunikation->IstVerbunden(); }

}  // namespace

void TForm1::MonitorAnlegen() {
    monitor_ = std::make_unique<TF_SchaltKanalMonitor>();
    F_SchaltKanalMonitor = monitor_.get();
    monitor_->KennzahlPruefen = [this] { return KennzahlPruefen(); };
    monitor_->HauptTimer = Timer1;
    connect(M_SchaltkanalMonitor, &QAction::triggered, this, [this] { M_SchaltkanalMonitorClick(); });
    connect(M_ParameterMonitor, &QAction::triggered, this, [this] { M_ParameterMonitorClick(); });
}

void TForm1::MonitorSchliessen() {
    if (monitor_->isVisible()) monitor_->Schliessen(!Verbunden());
}

void TForm1::M_SchaltkanalMonitorClick() {
    // Another device operation holds the controller: the monitor would read inside it.
    if (NichtVerbundenMelden() || SteuerungBeschaeftigtMelden()) return;
    M_SchaltkanalMonitor->setEnabled(false);
    monitor_->MonitorTimer->stop();
    Timer1->stop();
    Panels[0]->setText(ToQString(Tx("Monitordaten werden gelesen...")));
    Panels[0]->repaint();
    const bool gelesen = MonitorKanaeleLesen();
    if (!gelesen) {
        MsgDlg.Zeigen(Tx("Die Monitordaten konnten nicht vom KRB gelesen werden!"), mtFehler, 0, mbOK);
    } else if (MonitorKanalanzahl != 0) {
        Panels[0]->clear();
        monitor_->MonitormodusGesetzt = true;
        monitor_->B_Schalten->setText(ToQString(Tx("&Manuell Schalten Ein")));
        monitor_->show();
        monitor_->raise();
        monitor_->ScrollBox1->hide();
        monitor_->StatusZeigen(Tx("Schaltkan\xE4le werden gelesen! Bitte warten..."));
        monitor_->MonitorzeilenAufbauen();
        // The rows show the state at each channel's position; so does the enabling.
        monitor_->B_Schalten->setEnabled(ManuellSchaltbar());
        monitor_->MonitorTimer->start(TF_SchaltKanalMonitor::AbfrageMs);
        monitor_->ScrollBox1->show();
        monitor_->L_MonitorStatus->hide();
    } else {
        MsgDlg.Zeigen(Tx("Im angeschlossenen KRB sind keine Schaltkan\xE4le definiert!"), mtInformation, 0, mbOK);
    }
    // No window opened: the monitor mode the reading may have set goes back while the link is up.
    if (!monitor_->isVisible() && Verbunden()) MonitorModusSetzen(0);
    Panels[0]->clear();
    M_SchaltkanalMonitor->setEnabled(true);
    Timer1->start();
}

// ---------------------------------------------------------------------------------------------------
// The parameter monitor

void TForm1::ParamMonitorAnlegen() {
    if (paramMonitor_) return;
    paramMonitor_ = std::make_unique<TF_ParamMonitor>();
    F_ParamMonitor = paramMonitor_.get();
    paramMonitor_->KennzahlPruefen = [this] { return KennzahlPruefen(); };
}

void TForm1::ParamMonitorSchliessen() {
    if (!paramMonitor_ || !paramMonitor_->isVisible()) return;
    paramMonitor_->LesenAbbrechen = true;
    paramMonitor_->Timer1->stop();
    paramMonitor_->close();
}

void TForm1::M_ParameterMonitorClick() {
    if (ParameterkanaeleZaehlen() == 0) {
        MsgDlg.Zeigen(Tx("In der aktuell geladenen Konfiguration sind keine Parameterkan\xE4le definiert!"),
                      mtInformation, 0, mbOK);
        return;
    }
    if (NichtVerbundenMelden()) return;
    ParamMonitorAnlegen();
    M_ParameterMonitor->setEnabled(false);
    if (paramMonitor_->isVisible()) {
        paramMonitor_->raise();
        paramMonitor_->activateWindow();
    } else {
        paramMonitor_->show();
    }
    M_ParameterMonitor->setEnabled(true);
}
