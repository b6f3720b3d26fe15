/*
 * Turns the status-returning controller codecs into calls that answer true or false, and keeps the
 * program's picture of the connected controller. A direct identification fills the device record
 * and publishes a connection text; a set of reusable background jobs refreshes the same kind of
 * record tick by tick. Those jobs are created first, then evaluated and queued again on each tick,
 * and withdrawn when the line must be free. The last part builds the channel monitor's list and
 * sends manual and profile commands, each confirmed through the output handshake. The monitor
 * list, the cancel flag and the settings are globals shared with the rest of the program.
 */
#include "KRBpnet.h"

#include <chrono>

#include "KRSER32_Komp.h"
#include "controller_values.h"
#include "obj_Auftrag_Pnet.h"
#include "obj_msgdlg.h"
#include "swtools10.h"

namespace {

std::function<void(const std::string&)> verbindungstextHook;
std::string verbindungstext;

// The text is stored before the hook runs, so a hook that asks Verbindungstext() already gets the
// new one.
void VerbindungstextSetzen(const std::string& text) {
    verbindungstext = text;
    if (verbindungstextHook) verbindungstextHook(text);
}

std::string tr(const std::string& text) { return Sprache.Uebersetzen(text); }

// The background jobs: where each reads and how many bytes.
struct TInfoauftrag {
    uint16_t swNr, offset, anzahl;
};
// The row index is the job number: GeraeteinfoUebernehmen decodes by it and fetches the station
// name as job 2, so reordering rows means changing both.
constexpr TInfoauftrag kInfoauftraege[GeraeteinfoAuftragsanzahl] = {
    {4, 3, 19},   // identification text
    {1, 2, 2},    // firmware version in hundredths
    {2, 0, 25},   // station name
    {1, 0, 2},    // device type
    {17, 18, 6},  // required program version
};
constexpr int16_t kPnetDienst = 16;
constexpr uint16_t kInfoPrioritaet = 127;
// Slots are empty until GeraeteinfoAuftraegeAnlegen has run, which is why the loops over them test
// each pointer.
std::array<std::unique_ptr<TAuftrag_Pnet>, GeraeteinfoAuftragsanzahl> infoauftraege;

// The read position is set back first because one answer may be read more than once: the station
// name job is read while job 0 is evaluated and again for itself.
std::string JobText(TAuftrag_Pnet& job) {
    job.LesepositionSetzen(0);
    std::string text;
    job.TextLesen(text);
    return text;
}

uint16_t JobWort(TAuftrag_Pnet& job) {
    job.LesepositionSetzen(0);
    return job.WortLesen();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

bool GeraeteUhrHolen(double& datumZeit) { return UhrzeitLesen(datumZeit) == 0; }

// Firmware below 1.11 gets its clock written under the lock: lock, pause, write, pause, release.
// Newer firmware gets the write alone. If the lock cannot be set, the clock is not written and
// nothing is released.
bool GeraeteUhrSetzen(double datumZeit) {
    const bool alt = FirmwareUnter("1.11");
    int status = 0;
    if (alt) {
        status = SperreSchreiben(HandshakeGesetzt);
        Warten(KRBCOMZeiten.UhrSperreWartenMs);
    }
    const bool gesperrt = alt && status == 0;
    if (status == 0) status = UhrzeitSchreiben(datumZeit);
    if (alt) {
        Warten(KRBCOMZeiten.UhrSperreWartenMs);
        // The lock is released whenever it was taken, also after a failed clock write.
        if (gesperrt) {
            const int freigabe = SperreSchreiben(0);
            // A failed release makes the whole call fail, but it does not replace an earlier error
            // of the clock write.
            if (status == 0) status = freigabe;
        }
    }
    return status == 0;
}

bool SommerWinterzeitHolen(std::array<uint8_t, 5>& satz) { return SommerWinterzeitLesen(satz) == 0; }
bool SommerWinterzeitSetzen(const std::array<uint8_t, 5>& satz) { return SommerWinterzeitSchreiben(satz) == 0; }

// flags[0] is true only for the exact value FunkuhrEin, not for just any nonzero one. On a failed
// read the flags stay as they were.
bool FunkuhrStatusHolen(std::array<bool, 5>& flags) {
    uint8_t aktiv = 0, status = 0;
    if (FunkuhrLesen(aktiv, status) != 0) return false;
    flags[0] = aktiv == FunkuhrEin;
    // Status bits 0 to 3 go to flags[1] to flags[4]; a status of 5 (binary 0101) sets flags[1] and
    // flags[3] and clears the other two.
    for (int bit = 0; bit < 4; ++bit) flags[static_cast<std::size_t>(bit + 1)] = (status >> bit & 1) != 0;
    return true;
}

bool FunkuhrAktivSetzen(bool an) { return FunkuhrSchreiben(an ? FunkuhrEin : 0) == 0; }
bool BusadresseHolen(uint8_t& adresse) { return BusadresseLesen(adresse) == 0; }

bool BusadresseSetzen(uint8_t adresse) {
    if (FirmwareUnter("2.18")) return BusadresseSchreiben(adresse) == 0;
    return BusadresseUeberKennungSetzen(adresse) == 0;
}

bool StationsnameHolen(std::string& name) { return StationsnameLesen(name) == 0; }
bool StationsnameSetzen(const std::string& name) { return StationsnameSchreiben(name) == 0; }
bool KennzahlHolen(std::string& kennzahl) { return KennzahlLesen(kennzahl) == 0; }
bool MonitorModusSetzen(uint16_t wert) { return MonitormodusSchreiben(wert) == 0; }
bool ProfilHolen(uint8_t& profil) { return ProfilLesen(profil) == 0; }
bool TabellenanzahlHolen(uint32_t& summe) { return TabellenanzahlLesen(summe) == 0; }

// ---------------------------------------------------------------------------------------------------

void VerbindungstextHookSetzen(std::function<void(const std::string&)> hook) { verbindungstextHook = std::move(hook); }
const std::string& Verbindungstext() { return verbindungstext; }

// The checks run from the connection to the versions, and the first that fails decides the text.
// modus chooses the closing box: 1 shows it in either case, 2 only on failure, 3 only on success,
// other values not at all. info may have been filled even when the result is false.
bool GeraetIdentifizieren(Tkrbinfo& info, uint8_t modus) {
    bool ergebnis = false;
    std::string text;
    if (!Kommunikation || !Kommunikation->IstVerbunden()) {
        text = tr("Kein serielles Ger\xE4" "t angeschlossen!");
    } else if (GeraeteinfoLesen(info, false) != 0 || info.Modell != "KRB7701") {
        text = tr("Kein KRB angeschlossen!");
    } else if (FirmwareUnter(info.Firmwareversion, "2.00")) {
        MsgDlg.Zeigen(Format(tr("Es ist ein %s mit der veralteten Softwareversion V%s angeschlossen.\nDiese Software "
                                "ben\xF6" "tigt ein KRB7701 V%s oder h\xF6" "her!"),
                             info.Modell, info.Firmwareversion, "2.00"),
                      mtWarnung, 0, mbOK);
        text = tr("KRB mit veralteter Softwareversion angeschlossen!");
        // The outdated-version warning has already been shown, whatever modus was; 0 keeps the
        // closing box from following it.
        modus = 0;
    } else if (FirmwareUnter(VersionsText, info.Programmversion)) {
        MsgDlg.Zeigen(Format(tr("Das angesschlossene %s ben\xF6" "tigt die PC-Softwareversion %s. Diese Version "
                                "(V%s) ist veraltet!"),
                             info.Modell, info.Programmversion, VersionsText),
                      mtWarnung, 0, mbOK);
        text = tr("PC-Software veraltet! Keine Funktion mit angeschlossenem KRB!");
        modus = 0;
    } else {
        text = Format(tr("%s V%s (SN%s) angeschlossen: %s"), info.Modell, info.Firmwareversion, info.Seriennummer,
                      info.Stationsname);
        ergebnis = true;
    }
    VerbindungstextSetzen(text);
    if (modus == 1 || (modus == 2 && !ergebnis) || (modus == 3 && ergebnis))
        MsgDlg.Zeigen(text, mtInformation, 0, mbOK);
    return ergebnis;
}

// ---------------------------------------------------------------------------------------------------

void GeraeteinfoAuftraegeAnlegen() {
    const uint8_t koppler = Kommunikation ? Kommunikation->KopplerId() : 0;
    for (int i = 0; i < GeraeteinfoAuftragsanzahl; ++i) {
        const TInfoauftrag& a = kInfoauftraege[i];
        // The assignment destroys the job the slot held before, so old jobs have to be handed to
        // GeraeteinfoAuftraegeFreigeben first, as GeraeteinfoAuftraegeZurueckziehen does.
        infoauftraege[static_cast<std::size_t>(i)] = std::make_unique<TAuftrag_Pnet>(
            kPnetDienst, koppler, Einstellungen.krbbusadr, a.swNr, a.offset, a.anzahl, kInfoPrioritaet, 0);
    }
}

void GeraeteinfoAuftraegeFreigeben() {
    if (!Kommunikation) return;
    for (auto& job : infoauftraege)
        if (job) Kommunikation->AuftragFreigeben(job);
}

// Gives nullptr for a number out of range and for an empty slot. The array keeps ownership, so the
// pointer must not be kept past a renewal of the jobs.
TAuftrag_Pnet* GeraeteinfoAuftrag(int nummer) {
    if (nummer < 0 || nummer >= GeraeteinfoAuftragsanzahl) return nullptr;
    return infoauftraege[static_cast<std::size_t>(nummer)].get();
}

// A finished job fills its field, a failed one empties it, and one still under way leaves the old
// value standing. If several jobs failed, fehlerstatus carries the status of the last in table
// order. True means that all five tested fields are filled, which may include values from earlier
// ticks.
bool GeraeteinfoUebernehmen(Tkrbinfo& info, int& fehlerstatus) {
    fehlerstatus = 0;
    for (int i = 0; i < GeraeteinfoAuftragsanzahl; ++i) {
        TAuftrag_Pnet* job = GeraeteinfoAuftrag(i);
        if (!job) continue;
        // Loaded once, so that both tests below judge the same value even if the job's status
        // changes meanwhile.
        const TAuftragsStatus status = job->Status.load();
        if (status == kAuftragFertig) {
            switch (i) {
            case 0: {
                const std::string text = JobText(*job);
                // The identification stands in for the station name of a controller that has none. A
                // tick that comes while the station name's answer is still on its way keeps the name
                // it has.
                TAuftrag_Pnet* name = GeraeteinfoAuftrag(2);
                if (info.Stationsname.empty() ||
                    (name && name->Status.load() == kAuftragFertig && JobText(*name).empty()))
                    info.Stationsname = text;
                info.Busadresse = job->KnotenLesen();
                info.Firmwareversion = FirmwareAusKennung(text);
                info.Seriennummer = Zeichen(text, 14, 19);
                break;
            }
            case 1:
                // Replaces the version that job 0 took from the identification text, since the
                // jobs are evaluated in ascending order.
                info.Firmwareversion = FirmwareText(JobWort(*job));
                break;
            case 2:
                // An empty name changes nothing here; otherwise it would wipe out the
                // identification text that job 0 put in its place.
                if (const std::string text = JobText(*job); !text.empty()) info.Stationsname = OemNachAnsi(text);
                break;
            case 3:
                info.Geraetetyp = JobWort(*job);
                break;
            default:
                info.Programmversion = JobText(*job);
                break;
            }
        } else if (status < 0) {
            switch (i) {
            case 0: info.Seriennummer.clear(); break;
            case 1: info.Firmwareversion.clear(); break;
            case 2: info.Stationsname.clear(); break;
            case 3: info.Geraetetyp = 0; break;
            default: info.Programmversion.clear(); break;
            }
            fehlerstatus = status;
        }
    }
    return !info.Seriennummer.empty() && info.Geraetetyp != 0 && !info.Firmwareversion.empty() &&
           !info.Programmversion.empty() && !info.Stationsname.empty();
}

bool GeraeteinfoAuftraegeAuswerten(Tkrbinfo& info, int& fehlerstatus) {
    const bool bekannt = GeraeteinfoUebernehmen(info, fehlerstatus);
    // A transfer's requests, and a run of accesses that holds the controller, go out with nothing
    // in between: the jobs are queued again once it has ended.
    if (SteuerungBeschaeftigt()) return bekannt;
    for (auto& job : infoauftraege) {
        if (!job) continue;
        // The address is set anew on each round, so a bus address changed in the settings takes
        // effect without recreating the jobs.
        job->KnotenSetzen(Einstellungen.krbbusadr);
        if (Kommunikation) Kommunikation->AuftragEinreihen(*job);
    }
    return bekannt;
}

// True means that no job is left in the queue, false that the wait was broken off and one may
// still be there.
bool GeraeteinfoAuftraegeZurueckziehen() {
    if (!Kommunikation) return true;
    // The loop does not stop at the first job that cannot be withdrawn; the remaining ones must
    // still be taken out of the queue.
    bool unterwegs = false;
    for (auto& job : infoauftraege)
        if (job && !Kommunikation->AuftragZurueckziehen(*job)) unterwegs = true;
    if (!unterwegs) return true;
    // A job already sent ends with its answer or its time-out; none is tried again.
    const double sekunden = (Kommunikation->Protokoll() ? Kommunikation->Protokoll()->AnswerTimeout() : 0) / 1000.0 +
                            Uebertragungszeiten.InfoauftraegeZusatzSekunden;
    // The time-out is in milliseconds and is divided as a floating-point number: 1500 gives 1.5 s,
    // to which the configured extra is added. The steady clock keeps the limit independent of
    // changes to the system time.
    const auto ende = std::chrono::steady_clock::now() +
                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(sekunden));
    const auto gelistet = [] {
        for (const auto& job : infoauftraege)
            if (job && Kommunikation->IstEingereiht(*job)) return true;
        return false;
    };
    while (gelistet()) {
        if (Abbruch || !Warten(Uebertragungszeiten.InfoauftraegePauseMs)) return false;
        if (std::chrono::steady_clock::now() > ende) {
            // Its end never came: it is given up, and the jobs are made anew for the next tick.
            GeraeteinfoAuftraegeFreigeben();
            GeraeteinfoAuftraegeAnlegen();
            return true;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------

namespace {

// Polls the output handshake until the controller has carried the command out; the warning when
// it did not within the time.
bool QuittungAbwarten(int status, const char* zeitueberschreitung) {
    // Expects the status of the command just written. If that is already an error, neither the
    // handshake nor the polling takes place and no warning appears.
    uint16_t wert = HandshakeGesetzt;
    if (status == 0) status = AusgabequittungSchreiben(HandshakeGesetzt);
    if (status == 0) {
        const auto ende = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(KRBCOMZeiten.QuittungSekunden));
        // The handshake is read at least once, however short the time limit. The controller
        // reports completion by setting the value back to 0.
        do {
            status = AusgabequittungLesen(wert);
        } while (status == 0 && wert != 0 && std::chrono::steady_clock::now() <= ende && !Abbruch);
    }
    if (status != 0) return false;
    // A zero from the last read counts as success even if the time ran out or a cancel came during
    // that read.
    if (wert == 0) return true;
    if (!Abbruch) MsgDlg.Zeigen(tr(zeitueberschreitung), mtWarnung, 0, mbOK);
    return false;
}

}  // namespace

bool MonitorKanaeleLesen() {
    Abbruch = false;
    static TKanaltabelle tabelle;
    uint16_t anzahl = 0;
    int status = KanaeleLesen(tabelle, anzahl);
    GeraetKanalanzahl = anzahl;
    MonitorKanalanzahl = 0;
    // Parameter channels are left out of the monitor list, but Position keeps the place in the
    // controller's table, counted from 1. With five channels, the second being a parameter, the
    // list holds four entries with positions 1, 3, 4 and 5.
    for (uint16_t k = 1; k <= GeraetKanalanzahl; ++k) {
        const TKanal& kanal = tabelle.nr(k);
        if (kanal.KRQNr == KanalartParameter253 || kanal.KRQNr == KanalartParameter) continue;
        TMonitorKanal& m = MonitorKanaele[MonitorKanalanzahl++];
        m.Kanal = kanal;
        m.Position = k;
    }
    if (status == 0) status = MonitormodusSchreiben(2);
    // Reads by the controller's channel count, not by the shorter monitor list, because the states
    // are indexed by table position: position k lies at index k - 1.
    if (status == 0 && MonitorKanalanzahl != 0) status = KanalzustaendeLesen(Kanalzustaende, GeraetKanalanzahl);
    return status == 0;
}

bool KanalzustaendeHolen(std::array<TKanalzustand, 250>& zustaende) {
    // States are read as one run from the start of the table, so the highest listed position gives
    // the length: positions 1, 3 and 4 need four states. An empty list succeeds without any
    // access.
    uint16_t hoechste = 0;
    for (uint16_t i = 0; i < MonitorKanalanzahl && i < MonitorKanaele.size(); ++i)
        hoechste = std::max(hoechste, MonitorKanaele[i].Position);
    if (hoechste == 0) return true;
    return KanalzustaendeLesen(zustaende, hoechste) == 0;
}

bool SchaltzustandAusgeben(uint16_t position, uint8_t zustand, uint16_t minuten) {
    // A cancel left over from an earlier action would otherwise end the handshake polling after
    // its first read.
    Abbruch = false;
    // The state travels in the upper four bits of the command byte: 1 becomes 16. Only 0 to 15
    // fit, as the cast drops higher bits.
    const int status = HandschaltungSchreiben(position, static_cast<uint8_t>(zustand << 4), minuten);
    const bool ausgefuehrt = QuittungAbwarten(status, "Timeout bei Ausgabe des Schaltzustandes!");
    // Set only after the controller has confirmed the command; a failure leaves the flag as it
    // was.
    if (ausgefuehrt) MonitorAktiv = true;
    return ausgefuehrt;
}

bool ProfilAusgeben(uint8_t profil) {
    Abbruch = false;
    return QuittungAbwarten(ProfilSchreiben(profil), "Timeout bei Ausgabe des Profils!");
}
