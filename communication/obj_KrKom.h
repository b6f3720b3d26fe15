#pragma once
// The protocol base of the four framings and the protocol choice. A framing turns the job the
// queue hands it into frames on its port, evaluates the answer bytes the port delivers and writes
// the result into the job. The queue, the connection and everything above see only this base.
//
// Threads: Senden and Zuruecksetzen run on the queue's worker thread; DatenEmpfangen and
// FehlerMelden on the communication library's event thread. Every change of a listed job (state,
// time-out, retries) and every write of Bereit goes through the queue's lock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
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
};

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

// What the three serial framings share: the request port, the receive dispatch that drops bytes
// arriving without a job or for a cancelled job, and the wait for late answers.
class TSeriellesProtokoll : public TPortProtokoll<TVSyncPort> {
public:
    using TPortProtokoll::TPortProtokoll;
    ~TSeriellesProtokoll() override;

    void Zuruecksetzen() override;
    void ZuruecksetzenOhneWarten() override;
    void DatenEmpfangen(const TDaten& bytes) override;
    void AntwortAusgeblieben(const TAuftrag& job, bool aufgegeben) override;
    bool VorDemSendenWarten() override {
        return nachzuegler_ || aufgegeben_ || (nachZeitlimit_ && auftragBeantwortet_);
    }
    void TakeJob(TAuftrag* job, TAuftragsVerwaltung* queue) override;

    // Answers dropped because they could be, or were, the late answer to another request.
    uint32_t VerworfeneAntworten() const { return verworfen_; }

protected:
    // Answers that come after their time-out. The serial frames carry nothing that ties an answer
    // to its request, so a late answer would be taken for whatever request went out after the
    // time-out. Before a request goes out while late answers may still come, the line is waited
    // out: until it has been quiet for one answer time-out (what arrives meanwhile finds no sent
    // request and is dropped). That is the case
    // - before a job goes out again after a time-out, when the device had answered that job before
    //   (it is there, so its answer is likely late, not lost);
    // - before the next request after an answer that followed a time-out: that answer may be the
    //   late one, and the answer to the request sent again may follow it;
    // - before the next job after one that was given up: each of its sendings may still be
    //   answered. Here the quiet time is the given-up job's own time-out (its sendings went out that
    //   far apart), and the wait lasts at most one such time-out per sending and one more.
    // vorDemAuftrag: a job is about to be handed over (only then the first and the last case
    // apply). The worker waits in Zuruecksetzen before it hands a job over, without zustand_, so
    // that answers arriving meanwhile are delivered and dropped. Before a further frame of the
    // current job the library's thread waits in Rahmensenden: nothing is delivered meanwhile, and
    // the wait is not counted against the job's time-out.
    //
    // No wait can be long enough for every late answer. So after a time-out that no such wait
    // followed (a job sent again, overtaken by another) the first answer to a request other than
    // the one that timed out is not taken: it cannot be told from the late answer. It is dropped (and counted), the line is waited out as above, and the job goes out
    // again from its start; what answers the repetition is its own answer. (A request sent again
    // unchanged may take the late answer: it is the answer to that very request.) Where a framing's
    // answer carries the kind or length of its request, its reader checks them besides.
    void NachzueglerAbwarten(bool vorDemAuftrag);
    // Drops the answer under way to the current job as one that may answer another request and
    // queues the job again, to go out once the line was waited out; zustand_ is held. False when
    // the job has had such a repetition since its last time-out: the caller then ends it.
    bool AntwortVerwerfen(TAuftrag& job);
    // Zuruecksetzen without the wait: the ready flag, and the port's discard of unread input.
    void PortZuruecksetzen();
    // Evaluates a delivery for the current job (not cancelled); zustand_ is held.
    virtual void Auswerten(TAuftrag& job, const TDaten& bytes) = 0;
    // Sends a frame of the current job: the port's result, -7 without a current job.
    int Rahmensenden(const TDaten& rahmen, uint16_t antwortLaenge);

private:
    std::atomic<bool> nachZeitlimit_{false};        // a time-out, and no answer since
    std::atomic<bool> nachzuegler_{false};          // an answer came after a time-out
    std::atomic<bool> auftragBeantwortet_{false};  // the device has answered the current job
    std::atomic<uint32_t> lieferungen_{0};          // answer pieces delivered, taken or dropped
    std::atomic<int64_t> letzteLieferung_{0};       // when the last piece came (steady clock, ns)
    // A job was given up after its last time-out: when, its time-out and how often it went out.
    std::atomic<bool> aufgegeben_{false};
    std::atomic<int64_t> aufgabeZeit_{0};
    std::atomic<uint32_t> aufgabeZeitlimit_{0};
    std::atomic<uint32_t> aufgabeSendungen_{0};
    // The request whose late answer may still come (ueberfaellig_): the one of the last time-out, or
    // of an earlier one to another request still overdue, or the one answered after its time-out
    // whose repetition's answer may follow. And the last request sent. Both under rahmenSperre_,
    // which is taken with no other lock inside it (the sweep reports time-outs with the queue's
    // lock held).
    std::mutex rahmenSperre_;
    std::vector<uint8_t> gesendeterRahmen_;
    std::vector<uint8_t> ueberfaelligerRahmen_;
    std::atomic<bool> ueberfaellig_{false};
    // The answer coming in for the request last sent followed a time-out of that request.
    std::atomic<bool> antwortNachZeitlimit_{false};
    // The request under way went out while the late answer to another one may come: its first
    // answer is dropped.
    std::atomic<bool> zweifelhaft_{false};
    // The current job has been queued again for an answer that was dropped.
    std::atomic<bool> wiederholt_{false};
    std::atomic<uint32_t> verworfen_{0};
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
    // After a complete answer that is not to be repeated: a status other than 0 ends the job with the
    // device's error; otherwise the read data are taken (or the written piece counted) and the next
    // piece goes out, or the job is done.
    void AntwortUebernehmen(TAuftrag_Pnet& job, uint8_t status, const std::vector<uint8_t>& daten);

    uint16_t stueck_ = 0;       // bytes of the piece under way
    uint16_t geschrieben_ = 0;  // bytes of the job written so far
    uint8_t belegt_ = 0;        // busy answers of the piece under way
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
    void Auswerten(TAuftrag& job, const TDaten& bytes) override;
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
