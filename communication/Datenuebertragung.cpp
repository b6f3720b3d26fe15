#include "Datenuebertragung.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "controller_lock.h"
#include "controller_values.h"
#include "KRBpnet.h"
#include "KRBVAR.h"
#include "KRSER32_Komp.h"
#include "Kommandozeile.h"
#include "lock_file.h"
#include "log_hook.h"
#include "obj_msgdlg.h"
#include "standard_error.h"
#include "stop_signals.h"
#include "swtools10.h"

uint32_t DatenuebertragungVorpauseMs = 200;
uint32_t SteuerungssperrePauseMs = 100;

namespace {

// A stop signal is told once per run: by the transfer it cancelled, or by the run's next step.
bool haltGemeldet = false;

// The batch lines of a write that ended before its end: the controller holds part of the new
// configuration, and with the second one perhaps still the write's lock.
constexpr const char* kUnvollstaendig =
    "FEHLER: Der KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" enth\xE4" "lt jetzt eine unvollst\xE4" "ndige "
    "Konfiguration! Sie muss erneut in den KRB geschrieben werden!";
constexpr const char* kUnvollstaendigGesperrt =
    "FEHLER: Der KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" enth\xE4" "lt jetzt eine unvollst\xE4" "ndige "
    "Konfiguration! Sie muss erneut in den KRB geschrieben werden! Seine Sperre f\xFC" "r die \xDC" "bertragung ist "
    "m\xF6" "glicherweise noch gesetzt (ein Schreiben meldet dann \"KRB meldet Busy!\"); ein Lesen der Konfiguration "
    "aus dem KRB gibt sie frei.";
// A run that may have left the controller's lock set, without a write into its tables.
constexpr const char* kSperreGesetzt =
    "FEHLER: Die Sperre des KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" f\xFC" "r die \xDC" "bertragung ist "
    "m\xF6" "glicherweise noch gesetzt (ein Schreiben meldet dann \"KRB meldet Busy!\"); ein Lesen der Konfiguration "
    "aus dem KRB gibt sie frei.";
constexpr const char* kSperreGesetztFenster =
    "Die Sperre des KRB f\xFC" "r die \xDC" "bertragung ist m\xF6" "glicherweise noch gesetzt; ein Lesen der "
    "Konfiguration aus dem KRB gibt sie frei. Es ersetzt die Konfiguration im Programm: Speichern Sie sie vorher.";
// A write whose lock was freed or taken by another program before its commit.
constexpr const char* kSperreFremd =
    "FEHLER: Ein anderes Programm hat die Sperre des KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" w\xE4" "hrend "
    "der Daten\xFC" "bertragung vom PC zum KRB freigegeben oder \xFC" "bernommen! Der KRB enth\xE4" "lt "
    "m\xF6" "glicherweise eine aus zwei \xDC" "bertragungen gemischte Konfiguration; sie muss erneut in den KRB "
    "geschrieben werden!";
constexpr const char* kSperreFremdFenster =
    "Ein anderes Programm hat die Sperre des KRB w\xE4" "hrend der Daten\xFC" "bertragung vom PC zum KRB freigegeben "
    "oder \xFC" "bernommen!\nDer KRB enth\xE4" "lt m\xF6" "glicherweise eine aus zwei \xDC" "bertragungen gemischte "
    "Konfiguration: Sie muss erneut in den KRB geschrieben werden!";
// A read during which a write into the controller began, in the window.
constexpr const char* kGelesenWaehrendSchreiben =
    "W\xE4" "hrend des Lesens hat eine \xDC" "bertragung in den KRB begonnen.\nDie gelesene Konfiguration ist "
    "m\xF6" "glicherweise unvollst\xE4" "ndig!";
// A read that went past a lock standing for a transfer into the controller, in the window.
constexpr const char* kGelesenTrotzSperre =
    "Der KRB war f\xFC" "r eine \xDC" "bertragung in den KRB gesperrt: Sie l\xE4" "uft noch, oder eine unterbrochene "
    "\xDC" "bertragung hat die Sperre hinterlassen.\nDie gelesene Konfiguration ist m\xF6" "glicherweise "
    "unvollst\xE4" "ndig! Das Lesen hat die Sperre freigegeben.";

std::string tr(const std::string& text) { return Sprache.Uebersetzen(text); }

// The name of the connection file without folder and extension.
std::string Verbindungsname() {
    if (!Kommunikation) return "";
    std::string name = Kommunikation->Dateiname();
    if (const auto schraeg = name.find_last_of("/\\"); schraeg != std::string::npos) name.erase(0, schraeg + 1);
    if (const auto punkt = name.rfind('.'); punkt != std::string::npos) name.erase(punkt);
    return name;
}

// A batch line: translated, filled with the bus address and the connection, translated once more.
std::string Batchzeile(const char* text) {
    return tr(Format(tr(text), static_cast<int>(Einstellungen.krbbusadr), Verbindungsname()));
}

void Batchfehler(const std::string& zeile, int32_t code) {
    ErgebnisFehler(Ergebnis, code, zeile, 3);
    AddLogLine(zeile);
}

void Batchfehler(const char* text, int32_t code) { Batchfehler(Batchzeile(text), code); }

// The names the controller received that it gives back otherwise (a channel name's characters that
// code page 850 lacks, a byte 0xFF of any name): one log line each, and a warning after them, the
// run's result in a batch run, else a box.
void ErsetzteNamenMelden() {
    const std::vector<TErsetzterName> namen = ErsetzteNamen(Konfiguration);
    if (namen.empty()) return;
    for (const TErsetzterName& n : namen) {
        std::string muster;
        switch (n.Art) {
            case TNamensart::Kanal:
                muster = tr("Warnung! Kanal Nr. %d: Der Name \"%s\" enth\xE4lt Zeichen, die der KRB nicht "
                            "speichern kann, und steht dort als \"%s\"!");
                break;
            case TNamensart::Gruppe:
                muster = tr("Warnung! Gruppe Nr. %d: Der Name \"%s\" enth\xE4lt Zeichen, die der KRB nicht "
                            "speichern kann, und steht dort als \"%s\"!");
                break;
            case TNamensart::Schaltvorgang:
                muster = tr("Warnung! Schaltvorgang Nr. %d: Der Name \"%s\" enth\xE4lt Zeichen, die der KRB nicht "
                            "speichern kann, und steht dort als \"%s\"!");
                break;
            case TNamensart::Tagesprogramm:
                muster = tr("Warnung! Tagesprogramm Nr. %d: Der Name \"%s\" enth\xE4lt Zeichen, die der KRB nicht "
                            "speichern kann, und steht dort als \"%s\"!");
                break;
            case TNamensart::Ausnahmetag:
                muster = tr("Warnung! Ausnahmetag Nr. %d: Der Name \"%s\" enth\xE4lt Zeichen, die der KRB nicht "
                            "speichern kann, und steht dort als \"%s\"!");
                break;
        }
        AddLogLine(Format(muster, static_cast<int>(n.Nr), n.Name, n.Geraetename));
    }
    const std::string text = Format(tr("Warnung! %d Namen wurden mit ersetzten Zeichen in den KRB geschrieben!"),
                                    static_cast<int>(namen.size()));
    AddLogLine(text);
    if (Kommandozeilenbetrieb)
        ErgebnisWarnung(Ergebnis, text);
    else
        MsgDlg.Zeigen(text, mtWarnung, 0, mbOK);
}

// What the wait for the controller tells: a batch run on standard error, as its wait for the program
// folder, and in the log; the window in its status line.
void SperrHinweis(const std::string& text, const std::function<void(const std::string&, TStatusfarbe)>& status) {
    if (Kommandozeilenbetrieb) platform::StandardErrorLine("krbsw: " + text);
    AddLogLine(text);
    status(text, TStatusfarbe::Knopfflaeche);
}

// Runs on this machine take turns at the controller: its lock file is taken before the lock handshake
// and held (in sperre) to the end of the transfer; while another run holds it, this one waits, a batch
// run no longer than its bound (then belegt is set and the batch line names the holder). False when
// nothing may be sent: a cancel or a stop came during the wait, or the bound was reached. A lock file
// that cannot be made or locked is said, and the transfer goes on without it.
bool SteuerungAbwarten(std::unique_ptr<platform::LockFile>& sperre,
                       const std::function<void(const std::string&, TStatusfarbe)>& status, bool& belegt) {
    belegt = false;
    if (!Kommunikation) return true;
    const std::string ziel = Kommunikation->Steuerungsziel();
    if (ziel.empty()) return true;
    sperre = std::make_unique<platform::LockFile>(platform::ControllerLockPath(ziel), platform::kControllerLockMode);
    platform::LockFile::Wait warten;
    if (Kommandozeilenbetrieb) warten.bound = platform::ControllerLockBatchWait();
    warten.pause = [] { return Warten(SteuerungssperrePauseMs); };
    warten.waiting = [&](pid_t inhaber) {
        SperrHinweis(inhaber > 0 ? Format(tr("Der KRB \xFC" "ber Verbindung \"%s\" wird vom Lauf mit der Prozess-ID %d "
                                             "benutzt. Dieser Lauf wartet, bis er frei ist."),
                                          Verbindungsname(), static_cast<int>(inhaber))
                                 : Format(tr("Der KRB \xFC" "ber Verbindung \"%s\" wird von einem anderen Lauf benutzt. "
                                             "Dieser Lauf wartet, bis er frei ist."),
                                          Verbindungsname()),
                     status);
    };
    pid_t inhaber = 0;
    const int fehler = sperre->Acquire(warten, &inhaber);
    if (fehler == ECANCELED || fehler == ETIMEDOUT) {
        sperre.reset();
        if (fehler == ETIMEDOUT) {
            belegt = true;
            const int sekunden = static_cast<int>(warten.bound.count() / 1000);
            const int adresse = static_cast<int>(Einstellungen.krbbusadr);
            const std::string zeile =
                inhaber > 0 ? tr(Format(tr("FEHLER: Der KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" wurde %d Sekunden "
                                           "lang vom Lauf mit der Prozess-ID %d benutzt! Dieser Lauf hat nichts \xFC"
                                           "bertragen."),
                                        adresse, Verbindungsname(), sekunden, static_cast<int>(inhaber)))
                            : tr(Format(tr("FEHLER: Der KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" wurde %d Sekunden "
                                           "lang von einem anderen Lauf benutzt! Dieser Lauf hat nichts \xFC" "bertragen."),
                                        adresse, Verbindungsname(), sekunden));
            status(zeile, TStatusfarbe::Rot);
            Batchfehler(zeile, -2);
        }
        return false;
    }
    if (fehler != 0) {
        SperrHinweis(Format(tr("Die Sperrdatei \"%s\" kann nicht angelegt oder gesperrt werden (%s). Dieser Lauf "
                               "benutzt den KRB ohne Sperre."),
                            sperre->Path(), SystemfehlerText(fehler)),
                     status);
        sperre.reset();
    }
    return true;
}

}  // namespace

bool VerbindungsverlustMelden() {
    const std::string zeile = Format(tr("FEHLER: Die Verbindung \"%s\" wurde unterbrochen!"), Verbindungsname());
    const bool genannt = std::any_of(Ergebnis.Zeilen.begin(), Ergebnis.Zeilen.end(),
                                     [&](const TErgebniszeile& z) { return z.Text == zeile; });
    if (genannt) return false;
    ErgebnisFehler(Ergebnis, ErgebnisVerbindungVerloren, zeile);
    AddLogLine(zeile);
    return true;
}

bool AnhaltenMelden() {
    const int signal = stop_signals::Received();
    if (signal == 0) return false;
    if (!haltGemeldet) {
        haltGemeldet = true;
        const std::string zeile = Format(tr("FEHLER: Der Lauf wurde durch das Signal %s angehalten!"), stop_signals::Name(signal));
        ErgebnisFehler(Ergebnis, ErgebnisAbgebrochen, zeile);
        AddLogLine(zeile);
    }
    return true;
}

void AnhaltenMelden(const std::string& zeile) {
    haltGemeldet = true;
    ErgebnisFehler(Ergebnis, ErgebnisAbgebrochen, zeile);
    AddLogLine(zeile);
}

uint32_t KonfigurationElementanzahl(const TKonfiguration& k) {
    return static_cast<uint32_t>(k.Kanaele.anzahl() + k.Gruppen.anzahl() + k.Schaltvorgaenge.anzahl() +
                                 k.Tagesprogramme.anzahl() + k.Wochenprogramme.anzahl() + k.Ausnahmetage.anzahl());
}

TUebertragungsausgang DatenuebertragungAusfuehren(const TUebertragungsanzeige& anzeige) {
    TUebertragungsausgang aus;
    const auto status = [&](const std::string& text, TStatusfarbe farbe) {
        aus.Statustext = text;
        aus.Farbe = farbe;
        if (anzeige.Status) anzeige.Status(text, farbe);
    };
    const auto position = [&](int p) {
        if (anzeige.PositionSetzen) anzeige.PositionSetzen(p);
    };
    AbbruchLoeschen();
    status("", TStatusfarbe::Knopfflaeche);
    position(0);

    const bool schreiben = Uebertragungsmodus == 1;
    int maximum = -1;
    if (schreiben) {
        maximum = static_cast<int>(KonfigurationElementanzahl(Konfiguration));
    } else if (uint32_t summe = 0; TabellenanzahlHolen(summe)) {
        maximum = static_cast<int>(summe);
    }
    if (maximum >= 0 && anzeige.MaximumSetzen) anzeige.MaximumSetzen(maximum);

    const std::string richtung =
        schreiben ? tr("Daten\xFC" "bertragung vom PC zum KRB ") : tr("Daten\xFC" "bertragung vom KRB zum PC ");
    status(richtung + tr("l\xE4" "uft..."), TStatusfarbe::Knopfflaeche);
    bool ergebnis = false;
    bool belegt = false;
    // The findings are those of this transfer's codec, none when it did not run.
    bool uebertragen = true;
    std::unique_ptr<platform::LockFile> steuerungssperre;
    bool gewartet = false;
    bool andererLauf = false;
    const bool anDerReihe = SteuerungAbwarten(
        steuerungssperre,
        [&](const std::string& text, TStatusfarbe farbe) {
            gewartet = true;
            status(text, farbe);
        },
        andererLauf);
    if (gewartet && anDerReihe) status(richtung + tr("l\xE4" "uft..."), TStatusfarbe::Knopfflaeche);
    if (!anDerReihe) {
        // Cancelled or stopped while another run had the controller, or a batch run's wait ran out
        // (its line is said): nothing was sent.
        ergebnis = !andererLauf;
        uebertragen = false;
    } else if (schreiben) {
        ergebnis = FirmwareUnter("2.14") ? GeraetBereitAbwarten() : true;
        Warten(DatenuebertragungVorpauseMs);
        uebertragen = ergebnis;
        if (ergebnis) ergebnis = KonfigurationSchreiben(Konfiguration, belegt);
    } else {
        ergebnis = KonfigurationLesen(Konfiguration);
    }
    const TUebertragungsbefund befund = uebertragen ? LetzterUebertragungsbefund() : TUebertragungsbefund{};
    // What went over stays done, whatever stopped the transfer after it.
    const bool uebernommen = ergebnis && befund.Uebernommen;
    if (schreiben && uebernommen) {
        // The configuration is in the controller: a batch run says so before the time-master step,
        // so that a step that fails there (a link lost on the way, a stop) is told after it, not
        // instead.
        if (KommandozeileSchreiben) {
            const std::string zeile = Batchzeile(
                "OK: Daten\xFC" "bertragung vom PC zum KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" wurde erfolgreich "
                "ausgef\xFC" "hrt!");
            ErgebnisOk(Ergebnis, zeile, 1);
            AddLogLine(zeile);
        }
        ErsetzteNamenMelden();
        // After a cancel nothing more goes to the bus and nothing more is asked: the KRP slaves it
        // leaves unvisited are listed.
        if (!KRPZeitmasterAktivieren()) {
            const std::string text = tr(
                "Es ist nicht sichergestellt, da\xDF" " bei allen KRPs der Zeitmasterbetrieb aktiviert wurde!\n"
                "Benutzen Sie die KRP-Konfigurationssoftware ZQL-SW f\xFC" "r die Aktivierung des Zeitmasterbetriebs am "
                "KRP!");
            if (Kommandozeilenbetrieb) {
                ErgebnisWarnung(Ergebnis, text);
                AddLogLine(text);
            } else {
                MsgDlg.Zeigen(text, mtWarnung, 0, mbOK);
            }
        }
        // A stop that came after the configuration went over follows its OK line.
        if (Kommandozeilenbetrieb) AnhaltenMelden();
    }
    if (ergebnis && (!Abbruch || uebernommen) && maximum >= 0) position(maximum);

    aus.Ergebnis = ergebnis;
    aus.Belegt = belegt;
    aus.Abgebrochen = ergebnis && Abbruch && !uebernommen;
    aus.Unvollstaendig = schreiben && befund.TeilweiseGeschrieben;
    aus.SperreVorgefunden = befund.SperreVorgefunden;
    aus.SperreWaehrendLesen = !schreiben && befund.SperreWaehrendLesen;
    aus.SperreFreigegeben = !schreiben && befund.SperreFreigegeben;
    aus.AndererLauf = andererLauf;
    const bool fremd = schreiben && befund.SperreFremd;
    if (fremd) aus.Unvollstaendig = false;
    // A link lost on the way is the cause: its line comes first, whatever failed because of it.
    if (KommandozeileSchreiben && !ergebnis && !belegt && Kommunikation && !Kommunikation->IstVerbunden())
        VerbindungsverlustMelden();
    if (aus.Abgebrochen) {
        status(richtung + tr("wurde abgebrochen!"), TStatusfarbe::Rot);
        // A cancelled batch write did not do its job; a stop signal is named.
        if (KommandozeileSchreiben) {
            if (const int signal = stop_signals::Received(); signal != 0) {
                haltGemeldet = true;
                Batchfehler(tr(Format(tr("FEHLER: Daten\xFC" "bertragung vom PC zum KRB an Busadresse %d \xFC" "ber "
                                         "Verbindung \"%s\" wurde durch das Signal %s abgebrochen!"),
                                      static_cast<int>(Einstellungen.krbbusadr), Verbindungsname(),
                                      stop_signals::Name(signal))),
                            ErgebnisAbgebrochen);
            } else {
                Batchfehler("FEHLER: Daten\xFC" "bertragung vom PC zum KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" "
                            "wurde abgebrochen!",
                            ErgebnisAbgebrochen);
            }
        }
    } else if (ergebnis) {
        status(richtung + tr("wurde erfolgreich abgeschlossen!"), TStatusfarbe::Gruen);
        // A read past a lock that stood for a transfer into the controller: the window says so
        // before the configuration is shown (a batch run's read job tells it in its result).
        if (!schreiben && uebernommen && befund.SperreVorgefunden && !Kommandozeilenbetrieb)
            MsgDlg.Zeigen(tr(kGelesenTrotzSperre), mtWarnung, 0, mbOK);
        else if (!schreiben && uebernommen && befund.SperreWaehrendLesen && !Kommandozeilenbetrieb)
            MsgDlg.Zeigen(tr(kGelesenWaehrendSchreiben), mtWarnung, 0, mbOK);
    } else if (belegt) {
        status(tr("Das KRB ist besch\xE4" "ftigt! Versuchen Sie es sp\xE4" "ter nochmal!"), TStatusfarbe::Rot);
        // A lock that stood the whole wait: another transfer, or one that was interrupted and left it.
        if (KommandozeileSchreiben)
            Batchfehler(befund.SperreVorgefunden
                            ? "FEHLER: KRB meldet Busy! Daten\xFC" "bertragung vom PC zum KRB an Busadresse %d \xFC" "ber "
                              "Verbindung \"%s\" abgebrochen! Der KRB ist f\xFC" "r eine \xDC" "bertragung in den KRB "
                              "gesperrt: Sie l\xE4" "uft noch, oder eine unterbrochene \xDC" "bertragung hat die Sperre "
                              "hinterlassen. Ein Lesen der Konfiguration aus dem KRB gibt sie frei."
                            : "FEHLER: KRB meldet Busy! Daten\xFC" "bertragung vom PC zum KRB an Busadresse %d \xFC" "ber "
                              "Verbindung \"%s\" abgebrochen!",
                        -2);
        else if (befund.SperreVorgefunden && !Kommandozeilenbetrieb)
            MsgDlg.Zeigen(tr("Der KRB ist f\xFC" "r eine \xDC" "bertragung in den KRB gesperrt: Sie l\xE4" "uft noch, oder "
                             "eine unterbrochene \xDC" "bertragung hat die Sperre hinterlassen.\n"
                             "Ein Lesen der Konfiguration aus dem KRB gibt die Sperre frei. Es ersetzt die Konfiguration "
                             "im Programm: Speichern Sie sie vorher."),
                          mtWarnung, 0, mbOK);
    } else if (fremd) {
        status(Format(tr("Bei der %s sind Fehler aufgetreten!"), Trimmen(richtung)), TStatusfarbe::Rot);
        if (KommandozeileSchreiben)
            Batchfehler(kSperreFremd, -2);
        else if (!Kommandozeilenbetrieb)
            MsgDlg.Zeigen(tr(kSperreFremdFenster), mtWarnung, 0, mbOK);
    } else if (andererLauf) {
        // The wait for the other run said it, with the holder.
    } else {
        status(Format(tr("Bei der %s sind Fehler aufgetreten!"), Trimmen(richtung)), TStatusfarbe::Rot);
        if (KommandozeileSchreiben)
            Batchfehler("FEHLER: Bei der Daten\xFC" "bertragung vom PC zum KRB an Busadresse %d \xFC" "ber Verbindung \"%s\" "
                        "sind Fehler aufgetreten!",
                        -1);
    }
    // A write that ended before its end: the controller holds part of the new configuration, and
    // perhaps still the lock of the write.
    if (aus.Unvollstaendig) {
        if (KommandozeileSchreiben) {
            Batchfehler(befund.SperreHinterlassen ? kUnvollstaendigGesperrt : kUnvollstaendig, -1);
        } else if (!Kommandozeilenbetrieb) {
            MsgDlg.Zeigen(tr(befund.SperreHinterlassen
                                 ? "Der KRB enth\xE4" "lt jetzt eine unvollst\xE4" "ndige Konfiguration!\n"
                                   "Die Konfiguration muss erneut in den KRB geschrieben werden!\n"
                                   "Seine Sperre f\xFC" "r die \xDC" "bertragung ist m\xF6" "glicherweise noch gesetzt; ein "
                                   "Lesen der Konfiguration aus dem KRB gibt sie frei. Es ersetzt die Konfiguration im "
                                   "Programm: Speichern Sie sie vorher."
                                 : "Der KRB enth\xE4" "lt jetzt eine unvollst\xE4" "ndige Konfiguration!\n"
                                   "Die Konfiguration muss erneut in den KRB geschrieben werden!"),
                          mtWarnung, 0, mbOK);
        }
    } else if (schreiben && befund.SperreHinterlassen) {
        // A run that may have left the lock set says so with the way out, whatever ended it.
        if (KommandozeileSchreiben)
            Batchfehler(kSperreGesetzt, -1);
        else if (!Kommandozeilenbetrieb)
            MsgDlg.Zeigen(tr(kSperreGesetztFenster), mtWarnung, 0, mbOK);
    }
    return aus;
}

void UnvollstaendigeKonfigurationVormerken(TOffenerSchritt schritt) {
    if (!KommandozeileSchreiben) return;
    ErgebnisOffenSetzen(Ergebnis, schritt == TOffenerSchritt::Tabellen ? Batchzeile(kUnvollstaendigGesperrt)
                                  : schritt == TOffenerSchritt::Sperre ? Batchzeile(kSperreGesetzt)
                                                                       : std::string());
}
