// The simulated controller's own behaviour: identification, handshakes, clock, manual commands,
// profiles and the bus-address change, driven through the simulator in the gateway framing.

#include <gtest/gtest.h>

#include <thread>

#include "sim_controller.h"
#include "test_support.h"

using namespace krbsim;
using Bytes = std::vector<uint8_t>;

namespace {

// Drives a simulated controller at bus address 2 and a KRP at address 5 without any connection:
// requests go into the simulator as bytes, and its answers come back from the same call. A test
// calls Starten() first, since the helpers use both pointers, and may call it again to begin anew
// with other settings.
class SimSteuerung : public ::testing::Test {
protected:
    void Starten(Steuerungseinstellungen e = {}, Fehlerbild fb = {}) {
        verhalten = std::make_unique<Steuerungsverhalten>(e, krbsw_test::programFolder().string());
        std::string fehler;
        ASSERT_TRUE(verhalten->Geladen(fehler)) << fehler;
        Bus bus;
        bus.Hinzufuegen(Geraeteart::Steuerung, 2);
        bus.Hinzufuegen(Geraeteart::KRP, 5);
        // Needs the filled bus, so it comes before the bus is moved into the simulator.
        verhalten->Vorbelegen(bus);
        sim = std::make_unique<Simulator>(Framing::Gateway, std::move(bus), std::move(fb));
        sim->VerhaltenSetzen(verhalten.get());
    }

    // Looks up where a parameter of the controller lies; block picks an element of a repeated one.
    // An unknown id is recorded as a failure, and a default place is returned so that the test can
    // go on.
    Steuerungsverhalten::Stelle Stelle(int id, uint16_t block = 0) {
        auto s = verhalten->Adresse(Geraeteart::Steuerung, id, block);
        EXPECT_TRUE(s) << id;
        return s.value_or(Steuerungsverhalten::Stelle{});
    }

    // Status byte and data of the answer; the status is -1 when nothing came back.
    std::pair<int, Bytes> Fragen(const Bytes& anfrage) {
        Bytes antwort;
        for (const Sendung& s : sim->Empfangen(anfrage.data(), anfrage.size()))
            antwort.insert(antwort.end(), s.bytes.begin(), s.bytes.end());
        // Seven bytes come before the data, the last of them the status at index 6. Anything
        // shorter counts as no answer.
        if (antwort.size() < 7) return {-1, {}};
        return {antwort[6], Bytes(antwort.begin() + 7, antwort.end())};
    }
    // The 9 is the length of what follows it: a zero, the node, the code 0x12 and three 16-bit
    // numbers, high byte first. Lesen(2, 1, 2, 2) thus ends in 2, 0x12, 0, 1, 0, 2, 0, 2.
    std::pair<int, Bytes> Lesen(uint8_t knoten, uint16_t sw, uint16_t off, uint16_t n) {
        return Fragen({0, 1, 0, 0x10, 0, 9, 0, knoten, 0x12, uint8_t(sw >> 8), uint8_t(sw), uint8_t(off >> 8),
                       uint8_t(off), uint8_t(n >> 8), uint8_t(n)});
    }
    // Framed like a read, but with the code 0x11 and the data in place of the count. The length is
    // 7 plus the data, so 9 for two bytes; it is written into one byte, which limits the data to
    // 248 bytes. Returns the status, -1 for silence.
    int Schreiben(uint8_t knoten, uint16_t sw, uint16_t off, const Bytes& d) {
        Bytes a = {0, 1, 0, 0x10, 0, uint8_t(7 + d.size()), 0, knoten, 0x11, uint8_t(sw >> 8), uint8_t(sw),
                   uint8_t(off >> 8), uint8_t(off)};
        a.insert(a.end(), d.begin(), d.end());
        return Fragen(a).first;
    }
    // Gives the data and drops the status, so silence shows as an empty vector. The place is the
    // controller's even when another node is asked.
    Bytes Wert(int id, uint16_t block = 0, uint8_t knoten = 2) {
        const auto s = Stelle(id, block);
        return Lesen(knoten, s.swNr, s.offset, s.laenge).second;
    }
    // Writes to node 2; a test that has moved the controller to another address must use
    // Schreiben() instead.
    int Setzen(int id, const Bytes& d, uint16_t block = 0) {
        const auto s = Stelle(id, block);
        return Schreiben(2, s.swNr, s.offset, d);
    }
    static std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

    // Declared before sim, so it is destroyed after it: the simulator holds a plain pointer to
    // this object.
    std::unique_ptr<Steuerungsverhalten> verhalten;
    std::unique_ptr<Simulator> sim;
};

TEST_F(SimSteuerung, IdentificationAndFirmware) {
    Steuerungseinstellungen e;
    e.firmware = 211;
    e.seriennummer = "654321";
    e.pcVersion = "3.01";
    Starten(e);
    EXPECT_EQ(Text(Wert(42)), "KRB770211 SN 654321");
    EXPECT_EQ(Text(Wert(60)).substr(0, 7), "KRB7701");
    EXPECT_EQ(Text(Wert(61)).substr(0, 4), "2.11");
    // Padded with blanks to six characters.
    EXPECT_EQ(Text(Wert(62)), "3.01  ");
    // The version as a number, high byte first: 211 for 2.11.
    EXPECT_EQ(Lesen(2, 1, 2, 2).second, (Bytes{0, 211}));
    EXPECT_EQ(Text(Wert(42, 0, 5)).substr(0, 6), "KRP770");
    // From 2.11 on a channel state has four bytes.
    EXPECT_EQ(Wert(130, 3).size(), 4u);
}

TEST_F(SimSteuerung, LockReadyAndCommitHandshakes) {
    Starten();
    // 85 is 0x55. Writing 0, 0x55 asks for the lock, and reading 0x55 in both bytes shows it
    // granted.
    EXPECT_EQ(Setzen(100, {0, 85}), 0);
    EXPECT_EQ(Wert(100), (Bytes{0x55, 0x55}));
    // This handshake is acknowledged by the value going back to 0.
    EXPECT_EQ(Setzen(30, {85}), 0);
    EXPECT_EQ(Wert(30), (Bytes{0}));
    // The commit clears itself and also ends the lock, which is why 100 reads 0 afterwards without
    // having been written.
    EXPECT_EQ(Setzen(101, {0x55, 0x55}), 0);
    EXPECT_EQ(Wert(101), (Bytes{0, 0}));
    EXPECT_EQ(Wert(100), (Bytes{0, 0}));
    // A read lock is freed with the lock.
    EXPECT_EQ(Setzen(104, {0x55, 0x55}), 0);
    EXPECT_EQ(Setzen(100, {0, 0}), 0);
    EXPECT_EQ(Wert(104), (Bytes{0, 0}));
}

TEST_F(SimSteuerung, RefusedDelayedHeldAndBusyHandshakes) {
    Steuerungseinstellungen e;
    e.verweigert = {30};
    e.verzoegerung = std::chrono::milliseconds(60);
    e.sperreBelegt = 2;
    Starten(e);
    // With sperreBelegt at 2 the first two requests get the status 31, and the third is accepted.
    EXPECT_EQ(Setzen(100, {0, 85}), 31);
    EXPECT_EQ(Setzen(100, {0, 85}), 31);
    EXPECT_EQ(Setzen(100, {0, 85}), 0);
    // The write is accepted at once, but the grant takes 60 ms: until then the request reads back
    // as written. The sleep of 80 ms leaves some room.
    EXPECT_EQ(Wert(100), (Bytes{0, 85}));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(Wert(100), (Bytes{0x55, 0x55}));
    EXPECT_EQ(Setzen(30, {85}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    // A refused handshake shows in the value, not in the status: the write was answered with 0,
    // yet 85 still stands after the delay.
    EXPECT_EQ(Wert(30), (Bytes{85}));

    Steuerungseinstellungen gehalten;
    gehalten.sperreGehalten = std::chrono::milliseconds(60);
    Starten(gehalten);
    // Here the lock is taken from the start, without any request, and is free again after 60 ms.
    EXPECT_EQ(Wert(100), (Bytes{0x55, 0x55}));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(Wert(100), (Bytes{0, 0}));
}

// With --read-lock-in-lock the read lock shows in the write lock until 100 := 0, a write asked for
// meanwhile is not granted, and a commit meanwhile leaves it shown; without, the read lock leaves 100
// as it is. 100 := 0 frees the read lock either way.
TEST_F(SimSteuerung, ReadLockShownInTheLock) {
    Steuerungseinstellungen e;
    std::string fehler;
    // The return value tells that the option is known; whether its value was good shows in fehler,
    // so both are checked.
    ASSERT_TRUE(SteuerungsOptionLesen("--read-lock-in-lock", "", e, fehler));
    ASSERT_TRUE(fehler.empty());
    for (const bool gezeigt : {false, true}) {
        SCOPED_TRACE(gezeigt ? "shown" : "apart");
        Starten(gezeigt ? e : Steuerungseinstellungen{});
        EXPECT_EQ(Setzen(104, {0x55, 0x55}), 0);
        EXPECT_EQ(Wert(100), gezeigt ? (Bytes{0x55, 0x55}) : (Bytes{0, 0}));
        EXPECT_EQ(Setzen(100, {0, 85}), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // With the read lock shown, the request stays as written. The sleep before this makes sure
        // that the grant is withheld and not merely late.
        EXPECT_EQ(Wert(100), gezeigt ? (Bytes{0, 85}) : (Bytes{0x55, 0x55}));
        EXPECT_EQ(Setzen(100, {0, 0}), 0);
        EXPECT_EQ(Wert(100), (Bytes{0, 0}));
        EXPECT_EQ(Wert(104), (Bytes{0, 0}));
        // After the read lock's end a write is granted.
        EXPECT_EQ(Setzen(100, {0, 85}), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(Wert(100), (Bytes{0x55, 0x55}));
    }
}

TEST_F(SimSteuerung, RefusedParameterWrite) {
    Steuerungseinstellungen e;
    std::string fehler;
    // The value reads address:parameter:error, so the KRP at 5 answers a write of parameter 128
    // with 7. Without the third part, as in "2:101" below, the error is 2.
    ASSERT_TRUE(SteuerungsOptionLesen("--refuse-write", "5:128:7", e, fehler));
    ASSERT_TRUE(fehler.empty());
    Starten(e);
    // Looked up directly, because Stelle() gives the places of the controller and this parameter
    // is the KRP's.
    const auto zeitmaster = verhalten->Adresse(Geraeteart::KRP, 128);
    ASSERT_TRUE(zeitmaster);
    // The KRP refuses with the error given and keeps its value; the controller is not touched.
    EXPECT_EQ(Schreiben(5, zeitmaster->swNr, zeitmaster->offset, {0x55}), 7);
    EXPECT_EQ(Lesen(5, zeitmaster->swNr, zeitmaster->offset, 1).second, (Bytes{0}));
    EXPECT_EQ(Setzen(100, {0, 85}), 0);

    // The commit refused with the default error: the lock stays.
    Steuerungseinstellungen commit;
    ASSERT_TRUE(SteuerungsOptionLesen("--refuse-write", "2:101", commit, fehler));
    Starten(commit);
    EXPECT_EQ(Setzen(100, {0, 85}), 0);
    EXPECT_EQ(Setzen(101, {0x55, 0x55}), 2);
    EXPECT_EQ(Wert(101), (Bytes{0, 0}));
    // A commit that went through would have cleared the lock.
    EXPECT_EQ(Wert(100), (Bytes{0x55, 0x55}));
}

// Once the clock's write is answered, nothing is: neither the clock's read nor a request to another
// device.
TEST_F(SimSteuerung, SilentAfterAWrite) {
    Steuerungseinstellungen e;
    std::string fehler;
    ASSERT_TRUE(SteuerungsOptionLesen("--silent-after-write", "2:50", e, fehler));
    ASSERT_TRUE(fehler.empty());
    Starten(e);
    // Reads of the clock are answered before the write, so the silence below comes from the write
    // and not from the option alone.
    EXPECT_EQ(Lesen(2, Stelle(50).swNr, Stelle(50).offset, 1).first, 0);
    EXPECT_EQ(Setzen(50, {0, 0, 10, 3, 1, 2, 24}), 0);
    EXPECT_EQ(Lesen(2, Stelle(50).swNr, Stelle(50).offset, 1).first, -1);
    EXPECT_EQ(Lesen(5, 1, 0, 2).first, -1);
    for (const char* w : {"2", "0:50", "2:0", "2:x"}) {
        // Cleared for each value; a message left by the one before would satisfy the check.
        fehler.clear();
        EXPECT_TRUE(SteuerungsOptionLesen("--silent-after-write", w, e, fehler));
        EXPECT_FALSE(fehler.empty()) << w;
    }
}

// --hold-until-lock: the answer to that request is marked to wait for the lock's next grant, which
// the controller counts.
TEST_F(SimSteuerung, TheHeldAnswerWaitsForTheLocksGrant) {
    Fehlerbild f;
    f.haltenBisSperre = 2;
    Starten({}, f);
    // The bytes of Lesen(5, 1, 0, 2), written out because Fragen() keeps the bytes of an answer
    // but not its bisSperre mark.
    const Bytes frage = {0, 1, 0, 0x10, 0, 9, 0, 5, 0x12, 0, 1, 0, 0, 0, 2};
    std::vector<bool> gehalten;
    for (int i = 0; i < 3; ++i)
        for (const Sendung& s : sim->Empfangen(frage.data(), frage.size())) gehalten.push_back(s.bisSperre);
    // haltenBisSperre counts from 1: of three equal requests the second is marked, and the third
    // goes out as usual again.
    EXPECT_EQ(gehalten, (std::vector<bool>{false, true, false}));
    // Marking an answer does not grant a lock; the count moves with the request below.
    EXPECT_EQ(verhalten->SperrenGewaehrt(), 0u);
    EXPECT_EQ(Setzen(100, {0, 85}), 0);
    EXPECT_EQ(Wert(100), (Bytes{0x55, 0x55}));
    EXPECT_EQ(verhalten->SperrenGewaehrt(), 1u);
}

TEST_F(SimSteuerung, ClearingThePendingJobsEmptiesTheirCount) {
    Starten();
    EXPECT_EQ(Setzen(306, {0, 7}), 0);
    EXPECT_EQ(Wert(306), (Bytes{0, 7}));
    // The synchronisation parameters are plain memory.
    EXPECT_EQ(Setzen(301, {5, 0, 19, 0, 2, 0, 2, 1}), 0);
    EXPECT_EQ(Wert(301), (Bytes{5, 0, 19, 0, 2, 0, 2, 1}));
    EXPECT_EQ(Setzen(305, {1}), 0);
    EXPECT_EQ(Wert(306), (Bytes{0, 0}));
}

TEST_F(SimSteuerung, ManualCommandsAndProfilesOnTheOutputHandshake) {
    Starten();
    // Element 2 of parameter 140 takes the command and element 2 of 130 shows the state of the
    // same position. The command and the profile in 151 both wait for the handshake on 103.
    EXPECT_EQ(Setzen(140, {16, 0, 0, 30}, 2), 0);
    EXPECT_EQ(Setzen(151, {3}), 0);
    EXPECT_EQ(Wert(130, 2), (Bytes{0, 0, 0, 0}));  // nothing happens before the handshake
    EXPECT_EQ(Setzen(103, {0x55, 0x55}), 0);
    EXPECT_EQ(Wert(103), (Bytes{0, 0}));
    // The command's 16 (0x10) appears in the first byte next to the low bit, and its 30 in the
    // last.
    EXPECT_EQ(Wert(130, 2), (Bytes{0x11, 1, 0, 30}));
    EXPECT_EQ(Wert(150), (Bytes{3}));
    EXPECT_EQ(Setzen(140, {0, 0, 0, 0}, 2), 0);
    EXPECT_EQ(Setzen(103, {0x55, 0x55}), 0);
    // Taking the command back clears 0x10 and the value, while the low bit stays set.
    EXPECT_EQ(Wert(130, 2), (Bytes{0x01, 0, 0, 0}));
}

TEST_F(SimSteuerung, ClockRunsFromTheTimeWritten) {
    Starten();
    // Second, minute, hour, weekday, day, month and two-digit year: Friday 31.12.99, two seconds
    // before midnight, so that a running clock crosses the turn of every field.
    EXPECT_EQ(Setzen(50, {58, 59, 23, 5, 31, 12, 99}), 0);
    // Read once, so that the choice of the branch and the comparison see the same moment. The
    // seconds are left out of both comparisons, and after the turn the minute as well.
    const Bytes b = Wert(50);
    ASSERT_EQ(b.size(), 7u);
    // At most a second or two later; the turn of the year may have passed.
    if (b[6] == 99) EXPECT_EQ((Bytes{b[1], b[2], b[3], b[4], b[5]}), (Bytes{59, 23, 5, 31, 12}));
    else EXPECT_EQ((Bytes{b[2], b[3], b[4], b[5], b[6]}), (Bytes{0, 6, 1, 1, 0}));  // Saturday 1.1.2000
}

TEST_F(SimSteuerung, BusAddressByParameterAndThroughNode126) {
    Starten();
    const Bytes kennung = Wert(42);
    // Taken once and used for whichever address the controller has; the place of the parameter
    // does not move with the address.
    const auto s = Stelle(40);
    // The new address comes first, and the identification starts at index 3.
    Bytes block = {7, 0, 19};
    block.insert(block.end(), kennung.begin(), kennung.end());
    // A write to 126 reaches the device by its identification, not by its address: the controller
    // leaves 2 and answers at 7.
    EXPECT_EQ(Schreiben(126, s.swNr, s.offset, block), 0);
    EXPECT_EQ(Lesen(2, s.swNr, s.offset, 1).first, 1);  // nobody at 2 any more: the empty address's error
    EXPECT_EQ(Lesen(7, s.swNr, s.offset, 1).second, (Bytes{7}));
    // An identification nobody has: no answer.
    block[3] = 'X';
    // The changed first character makes the identification match no device, so the address stays 7
    // for the write below.
    EXPECT_EQ(Schreiben(126, s.swNr, s.offset, block), -1);
    // Parameter 40 itself.
    EXPECT_EQ(Schreiben(7, s.swNr, s.offset, {3}), 0);
    EXPECT_EQ(Lesen(3, s.swNr, s.offset, 1).second, (Bytes{3}));
}

TEST(SimOptionen, ValuesChecked) {
    Steuerungseinstellungen e;
    std::string fehler;
    EXPECT_TRUE(SteuerungsOptionLesen("--firmware", "2.14", e, fehler));
    EXPECT_TRUE(fehler.empty());
    EXPECT_EQ(e.firmware, 214);
    EXPECT_TRUE(SteuerungsOptionLesen("--refuse-handshake", "30,103", e, fehler));
    EXPECT_EQ(e.verweigert, (std::set<uint16_t>{30, 103}));
    // These options are known, so the call returns true, but each value has to leave a message.
    // "2.1" fails where "2.14" passed, and "30," fails for the empty entry after the comma.
    for (auto [o, w] : std::initializer_list<std::pair<std::string, std::string>>{{"--firmware", "2.1"}, {"--firmware", "x.10"}, {"--serial", "12"},
                        {"--refuse-handshake", "30,"}, {"--krp-modules", "16"}, {"--refuse-write", "5"},
                        {"--refuse-write", "0:128"}, {"--refuse-write", "5:128:0"}, {"--refuse-write", "5:x"},
                        {"--type", "5"}, {"--type", "0:101"}, {"--type", "5:70000"}, {"--name", "x:Halle"},
                        {"--name", "5:" + std::string(26, 'n')}, {"--empty-error", "256"}}) {
        fehler.clear();
        EXPECT_TRUE(SteuerungsOptionLesen(o, w, e, fehler));
        EXPECT_FALSE(fehler.empty()) << o << " " << w;
    }
    // False means that the option does not belong to these settings, unlike a known option with a
    // bad value.
    EXPECT_FALSE(SteuerungsOptionLesen("--framing", "krh", e, fehler));
    fehler.clear();
    EXPECT_TRUE(SteuerungsOptionLesen("--type", "7:205", e, fehler));
    EXPECT_TRUE(SteuerungsOptionLesen("--name", "7:Halle 3", e, fehler));
    // Empty addresses answer with error 1 unless told otherwise; 0 keeps them silent.
    EXPECT_EQ(Steuerungseinstellungen{}.leerFehler, 1);
    // 0 is set before 1: as 1 is also the default, reading 1 at the end shows something only after
    // another value was stored.
    EXPECT_TRUE(SteuerungsOptionLesen("--empty-error", "0", e, fehler));
    EXPECT_EQ(e.leerFehler, 0);
    EXPECT_TRUE(SteuerungsOptionLesen("--empty-error", "1", e, fehler));
    EXPECT_TRUE(fehler.empty());
    EXPECT_EQ(e.typen[7], 205);
    EXPECT_EQ(e.namen[7], "Halle 3");
    EXPECT_EQ(e.leerFehler, 1);
}

TEST_F(SimSteuerung, TheStatesOfAll250PositionsExist) {
    Starten();
    // Elements count from 0, so 249 is the last of 250. Stelle() inside Wert() also fails the test
    // if the element has no place.
    EXPECT_EQ(Wert(130, 249), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(Wert(140, 249).size(), 4u);
}

}  // namespace
