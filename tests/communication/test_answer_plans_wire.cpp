// Random plans of late, held back, duplicated and lost answers (and lost requests) over every
// framing: whatever a controller does with its answers, no job completes with another request's
// bytes. A read that ends done holds exactly the bytes it asked for, and a write that ends done has
// reached the controller, unless the connection counted an answer it could not account for (a
// duplicate taken for the request after it cannot be told from that request's own answer by its
// place on the line: a read that took the bytes of another request's answer asks again and counts
// the answers that differ, and otherwise that request's own answer comes with no sending waiting
// for it, and is counted).
//
// The device is in this process: the simulator's answering logic behind a pseudo-terminal (the
// serial framings) or a loopback socket (the gateway), with the plan's answers scheduled as the
// simulator program schedules them. The program's side is the framing with its port, the job queue
// and its worker, as the connection object builds them. The time-outs are short and the late bound
// is long beside the plans' delays, so that a loaded machine keeps the answers within it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/tcp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "obj_Auftrag_Pnet.h"
#include "obj_Auftragsverwaltung.h"
#include "obj_KrKom.h"
#include "program_folder.h"
#include "sim_server.h"
#include "test_support.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

namespace {

// The connection's answer time-out and its late bound (in time-outs): far beyond the plans' delays
// of at most three time-outs.
constexpr uint32_t kAntwortzeit = 40;
constexpr uint32_t kSpaetgrenze = 10;
// Plans per framing, and how many run at once.
constexpr int kPlaene = 120;
constexpr int kGleichzeitig = 10;

// The memory the reads see: softwire 40 in pairs (a 2-byte read at 2 i), softwire 41 for reads of
// more than one piece; no two bytes alike.
constexpr uint16_t kPaarSw = 40;
constexpr uint16_t kLangSw = 41;
constexpr int kPaare = 24;
uint8_t PaarByte(int k) { return static_cast<uint8_t>(0x10 + 5 * k); }
uint8_t LangByte(int k) { return static_cast<uint8_t>(k * 2 + 1); }

krbsim::Bus Geraete() {
    krbsim::Bus bus;
    bus.Hinzufuegen(krbsim::Geraeteart::Steuerung, 2);
    Bytes paare, lang;
    for (int k = 0; k < 2 * kPaare; ++k) paare.push_back(PaarByte(k));
    for (int k = 0; k < 120; ++k) lang.push_back(LangByte(k));
    krbsim::Bus::Schreiben(*bus.Suchen(2), kPaarSw, 0, paare);
    krbsim::Bus::Schreiben(*bus.Suchen(2), kLangSw, 0, lang);
    return bus;
}

krbsim::Framing SimFraming(uint8_t typ) {
    switch (typ) {
    case kGeraetKR232: return krbsim::Framing::RS232;
    case kGeraetKRH: return krbsim::Framing::KRH;
    case kGeraetKRJ: return krbsim::Framing::KRJ;
    default: return krbsim::Framing::Gateway;
    }
}

const char* FramingName(uint8_t typ) {
    switch (typ) {
    case kGeraetKR232: return "rs232";
    case kGeraetKRH: return "krh";
    case kGeraetKRJ: return "krj";
    default: return "gateway";
    }
}

// The device at the other end of one line: takes the requests apart and answers them as the
// simulator does, each answer when due, in order, except those that pass the others.
class PlanGeraet {
public:
    explicit PlanGeraet(bool seriell) : seriell_(seriell) {
        if (seriell_) {
            fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) return;
            pfad_ = ::ptsname(fd_);
            // Held open so that the master never sees a hang-up between two connections.
            slave_ = ::open(pfad_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            termios t{};
            if (slave_ < 0 || ::tcgetattr(slave_, &t) != 0) return;
            ::cfmakeraw(&t);
            ::tcsetattr(slave_, TCSANOW, &t);
        } else {
            lauscher_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in adr{};
            adr.sin_family = AF_INET;
            adr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(lauscher_, reinterpret_cast<sockaddr*>(&adr), sizeof adr) != 0 || ::listen(lauscher_, 4) != 0)
                return;
            socklen_t len = sizeof adr;
            ::getsockname(lauscher_, reinterpret_cast<sockaddr*>(&adr), &len);
            port_ = ntohs(adr.sin_port);
        }
        faden_ = std::thread([this] { Schleife(); });
    }
    ~PlanGeraet() {
        ende_ = true;
        if (faden_.joinable()) faden_.join();
        for (int fd : {fd_, slave_, lauscher_, kunde_})
            if (fd >= 0) ::close(fd);
    }

    bool Bereit() const { return faden_.joinable(); }
    const std::string& Pfad() const { return pfad_; }
    int Port() const { return port_; }

    // A new plan: a fresh device with these faults; nothing of the last plan is sent any more.
    void Neu(krbsim::Framing framing, const krbsim::Fehlerbild& fehler) {
        std::lock_guard l(sperre_);
        sim_ = std::make_unique<krbsim::Simulator>(framing, Geraete(), fehler);
        reihe_.clear();
        ueberholend_.clear();
    }
    // The controller's memory at a span.
    Bytes Speicher(uint16_t sw, uint16_t offset, uint16_t anzahl) {
        std::lock_guard l(sperre_);
        Bytes b;
        if (sim_) krbsim::Bus::Lesen(*sim_->Geraete().Suchen(2), sw, offset, anzahl, b);
        return b;
    }

private:
    void Schleife() {
        std::vector<uint8_t> puffer(4096);
        while (!ende_) {
            pollfd fds[2];
            int n = 0;
            const int daten = seriell_ ? fd_ : kunde_;
            if (daten >= 0) fds[n++] = {daten, POLLIN, 0};
            if (!seriell_) fds[n++] = {lauscher_, POLLIN, 0};
            ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(Warten().count()));
            for (int i = 0; i < n; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                if (fds[i].fd == lauscher_) {
                    const int neu = ::accept4(lauscher_, nullptr, nullptr, SOCK_CLOEXEC);
                    if (neu < 0) continue;
                    const int ein = 1;
                    ::setsockopt(neu, IPPROTO_TCP, TCP_NODELAY, &ein, sizeof ein);
                    std::lock_guard l(sperre_);
                    if (kunde_ >= 0) ::close(kunde_);
                    kunde_ = neu;
                    reihe_.clear();
                    ueberholend_.clear();
                    if (sim_) sim_->NeueVerbindung();
                    continue;
                }
                const ssize_t r = ::read(fds[i].fd, puffer.data(), puffer.size());
                if (r <= 0) {
                    if (!seriell_) {
                        std::lock_guard l(sperre_);
                        ::close(kunde_);
                        kunde_ = -1;
                    } else {
                        std::this_thread::sleep_for(2ms);  // no one has the terminal open
                    }
                    continue;
                }
                const auto jetzt = Clock::now();
                std::lock_guard l(sperre_);
                if (!sim_) continue;
                for (krbsim::Sendung& s : sim_->Empfangen(puffer.data(), static_cast<size_t>(r))) {
                    const auto wann = jetzt + std::chrono::milliseconds(s.verzoegerung);
                    if (s.ueberholbar) ueberholend_.emplace(wann, std::move(s.bytes));
                    else reihe_.emplace_back(wann, std::move(s.bytes));
                }
            }
            Senden();
        }
    }
    // Until the next answer is due, at most 10 ms.
    std::chrono::milliseconds Warten() {
        std::lock_guard l(sperre_);
        auto naechst = Clock::now() + 10ms;
        if (!reihe_.empty()) naechst = std::min(naechst, reihe_.front().first);
        if (!ueberholend_.empty()) naechst = std::min(naechst, ueberholend_.begin()->first);
        return std::max(0ms, std::chrono::ceil<std::chrono::milliseconds>(naechst - Clock::now()));
    }
    void Senden() {
        std::lock_guard l(sperre_);
        const int fd = seriell_ ? fd_ : kunde_;
        for (;;) {
            const auto jetzt = Clock::now();
            const bool reihe = !reihe_.empty() && reihe_.front().first <= jetzt;
            const bool vorbei = !ueberholend_.empty() && ueberholend_.begin()->first <= jetzt;
            if (!reihe && !vorbei) return;
            Bytes b;
            if (vorbei && (!reihe || ueberholend_.begin()->first < reihe_.front().first)) {
                b = std::move(ueberholend_.begin()->second);
                ueberholend_.erase(ueberholend_.begin());
            } else {
                b = std::move(reihe_.front().second);
                reihe_.pop_front();
            }
            for (size_t pos = 0; fd >= 0 && pos < b.size();) {
                const ssize_t w = ::write(fd, b.data() + pos, b.size() - pos);
                if (w <= 0) break;
                pos += static_cast<size_t>(w);
            }
        }
    }

    const bool seriell_;
    int fd_ = -1, slave_ = -1, lauscher_ = -1, kunde_ = -1;
    std::string pfad_;
    int port_ = 0;
    std::mutex sperre_;
    std::unique_ptr<krbsim::Simulator> sim_;
    std::deque<std::pair<Clock::time_point, Bytes>> reihe_;
    std::multimap<Clock::time_point, Bytes> ueberholend_;
    std::atomic<bool> ende_{false};
    std::thread faden_;
};

struct Parameter : TKrKomParameter {
    std::string text;
    uint8_t typ = 0;
    uint32_t ReadWriteTimeout() const override { return kAntwortzeit; }
    std::string OeffnungsText() const override { return text; }
    uint8_t KopplerId() const override { return 0; }
    uint8_t Geraetetyp() const override { return typ; }
    uint32_t Spaetgrenze() const override { return kSpaetgrenze; }
};

// One job of a plan: a read or a write of its own span.
struct Schritt {
    bool schreiben = false;
    uint16_t sw = kPaarSw, offset = 0, anzahl = 2;
    Bytes daten;           // a write's bytes
    bool gleichesObjekt;  // the same job object as the step before, as the serial component reuses one
};

struct Plan {
    std::vector<Schritt> schritte;
    krbsim::Fehlerbild fehler;
    bool doppelt = false;  // the plan answers some request twice
    std::string text;      // what it does, for a failure
};

krbsim::Verzoegerung Zeitlimits(double k) { return {k, true}; }

// A random plan: 4 to 6 jobs, and for every other request a fault. A plan that duplicates answers
// loses answers too, but no requests: a duplicate taken for a write is known only by the answers
// after it, and a write lost on its way while each write took its predecessor's acknowledgement
// (alike for every write) leaves no trace on the line. A read that took the bytes of another
// request's answer asks again, whatever ended the shift.
Plan Zufallsplan(uint8_t typ, std::mt19937& z) {
    Plan p;
    std::uniform_real_distribution<double> spaet(0.5, 3.0);
    const int jobs = 4 + static_cast<int>(z() % 3);
    std::vector<int> paare(kPaare);
    for (int i = 0; i < kPaare; ++i) paare[i] = i;
    std::shuffle(paare.begin(), paare.end(), z);
    std::ostringstream t;
    for (int j = 0; j < jobs; ++j) {
        Schritt s;
        s.gleichesObjekt = j > 0 && z() % 3 == 0;
        s.schreiben = z() % 2 == 0;
        s.offset = static_cast<uint16_t>(2 * paare[j]);
        // A read of two pieces, where the time-out does not grow with the bytes asked for.
        if (!s.schreiben && typ != kGeraetKR232 && z() % 5 == 0) {
            s.sw = kLangSw;
            s.offset = static_cast<uint16_t>(z() % 2 ? 0 : 60);
            s.anzahl = 60;
        }
        if (s.schreiben) s.daten = {static_cast<uint8_t>(0xC0 + j), static_cast<uint8_t>(0xA0 + j)};
        t << (s.schreiben ? " write " : " read ") << s.sw << ":" << s.offset << "+" << s.anzahl
          << (s.gleichesObjekt ? " (same job)" : "");
        p.schritte.push_back(std::move(s));
    }
    p.doppelt = z() % 2 == 0;
    t << ";";
    for (unsigned a = 1; a <= static_cast<unsigned>(3 * jobs); ++a) {
        if (z() % 2 != 0) continue;
        const double k = spaet(z);
        switch (z() % 4) {
        case 0:
            p.fehler.spaetBei[a] = Zeitlimits(k);
            t << " #" << a << " late " << k << "t";
            break;
        case 1:
            p.fehler.haltenBei[a] = Zeitlimits(k);
            t << " #" << a << " held " << k << "t";
            break;
        case 2:
            if (p.doppelt) {
                p.fehler.doppeltBei[a] = Zeitlimits(k - 0.5);
                t << " #" << a << " twice, " << k - 0.5 << "t apart";
            } else {
                p.fehler.antwortVerlorenBei.insert(a);
                t << " #" << a << " answer lost";
            }
            break;
        default:
            if (p.doppelt) {
                p.fehler.antwortVerlorenBei.insert(a);
                t << " #" << a << " answer lost";
            } else {
                p.fehler.anfrageVerlorenBei.insert(a);
                t << " #" << a << " request lost";
            }
            break;
        }
    }
    p.fehler.antwortzeit = kAntwortzeit;
    p.text = t.str();
    return p;
}

struct Bilanz {
    int plaene = 0, fertig = 0, fehlgeschlagen = 0, falschGezaehlt = 0;
    std::vector<std::string> verstoesse;
};

// Runs a plan over one line; what it broke is added to the balance.
void Ausfuehren(uint8_t typ, int com, PlanGeraet& geraet, const Plan& plan, Bilanz& b, std::mutex& bm) {
    geraet.Neu(SimFraming(typ), plan.fehler);
    Parameter param;
    param.typ = typ;
    param.text = typ <= kGeraetKR232 ? "ASYNC/COM:" + std::to_string(com) + ", speed=19200, frame=8N1, flow=NONE"
                                     : "STXETX/TCP:" + std::to_string(geraet.Port()) + "/SOCKET:127.0.0.1";
    std::atomic<int> getrennt{0};
    auto protokoll = ProtokollErzeugen(typ, [](int32_t) {}, [] {}, [&] { ++getrennt; });
    protokoll->ParameterSetzen(&param);
    TAuftragsVerwaltung queue;
    queue.SetProtocol(protokoll.get());
    auto worker = std::make_unique<TAuftragsThread>(queue);
    const auto bis = [](auto bedingung, std::chrono::milliseconds frist) {
        const auto ende = Clock::now() + frist;
        while (!bedingung() && Clock::now() < ende) std::this_thread::sleep_for(1ms);
        return bedingung();
    };
    std::string verstoss;
    std::vector<std::pair<const Schritt*, std::unique_ptr<TAuftrag_Pnet>>> erledigt;
    if (!protokoll->Oeffnen() || !bis([&] { return protokoll->IstVerbunden(); }, 5s)) {
        verstoss = "the connection did not open";
    } else {
        std::unique_ptr<TAuftrag_Pnet> job;
        for (const Schritt& s : plan.schritte) {
            if (!s.gleichesObjekt || !job) job = std::make_unique<TAuftrag_Pnet>(16, 0, 2, s.sw, s.offset, s.anzahl, 10, 0);
            job->SWNrSetzen(s.sw);
            job->OffsetSetzen(s.offset);
            job->Modus = s.schreiben ? 1 : 0;
            if (s.schreiben) job->DatenSetzen(0, 0, s.daten, static_cast<int>(s.daten.size()));
            else job->AnzahlSetzen(s.anzahl);
            if (!s.schreiben) job->LaengeSetzen(0);
            if (queue.AuftragEinreihen(job.get()) < 0 ||
                !bis([&] { return !job->IstAktiv() && !queue.IstEingereiht(job.get()); }, 60s)) {
                verstoss = "a job did not end";
                break;
            }
            protokoll->ReleaseJob(job.get());
            auto kopie = std::make_unique<TAuftrag_Pnet>(16);
            kopie->Status = job->Status.load();
            kopie->Daten = job->Daten;
            erledigt.emplace_back(&s, std::move(kopie));
        }
        // Whatever may still come has come.
        std::this_thread::sleep_until(protokoll->SpaetgrenzeBis() + 20ms);
    }
    const uint32_t unzuordenbar = protokoll->UnzuordenbareAntworten();
    int fertig = 0, fehlgeschlagen = 0;
    bool falsch = false;
    for (const auto& [s, job] : erledigt) {
        if (job->Status != kAuftragFertig) {
            ++fehlgeschlagen;
            continue;
        }
        ++fertig;
        const Bytes soll = s->schreiben ? s->daten : geraet.Speicher(s->sw, s->offset, s->anzahl);
        const Bytes ist = s->schreiben ? geraet.Speicher(s->sw, s->offset, static_cast<uint16_t>(s->daten.size())) : job->Daten;
        if (ist != soll) falsch = true;
    }
    if (falsch && unzuordenbar == 0) verstoss = "a job ended done with bytes that are not its own, and nothing was counted";
    if (protokoll->IstVerbunden() && protokoll->Schliessen()) bis([&] { return getrennt > 0; }, 3s);
    worker.reset();
    queue.SetProtocol(nullptr);
    protokoll.reset();
    std::lock_guard l(bm);
    ++b.plaene;
    b.fertig += fertig;
    b.fehlgeschlagen += fehlgeschlagen;
    if (falsch) {
        ++b.falschGezaehlt;
        // Only an answer that came twice can be taken for another request within the late bound.
        if (!plan.doppelt) b.verstoesse.push_back("a wrong take without a duplicate answer:" + plan.text);
    }
    if (!verstoss.empty()) b.verstoesse.push_back(verstoss + ":" + plan.text);
}

class AntwortPlaene : public ::testing::TestWithParam<uint8_t> {};

TEST_P(AntwortPlaene, NoJobCompletesWithAnotherRequestsBytes) {
    const uint8_t typ = GetParam();
    const bool seriell = typ <= kGeraetKR232;
    std::vector<std::unique_ptr<PlanGeraet>> geraete;
    std::string comports = "[COMPORTS]\r\n";
    for (int i = 0; i < kGleichzeitig; ++i) {
        geraete.push_back(std::make_unique<PlanGeraet>(seriell));
        ASSERT_TRUE(geraete.back()->Bereit());
        if (seriell) comports += "COM" + std::to_string(i + 1) + "=" + geraete.back()->Pfad() + "\r\n";
    }
    krbsw_test::writeFile(platform::ProgramPathWithExtension(".INI"), comports);
    Bilanz bilanz;
    std::mutex bm;
    std::atomic<int> naechster{0};
    std::vector<std::thread> arbeiter;
    for (int w = 0; w < kGleichzeitig; ++w) {
        arbeiter.emplace_back([&, w] {
            for (int i; (i = naechster++) < kPlaene;) {
                std::mt19937 z(static_cast<uint32_t>(typ * 100003 + i));
                const Plan plan = Zufallsplan(typ, z);
                Ausfuehren(typ, w + 1, *geraete[w], plan, bilanz, bm);
            }
        });
    }
    for (auto& a : arbeiter) a.join();
    std::printf("%s: %d plans, %d jobs done, %d failed, %d plans with a wrong take that was counted\n",
                FramingName(typ), bilanz.plaene, bilanz.fertig, bilanz.fehlgeschlagen, bilanz.falschGezaehlt);
    EXPECT_EQ(bilanz.plaene, kPlaene);
    for (const std::string& v : bilanz.verstoesse) ADD_FAILURE() << v;
    // The faults of a plan make some jobs fail; most end done.
    EXPECT_GT(bilanz.fertig, 2 * bilanz.fehlgeschlagen);
}

INSTANTIATE_TEST_SUITE_P(AlleFramings, AntwortPlaene, ::testing::Values(kGeraetKR232, kGeraetKRH, kGeraetKRJ, kGeraetKRNPN),
                         [](const ::testing::TestParamInfo<uint8_t>& i) { return std::string(FramingName(i.param)); });

}  // namespace
