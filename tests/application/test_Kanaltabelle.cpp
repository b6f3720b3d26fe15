/*
 * Checks that group references, which are plain channel numbers, keep pointing at the right
 * channel when the channel table is sorted or a channel is deleted. A typical test fills the table
 * first, then the groups with 1-based numbers into it, runs one operation, and reads names and
 * references back as vectors. The fixture tests share the global Konfiguration and GruppenPuffer,
 * the group being edited, whose references must move along with those of the stored groups. The
 * last tests cover how a channel name is made unique within the length limit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "KRBVAR.h"
#include "Kanaltabelle.h"
#include "gruppen_test_support.h"

namespace {

// The channel in this file's argument order: offset before name.
TKanal Kanal(uint8_t busAdr, uint8_t station, uint16_t kanal, uint16_t offs = 0, const char* name = "") {
    // Name and offset change places here, because the support function takes the name before the
    // offset.
    return gruppen_test::Kanal(busAdr, station, kanal, name, offs);
}

using gruppen_test::KanaeleSetzen;

// Empties the group before filling it, so nothing from an earlier filling remains. The vector
// counts from 0 and nr() from 1, hence the i + 1.
void GruppeSetzen(TGruppe& g, const char* name, const std::vector<uint8_t>& kanaele) {
    GruppeLeeren(g);
    g.Name.set(name);
    g.Anzahl = static_cast<uint16_t>(kanaele.size());
    for (std::size_t i = 0; i < kanaele.size(); ++i) g.nr(i + 1).Kanal = kanaele[i];
}

// Reads just the entries within the group's count; what lies behind it does not take part in a
// comparison.
std::vector<uint8_t> Verweise(const TGruppe& g) {
    std::vector<uint8_t> v;
    for (std::size_t i = 1; i <= g.Anzahl.get(); ++i) v.push_back(g.nr(i).Kanal);
    return v;
}

std::vector<std::string> Namen(const TKonfiguration& k) {
    std::vector<std::string> v;
    for (std::size_t i = 1; i <= k.Kanaele.anzahl(); ++i) v.push_back(k.Kanaele.nr(i).Name.str());
    return v;
}

// Initialises the globals before each test, since the tests write straight into them and would
// otherwise see each other's channels and groups.
class Kanaltabelle : public ::testing::Test {
protected:
    void SetUp() override { KrbvarInitialisieren(); }
};

// True means that a belongs behind b. The parameter rule outranks the bus address: station 254 on
// bus 1 still goes behind bus 9. Station 255 is not a parameter channel but compares as the
// highest number; read as signed it would be -1 and come before 3. Equal channels must give false,
// or each would claim to belong behind the other.
TEST(KanalSpaeterEinordnenTest, FollowsTheFixedOrder) {
    struct Fall {
        TKanal a, b;
        bool spaeter;
    };
    const Fall faelle[] = {
        {Kanal(1, 254, 400), Kanal(9, 0, 1), true},  // parameter channel after switching channel
        {Kanal(9, 0, 1), Kanal(1, 253, 400), false},
        {Kanal(2, 0, 1), Kanal(1, 0, 8), true},             // bus address first
        {Kanal(1, 255, 1), Kanal(1, 3, 8), true},           // then station, compared unsigned
        {Kanal(1, 3, 2), Kanal(1, 3, 1), true},             // then channel
        {Kanal(1, 254, 5, 2), Kanal(1, 254, 5, 1), true},   // then offset
        {Kanal(1, 254, 5, 1), Kanal(1, 254, 5, 1), false},  // equal channels stay
        {Kanal(1, 253, 5), Kanal(1, 254, 5), false},        // both parameter channels: by station byte
    };
    for (const Fall& f : faelle) EXPECT_EQ(KanalSpaeterEinordnen(f.a, f.b), f.spaeter);
}

TEST_F(Kanaltabelle, SortingMovesParameterChannelsBehindAndReferencesFollow) {
    KanaeleSetzen(Konfiguration, {Kanal(5, 254, 400, 0, "P"), Kanal(3, 0, 2, 0, "B"), Kanal(3, 0, 1, 0, "A")});
    GruppeSetzen(Konfiguration.Gruppen.nr(1), "G1", {1, 2, 3});
    GruppeSetzen(Konfiguration.Gruppen.nr(2), "G2", {3});
    Konfiguration.Gruppen.Anzahl = 2;
    GruppeSetzen(GruppenPuffer, "Puffer", {1, 3});

    // Only the table and its count are passed, yet the stored groups and the edit buffer must
    // follow.
    KanaltabelleSortieren(Konfiguration.Kanaele, Konfiguration.Kanaele.anzahl());

    EXPECT_EQ(Namen(Konfiguration), (std::vector<std::string>{"A", "B", "P"}));
    // P moves from 1 to 3, B stays at 2 and A moves from 3 to 1, so {1, 2, 3} becomes {3, 2, 1}.
    EXPECT_EQ(Verweise(Konfiguration.Gruppen.nr(1)), (std::vector<uint8_t>{3, 2, 1}));
    EXPECT_EQ(Verweise(Konfiguration.Gruppen.nr(2)), (std::vector<uint8_t>{1}));
    EXPECT_EQ(Verweise(GruppenPuffer), (std::vector<uint8_t>{3, 1}));
}

// Renumbering in place one pair at a time would fail here: 1 to 2 turns {1, 2, 1, 2} into all 2,
// and 2 to 1 then makes them all 1.
TEST_F(Kanaltabelle, TwoChannelsExchangingPlacesSwapTheirReferencesOnce) {
    KanaeleSetzen(Konfiguration, {Kanal(2, 0, 1, 0, "Zwei"), Kanal(1, 0, 1, 0, "Eins")});
    GruppeSetzen(Konfiguration.Gruppen.nr(1), "G", {1, 2, 1, 2});
    Konfiguration.Gruppen.Anzahl = 1;

    KanaltabelleSortieren(Konfiguration.Kanaele, 2);

    EXPECT_EQ(Namen(Konfiguration), (std::vector<std::string>{"Eins", "Zwei"}));
    EXPECT_EQ(Verweise(Konfiguration.Gruppen.nr(1)), (std::vector<uint8_t>{2, 1, 2, 1}));
}

TEST_F(Kanaltabelle, ARotationMovesEveryReferenceExactlyOnce) {
    // Old 1 -> 3, 2 -> 1, 3 -> 2: a reference moved from 1 to 3 must not move on to 2.
    KanaeleSetzen(Konfiguration, {Kanal(3, 0, 1, 0, "C"), Kanal(1, 0, 1, 0, "A"), Kanal(2, 0, 1, 0, "B")});
    GruppeSetzen(Konfiguration.Gruppen.nr(1), "G", {1, 2, 3});
    Konfiguration.Gruppen.Anzahl = 1;

    KanaltabelleSortieren(Konfiguration.Kanaele, 3);

    EXPECT_EQ(Namen(Konfiguration), (std::vector<std::string>{"A", "B", "C"}));
    // Chained replacements in the order above would end as {2, 1, 2} instead.
    EXPECT_EQ(Verweise(Konfiguration.Gruppen.nr(1)), (std::vector<uint8_t>{3, 1, 2}));
}

TEST_F(Kanaltabelle, SortingKeepsReferencesOfChannelsWithTheSameIdentityApart) {
    // A hand-edited file may hold the same channel twice; each keeps its own references.
    KanaeleSetzen(Konfiguration, {Kanal(4, 0, 1, 0, "Doppel1"), Kanal(1, 0, 1, 0, "A"), Kanal(4, 0, 1, 0, "Doppel2")});
    GruppeSetzen(Konfiguration.Gruppen.nr(1), "G", {1, 3});
    Konfiguration.Gruppen.Anzahl = 1;

    KanaltabelleSortieren(Konfiguration.Kanaele, 3);

    ASSERT_EQ(Konfiguration.Kanaele.nr(1).Name.str(), "A");
    // The two equal channels are checked by name through the references, so the test does not
    // depend on which of them comes first after sorting.
    const auto v = Verweise(Konfiguration.Gruppen.nr(1));
    EXPECT_EQ(Konfiguration.Kanaele.nr(v[0]).Name.str(), "Doppel1");
    EXPECT_EQ(Konfiguration.Kanaele.nr(v[1]).Name.str(), "Doppel2");
}

TEST_F(Kanaltabelle, DeletingTheFirstOfThreeLowersLaterReferences) {
    KanaeleSetzen(Konfiguration, {Kanal(1, 0, 1, 0, "A"), Kanal(1, 0, 2, 0, "B"), Kanal(1, 0, 3, 0, "C")});
    GruppeSetzen(Konfiguration.Gruppen.nr(1), "G", {2, 3});
    Konfiguration.Gruppen.Anzahl = 1;
    GruppeSetzen(GruppenPuffer, "Puffer", {3});

    // Channels 2 and 3 move down to 1 and 2, and their references drop by one, in the edit buffer
    // too.
    ASSERT_TRUE(KanalLoeschen(1, Konfiguration));

    EXPECT_EQ(Namen(Konfiguration), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(Verweise(Konfiguration.Gruppen.nr(1)), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(Verweise(GruppenPuffer), (std::vector<uint8_t>{2}));
    // Entry 3 now lies behind the count of 2 and must be cleared, not left holding a second copy
    // of "C".
    const TKanal& frei = Konfiguration.Kanaele.nr(3);
    EXPECT_EQ(frei.BusAdr, 0);
    EXPECT_EQ(frei.KRQNr, 0);
    EXPECT_TRUE(frei.Name.empty());
    EXPECT_EQ(frei.Kanal.get(), 0);
    EXPECT_EQ(frei.Offs.get(), 0);
}

// Following a channel by its identity would send reference 3 to the first equal channel; it has to
// become 2 by position.
TEST_F(Kanaltabelle, DeletingBetweenTwoEqualChannelsKeepsEachReferenceOnItsChannel) {
    KanaeleSetzen(Konfiguration,
                  {Kanal(4, 0, 1, 0, "Doppel1"), Kanal(1, 0, 1, 0, "Mitte"), Kanal(4, 0, 1, 0, "Doppel2")});
    GruppeSetzen(Konfiguration.Gruppen.nr(1), "G", {1, 3});
    Konfiguration.Gruppen.Anzahl = 1;

    ASSERT_TRUE(KanalLoeschen(2, Konfiguration));

    EXPECT_EQ(Verweise(Konfiguration.Gruppen.nr(1)), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(Konfiguration.Kanaele.nr(2).Name.str(), "Doppel2");
}

TEST_F(Kanaltabelle, DeletingOutsideTheTableChangesNothing) {
    KanaeleSetzen(Konfiguration, {Kanal(1, 0, 1, 0, "A"), Kanal(1, 0, 2, 0, "B")});
    auto vorher = std::make_unique<TKonfiguration>(Konfiguration);
    // Numbers start at 1, so 0 is invalid, as is 3, the first number behind two channels. The byte
    // comparison covers the whole configuration, groups included.
    for (std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{251}}) {
        EXPECT_FALSE(KanalLoeschen(n, Konfiguration));
        EXPECT_EQ(std::memcmp(vorher.get(), &Konfiguration, sizeof Konfiguration), 0);
    }
}

// The edit buffer belongs to the global configuration. Deleting from another object must leave its
// reference at 2, although the copy's channel 2 has become 1.
TEST_F(Kanaltabelle, DeletingFromAWorkingCopyLeavesTheEditedGroupAlone) {
    auto kopie = std::make_unique<TKonfiguration>(Konfiguration);
    KanaeleSetzen(*kopie, {Kanal(1, 0, 1), Kanal(1, 0, 2)});
    GruppeSetzen(GruppenPuffer, "Puffer", {2});

    ASSERT_TRUE(KanalLoeschen(1, *kopie));
    EXPECT_EQ(Verweise(GruppenPuffer), (std::vector<uint8_t>{2}));
}

TEST_F(Kanaltabelle, LookupsAndParameterChannelDeletion) {
    TKanal p = Kanal(7, KanalartParameter, 512, 3, "Par");
    p.CSV_ID = 10;
    p.ID = 77;
    p.Version = 214;
    KanaeleSetzen(Konfiguration, {Kanal(1, 0, 1), Kanal(1, 0, 2, 0, "B"), Kanal(1, 0, 2), p});

    // Entries 2 and 3 are equal; the search returns the lower number. A result of 0 means not
    // found.
    EXPECT_EQ(KanalnummerSuchen(1, 0, 2, 0, Konfiguration), 2u);
    EXPECT_EQ(KanalnummerSuchen(7, KanalartParameter, 512, 3, Konfiguration), 4u);
    EXPECT_EQ(KanalnummerSuchen(9, 0, 1, 0, Konfiguration), 0u);
    EXPECT_EQ(ParameterkanaeleZaehlen(), 1u);

    // The key lists bus address, channel, offset and kind, unlike Kanal(). Offset 4 differs from
    // the stored 3, so nothing is deleted.
    EXPECT_FALSE(ParameterkanalLoeschen({7, 512, 4, KanalartParameter}));
    EXPECT_TRUE(ParameterkanalLoeschen({7, 512, 3, KanalartParameter}));
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 3u);
    EXPECT_EQ(ParameterkanaeleZaehlen(), 0u);
    const TKanal& frei = Konfiguration.Kanaele.nr(4);
    // These three fields were given non-zero values above, so reading 0 shows that the freed entry
    // was really cleared.
    EXPECT_EQ(frei.CSV_ID.get(), 0);
    EXPECT_EQ(frei.ID.get(), 0);
    EXPECT_EQ(frei.Version.get(), 0);
}

}  // namespace

namespace {

TEST(KanalnameEindeutigTest, AddsACounterOnlyWhenTheNameIsTaken) {
    auto k = std::make_unique<TKonfiguration>();
    KonfigurationLeeren(*k, true);
    // The literal is split because a hex escape takes in all hex digits that follow, and the "d"
    // would become part of it.
    const std::string lang =
        "Beleuchtung Halle S\xFC"
        "d Ost";  // 25 characters
    ASSERT_EQ(lang.size(), 25u);
    KanaeleSetzen(*k, {Kanal(1, 0, 1, 0, lang.c_str()), Kanal(1, 0, 2, 0, " pumpe "), Kanal(1, 0, 3, 0, "Pumpe-1")});

    EXPECT_EQ(KanalnameEindeutig("Frei", k->Kanaele, 3), "Frei");
    // The 28 characters cut to 25 equal the first channel's name, so 23 characters are kept to
    // make room for "-1".
    EXPECT_EQ(KanalnameEindeutig(lang + "XYZ", k->Kanaele, 3), lang.substr(0, 23) + "-1");
    // Case and outer blanks do not count: " pumpe " takes the plain name and "Pumpe-1" the first
    // counter, which leaves 2. The result keeps the caller's spelling.
    EXPECT_EQ(KanalnameEindeutig("PUMPE", k->Kanaele, 3), "PUMPE-2");
    // Channels behind the count do not take part.
    EXPECT_EQ(KanalnameEindeutig("Pumpe-1", k->Kanaele, 2), "Pumpe-1");
}

TEST(NameMitZaehlerTest, NeverExceedsTheNameLength) {
    EXPECT_EQ(NameMitZaehler("Kurz", 3), "Kurz-3");
    // The counter is never shortened, the name is: "-12" needs three of the 25 places, leaving 22.
    EXPECT_EQ(NameMitZaehler(std::string(25, 'x'), 12), std::string(22, 'x') + "-12");
    EXPECT_EQ(NameMitZaehler("", 7), "-7");
}

}  // namespace
