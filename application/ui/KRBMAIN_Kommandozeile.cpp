// The main window's jobs of the command line: writing the configuration into the controller, reading
// it from there (and storing it in a batch run), and setting the controller's clock.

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
    const bool gelesen = KonfigurationUebertragen(2);
    // A read alone leaves the configuration to the user (save, or autostore on closing); with a
    // write or a clock job on the command line nobody would store it, so it is stored now.
    if (!Kommandozeilenbetrieb) return;
    const int adresse = static_cast<int>(Einstellungen.krbbusadr);
    const TUebertragungsausgang& aus = Fortschrittsfenster().Ausgang;
    const std::string& datei = Einstellungen.filename;
    if (!gelesen) {
        if (aus.Abgebrochen && stop_signals::Received() != 0) {
            // The stop signal's own line tells it.
            AnhaltenMelden();
        } else if (aus.Abgebrochen) {
            JobFehler(-3, Format(Tx("FEHLER: Daten\xFC" "bertragung vom KRB zum PC an Busadresse %d \xFC" "ber "
                                    "Verbindung \"%s\" wurde abgebrochen!"),
                                 adresse, Verbindungsname()));
        } else if (aus.AndererLauf) {
            // The wait for the other run said it, naming that run.
        } else if (aus.SperreVorgefunden) {
            // The lock stood the whole wait, and the read past it failed: the lock is the cause to
            // name (a write that ended in its tables leaves tables that may not read back).
            JobFehler(-2, Format(Tx(aus.SperreFreigegeben
                                        ? "FEHLER: Der KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" war f\xFC" "r eine "
                                          "\xDC" "bertragung in den KRB gesperrt: Sie l\xE4" "uft noch, oder eine "
                                          "unterbrochene \xDC" "bertragung hat die Sperre hinterlassen! Die Konfiguration "
                                          "konnte nicht gelesen werden; die Datei \"%s\" bleibt, wie sie war. Das Lesen "
                                          "hat die Sperre freigegeben."
                                        : "FEHLER: Der KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" war f\xFC" "r eine "
                                          "\xDC" "bertragung in den KRB gesperrt: Sie l\xE4" "uft noch, oder eine "
                                          "unterbrochene \xDC" "bertragung hat die Sperre hinterlassen! Die Konfiguration "
                                          "konnte nicht gelesen werden; die Datei \"%s\" bleibt, wie sie war."),
                                 adresse, Verbindungsname(), datei));
        } else if (const std::string& tabelle = LetzterUebertragungsbefund().GestoerteTabelle; !tabelle.empty()) {
            // Read twice, the table gave other values, and no better ones: nothing is stored.
            JobFehler(-3, Format(Tx("FEHLER: Die Tabelle \"%s\" wurde vom KRB an Busadresse %d \xFC" "ber Verbindung "
                                    "\"%s\" zweimal verschieden gelesen: Die \xDC" "bertragung ist gest\xF6" "rt! Die "
                                    "Konfiguration wurde nicht gespeichert."),
                                 tabelle, adresse, Verbindungsname()));
        } else {
            JobFehler(-1, Format(Tx("FEHLER: Bei der Daten\xFC" "bertragung vom KRB zum PC an Busadresse %d \xFC" "ber "
                                    "Verbindung \"%s\" sind Fehler aufgetreten!"),
                                 adresse, Verbindungsname()));
        }
        return;
    }
    if (aus.SperreVorgefunden || aus.SperreWaehrendLesen) {
        // The controller was locked for a transfer into it: what the read found may be part old,
        // part new, so it never takes the place of a file of that name, and the run does not pass.
        const bool vorhanden = platform::Exists(platform::NativeName(datei));
        if (!vorhanden && !KonfigurationsdateiSpeichern(datei, Konfiguration)) {
            JobFehler(-1, Format(Tx("FEHLER: Die Konfiguration konnte nicht in \"%s\" gespeichert werden!"), datei));
            return;
        }
        if (aus.SperreWaehrendLesen) {
            // A write began during the read; its lock is left to it.
            JobFehler(-2, Format(Tx(vorhanden ? "FEHLER: W\xE4" "hrend des Lesens hat eine \xDC" "bertragung in den KRB an "
                                                "Busadresse %d \xFC" "ber Verbindung \"%s\" begonnen! Die gelesene "
                                                "Konfiguration ist m\xF6" "glicherweise unvollst\xE4" "ndig und ersetzt die "
                                                "Datei \"%s\" nicht."
                                              : "FEHLER: W\xE4" "hrend des Lesens hat eine \xDC" "bertragung in den KRB an "
                                                "Busadresse %d \xFC" "ber Verbindung \"%s\" begonnen! Die gelesene "
                                                "Konfiguration ist m\xF6" "glicherweise unvollst\xE4" "ndig; sie wurde in \"%s\" "
                                                "gespeichert."),
                                 adresse, Verbindungsname(), datei));
            return;
        }
        JobFehler(-2, Format(Tx(vorhanden ? "FEHLER: Der KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" war f\xFC" "r eine "
                                            "\xDC" "bertragung in den KRB gesperrt: Sie l\xE4" "uft noch, oder eine "
                                            "unterbrochene \xDC" "bertragung hat die Sperre hinterlassen! Die gelesene "
                                            "Konfiguration ist m\xF6" "glicherweise unvollst\xE4" "ndig und ersetzt die Datei "
                                            "\"%s\" nicht. Das Lesen hat die Sperre freigegeben."
                                          : "FEHLER: Der KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" war f\xFC" "r eine "
                                            "\xDC" "bertragung in den KRB gesperrt: Sie l\xE4" "uft noch, oder eine "
                                            "unterbrochene \xDC" "bertragung hat die Sperre hinterlassen! Die gelesene "
                                            "Konfiguration ist m\xF6" "glicherweise unvollst\xE4" "ndig; sie wurde in \"%s\" "
                                            "gespeichert. Das Lesen hat die Sperre freigegeben."),
                             adresse, Verbindungsname(), datei));
        return;
    }
    if (!KonfigurationsdateiSpeichern(Einstellungen.filename, Konfiguration)) {
        JobFehler(-1, Format(Tx("FEHLER: Die Konfiguration konnte nicht in \"%s\" gespeichert werden!"),
                             Einstellungen.filename));
        return;
    }
    const std::string zeile = Format(Tx("OK: Die Konfiguration des KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" "
                                        "wurde in \"%s\" gespeichert!"),
                                     adresse, Verbindungsname(), Einstellungen.filename);
    ErgebnisOk(Ergebnis, zeile);
    AddLogLine(zeile);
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
    ModalAusfuehren(fenster);
    const bool ok = fenster.Ausgang.Ergebnis && !fenster.Ausgang.Abgebrochen;
    // A read past a lock that stood for a transfer into the controller may be part old, part new: it
    // is stored only when the user says so.
    if (modus == 2)
        unvollstaendig_ = ok && !fenster.Ausgang.SperreVorgefunden && !fenster.Ausgang.SperreWaehrendLesen
                              ? Unvollstaendig::Nein
                              : Unvollstaendig::Gelesen;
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
    double soll = KommandozeileZeit;
    if (soll < 1.0) soll = platform::LocalNowDateTime();
    std::string station;
    double alt = 0;
    // A stop before the clock is written leaves it as it was.
    if (!StationsnameHolen(station) || !GeraeteUhrHolen(alt) || Abbruch || !GeraeteUhrSetzen(soll)) {
        if (!(Kommandozeilenbetrieb && AnhaltenMelden()))
            JobFehler(-1007, Tx("FEHLER: Uhrzeit konnte nicht gesetzt werden!"));
        return;
    }
    Warten(static_cast<uint32_t>(UhrRuecklesePauseMs));
    double ist = 0;
    const bool zurueckgelesen = stop_signals::Received() == 0 && GeraeteUhrHolen(ist);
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
    // The controller's clock ran on during the pause; two seconds either way are accepted.
    const double pause = UhrRuecklesePauseMs / 86400000.0;
    const double toleranz = 2.0 / 86400.0;
    if (std::fabs(ist - (soll + pause)) <= toleranz) {
        const std::string zeile = Format(Tx("OK: Die Uhr des KRB \"%s\" wurde von %s auf %s ge\xE4" "ndert!"), station,
                                         DatumZeitText(22, alt), DatumZeitText(22, soll));
        // A failed job or a warning before keeps the message.
        ErgebnisOk(Ergebnis, zeile);
        AddLogLine(zeile);
        return;
    }
    JobFehler(-1007, Format(Tx("FEHLER: Uhrzeit wurde nicht korrekt gesetzt! Sollzeit: %s ungleich Istzeit: %s!"),
                            DatumZeitText(22, soll), DatumZeitText(22, ist - pause)));
}
