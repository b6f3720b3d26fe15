// The five background identification jobs against the simulator: queued without waiting, evaluated
// into the identification record, queued again, never twice at once, and emptied when they fail.

#include <gtest/gtest.h>

#include "KRBpnet.h"
#include "obj_Auftrag_Pnet.h"
#include "sim_connection.h"
#include "swtools10.h"

using namespace sim_connection;

namespace {

class Hintergrundauftraege : public ::testing::Test {
protected:
    void SetUp() override {
        Einstellungen.krbbusadr = 2;
        Starten({});
        GeraeteinfoAuftraegeAnlegen();
    }
    // (Re)starts the simulator with the controller at address 2, and the connection to it.
    void Starten(std::vector<std::string> weitere) {
        Kommunikation = nullptr;
        verbindung.reset();
        std::vector<std::string> args{"--controller", "2",       "--firmware", "2.10",         "--serial",
                                      "424242",       "--station", "Halle 3",    "--pc-version", "1.05"};
        args.insert(args.end(), weitere.begin(), weitere.end());
        verbindung = std::make_unique<SimConnection>(args);
        ASSERT_TRUE(verbindung->ready());
        Kommunikation = verbindung->connection.get();
    }
    void TearDown() override {
        GeraeteinfoAuftraegeFreigeben();
        Kommunikation = nullptr;
        verbindung.reset();
    }

    bool AlleBeendet() {
        for (int i = 0; i < GeraeteinfoAuftragsanzahl; ++i) {
            const TAuftragsStatus s = GeraeteinfoAuftrag(i)->Status;
            if (s != kAuftragFertig && s >= 0) return false;
        }
        return true;
    }

    std::unique_ptr<SimConnection> verbindung;
};

}  // namespace

TEST_F(Hintergrundauftraege, QueuedWithoutWaitingAndEvaluated) {
    Tkrbinfo info;
    int fehler = 0;
    // The first call finds nothing done yet; it only queues the five jobs.
    EXPECT_FALSE(GeraeteinfoAuftraegeAuswerten(info, fehler));
    EXPECT_EQ(fehler, 0);
    for (int i = 0; i < GeraeteinfoAuftragsanzahl; ++i)
        EXPECT_TRUE(Kommunikation->IstEingereiht(*GeraeteinfoAuftrag(i)) ||
                    GeraeteinfoAuftrag(i)->Status == kAuftragFertig)
            << i;
    ASSERT_TRUE(WaitFor([&] { return AlleBeendet(); }));

    EXPECT_TRUE(GeraeteinfoAuftraegeAuswerten(info, fehler));
    EXPECT_EQ(fehler, 0);
    EXPECT_EQ(info.Firmwareversion, "2.10");
    EXPECT_EQ(info.Seriennummer, "424242");
    EXPECT_EQ(Trimmen(info.Stationsname), "Halle 3");
    EXPECT_EQ(Trimmen(info.Programmversion), "1.05");
    EXPECT_NE(info.Geraetetyp, 0);
    EXPECT_EQ(info.Busadresse, 2);

    // Each job went out once per evaluation, as a read of its place at the settings' bus address.
    ASSERT_TRUE(WaitFor([&] { return AlleBeendet(); }));
    const struct {
        uint16_t swNr, offset, count;
    } places[] = {{4, 3, 19}, {1, 2, 2}, {2, 0, 25}, {1, 0, 2}, {17, 18, 6}};
    const auto requests = verbindung->Requests();
    for (const auto& p : places) {
        int n = 0;
        for (const auto& r : requests)
            if (r.read && r.node == 2 && r.swNr == p.swNr && r.offset == p.offset && r.count == p.count) ++n;
        EXPECT_EQ(n, 2) << p.swNr << "/" << p.offset;
    }
}

TEST_F(Hintergrundauftraege, AListedJobIsNotQueuedTwice) {
    Starten({"--delay", "200"});
    TAuftrag_Pnet& job = *GeraeteinfoAuftrag(0);
    // Still listed (its answer is late) while the evaluation comes round again: the queue refuses
    // the second copy.
    ASSERT_GE(Kommunikation->AuftragEinreihen(job), 0);
    EXPECT_EQ(Kommunikation->AuftragEinreihen(job), -22);
    ASSERT_TRUE(WaitFor([&] { return !Kommunikation->IstEingereiht(job); }));
    EXPECT_EQ(job.Status, kAuftragFertig);
}

TEST_F(Hintergrundauftraege, FailedJobsEmptyTheirFields) {
    Tkrbinfo info;
    int fehler = 0;
    GeraeteinfoAuftraegeAuswerten(info, fehler);
    ASSERT_TRUE(WaitFor([&] { return AlleBeendet(); }));
    ASSERT_TRUE(GeraeteinfoAuftraegeAuswerten(info, fehler));
    ASSERT_TRUE(WaitFor([&] { return AlleBeendet(); }));

    // The controller goes away: the next jobs fail and their fields are emptied.
    verbindung->sim.reset();
    ASSERT_TRUE(WaitFor([&] { return !Kommunikation->IstVerbunden(); }));
    GeraeteinfoAuftraegeAuswerten(info, fehler);
    ASSERT_TRUE(WaitFor([&] { return AlleBeendet(); }));
    EXPECT_FALSE(GeraeteinfoAuftraegeAuswerten(info, fehler));
    EXPECT_LT(fehler, 0);
    EXPECT_TRUE(info.Seriennummer.empty());
    EXPECT_TRUE(info.Firmwareversion.empty());
    EXPECT_EQ(info.Geraetetyp, 0);

    // Without a connection the queue refuses the jobs at once.
    EXPECT_EQ(Kommunikation->AuftragEinreihen(*GeraeteinfoAuftrag(1)), kAuftragVerbindungZu);
}
