// krbsim: answers as the controller and its slaves would, in one of the four framings, on a
// loopback TCP port or on a pseudo-terminal. Tests and the demonstration start it; see --help.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "program_folder.h"
#include "spin_wait.h"
#include "sim_controller.h"
#include "sim_event_ring.h"
#include "sim_server.h"

using namespace krbsim;
using Clock = std::chrono::steady_clock;

namespace {

// Lesen() prints this text for --help and then the help texts of the controller and event ring
// options, which are kept with the code that parses them. The limits of the values are set in
// Lesen(), so text and parser have to be changed together.
const char* const kHilfe =
    "Usage: krbsim --framing rs232|krh|krj|gateway (--tcp PORT | --pty) [options]\n"
    "\n"
    "Answers as the KRB controller and its KRP and KRQ slaves would, in one framing:\n"
    "  --framing F        rs232 (RS232 adapter), krh (KRH master), krj (KRJ master) or\n"
    "                     gateway (TCP gateway / bus coupler)\n"
    "  --tcp PORT         listen on 127.0.0.1:PORT (0 takes a free port); any framing, the serial\n"
    "                     ones as a COM server would carry them. One client is served at a time\n"
    "                     (see --clients): a client that connects while another is connected\n"
    "                     takes its place, and the other's connection is closed (the log says so)\n"
    "  --clients N        serve up to N clients at once on --tcp, each with its own connection, all\n"
    "                     of them the same devices (two programs at one controller); a client\n"
    "                     beyond N takes the place of the one connected longest (default 1)\n"
    "  --pty              serve on a new pseudo-terminal (serial framings)\n"
    "  --descdir DIR      folder of the device description files (default: the program folder)\n"
    "\n"
    "Devices (default: one controller at bus address 2):\n"
    "  --controller ADDR  the controller at bus address ADDR\n"
    "  --krp ADDR         a KRP slave (repeatable)\n"
    "  --krq ADDR         a KRQ slave (repeatable)\n"
    "  --poke ADDR:SWNR:OFFSET:HEX   preset device memory with the hex bytes\n"
    "  --poke-after-read ADDR:SWNR:OFFSET:HEX   write the hex bytes into device memory once the\n"
    "                     first read of that byte has been answered (repeatable)\n"
    "  --route ID:NAME    a route of the simulated bus coupler (repeatable)\n"
    "The RS232 adapter reaches the first device given. Requests for an address without a device\n"
    "are answered with device error 1 (see --empty-error; devices answering as plain memory, when\n"
    "the description files cannot be read, give them no answer). Each softwire number holds 256\n"
    "zero bytes until a write reaches beyond them; a read beyond its memory is answered with device\n"
    "error 3.\n"
    "\n"
    "Faults (counted from the start of the run):\n"
    "  --busy N           answer the first N requests \"busy\"\n"
    "  --busy-at N        answer the N-th request \"busy\" (a write is not made; repeatable)\n"
    "  --lose N[,AFTER]   lose the first N requests (after the first AFTER ones) on their way:\n"
    "                     the device never sees them, and nothing answers them\n"
    "  --late N[,AFTER]   answer the first N requests (after the first AFTER ones) --fault-delay\n"
    "                     milliseconds late\n"
    "  --late-at N:D      answer the N-th request D late (repeatable); the answers after it wait\n"
    "                     behind it. A delay D is milliseconds, or K answer time-outs of the\n"
    "                     request when written \"Kt\" (decimals allowed; see --answer-timeout)\n"
    "  --hold-at N:D      hold the answer to the N-th request back D while the answers after it\n"
    "                     pass (repeatable)\n"
    "  --hold-for N:K     hold the answer to the N-th request back until K more requests have come,\n"
    "                     while the answers after it pass (repeatable)\n"
    "  --twice-at N[:D]   answer the N-th request twice, the copy D after the answer (default 0),\n"
    "                     passing the answers after it (repeatable)\n"
    "  --late-repeated N:D1[,D2,...]   answer the N-th request and every sending of it again that\n"
    "                     follows it (the same request and data, before another request) late: the\n"
    "                     k-th sending Dk late, the sendings after the last delay by that one\n"
    "  --lose-at N        the answer to the N-th request is lost (the device makes the request;\n"
    "                     repeatable)\n"
    "  --lose-request-at N   the N-th request is lost on its way: the device never sees it (a\n"
    "                     write is not made) and nothing answers it (repeatable)\n"
    "  --answer-timeout MS   the program's answer time-out (its connection's ReadWriteTimeout),\n"
    "                     for delays given in time-outs: a request's time-out is MS, on the RS232\n"
    "                     adapter with 20 ms for each byte its job asks for (a write: the bytes the\n"
    "                     last read asked for, as the program's one job keeps its count)\n"
    "  --corrupt N        corrupt the check of the first N answers (gateway: a header of length 0)\n"
    "  --error E[,N]      answer the first N requests (default 1) with device error E\n"
    "  --refuse B[,N]     KRJ: acknowledge the first N requests (default 1) with error byte B\n"
    "  --delay MS         send every answer MS milliseconds late\n"
    "  --write-delay MS   send the answers to write requests MS milliseconds later still\n"
    "  --hold-until-lock N   hold the answer to the N-th request until the controller's lock has\n"
    "                     been granted after it (at most a minute), the answers after it with it\n"
    "  --drop-after N     drop the connection after N answers (a pseudo-terminal then ends)\n"
    "  --drop-at NODE     drop the connection at the first request to bus address NODE, which\n"
    "                     gets no answer (nor does any request after it)\n"
    "  --noise HEX        send these stray bytes before every answer\n"
    "  --reorder N        gateway: hold answers until N are due (or 100 ms passed), then send\n"
    "                     them in reverse order in one piece\n"
    "  --split            send answers in pieces of 1 to 3 bytes, 2 ms apart\n"
    "  --baud N           pace the line as a serial line of N baud would (10 bits per byte, either\n"
    "                     direction): a request counts as received once its bytes would have\n"
    "                     arrived, and an answer is sent once its bytes would have gone out\n"
    "  --log FILE         write every request (>), answer (<) and fault (!), every client that\n"
    "                     connects (+), and the controller's lock requested and granted (=), to FILE\n"
    "  --fault-rate P     each request independently meets a random fault with P percent total\n"
    "                     (0 to 100, decimals allowed): a request lost on its way (the device\n"
    "                     never sees it), a corrupted check, a busy answer, an answer later than\n"
    "                     --fault-delay, or a dropped connection\n"
    "  --seed N           seed of the random faults (default 1): the same seed, the same faults\n"
    "  --fault-delay D    how late a late answer comes, random, by --late or by --late-along\n"
    "                     (default 2000 milliseconds; \"Kt\": K answer time-outs of the request)\n"
    "  --requests FILE    on ending, write every request received to FILE, one line each: its\n"
    "                     kind, addresses, parameter, offset, count and service, without its data\n"
    "  --late-along FILE:P1,P2,...   answer the requests at positions P1, P2, ... (from 1) of the\n"
    "                     run whose --requests FILE this is --fault-delay milliseconds late,\n"
    "                     wherever they come in this run: a request that repeats one of that run's\n"
    "                     last 256, or that it never sent, is answered in time; one found up to 8\n"
    "                     ahead leaves out those between. The dump names the positions answered\n"
    "                     late (late-along) and counts those left out (late-along-left-out)\n"
    "  --dump FILE        on ending, write the memory of every device, the controller's lock\n"
    "                     state, the counts of requests, answers and random faults, and whether\n"
    "                     the link was lost (dropped, and no request came after that) to FILE\n"
    "  --load FILE        preset the memory of the devices from a dump written by --dump (devices\n"
    "                     of the dump that are not on the simulated bus are left out)\n"
    "\n"
    "Once listening, prints exactly one line \"READY tcp PORT\" or \"READY pty PATH\" and serves\n"
    "until ended by a signal.\n";

// Ends the main loop. Set by the signal handler, and by main() itself when the connection of a
// pseudo-terminal is dropped. A volatile sig_atomic_t is a type that a signal handler may write.
volatile std::sig_atomic_t g_ende = 0;
// Does nothing but set the flag: closing connections and writing the dump use stdio and memory
// allocation, which a handler must not do, so main() does that after its loop.
void Signal(int) { g_ende = 1; }
// The longest single wait of the main loop, in milliseconds; earlier due times shorten it.
constexpr int kSignalBlickMs = 100;

// Ends the process with status 2 through exit(), so local objects of the callers are not
// destroyed. As it does not return, callers go on after the check as if the value were good.
[[noreturn]] void Abbruch(const std::string& text) {
    std::fprintf(stderr, "krbsim: %s\n", text.c_str());
    std::exit(2);
}

// Reads a whole number from 0 to max, both included. Base 0 lets the prefix choose the notation:
// "16" and "0x10" both give 16, while "010" is octal and gives 8.
unsigned long Zahl(const std::string& text, const char* option, unsigned long max) {
    char* ende = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text.c_str(), &ende, 0);
    // An empty text has to be refused by itself, since strtoul() would turn it into 0 with nothing
    // left over. The minus sign is refused because strtoul() accepts it and wraps the value round
    // to a huge positive one; errno reports an overflow.
    if (text.empty() || *ende != '\0' || errno != 0 || v > max || text[0] == '-')
        Abbruch(std::string("invalid value for ") + option + ": \"" + text + "\"");
    return v;
}

// Blanks and colons between the digits are dropped, so "0A:1b" and "0A 1b" both give the bytes
// 0x0A and 0x1B. The remaining digits have to pair up, and each pair goes through Zahl(), which
// refuses anything that is not hex. An empty text gives no bytes.
std::vector<uint8_t> HexBytes(const std::string& text, const char* option) {
    std::string h;
    for (char c : text)
        if (c != ' ' && c != ':') h += c;
    if (h.size() % 2 != 0) Abbruch(std::string("invalid hex bytes for ") + option);
    std::vector<uint8_t> b;
    for (size_t i = 0; i < h.size(); i += 2) b.push_back(static_cast<uint8_t>(Zahl("0x" + h.substr(i, 2), option, 255)));
    return b;
}

// A delay: milliseconds, or "Kt" for K answer time-outs of the request.
Verzoegerung VerzoegerungLesen(const std::string& text, const char* option) {
    Verzoegerung v;
    if (!VerzoegerungAusText(text, v)) Abbruch(std::string("invalid delay for ") + option + ": \"" + text + "\"");
    return v;
}

// "VALUE[,COUNT]" with COUNT 1 when left out.
void WertUndAnzahl(const std::string& text, const char* option, uint8_t& wert, unsigned& anzahl) {
    // Without a comma find() returns npos, and substr(0, npos) is the whole text: "3" gives value
    // 3 and count 1, "3,10" gives value 3 and count 10.
    const size_t komma = text.find(',');
    wert = static_cast<uint8_t>(Zahl(text.substr(0, komma), option, 255));
    anzahl = komma == std::string::npos ? 1 : static_cast<unsigned>(Zahl(text.substr(komma + 1), option, 1u << 30));
}

// Splits into at most anzahl parts; the last part keeps any further separators. "2:5:0:0A:0B"
// split into 4 ends with "0A:0B", which HexBytes() accepts as two bytes. The result has at least
// one part, if only an empty one, so callers may use t[0] and front() without a check. Passing
// ~size_t{0} means no limit.
std::vector<std::string> Teile(const std::string& text, char trenner, size_t anzahl) {
    std::vector<std::string> t;
    size_t start = 0;
    while (t.size() + 1 < anzahl) {
        const size_t p = text.find(trenner, start);
        if (p == std::string::npos) break;
        t.push_back(text.substr(start, p - start));
        start = p + 1;
    }
    t.push_back(text.substr(start));
    return t;
}

// One --poke option, kept until the whole command line is read: its device may be named after it,
// and the presets and a loaded dump would otherwise come on top of it.
struct Poke {
    uint8_t adresse;
    uint16_t swNr, offset;
    std::vector<uint8_t> bytes;
};

// What Lesen() hands to main(): the options, the finished bus and the devices' behaviour. The
// simulator works with a plain pointer to the behaviour, so this structure has to outlive it;
// main() declares it first for that reason to hold.
struct Einstellungen {
    // Tells a missing --framing from one that was given. Lesen() ends the program while this is
    // false, so the default of the next field does not take effect.
    bool framingGesetzt = false;
    Framing framing = Framing::Gateway;
    bool pty = false;
    bool tcp = false;
    unsigned port = 0;
    unsigned kunden = 1;
    std::string descdir;
    // Filled by Lesen() and moved into the simulator by main(); from then on the devices are
    // reached through Simulator::Geraete().
    Bus bus;
    std::vector<Poke> pokes;
    std::vector<Route> routen;
    Fehlerbild fehler;
    // Milliseconds added to the delay that each answer brings along itself.
    unsigned verzoegerung = 0;
    // Answers per reversed batch; 0 and 1 both leave the order alone.
    unsigned umordnen = 0;
    bool zerstueckeln = false;
    unsigned baud = 0;
    std::string log;
    std::string dump;
    std::string anfragen;  // --requests
    std::string laden;
    Steuerungseinstellungen steuerung;
    bool steuerungGewaehlt = false;  // an option of the controller's behaviour was given
    // Null when the description files could not be loaded: the devices then answer as plain
    // memory. Code that uses the behaviour has to test for this.
    std::unique_ptr<Steuerungsverhalten> verhalten;
    Ereignisringeinstellungen ereignisring;
};

// Presets device memory from a dump: the "sw" lines of every "device" that the bus holds.
void DumpLaden(const std::string& datei, Bus& bus) {
    std::FILE* f = std::fopen(datei.c_str(), "r");
    if (!f) Abbruch("cannot read the dump file \"" + datei + "\": " + std::strerror(errno));
    // Set anew by each "device" line, to null when the bus has no such address. The "sw" lines
    // after it are then skipped until the next device that the bus does hold.
    Geraet* geraet = nullptr;
    std::string zeile;
    // A line is handled when its line feed is read, so text after the last line feed is ignored.
    // Collecting single characters puts no limit on the length, and an "sw" line has two digits
    // for each byte of memory.
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (c != '\n') {
            zeile += static_cast<char>(c);
            continue;
        }
        // "sw 5 00FF" gives the three parts "sw", "5" and "00FF". Lines of other kinds, such as
        // the counts and locks that DumpSchreiben() writes, match neither branch and are passed
        // over.
        const auto t = Teile(zeile, ' ', 3);
        zeile.clear();
        if (t[0] == "device" && t.size() == 3) {
            geraet = bus.Suchen(static_cast<uint8_t>(Zahl(t[1], "--load", 255)));
        } else if (t[0] == "sw" && t.size() == 3 && geraet) {
            const auto swNr = static_cast<uint16_t>(Zahl(t[1], "--load", 65535));
            // Replaces the whole memory of this softwire number, its length included, instead of
            // writing into it. Numbers that the dump does not name keep what they held.
            geraet->speicher[swNr] = HexBytes(t[2], "--load");
        }
    }
    std::fclose(f);
}

// Works in two stages. The loop only collects options, apart from adding devices to the bus, so
// most options may come in any order. After it the combinations are checked and the device memory
// is built up in a fixed order. Any error ends the program through Abbruch().
Einstellungen Lesen(int argc, char** argv) {
    Einstellungen e;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--help" || opt == "-h") {
            std::fputs(kHilfe, stdout);
            std::fputs("\n", stdout);
            std::fputs(kSteuerungsHilfe, stdout);
            std::fputs(kEreignisringHilfe, stdout);
            std::exit(0);
        }
        if (opt == "--pty") {
            e.pty = true;
            continue;
        }
        if (opt == "--split") {
            e.zerstueckeln = true;
            continue;
        }
        // This option has no value, so it is handled before the next argument is taken as one.
        if (opt == "--read-lock-in-lock") {
            std::string fehler;
            SteuerungsOptionLesen(opt, "", e.steuerung, fehler);
            e.steuerungGewaehlt = true;
            continue;
        }
        // The options without a value have been dealt with above; whatever gets here needs another
        // argument. An unknown option at the end of the line cannot be told from one that lacks
        // its value, hence the double message.
        if (i + 1 >= argc) Abbruch("unknown option or missing value: " + opt + " (see --help)");
        const std::string wert = argv[++i];
        const char* o = opt.c_str();
        if (opt == "--framing") {
            if (!FramingAusText(wert, e.framing)) Abbruch("unknown framing \"" + wert + "\"");
            e.framingGesetzt = true;
        } else if (opt == "--tcp") {
            e.tcp = true;
            e.port = static_cast<unsigned>(Zahl(wert, o, 65535));
        } else if (opt == "--clients") {
            e.kunden = static_cast<unsigned>(Zahl(wert, o, 64));
            // Zahl() checks the upper limit only. With 0 the main loop would look for a client to
            // replace in an empty list as soon as the first one connects.
            if (e.kunden == 0) Abbruch("invalid value for --clients: \"" + wert + "\"");
        } else if (opt == "--descdir") {
            e.descdir = wert;
        } else if (opt == "--controller" || opt == "--krp" || opt == "--krq") {
            Geraeteart art;
            // The option without its two dashes is the name of the device kind: "--krp" gives
            // "krp".
            ArtAusText(opt.substr(2), art);
            const auto adresse = static_cast<uint8_t>(Zahl(wert, o, 125));
            // Address 0 is refused, and so is an address that an earlier device option has already
            // put on the bus; Zahl() has limited it to 125.
            if (adresse == 0 || e.bus.Suchen(adresse)) Abbruch("bus address " + wert + " is 0 or taken twice");
            e.bus.Hinzufuegen(art, adresse);
        } else if (opt == "--poke") {
            const auto t = Teile(wert, ':', 4);
            if (t.size() != 4) Abbruch("--poke wants ADDR:SWNR:OFFSET:HEX");
            e.pokes.push_back({static_cast<uint8_t>(Zahl(t[0], o, 255)), static_cast<uint16_t>(Zahl(t[1], o, 65535)),
                               static_cast<uint16_t>(Zahl(t[2], o, 65535)), HexBytes(t[3], o)});
        } else if (opt == "--poke-after-read") {
            const auto t = Teile(wert, ':', 4);
            if (t.size() != 4) Abbruch("--poke-after-read wants ADDR:SWNR:OFFSET:HEX");
            Fehlerbild::Aenderung n;
            n.adresse = static_cast<uint8_t>(Zahl(t[0], o, 255));
            n.swNr = static_cast<uint16_t>(Zahl(t[1], o, 65535));
            n.offset = static_cast<uint16_t>(Zahl(t[2], o, 65535));
            n.bytes = HexBytes(t[3], o);
            e.fehler.nachLesen.push_back(std::move(n));
        } else if (opt == "--route") {
            const auto t = Teile(wert, ':', 2);
            if (t.size() != 2) Abbruch("--route wants ID:NAME");
            e.routen.push_back({static_cast<uint8_t>(Zahl(t[0], o, 255)), t[1]});
        } else if (opt == "--busy") {
            e.fehler.belegt = static_cast<unsigned>(Zahl(wert, o, 1u << 30));
        } else if (opt == "--lose") {
            const auto t = Teile(wert, ',', 2);
            e.fehler.verloren = static_cast<unsigned>(Zahl(t[0], o, 1u << 30));
            if (t.size() > 1) e.fehler.verlorenAb = static_cast<unsigned>(Zahl(t[1], o, 1u << 30));
        } else if (opt == "--late") {
            const auto t = Teile(wert, ',', 2);
            e.fehler.verspaetet = static_cast<unsigned>(Zahl(t[0], o, 1u << 30));
            if (t.size() > 1) e.fehler.verspaetetAb = static_cast<unsigned>(Zahl(t[1], o, 1u << 30));
        } else if (opt == "--late-at" || opt == "--hold-at" || opt == "--twice-at" || opt == "--late-repeated") {
            const auto t = Teile(wert, ':', 2);
            // Only --twice-at may leave out the delay; the loop below then uses "0", so the copy
            // is due together with the answer.
            if (t.size() != 2 && opt != "--twice-at") Abbruch(opt + " wants N:D");
            const auto n = static_cast<unsigned>(Zahl(t[0], o, 1u << 30));
            std::vector<Verzoegerung> v;
            // Only --late-repeated takes a list: "4:100,200" gives it the two delays 100 and 200.
            // For the other options the limit of 1 keeps the text after the colon in one piece,
            // and a comma in it reaches VerzoegerungLesen() as part of the delay.
            for (const std::string& d : t.size() == 2 ? Teile(t[1], ',', opt == "--late-repeated" ? ~size_t{0} : 1)
                                                       : std::vector<std::string>{"0"})
                v.push_back(VerzoegerungLesen(d, o));
            // Stored by request number, so a second option of the same kind for the same request
            // replaces the first.
            if (opt == "--late-at") e.fehler.spaetBei[n] = v.front();
            else if (opt == "--hold-at") e.fehler.haltenBei[n] = v.front();
            else if (opt == "--twice-at") e.fehler.doppeltBei[n] = v.front();
            else e.fehler.spaetWiederholt[n] = v;
        } else if (opt == "--hold-for") {
            const auto t = Teile(wert, ':', 2);
            if (t.size() != 2) Abbruch(opt + " wants N:K");
            e.fehler.haltenAnfragen[static_cast<unsigned>(Zahl(t[0], o, 1u << 30))] =
                static_cast<unsigned>(Zahl(t[1], o, 1u << 30));
        } else if (opt == "--lose-request-at") {
            e.fehler.anfrageVerlorenBei.insert(static_cast<unsigned>(Zahl(wert, o, 1u << 30)));
        } else if (opt == "--busy-at") {
            e.fehler.belegtBei.insert(static_cast<unsigned>(Zahl(wert, o, 1u << 30)));
        } else if (opt == "--lose-at") {
            e.fehler.antwortVerlorenBei.insert(static_cast<unsigned>(Zahl(wert, o, 1u << 30)));
        } else if (opt == "--answer-timeout") {
            e.fehler.antwortzeit = static_cast<unsigned>(Zahl(wert, o, 600000));
        } else if (opt == "--corrupt") {
            e.fehler.verfaelscht = static_cast<unsigned>(Zahl(wert, o, 1u << 30));
        } else if (opt == "--error") {
            WertUndAnzahl(wert, o, e.fehler.fehler, e.fehler.fehlerAnzahl);
        } else if (opt == "--refuse") {
            WertUndAnzahl(wert, o, e.fehler.ablehnung, e.fehler.ablehnungAnzahl);
        } else if (opt == "--delay") {
            e.verzoegerung = static_cast<unsigned>(Zahl(wert, o, 600000));
        } else if (opt == "--write-delay") {
            e.fehler.schreibverzoegerung = static_cast<unsigned>(Zahl(wert, o, 600000));
        } else if (opt == "--hold-until-lock") {
            e.fehler.haltenBisSperre = static_cast<unsigned>(Zahl(wert, o, 1u << 30));
        } else if (opt == "--drop-after") {
            e.fehler.trennenNach = static_cast<unsigned>(Zahl(wert, o, 1u << 30));
        } else if (opt == "--drop-at") {
            e.fehler.trennenBei = static_cast<int>(Zahl(wert, o, 255));
        } else if (opt == "--noise") {
            e.fehler.rauschen = HexBytes(wert, o);
        } else if (opt == "--baud") {
            e.baud = static_cast<unsigned>(Zahl(wert, o, 10000000));
            // Zahl() has no lower limit, and 0 would mean a line without pacing in main().
            if (e.baud < 50) Abbruch("invalid value for --baud: \"" + wert + "\"");
        } else if (opt == "--reorder") {
            e.umordnen = static_cast<unsigned>(Zahl(wert, o, 64));
        } else if (std::string fehler; EreignisringOptionLesen(opt, wert, e.ereignisring, fehler)) {
            // The parser returns true when the option is one of its own; a text in fehler then
            // says that the value was no good. When it returns false, the search goes on with the
            // next branch.
            if (!fehler.empty()) Abbruch(fehler);
        } else if (opt == "--requests") {
            e.anfragen = wert;
        } else if (opt == "--late-along") {
            // Splits at the last colon, because a file name may contain colons and the list of
            // positions does not: "a:b.txt:3,7" names the file "a:b.txt" and the positions 3 and
            // 7.
            const size_t p = wert.rfind(':');
            if (p == std::string::npos || p == 0) Abbruch("--late-along wants FILE:P1,P2,...");
            std::ifstream datei(wert.substr(0, p));
            if (!datei) Abbruch("cannot read the requests file \"" + wert.substr(0, p) + "\"");
            e.fehler.entlang.clear();
            for (std::string zeile; std::getline(datei, zeile);) e.fehler.entlang.push_back(zeile);
            for (const std::string& t : Teile(wert.substr(p + 1), ',', ~size_t{0}))
                e.fehler.entlangSpaet.push_back(static_cast<unsigned>(Zahl(t, o, 1u << 30)));
            // The positions may be typed in any order and are handed on ascending: "12,3,7"
            // becomes 3, 7, 12.
            std::sort(e.fehler.entlangSpaet.begin(), e.fehler.entlangSpaet.end());
        } else if (opt == "--log") {
            e.log = wert;
        } else if (opt == "--dump") {
            e.dump = wert;
        } else if (opt == "--load") {
            e.laden = wert;
        } else if (opt == "--fault-rate") {
            char* ende = nullptr;
            errno = 0;
            const double p = std::strtod(wert.c_str(), &ende);
            // Written as a negated range so that "nan" is refused too: strtod() accepts it, and
            // every comparison with it is false.
            if (wert.empty() || *ende != '\0' || errno != 0 || !(p >= 0 && p <= 100))
                Abbruch("invalid value for --fault-rate: \"" + wert + "\"");
            e.fehler.zufallsrate = p;
        } else if (opt == "--seed") {
            e.fehler.zufallsstart = Zahl(wert, o, ~0ul);
        } else if (opt == "--fault-delay") {
            e.fehler.zufallsverzoegerung = VerzoegerungLesen(wert, o);
        } else if (std::string fehler; SteuerungsOptionLesen(opt, wert, e.steuerung, fehler)) {
            if (!fehler.empty()) Abbruch(fehler);
            e.steuerungGewaehlt = true;
        } else {
            Abbruch("unknown option " + opt + " (see --help)");
        }
    }
    if (!e.framingGesetzt) Abbruch("--framing is missing (see --help)");
    // The two flags are equal both when neither option was given and when both were.
    if (e.tcp == e.pty) Abbruch("give exactly one of --tcp PORT and --pty");
    if (e.pty && e.framing == Framing::Gateway) Abbruch("the gateway framing runs on TCP only");
    if (!e.descdir.empty() && !std::filesystem::is_directory(e.descdir))
        Abbruch("description folder \"" + e.descdir + "\" does not exist");
    if (e.bus.Leer()) e.bus.Hinzufuegen(Geraeteart::Steuerung, 2);
    // The devices' behaviour needs the description files; without them the devices are plain memory,
    // unless an option of the behaviour asked for it.
    const std::string beschreibungsordner = e.descdir.empty() ? platform::ProgramFolder() : e.descdir;
    e.verhalten = std::make_unique<Steuerungsverhalten>(e.steuerung, beschreibungsordner);
    if (std::string fehler; !e.verhalten->Geladen(fehler)) {
        if (e.steuerungGewaehlt) Abbruch(fehler);
        std::fprintf(stderr, "krbsim: %s; the devices answer as plain memory\n", fehler.c_str());
        // The null pointer is the sign for plain memory that the rest of the program tests.
        e.verhalten.reset();
    } else {
        // Comes before the dump and the pokes, so that both can replace these presets.
        e.verhalten->Vorbelegen(e.bus);
    }
    // The controller's event ring: laid out as its options say, after the presets; without them an
    // empty ring of the default layout, before the presets, so that a dump or --poke may replace
    // it. A bus without a controller, or devices answering as plain memory, have none unless an
    // option asks for it.
    Geraet* steuerung = nullptr;
    // Takes the controller with the lowest address; further controllers on the bus get no event
    // ring.
    for (int a = 0; a < 256 && !steuerung; ++a)
        if (Geraet* g = e.bus.Suchen(static_cast<uint8_t>(a)); g && g->art == Geraeteart::Steuerung) steuerung = g;
    if (e.ereignisring.aktiv && !steuerung) Abbruch("the event ring options need a controller");
    // Dereferences steuerung, so it may be called only when a controller was found: the first call
    // tests for it, and the check above has ensured it for the second.
    const auto ringAnlegen = [&] {
        std::string fehler;
        if (!EreignisringFuellen(*steuerung, e.ereignisring, beschreibungsordner, fehler)) Abbruch(fehler);
    };
    if (steuerung && !e.ereignisring.aktiv && e.verhalten) ringAnlegen();
    // The dump goes in before the pokes, because it replaces the memory of a softwire number as a
    // whole and would wipe out single bytes poked earlier.
    if (!e.laden.empty()) DumpLaden(e.laden, e.bus);
    for (const Poke& p : e.pokes) {
        Geraet* g = e.bus.Suchen(p.adresse);
        // Can be checked only here, once the options are read and the default controller has been
        // added to an empty bus.
        if (!g) Abbruch("--poke names bus address " + std::to_string(p.adresse) + ", which has no device");
        Bus::Schreiben(*g, p.swNr, p.offset, p.bytes);
    }
    if (e.ereignisring.aktiv) ringAnlegen();
    return e;
}

// Writes the whole buffer, since write() may take only part of it. Returns false on an error that
// waiting does not cure, such as a connection closed by the peer; the caller then drops the
// client. Until the buffer has gone out the single loop of main() stands still, for the other
// clients as well.
bool AllesSchreiben(int fd, const std::vector<uint8_t>& bytes) {
    size_t pos = 0;
    while (pos < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + pos, bytes.size() - pos);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                // The output is full: wait up to 100 ms for room, then try again with the
                // remaining bytes. The number of tries has no limit.
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        pos += static_cast<size_t>(n);
    }
    return true;
}

// The word in the "device" lines of the dump. DumpLaden() needs a third part on that line but does
// not look at what it says.
const char* ArtText(Geraeteart art) {
    switch (art) {
        case Geraeteart::Steuerung: return "controller";
        case Geraeteart::KRP: return "krp";
        default: return "krq";
    }
}

// The dump: every device with its memory by softwire number, the controller's locks, the counts.
bool DumpSchreiben(const std::string& datei, Simulator& sim, Steuerungsverhalten* verhalten, bool verbindungVerloren) {
    // The text form that DumpLaden() reads back. Returns false when the file cannot be opened or
    // closed properly.
    std::FILE* f = std::fopen(datei.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "requests %u\nanswers %u\n", sim.Anfragen(), sim.Antworten());
    const auto& z = sim.Zufallsfehler();
    std::fprintf(f, "random-faults lost %u corrupted %u busy %u late %u dropped %u\n", z[0], z[1], z[2], z[3], z[4]);
    std::fprintf(f, "link-lost %d\n", verbindungVerloren ? 1 : 0);
    // Written only when --late-along had an effect, so dumps of other runs do not have these two
    // lines.
    if (!sim.EntlangVerspaetet().empty() || sim.EntlangAusgelassen() > 0) {
        std::fprintf(f, "late-along");
        for (unsigned p : sim.EntlangVerspaetet()) std::fprintf(f, " %u", p);
        std::fprintf(f, "\nlate-along-left-out %u\n", sim.EntlangAusgelassen());
    }
    for (int a = 1; a < 256; ++a) {
        Geraet* g = sim.Geraete().Suchen(static_cast<uint8_t>(a));
        if (!g) continue;
        std::fprintf(f, "device %d %s\n", a, ArtText(g->art));
        if (g->art == Geraeteart::Steuerung && verhalten) {
            // Sperre() and Lesesperre() may return no value, and the line is then left out.
            if (const auto s = verhalten->Sperre(*g)) std::fprintf(f, "lock %u\n", *s);
            if (const auto s = verhalten->Lesesperre(*g)) std::fprintf(f, "read-lock %u\n", *s);
        }
        for (const auto& [swNr, bytes] : g->speicher) {
            std::string hex;
            static const char* const kHex = "0123456789ABCDEF";
            for (uint8_t b : bytes) {
                // High half first: 0xA5 becomes "A5", the order in which HexBytes() reads a pair.
                hex += kHex[b >> 4];
                hex += kHex[b & 15];
            }
            // The blank after the number is there even when the memory is empty. Teile() then
            // still finds three parts, and the line is read back as an empty memory instead of
            // being skipped.
            std::fprintf(f, "sw %u %s\n", swNr, hex.c_str());
        }
    }
    std::fprintf(f, "end\n");
    // fclose() writes out what is still buffered, so a disk that is full at this point is reported
    // too.
    return std::fclose(f) == 0;
}

// An entry of Kunde::plan. The main loop looks only at the front of that queue, so an entry waits
// for those before it even when its own time has passed.
struct Geplant {
    Clock::time_point faellig;
    Sendung sendung;
    std::optional<unsigned> gewaehrtBeimHalten;  // held until a later grant of the lock: the grants so far
};

// How long --hold-until-lock holds an answer at most.
constexpr auto kHaltenHoechstens = std::chrono::minutes(1);

// One connected client: its connection and the answers due to it.
struct Kunde {
    // Identifies the client towards the simulator. Numbers are counted upwards and not used again,
    // whereas the system hands out the same descriptor again after a close.
    int id = 0;
    int fd = -1;  // -1 once its connection is closed
    std::deque<Geplant> plan;             // in order, each behind the one before it
    std::multimap<Clock::time_point, Sendung> ueberholend;  // each when due (Sendung::ueberholbar)
    std::vector<Sendung> nachAnfragen;  // each once its count of requests has come (--hold-for)
    // Goes out as one reversed batch, either when it is full or when umordnenFrist has passed
    // since gehaltenSeit, the arrival of its first answer.
    std::vector<Sendung> gehalten;  // --reorder
    Clock::time_point gehaltenSeit{};
};

}  // namespace

// Sets up the simulator, the signals and the endpoint, then runs everything in one loop: send what
// is due, wait for input or the next due time, pass received bytes to the simulator and plan its
// answers, accept new clients. Once g_ende is set it closes the connections and writes the dump
// and the requests file. Status 2 stands for a failure, 0 for a run ended as intended.
int main(int argc, char** argv) {
    Einstellungen e = Lesen(argc, argv);

    std::FILE* log = nullptr;
    if (!e.log.empty()) {
        log = std::fopen(e.log.c_str(), "w");
        if (!log) Abbruch("cannot write the log file \"" + e.log + "\": " + std::strerror(errno));
    }
    // Takes the bus out of e, so e.bus must not be used from here on.
    Simulator sim(e.framing, std::move(e.bus), e.fehler, e.routen);
    // Lends the pointer, which may be null; e keeps ownership and, being declared earlier, is
    // destroyed after sim.
    sim.VerhaltenSetzen(e.verhalten.get());
    if (!e.anfragen.empty()) sim.Aufzeichnen();
    if (log) {
        // Lines are flushed before any answer goes out, so a peer that has its answer finds the lines
        // of its exchange in the file.
        sim.Protokoll = [log](const std::string& zeile) { std::fprintf(log, "%s\n", zeile.c_str()); };
        // Both write through the same function into the same file, so lock lines and request lines
        // appear in the order in which they happened.
        if (e.verhalten) e.verhalten->Protokoll = sim.Protokoll;
    }

    struct sigaction sa {};
    sa.sa_handler = Signal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // Writing to a connection that the peer has closed then fails with an error instead of ending
    // the process, and AllesSchreiben() reports it so that only this client is dropped.
    std::signal(SIGPIPE, SIG_IGN);
    // The end signals are held back outside the wait for the peer and let in by ppoll() alone, so
    // one that comes while the loop is busy ends the very next wait instead of slipping past it.
    sigset_t endsignale, offen;
    sigemptyset(&endsignale);
    sigaddset(&endsignale, SIGTERM);
    sigaddset(&endsignale, SIGINT);
    sigprocmask(SIG_BLOCK, &endsignale, &offen);
    // The mask for ppoll() is the one the process started with, minus the two end signals, so they
    // get through even if the starting process had blocked them.
    sigdelset(&offen, SIGTERM);
    sigdelset(&offen, SIGINT);

    int lauscher = -1;  // listening socket (TCP)
    int slave = -1;     // held open so the master never sees a hang-up between clients
    // The connected clients in the order they came; on a pseudo-terminal its master side.
    std::vector<Kunde> kunden;
    int naechsterKunde = 0;
    if (e.tcp) {
        lauscher = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int ein = 1;
        ::setsockopt(lauscher, SOL_SOCKET, SO_REUSEADDR, &ein, sizeof ein);
        sockaddr_in adr{};
        adr.sin_family = AF_INET;
        adr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        adr.sin_port = htons(static_cast<uint16_t>(e.port));
        if (::bind(lauscher, reinterpret_cast<sockaddr*>(&adr), sizeof adr) != 0 || ::listen(lauscher, 4) != 0)
            Abbruch(std::string("cannot listen on the TCP port: ") + std::strerror(errno));
        // With port 0 the system picks the port, so the real one is read back for the READY line.
        socklen_t len = sizeof adr;
        ::getsockname(lauscher, reinterpret_cast<sockaddr*>(&adr), &len);
        std::printf("READY tcp %u\n", ntohs(adr.sin_port));
    } else {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            Abbruch(std::string("cannot create a pseudo-terminal: ") + std::strerror(errno));
        const char* name = ::ptsname(master);
        if (!name) Abbruch("cannot name the pseudo-terminal");
        // Copied, because ptsname() returns a buffer that a later call may overwrite.
        const std::string pfad = name;
        slave = ::open(pfad.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The terminal is switched to raw mode: otherwise it would echo input, translate line ends
        // and act on control characters, which would alter the binary frames.
        termios t{};
        if (slave < 0 || ::tcgetattr(slave, &t) != 0) Abbruch("cannot set up the pseudo-terminal");
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        // This one entry stands for whoever has the terminal open. No others are added, since
        // clients are accepted on the listening socket only.
        kunden.push_back({naechsterKunde++, master, {}, {}, {}, {}});
        std::printf("READY pty %s\n", pfad.c_str());
    }
    // Into a pipe stdout is buffered, and the program that started this one would wait for the
    // READY line in vain. The endpoint is already open, so the peer may connect as soon as it
    // reads the line.
    std::fflush(stdout);

    const auto umordnenFrist = std::chrono::milliseconds(100);

    // Requests received when the simulator last dropped a connection (never: nullopt).
    std::optional<unsigned> anfragenBeimTrennen;
    // Drops a client together with the answers still due to it. The entry itself stays in the list
    // with fd -1, because callers are still walking through that list; the main loop removes it
    // later. On a pseudo-terminal the whole run ends instead.
    auto trennen = [&](Kunde& k) {
        if (e.pty) {
            g_ende = 1;
            return;
        }
        if (k.fd >= 0) ::close(k.fd);
        k.fd = -1;
        k.plan.clear();
        k.ueberholend.clear();
        k.nachAnfragen.clear();
        k.gehalten.clear();
        sim.NeueVerbindung(k.id);
    };

    // Puts an answer into the queue it has to wait in: held for a lock, held for further requests,
    // passing the others, or in line. Answers released from nachAnfragen come through here a
    // second time.
    auto einplanen = [&](Kunde& k, Sendung s, Clock::time_point wann) {
        // Goes in line with the number of grants so far and a due time that is only the latest
        // one: the main loop moves it forward once the number has grown. Without the behaviour
        // there are no grants to wait for, so the answer is planned like any other.
        if (s.bisSperre && e.verhalten) {
            k.plan.push_back({wann + kHaltenHoechstens, std::move(s), e.verhalten->SperrenGewaehrt()});
            return;
        }
        // nachAnfrage is compared with the total of requests received, so it is an absolute
        // number. The time wann is not kept: the answer is due as soon as the number is reached.
        if (s.nachAnfrage > sim.Anfragen()) {
            k.nachAnfragen.push_back(std::move(s));
            return;
        }
        const auto hinein = [&](Clock::time_point zeit, Sendung teil) {
            // The multimap keeps answers with the same due time in the order in which they were
            // added.
            if (teil.ueberholbar) k.ueberholend.emplace(zeit, std::move(teil));
            else k.plan.push_back({zeit, std::move(teil), std::nullopt});
        };
        // A disconnect is passed on whole, because the pieces made below carry over bytes and the
        // passing flag but not the trennen flag.
        if (s.trennen || !e.zerstueckeln) {
            hinein(wann, std::move(s));
            return;
        }
        // The piece lengths run 1, 2, 3, 1, 2, 3 and so on, the last cut to what is left: 8 bytes
        // go out as 1, 2, 3, 1, 1, due at 0, 2, 4, 6 and 8 ms.
        size_t pos = 0, stueck = 1;
        while (pos < s.bytes.size()) {
            const size_t n = std::min(stueck, s.bytes.size() - pos);
            Sendung teil;
            teil.bytes.assign(s.bytes.begin() + static_cast<long>(pos), s.bytes.begin() + static_cast<long>(pos + n));
            teil.ueberholbar = s.ueberholbar;
            hinein(wann, std::move(teil));
            pos += n;
            wann += std::chrono::milliseconds(2);
            stueck = stueck % 3 + 1;
        }
    };

    // Joins the held answers from last to first, so A, B, C leaves as the bytes of C, B, A. The
    // batch is due at once; the due times worked out for its single answers are not used.
    auto gehaltenSenden = [&](Kunde& k) {
        Sendung zusammen;
        for (auto it = k.gehalten.rbegin(); it != k.gehalten.rend(); ++it)
            zusammen.bytes.insert(zusammen.bytes.end(), it->bytes.begin(), it->bytes.end());
        k.gehalten.clear();
        if (!zusammen.bytes.empty()) einplanen(k, std::move(zusammen), Clock::now());
    };

    // The serial line's pace: when the bytes received so far would have arrived, and when the line
    // out is free again. The kernel may wake a sleeper up to its timer slack late (50 us by
    // default); a paced line keeps its time to the microsecond.
    if (e.baud) ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // Ten bits for each byte: at 9600 baud this is 1,041,666 ns, about 1.04 ms. Without pacing it
    // is 0, and the test also avoids dividing by zero.
    const auto byteZeit = std::chrono::nanoseconds(e.baud ? 10'000'000'000LL / e.baud : 0);
    // Shared by all clients, as they are on one line. Both start far in the past, so the first use
    // takes the current time.
    Clock::time_point empfangFertig{}, sendenFrei{};

    std::vector<uint8_t> puffer(65536);
    Clock::time_point letzterVerkehr{};
    while (!g_ende) {
        if (log) std::fflush(log);
        // One time for the whole pass, so all clients are measured alike; what falls due meanwhile
        // is sent in the next pass.
        const auto jetzt = Clock::now();
        // Send what is due, in order, to each client.
        for (Kunde& k : kunden) {
            for (auto it = k.nachAnfragen.begin(); it != k.nachAnfragen.end();) {
                if (it->nachAnfrage > sim.Anfragen()) {
                    ++it;
                    continue;
                }
                // Cleared so that einplanen() does not put the answer back into nachAnfragen,
                // which would change the vector while it is being walked through.
                it->nachAnfrage = 0;
                einplanen(k, std::move(*it), jetzt);
                it = k.nachAnfragen.erase(it);
            }
            // A lock was granted since the answer was put on hold, so it is due now. The behaviour
            // exists here, because einplanen() sets the count only when it does.
            if (!k.plan.empty() && k.plan.front().gewaehrtBeimHalten &&
                e.verhalten->SperrenGewaehrt() > *k.plan.front().gewaehrtBeimHalten) {
                k.plan.front().faellig = jetzt;
                k.plan.front().gewaehrtBeimHalten.reset();
            }
            for (;;) {
                // Checked on each turn, since a failed write below closes the connection and
                // empties the queues.
                if (k.fd < 0) break;
                // Whatever is due, the earliest first: the answer next in order, or one passing it.
                const bool reihe = !k.plan.empty() && k.plan.front().faellig <= jetzt;
                const bool vorbei = !k.ueberholend.empty() && k.ueberholend.begin()->first <= jetzt;
                if (!reihe && !vorbei) break;
                Sendung s;
                // On equal times the answer in line goes first. An answer that may pass and was
                // due at 10 ms goes ahead of a front entry due at 12 ms.
                if (vorbei && (!reihe || k.ueberholend.begin()->first < k.plan.front().faellig)) {
                    s = std::move(k.ueberholend.begin()->second);
                    k.ueberholend.erase(k.ueberholend.begin());
                } else {
                    s = std::move(k.plan.front().sendung);
                    k.plan.pop_front();
                }
                if (s.trennen) {
                    // Remembered for the link-lost line of the dump. Only a disconnect asked for
                    // by the simulator counts, not a client that leaves.
                    anfragenBeimTrennen = sim.Anfragen();
                    trennen(k);
                    break;
                }
                if (!AllesSchreiben(k.fd, s.bytes)) trennen(k);
            }
            if (k.fd >= 0 && !k.gehalten.empty() && jetzt - k.gehaltenSeit >= umordnenFrist) gehaltenSenden(k);
        }
        // The dropped entries are removed only now, when no loop over the list is running.
        std::erase_if(kunden, [](const Kunde& k) { return k.fd < 0; });
        if (g_ende) break;

        // The end signals come in only during ppoll(); waking now and then costs little and keeps
        // the loop's other timers honest.
        // The wait runs to the nanosecond: a paced line's answers are due a few milliseconds apart.
        auto warten = std::chrono::nanoseconds(std::chrono::milliseconds(kSignalBlickMs));
        // Looks for the earliest due time. Only the front of plan matters, as nothing behind it
        // can go sooner. Answers in nachAnfragen have no time of their own: an arriving request
        // releases them and also ends the wait.
        auto naechst = Clock::time_point::max();
        for (const Kunde& k : kunden) {
            if (!k.plan.empty()) naechst = std::min(naechst, k.plan.front().faellig);
            if (!k.ueberholend.empty()) naechst = std::min(naechst, k.ueberholend.begin()->first);
            if (!k.gehalten.empty()) naechst = std::min(naechst, k.gehaltenSeit + umordnenFrist);
        }
        // Something due in 3 ms shortens the wait to 3 ms, something overdue to 0; the upper limit
        // stays kSignalBlickMs.
        if (naechst != Clock::time_point::max())
            warten = std::clamp(std::chrono::duration_cast<std::chrono::nanoseconds>(naechst - Clock::now()),
                                std::chrono::nanoseconds(0), warten);

        std::vector<pollfd> fds;
        if (lauscher >= 0) fds.push_back({lauscher, POLLIN, 0});
        // The client at position i of kunden has its entry at ersterKunde + i. The offset is 1
        // with a listening socket and 0 on a pseudo-terminal, and the list must not lose or swap
        // entries until the results are read.
        const std::size_t ersterKunde = fds.size();
        for (const Kunde& k : kunden) fds.push_back({k.fd, POLLIN, 0});
        // Shortly after an exchange the next request is near: look without sleeping for a moment.
        // Not on a paced line: nothing arrives there that soon, and the spin would only keep the
        // processor from the peer's threads.
        const bool eifrig = !e.baud && Clock::now() - letzterVerkehr < platform::SpinBudget();
        if (eifrig) warten = std::chrono::nanoseconds(0);
        // ppoll() wants whole seconds and the rest below one second apart: 100 ms becomes 0 s and
        // 100,000,000 ns.
        const timespec frist{static_cast<time_t>(warten.count() / 1'000'000'000),
                             static_cast<long>(warten.count() % 1'000'000'000)};
        const int r = ::ppoll(fds.data(), fds.size(), &frist, &offen);
        if (r < 0) {
            // An end signal has been let in; the loop condition then sees g_ende.
            if (errno == EINTR) continue;
            Abbruch(std::string("poll: ") + std::strerror(errno));
        }
        // Nothing arrived in time. The next pass sends what has become due in the meantime.
        if (r == 0) {
            if (eifrig) platform::CpuRelax();
            continue;
        }
        letzterVerkehr = Clock::now();
        // What the clients sent, each client's on its own.
        const std::size_t bisher = kunden.size();
        for (std::size_t i = 0; i < bisher; ++i) {
            Kunde& k = kunden[i];
            // A hang-up or an error is read as well: read() then returns the end or the error,
            // which leads to the client being dropped below.
            if (k.fd < 0 || !(fds[ersterKunde + i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(k.fd, puffer.data(), puffer.size());
            if (n <= 0) {
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                if (e.pty) {
                    // No client has the terminal open right now; wait and look again.
                    ::poll(nullptr, 0, 10);
                    continue;
                }
                // Only marks the entry, so the indexes into kunden and fds stay right for the
                // remaining clients.
                trennen(k);
                continue;
            }
            const auto eingetroffen = Clock::now();
            // The bytes are handed over all at once, but count as arriving one after another,
            // behind those still under way: 10 bytes at 9600 baud are in about 10.4 ms after they
            // were read.
            if (e.baud) empfangFertig = std::max(empfangFertig, eingetroffen) + n * byteZeit;
            // One read may complete no request or several, so there may be any number of answers.
            for (Sendung& s : sim.Empfangen(puffer.data(), static_cast<size_t>(n), k.id)) {
                auto wann = eingetroffen + std::chrono::milliseconds(e.verzoegerung + s.verzoegerung);
                if (e.baud && !s.trennen) {
                    // The answer starts once the request is in, the controller has answered and the
                    // line is free, and is sent when its last byte would have gone out.
                    // An answer that passes the others is not in their line: the line stays free for them.
                    const auto start = std::max(empfangFertig + std::chrono::milliseconds(e.verzoegerung + s.verzoegerung),
                                                s.ueberholbar ? empfangFertig : sendenFrei);
                    // At 9600 baud an answer of 20 bytes is sent about 20.8 ms after its start.
                    const auto ende = start + static_cast<long>(s.bytes.size()) * byteZeit;
                    if (!s.ueberholbar) sendenFrei = ende;
                    wann = std::chrono::time_point_cast<Clock::duration>(ende);
                }
                // A disconnect is not held back, since gehaltenSenden() joins bytes only and would
                // lose it.
                if (e.umordnen > 1 && !s.trennen) {
                    if (k.gehalten.empty()) k.gehaltenSeit = Clock::now();
                    k.gehalten.push_back(std::move(s));
                    if (k.gehalten.size() >= e.umordnen) gehaltenSenden(k);
                } else {
                    einplanen(k, std::move(s), wann);
                }
            }
        }
        // Index 0 is the listening socket whenever there is one. New clients come after the
        // reading above, so a client about to be replaced still has its received requests handled,
        // and the list grows only when fds is no longer needed for it.
        if (lauscher >= 0 && (fds[0].revents & POLLIN)) {
            const int neu = ::accept4(lauscher, nullptr, nullptr, SOCK_CLOEXEC);
            if (neu >= 0) {
                // Up to --clients at once: a client beyond them takes the place of the one connected
                // longest, whose connection is dropped.
                std::erase_if(kunden, [](const Kunde& k) { return k.fd < 0; });
                // New clients are added at the end, so the front is the one connected longest. It
                // is closed here directly; its pending answers go with the entry.
                if (kunden.size() >= e.kunden) {
                    ::close(kunden.front().fd);
                    sim.NeueVerbindung(kunden.front().id);
                    kunden.erase(kunden.begin());
                    if (log) std::fprintf(log, "! client replaced by a new connection\n");
                }
                Kunde k;
                k.id = naechsterKunde++;
                k.fd = neu;
                if (log) std::fprintf(log, "+ client connected\n");
                // Without this option the system may hold back small writes and join them, which
                // would undo the pieces of --split and delay short answers.
                const int ein = 1;
                ::setsockopt(neu, IPPROTO_TCP, TCP_NODELAY, &ein, sizeof ein);
                sim.NeueVerbindung(k.id);
                kunden.push_back(std::move(k));
            }
        }
    }
    for (const Kunde& k : kunden)
        if (k.fd >= 0) ::close(k.fd);
    if (slave >= 0) ::close(slave);
    if (lauscher >= 0) ::close(lauscher);
    if (log) std::fclose(log);
    // A request received after the disconnect means that the peer came back, and the link then
    // does not count as lost.
    const bool verloren = anfragenBeimTrennen && *anfragenBeimTrennen == sim.Anfragen();
    // Written after the loop, when nothing changes the device memory any more. If it fails, the
    // requests file is not written either.
    if (!e.dump.empty() && !DumpSchreiben(e.dump, sim, e.verhalten.get(), verloren)) {
        std::fprintf(stderr, "krbsim: cannot write the dump file \"%s\"\n", e.dump.c_str());
        return 2;
    }
    if (!e.anfragen.empty()) {
        std::ofstream datei(e.anfragen, std::ios::trunc);
        for (const std::string& a : sim.Aufgezeichnet()) datei << a << '\n';
        // Flushed explicitly, because the destructor would hide a write error. The test also
        // catches a file that could not be opened, as the stream is then already in its failed
        // state.
        if (!datei.flush()) {
            std::fprintf(stderr, "krbsim: cannot write the requests file \"%s\"\n", e.anfragen.c_str());
            return 2;
        }
    }
    return 0;
}
