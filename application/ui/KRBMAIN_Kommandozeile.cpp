// The main window's jobs of the command line: writing the configuration into the controller, reading
// it from there (and storing it in a batch run), and setting the controller's clock.

#include <chrono>
#include <cmath>

#include "KRBMAIN.h"
#include "Datenuebertragung.h"
#include "KRBVAR.h"
#include "KRBpnet.h"
#include "Kommandozeile.h"
#include "Konfigurationsdatei.h"
#include "Modal.h"
#include "clock.h"
#include "file_names.h"
#include "log_hook.h"
#include "monitor.h"
#include "obj_msgdlg.h"
#include "progress.h"
#include "stop_signals.h"
#include "swtools10.h"

void TForm1::KommandozeileJobs() {
    jobsLaufen_ = true;
    // A stop signal ends the run before its next job.
    const auto weiter = [] { return !(Kommandozeilenbetrieb && AnhaltenMelden()); };
    if (KommandozeileSchreiben && weiter()) SchreibJob();
    if (KommandozeileLesen && weiter()) LeseJob();
    if (KommandozeileUhrzeit && weiter()) UhrJob();
    AnhaltenMelden();
    jobsLaufen_ = false;
    // What the connection reported during the jobs (a link lost in their last step) belongs to this
    // run's result, whether or not the timer that applies it comes round again before the end.
    LucaSyncTimerTimer();
}

void TForm1::SchreibJob() {
    std::string kennzahl;
    const bool gelesen = KennzahlHolen(kennzahl);
    // A stop before the write: nothing was written, the stop's line tells it.
    if (Kommandozeilenbetrieb && AnhaltenMelden()) return;
    if (!gelesen) {
        JobFehler(-1020, Tx("FEHLER: Die Kennzahl konnte nicht vom KRB gelesen werden!"));
        return;
    }
    const std::string& sn = KommandozeileSeriennummer;
    const std::string letzte = Trimmen(sn.size() > 4 ? sn.substr(sn.size() - 4) : sn);
    if (letzte != kennzahl) {
        JobFehler(-1020, Format(Tx("FEHLER: Die \xFC" "bergebene Serien-Nr. %s ist nicht korrekt!"), sn));
        return;
    }
    // The transfer writes its own "OK: "/"FEHLER: " line and code.
    KonfigurationUebertragen(1);
}

void TForm1::LeseJob() {
    Einstellungen.filename = Lesedateiname(Geraeteinfo);
    KonfigurationUebertragen(2);
    // A read alone leaves the configuration to the user (save, or autostore on closing); with a
    // write or a clock job on the command line nobody would store it, so it is stored now, when the
    // outcome says so.
    if (!Kommandozeilenbetrieb) return;
    const TUebertragungsmeldung& meldung = Fortschrittsfenster().Ausgang.Meldung;
    if (meldung.Speichern && !KonfigurationsdateiSpeichern(Einstellungen.filename, Konfiguration)) {
        JobFehler(-1, Format(Tx("FEHLER: Die Konfiguration konnte nicht in \"%s\" gespeichert werden!"),
                             Einstellungen.filename));
        return;
    }
    MeldungszeilenAnwenden(meldung);
}

TForm2& TForm1::Fortschrittsfenster() {
    if (!Form2) {
        form2_ = std::make_unique<TForm2>();
        Form2 = form2_.get();
    }
    return *Form2;
}

bool TForm1::KonfigurationUebertragen(uint8_t modus) {
    SeiteZeigen(LOGO);
    Uebertragungsmodus = modus;
    TForm2& fenster = Fortschrittsfenster();
    // A batch run beside the user's work takes neither the keyboard nor the user's keys: its window
    // is no modal one, and only its own button or Escape pressed in it cancels.
    if (Kommandozeilenbetrieb) OhneFokusAusfuehren(fenster);
    else ModalAusfuehren(fenster);
    const bool ok = fenster.Ausgang.Ergebnis && !fenster.Ausgang.Abgebrochen;
    // A read that may be part old, part new is stored only when the user says so.
    if (modus == 2) unvollstaendig_ = fenster.Ausgang.Meldung.Gut ? Unvollstaendig::Nein : Unvollstaendig::Gelesen;
    return ok;
}

void TForm1::M_InKRBschreibenClick() {
    if (!OffeneAenderungenAblegen(M_InKRBschreiben)) return;
    // What a partly loaded file left out would be missing in the controller too.
    if (unvollstaendig_ == Unvollstaendig::Geladen &&
        MsgDlg.Zeigen(Format(Tx("Die Konfigurationsdatei wurde nicht vollst\xE4" "ndig geladen (%s)!\n"
                                "Trotzdem in den KRB schreiben?"),
                             ladeluecken_),
                      mtWarnung, 0, mbYes | mbNo) != idYes)
        return;
    if (NichtVerbundenMelden() || !KennzahlPruefen()) return;
    monitor_->MonitorTimer->stop();
    KonfigurationUebertragen(1);
    if (MonitorAktiv) M_SchaltkanalMonitorClick();
}

void TForm1::M_AusKRBlesenClick() {
    if (!OffeneAenderungenAblegen(M_AusKRBlesen) || NichtVerbundenMelden()) return;
    monitor_->MonitorTimer->stop();
    KonfigurationUebertragen(2);
    if (monitor_->isVisible()) monitor_->MonitorTimer->start(TF_SchaltKanalMonitor::AbfrageMs);
}

void TForm1::UhrJob() {
    using Uhr = std::chrono::steady_clock;
    const auto sekunden = [](Uhr::duration d) { return std::chrono::duration<double>(d).count() / 86400.0; };
    std::string station;
    double alt = 0;
    // A stop before the clock is written leaves it as it was.
    if (!StationsnameHolen(station) || !GeraeteUhrHolen(alt) || Abbruch) {
        if (!(Kommandozeilenbetrieb && AnhaltenMelden()))
            JobFehler(-1007, Tx("FEHLER: Uhrzeit konnte nicht gesetzt werden!"));
        return;
    }
    // "NOW" (or a time of day alone): the PC's time at the moment the clock is written, not before
    // the reads that came first, which a slow line makes seconds long.
    const Uhr::time_point gesetztAb = Uhr::now();
    const double soll = KommandozeileZeit < 1.0 ? platform::LocalNowDateTime() : KommandozeileZeit;
    if (!GeraeteUhrSetzen(soll)) {
        if (!(Kommandozeilenbetrieb && AnhaltenMelden()))
            JobFehler(-1007, Tx("FEHLER: Uhrzeit konnte nicht gesetzt werden!"));
        return;
    }
    const Uhr::time_point gesetztBis = Uhr::now();
    Warten(static_cast<uint32_t>(UhrRuecklesePauseMs));
    double ist = 0;
    const Uhr::time_point gelesenAb = Uhr::now();
    const bool zurueckgelesen = stop_signals::Received() == 0 && GeraeteUhrHolen(ist);
    const Uhr::time_point gelesenBis = Uhr::now();
    if (!zurueckgelesen && stop_signals::Received() != 0) {
        // The clock is set; the stop came before it was read back: the line says both, with the
        // stop's code.
        AnhaltenMelden(Format(Tx("FEHLER: Die Uhr des KRB \"%s\" wurde von %s auf %s gesetzt und wegen des Signals %s "
                                 "nicht gepr\xFC" "ft!"),
                              station, DatumZeitText(22, alt), DatumZeitText(22, soll),
                              stop_signals::Name(stop_signals::Received())));
        return;
    }
    if (!zurueckgelesen) {
        JobFehler(-1007, Tx("FEHLER: Uhrzeit konnte nicht zur\xFC" "ckgelesen werden!"));
        return;
    }
    // The controller's clock ran on from the moment the write reached it to the moment the read found
    // it: a time that lies between the ends and the starts of the two requests. Two seconds either way
    // are accepted beyond what the two requests themselves took, and no more: a clock that is behind
    // by the time of the reads before the write is no clock set to the PC's time.
    const double gelaufen = sekunden((gelesenAb - gesetztAb) + (gelesenBis - gesetztBis)) / 2;
    const double anfragen = sekunden((gesetztBis - gesetztAb) + (gelesenBis - gelesenAb)) / 2;
    const double toleranz = 2.0 / 86400.0 + anfragen;
    if (std::fabs(ist - (soll + gelaufen)) <= toleranz) {
        const std::string zeile = Format(Tx("OK: Die Uhr des KRB \"%s\" wurde von %s auf %s ge\xE4" "ndert!"), station,
                                         DatumZeitText(22, alt), DatumZeitText(22, soll));
        // A failed job or a warning before keeps the message.
        ErgebnisOk(Ergebnis, zeile);
        AddLogLine(zeile);
        return;
    }
    JobFehler(-1007, Format(Tx("FEHLER: Uhrzeit wurde nicht korrekt gesetzt! Sollzeit: %s ungleich Istzeit: %s!"),
                            DatumZeitText(22, soll), DatumZeitText(22, ist - gelaufen)));
}
