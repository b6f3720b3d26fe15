// The whole-configuration transfer: read under the read lock, write under the lock handshake with
// the commit, the ready wait, and the time-master switch of the KRP slaves after a write.

#include <cstring>
#include <memory>
#include <set>

#include "KRBpnet.h"
#include "Datenuebertragung.h"
#include "KRSER32_Komp.h"
#include "Kommandozeile.h"
#include "log_hook.h"
#include "obj_msgdlg.h"
#include "swtools10.h"

TUebertragungszeiten Uebertragungszeiten;

namespace {

// The stopwatch slots of the lock handshake and of the ready wait.
constexpr int kSperrUhr = 2;
constexpr int kBereitUhr = 3;
constexpr std::size_t kMaxKRP = 125;

int letzterStatus = 0;
TUebertragungsbefund befund;
std::function<void()> logfensterZeigen;

std::string tr(const std::string& text) { return Sprache.Uebersetzen(text); }

// Window messages are processed between the steps, so the cancel button takes effect there.
void Nachrichten() { Warten(0); }

bool Erfolgreich(int status) { return status == 0 || status == StatusAbbruch; }

// Waits until the write lock (100) reads 0, at most SperreSekunden; wert is the value read last. A
// failed read ends the wait with its status, a cancel (Abbruch) with StatusAbbruch.
int SperreAbwarten(uint16_t& wert) {
    StoppuhrStarten(kSperrUhr);
    for (;;) {
        const int status = SperreLesen(wert);
        if (status != 0) return status;
        if (wert == 0) return 0;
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
    int status = SperreAbwarten(wert);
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
    StoppuhrStarten(kSperrUhr);
    bool ueberschritten = false;
    do {
        status = SperreLesen(wert);
        if (status != 0) return status;
        if (!Warten(Uebertragungszeiten.SperrpauseMs)) return StatusAbbruch;
        ueberschritten = StoppuhrLesen(kSperrUhr) > Uebertragungszeiten.SperreSekunden;
    } while (wert != HandshakeGesetzt && !ueberschritten);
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

std::string Adressliste(const std::vector<uint8_t>& adressen) {
    std::string liste;
    for (uint8_t a : adressen) liste += Format(tr("KRP an Busadr. %d\n").c_str(), a);
    return liste;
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
// TabellenpruefungHookSetzen). The status; neu may take tables read again.
int AbgelehnteTabellenNochmalLesen(TKonfiguration& neu) {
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
            AddLogLine(Format(tr("Warnung! Die Tabelle \"%s\" wurde zweimal gleich aus dem KRB gelesen: Der KRB enth\xE4"
                                 "lt Werte, die beim Lesen der Konfigurationsdatei abgelehnt werden!")
                                  .c_str(),
                              Tabellenname(t).c_str()));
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
    befund.GestoerteTabelle = Tabellenname(verschieden.front());
    AddLogLine(Format(tr("Die Tabelle \"%s\" wurde zweimal verschieden aus dem KRB gelesen: Die \xDC" "bertragung ist "
                         "gest\xF6" "rt!")
                          .c_str(),
                      befund.GestoerteTabelle.c_str()));
    return StatusTabelleGestoert;
}

void KRPListeMelden(const char* kopf, const std::vector<uint8_t>& adressen) {
    if (adressen.empty()) return;
    // Slaves not reached because the link is gone: the lost link is the cause and comes first.
    if (Kommandozeilenbetrieb && Kommunikation && !Kommunikation->IstVerbunden()) VerbindungsverlustMelden();
    if (logfensterZeigen) logfensterZeigen();
    const std::string zeile = Format(tr(kopf).c_str(), Adressliste(adressen).c_str());
    ErgebnisWarnung(Ergebnis, zeile);
    AddLogLine(zeile);
}

}  // namespace

int LetzterUebertragungsstatus() { return letzterStatus; }

const TUebertragungsbefund& LetzterUebertragungsbefund() { return befund; }

void LogfensterZeigenHookSetzen(std::function<void()> hook) { logfensterZeigen = std::move(hook); }

void TabellenpruefungHookSetzen(TTabellenpruefung hook) { tabellenpruefung = std::move(hook); }

std::string Tabellenname(int tabelle) {
    static const char* const kNamen[] = {"Kan\xE4le", "Gruppen", "Schaltvorg\xE4nge", "Tagesprogramme",
                                         "Wochenprogramm", "Ausnahmetage"};
    return tr(kNamen[tabelle >= 0 && tabelle < 6 ? tabelle : 0]);
}

bool KonfigurationLesen(TKonfiguration& konfiguration) {
    TUebertragungLaeuft laeuft;
    GeraeteinfoAuftraegeAbwarten();
    befund = {};
    // The tables go into a copy; the record takes it over only when everything was read.
    auto neu = std::make_unique<TKonfiguration>(konfiguration);
    // A transfer into the controller holds the write lock: the read waits for it as a write does. A
    // lock that stays is read past (the read's end frees it, the way out of a lock that an unfinished
    // write left), and the caller learns it: what the read finds may be part old, part new.
    uint16_t sperre = 0;
    int status = SperreAbwarten(sperre);
    if (status == 0) {
        befund.SperreVorgefunden = sperre != 0;
        if (!Abbruch) status = LesesperreSchreiben(HandshakeGesetzt);
        Nachrichten();
    }
    const bool gesperrt = status == 0;
    bool vollstaendig = false;
    if (gesperrt && !Abbruch) {
        const auto weiter = [&] { return status == 0 && !Abbruch; };
        uint16_t n = 0;
        status = KanaeleLesen(neu->Kanaele, n);
        if (status == 0) neu->Kanaele.Anzahl = n;
        Nachrichten();
        if (weiter()) {
            status = GruppenLesen(neu->Gruppen, n, neu->Kanaele);
            if (status == 0) neu->Gruppen.Anzahl = n;
            Nachrichten();
        }
        if (weiter()) {
            status = SchaltvorgaengeLesen(neu->Schaltvorgaenge, n);
            if (status == 0) neu->Schaltvorgaenge.Anzahl = n;
            Nachrichten();
        }
        if (weiter()) {
            status = TagesprogrammeLesen(neu->Tagesprogramme, n);
            if (status == 0) neu->Tagesprogramme.Anzahl = n;
            Nachrichten();
        }
        if (weiter()) {
            status = WochenprogrammLesen(neu->Wochenprogramme.nr(1));
            Nachrichten();
        }
        if (weiter()) {
            status = AusnahmetageLesen(neu->Ausnahmetage, n);
            if (status == 0) neu->Ausnahmetage.Anzahl = n;
            Nachrichten();
            vollstaendig = status == 0 && !Abbruch;
        }
        if (vollstaendig) {
            status = AbgelehnteTabellenNochmalLesen(*neu);
            vollstaendig = status == 0 && !Abbruch;
        }
    }
    // After the last table the lock is looked at once more: one standing now that was not left over
    // at the start belongs to a write that began during the read, and what was read may be mixed.
    if (vollstaendig) {
        uint16_t ende = 0;
        status = SperreLesen(ende);
        if (status == 0 && ende != 0 && !befund.SperreVorgefunden) befund.SperreWaehrendLesen = true;
    }
    // Only a lock that was left over is freed (100 := 0); otherwise the lock belongs to nobody or to
    // a write in progress, and the read frees only its own read lock (104).
    const auto freigeben = [&] {
        if (!befund.SperreVorgefunden) return LesesperreSchreiben(0);
        const int s = SperreSchreiben(0);
        befund.SperreFreigegeben = s == 0;
        return s;
    };
    if (gesperrt && Erfolgreich(status)) {
        status = freigeben();
    } else if (gesperrt) {
        Melden(status, true);
        freigeben();
    }
    if (status == 0 && vollstaendig) {
        konfiguration = *neu;
        befund.Uebernommen = true;
    }
    letzterStatus = status;
    return Erfolgreich(status);
}

bool SchreibsperreAnfordern(bool& belegt) {
    bool angefordert = false, vorgefunden = false;
    return Sperrhandshake(belegt, angefordert, vorgefunden) == 0;
}

bool KonfigurationSchreiben(const TKonfiguration& k, bool& belegt) {
    TUebertragungLaeuft laeuft;
    GeraeteinfoAuftraegeAbwarten();
    const bool alt = FirmwareUnter("1.11");
    int status = 0;
    belegt = false;
    befund = {};
    // Stopped before it began: nothing is written.
    if (Abbruch) {
        letzterStatus = StatusAbbruch;
        return true;
    }
    // From the lock's request on, a fault that ends the run names the lock it may leave set; the
    // line is withdrawn when the write has ended.
    struct Vormerkung {
        ~Vormerkung() { UnvollstaendigeKonfigurationVormerken(TOffenerSchritt::Keiner); }
    } vormerkung;
    const auto sperreVormerken = [] { UnvollstaendigeKonfigurationVormerken(TOffenerSchritt::Sperre); };
    if (alt) {
        sperreVormerken();
        status = SperreSchreiben(HandshakeGesetzt);
    } else {
        bool angefordert = false;
        status = Sperrhandshake(belegt, angefordert, befund.SperreVorgefunden, sperreVormerken);
        // Cancelled (or stopped) before the lock was asked for: nothing was written, nothing is held.
        const bool nichtsAngefordert = status == StatusAbbruch && !angefordert;
        if (nichtsAngefordert || (status != 0 && status != StatusAbbruch) || belegt) {
            // A request that went out before the link failed or the run was stopped may have been
            // granted: the lock may stand for this write, which can free nothing now.
            befund.SperreHinterlassen = angefordert && status != 0;
            letzterStatus = status;
            return nichtsAngefordert;
        }
    }
    // The lock is held, or its request may have reached the controller before a cancel: the end
    // steps below free it.
    const bool gesperrt = Erfolgreich(status);
    Nachrichten();
    belegt = false;
    const auto weiter = [&] {
        if (status != 0 || Abbruch) return false;
        Nachrichten();
        return status == 0 && !Abbruch;
    };
    // A cancel during the pause before the tables leaves the controller's configuration untouched.
    if (status == 0 && !Abbruch) Warten(Uebertragungszeiten.TabellenpauseMs);
    bool begonnen = false;
    if (status == 0 && !Abbruch) {
        begonnen = true;
        UnvollstaendigeKonfigurationVormerken(TOffenerSchritt::Tabellen);
        status = KanaeleSchreiben(k.Kanaele, static_cast<uint16_t>(k.Kanaele.anzahl()));
    }
    if (weiter()) status = GruppenSchreiben(k.Gruppen, static_cast<uint16_t>(k.Gruppen.anzahl()), k.Kanaele);
    if (weiter()) status = SchaltvorgaengeSchreiben(k.Schaltvorgaenge, static_cast<uint16_t>(k.Schaltvorgaenge.anzahl()));
    if (weiter()) status = TagesprogrammeSchreiben(k.Tagesprogramme, static_cast<uint16_t>(k.Tagesprogramme.anzahl()));
    if (weiter()) status = WochenprogrammSchreiben(k.Wochenprogramme.nr(1));
    if (weiter()) status = AusnahmetageSchreiben(k.Ausnahmetage, static_cast<uint16_t>(k.Ausnahmetage.anzahl()));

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
        uint16_t wert = 0;
        status = SperreLesen(wert);
        if (status == 0 && wert != HandshakeGesetzt && !Abbruch) fremd = befund.SperreFremd = true;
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
    } else if (gesperrt && !fremd) {
        Melden(status, false);
        frei = SchreibsperreFreigeben(alt);
    }
    befund.TeilweiseGeschrieben = begonnen && !uebernommen;
    befund.Uebernommen = uebernommen;
    befund.SperreHinterlassen = gesperrt && !frei && !fremd;
    letzterStatus = status;
    return Erfolgreich(status);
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

bool KRPZeitmasterAktivieren() {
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
    KRPListeMelden("Der Zeitmasterbetrieb ist bei folgenden KRPs nicht aktiviert:\n%s", nichtAktiviert);
    KRPListeMelden("Keine Verbindung zu folgenden KRPs:\n%s", keineVerbindung);
    // The step was cut short: a stop of the run is told first, then the slaves it left.
    if (!nichtGeprueft.empty() && Kommandozeilenbetrieb) AnhaltenMelden();
    KRPListeMelden("Der Zeitmasterbetrieb wurde bei folgenden KRPs nicht gepr\xFC" "ft:\n%s", nichtGeprueft);
    return allesOk;
}
