#pragma once
// The protocol base of the four framings and the protocol choice. A framing turns the job the
// queue hands it into frames on its port, evaluates the answer bytes the port delivers and writes
// the result into the job. The queue, the connection and everything above see only this base.
//
// Threads: Senden and Zuruecksetzen run on the queue's worker thread; DatenEmpfangen and
// FehlerMelden on the communication library's event thread. Every change of a listed job (state,
// time-out, retries) and every write of Bereit goes through the queue's lock.
//
// Every sending of a request is counted, and every answer accounts for one sending: the answer to
// a sending may come late, or twice, and a framing whose answers do not name their request can only
// tell which answer belongs to which request by counting. A sending is accounted for once an answer
// came for it or once its late bound has passed (the connection's late bound: so many of the
// sending's answer time-outs after it went out, TKrKomParameter::Spaetgrenze). An answer that comes
// while no sending waits for one (a duplicate, or one later than its late bound) cannot be
// accounted for: it is dropped and counted (UnzuordenbareAntworten), since it shows that an earlier
// answer may have been taken for the wrong request.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frame_helpers.h"
#include "obj_Auftrag.h"
#include "obj_Auftragsverwaltung.h"

// What a protocol asks of its connection's parameters; the connection object supplies it.
class TKrKomParameter {
public:
    virtual ~TKrKomParameter() = default;
    // Answer time-out in milliseconds.
    virtual uint32_t ReadWriteTimeout() const = 0;
    // The open text of the outside communication library.
    virtual std::string OeffnungsText() const = 0;
    // Bus coupler id (Devicetypes 4 and 5); 0 = none.
    virtual uint8_t KopplerId() const = 0;
    // TGeraetetyp of the connection file.
    virtual uint8_t Geraetetyp() const = 0;
    // The late bound: how many of its answer time-outs after a sending an answer to it may still
    // come; 0 = kSpaetgrenzeVorgabe.
    virtual uint32_t Spaetgrenze() const { return 0; }
};

// The late bound of a connection that names none, in answer time-outs.
inline constexpr uint32_t kSpaetgrenzeVorgabe = 5;

// The connection object's handlers: error (with code), connected, disconnected.
using TFehlerHandler = std::function<void(int32_t code)>;
using TEreignisHandler = std::function<void()>;

class TKrKom : public JobProtocol {
public:
    TKrKom(TFehlerHandler onError, TEreignisHandler onConnect, TEreignisHandler onDisconnect);
    ~TKrKom() override;
    TKrKom(const TKrKom&) = delete;
    TKrKom& operator=(const TKrKom&) = delete;

    virtual bool IstImAufbau() = 0;
    // Base: true. The framings open their port with the parameters' open text.
    virtual bool Oeffnen();
    // Base: true. The framings hang their port up.
    virtual bool Schliessen();
    // The open and hang-up time-outs of the framing's port, in milliseconds. Base: nothing.
    virtual void PortzeitenSetzen(int32_t oeffnenMs, int32_t auflegenMs);
    // Base: Bereit := true.
    void Zuruecksetzen() override;
    // Zuruecksetzen for a connection that closes: nothing late is waited for any more.
    virtual void ZuruecksetzenOhneWarten() { Zuruecksetzen(); }
    // Base, run first by every framing: no job false; not connected -4 and false; otherwise the
    // job's transaction number, state 2 and send time.
    bool Senden() override;

    // The port's receive and error callbacks.
    virtual void DatenEmpfangen(const TDaten& bytes) = 0;
    void FehlerMelden(int32_t code);

    uint16_t NaechsteTransaktion();
    uint16_t Transaktionszaehler() const { return transaktionszaehler_; }

    // Answers that could not be accounted for since the connection was opened (see above).
    uint32_t UnzuordenbareAntworten() const { return unzuordenbar_; }
    // True when an answer does not name its request, so that which answer is whose is known only by
    // counting (the serial framings).
    virtual bool AntwortenOhneAnfrage() const { return false; }
    // Until when an answer to a sending made so far may still come: the latest late bound of the
    // sendings since the connection was opened (the epoch of the steady clock when none was made).
    std::chrono::steady_clock::time_point SpaetgrenzeBis() const;

    void ParameterSetzen(const TKrKomParameter* parameter) { parameter_ = parameter; }
    const TKrKomParameter* Parameter() const { return parameter_; }

    // JobProtocol
    bool IsReady() override { return Bereit; }
    void SetReady() override { Bereit = true; }
    void TakeJob(TAuftrag* job, TAuftragsVerwaltung* queue) override;
    void ReleaseJob(TAuftrag* job) override;
    uint32_t AnswerTimeout() override;
    uint8_t DeviceType() override;

    // The protocol may take the next job.
    std::atomic<bool> Bereit{false};

protected:
    // Changes of the current job and of Bereit under the lock of the queue that handed it over.
    void StatusSetzen(TAuftrag& job, TAuftragsStatus status);
    void Beenden(TAuftrag& job, TAuftragsStatus status);  // status and Bereit := true together
    void BereitSetzen(bool wert);
    void ZeitlimitSetzen(TAuftrag& job, uint32_t ms, bool nurWennNull);
    // The answer time-out of a sending of the job, in milliseconds.
    uint32_t Sendungszeitlimit(const TAuftrag& job);
    // When the late bound of a sending of the job made now passes.
    std::chrono::steady_clock::time_point SendungsSpaetgrenze(const TAuftrag& job);
    // A sending goes out now, whose answer may come until frist.
    void SendungVermerken(std::chrono::steady_clock::time_point frist);
    // An answer that no sending accounts for.
    void UnzuordenbarZaehlen() { ++unzuordenbar_; }
    // The connection was opened: nothing sent, nothing counted.
    void AbrechnungBeginnen();
    template <class F>
    void Aendern(F&& aenderung) {
        if (TAuftragsVerwaltung* q = queue_) q->ModifyJob(aenderung);
        else aenderung();
    }

    // Guards the current job and the framing's own state against the two threads.
    std::recursive_mutex zustand_;
    TAuftrag* auftrag_ = nullptr;
    std::atomic<TAuftragsVerwaltung*> queue_{nullptr};
    const TKrKomParameter* parameter_ = nullptr;
    TFehlerHandler onError_;
    TEreignisHandler onConnect_;
    TEreignisHandler onDisconnect_;

private:
    uint16_t transaktionszaehler_ = 0;
    std::atomic<uint32_t> unzuordenbar_{0};
    std::atomic<std::chrono::steady_clock::time_point> spaetgrenzeBis_{};
};

// A framing on a port of the kind P (the request port of the serial framings, the block port of the
// gateway): the port is made and bound at construction; its state, time-outs, opening and hanging
// up. The port's events go to this protocol: connect and disconnect to the owner's handlers, data to
// DatenEmpfangen, errors to FehlerMelden. Each framing's destructor lets the port go first, so that
// no event reaches a half-destroyed protocol.
template <class P>
class TPortProtokoll : public TKrKom {
public:
    TPortProtokoll(TFehlerHandler onError, TEreignisHandler onConnect, TEreignisHandler onDisconnect);
    ~TPortProtokoll() override;

    bool IstVerbunden() override;
    bool IstImAufbau() override;
    // Opens the port with the parameters' open text; once it is open, Geoeffnet and then ready.
    bool Oeffnen() override;
    bool Schliessen() override;
    void PortzeitenSetzen(int32_t oeffnenMs, int32_t auflegenMs) override;

    P& Port() { return *port_; }

protected:
    // Runs when the port has opened, before the protocol is ready. Base: nothing.
    virtual void Geoeffnet() {}

    std::unique_ptr<P> port_;
};

class TVSyncPort;
class TVAsyncPort;
extern template class TPortProtokoll<TVSyncPort>;
extern template class TPortProtokoll<TVAsyncPort>;

// What the three serial framings share: the request port, and the counting of sendings and
// answers. Their frames carry nothing that tells which request an answer belongs to, so:
// - every sending is counted, and each complete answer accounts for the oldest sending not yet
//   accounted for (which one matters little: the sendings unaccounted for are all of one request);
// - an answer is taken for the request under way only when it accounts for a sending of that very
//   request (the job's piece sent again after a time-out or a busy answer has the same answer), and
//   the job still waits for it; otherwise it is dropped and counted (VerworfeneAntworten);
// - a request other than the one whose sendings are still unaccounted for does not go out before
//   they all are: each answered, or its late bound passed. So an answer held back, late, or passed by
//   later ones can never be taken for another request as long as it keeps to the late bound. The
//   worker waits for that before it hands a job over (Zuruecksetzen, without the protocol's lock, so
//   that answers coming meanwhile are read and counted); the next piece of a job that must wait goes
//   back to the worker (queued again) and continues from where it was once the line is clear;
// - an answer that comes while no sending is unaccounted for is counted as one that cannot be
//   accounted for (UnzuordenbareAntworten): a duplicate, or an answer later than its late bound.
// Between requests the answer reader stays set for the answer of the last request, and no input is
// thrown away, so that late and duplicated answers are read, counted and dropped. Every wait ends at the stop of the run: once its
// release time is over no frame goes out (the job ends as cancelled, -23).
class TSeriellesProtokoll : public TPortProtokoll<TVSyncPort> {
public:
    using TPortProtokoll::TPortProtokoll;
    ~TSeriellesProtokoll() override;

    // Waits until the job handed over next may go out (see above), then the ready flag and the
    // port's send state.
    void Zuruecksetzen() override;
    void ZuruecksetzenOhneWarten() override;
    void DatenEmpfangen(const TDaten& bytes) override;
    void AntwortAusgeblieben(const TAuftrag& job, bool aufgegeben) override;
    bool VorDemSendenWarten() override;
    void TakeJob(TAuftrag* job, TAuftragsVerwaltung* queue) override;
    void ReleaseJob(TAuftrag* job) override;
    bool AntwortenOhneAnfrage() const override { return true; }

    // Answers read but not taken: they accounted for a sending of a job no longer waiting for them,
    // or for none.
    uint32_t VerworfeneAntworten() const { return verworfen_; }

    // Rahmensenden held the frame back and queued its job again.
    static constexpr int kZurueckgestellt = 1;

protected:
    void Geoeffnet() override;
    // Takes a complete answer that accounts for a sending of the request under way of job (zustand_
    // is held).
    virtual void Uebernehmen(TAuftrag& job, const framing::Antwort& antwort) = 0;
    // A piece of the answer to the request under way of job has come (zustand_ is held). Base:
    // nothing.
    virtual void Zwischenstand(TAuftrag& job, const framing::Stueckleser& leser) {
        (void)job;
        (void)leser;
    }
    // Sends a frame of the current job, whose answer leser reads (primed with lesen and n): 0 sent,
    // or the port's send result; kZurueckgestellt when sendings of another request are still
    // unaccounted for: the job is queued again and continues with this frame once they are
    // (Fortsetzen); kAuftragAbgebrochen when the stop's release time is over: the job has ended so.
    // zustand_ is held.
    int Rahmensenden(TAuftrag& job, const TDaten& rahmen, framing::Stueckleser& leser, bool lesen, uint8_t n);
    // The job goes on from the frame Rahmensenden held back (its progress kept); clears the mark.
    // zustand_ is held.
    bool Fortsetzen();
    // Waits up to dauer, ended early by the stop of the run.
    static void PauseMitStopp(std::chrono::milliseconds dauer);
    // The job goes on from a frame held back (Fortsetzen has not yet been asked). zustand_ is held.
    bool FortsetzungVorgemerkt() const { return fortsetzung_; }
    // The next frame goes out only once the line has been quiet for the answer time-out of a sending
    // of job: an answer that comes meanwhile accounts for no sending and is counted. A framing asks
    // for this when it is to act on an answer that another request's answer, taken in its place,
    // would make wrong without any count showing it. zustand_ is held.
    void LeitungWachen(const TAuftrag& job);
    // Whether the answer taken for the request last sent (its kennung) is that of an answer taken
    // for another request not long before (at most kAntwortgedaechtnis answers back); and an answer
    // taken, remembered for that. A copy of an answer, or an answer later than its late bound, taken
    // for the request under way is always such a one; from there on each request may take its
    // predecessor's answer without any count showing it. zustand_ is held.
    bool AntwortEinerAnderenAnfrage(const std::vector<uint8_t>& kennung);
    void AntwortMerken(const std::vector<uint8_t>& kennung);
    static constexpr std::size_t kAntwortgedaechtnis = 4096;

private:
    using Zeit = std::chrono::steady_clock::time_point;
    struct Sendung {
        uint64_t lauf;         // the hand-over of a job it belongs to (its repetitions keep it)
        std::vector<uint8_t> rahmen;
        Zeit frist;            // its late bound
        bool wache = false;    // no sending: the line is watched until frist (LeitungWachen)
    };
    // Sendings whose late bound has passed leave the list (abrechnung_ held).
    void Verfallen(Zeit jetzt);
    // Every unaccounted sending is one of the request the job timed out last would send again
    // (abrechnung_ held).
    bool NurWiederholungOffen() const;
    // Waits until the job handed over next may go out, or the stop.
    void AbrechnungAbwarten();
    // Reader and port wait for the next answer to the request last sent (zustand_ held).
    void LeserVorbereiten();
    // Nothing was sent: a new connection, or one that closes.
    void AbrechnungVergessen();

    // The counting: the unaccounted sendings, oldest first. Under abrechnung_, which is taken with
    // no other lock inside it.
    mutable std::mutex abrechnung_;
    std::condition_variable abgerechnet_;  // a sending was accounted for
    std::deque<Sendung> offen_;
    uint64_t lauf_ = 0;                    // the hand-over under way
    uint64_t laeufe_ = 0;
    bool laufGesendet_ = false;            // the hand-over under way has sent a frame
    std::vector<uint8_t> ersterRahmen_;    // its first frame: what a repetition sends again
    std::vector<uint8_t> letzterRahmen_;   // the frame last sent
    bool vorVergabeAbrechnen_ = false;     // the next hand-over waits until everything is accounted for
    // The job whose sending timed out and that is to go out again (its repetition is the same hand-
    // over); set by the sweep under the queue's lock.
    std::atomic<const TAuftrag*> wiederholbar_{nullptr};
    // Under zustand_: what the answers coming now are read with, and the held-back frame's mark.
    framing::Stueckleser* leser_ = nullptr;
    bool leserLesen_ = true;
    uint8_t leserAnzahl_ = 0;
    bool fortsetzung_ = false;
    std::atomic<uint32_t> verworfen_{0};
    // The answers taken lately (AntwortMerken), under abrechnung_: a hash of the bytes -> a hash of
    // the request frame and the answer's place in the order; the order, oldest first.
    struct Gemerkt {
        uint64_t rahmen;
        uint64_t nr;
    };
    std::unordered_map<uint64_t, Gemerkt> gemerkt_;
    std::deque<std::pair<uint64_t, uint64_t>> gemerktFolge_;
    uint64_t gemerktNr_ = 0;
};

class TAuftrag_Pnet;

// A serial framing that carries P-NET jobs in pieces of at most 56 bytes (RS232 adapter, KRH and KRJ
// masters): the progress of the current job and what follows a complete answer are the same for all.
class TPnetStueckProtokoll : public TSeriellesProtokoll {
public:
    using TSeriellesProtokoll::TSeriellesProtokoll;

protected:
    virtual int LeseanforderungSenden(TAuftrag_Pnet& job) = 0;
    virtual int SchreibanforderungSenden(TAuftrag_Pnet& job) = 0;
    // Sends the job's first piece, or, when the job goes on from a piece held back, that piece (its
    // progress kept). A read of 0 bytes, a write without data and a write of more than
    // maxSchreiblaenge bytes (0: no limit) end at once. True when a frame went out. zustand_ is held,
    // the base Senden has run and the protocol was ready.
    bool PnetSenden(TAuftrag_Pnet& job, size_t maxSchreiblaenge);
    // After a complete answer that is not to be repeated: a status other than 0 ends the job with the
    // device's error; otherwise the read data are taken (or the written piece counted) and the next
    // piece goes out, or the job is done.
    // kennung tells the answer from another request's (framing::Stueckleser::Kennung).
    void AntwortUebernehmen(TAuftrag_Pnet& job, uint8_t status, const std::vector<uint8_t>& daten,
                            const std::vector<uint8_t>& kennung);
    // Before a write piece that was answered busy goes out again: the line is watched first.
    void BelegtWachen(const TAuftrag_Pnet& job);

    uint16_t stueck_ = 0;       // bytes of the piece under way
    uint16_t geschrieben_ = 0;  // bytes of the job written so far
    uint8_t belegt_ = 0;        // busy answers of the piece under way
    // A read piece whose answer was that of another request is asked again (see
    // AntwortEinerAnderenAnfrage); what told its first answer.
    bool nachfrage_ = false;
    std::vector<uint8_t> ersteAntwort_;
};

// What sets one framing of TStueckrahmenProtokoll apart from the others: the piece loop asks this
// record and never which framing it runs.
struct TStueckrahmung {
    // The job's time limit: this much per byte asked for, added to the answer time-out.
    uint32_t zeitlimitProByteMs;
    // A time limit the job has already stays.
    bool zeitlimitBleibt;
    // The time limit is set before the ready check, so also for a job that does not go out then.
    bool zeitlimitVorBereitschaft;
    // Answer bytes the port collects first after a read and after a write request.
    uint16_t ersteAntwortLesen;
    uint16_t ersteAntwortSchreiben;
    // The answer status of a busy device, and how many busy answers per sending of a read and of a
    // write are answered by sending the piece again.
    uint8_t belegt;
    uint8_t maxBelegtLesen;
    uint8_t maxBelegtSchreiben;
    // Pause before a write piece goes out again after a busy answer; 0 none.
    uint32_t wiederholpauseMs;
    // Most bytes of a write job; a larger one ends as a wrong answer before anything goes out.
    // 0: no limit.
    size_t maxSchreiblaenge;
    // An answer that does not fit the request ends the job as a wrong answer; else it is skipped.
    bool unpassendBeendet;
    // The request frames of a piece of n data bytes at offset.
    std::vector<uint8_t> (*Leseanforderung)(const TAuftrag_Pnet& job, uint16_t offset, uint8_t n);
    std::vector<uint8_t> (*Schreibanforderung)(const TAuftrag_Pnet& job, uint16_t offset, const uint8_t* daten,
                                               uint8_t n);
    // A new answer reader of the framing.
    std::unique_ptr<framing::Stueckleser> (*LeserErzeugen)();
};

// A piece framing whose every piece is one request frame answered by one answer frame (RS232
// adapter, KRH master). The piece loop is here; each framing is a record of what differs.
class TStueckrahmenProtokoll : public TPnetStueckProtokoll {
public:
    TStueckrahmenProtokoll(const TStueckrahmung& rahmung, TFehlerHandler onError, TEreignisHandler onConnect,
                           TEreignisHandler onDisconnect);
    ~TStueckrahmenProtokoll() override;

    bool Senden() override;

    // Pause before a write piece goes out again after a busy answer (the record's); tests may change it.
    std::chrono::milliseconds Wiederholpause;

protected:
    void Uebernehmen(TAuftrag& job, const framing::Antwort& antwort) override;
    int LeseanforderungSenden(TAuftrag_Pnet& job) override;
    int SchreibanforderungSenden(TAuftrag_Pnet& job) override;

private:
    const TStueckrahmung& rahmung_;
    std::unique_ptr<framing::Stueckleser> leser_;
};

// Device types of the connection file.
enum : uint8_t {
    kGeraetKRJ = 0,
    kGeraetKRH = 1,
    kGeraetKRP = 2,
    kGeraetKR232 = 3,
    kGeraetKRUV = 4,
    kGeraetKRUVBK = 5,
    kGeraetKRNPN = 6,
    kGeraetUndefiniert = 7,
};

// The protocol of a device type: 0 KRJ, 1 and 2 KRH, 3 RS232 adapter, 4 to 7 the TCP gateway
// (7 is what a connection file gives for any name it does not know); nullptr for other values.
std::unique_ptr<TKrKom> ProtokollErzeugen(uint8_t geraetetyp, TFehlerHandler onError, TEreignisHandler onConnect,
                                          TEreignisHandler onDisconnect);
