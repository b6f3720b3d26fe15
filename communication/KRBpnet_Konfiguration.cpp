// The whole-configuration transfer: read under the read lock, write under the lock handshake with
// the commit, the ready wait, and the time-master switch of the KRP slaves after a write.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "KRBpnet.h"
#include "KRSER32_Komp.h"
#include "Kommandozeile.h"
#include "log_hook.h"
#include "obj_Param_COMSERVER.h"
#include "obj_Param_RS232.h"
#include "obj_msgdlg.h"
#include "stop_signals.h"
#include "swtools10.h"

TUebertragungszeiten Uebertragungszeiten;

namespace {

using Uhr = std::chrono::steady_clock;

// The stopwatch slots of the lock handshake and of the ready wait.
constexpr int kSperrUhr = 2;
constexpr int kBereitUhr = 3;
constexpr std::size_t kMaxKRP = 125;
// The largest frame of a request or its answer: a block of 56 bytes and the framings' headers.
constexpr double kGroessterRahmen = 80;
// The requests of a write beyond its tables: the lock's request and its look before the commit, the
// commit, the ready request, and busy answers of the lock and the commit waited out.
constexpr uint64_t kHandshakeAnfragen = 6 + 2 * MaxBelegtAntworten;

std::string tr(const std::string& text) { return Sprache.Uebersetzen(text); }

// Window messages are processed between the steps, so the cancel button takes effect there.
void Nachrichten() { Warten(0); }

bool Erfolgreich(int status) { return status == 0 || status == StatusAbbruch; }

// The answers of the line that no sending accounts for, so far (see TVerbindung::UnzuordenbareAntworten).
// A step after which the count is still what it was before it took only answers to its own requests.
uint32_t Unzuordenbar() { return Kommunikation ? Kommunikation->UnzuordenbareAntworten() : 0; }

// Watches the line until no answer to a sending made so far may still come, so that an answer that
// comes late or twice is counted before the caller goes on: 0, or StatusAbbruch at a cancel or a stop.
int LeitungAbwarten() {
    if (!Kommunikation) return 0;
    return Kommunikation->LeitungBeobachten() == 0 && !Abbruch ? 0 : StatusAbbruch;
}

// How often a step whose answers may have been another request's is made again before the transfer
// gives up as disturbed.
constexpr int kStoerwiederholungen = 2;

// Waits until the write lock (100) reads 0, at most SperreSekunden; wert is the value read last, and
// seit the time of the first look when every look saw it standing. A failed read ends the wait with
// its status, a cancel (Abbruch) with StatusAbbruch.
int SperreAbwarten(uint16_t& wert, Uhr::time_point& seit) {
    StoppuhrStarten(kSperrUhr);
    seit = Uhr::time_point{};
    for (;;) {
        const int status = SperreLesen(wert);
        if (status != 0) return status;
        if (wert == 0) return 0;
        // Counted from the first answer that showed it (the later end of when it was seen).
        if (seit == Uhr::time_point{}) seit = Uhr::now();
        if (!Warten(Uebertragungszeiten.SperrpauseMs)) return StatusAbbruch;
        if (StoppuhrLesen(kSperrUhr) > Uebertragungszeiten.SperreSekunden) return 0;
    }
}

// The lock handshake; the status of the last access, belegt when a half timed out. A failed read
// ends the handshake with its own status, a cancel with StatusAbbruch. angefordert: the request (85)
// was sent; vorgefunden: the lock stood for another transfer the whole first half. vorAnforderung
// runs just before the request goes out.
int Sperrhandshake(bool& belegt, bool& angefordert, bool& vorgefunden,
                   const std::function<void()>& vorAnforderung = {}) {
    belegt = angefordert = vorgefunden = false;
    uint16_t wert = 0;
    Uhr::time_point seit;
    int status = SperreAbwarten(wert, seit);
    if (status != 0) return status;
    if (wert != 0) {
        belegt = vorgefunden = true;
        return 0;
    }
    // A cancel while the lock was awaited asks for nothing.
    if (Abbruch) return StatusAbbruch;
    if (vorAnforderung) vorAnforderung();
    angefordert = true;
    status = SperreSchreiben(HandshakeAnfordern);
    if (status != 0) return status;
    // The polls for the grant. An answer the line brought meanwhile that no sending accounts for
    // shows that a poll may have taken another request's answer: once no answer to an earlier
    // sending may still come, the polls are made again.
    for (int durchgang = 0;; ++durchgang) {
        const uint32_t sauber = Unzuordenbar();
        StoppuhrStarten(kSperrUhr);
        bool ueberschritten = false;
        do {
            status = SperreLesen(wert);
            if (status != 0) return status;
            if (!Warten(Uebertragungszeiten.SperrpauseMs)) return StatusAbbruch;
            ueberschritten = StoppuhrLesen(kSperrUhr) > Uebertragungszeiten.SperreSekunden;
        } while (wert != HandshakeGesetzt && !ueberschritten);
        if (Unzuordenbar() == sauber) break;
        if (durchgang == kStoerwiederholungen) return StatusTabelleGestoert;
        if (LeitungAbwarten() != 0) return StatusAbbruch;
    }
    belegt = wert != HandshakeGesetzt;
    return 0;
}

// Best-effort release of the write lock after a failure or a cancel; true when the lock was freed. A
// connection that is gone carries nothing: the failure was reported once, and no further request or
// box follows.
bool SchreibsperreFreigeben(bool alt) {
    if (!Kommunikation || !Kommunikation->IstVerbunden()) return false;
    if (SperreSchreiben(0) != 0) return false;
    if (!alt) GeraetBereitAbwarten();
    return true;
}

void Melden(int status, bool lesen) {
    const std::string text = UebertragungsfehlerText(status, lesen);
    if (!text.empty()) AddLogLine(text);
}

TTabellenpruefung tabellenpruefung;

// Reads one table of k again; the codec's status.
int TabelleLesen(int tabelle, TKonfiguration& k) {
    uint16_t n = 0;
    int status = 0;
    switch (tabelle) {
    case TabelleKanaele:
        status = KanaeleLesen(k.Kanaele, n);
        if (status == 0) k.Kanaele.Anzahl = n;
        break;
    case TabelleGruppen:
        status = GruppenLesen(k.Gruppen, n, k.Kanaele);
        if (status == 0) k.Gruppen.Anzahl = n;
        break;
    case TabelleSchaltvorgaenge:
        status = SchaltvorgaengeLesen(k.Schaltvorgaenge, n);
        if (status == 0) k.Schaltvorgaenge.Anzahl = n;
        break;
    case TabelleTagesprogramme:
        status = TagesprogrammeLesen(k.Tagesprogramme, n);
        if (status == 0) k.Tagesprogramme.Anzahl = n;
        break;
    case TabelleWochenprogramm:
        status = WochenprogrammLesen(k.Wochenprogramme.nr(1));
        break;
    default:
        status = AusnahmetageLesen(k.Ausnahmetage, n);
        if (status == 0) k.Ausnahmetage.Anzahl = n;
        break;
    }
    Nachrichten();
    return status;
}

template <class T>
bool Gleich(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool TabelleGleich(int tabelle, const TKonfiguration& a, const TKonfiguration& b) {
    switch (tabelle) {
    case TabelleKanaele: return Gleich(a.Kanaele, b.Kanaele);
    case TabelleGruppen: return Gleich(a.Gruppen, b.Gruppen);
    case TabelleSchaltvorgaenge: return Gleich(a.Schaltvorgaenge, b.Schaltvorgaenge);
    case TabelleTagesprogramme: return Gleich(a.Tagesprogramme, b.Tagesprogramme);
    case TabelleWochenprogramm: return Gleich(a.Wochenprogramme, b.Wochenprogramme);
    default: return Gleich(a.Ausnahmetage, b.Ausnahmetage);
    }
}

// The table whose entries a table's entries refer to; -1 for the channels.
int Verweisziel(int tabelle) {
    switch (tabelle) {
    case TabelleGruppen: return TabelleKanaele;
    case TabelleSchaltvorgaenge: return TabelleGruppen;
    case TabelleTagesprogramme: return TabelleSchaltvorgaenge;
    case TabelleWochenprogramm:
    case TabelleAusnahmetage: return TabelleTagesprogramme;
    default: return -1;
    }
}

// After every table was read: the tables the reader rejects are read again (see
// TabellenpruefungHookSetzen). The status; neu may take tables read again, befund what was found.
int AbgelehnteTabellenNochmalLesen(TKonfiguration& neu, TUebertragungsbefund& befund) {
    if (!tabellenpruefung) return 0;
    const std::vector<int> abgelehnt = tabellenpruefung(neu);
    if (abgelehnt.empty()) return 0;
    std::set<int> nochmal;
    for (int t : abgelehnt) {
        nochmal.insert(t);
        if (Verweisziel(t) >= 0) nochmal.insert(Verweisziel(t));
    }
    auto zweit = std::make_unique<TKonfiguration>(neu);
    for (int t : nochmal) {
        const int status = TabelleLesen(t, *zweit);
        if (status != 0 || Abbruch) return status;
    }
    std::vector<int> verschieden;
    for (int t : nochmal)
        if (!TabelleGleich(t, neu, *zweit)) verschieden.push_back(t);
    if (verschieden.empty()) {
        // Read the same twice: the controller holds these values.
        for (int t : abgelehnt)
            if (t >= 0 && t < Tabellenanzahl) befund.Abgelehnt |= static_cast<uint8_t>(1u << t);
        return 0;
    }
    if (tabellenpruefung(*zweit).empty()) {
        for (int t : verschieden)
            AddLogLine(Format(tr("Die Tabelle \"%s\" wurde beim ersten Lesen gest\xF6" "rt \xFC" "bertragen und "
                                 "nochmal gelesen.")
                                  .c_str(),
                              Tabellenname(t).c_str()));
        neu = *zweit;
        return 0;
    }
    befund.Stoerung = TStoerung::ZweimalVerschieden;
    befund.StoerteTabelle = verschieden.front();
    return StatusTabelleGestoert;
}

// The values the write lock takes: free, requested by a write, set. A look that reads any other
// value has taken another request's answer for the lock's.
bool IstSperrwert(uint16_t wert) { return wert == 0 || wert == HandshakeAnfordern || wert == HandshakeGesetzt; }

// The looks of a read at the write lock: the value right after its read lock is the reference (a
// controller may show its read lock there); a value that differs later tells a write that began
// (not 0) or a lock that went (0) during the read. A value the lock never takes, after a reference
// that it does, tells nothing of the lock: the look had another request's answer.
struct TSperrblick {
    uint16_t Bezug = 0;
    bool Begonnen = false;   // a write began during the read: its lock stood at the last look
    bool Gewechselt = false;  // the lock changed between the looks
    // Whether the lock found at the start has stood at every look since.
    bool Durchgehend = false;
    // A look read a value the lock never takes (since the last pass over the tables began).
    bool Gestoert = false;

    int Blicken() {
        uint16_t wert = 0;
        const int status = SperreLesen(wert);
        if (status != 0 || wert == Bezug) return status;
        if (!IstSperrwert(wert) && IstSperrwert(Bezug)) {
            Gestoert = true;
            return 0;
        }
        Gewechselt = true;
        Durchgehend = false;
        Begonnen = wert != 0;
        Bezug = wert;
        return 0;
    }
};

// A lock that stood from the read's start and still stands at its end is freed as left over only
// once it has stood longer than a whole write takes (Schreibdauer): the read waits out the rest,
// says so, and looks at the lock meanwhile. True when the lock has stood that long; false when it went
// meanwhile (a write ended) or another lock stands (a new write), or when a cancel, a stop or a failed
// look ended the wait (status).
bool AltSperreAbwarten(Uhr::time_point seit, TSperrblick& blick, TUebertragungsbefund& befund,
                       const TUebertragungsbegleitung& begleitung, int& status) {
    const auto grenze = seit + Schreibdauer();
    if (Uhr::now() >= grenze) return true;
    const auto rest = std::chrono::duration_cast<std::chrono::seconds>(grenze - Uhr::now()).count() + 1;
    befund.Abgewartet = true;
    const std::string hinweis =
        Format(tr("Die Sperre des KRB f\xFC" "r die \xDC" "bertragung in den KRB steht seit dem Beginn des Lesens. Das "
                  "Lesen wartet bis zu %d s, bis sie l\xE4" "nger steht, als ein ganzes Schreiben dauert, und gibt sie erst "
                  "dann als hinterlassen frei."),
               static_cast<int>(rest));
    AddLogLine(hinweis);
    if (begleitung.Hinweis) begleitung.Hinweis(hinweis);
    while (Uhr::now() < grenze) {
        const auto pause = std::min<Uhr::duration>(grenze - Uhr::now(), std::chrono::milliseconds(Uebertragungszeiten.AbwartepauseMs));
        if (!Warten(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(pause).count()) + 1)) {
            status = StatusAbbruch;
            return false;
        }
        status = blick.Blicken();
        if (status != 0) return false;
        if (Abbruch) {
            status = StatusAbbruch;
            return false;
        }
        if (!blick.Durchgehend) return false;
    }
    return true;
}

}  // namespace

void TabellenpruefungHookSetzen(TTabellenpruefung hook) { tabellenpruefung = std::move(hook); }

std::string Tabellenname(int tabelle) {
    static const char* const kNamen[] = {"Kan\xE4le", "Gruppen", "Schaltvorg\xE4nge", "Tagesprogramme",
                                         "Wochenprogramm", "Ausnahmetage"};
    return tr(kNamen[tabelle >= 0 && tabelle < Tabellenanzahl ? tabelle : 0]);
}

TUebertragungsbefund KonfigurationLesen(TKonfiguration& konfiguration, const TUebertragungsbegleitung& begleitung) {
    TUebertragungLaeuft laeuft;
    TUebertragungsbefund befund;
    befund.Schreiben = false;
    const auto ende = [&](TUebertragungsende e, int status) {
        befund.Ende = e;
        befund.Status = status;
        if (e == TUebertragungsende::Abbruch) befund.Signal = stop_signals::Received();
        return befund;
    };
    if (!GeraeteinfoAuftraegeZurueckziehen()) return ende(TUebertragungsende::Abbruch, StatusAbbruch);
    // The clean point: what the line brought so far that no sending accounts for.
    uint32_t sauber = Unzuordenbar();
    // The tables go into a copy; the record takes it over only when everything was read.
    auto neu = std::make_unique<TKonfiguration>(konfiguration);
    // A transfer into the controller holds the write lock: the read waits for it as a write does. A
    // lock that stays is read past: what the read finds may be part old, part new.
    uint16_t sperre = 0;
    Uhr::time_point seit;
    int status = SperreAbwarten(sperre, seit);
    bool gesperrt = false;
    if (status == 0) {
        befund.SperreVorgefunden = sperre != 0;
        if (!Abbruch) {
            status = LesesperreSchreiben(HandshakeGesetzt);
            gesperrt = status == 0;
        }
        Nachrichten();
    }
    TSperrblick blick;
    blick.Durchgehend = befund.SperreVorgefunden;
    // The reference: the lock as it reads right after the read lock.
    if (gesperrt && !Abbruch) status = SperreLesen(blick.Bezug);
    if (status == 0 && befund.SperreVorgefunden && blick.Bezug == 0) {
        // The lock went between the wait and the read lock: its write has ended.
        befund.SperreGewechselt = true;
        blick.Durchgehend = false;
    }
    // The tables in their order, each followed by a look at the lock.
    static constexpr int kFolge[Tabellenanzahl] = {TabelleKanaele,        TabelleGruppen,        TabelleSchaltvorgaenge,
                                                   TabelleTagesprogramme, TabelleWochenprogramm, TabelleAusnahmetage};
    // One pass over the tables into ziel, with the tables the reader rejects read again and the end
    // check; true when it got through. erste: the first table after which the line had brought an
    // answer that no sending accounts for since bezug, else -1.
    const auto tabellenLesen = [&](TKonfiguration& ziel, uint32_t bezug, int& erste) {
        int gelesen = 0;
        erste = -1;
        blick.Gestoert = false;
        const auto gestoert = [&] { return Unzuordenbar() != bezug || blick.Gestoert; };
        for (const int t : kFolge) {
            if (!gesperrt || status != 0 || Abbruch) break;
            status = TabelleLesen(t, ziel);
            if (status != 0 || Abbruch) break;
            ++gelesen;
            status = blick.Blicken();
            if (erste < 0 && gestoert()) erste = t;
        }
        bool durch = gelesen == Tabellenanzahl && status == 0 && !Abbruch;
        if (durch) {
            befund.Abgelehnt = 0;
            status = AbgelehnteTabellenNochmalLesen(ziel, befund);
            durch = status == 0 && !Abbruch;
            // The end check: the lock once more after the last table read.
            if (durch) status = blick.Blicken();
            durch = durch && status == 0 && !Abbruch;
        }
        // Before the read takes its tables for the controller's, the line is watched until no answer
        // to a sending made so far may still come: one that no sending accounts for shows that an
        // earlier answer may have been taken for the wrong request. A read that met the lock (standing
        // at its start, or changed during it) never passes for a good one and does not wait for it.
        if (durch && !befund.SperreVorgefunden && !befund.SperreGewechselt && !blick.Gewechselt) {
            status = LeitungAbwarten();
            durch = status == 0;
        }
        if (durch && erste < 0 && gestoert()) erste = TabelleAusnahmetage;
        return durch;
    };
    int erste = -1;
    bool vollstaendig = tabellenLesen(*neu, sauber, erste);
    // Disturbed: every table since the clean point (the read's start) is read again, once, from the
    // point where the line is clean again; disturbed again, the read fails and takes nothing over.
    if (vollstaendig && erste >= 0) {
        AddLogLine(Format(tr("Beim Lesen der Tabelle \"%s\" war die \xDC" "bertragung gest\xF6" "rt: Eine Antwort kam, "
                             "die keiner Anfrage zugeordnet werden kann. Alle Tabellen werden nochmal gelesen.")
                              .c_str(),
                          Tabellenname(erste).c_str()));
        sauber = Unzuordenbar();
        neu = std::make_unique<TKonfiguration>(konfiguration);
        vollstaendig = tabellenLesen(*neu, sauber, erste);
        if (vollstaendig && erste >= 0) {
            befund.Stoerung = TStoerung::Leitung;
            befund.StoerteTabelle = erste;
            status = StatusTabelleGestoert;
            vollstaendig = false;
        }
    }
    befund.SperreGewechselt = befund.SperreGewechselt || blick.Gewechselt;
    // A lock that stood from the start and stands still is waited out before it is freed as left
    // over: it may belong to a write in progress. A read whose tables failed waits too (an interrupted
    // write leaves tables that may not read back); a cancel, a stop or a lost link does not.
    bool alt = false;
    bool freigeben = gesperrt && !blick.Begonnen;
    if (gesperrt && blick.Durchgehend) {
        if (!Abbruch && Kommunikation && Kommunikation->IstVerbunden()) {
            int warten = 0;
            alt = AltSperreAbwarten(seit, blick, befund, begleitung, warten);
            if (warten != 0) {
                vollstaendig = false;
                if (Erfolgreich(status)) status = warten;
            }
            befund.SperreGewechselt = befund.SperreGewechselt || blick.Gewechselt;
        }
        // Still standing and not waited out: it may still be a write's, and is left as it is.
        if (blick.Begonnen || (blick.Durchgehend && !alt)) freigeben = false;
    }
    // The read ends with 100 := 0 (also a controller that shows its read lock there takes it as the
    // read's end), unless a write began during the read: that write's own end frees the lock.
    if (freigeben) {
        if (!Erfolgreich(status)) Melden(status, true);
        const int freigabe = (Kommunikation && Kommunikation->IstVerbunden()) || Erfolgreich(status) ? SperreSchreiben(0) : -1;
        if (status == 0) status = freigabe;
        if (freigabe == 0 && alt) befund.Sperre = TSperrzustand::AltFreigegeben;
        if (freigabe != 0 && befund.SperreVorgefunden && blick.Durchgehend) befund.Sperre = TSperrzustand::Steht;
    } else if (blick.Begonnen) {
        if (!Erfolgreich(status)) Melden(status, true);
        befund.Sperre = TSperrzustand::Schreibend;
    } else if (gesperrt) {
        if (!Erfolgreich(status)) Melden(status, true);
        if (befund.SperreVorgefunden && blick.Durchgehend) befund.Sperre = TSperrzustand::Steht;
    }
    if (status == 0 && vollstaendig) {
        konfiguration = *neu;
        return ende(TUebertragungsende::Erfolg, 0);
    }
    if (befund.Stoerung != TStoerung::Keine) return ende(TUebertragungsende::Gestoert, StatusTabelleGestoert);
    if (status == StatusAbbruch || (status == 0 && Abbruch) || (status == 0 && !vollstaendig))
        return ende(TUebertragungsende::Abbruch, StatusAbbruch);
    return ende(TUebertragungsende::Fehler, status);
}

bool SchreibsperreAnfordern(bool& belegt) {
    bool angefordert = false, vorgefunden = false;
    return Sperrhandshake(belegt, angefordert, vorgefunden) == 0;
}

TUebertragungsbefund KonfigurationSchreiben(const TKonfiguration& k, const TUebertragungsbegleitung& begleitung) {
    TUebertragungLaeuft laeuft;
    TUebertragungsbefund befund;
    befund.Schreiben = true;
    const auto schritt = [&](TOffenerSchritt s) {
        if (begleitung.Schritt) begleitung.Schritt(s);
    };
    const auto ende = [&](TUebertragungsende e, int status) {
        // The looks at the lock, made again, still met answers that no sending accounts for.
        if (e == TUebertragungsende::Fehler && status == StatusTabelleGestoert) {
            e = TUebertragungsende::Gestoert;
            befund.Stoerung = TStoerung::Leitung;
        }
        befund.Ende = e;
        befund.Status = status;
        if (e == TUebertragungsende::Abbruch) befund.Signal = stop_signals::Received();
        return befund;
    };
    const bool alt = FirmwareUnter("1.11");
    // Stopped before it began: nothing is written.
    if (Abbruch || !GeraeteinfoAuftraegeZurueckziehen()) return ende(TUebertragungsende::Abbruch, StatusAbbruch);
    // The clean point: what the line brought so far that no sending accounts for.
    uint32_t sauber = Unzuordenbar();
    // From the lock's request on, a fault that ends the run names the lock it may leave set; the
    // line is withdrawn when the write has ended.
    struct Vormerkung {
        std::function<void(TOffenerSchritt)> schritt;
        ~Vormerkung() {
            if (schritt) schritt(TOffenerSchritt::Keiner);
        }
    } vormerkung{begleitung.Schritt};
    int status = 0;
    if (alt) {
        schritt(TOffenerSchritt::Sperre);
        status = SperreSchreiben(HandshakeGesetzt);
    } else {
        bool angefordert = false, belegt = false;
        status = Sperrhandshake(belegt, angefordert, befund.SperreVorgefunden,
                                [&] { schritt(TOffenerSchritt::Sperre); });
        // A request that went out and was not granted in time (or whose grant was not seen: a failed
        // look, a stop) may still be granted: the lock may then stand for this write, which frees
        // nothing now.
        if (angefordert && (belegt || status != 0)) befund.Sperre = TSperrzustand::Hinterlassen;
        // Cancelled (or stopped) before the lock was asked for: nothing was written, nothing is held.
        if (status == StatusAbbruch && !angefordert) return ende(TUebertragungsende::Abbruch, status);
        if (status != 0 && status != StatusAbbruch) return ende(TUebertragungsende::Fehler, status);
        if (belegt) return ende(TUebertragungsende::Belegt, status);
        befund.Sperre = TSperrzustand::Frei;
    }
    // The lock is held, or its request may have reached the controller before a cancel: the end
    // steps below free it.
    const bool gesperrt = Erfolgreich(status);
    Nachrichten();
    const auto weiter = [&] {
        if (status != 0 || Abbruch) return false;
        Nachrichten();
        return status == 0 && !Abbruch;
    };
    // A cancel during the pause before the tables leaves the controller's configuration untouched.
    if (status == 0 && !Abbruch) Warten(Uebertragungszeiten.TabellenpauseMs);
    bool begonnen = false;
    // Each written batch is followed by a look at the lock, so that answers that have shifted show.
    const TSperrblicke sperrblicke;
    const auto tabellenSchreiben = [&] {
        if (status == 0 && !Abbruch) {
            begonnen = true;
            schritt(TOffenerSchritt::Tabellen);
            status = KanaeleSchreiben(k.Kanaele, static_cast<uint16_t>(k.Kanaele.anzahl()));
        }
        if (weiter()) status = GruppenSchreiben(k.Gruppen, static_cast<uint16_t>(k.Gruppen.anzahl()), k.Kanaele);
        if (weiter())
            status = SchaltvorgaengeSchreiben(k.Schaltvorgaenge, static_cast<uint16_t>(k.Schaltvorgaenge.anzahl()));
        if (weiter())
            status = TagesprogrammeSchreiben(k.Tagesprogramme, static_cast<uint16_t>(k.Tagesprogramme.anzahl()));
        if (weiter()) status = WochenprogrammSchreiben(k.Wochenprogramme.nr(1));
        if (weiter()) status = AusnahmetageSchreiben(k.Ausnahmetage, static_cast<uint16_t>(k.Ausnahmetage.anzahl()));
    };
    tabellenSchreiben();

    if (status == 0 && Abbruch) status = StatusAbbruch;
    bool uebernommen = false;
    // The lock freed at the end: by the commit, or by the release.
    bool frei = false;
    // The lock must still be this write's before the commit: freed meanwhile (by a read that took
    // it for left over) or taken by another write, the tables may be mixed from two writes. Then
    // nothing is committed or freed: the lock is not this write's to touch.
    bool fremd = false;
    if (status == 0) {
        Warten(Uebertragungszeiten.TabellenpauseMs);
        // The look must have the lock's own answer: once it is made, the line is watched until no
        // answer to a sending made so far may still come. An answer that no sending accounts for
        // since the write's start shows that an answer of the write (a poll of the lock, a table
        // write's acknowledgement, this look) may have been another request's: a write answered busy,
        // or lost on the line, may then have passed for made. So the tables are written again, as
        // long as the lock is this write's, and the look is made again, and watched again.
        uint16_t wert = 0;
        bool nochmalSchreiben = false;
        for (int durchgang = 0;; ++durchgang) {
            status = SperreLesen(wert);
            if (status == 0) status = LeitungAbwarten();
            if (status != 0) break;
            const bool gestoert = Unzuordenbar() != sauber;
            // Clean, and nothing to write again; or clean with the lock another's (not this write's).
            if (!gestoert && (!nochmalSchreiben || wert != HandshakeGesetzt)) break;
            if (durchgang == kStoerwiederholungen) {
                status = StatusTabelleGestoert;
                break;
            }
            sauber = Unzuordenbar();
            if (gestoert) nochmalSchreiben = true;
            // A disturbed look may have read another answer: the lock is looked at again first.
            if (gestoert && wert != HandshakeGesetzt) {
                AddLogLine(tr("Beim Schreiben war die \xDC" "bertragung gest\xF6" "rt: Eine Antwort kam, die keiner "
                              "Anfrage zugeordnet werden kann. Die Sperre wird nochmal gelesen."));
                continue;
            }
            AddLogLine(tr("Beim Schreiben war die \xDC" "bertragung gest\xF6" "rt: Eine Antwort kam, die keiner Anfrage "
                          "zugeordnet werden kann. Alle Tabellen werden nochmal geschrieben."));
            nochmalSchreiben = false;
            tabellenSchreiben();
            if (status != 0 || Abbruch) break;
            Warten(Uebertragungszeiten.TabellenpauseMs);
        }
        if (status == 0 && wert != HandshakeGesetzt && !Abbruch) fremd = true;
        if (status == 0 && Abbruch) status = StatusAbbruch;
    } else if (status == StatusAbbruch) {
        Warten(Uebertragungszeiten.TabellenpauseMs);
    }
    if (fremd) {
        status = StatusSperreFremd;
    } else if (Erfolgreich(status)) {
        if (alt) {
            // Older firmware takes the tables as they are written.
            uebernommen = status == 0;
            status = SperreSchreiben(0);
            frei = status == 0;
        } else if (status == StatusAbbruch) {
            frei = SchreibsperreFreigeben(false);
        } else {
            status = UebernahmeSchreiben(HandshakeGesetzt);
            uebernommen = frei = status == 0;
            if (status != 0) {
                // A commit that did not arrive: the configuration is not taken over.
                Melden(status, false);
                frei = SchreibsperreFreigeben(false);
            }
        }
    } else if (gesperrt) {
        Melden(status, false);
        frei = SchreibsperreFreigeben(alt);
    }
    befund.TeilweiseGeschrieben = begonnen && !uebernommen && !fremd;
    befund.Sperre = gesperrt && !frei && !fremd ? TSperrzustand::Hinterlassen : TSperrzustand::Frei;
    if (uebernommen) return ende(TUebertragungsende::Erfolg, status);
    if (fremd) return ende(TUebertragungsende::Fremd, status);
    if (status == StatusAbbruch || (Erfolgreich(status) && Abbruch)) return ende(TUebertragungsende::Abbruch, StatusAbbruch);
    return ende(TUebertragungsende::Fehler, status);
}

bool GeraetBereitAbwarten() {
    int status = BereitAnfordern();
    if (status != 0) return false;
    bool ueberschritten = false;
    uint8_t wert = 0;
    StoppuhrStarten(kBereitUhr);
    do {
        status = BereitLesen(wert);
        // A stop of the run whose release time is over.
        if (status == StatusAbbruch) break;
        Warten(Uebertragungszeiten.BereitpauseMs);
        ueberschritten = StoppuhrLesen(kBereitUhr) > Uebertragungszeiten.BereitSekunden;
    } while (!(status == 0 && wert == 0) && !ueberschritten);
    return status == 0 && wert == 0 && !ueberschritten;
}

std::vector<uint8_t> KRPBusadressenErmitteln(const TKonfiguration& konfiguration) {
    std::vector<uint8_t> adressen;
    const std::size_t n = std::min<std::size_t>(konfiguration.Kanaele.anzahl(), MaxKanaele);
    for (std::size_t i = 1; i <= n; ++i) {
        const TKanal& kanal = konfiguration.Kanaele.nr(i);
        if (kanal.KRQNr >= 253) continue;
        if (std::find(adressen.begin(), adressen.end(), kanal.BusAdr) != adressen.end()) continue;
        if (adressen.size() >= kMaxKRP) continue;
        adressen.push_back(kanal.BusAdr);
    }
    return adressen;
}

bool KRPZeitmasterAktivieren(TZeitmasterbefund* befund) {
    const std::vector<uint8_t> adressen = KRPBusadressenErmitteln(Konfiguration);
    bool allesOk = true;
    std::vector<uint8_t> nichtAktiviert, keineVerbindung, nichtGeprueft;
    for (std::size_t i = 0; i < adressen.size(); ++i) {
        const uint8_t a = adressen[i];
        // A cancel (a stop of the run) leaves this slave and the ones after it unvisited.
        const auto angehalten = [&](int status) {
            if (status != StatusAbbruch && !Abbruch) return false;
            nichtGeprueft.assign(adressen.begin() + static_cast<std::ptrdiff_t>(i), adressen.end());
            allesOk = false;
            return true;
        };
        if (angehalten(0)) break;
        bool ein = false;
        int status = KRPZeitmasterLesen(a, ein);
        if (angehalten(status)) break;
        if (status != 0) {
            keineVerbindung.push_back(a);
            allesOk = false;
            continue;
        }
        if (ein) continue;
        if (!KommandozeileSchreiben &&
            MsgDlg.Zeigen(Format(tr("Soll der Zeitmasterbetrieb am KRP an Bus-Adresse %d aktiviert werden?").c_str(), a),
                          mtFrage, 0, mbYes | mbNo) != idYes) {
            allesOk = false;
            continue;
        }
        status = KRPZeitmasterSchreiben(a, true);
        if (angehalten(status)) break;
        if (status != 0) {
            nichtAktiviert.push_back(a);
            allesOk = false;
            continue;
        }
        // Only a read-back showing the switch counts; anything else is a slave not reached.
        status = KRPZeitmasterLesen(a, ein);
        if (status == StatusAbbruch && angehalten(status)) break;
        if (status == 0 && ein) {
            if (!Kommandozeilenbetrieb)
                MsgDlg.Zeigen(Format(tr("Zeitmasterbetrieb im KRP an Bus-Adresse %d erfolgreich aktiviert!").c_str(), a),
                              mtInformation, 0, mbOK);
        } else {
            nichtAktiviert.push_back(a);
            allesOk = false;
            if (!Kommandozeilenbetrieb)
                MsgDlg.Zeigen(Format(tr("Keine Verbindung zum KRP an Busadresse %d!").c_str(), a), mtWarnung, 0, mbOK);
        }
    }
    if (befund) *befund = {nichtAktiviert, keineVerbindung, nichtGeprueft};
    return allesOk;
}

void GroessteKonfigurationFuellen(TKonfiguration& k) {
    KonfigurationLeeren(k, true);
    k.Kanaele.Anzahl = MaxKanaele;
    for (std::size_t i = 1; i <= MaxKanaele; ++i) {
        k.Kanaele.nr(i).BusAdr = static_cast<uint8_t>(1 + i % 32);
        k.Kanaele.nr(i).Kanal = static_cast<uint16_t>(1 + i % 8);
    }
    k.Gruppen.Anzahl = MaxGruppen;
    for (std::size_t i = 1; i <= MaxGruppen; ++i) {
        TGruppe& g = k.Gruppen.nr(i);
        g.Anzahl = TGruppe::MaxEintraege;
        for (std::size_t e = 1; e <= TGruppe::MaxEintraege; ++e) g.nr(e).Kanal = static_cast<uint8_t>(1 + (i + e) % MaxKanaele);
    }
    k.Schaltvorgaenge.Anzahl = MaxSchaltvorgaenge;
    for (std::size_t i = 1; i <= MaxSchaltvorgaenge; ++i) {
        TSchaltvorgang& v = k.Schaltvorgaenge.nr(i);
        v.Anzahl = TSchaltvorgang::MaxGruppen;
        for (std::size_t g = 0; g < TSchaltvorgang::MaxGruppen; ++g) v.Gruppen[g] = static_cast<uint16_t>(1 + (i + g) % MaxGruppen);
    }
    k.Tagesprogramme.Anzahl = MaxTagesprogramme;
    for (std::size_t i = 1; i <= MaxTagesprogramme; ++i) {
        TTagesprogramm& t = k.Tagesprogramme.nr(i);
        t.Anzahl = TTagesprogramm::MaxSchaltvorgaenge;
        for (std::size_t v = 0; v < TTagesprogramm::MaxSchaltvorgaenge; ++v)
            t.Schaltvorgaenge[v] = static_cast<uint16_t>(1 + (i + v) % MaxSchaltvorgaenge);
    }
    for (std::size_t d = 0; d < 7; ++d) k.Wochenprogramme.nr(1).Tagesprogramme[d] = static_cast<uint16_t>(1 + d);
    k.Ausnahmetage.Anzahl = MaxAusnahmetage;
    for (std::size_t i = 1; i <= MaxAusnahmetage; ++i) {
        k.Ausnahmetage.nr(i).ErsterTag = 46023.0 + static_cast<double>(i);
        k.Ausnahmetage.nr(i).LetzterTag = k.Ausnahmetage.nr(i).ErsterTag.get();
        k.Ausnahmetage.nr(i).Tagesprogramm = 1;
    }
}

uint64_t Schreibanfragen(const TKonfiguration& k) {
    const TSperrblicke sperrblicke;
    return SchreibenZaehlen([&] {
        if (KanaeleSchreiben(k.Kanaele, static_cast<uint16_t>(k.Kanaele.anzahl())) != 0) return;
        if (GruppenSchreiben(k.Gruppen, static_cast<uint16_t>(k.Gruppen.anzahl()), k.Kanaele) != 0) return;
        if (SchaltvorgaengeSchreiben(k.Schaltvorgaenge, static_cast<uint16_t>(k.Schaltvorgaenge.anzahl())) != 0) return;
        if (TagesprogrammeSchreiben(k.Tagesprogramme, static_cast<uint16_t>(k.Tagesprogramme.anzahl())) != 0) return;
        if (WochenprogrammSchreiben(k.Wochenprogramme.nr(1)) != 0) return;
        AusnahmetageSchreiben(k.Ausnahmetage, static_cast<uint16_t>(k.Ausnahmetage.anzahl()));
    });
}

std::chrono::milliseconds Schreibdauer() {
    // A bound given for the line (the environment's KRBSW_WRITE_TIME_MS) takes the place of the one
    // computed from it.
    if (const char* vorgabe = std::getenv("KRBSW_WRITE_TIME_MS"); vorgabe && *vorgabe) {
        char* ende = nullptr;
        const unsigned long long ms = std::strtoull(vorgabe, &ende, 10);
        if (ende && *ende == '\0') return std::chrono::milliseconds(ms);
    }
    static const std::unique_ptr<TKonfiguration> groesste = [] {
        auto k = std::make_unique<TKonfiguration>();
        GroessteKonfigurationFuellen(*k);
        return k;
    }();
    const uint64_t anfragen = Schreibanfragen(*groesste) + kHandshakeAnfragen;
    double antwortMs = 0, baud = 0;
    if (Kommunikation) {
        if (TKrKom* p = Kommunikation->Protokoll()) antwortMs = p->AnswerTimeout();
        const TVerbindungsParam* param = Kommunikation->Parameter();
        if (const auto* rs = dynamic_cast<const TParam_RS232*>(param)) baud = std::atof(rs->Baudrate.c_str());
        if (const auto* cs = dynamic_cast<const TParam_COMSERVER*>(param)) baud = std::atof(cs->Baudrate.c_str());
    }
    // Each request at its answer time-out, and its frame and its answer's at the line's speed (ten
    // bits a byte); over TCP the time-out covers the way.
    const double rahmenMs = baud > 0 ? 2 * kGroessterRahmen * 10 * 1000 / baud : 0;
    const double handshakeMs = 2 * (Uebertragungszeiten.SperreSekunden * 1000 + Uebertragungszeiten.SperrpauseMs) +
                               Uebertragungszeiten.BereitSekunden * 1000 + 3.0 * Uebertragungszeiten.TabellenpauseMs +
                               2.0 * MaxBelegtAntworten * KRBCOMZeiten.BelegtWartenMs;
    const double ms = (static_cast<double>(anfragen) * (antwortMs + rahmenMs) + handshakeMs) *
                      Uebertragungszeiten.SchreibdauerFaktor;
    return std::chrono::milliseconds(static_cast<int64_t>(ms));
}
