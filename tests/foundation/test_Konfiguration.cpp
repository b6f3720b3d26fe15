/*
 * Checks how the binary configuration record is laid out in memory and what clearing it writes.
 * Most tests build a record on the heap with a known fill byte, change it through the typed
 * accessors and then compare fields, raw bytes or offsets. The last test works on the global
 * records instead and leaves them freshly initialised.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "KRBVAR.h"
#include "Konfiguration.h"
#include "clock.h"

namespace {

// The memset covers the whole object, padding and reserved bytes included, so whatever a later
// call leaves alone still shows the fill byte. This holds only while TKonfiguration stays
// trivially copyable.
std::unique_ptr<TKonfiguration> neuerDatensatz(uint8_t fuell) {
    auto k = std::make_unique<TKonfiguration>();
    std::memset(k.get(), fuell, sizeof(TKonfiguration));
    return k;
}

const uint8_t* bytes(const TKonfiguration& k) { return reinterpret_cast<const uint8_t*>(&k); }

TEST(Konfiguration, ClearedRecordHasDocumentedCountsAndFillValues) {
    auto k = neuerDatensatz(0xAB);
    // Clearing stamps the current time into the date fields; reading the clock before and after
    // gives bounds that need no fixed time.
    const double vorher = platform::LocalNowDateTime();
    KonfigurationLeeren(*k, true);
    const double nachher = platform::LocalNowDateTime();

    EXPECT_EQ(k->Kanaele.anzahl(), 0u);
    EXPECT_EQ(k->Gruppen.anzahl(), 0u);
    EXPECT_EQ(k->Schaltvorgaenge.anzahl(), 0u);
    EXPECT_EQ(k->Tagesprogramme.anzahl(), 0u);
    EXPECT_EQ(k->Wochenprogramme.anzahl(), 1u);
    EXPECT_EQ(k->Ausnahmetage.anzahl(), 0u);

    // The count is 0, yet slot 250, the last one, must be reset too: clearing runs over the
    // table's capacity, not its used part.
    const TKanal& kanal = k->Kanaele.nr(250);
    EXPECT_EQ(kanal.BusAdr, 0);
    EXPECT_EQ(kanal.KRQNr, 0);
    EXPECT_EQ(kanal.Name.Laenge, 0);
    EXPECT_EQ(kanal.Kanal.get(), 0);
    EXPECT_EQ(kanal.Version.get(), 0);
    // Reserved bytes and the characters behind a name's length are not touched.
    EXPECT_EQ(kanal.Reserviert[0], 0xAB);
    EXPECT_EQ(static_cast<uint8_t>(kanal.Name.Zeichen[0]), 0xAB);

    const TGruppenEintrag& e = k->Gruppen.nr(300).nr(30);
    EXPECT_EQ(e.Kanal, 0);
    EXPECT_EQ(e.Laenge, 1);
    EXPECT_EQ(e.Wert[0], 1);
    EXPECT_EQ(e.Wert[1], 0);
    EXPECT_EQ(e.Wert[3], 0);
    EXPECT_EQ(e.Reserviert[0], 0xAB);

    // 0.5 is half a day, so a cleared switching time stands at noon.
    const TSchaltvorgang& s = k->Schaltvorgaenge.nr(300);
    EXPECT_DOUBLE_EQ(s.Zeit.get(), 0.5);
    EXPECT_EQ(s.Profil, 255);
    EXPECT_EQ(s.Gruppen[19].get(), 0);

    EXPECT_EQ(k->Tagesprogramme.nr(100).Schaltvorgaenge[99].get(), 0);

    const TWochenprogramm& w = k->Wochenprogramme.nr(4);
    EXPECT_EQ(w.Tagesprogramme[6].get(), 0);
    EXPECT_GE(w.GueltigAb.get(), vorher);
    EXPECT_LE(w.GueltigAb.get(), nachher);

    const TAusnahmetag& a = k->Ausnahmetage.nr(365);
    EXPECT_EQ(a.Tagesprogramm.get(), 1);
    EXPECT_EQ(a.Kennung, 0);
    EXPECT_GE(a.ErsterTag.get(), vorher);
    EXPECT_LE(a.LetzterTag.get(), nachher);

    // Header and the 1,000 bytes behind it stay as they were.
    EXPECT_EQ(bytes(*k)[0], 0xAB);
    // Offset 1005 is the last byte before the channel count, which begins at 1006.
    EXPECT_EQ(bytes(*k)[1005], 0xAB);
}

TEST(Konfiguration, ClearingWithoutChannelsKeepsTheChannelTable) {
    auto k = neuerDatensatz(0);
    k->Kanaele.Anzahl = 3;
    k->Kanaele.nr(2).Name.set("Flur");
    KonfigurationLeeren(*k, false);
    EXPECT_EQ(k->Kanaele.anzahl(), 3u);
    EXPECT_EQ(k->Kanaele.nr(2).Name.str(), "Flur");
}

TEST(Konfiguration, EntriesLieAtTheDocumentedOffsets) {
    auto k = neuerDatensatz(0);
    const auto at = [&](const void* p) { return static_cast<std::size_t>(static_cast<const uint8_t*>(p) - bytes(*k)); };
    EXPECT_EQ(at(&k->Kanaele.nr(1)), 1008u);
    // Channels take (13508 - 1008) / 250 = 50 bytes each, so a changed entry size shows here even
    // if the first entry stays in place.
    EXPECT_EQ(at(&k->Kanaele.nr(250)) + sizeof(TKanal), 13508u);
    EXPECT_EQ(at(&k->Gruppen.nr(2)), 13522u + 405u);
    EXPECT_EQ(at(&k->Schaltvorgaenge.nr(1)), 135036u);
    EXPECT_EQ(at(&k->Tagesprogramme.nr(1)), 166250u);
    EXPECT_EQ(at(&k->Wochenprogramme.nr(1)), 190764u);
    EXPECT_EQ(at(&k->Ausnahmetage.nr(365)) + sizeof(TAusnahmetag), 213544u);
    // Entries are numbered from 1, so both 0 and capacity + 1 must throw.
    EXPECT_THROW(k->Kanaele.nr(0), std::out_of_range);
    EXPECT_THROW(k->Kanaele.nr(251), std::out_of_range);
}

TEST(Konfiguration, FieldsAreLittleEndianInTheRecord) {
    auto k = neuerDatensatz(0);
    k->Kanaele.Anzahl = 0x1234;
    EXPECT_EQ(bytes(*k)[1006], 0x34);
    EXPECT_EQ(bytes(*k)[1007], 0x12);
    k->Schaltvorgaenge.nr(1).Zeit = 0.5;  // 0x3FE0000000000000
    // The time lies 41 bytes into its entry. Being little-endian, its top byte 0x3F comes last, at
    // + 7.
    const std::size_t zeit = 135036 + 41;
    EXPECT_EQ(bytes(*k)[zeit + 7], 0x3F);
    EXPECT_EQ(bytes(*k)[zeit + 6], 0xE0);
    k->Gruppen.nr(1).nr(1).setWertAlsInt32(-2);
    EXPECT_EQ(k->Gruppen.nr(1).nr(1).Wert[0], 0xFE);
    EXPECT_EQ(k->Gruppen.nr(1).nr(1).wertAlsInt32(), -2);
}

TEST(Konfiguration, TextsAreCutToTheirCapacity) {
    TKanal kanal{};
    // The literal is split because a hex escape swallows all hex digits after it, here the c.
    EXPECT_TRUE(kanal.Name.set("K\xFC" "che"));
    EXPECT_EQ(kanal.Name.str(), "K\xFC" "che");
    // A false result means cut, not refused: the first 25 characters are stored.
    EXPECT_FALSE(kanal.Name.set(std::string(30, 'x')));
    EXPECT_EQ(kanal.Name.Laenge, 25);
    EXPECT_EQ(kanal.Name.str(), std::string(25, 'x'));
    // A damaged length byte never reads beyond the field.
    kanal.Name.Laenge = 200;
    EXPECT_EQ(kanal.Name.str().size(), 25u);
    EXPECT_FALSE(kanal.Name.gueltig());
}

TEST(Konfiguration, StartUpClearsTheRecordAndTheGroupBuffer) {
    // Dirtying the buffer first proves that start-up clears it, as a global would be zero anyway.
    std::memset(&GruppenPuffer, 0x55, sizeof GruppenPuffer);
    KrbvarInitialisieren();
    EXPECT_EQ(Konfiguration.Wochenprogramme.anzahl(), 1u);
    EXPECT_EQ(GruppenPuffer.Anzahl.get(), 0);
    EXPECT_EQ(GruppenPuffer.nr(1).Laenge, 1);
}

}  // namespace
