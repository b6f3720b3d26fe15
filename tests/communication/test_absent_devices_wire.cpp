// What a device that is not on the bus costs: the time-master visit of an absent KRP slave, the
// identification of an absent address and the search of the bus addresses, over each framing that
// addresses nodes. The cost follows from the rules of the codecs and the queue:
//   - a read through the transfer batch first looks up the device's firmware version: one P-NET read
//     with 1 job retry, so 2 requests, each waiting out the framing's answer time-out;
//   - the time-master read makes up to 2 tries (the second after a negative status);
//   - the identification makes 2 tries with its pause after each failure;
//   - the search reads each of the addresses 1 to 8 once;
//   - over a serial framing, whose answers do not name their request, a request that went
//     unanswered is accounted for only once its late bound has passed (kSpaetgrenzeVorgabe of its
//     time-outs after it went out): the request after it waits for that.
// The answer time-out of a frame is the connection's ReadWriteTimeout plus, per byte asked for, 5 ms
// (KRH and KRJ masters) or nothing (gateway). The tests count the requests that reached an absent
// node and hold the time spent to those time-outs (plus a margin for a loaded machine). The RS232
// adapter reaches one device only, so nothing is absent there.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "KRBCOM.h"
#include "KRBpnet.h"
#include "KRSER32_Komp.h"
#include "Kommandozeile.h"
#include "Unit_OBJ_Sockel.h"
#include "controller_description.h"
#include "krbsim_process.h"
#include "obj_msgdlg.h"
#include "program_folder.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kAntwortzeitMs = 200;
constexpr int kVersionsanfragen = 2;  // the version look-up: 1 job retry
constexpr int kZeitmasterVersuche = 2;
constexpr int kKennungVersuche = 2;
constexpr int kAbwesend = 7;

struct Framing {
    const char* name;
    const char* geraetetyp;
    bool seriell;
    int msProByte;  // the answer time-out's share per byte asked for
};
const Framing kFramings[] = {{"krh", "KRH", true, 5}, {"krj", "KRJ", true, 5}, {"gateway", "KRNPN", false, 0}};

// The answer time-out of the version look-up (2 bytes).
std::chrono::milliseconds Zeitlimit(const Framing& f) { return std::chrono::milliseconds(kAntwortzeitMs + 2 * f.msProByte); }

// What a loaded machine may add to a bound.
std::chrono::milliseconds MitSpielraum(std::chrono::milliseconds grenze) { return grenze + grenze / 2 + 500ms; }

class Abwesend : public ::testing::TestWithParam<Framing> {
protected:
    void SetUp() override {
        krb = controller_test::Laden("KRB7701.CSV");
        krp = controller_test::Laden("KRP7701.CSV");
        ASSERT_TRUE(krb && krp);
        GeraetebeschreibungKRB = krb.get();
        GeraetebeschreibungKRP = krp.get();
        Sockel = &sockel;
        Einstellungen.krbbusadr = 2;
        Kommandozeilenbetrieb = true;
        KRBCOMZeiten.KennungWartenMs = 50;
        TobjMsgDlg::AntwortgeberSetzen([](const MsgDlgAnfrage& a) { return a.Knoepfe.empty() ? MsgDlgKnopf::OK : a.Knoepfe.front(); });

        const Framing& f = GetParam();
        // Absent devices stay silent: every request to them waits out its time-out.
        std::vector<std::string> args{"--framing", f.name,       "--controller", "2", "--krp", "5",
                                      "--empty-error", "0", "--log",        log.file("sim.log")};
        if (f.seriell) args.push_back("--pty");
        else args.insert(args.end(), {"--tcp", "0"});
        sim = std::make_unique<krbsw_test::KrbsimProcess>(args);
        ASSERT_TRUE(sim->ready()) << sim->readyLine();
        std::string con = "[KRKOM-CONFIGURATION]\r\nDevicetype=" + std::string(f.geraetetyp) + "\r\n";
        if (f.seriell) {
            krbsw_test::writeFile(platform::ProgramPathWithExtension(".INI"), "[COMPORTS]\r\nCOM1=" + sim->ptyPath() + "\r\n");
            con += "Connectiontype=RS232\r\nRS232_ComNo=1\r\n";
        } else {
            con += "Connectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" + std::to_string(sim->port()) + "\r\n";
        }
        con += "ReadWriteTimeout=" + std::to_string(kAntwortzeitMs) + "\r\n";
        krbsw_test::writeFile(log.file("ABWESEND.CON"), con);
        verbindung = std::make_unique<TKRSER32>(log.file("ABWESEND.CON"), [](TVerbindung&, int32_t) {}, nullptr, nullptr);
        verbindung->Oeffnen();
        const auto ende = Clock::now() + 5s;
        while (!verbindung->IstVerbunden() && Clock::now() < ende) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(verbindung->IstVerbunden());
        Kommunikation = verbindung.get();
        Geraeteinfo.Firmwareversion = "2.18";
    }
    void TearDown() override {
        Kommunikation = nullptr;
        if (verbindung) verbindung->Schliessen();
        verbindung.reset();
        sim.reset();
        Sockel = nullptr;
        GeraetebeschreibungKRB = GeraetebeschreibungKRP = nullptr;
        TobjMsgDlg::AntwortgeberSetzen({});
        Kommandozeilenbetrieb = false;
    }

    // Requests that found no device since the last call.
    int Unbeantwortet() {
        const auto b = krbsw_test::readFile(log.file("sim.log"));
        const std::string text(b.begin(), b.end());
        int n = 0;
        for (size_t p = text.find("! no device at this address"); p != std::string::npos;
             p = text.find("! no device at this address", p + 1))
            ++n;
        const int neu = n - gezaehlt;
        gezaehlt = n;
        return neu;
    }
    // Waits until the simulator's log has caught up with the requests of a finished operation.
    int UnbeantwortetNach(std::chrono::milliseconds dauer) {
        std::this_thread::sleep_for(dauer);
        return Unbeantwortet();
    }

    krbsw_test::TempDir log;
    std::unique_ptr<TCSV_PNET_GeraeteKlasse> krb, krp;
    TSockel sockel;
    std::unique_ptr<krbsw_test::KrbsimProcess> sim;
    std::unique_ptr<TKRSER32> verbindung;
    int gezaehlt = 0;
};

template <class F>
std::chrono::milliseconds Dauer(F f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

TEST_P(Abwesend, TimeMasterVisitOfAnAbsentSlave) {
    const Framing& f = GetParam();
    bool ein = false;
    // The slave that is there answers at once.
    ASSERT_EQ(KRPZeitmasterLesen(5, ein), 0);
    EXPECT_EQ(UnbeantwortetNach(50ms), 0);

    int status = 0;
    const auto dauer = Dauer([&] { status = KRPZeitmasterLesen(kAbwesend, ein); });
    EXPECT_LT(status, 0);
    const int anfragen = kZeitmasterVersuche * kVersionsanfragen;
    EXPECT_EQ(UnbeantwortetNach(50ms), anfragen);
    EXPECT_LE(dauer, MitSpielraum(anfragen * Zeitlimit(f))) << f.name;
}

TEST_P(Abwesend, TimeMasterStepOfATransferWithOneAbsentSlave) {
    const Framing& f = GetParam();
    // Channels of the slave at 5 and of the absent one; the step visits each address once.
    Konfiguration.Kanaele.Anzahl = 3;
    for (int i = 1; i <= 3; ++i) {
        Konfiguration.Kanaele.nr(i) = TKanal{};
        Konfiguration.Kanaele.nr(i).BusAdr = static_cast<uint8_t>(i == 2 ? kAbwesend : 5);
        Konfiguration.Kanaele.nr(i).Kanal = static_cast<uint16_t>(i);
    }
    bool ergebnis = true;
    const auto dauer = Dauer([&] { ergebnis = KRPZeitmasterAktivieren(); });
    EXPECT_FALSE(ergebnis);
    const int anfragen = kZeitmasterVersuche * kVersionsanfragen;
    EXPECT_EQ(UnbeantwortetNach(50ms), anfragen);
    EXPECT_LE(dauer, MitSpielraum(anfragen * Zeitlimit(f))) << f.name;
    Konfiguration.Kanaele.Anzahl = 0;
}

TEST_P(Abwesend, IdentificationOfAnAbsentAddress) {
    const Framing& f = GetParam();
    std::string text = "alt";
    int status = 0;
    const auto dauer = Dauer([&] { status = GeraetekennungLesen(kAbwesend, text); });
    EXPECT_LT(status, 0);
    EXPECT_EQ(text, "");
    const int anfragen = kKennungVersuche * kVersionsanfragen;
    EXPECT_EQ(UnbeantwortetNach(50ms), anfragen);
    EXPECT_LE(dauer, MitSpielraum(anfragen * Zeitlimit(f) + kKennungVersuche * std::chrono::milliseconds(KRBCOMZeiten.KennungWartenMs)))
        << f.name;
}

TEST_P(Abwesend, SearchOfTheBusAddresses) {
    const Framing& f = GetParam();
    bool gefunden = false;
    const auto dauer = Dauer([&] { gefunden = GeraeteSuchen(); });
    EXPECT_TRUE(gefunden);
    ASSERT_EQ(Geraeteliste.Anzahl, 1);
    EXPECT_EQ(Geraeteliste.Eintraege[0].Busadresse, 2);
    // Addresses 1 and 3 to 8: nobody there (the KRP at 5 is no controller: it answers).
    const int abwesend = 6;
    const int anfragen = abwesend * kVersionsanfragen;
    EXPECT_EQ(UnbeantwortetNach(50ms), anfragen);
    // Every absent address but the last is followed by another request, which waits out the late
    // bound of its last sending.
    const int warten = f.seriell ? (abwesend - 1) * static_cast<int>(kSpaetgrenzeVorgabe - 1) : 0;
    EXPECT_LE(dauer, MitSpielraum((anfragen + warten) * Zeitlimit(f))) << f.name;
}

INSTANTIATE_TEST_SUITE_P(Framings, Abwesend, ::testing::ValuesIn(kFramings),
                         [](const ::testing::TestParamInfo<Framing>& i) { return std::string(i.param.name); });

}  // namespace
