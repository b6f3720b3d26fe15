#include "Datenuebertragung.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "controller_lock.h"
#include "file_names.h"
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

std::string tr(const std::string& text) { return Sprache.Uebersetzen(text); }

// The name of the connection file without folder and extension.
std::string Verbindungsname() {
    if (!Kommunikation) return "";
    std::string name = Kommunikation->Dateiname();
    if (const auto schraeg = name.find_last_of("/\\"); schraeg != std::string::npos) name.erase(0, schraeg + 1);
    if (const auto punkt = name.rfind('.'); punkt != std::string::npos) name.erase(punkt);
    return name;
}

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
// and held (in sperre) to the end of the transfer; while another run holds it, this one waits. False
// when a cancel or a stop came during the wait: nothing was sent. A lock file that cannot be made or
// locked is said, and the transfer goes on without it.
bool SteuerungAbwarten(std::unique_ptr<platform::LockFile>& sperre,
                       const std::function<void(const std::string&, TStatusfarbe)>& status) {
    if (!Kommunikation) return true;
    const std::string ziel = Kommunikation->Steuerungsziel();
    if (ziel.empty()) return true;
    sperre = std::make_unique<platform::LockFile>(platform::ControllerLockPath(ziel));
    pid_t inhaber = 0;
    int fehler = sperre->TryAcquire(&inhaber);
    if (fehler == EWOULDBLOCK) {
        SperrHinweis(inhaber > 0 ? Format(tr("Der KRB \xFC" "ber Verbindung \"%s\" wird vom Lauf mit der Prozess-ID %d "
                                             "benutzt. Dieser Lauf wartet, bis er frei ist."),
                                          Verbindungsname(), static_cast<int>(inhaber))
                                 : Format(tr("Der KRB \xFC" "ber Verbindung \"%s\" wird von einem anderen Lauf benutzt. "
                                             "Dieser Lauf wartet, bis er frei ist."),
                                          Verbindungsname()),
                     status);
        do {
            if (!Warten(SteuerungssperrePauseMs)) {
                sperre.reset();
                return false;
            }
            fehler = sperre->TryAcquire();
        } while (fehler == EWOULDBLOCK);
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

void MeldungszeilenAnwenden(const TUebertragungsmeldung& meldung) {
    if (meldung.VerbindungsverlustZuerst) VerbindungsverlustMelden();
    if (meldung.HaltGenannt) haltGemeldet = true;
    if (meldung.AnhaltenMelden) AnhaltenMelden();
    for (const TMeldezeile& z : meldung.Zeilen) {
        switch (z.Art) {
        case TErgebnisart::Ok: ErgebnisOk(Ergebnis, z.Text, z.Code); break;
        case TErgebnisart::Warnung: ErgebnisWarnung(Ergebnis, z.Text); break;
        case TErgebnisart::Fehler: ErgebnisFehler(Ergebnis, z.Code, z.Text, z.Zweitcode); break;
        }
        AddLogLine(z.Text);
    }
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
    TUebertragungsbefund befund;
    befund.Schreiben = schreiben;
    {
        // This machine's turn at the controller: from before the handshake to the end of the transfer.
        // It ends here, before anything is shown or asked.
        std::unique_ptr<platform::LockFile> steuerungssperre;
        bool gewartet = false;
        const bool anDerReihe = SteuerungAbwarten(steuerungssperre, [&](const std::string& text, TStatusfarbe farbe) {
            gewartet = true;
            status(text, farbe);
        });
        if (gewartet && anDerReihe) status(richtung + tr("l\xE4" "uft..."), TStatusfarbe::Knopfflaeche);
        TUebertragungsbegleitung begleitung;
        begleitung.Hinweis = [&](const std::string& text) {
            if (Kommandozeilenbetrieb) platform::StandardErrorLine("krbsw: " + text);
            status(text, TStatusfarbe::Knopfflaeche);
        };
        begleitung.Schritt = [](TOffenerSchritt schritt) {
            if (!KommandozeileSchreiben) return;
            // The line a fault ending the run now adds: what the write would leave if it ended here
            // with a failure (the lock it may leave set; from the tables on, the incomplete
            // configuration).
            std::string zeile;
            if (schritt != TOffenerSchritt::Keiner) {
                TUebertragungsbefund offen;
                offen.Schreiben = true;
                offen.Ende = TUebertragungsende::Fehler;
                offen.Sperre = TSperrzustand::Hinterlassen;
                offen.TeilweiseGeschrieben = schritt == TOffenerSchritt::Tabellen;
                TMeldeumfeld umfeld;
                umfeld.Batch = umfeld.Zeilen = true;
                umfeld.Busadresse = static_cast<int>(Einstellungen.krbbusadr);
                umfeld.Verbindung = Verbindungsname();
                zeile = UebertragungsausgangMelden(offen, umfeld).Zeilen.back().Text;
            }
            ErgebnisOffenSetzen(Ergebnis, zeile);
        };
        if (!anDerReihe) {
            // Cancelled or stopped while another run had the controller: nothing was sent.
            befund.Ende = TUebertragungsende::Abbruch;
            befund.Status = StatusAbbruch;
            befund.Signal = stop_signals::Received();
        } else if (schreiben) {
            const bool bereit = FirmwareUnter("2.14") ? GeraetBereitAbwarten() : true;
            Warten(DatenuebertragungVorpauseMs);
            if (bereit) {
                befund = KonfigurationSchreiben(Konfiguration, begleitung);
            } else {
                befund.Ende = TUebertragungsende::Fehler;
                befund.Status = -1;
            }
        } else {
            befund = KonfigurationLesen(Konfiguration, begleitung);
        }
    }

    TMeldeumfeld umfeld;
    umfeld.Batch = Kommandozeilenbetrieb;
    umfeld.Zeilen = schreiben ? KommandozeileSchreiben : Kommandozeilenbetrieb;
    umfeld.Busadresse = static_cast<int>(Einstellungen.krbbusadr);
    umfeld.Verbindung = Verbindungsname();
    if (!schreiben && umfeld.Zeilen) {
        umfeld.Datei = Einstellungen.filename;
        umfeld.DateiVorhanden = platform::Exists(platform::NativeName(Einstellungen.filename));
    }
    if (befund.Signal != 0) umfeld.Signal = stop_signals::Name(befund.Signal);
    umfeld.VerbindungWeg = Kommunikation && !Kommunikation->IstVerbunden();
    const TUebertragungsmeldung meldung = UebertragungsausgangMelden(befund, umfeld);

    aus.Befund = befund;
    aus.Meldung = meldung;
    aus.Ergebnis = befund.Ergebnis();
    aus.Abgebrochen = meldung.Abgebrochen;
    if (befund.Ergebnis() && (!Abbruch || befund.Uebernommen()) && maximum >= 0) position(maximum);
    status(meldung.Statustext, meldung.Farbe);
    for (const std::string& zeile : meldung.Logzeilen) AddLogLine(zeile);
    if (schreiben) MeldungszeilenAnwenden(meldung);
    if (schreiben && befund.Uebernommen()) {
        // The configuration is in the controller and said so (its "OK: " line comes before what the
        // time-master step finds, so that a step that fails there is told after it, not instead).
        ErsetzteNamenMelden();
        // After a cancel nothing more goes to the bus and nothing more is asked: the KRP slaves it
        // leaves unvisited are listed.
        TZeitmasterbefund zeitmaster;
        if (!KRPZeitmasterAktivieren(&zeitmaster)) {
            const auto liste = [&](const char* kopf, const std::vector<uint8_t>& adressen) {
                if (adressen.empty()) return;
                // Slaves not reached because the link is gone: the lost link is the cause and comes first.
                if (Kommandozeilenbetrieb && Kommunikation && !Kommunikation->IstVerbunden()) VerbindungsverlustMelden();
                if (anzeige.LogfensterZeigen) anzeige.LogfensterZeigen();
                std::string namen;
                for (uint8_t a : adressen) namen += Format(tr("KRP an Busadr. %d\n").c_str(), a);
                const std::string zeile = Format(tr(kopf).c_str(), namen.c_str());
                ErgebnisWarnung(Ergebnis, zeile);
                AddLogLine(zeile);
            };
            liste("Der Zeitmasterbetrieb ist bei folgenden KRPs nicht aktiviert:\n%s", zeitmaster.NichtAktiviert);
            liste("Keine Verbindung zu folgenden KRPs:\n%s", zeitmaster.KeineVerbindung);
            // The step was cut short: a stop of the run is told first, then the slaves it left.
            if (!zeitmaster.NichtGeprueft.empty() && Kommandozeilenbetrieb) AnhaltenMelden();
            liste("Der Zeitmasterbetrieb wurde bei folgenden KRPs nicht gepr\xFC" "ft:\n%s", zeitmaster.NichtGeprueft);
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
    if (!meldung.Box.empty() && !Kommandozeilenbetrieb) MsgDlg.Zeigen(meldung.Box, mtWarnung, 0, mbOK);
    return aus;
}
