#pragma once
// The simulator's answering logic, free of sockets: bytes received go in, answers come out, with
// the faults the command line asked for.

#include <cstdint>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sim_framing.h"
#include "sim_memory.h"

namespace krbsim {

// How late an answer comes: milliseconds, or a number of the request's own answer time-outs (as the
// program reckons them, see Fehlerbild::antwortzeit).
struct Verzoegerung {
    double wert = 0;
    bool zeitlimits = false;
};

// "MS" or "Kt" (K answer time-outs, decimals allowed); false for anything else or beyond ten minutes.
bool VerzoegerungAusText(const std::string& text, Verzoegerung& v);

// Faults, counted over the requests (or answers) from the start of the run.
struct Fehlerbild {
    unsigned belegt = 0;          // the first N requests are answered "busy"
    std::set<unsigned> belegtBei;  // requests (from 1) answered "busy" (not made)
    unsigned verloren = 0;        // the first N requests are lost on their way (not made, not answered) ...
    unsigned verlorenAb = 0;      // ... counted after this many requests
    unsigned verspaetet = 0;      // the first N requests are answered `zufallsverzoegerung` ms late ...
    unsigned verspaetetAb = 0;    // ... counted after this many requests
    std::map<unsigned, Verzoegerung> spaetBei;  // request (from 1) -> answered this late
    // Request (from 1) -> its answer is held back this long while the answers after it pass.
    std::map<unsigned, Verzoegerung> haltenBei;
    // Request (from 1) -> its answer is held back until this many more requests have come, while the
    // answers after it pass.
    std::map<unsigned, unsigned> haltenAnfragen;
    // Request (from 1) -> answered twice, the copy this long after the answer (passing the answers
    // after it).
    std::map<unsigned, Verzoegerung> doppeltBei;
    // Request (from 1) -> it and every sending of it again that follows it (the same request, before
    // another one) answered late: the k-th sending by the k-th delay, the later ones by the last.
    std::map<unsigned, std::vector<Verzoegerung>> spaetWiederholt;
    // Requests (from 1) lost on their way: the device never sees them (a write is not made).
    std::set<unsigned> anfrageVerlorenBei;
    // Requests (from 1) whose answers are lost: the device makes them, and nothing comes back.
    std::set<unsigned> antwortVerlorenBei;
    // The program's answer time-out in milliseconds (its connection's ReadWriteTimeout), for delays
    // given in time-outs: a request's time-out is this, and on the RS232 adapter 20 ms per byte its
    // job asks for (a write: the bytes of the last read, since the program's one job keeps its count).
    unsigned antwortzeit = 0;
    unsigned verfaelscht = 0;     // the first N answers carry a wrong check
    uint8_t fehler = 0;           // device error number for the first `fehlerAnzahl` requests
    unsigned fehlerAnzahl = 0;
    uint8_t ablehnung = 0;        // KRJ acknowledgement error byte for the first `ablehnungAnzahl`
    unsigned ablehnungAnzahl = 0;
    unsigned trennenNach = 0;     // the connection is dropped after N answers (0 = never)
    int trennenBei = -1;          // ... or at the first request to this bus address, unanswered (-1 = never)
    std::vector<uint8_t> rauschen;  // stray bytes sent before every answer
    unsigned schreibverzoegerung = 0;  // every write request is answered this many milliseconds late
    // Random faults: each request independently meets one of them with this total rate (percent),
    // reproducibly from the seed; a late answer comes this many milliseconds late.
    double zufallsrate = 0;
    uint64_t zufallsstart = 1;
    Verzoegerung zufallsverzoegerung{2000, false};
    // Memory that changes once the first read of its place has been answered: a controller whose
    // table changes between two reads of it.
    struct Aenderung {
        uint8_t adresse = 0;
        uint16_t swNr = 0, offset = 0;
        std::vector<uint8_t> bytes;
        bool erledigt = false;
    };
    std::vector<Aenderung> nachLesen;
    // The answer to this request (from 1; 0: none) is held until the controller's lock has been
    // granted after it came: another program's write begins while this run waits for it.
    unsigned haltenBisSperre = 0;
    // Late answers placed along the requests of another run, normally one without faults:
    // `entlang` holds that run's requests in order (as Schluessel() gives them), `entlangSpaet` the
    // positions (from 1, ascending) whose requests are answered `zufallsverzoegerung` ms late,
    // wherever they come in this run. A request that repeats one of the last `kEntlangRueckblick`
    // of that run, or that it never sent, is answered in time.
    std::vector<std::string> entlang;
    std::vector<unsigned> entlangSpaet;
};

// How far back a repetition may reach (a job sent again from its start), and how far ahead a
// request may be found when this run left out some of the other run's (one poll fewer).
inline constexpr std::size_t kEntlangRueckblick = 256;
inline constexpr std::size_t kEntlangVorausblick = 8;

// A request's kind, addresses, parameter, offset, count and service: the same in every run that
// sends it, whatever its data, its transaction number or its framing's checks.
std::string Schluessel(const Anfrage& a);

// The random faults, in the order the draw picks them. Verloren is a request lost on its way: the
// device never sees it, so a write is not made.
enum class Zufallsfehler { Verloren, Verfaelscht, Belegt, Verspaetet, Getrennt };
inline constexpr std::size_t kZufallsfehlerArten = 5;

// Behaviour of the devices beyond plain memory (handshakes, clock, commands). Each call may answer
// the request itself: it returns true when it has filled the result.
class Geraeteverhalten {
public:
    virtual ~Geraeteverhalten() = default;
    virtual bool Lesen(Bus& bus, Geraet& g, const Anfrage& a, Ergebnis& e) = 0;
    virtual bool Schreiben(Bus& bus, Geraet& g, const Anfrage& a, Ergebnis& e) = 0;
    // A request to a node that no device holds.
    virtual bool OhneGeraet(Bus& bus, const Anfrage& a, Ergebnis& e) = 0;
    // True once the bus has gone silent: no request gets an answer any more (the link stays).
    virtual bool Stumm() const { return false; }
};

struct Route {
    uint8_t id = 0;
    std::string name;
};

// One piece of output: bytes to send, or the order to drop the connection.
struct Sendung {
    std::vector<uint8_t> bytes;
    bool trennen = false;
    unsigned verzoegerung = 0;  // milliseconds later than the other answers
    bool bisSperre = false;     // held until the controller's lock is granted
    // Sent when due, whatever is still to go before it; otherwise the answers go in order, each
    // behind the one before it.
    bool ueberholbar = false;
    // Held back until the simulator has received this many requests (0: not held so).
    unsigned nachAnfrage = 0;
};

class Simulator {
public:
    Simulator(Framing framing, Bus bus, Fehlerbild fehler, std::vector<Route> routen = {});

    // Takes bytes received from a client (each client's frames are taken apart on their own);
    // returns what is to be sent to it in answer, in order.
    std::vector<Sendung> Empfangen(const uint8_t* p, size_t n, int client = 0);
    // A new connection of the client: its unfinished input is dropped (the fault counters go on).
    void NeueVerbindung(int client = 0) { eingang_.erase(client); }

    // Called for every request, answer and fault with one line of text.
    std::function<void(const std::string&)> Protokoll;

    Bus& Geraete() { return bus_; }
    // Installs the devices' behaviour (nullptr: plain memory); the simulator does not own it.
    void VerhaltenSetzen(Geraeteverhalten* verhalten) { verhalten_ = verhalten; }
    unsigned Anfragen() const { return anfragen_; }
    unsigned Antworten() const { return antworten_; }
    // Random faults dealt so far, by kind.
    const std::array<unsigned, kZufallsfehlerArten>& Zufallsfehler() const { return zufallsfehler_; }
    // Keeps every request received, as Schluessel() gives it.
    void Aufzeichnen() { aufzeichnen_ = true; }
    const std::vector<std::string>& Aufgezeichnet() const { return aufgezeichnet_; }
    // The positions along Fehlerbild::entlang answered late so far, and how many positions of that
    // run this one left out.
    const std::vector<unsigned>& EntlangVerspaetet() const { return entlangVerspaetet_; }
    unsigned EntlangAusgelassen() const { return entlangAusgelassen_; }

private:
    void Bearbeiten(const Anfrage& a, const std::vector<uint8_t>& rahmen, std::vector<Sendung>& aus);
    Ergebnis Ausfuehren(const Anfrage& a, bool& stumm);
    // Whether this request, found along Fehlerbild::entlang, is to be answered late.
    bool EntlangSpaet(const std::string& schluessel);
    // The program's answer time-out of this request in milliseconds (Fehlerbild::antwortzeit).
    unsigned Zeitlimit(const Anfrage& a) const;
    // The delay of --late-repeated for this request (its key and data), when a plan holds it.
    std::optional<Verzoegerung> SpaetWiederholt(const Anfrage& a, const std::string& schluessel);
    void Log(const std::string& text) {
        if (Protokoll) Protokoll(text);
    }

    Framing framing_;
    Bus bus_;
    Fehlerbild fehler_;
    std::vector<Route> routen_;
    std::map<int, std::vector<uint8_t>> eingang_;  // by client
    unsigned anfragen_ = 0;
    unsigned antworten_ = 0;
    bool getrennt_ = false;
    Geraeteverhalten* verhalten_ = nullptr;
    std::mt19937_64 zufall_;
    std::array<unsigned, kZufallsfehlerArten> zufallsfehler_{};
    bool aufzeichnen_ = false;
    std::vector<std::string> aufgezeichnet_;
    std::map<std::string, std::vector<std::size_t>> entlangStellen_;  // by key: its indexes along entlang
    std::size_t entlangNaechste_ = 0;  // index of the next request of the other run not yet met
    std::vector<unsigned> entlangVerspaetet_;
    unsigned entlangAusgelassen_ = 0;
    uint16_t letzteLeseanzahl_ = 0;  // bytes the last read asked for
    // The request whose sendings --late-repeated answers late (its key and data), and how many.
    std::optional<std::pair<std::string, std::vector<Verzoegerung>>> wiederholt_;
    std::size_t wiederholtSendungen_ = 0;
};

std::string HexText(const std::vector<uint8_t>& bytes);

}  // namespace krbsim
