#pragma once
// A job: one exchange with a device. The owner fills in the request, hands the job to the queue of
// its connection and watches Status; the queue's worker hands it to the framing protocol, which
// stores the answer and the outcome in the job.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

using TDaten = std::vector<uint8_t>;

// Points in time of the job's life (queued, sent). A steady clock, so that changes of the system
// time do not disturb time-outs; the default value means "never".
using TZeitpunkt = std::chrono::steady_clock::time_point;

// The states of a job (field Status). Negative values are failures; besides the named ones a
// device error arrives as -256 * n, a KRJ master refusal as -65536 * n, and the port and the
// communication library report their own negative codes.
using TAuftragsStatus = int32_t;
inline constexpr TAuftragsStatus kAuftragNeu = 0;
inline constexpr TAuftragsStatus kAuftragEingereiht = 1;
inline constexpr TAuftragsStatus kAuftragGesendet = 2;
inline constexpr TAuftragsStatus kAuftragFertig = 3;
inline constexpr TAuftragsStatus kAuftragKeineAntwort = -1;
inline constexpr TAuftragsStatus kAuftragPruefsummenfehler = -3;
inline constexpr TAuftragsStatus kAuftragNichtVerbunden = -4;
inline constexpr TAuftragsStatus kAuftragKeineDaten = -6;
inline constexpr TAuftragsStatus kAuftragWarteschlangeVoll = -20;
inline constexpr TAuftragsStatus kAuftragAbgebrochen = -23;
inline constexpr TAuftragsStatus kAuftragFalscheAntwort = -30;
inline constexpr TAuftragsStatus kAuftragNullBytes = -33;
inline constexpr TAuftragsStatus kAuftragModbusSchreiben = -36;
inline constexpr TAuftragsStatus kAuftragUnbekannteArt = -39;
inline constexpr TAuftragsStatus kAuftragVerbindungZu = -100;
inline constexpr TAuftragsStatus kAuftragSpeicherfehler = -999;

class TAuftrag {
public:
    // Create without arguments is Create(0).
    explicit TAuftrag(int16_t Dienst = 0);
    virtual ~TAuftrag();
    TAuftrag(const TAuftrag&) = delete;
    TAuftrag& operator=(const TAuftrag&) = delete;

    // The bytes to write, or the answer bytes of a read.
    TDaten Daten;
    // When the protocol last sent the job; the default value while it is queued.
    TZeitpunkt Sendezeit{};
    // Bytes a read asks for (the answers of KRJ and bus-coupler jobs set the count received).
    uint16_t Anzahl = 0;
    // Queue order: the lower value first.
    uint16_t Prioritaet = 127;
    // The job state, always read and written whole.
    std::atomic<TAuftragsStatus> Status{kAuftragNeu};
    // When the job was queued or re-queued; second sort key of the queue.
    TZeitpunkt Einreihzeit{};
    // Answer time-out in milliseconds; 0 = the queue fills in the connection's answer time-out.
    uint32_t Zeitlimit = 0;
    // Where ByteLesen, WortLesen and TextLesen read in Daten.
    uint16_t Leseposition = 0;
    // Most characters that TextLesen takes; 0 = no limit.
    uint16_t Textlaenge = 0;
    // Service number; the TCP gateway framing sends it in its header (16 for P-NET).
    int16_t Dienst = 0;
    uint8_t RestVersuche = 2;
    uint8_t Wiederholungen = 2;
    // Transaction number given by the protocol when it sends the job.
    uint32_t Transaktion = 0;

    // The operations below take the job's own lock.
    uint8_t ByteLesen() const;
    uint16_t WortLesen() const;
    void TextLesen(std::string& text) const;
    void PrioritaetSetzen(uint16_t wert);
    void LesepositionSetzen(uint16_t wert);
    bool IstAktiv() const;
    void AnzahlSetzen(uint16_t wert);
    bool IstFehler() const;
    // An index outside Daten throws std::out_of_range.
    uint8_t DatenByte(int index) const;
    void DatenByteSetzen(int index, uint8_t wert);
    int Laenge() const;
    void LaengeSetzen(int laenge);
    void DatenHolen(int quellIndex, int zielOffset, TDaten& ziel, int anzahl) const;
    void DatenSetzen(int quellIndex, int zielIndex, const TDaten& quelle, int anzahl);
    void VersucheZuruecksetzen();
    void WiederholungenSetzen(uint8_t wert);
    void VersuchVerbrauchen();

    // The priority read under the lock (the queue sorts by it).
    uint16_t PrioritaetLesen() const;

protected:
    mutable std::mutex sperre_;
};
