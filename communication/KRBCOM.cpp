/*
 * Reads and writes the parameters, tables and clock of the controller, and some texts and settings
 * of its slaves, as batches of data points on the shared Sockel; a few calls go past it with raw
 * P-NET accesses. A codec takes the batch with a guard, adds its points, and then either prepares,
 * fills and writes them or reads and decodes them. Points are found again by the order in which
 * they were added, and they last until the batch is next emptied. Zero is success, negative values
 * are failures on this side, and larger ones carry the controller's error number times 256.
 */
#include "KRBCOM.h"

#include "KRKOM_var.h"
#include "KRSER32_Komp.h"
#include "Kommandozeile.h"
#include "Unit_OBJ_Sockel.h"
#include "controller_values.h"
#include "log_hook.h"
#include "obj_msgdlg.h"
#include "stop_signals.h"
#include "swtools10.h"

// Holds the pauses after a busy answer in HandshakeSchreiben and after a failed try in
// GeraetekennungLesen. It is no constant, so the waits can be changed at run time.
TKRBCOMZeiten KRBCOMZeiten;

namespace {

// Status of a codec that finds no batch or no connection.
constexpr int kKeineVerbindung = -4;
// Given back when a point has no description once it was prepared or read, so that a caller can
// tell this from an access the controller refused.
constexpr int kNichtBeschrieben = -1;

// Raw P-NET places that every device keeps without a description.
constexpr uint16_t kKennungSWNr = 1;       // softwire 1: device type (offset 0) and firmware (offset 2)
constexpr uint16_t kNameSWNr = 2;          // softwire 2, offset 0: the device's name
constexpr uint16_t kKennungslaenge = 25;
constexpr uint16_t kBusadressSWNr = 4;     // softwire 4, offset 0: where node 126 takes a new address
constexpr uint8_t kKennungsknoten = 126;
// Third byte of the block that BusadresseUeberKennungSetzen sends, behind the new address and a 0.
constexpr uint8_t kKennungsdienst = 19;

// May be empty, which means that no progress is shown. SchreibenZaehlen takes it away while it
// counts.
std::function<void()> fortschrittHook;
// The number of TUebertragungLaeuft objects alive. A count and not a flag, so that the end of an
// inner one does not hide an outer one.
int laufendeUebertragungen = 0;
// The number of TSperrblicke objects alive; at 0 Sperrblick does nothing.
int sperrblicke = 0;

// Holds the batch for one codec: busy mark set and the batch emptied at the start; the mark
// cleared on every way out, unless an enclosing codec had set it.
class Zugriff {
public:
    // Guards may nest, and each one empties the batch. Points an outer codec has added are
    // therefore gone once an inner codec has run, which is why the table functions let each row
    // add its own points.
    Zugriff() {
        if (!Sockel) return;
        // The old mark has to be read before it is set. An outer guard sees false and clears the
        // mark at its end; a guard inside it sees true and leaves the mark standing for the outer
        // one.
        vorher_ = Sockel->Belegt;
        Sockel->BelegtSetzen();
        Sockel->Leeren();
    }
    ~Zugriff() {
        if (Sockel && !vorher_) Sockel->BelegtLoeschen();
    }
    Zugriff(const Zugriff&) = delete;
    Zugriff& operator=(const Zugriff&) = delete;
    // To be asked before the first point is added: Punkt and P use Sockel without a check of their
    // own.
    bool Bereit() const { return Sockel && Kommunikation; }

private:
    bool vorher_ = false;
};

// Adds one point to the batch and fills in its address. Block and softwire indexes count from 0
// while the tables count their rows from 1, so callers pass k - 1. The order of the calls matters,
// because P(i) later finds the points by it.
TDatenpunkt& Punkt(TCSV_PNET_GeraeteKlasse* beschreibung, uint8_t busadresse, uint16_t parameter, uint16_t element = 0,
                   uint16_t block = 0, uint16_t softwire = 0) {
    TDatenpunkt& p = Sockel->DatenpunktHinzufuegen();
    p.Verbindung = Kommunikation;
    p.Beschreibung = beschreibung;
    p.Busadresse = busadresse;
    p.Parameternummer = parameter;
    p.Element = element;
    p.Blockindex = block;
    p.Softwireindex = softwire;
    return p;
}

TDatenpunkt& KRBPunkt(uint16_t parameter, uint16_t element = 0, uint16_t block = 0, uint16_t softwire = 0) {
    return Punkt(GeraetebeschreibungKRB, Einstellungen.krbbusadr, parameter, element, block, softwire);
}

// The point added as the i-th (from 0).
TDatenpunkt& P(int i) { return *Sockel->DatenpunktSuchen(i); }

// A view into the transfer buffer and not a copy, so what ZahlSetzen or an encoder writes through
// it is what goes out. Before a write Vorbereiten must have run, since the offset and length used
// here belong to the prepared point.
TPunktbytes Bytes(TDatenpunkt& p) {
    return TPunktbytes(Sockel->Transferpuffer.data() + p.Pufferoffset, p.Pufferlaenge, p.Struktur);
}

// A one- or two-byte value as the parameter's length gives it.
uint16_t Zahl(TDatenpunkt& p) { return p.Pufferlaenge >= 2 ? Bytes(p).Word(0) : Bytes(p).Byte(0); }
// The length of the parameter decides the width. In a one-byte parameter only the low byte is
// kept: 300 would go out as 44.
void ZahlSetzen(TDatenpunkt& p, uint16_t wert) {
    TPunktbytes b = Bytes(p);
    if (p.Pufferlaenge >= 2) b.WordSetzen(0, wert);
    else b.ByteSetzen(0, static_cast<uint8_t>(wert));
}

// Says what Uebertragen shows when the tries of an access are used up. It has no influence on how
// many tries there are.
enum class Box {
    Wiederholen,   // retry and cancel; none in batch mode
    Einfach,       // one button; none in batch mode
    EinfachImmer,  // one button, shown (or logged) in batch mode too
    Keine,
};

// The tries of one access. Once a stop signal has come, a failed try is not repeated: the stop cut
// the access short (StatusAbbruch), whatever the job reported.
int Versuchen(bool lesen, int versuche) {
    int status = 0;
    for (int i = 0; i < versuche; ++i) {
        status = lesen ? Sockel->Lesen() : Sockel->Schreiben();
        if (status == 0) break;
        // Looked at only after a failed try: an access that succeeded is still reported as 0 when
        // a stop has come meanwhile, so its data can be used. The caller's next failure then ends
        // in StatusAbbruch without a second try.
        if (stop_signals::Received() != 0) return StatusAbbruch;
    }
    return status;
}

// The retry/cancel box of a failed access; true when the user asked to try again. A retry is offered
// only while the connection lives: once it is gone nothing could be sent, and the box only says what
// failed.
bool WiederholenAnbieten(int status, bool lesen) {
    const std::string text = UebertragungsfehlerText(status, lesen);
    if (!Kommunikation || !Kommunikation->IstVerbunden()) {
        MsgDlg.Zeigen(text, mtWarnung, 0, mbOK);
        return false;
    }
    return MsgDlg.Zeigen(text, mtWarnung, 0, mbRetry | mbCancel) == idRetry;
}

// Steps 3 and 4 of the access procedure.
int Uebertragen(bool lesen, Box box, int versuche = 2) {
    // Each retry the user asks for starts a full new set of tries. With two tries per round and
    // one click on retry, up to four transfers go out before the status is given back.
    for (;;) {
        const int status = Versuchen(lesen, versuche);
        if (status == 0) return 0;
        // In batch mode this returns for Wiederholen and Einfach alike, so a run without a user
        // never waits for a click there. EinfachImmer passes and reaches the box call at the end
        // of the loop.
        if (box == Box::Keine || (Kommandozeilenbetrieb && box != Box::EinfachImmer)) return status;
        if (box == Box::Wiederholen) {
            if (WiederholenAnbieten(status, lesen)) continue;
            return status;
        }
        MsgDlg.Zeigen(UebertragungsfehlerText(status, lesen), mtWarnung, 0, mbOK);
        return status;
    }
}

// A status of the codecs' own checks: logged, and shown outside batch mode.
int Melden(int status, bool lesen) {
    // Gives back the status it was handed, so that a check can report and leave its codec in one
    // statement.
    const std::string text = UebertragungsfehlerText(status, lesen);
    AddLogLine(text);
    if (!Kommandozeilenbetrieb) MsgDlg.Zeigen(text, mtWarnung, 0, mbOK);
    return status;
}

// One whole controller parameter read or written as a number.
int ZahlLesen(uint16_t parameter, uint16_t& wert, Box box) {
    // The value is stored only on success; after a failure the caller's variable still holds what
    // it held before.
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    KRBPunkt(parameter);
    const int status = Uebertragen(true, box);
    if (status == 0) wert = Zahl(P(0));
    return status;
}

int ZahlSchreiben(uint16_t parameter, uint16_t wert, Box box) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    KRBPunkt(parameter);
    // Must come before the value is set, because ZahlSetzen chooses between one and two bytes by
    // the length of the prepared point.
    if (const int status = Sockel->Vorbereiten(); status != 0) return status;
    ZahlSetzen(P(0), wert);
    return Uebertragen(false, box);
}

// The write of 100 and 101: busy answers (error 31) are waited out and counted apart.
int HandshakeSchreiben(uint16_t parameter, uint16_t wert) {
    // The point is prepared and filled once; the loops below send the same bytes again. The inner
    // loop is one round of tries, the outer one starts a new round when the user asks for it.
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    KRBPunkt(parameter);
    int status = Sockel->Vorbereiten();
    if (status != 0) return status;
    ZahlSetzen(P(0), wert);
    for (;;) {
        // Both counts start again with each round, so a retry by the user gets the full patience
        // for busy answers once more.
        int belegt = 0, andere = 0;
        for (;;) {
            status = Sockel->Schreiben();
            if (status == 0) return 0;
            // A stopped run waits out busy answers only while its release time lasts.
            if (stop_signals::ReleaseTimeOver()) return StatusAbbruch;
            // The controller's error number is the status divided by 256: 7936 / 256 = 31 is the
            // busy answer. Small negative statuses, such as -5 for a timeout, divide to 0 and so
            // count among the other failures.
            if (status / 256 == KRBFehlerBelegt) {
                ++belegt;
                Warten(KRBCOMZeiten.BelegtWartenMs);
                // Checked after the wait, so the last busy answer is followed by a pause too. Busy
                // answers use up none of the two tries that other failures have, and the other way
                // round.
                if (belegt >= MaxBelegtAntworten) break;
            } else if (++andere >= 2) {
                break;
            }
        }
        // After a stop the round is not offered again, neither in a box nor as a plain failure:
        // the caller learns that the run was cut short.
        if (stop_signals::Received() != 0) return StatusAbbruch;
        if (Kommandozeilenbetrieb) return status;
        if (!WiederholenAnbieten(status, false)) return status;
    }
}

// After each table entry: progress, and the abort flag ends the codec.
bool Weiter() {
    // The step is counted before the flag is looked at, so the entry that has just been
    // transferred still shows in the progress when the transfer is cancelled.
    FortschrittSchritt();
    return !Abbruch;
}

// The kind of the channel a group entry names; false when it lies outside the channel table.
bool Kanalart(const TKanaltabelle& kanaele, uint8_t kanal, uint8_t& art) {
    // Channel numbers count from 1, so 0 is refused like a number above the count. The count
    // itself is capped at MaxKanaele, which keeps nr() inside the table even if the record claims
    // more channels.
    const std::size_t anzahl = std::min<std::size_t>(kanaele.anzahl(), MaxKanaele);
    if (kanal < 1 || kanal > anzahl) return false;
    art = kanaele.nr(kanal).KRQNr;
    return true;
}

// The look at the lock after a written batch (TSperrblicke): its status. What it read is of no
// account; that it was answered, and by what, is what the count of the line tells.
int Sperrblick() {
    if (sperrblicke == 0 || !Sockel || !Kommunikation) return 0;
    const TKrKom* protokoll = Kommunikation->Protokoll();
    if (!protokoll || !protokoll->AntwortenOhneAnfrage()) return 0;
    // While blocks are only counted, the lock is not read; the one block this read would take is
    // added by hand, so that the sum matches a real write made under the same conditions.
    if (Sockel->NurZaehlen) {
        ++Sockel->RegelBloecke;
        return 0;
    }
    uint16_t wert = 0;
    // SperreLesen takes the batch for itself and empties it. Points and bytes of the batch just
    // written are gone afterwards, so nothing may be taken from them after this call.
    return SperreLesen(wert);
}

// One batch of points of the current codec, emptied first: punkte() adds them, fuellen() sets their
// bytes before they are written.
template <class Punkte, class Fuellen>
int PunkteSchreiben(Punkte punkte, Fuellen fuellen) {
    // Makes no guard and no check for a connection: the calling codec must hold a ready Zugriff.
    // Emptying here lets one codec send several batches in a row, each numbered from P(0) again.
    Sockel->Leeren();
    punkte();
    if (const int status = Sockel->Vorbereiten(); status != 0) return status;
    // Runs between preparing and sending, since the bytes have their place in the buffer only
    // after the first and must be complete before the second.
    fuellen();
    if (const int status = Uebertragen(false, Box::Einfach); status != 0) return status;
    return Sperrblick();
}

template <class Punkte>
int PunkteLesen(Punkte punkte) {
    // The points stay in the batch after the read, so the caller decodes them through P(i).
    // Whatever it still needs must be copied out before the next PunkteLesen, which empties the
    // batch.
    Sockel->Leeren();
    punkte();
    return Uebertragen(true, Box::Wiederholen);
}

// A controller table: the parameter that holds its row count, the most rows it has and the status
// of a count above that.
struct TTabellenart {
    uint16_t anzahlParameter;
    std::size_t maxZeilen;
    int zuGross;
};

// Writes a table: a count above its limit is refused before anything goes out; then the count, and
// rows 1..anzahl through zeile(k), which gives a status. A cancel ends the transfer after a row.
template <class Zeile>
int TabelleSchreiben(const TTabellenart& art, uint16_t anzahl, Zeile zeile) {
    if (anzahl > art.maxZeilen) return Melden(art.zuGross, false);
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    // This call has a guard of its own and leaves the batch with the count's point in it. The rows
    // start from an emptied batch because PunkteSchreiben clears it first.
    if (const int status = ZahlSchreiben(art.anzahlParameter, anzahl, Box::Einfach); status != 0) return status;
    for (uint16_t k = 1; k <= anzahl; ++k) {
        if (const int status = zeile(k); status != 0) return status;
        // A cancel noticed after the last row also gives StatusAbbruch, although the whole table
        // has gone out. A row that fails returns above and takes no progress step.
        if (!Weiter()) return StatusAbbruch;
    }
    return 0;
}

// Reads a table: its count (refused above the limit, else given back in anzahl), then rows 1..anzahl
// through zeile(k), which gives a status. A cancel ends the transfer after a row.
template <class Zeile>
int TabelleLesen(const TTabellenart& art, uint16_t& anzahl, Zeile zeile) {
    uint16_t n = 0;
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    if (const int status = ZahlLesen(art.anzahlParameter, n, Box::Wiederholen); status != 0) return status;
    if (n > art.maxZeilen) return Melden(art.zuGross, true);
    // Stored before the rows arrive. When a later row fails, the caller has the new count but rows
    // of which only the first ones are new, so a table is complete only with status 0.
    anzahl = n;
    for (uint16_t k = 1; k <= n; ++k) {
        if (const int status = zeile(k); status != 0) return status;
        if (!Weiter()) return StatusAbbruch;
    }
    return 0;
}

constexpr TTabellenart kKanaele{ParKanalanzahl, MaxKanaele, StatusKanalanzahlZuGross};
constexpr TTabellenart kGruppen{ParGruppenanzahl, MaxGruppen, StatusGruppenanzahlZuGross};
constexpr TTabellenart kSchaltvorgaenge{ParSchaltvorgangsanzahl, MaxSchaltvorgaenge,
                                        StatusSchaltvorgangsanzahlZuGross};
constexpr TTabellenart kTagesprogramme{ParTagesprogrammanzahl, MaxTagesprogramme, StatusTagesprogrammanzahlZuGross};
constexpr TTabellenart kAusnahmetage{ParAusnahmetaganzahl, MaxAusnahmetage, StatusAusnahmetaganzahlZuGross};

}  // namespace

// ---------------------------------------------------------------------------------------------------

void FortschrittHookSetzen(std::function<void()> hook) { fortschrittHook = std::move(hook); }

// Called once per table row and once for the week program, so the sum of these entries is the
// natural end of a progress bar.
void FortschrittSchritt() {
    if (fortschrittHook) fortschrittHook();
}

// Looks at the lock are made as long as one such object lives; objects may overlap, since each
// adds one and takes its own one away again.
TSperrblicke::TSperrblicke() { ++sperrblicke; }
TSperrblicke::~TSperrblicke() { --sperrblicke; }

TUebertragungLaeuft::TUebertragungLaeuft() { ++laufendeUebertragungen; }
TUebertragungLaeuft::~TUebertragungLaeuft() { --laufendeUebertragungen; }

// Keeps the Sockel it marked, so the destructor clears the mark on that same object even if the
// global pointer has been exchanged meanwhile, as SchreibenZaehlen does. Unlike Zugriff it does
// not empty the batch; it only shows the controller as busy, also between the codecs that run
// inside it.
TSteuerungBelegt::TSteuerungBelegt() : sockel_(Sockel) {
    if (!sockel_) return;
    vorher_ = sockel_->Belegt;
    sockel_->BelegtSetzen();
}
TSteuerungBelegt::~TSteuerungBelegt() {
    if (sockel_ && !vorher_) sockel_->BelegtLoeschen();
}

// Finds out how many blocks a write needs by running the same codecs against a counting batch in
// place of the real one. f must write the same data under the same settings as the later transfer,
// or the number does not fit. Without a Sockel the answer is 0 and f is not called.
uint64_t SchreibenZaehlen(const std::function<void()>& f) {
    if (!Sockel) return 0;
    TSockel zaehler;
    zaehler.Versionsliste = Sockel->Versionsliste;
    zaehler.NurZaehlen = true;
    // The members save the old pointer and hook before the constructor body replaces them. The
    // destructor puts both back even when f throws; otherwise Sockel would keep pointing at a
    // local object that no longer exists. Without the hook, counting does not move the progress
    // display.
    struct Tausch {
        TSockel* echt = Sockel;
        std::function<void()> hook = std::move(fortschrittHook);
        explicit Tausch(TSockel& z) {
            Sockel = &z;
            fortschrittHook = nullptr;
        }
        ~Tausch() {
            Sockel = echt;
            fortschrittHook = std::move(hook);
        }
    } tausch(zaehler);
    f();
    return zaehler.RegelBloecke;
}

// The count covers a whole transfer including the gaps between its codecs; the mark on the batch
// covers a single codec that runs outside a transfer.
bool SteuerungBeschaeftigt() { return laufendeUebertragungen > 0 || (Sockel && Sockel->Belegt); }

// The version comes from Geraeteinfo, so that must describe the controller now connected. Codecs
// choose their record layout by this answer, and a stale version would choose the wrong one.
bool FirmwareUnter(const std::string& grenze) { return FirmwareUnter(Geraeteinfo.Firmwareversion, grenze); }

void UebertragungsfehlerText(int status, bool lesen, std::string& text) {
    text.clear();
    if (status == 0) return;
    // The texts name the controller as its identification found it.
    const std::string modell = Trimmen(Geraeteinfo.Modell).empty() ? "KRB7701" : Trimmen(Geraeteinfo.Modell);
    text = Format(KRKOM_tr(lesen ? "Fehler beim Lesen der Daten vom %s:" : "Fehler beim Schreiben der Daten an das %s:"),
                  modell) +
           "\n\r";
    // Stays null for a status without a text of its own; the two steps after the switch rely on
    // that to tell a lost link from an error number of the controller. A status named here keeps
    // its text even when the link is gone.
    const char* grund = nullptr;
    switch (status) {
    case -4: grund = "Keine Verbindung zum %s!"; break;
    case -5: grund = "TIMEOUT BEIM EMPFANG DER DATEN!"; break;
    case -6: grund = "CHECKSUMMENFEHLER BEIM EMPFANG DER DATEN!"; break;
    case StatusAbbruch: grund = "ABBRUCH durch Benutzer!"; break;
    case StatusKanalanzahlZuGross: grund = "Fehler! Anzahl Kan\xE4" "le gesamt \xFC" "berschreitet Grenze!"; break;
    case StatusGruppenanzahlZuGross: grund = "Fehler! Anzahl Schaltgruppen \xFC" "berschreitet Grenze!"; break;
    case StatusGruppeneintraegeZuGross: grund = "Fehler! Anzahl Gruppenkan\xE4" "le \xFC" "berschreitet Grenze!"; break;
    case StatusSchaltvorgangsanzahlZuGross:
        grund = "Fehler! Anzahl Schaltvorg\xE4" "nge \xFC" "berschreitet Grenze!";
        break;
    case StatusTagesprogrammanzahlZuGross: grund = "Fehler! Anzahl Tagesprogramme \xFC" "berschreitet Grenze!"; break;
    case StatusTagesSchaltvorgaengeZuGross:
        grund = "Fehler! Anzahl Schaltvorg\xE4" "nge pro Tag \xFC" "berschreitet Grenze!";
        break;
    case StatusAusnahmetaganzahlZuGross: grund = "Fehler! Anzahl Ausnahmetage \xFC" "berschreitet Grenze!"; break;
    case StatusGruppenkanalUngueltig: grund = "Fehler! Gruppeneintrag mit ung\xFC" "ltigem Kanal!"; break;
    case StatusSchaltvorgangGruppenUngueltig:
        grund = "Fehler! Anzahl Gruppen eines Schaltvorgangs \xFC" "berschreitet Grenze!";
        break;
    case StatusZeitUngueltig: grund = "Fehler! Ung\xFC" "ltiges Datum oder ung\xFC" "ltige Uhrzeit!"; break;
    case StatusTabelleGestoert: grund = "Fehler! Die \xDC" "bertragung ist gest\xF6" "rt!"; break;
    default: break;
    }
    // A failure without a reason of its own on a connection that is gone: the link was lost.
    if (!grund && status < 0 && (!Kommunikation || !Kommunikation->IstVerbunden()))
        grund = "Die Verbindung zum %s wurde unterbrochen!";
    // A status of 7936 adds the number 31. Other statuses without a reason leave just the first
    // line of the text.
    if (grund) text += Format(KRKOM_tr(grund), modell);
    else if (status > 256) text += KRKOM_tr("Das KRB meldet Fehler ") + std::to_string(status / 256) + "!";
}

std::string UebertragungsfehlerText(int status, bool lesen) {
    std::string text;
    UebertragungsfehlerText(status, lesen, text);
    return text;
}

// ---------------------------------------------------------------------------------------------------
// Single parameters.

int SperreSchreiben(uint16_t wert) { return HandshakeSchreiben(ParSperre, wert); }
int SperreLesen(uint16_t& wert) { return ZahlLesen(ParSperre, wert, Box::Einfach); }
int UebernahmeSchreiben(uint16_t wert) { return HandshakeSchreiben(ParUebernahme, wert); }
int LesesperreSchreiben(uint16_t wert) { return ZahlSchreiben(ParLesesperre, wert, Box::Wiederholen); }
int AusgabequittungSchreiben(uint16_t wert) { return ZahlSchreiben(ParAusgabequittung, wert, Box::Wiederholen); }
int AusgabequittungLesen(uint16_t& wert) { return ZahlLesen(ParAusgabequittung, wert, Box::Wiederholen); }
int MonitormodusSchreiben(uint16_t wert) { return ZahlSchreiben(ParMonitormodus, wert, Box::Wiederholen); }
int BereitAnfordern() { return ZahlSchreiben(ParBereit, HandshakeAnfordern, Box::Wiederholen); }

// Read through a 16-bit variable and narrowed on success only, so a failed read does not disturb
// the caller's byte.
int BereitLesen(uint8_t& wert) {
    uint16_t w = 0;
    const int status = ZahlLesen(ParBereit, w, Box::Wiederholen);
    if (status == 0) wert = static_cast<uint8_t>(w);
    return status;
}

int UhrzeitLesen(double& datumZeit) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    KRBPunkt(ParUhrzeit);
    const int status = Uebertragen(true, Box::Wiederholen);
    if (status != 0) return status;
    datumZeit = UhrDekodieren(Bytes(P(0)));
    return 0;
}

int UhrzeitSchreiben(double datumZeit) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    KRBPunkt(ParUhrzeit);
    if (const int status = Sockel->Vorbereiten(); status != 0) return status;
    TPunktbytes b = Bytes(P(0));
    // A time that cannot be encoded is reported here, and nothing has been sent by then: the
    // controller keeps its clock as it was.
    if (!UhrKodieren(b, datumZeit)) return Melden(StatusZeitUngueltig, false);
    return Uebertragen(false, Box::Wiederholen);
}

int SommerWinterzeitLesen(std::array<uint8_t, 5>& satz) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    // The seven parameters follow one another, so P(i) is the parameter i places after the first.
    // All are read in one batch, but the fourth and seventh are not handed on: the record has no
    // room for them.
    for (uint16_t p = 0; p < 7; ++p) KRBPunkt(static_cast<uint16_t>(ParZeitumstellung + p));
    const int status = Uebertragen(true, Box::Wiederholen);
    if (status != 0) return status;
    satz[0] = Zahl(P(0)) != 0 ? 1 : 0;
    satz[1] = static_cast<uint8_t>(Zahl(P(1)));
    satz[2] = static_cast<uint8_t>(Zahl(P(2)));
    satz[3] = static_cast<uint8_t>(Zahl(P(4)));
    satz[4] = static_cast<uint8_t>(Zahl(P(5)));
    return 0;
}

int SommerWinterzeitSchreiben(const std::array<uint8_t, 5>& satz) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    for (uint16_t p = 0; p < 7; ++p) KRBPunkt(static_cast<uint16_t>(ParZeitumstellung + p));
    if (const int status = Sockel->Vorbereiten(); status != 0) return status;
    // The fourth and seventh value are fixed, the rest comes from the record. A record 1, 3, 4,
    // 10, 5 goes out as 1, 3, 4, 2, 10, 5, 3. SommerWinterzeitLesen skips the same two places, so
    // both functions must be changed together.
    const uint16_t werte[7] = {static_cast<uint16_t>(satz[0] != 0 ? 1 : 0), satz[1], satz[2], 2, satz[3], satz[4], 3};
    for (int i = 0; i < 7; ++i) ZahlSetzen(P(i), werte[i]);
    return Uebertragen(false, Box::Wiederholen);
}

int FunkuhrLesen(uint8_t& aktiv, uint8_t& status) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    KRBPunkt(ParFunkuhrEin);
    KRBPunkt(ParFunkuhrStatus);
    const int ergebnis = Uebertragen(true, Box::Wiederholen);
    if (ergebnis != 0) return ergebnis;
    aktiv = static_cast<uint8_t>(Zahl(P(0)));
    status = static_cast<uint8_t>(Zahl(P(1)));
    return 0;
}

int FunkuhrSchreiben(uint8_t wert) { return ZahlSchreiben(ParFunkuhrEin, wert, Box::Wiederholen); }

int BusadresseLesen(uint8_t& adresse) {
    uint16_t w = 0;
    const int status = ZahlLesen(ParBusadresse, w, Box::Wiederholen);
    if (status == 0) adresse = static_cast<uint8_t>(w);
    return status;
}

int BusadresseSchreiben(uint8_t adresse) { return ZahlSchreiben(ParBusadresse, adresse, Box::Wiederholen); }

// Gives a device a new bus address by naming it through its identification text. The status of the
// write is not used; the read at the new address at the end tells whether a device answers there,
// and its status is the result.
int BusadresseUeberKennungSetzen(uint8_t neueAdresse) {
    if (!Kommunikation) return kKeineVerbindung;
    std::string kennung;
    if (GeraetekennungLesen(Einstellungen.krbbusadr, kennung) == 0) {
        // The new address, a 0 and the service byte stand before the identification as it was
        // read. For address 5 and a text of 20 characters the block has 23 bytes and starts with
        // 5, 0, 19.
        std::vector<uint8_t> block = {neueAdresse, 0, kKennungsdienst};
        block.insert(block.end(), kennung.begin(), kennung.end());
        Kommunikation->PnetSchreiben(kKennungsknoten, kBusadressSWNr, 0, static_cast<uint16_t>(block.size()),
                                     block.data(), 3, 0);
    }
    return GeraetekennungLesen(neueAdresse, kennung);
}

int StationsnameLesen(std::string& name) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    KRBPunkt(ParStationsname);
    const int status = Uebertragen(true, Box::Wiederholen);
    // The name is kept in the OEM code page on the controller and in ANSI here.
    // StationsnameSchreiben converts the other way; with one of the two missing, umlauts would
    // change on each round trip.
    if (status == 0) name = OemNachAnsi(Bytes(P(0)).Text(0));
    return status;
}

int StationsnameSchreiben(const std::string& name) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    KRBPunkt(ParStationsname);
    if (const int status = Sockel->Vorbereiten(); status != 0) return status;
    Bytes(P(0)).TextSetzen(0, AnsiNachOem(name));
    return Uebertragen(false, Box::Wiederholen);
}

int KennzahlLesen(std::string& kennzahl) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    KRBPunkt(ParKennzahl);
    const int status = Uebertragen(true, Box::Wiederholen);
    // Keeps at most four characters; a shorter text is taken as it is.
    if (status == 0) kennzahl = Bytes(P(0)).Text(0).substr(0, 4);
    return status;
}

int GeraeteAuftraegeLoeschen() {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    KRBPunkt(ParAuftraegeLoeschen);
    if (const int status = Sockel->Vorbereiten(); status != 0) return status;
    // Without a description for this parameter nothing is written, and the caller gets a status of
    // its own instead of a box.
    if (!P(0).Beschrieben()) return kNichtBeschrieben;
    ZahlSetzen(P(0), 255);
    return Uebertragen(false, Box::Wiederholen);
}

int OffeneAuftraegeLesen(uint16_t& anzahl) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    KRBPunkt(ParOffeneAuftraege);
    // Goes to Versuchen directly, so a failure shows no box in either mode and only the status
    // tells of it.
    const int status = Versuchen(true, 2);
    if (status != 0) return status;
    if (!P(0).Beschrieben()) {
        anzahl = 0;
        return kNichtBeschrieben;
    }
    anzahl = Zahl(P(0));
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// Channels and groups.

int KanaeleSchreiben(const TKanaltabelle& kanaele, uint16_t anzahl) {
    // From firmware 2.10 on, channel records are encoded with the table part. KanaeleLesen uses
    // the same limit; if the two differed, a record written here would be decoded in another
    // layout.
    const bool mitTabelle = !FirmwareUnter("2.10");
    return TabelleSchreiben(kKanaele, anzahl, [&](uint16_t k) {
        // Channel 1 is block 0 of the parameter, channel 2 is block 1, and so on.
        return PunkteSchreiben([&] { KRBPunkt(ParKanal, 0, static_cast<uint16_t>(k - 1)); },
                               [&] {
                                   TPunktbytes b = Bytes(P(0));
                                   KanalKodieren(b, kanaele.nr(k), mitTabelle);
                               });
    });
}

int KanaeleLesen(TKanaltabelle& kanaele, uint16_t& anzahl) {
    const bool mitTabelle = !FirmwareUnter("2.10");
    return TabelleLesen(kKanaele, anzahl, [&](uint16_t k) {
        const int status = PunkteLesen([&] { KRBPunkt(ParKanal, 0, static_cast<uint16_t>(k - 1)); });
        if (status == 0) KanalDekodieren(Bytes(P(0)), kanaele.nr(k), mitTabelle);
        return status;
    });
}

int GruppeSchreiben(uint16_t index, const TGruppe& gruppe, const TKanaltabelle& kanaele) {
    const uint16_t anzahl = gruppe.Anzahl;
    // The count and the channels of all entries are checked before the connection is touched, so a
    // faulty group is refused whole and never leaves half of itself in the controller. The check
    // of the count also protects the array below, which has MaxEintraege places.
    if (anzahl > TGruppe::MaxEintraege) return Melden(StatusGruppeneintraegeZuGross, false);
    uint8_t arten[TGruppe::MaxEintraege];
    for (uint16_t e = 1; e <= anzahl; ++e)
        if (!Kanalart(kanaele, gruppe.nr(e).Kanal, arten[e - 1])) return Melden(StatusGruppenkanalUngueltig, false);
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    const int status = PunkteSchreiben(
        [&] {
            KRBPunkt(ParGruppenname, 0, 0, index);
            KRBPunkt(ParGruppeneintraege, 0, 0, index);
        },
        [&] {
            // Written without the code page conversion that the station name gets; GruppeLesen
            // reads it back without one too, so the pair fits together.
            Bytes(P(0)).TextSetzen(0, gruppe.Name.str());
            ZahlSetzen(P(1), anzahl);
        });
    if (status != 0) return status;
    // Taken once per group, so that its entries are encoded with the same offset even if the clock
    // changes between two of them.
    const int utc = AktuellerUtcVersatz();
    for (uint16_t e = 1; e <= anzahl; ++e) {
        const int eintrag =
            PunkteSchreiben([&] { KRBPunkt(ParGruppeneintrag, 0, static_cast<uint16_t>(e - 1), index); },
                            [&] {
                                TPunktbytes b = Bytes(P(0));
                                GruppeneintragKodieren(b, gruppe.nr(e), arten[e - 1], utc);
                            });
        if (eintrag != 0) return eintrag;
        // Only the abort flag is looked at here, without a progress step: a group counts as one
        // entry, and TabelleSchreiben takes that step after the last of its entries.
        if (Abbruch) return StatusAbbruch;
    }
    return 0;
}

// Needs the channel table to be filled already, because an entry can be decoded only when the kind
// of its channel is known. Channels must therefore be read before groups.
int GruppeLesen(uint16_t index, TGruppe& gruppe, const TKanaltabelle& kanaele) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    const int status = PunkteLesen([&] {
        KRBPunkt(ParGruppenname, 0, 0, index);
        KRBPunkt(ParGruppeneintraege, 0, 0, index);
    });
    if (status != 0) return status;
    // Copied into a local, as the batch with these two points is emptied by the first entry's
    // read.
    const uint16_t anzahl = Zahl(P(1));
    if (anzahl > TGruppe::MaxEintraege) return Melden(StatusGruppeneintraegeZuGross, true);
    gruppe.Name.set(Bytes(P(0)).Text(0).substr(0, TKurzText<30>::Kapazitaet));
    gruppe.Anzahl = anzahl;
    for (uint16_t e = 1; e <= anzahl; ++e) {
        const int eintrag = PunkteLesen([&] { KRBPunkt(ParGruppeneintrag, 0, static_cast<uint16_t>(e - 1), index); });
        if (eintrag != 0) return eintrag;
        const TPunktbytes b = Bytes(P(0));
        uint8_t art = 0;
        // The channel number stands in byte 1 of the raw entry and is checked before decoding. If
        // it is refused, the group already has its new name and count, and the entries before this
        // one are stored.
        if (!Kanalart(kanaele, b.Byte(1), art)) return Melden(StatusGruppenkanalUngueltig, true);
        GruppeneintragDekodieren(b, gruppe.nr(e), art);
        if (Abbruch) return StatusAbbruch;
    }
    return 0;
}

int GruppenSchreiben(const TGruppentabelle& gruppen, uint16_t anzahl, const TKanaltabelle& kanaele) {
    return TabelleSchreiben(kGruppen, anzahl, [&](uint16_t k) {
        return GruppeSchreiben(static_cast<uint16_t>(k - 1), gruppen.nr(k), kanaele);
    });
}

int GruppenLesen(TGruppentabelle& gruppen, uint16_t& anzahl, const TKanaltabelle& kanaele) {
    return TabelleLesen(kGruppen, anzahl, [&](uint16_t k) {
        return GruppeLesen(static_cast<uint16_t>(k - 1), gruppen.nr(k), kanaele);
    });
}

// Adds up the five table counts in one batch. The sum is 0 from the start, so after any failure
// the caller finds 0 and the status.
int TabellenanzahlLesen(uint32_t& summe) {
    summe = 0;
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    for (uint16_t p : {ParKanalanzahl, ParGruppenanzahl, ParSchaltvorgangsanzahl, ParTagesprogrammanzahl,
                       ParAusnahmetaganzahl})
        KRBPunkt(p);
    // A single try and no box, so asking for the sum costs little and disturbs nobody when the
    // controller does not answer.
    const int status = Versuchen(true, 1);
    if (status != 0) return status;
    for (int i = 0; i < 5; ++i) summe += Zahl(P(i));
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// Schedule tables.

namespace {

// Points 210 to 215 and the 20 slots of 216 of one switching operation.
void SchaltvorgangPunkte(uint16_t index) {
    // This order gives the indexes used by the two codecs below: 0 name, 1 second, 2 minute, 3
    // hour, 4 profile, 5 number of groups, then the group slots from 6 on. A point added in
    // between would shift all that follow.
    for (uint16_t p : {ParSchaltvorgangsname, ParSekunde, ParMinute, ParStunde, ParProfil, ParGruppenzahl})
        KRBPunkt(p, 0, 0, index);
    // The slots are added in full, whatever the number of groups in use, so the batch has the same
    // shape for each operation. The points name element 1, and the codecs take the word with that
    // same number.
    for (uint16_t i = 0; i < TSchaltvorgang::MaxGruppen; ++i) KRBPunkt(ParGruppennummer, 1, i, index);
}

// The name and operation count points of one day program, and the numbers of its first vorgaenge
// operations.
void TagesprogrammKopfPunkte(uint16_t index) {
    KRBPunkt(ParTagesprogrammname, 0, 0, index);
    KRBPunkt(ParTagesSchaltvorgaenge, 0, 0, index);
}

// Adds nothing for 0 operations, so callers return before sending or reading such an empty batch.
void TagesprogrammNummernPunkte(uint16_t index, uint16_t vorgaenge) {
    for (uint16_t j = 0; j < vorgaenge; ++j) KRBPunkt(ParSchaltvorgangsnummer, 0, j, index);
}

}  // namespace

int SchaltvorgaengeSchreiben(const TSchaltvorgangstabelle& tabelle, uint16_t anzahl) {
    return TabelleSchreiben(kSchaltvorgaenge, anzahl, [&](uint16_t k) {
        const TSchaltvorgang& s = tabelle.nr(k);
        // Checked when the row's turn comes, not before the table starts: rows before a faulty one
        // have been written by then.
        if (s.Anzahl > TSchaltvorgang::MaxGruppen) return Melden(StatusSchaltvorgangGruppenUngueltig, false);
        return PunkteSchreiben([&] { SchaltvorgangPunkte(static_cast<uint16_t>(k - 1)); },
                               [&] {
                                   const TUhrzeitTeile t = ZeitZerlegen(s.Zeit);
                                   Bytes(P(0)).TextSetzen(0, s.Name.str());
                                   ZahlSetzen(P(1), t.Sekunde);
                                   ZahlSetzen(P(2), t.Minute);
                                   ZahlSetzen(P(3), t.Stunde);
                                   ZahlSetzen(P(4), s.Profil);
                                   ZahlSetzen(P(5), s.Anzahl);
                                   // Writes the unused slots too, with what the record holds
                                   // there, so no group numbers of an earlier configuration stay
                                   // behind in the controller.
                                   for (int i = 0; i < static_cast<int>(TSchaltvorgang::MaxGruppen); ++i)
                                       Bytes(P(6 + i)).WordSetzen(1, s.Gruppen[i]);
                               });
    });
}

int SchaltvorgaengeLesen(TSchaltvorgangstabelle& tabelle, uint16_t& anzahl) {
    return TabelleLesen(kSchaltvorgaenge, anzahl, [&](uint16_t k) {
        if (const int status = PunkteLesen([&] { SchaltvorgangPunkte(static_cast<uint16_t>(k - 1)); }); status != 0)
            return status;
        const uint16_t gruppen = Zahl(P(5));
        // Checked before the first field of the row is stored, so a refused operation leaves its
        // old record untouched.
        if (gruppen > TSchaltvorgang::MaxGruppen) return Melden(StatusSchaltvorgangGruppenUngueltig, true);
        TSchaltvorgang& s = tabelle.nr(k);
        s.Name.set(Bytes(P(0)).Text(0).substr(0, TKurzText<40>::Kapazitaet));
        // The points run second, minute, hour, but the time is built from the hour down. Values
        // 30, 15, 6 in points 1 to 3 give 06:15:30.
        s.Zeit = ZeitAusTeilen(Zahl(P(3)), Zahl(P(2)), Zahl(P(1)));
        s.Profil = static_cast<uint8_t>(Zahl(P(4)));
        s.Anzahl = gruppen;
        for (int i = 0; i < static_cast<int>(TSchaltvorgang::MaxGruppen); ++i) s.Gruppen[i] = Bytes(P(6 + i)).Word(1);
        return 0;
    });
}

int TagesprogrammeSchreiben(const TTagesprogrammtabelle& tabelle, uint16_t anzahl) {
    return TabelleSchreiben(kTagesprogramme, anzahl, [&](uint16_t k) {
        const TTagesprogramm& t = tabelle.nr(k);
        const uint16_t vorgaenge = t.Anzahl;
        if (vorgaenge > TTagesprogramm::MaxSchaltvorgaenge) return Melden(StatusTagesSchaltvorgaengeZuGross, false);
        const auto index = static_cast<uint16_t>(k - 1);
        // A day program goes out in two batches: the name and count first, then the numbers. The
        // second starts by emptying the batch, so P(0) is the name in the first and the first
        // operation's number in the second.
        const int status = PunkteSchreiben([&] { TagesprogrammKopfPunkte(index); },
                                           [&] {
                                               Bytes(P(0)).TextSetzen(0, t.Name.str());
                                               ZahlSetzen(P(1), vorgaenge);
                                           });
        // Ends the row both on a failure and when there are no numbers to send; in the second case
        // the status is 0.
        if (status != 0 || vorgaenge == 0) return status;
        return PunkteSchreiben([&] { TagesprogrammNummernPunkte(index, vorgaenge); },
                               [&] {
                                   for (uint16_t j = 0; j < vorgaenge; ++j)
                                       Bytes(P(j)).WordSetzen(1, t.Schaltvorgaenge[j]);
                               });
    });
}

int TagesprogrammeLesen(TTagesprogrammtabelle& tabelle, uint16_t& anzahl) {
    return TabelleLesen(kTagesprogramme, anzahl, [&](uint16_t k) {
        const auto index = static_cast<uint16_t>(k - 1);
        if (const int status = PunkteLesen([&] { TagesprogrammKopfPunkte(index); }); status != 0) return status;
        // The size of the second batch depends on this count, so the head must be read first. The
        // count is limited before it is used as an index into the record.
        const uint16_t vorgaenge = Zahl(P(1));
        if (vorgaenge > TTagesprogramm::MaxSchaltvorgaenge) return Melden(StatusTagesSchaltvorgaengeZuGross, true);
        TTagesprogramm& t = tabelle.nr(k);
        t.Name.set(Bytes(P(0)).Text(0).substr(0, TKurzText<30>::Kapazitaet));
        t.Anzahl = vorgaenge;
        if (vorgaenge == 0) return 0;
        if (const int status = PunkteLesen([&] { TagesprogrammNummernPunkte(index, vorgaenge); }); status != 0)
            return status;
        for (uint16_t j = 0; j < vorgaenge; ++j) t.Schaltvorgaenge[j] = Bytes(P(j)).Word(1);
        return 0;
    });
}

// There is a single week program, hence no row count and no use of TabelleSchreiben. Words 1 to 7
// of the structure carry the days in the order WochenprogrammNachSteuerung gives them.
int WochenprogrammSchreiben(const TWochenprogramm& woche) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    KRBPunkt(ParWochenprogramm);
    int status = Sockel->Vorbereiten();
    if (status == 0) {
        TPunktbytes b = Bytes(P(0));
        const auto tage = WochenprogrammNachSteuerung(woche);
        for (int k = 1; k <= 7; ++k) b.WordSetzen(k, tage[static_cast<std::size_t>(k - 1)]);
        status = Uebertragen(false, Box::Einfach);
        if (status == 0) status = Sperrblick();
    }
    // Weiter comes first in the condition so that the progress step is taken after a failure too.
    // A failure keeps its own status; only a write that went well is turned into StatusAbbruch by
    // a cancel.
    if (!Weiter() && status == 0) return StatusAbbruch;
    return status;
}

int WochenprogrammLesen(TWochenprogramm& woche) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    KRBPunkt(ParWochenprogramm);
    const int status = Uebertragen(true, Box::Wiederholen);
    if (status == 0) {
        const TPunktbytes b = Bytes(P(0));
        std::array<uint16_t, 7> tage{};
        for (int k = 1; k <= 7; ++k) tage[static_cast<std::size_t>(k - 1)] = b.Word(k);
        // Runs only after a good read, so a failure leaves the caller's week program as it was.
        WochenprogrammAusSteuerung(tage, woche);
    }
    if (!Weiter() && status == 0) return StatusAbbruch;
    return status;
}

int AusnahmetageSchreiben(const TAusnahmetagtabelle& tabelle, uint16_t anzahl) {
    return TabelleSchreiben(kAusnahmetage, anzahl, [&](uint16_t k) {
        return PunkteSchreiben([&] { KRBPunkt(ParAusnahmetag, 0, static_cast<uint16_t>(k - 1)); },
                               [&] {
                                   TPunktbytes b = Bytes(P(0));
                                   AusnahmetagKodieren(b, tabelle.nr(k));
                               });
    });
}

int AusnahmetageLesen(TAusnahmetagtabelle& tabelle, uint16_t& anzahl) {
    return TabelleLesen(kAusnahmetage, anzahl, [&](uint16_t k) {
        const int status = PunkteLesen([&] { KRBPunkt(ParAusnahmetag, 0, static_cast<uint16_t>(k - 1)); });
        if (status != 0) return status;
        // A date that cannot be decoded ends the whole read with an error, instead of leaving a
        // doubtful day in the table and going on.
        if (!AusnahmetagDekodieren(Bytes(P(0)), tabelle.nr(k))) return Melden(StatusZeitUngueltig, true);
        return 0;
    });
}

// ---------------------------------------------------------------------------------------------------
// Slaves and raw reads.

int GeraetekennungLesen(uint8_t busadresse, std::string& text) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    Punkt(GeraetebeschreibungKRB, busadresse, ParKennung);
    int status = 0;
    for (int versuch = 0; versuch < 2; ++versuch) {
        status = Sockel->Lesen();
        // Anything from 0 up is an answer of a device, be it an error, so asking again would bring
        // nothing new. Negative statuses get a second try; the wait follows the second failure as
        // well.
        if (status >= 0) break;
        Warten(KRBCOMZeiten.KennungWartenMs);
    }
    // The text also tells what was found: the identification on success, nothing for no answer or
    // status 256, and a general device name when something answered with another error. The status
    // stays nonzero in the last case, so callers must not judge by the text alone.
    if (status == 0) text = Bytes(P(0)).Text(0);
    else if (status == 256 || status < 0) text.clear();
    else text = TextRechtsAuffuellen(KRKOM_tr("KR-Ger\xE4t"), ' ', 19);
    return status;
}

// Reads a device by raw P-NET places, without the batch and without a description. The results are
// cleared first and then filled one after the other, so a failure in a later read leaves the
// values read before it.
int PnetKennungLesen(uint8_t knoten, std::string& name, uint16_t& wert2, uint16_t& wert0) {
    name.clear();
    wert2 = 0;
    wert0 = 0;
    if (!Kommunikation) return kKeineVerbindung;
    uint8_t b[kKennungslaenge] = {};
    int status = Kommunikation->PnetLesen(knoten, kKennungSWNr, 0, kKennungslaenge, b, 2, 0);
    if (status != 0) return status;
    // High byte first: 01 2C gives 300. The value must be taken now, because the next read uses
    // the same buffer.
    wert0 = static_cast<uint16_t>(b[0] << 8 | b[1]);
    status = Kommunikation->PnetLesen(knoten, kKennungSWNr, 2, 2, b, 2, 0);
    if (status != 0) return status;
    wert2 = static_cast<uint16_t>(b[0] << 8 | b[1]);
    status = Kommunikation->PnetLesen(knoten, kNameSWNr, 0, kKennungslaenge, b, 2, 0);
    if (status != 0) return status;
    std::string text = OemNachAnsi(std::string(reinterpret_cast<const char*>(b), kKennungslaenge));
    // The leading control byte has to go before the text is cut at the first zero. The other way
    // round, a text that starts with a zero byte would end up empty. 05 4B 52 42 00 becomes "KRB".
    if (!text.empty() && static_cast<unsigned char>(text[0]) < 32) text.erase(0, 1);
    if (const auto null = text.find('\0'); null != std::string::npos) text.resize(null);
    name = Trimmen(text);
    return 0;
}

namespace {

// A slave text read: tries as the caller says, the single-button box (also in batch mode).
int SlaveTextLesen(TCSV_PNET_GeraeteKlasse* beschreibung, uint8_t adresse, uint16_t parameter, uint16_t softwire,
                   std::string& name) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    Punkt(beschreibung, adresse, parameter, 0, 0, softwire);
    const int status = Uebertragen(true, Box::EinfachImmer);
    if (status == 0) name = OemNachAnsi(Bytes(P(0)).Text(0));
    return status;
}

int SlaveTextSchreiben(TCSV_PNET_GeraeteKlasse* beschreibung, uint8_t adresse, uint16_t parameter,
                       uint16_t softwire, const std::string& name) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    Punkt(beschreibung, adresse, parameter, 0, 0, softwire);
    if (const int status = Sockel->Vorbereiten(); status != 0) return status;
    Bytes(P(0)).TextSetzen(0, AnsiNachOem(name));
    return Uebertragen(false, Box::Wiederholen);
}

// Up to two reads, the second only after a negative status.
int LesenNachNegativ() {
    int status = Sockel->Lesen();
    if (status < 0) status = Sockel->Lesen();
    return status;
}

}  // namespace

int KRPModulanzahlLesen(uint8_t busadresse, uint8_t& anzahl) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    Punkt(GeraetebeschreibungKRP, busadresse, ParKRPModulanzahl);
    const int status = LesenNachNegativ();
    if (status != 0) {
        // Called directly and not through Uebertragen, so this failure is passed to the message
        // dialog in batch mode too, and no retry is offered.
        MsgDlg.Zeigen(UebertragungsfehlerText(status, true), mtWarnung, 0, mbOK);
        return status;
    }
    anzahl = static_cast<uint8_t>(Zahl(P(0)));
    return 0;
}

int KRPKanalnameLesen(uint8_t busadresse, uint16_t modul, uint16_t kanal, std::string& name) {
    // The channel is part of the parameter number and the module is the softwire index. The KRQ
    // functions below have no module and pass 0 there.
    return SlaveTextLesen(GeraetebeschreibungKRP, busadresse, static_cast<uint16_t>(ParKRPKanalnameBasis + kanal),
                          modul, name);
}

int KRPKanalnameSchreiben(uint8_t busadresse, uint16_t modul, uint16_t kanal, const std::string& name) {
    return SlaveTextSchreiben(GeraetebeschreibungKRP, busadresse,
                              static_cast<uint16_t>(ParKRPKanalnameBasis + kanal), modul, name);
}

int KRQKanalnameLesen(uint8_t busadresse, uint16_t kanal, std::string& name) {
    return SlaveTextLesen(GeraetebeschreibungKRQ, busadresse, static_cast<uint16_t>(ParKRQKanalnameBasis + kanal), 0,
                          name);
}

int KRQKanalnameSchreiben(uint8_t busadresse, uint16_t kanal, const std::string& name) {
    return SlaveTextSchreiben(GeraetebeschreibungKRQ, busadresse,
                              static_cast<uint16_t>(ParKRQKanalnameBasis + kanal), 0, name);
}

int KRPZeitmasterLesen(uint8_t busadresse, bool& ein) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    Punkt(GeraetebeschreibungKRP, busadresse, ParKRPZeitmaster);
    const int status = LesenNachNegativ();
    // Any value other than ZeitmasterEin counts as off. After a failure ein is left as it was, so
    // the status has to be looked at first.
    if (status == 0) ein = Zahl(P(0)) == ZeitmasterEin;
    return status;
}

int KRPZeitmasterSchreiben(uint8_t busadresse, bool ein) {
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    Punkt(GeraetebeschreibungKRP, busadresse, ParKRPZeitmaster);
    if (const int status = Sockel->Vorbereiten(); status != 0) return status;
    ZahlSetzen(P(0), ein ? ZeitmasterEin : 0);
    // Two tries without a box; the caller has to collect the failures and tell them.
    return Versuchen(false, 2);
}

int PnetDatumZeitLesen(uint8_t knoten, uint16_t swNr, uint16_t offset, double& datumZeit) {
    datumZeit = 0;
    if (!Kommunikation) return kKeineVerbindung;
    uint8_t b[7] = {};
    const int status = Kommunikation->PnetLesen(knoten, swNr, offset, 7, b, 2, 0);
    if (status != 0) return status;
    // Seven bytes that were read well but make no valid date give -1, so 0 means that both the
    // access and the date are good.
    return DatumZeitAusBytes(b, datumZeit) ? 0 : -1;
}

int PnetSekundenzeitLesen(uint8_t knoten, uint16_t swNr, uint16_t offset, double& datumZeit) {
    datumZeit = 0;
    if (!Kommunikation) return kKeineVerbindung;
    uint8_t b[4] = {};
    const int status = Kommunikation->PnetLesen(knoten, swNr, offset, 4, b, 2, 0);
    if (status != 0) return status;
    // The bytes are widened to unsigned before the shift, since a first byte of 80 hex or more
    // would not fit a signed int. 00 00 0E 10 gives 3600 seconds.
    datumZeit = SekundenSeit1980ZuDatum(uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]);
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// Identification.

int GeraeteinfoLesen(Tkrbinfo& info, bool zeigen) {
    {
        // The guard's block ends before the station name is read, as that read takes the batch for
        // itself. The four texts are copied out by then.
        Zugriff z;
        if (!z.Bereit()) return kKeineVerbindung;
        for (uint16_t p : {ParModell, ParFirmware, ParProgrammversion, ParKennung}) KRBPunkt(p);
        const int status = Uebertragen(true, zeigen ? Box::Wiederholen : Box::Keine);
        if (status != 0) return status;
        info.Modell = Bytes(P(0)).Text(0);
        info.Firmwareversion = Bytes(P(1)).Text(0);
        info.Programmversion = Bytes(P(2)).Text(0);
        const std::string kennung = Bytes(P(3)).Text(0);
        // The serial number is the last six characters of the identification; a shorter text is
        // taken whole, which also keeps the subtraction from going below 0.
        info.Seriennummer = kennung.size() > 6 ? kennung.substr(kennung.size() - 6) : kennung;
    }
    // A name that cannot be read does not spoil the identification: it is left empty and the
    // result stays 0.
    if (StationsnameLesen(info.Stationsname) != 0) info.Stationsname.clear();
    return 0;
}

bool GeraeteSuchen() {
    // Cleared before the connection is checked, so a search that cannot start leaves an empty list
    // and not the devices of the last one.
    Geraeteliste.Anzahl = 0;
    Zugriff z;
    if (!z.Bereit()) return false;
    for (uint8_t a = 1; a <= 8; ++a) {
        // A stop ends the search where it is.
        if (Abbruch) break;
        Sockel->Leeren();
        Punkt(GeraetebeschreibungKRB, a, ParKennung);
        // One try without a box for each address, because most of them may well be silent; a
        // failure only moves the search on.
        if (Versuchen(true, 1) != 0) continue;
        const std::string kennung = Bytes(P(0)).Text(0);
        if (kennung.find("KRB") == std::string::npos) continue;
        // The identification was copied into a string before this, since emptying the batch gives
        // up its point. The name needs a batch of its own at the same address.
        Sockel->Leeren();
        Punkt(GeraetebeschreibungKRB, a, ParStationsname);
        if (Versuchen(true, 1) != 0) continue;
        const std::string station = Bytes(P(0)).Text(0);
        // Reached only when both reads worked and the text names a KRB, so the list has no gaps.
        // With addresses 1 to 8 it takes at most eight entries.
        TGeraetelisteEintrag& e = Geraeteliste.Eintraege[Geraeteliste.Anzahl++];
        e.Busadresse = a;
        // A device with a blank name appears under its identification, so that the user can still
        // tell it from others.
        e.Name = (Trimmen(station).empty() ? kennung : station).substr(0, 25);
        e.Seriennummer = Zeichen(kennung, 14, 19);
    }
    return Geraeteliste.Anzahl > 0;
}

// ---------------------------------------------------------------------------------------------------
// Channel monitor parameters.

int KanalzustaendeLesen(std::array<TKanalzustand, 250>& zustaende, uint16_t n) {
    // Cut to the size of the array, so neither the points nor the decoding below can run past its
    // end; a request for 300 reads 250.
    n = std::min<uint16_t>(n, static_cast<uint16_t>(zustaende.size()));
    bool wiederholt = false;
    int status = 0;
    {
        Zugriff z;
        if (!z.Bereit()) return kKeineVerbindung;
        for (uint16_t i = 0; i < n; ++i) KRBPunkt(ParKanalzustand, 0, i);
        for (;;) {
            status = Versuchen(true, 2);
            if (status == 0) {
                MonitorAktiv = true;
                const bool mitModus = !FirmwareUnter("2.11");
                for (uint16_t i = 0; i < n; ++i) KanalzustandDekodieren(Bytes(P(i)), zustaende[i], mitModus);
                break;
            }
            // Cleared before the box opens, so whoever looks at the flag while the user decides
            // does not take the old states for current ones. This is why the loop is written out
            // here instead of using Uebertragen.
            MonitorAktiv = false;
            if (Kommandozeilenbetrieb) break;
            if (!WiederholenAnbieten(status, true)) break;
            wiederholt = true;
        }
    }
    // The controller may have left monitor mode during the failure; a read that got its states
    // reports the mode write, one that ended in a cancel or a failure reports that.
    if (wiederholt) {
        const int modus = MonitormodusSchreiben(2);
        if (status == 0) status = modus;
    }
    return status;
}

int HandschaltungSchreiben(uint16_t position, uint8_t befehl, uint16_t minuten) {
    // Positions count from 1. A 0 would turn into block 65535 by the subtraction below, so it is
    // refused before the batch is touched.
    if (position < 1) return -2;
    Zugriff z;
    if (!z.Bereit()) return kKeineVerbindung;
    KRBPunkt(ParHandschaltung, 0, static_cast<uint16_t>(position - 1));
    if (const int status = Sockel->Vorbereiten(); status != 0) return status;
    TPunktbytes b = Bytes(P(0));
    // The last argument depends on firmware 2.11, the same limit KanalzustaendeLesen uses for
    // decoding the channel states.
    HandschaltungKodieren(b, befehl, minuten, !FirmwareUnter("2.11"));
    return Uebertragen(false, Box::Wiederholen);
}

int ProfilLesen(uint8_t& profil) {
    uint16_t w = 0;
    const int status = ZahlLesen(ParAktivesProfil, w, Box::Wiederholen);
    if (status == 0) profil = static_cast<uint8_t>(w);
    return status;
}

// Writes another parameter than ProfilLesen reads, so a status of 0 says that the command was
// accepted; which profile is active has to be read separately.
int ProfilSchreiben(uint8_t profil) { return ZahlSchreiben(ParProfilbefehl, profil, Box::Wiederholen); }
