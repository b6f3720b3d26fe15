#include <gtest/gtest.h>

#include <cstring>

#include "Dataconv.h"
#include "Unit_obj_Ereignisliste.h"
#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"
#include "sim_event_ring.h"
#include "swtools10.h"
#include "test_support.h"

namespace {

// An event list that reads the memory of a simulated controller in this process.
class SpeicherListe : public TEreignisliste {
public:
    SpeicherListe(krbsim::Geraet& g, TCSV_PNET_GeraeteKlasse& krb) : TEreignisliste(nullptr, &krb, nullptr), g_(g), krb_(krb) {}

    struct Lesung {
        uint16_t bank, offset, n;
    };
    std::vector<Lesung> lesungen;
    int fehlschlaege = 0;  // the next reads that fail
    int fehlerCode = -31;

protected:
    int ParameterLesen(const std::vector<uint16_t>& nummern, std::vector<uint32_t>& werte, uint16_t& version) override {
        werte.clear();
        for (uint16_t n : nummern) {
            krb_.ID = n;
            krb_.SUB_ID = 0;
            krb_.Version = 218;
            if (!krb_.EintragLesen()) return -1;
            std::vector<uint8_t> b;
            if (krbsim::Bus::Lesen(g_, krb_.SWNO, krb_.OFFSET, krb_.LAENGE, b) != 0) return -1;
            uint32_t w = 0;
            for (uint8_t x : b) w = (w << 8) | x;
            werte.push_back(w);
        }
        version = 218;
        return 0;
    }
    int SpeicherLesen(uint16_t bank, uint16_t offset, uint16_t n, uint8_t* ziel) override {
        lesungen.push_back({bank, offset, n});
        if (fehlschlaege > 0) {
            --fehlschlaege;
            return fehlerCode;
        }
        std::vector<uint8_t> b;
        if (krbsim::Bus::Lesen(g_, bank, offset, n, b) != 0) return -256 * 3;
        std::memcpy(ziel, b.data(), n);
        return 0;
    }

private:
    krbsim::Geraet& g_;
    TCSV_PNET_GeraeteKlasse& krb_;
};

class Ereignisprotokoll : public ::testing::Test {
protected:
    krbsim::Geraet steuerung;
    TCSV_PNET_GeraeteKlasse krb{krbsw_test::programFolder().string(), "KRB7701.CSV"};
    krbsim::Ereignisringeinstellungen ring;

    void SetUp() override {
        ASSERT_TRUE(krb.TabelleLaden());
        TEreignisliste_BasisKlasse::LesepauseMs = 0;
        ring.aktiv = true;
    }
    void TearDown() override {
        TEreignisliste_BasisKlasse::LesepauseMs = 500;
        Abbruch = false;
    }
    void fuellen() {
        std::string fehler;
        ASSERT_TRUE(krbsim::EreignisringFuellen(steuerung, ring, krbsw_test::programFolder().string(), fehler)) << fehler;
    }
    static uint32_t zeit(const SpeicherListe& l, int32_t i) { return l.Eintraege[static_cast<std::size_t>(i)]->Zeitwert; }
    // The entries run oldest first with consecutive time values, the newest being the last written.
    static void folgeLueckenlos(const SpeicherListe& l, uint32_t letzter) {
        ASSERT_FALSE(l.Eintraege.empty());
        for (std::size_t i = 1; i < l.Eintraege.size(); ++i)
            ASSERT_EQ(l.Eintraege[i]->Zeitwert, l.Eintraege[i - 1]->Zeitwert + 1) << i;
        EXPECT_EQ(l.Eintraege.back()->Zeitwert, 0x20000000u + letzter);
    }
};

TEST_F(Ereignisprotokoll, NotYetOverflowedWithTheDocumentedTexts) {
    ring.anzahl = 10;
    fuellen();
    SpeicherListe liste(steuerung, krb);
    int32_t anzahl = -1;
    ASSERT_EQ(EreignisprotokollLesen(liste, 2, anzahl), 0);
    EXPECT_EQ(liste.Eintragsgroesse, 16);
    EXPECT_EQ(anzahl, 10);
    folgeLueckenlos(liste, 9);
    EXPECT_EQ(liste.Eintraege[0]->Ereignisnummer, 1001);
    // 48 bytes (three entries) per read, from slot 1 on.
    ASSERT_FALSE(liste.lesungen.empty());
    const auto& erste = liste.lesungen[liste.lesungen.size() - 4];
    EXPECT_EQ(erste.bank, 4000);
    EXPECT_EQ(erste.offset, 16);
    EXPECT_EQ(erste.n, 48);

    uint32_t z = 0;
    std::string text;
    ASSERT_TRUE(liste.EintragText(6, z, text));  // event 1020, TYP10, data 1, 2, 3, 4
    EXPECT_EQ(liste.Eintraege[6]->Ereignisnummer, 1020);
    EXPECT_EQ(text, "03; 04; 1; 2;");
    ASSERT_TRUE(liste.EintragText(0, z, text));
    EXPECT_EQ(text, "Netzausfall");
    EXPECT_EQ(z, 0x20000000u);
    EXPECT_FALSE(liste.EintragText(10, z, text));
    EXPECT_EQ(z, 0u);
    EXPECT_EQ(text, "");
}

TEST_F(Ereignisprotokoll, OverflowedRingIsReadAcrossTheBankEndsOldestFirst) {
    ring.letzterOffset = 1023;  // 4160 slots of 16 bytes; bank 4000 ends after slot 4095
    const uint32_t kapazitaet = krbsim::EreignisringKapazitaet(ring);
    ASSERT_EQ(kapazitaet, 4160u);
    ring.anzahl = kapazitaet + 99;  // the write pointer stands at slot 99
    fuellen();
    SpeicherListe liste(steuerung, krb);
    int32_t anzahl = 0;
    ASSERT_EQ(EreignisprotokollLesen(liste, 2, anzahl), 0);
    EXPECT_EQ(anzahl, static_cast<int32_t>(kapazitaet) - 1);
    folgeLueckenlos(liste, ring.anzahl - 1);
    // The read that meets the end of the ring is split: the bytes up to the end, then the rest
    // from offset 0 of the first bank.
    bool geteilt = false;
    for (std::size_t i = 0; i + 1 < liste.lesungen.size(); ++i) {
        const auto& a = liste.lesungen[i];
        const auto& b = liste.lesungen[i + 1];
        if (a.bank == 4001 && a.offset + a.n == 1024 && b.bank == 4000 && b.offset == 0) geteilt = true;
    }
    EXPECT_TRUE(geteilt);
}

TEST_F(Ereignisprotokoll, EntriesThatStraddleABankAreReadWhole) {
    ring.groesse = 14;
    ring.letzterOffset = 2000;
    ring.anzahl = krbsim::EreignisringKapazitaet(ring) + 500;
    fuellen();
    SpeicherListe liste(steuerung, krb);
    int32_t anzahl = 0;
    ASSERT_EQ(EreignisprotokollLesen(liste, 2, anzahl), 0);
    EXPECT_EQ(anzahl, static_cast<int32_t>(krbsim::EreignisringKapazitaet(ring)) - 1);
    folgeLueckenlos(liste, ring.anzahl - 1);
}

TEST_F(Ereignisprotokoll, FullRingWithTheLastSlotWrittenLastStartsAtSlot0) {
    ring.letzterOffset = 1023;
    ring.start = 0;
    ring.anzahl = krbsim::EreignisringKapazitaet(ring);
    fuellen();
    SpeicherListe liste(steuerung, krb);
    int32_t anzahl = 0;
    ASSERT_EQ(liste.Initialisieren(2, 250), 0);
    EXPECT_EQ(liste.StartIndex(), 0);
    ASSERT_EQ(EreignisprotokollLesen(liste, 2, anzahl), 0);
    EXPECT_EQ(anzahl, static_cast<int32_t>(ring.anzahl));
    folgeLueckenlos(liste, ring.anzahl - 1);
}

TEST_F(Ereignisprotokoll, EmptyRingGivesNoEntriesAndNoFailure) {
    fuellen();
    SpeicherListe liste(steuerung, krb);
    int32_t anzahl = 5;
    EXPECT_EQ(EreignisprotokollLesen(liste, 2, anzahl), 0);
    EXPECT_EQ(anzahl, 0);
    EXPECT_TRUE(liste.Eintraege.empty());
}

// A controller whose ring holds nothing describes it with zeros: no entries, no failure, and nothing
// of a ring read.
TEST_F(Ereignisprotokoll, ADescriptorOfZerosIsAnEmptyLog) {
    SpeicherListe liste(steuerung, krb);
    EXPECT_EQ(liste.Initialisieren(2, 250), 0);
    int32_t anzahl = 5;
    EXPECT_EQ(EreignisprotokollLesen(liste, 2, anzahl), 0);
    EXPECT_EQ(anzahl, 0);
    EXPECT_TRUE(liste.Eintraege.empty());
    EXPECT_TRUE(liste.lesungen.empty());
}

TEST_F(Ereignisprotokoll, RetriesFailuresAndCancel) {
    ring.anzahl = 10;
    fuellen();
    SpeicherListe liste(steuerung, krb);
    ASSERT_EQ(liste.Initialisieren(2, 250), 0);
    int32_t ende = 10, anzahl = 0;
    // The slot-0 probe is the first read; the blocks follow.
    liste.lesungen.clear();
    liste.Fortschritt = [&](int32_t, int32_t) {
        liste.fehlschlaege = 3;
        liste.Fortschritt = nullptr;
        return true;
    };
    ASSERT_EQ(liste.EintraegeLesen(1, ende, anzahl), 0);
    EXPECT_EQ(anzahl, 10);
    // probe, three failures, then four successful blocks
    EXPECT_EQ(liste.lesungen.size(), 1u + 3u + 4u);

    liste.lesungen.clear();
    liste.Fortschritt = [&](int32_t, int32_t) {
        liste.fehlschlaege = 4;
        liste.Fortschritt = nullptr;
        return true;
    };
    ende = 10;
    EXPECT_EQ(liste.EintraegeLesen(1, ende, anzahl), -31);
    EXPECT_EQ(anzahl, 0);
    EXPECT_EQ(liste.Eintraege.size(), 10u);  // the entries of the last good reading stay

    liste.Fortschritt = [](int32_t erledigt, int32_t) { return erledigt < 3; };
    ende = 10;
    EXPECT_EQ(liste.EintraegeLesen(1, ende, anzahl), -10);
}

TEST_F(Ereignisprotokoll, UnusableDescriptorsAndSlotsAreRefused) {
    for (unsigned groesse : {0u, 5u, 57u}) {
        ring.groesse = groesse;
        ring.anzahl = 0;
        fuellen();
        SpeicherListe liste(steuerung, krb);
        EXPECT_EQ(liste.Initialisieren(2, 250), -1) << groesse;
        int32_t anzahl = 3;
        EXPECT_EQ(EreignisprotokollLesen(liste, 2, anzahl), -1) << groesse;
        EXPECT_EQ(anzahl, 0);
    }
    ring.groesse = 16;
    ring.letzterOffset = 1023;
    ring.anzahl = krbsim::EreignisringKapazitaet(ring) + 5;
    fuellen();
    // A write pointer beyond the ring.
    krbsim::Bus::Schreiben(steuerung, 18, 2, {0x0F, 0xA5});
    SpeicherListe liste(steuerung, krb);
    ASSERT_EQ(liste.Initialisieren(2, 250), 0);
    EXPECT_EQ(liste.StartIndex(), -2);
    int32_t ende = 0, anzahl = 0;
    EXPECT_EQ(liste.EintraegeLesen(-2, ende, anzahl), -2);
    EXPECT_EQ(liste.EintraegeLesen(5000, ende, anzahl), -1);
}

TEST(Ereignistext, ParameterValueInTheMarker) {
    int breite = -1, nachkomma = -1;
    FormatAngabenLesen("Wert: %S:6:1 ist neu", breite, nachkomma);
    EXPECT_EQ(breite, 6);
    EXPECT_EQ(nachkomma, 1);
    FormatAngabenLesen("kein Marker", breite, nachkomma);
    EXPECT_EQ(breite, 0);
    FormatAngabenLesen("%s:300:x", breite, nachkomma);
    EXPECT_EQ(breite, 0);
    EXPECT_EQ(nachkomma, 0);

    float f = 229.96f;
    uint32_t w;
    std::memcpy(&w, &f, 4);
    const std::vector<uint8_t> single = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
    const std::string wert = Errtxt01Wert(dtSINGLE, single, 6, 1, "V");
    EXPECT_EQ(wert, " 230,0 V");
    EXPECT_EQ(Errtxt01Text("Spannung %S:6:1 gemessen", wert), "Spannung  230,0 V:6:1 gemessen");
    // A value holding "%d" or "%s" stays literal, and only the first marker is replaced.
    EXPECT_EQ(Errtxt01Text("a %s b %s", "%d%s"), "a %d%s b %s");
    EXPECT_EQ(Errtxt01Text("ohne", "5 V"), "ohne 5 V");
    EXPECT_EQ(Errtxt01Text("mit %s", ""), "mit %s");

    double d = -12.25;
    uint64_t dw;
    std::memcpy(&dw, &d, 8);
    std::vector<uint8_t> doppelt;
    for (int i = 7; i >= 0; --i) doppelt.push_back(static_cast<uint8_t>(dw >> (8 * i)));
    EXPECT_EQ(Errtxt01Wert(dtDOUBLE, doppelt, 0, 2, "A"), "-12,25 A");
    EXPECT_EQ(Errtxt01Wert(dtINT16, {0xFF, 0xFE}, 0, 0, "K"), "-2 K");
    EXPECT_EQ(Errtxt01Wert(dtWORD, {0xFF}, 0, 0, "K"), "");
}

// A text parameter in an event's text is read as every text parameter: it ends at a 0 byte, 0xFF
// reads as a blank, and the padding at both ends goes; then it is converted from the OEM code page.
TEST(Ereignistext, TextParameterLosesItsPaddingAndReadsFFAsABlank) {
    const auto bytes = [](const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); };
    const std::pair<std::string, std::string> faelle[] = {
        {"Halle 3" + std::string(18, ' '), "Halle 3"},
        {"  Halle 3\xFF\xFF\xFF   ", "Halle 3"},
        {"\xFF\xFFHalle\xFF" "3\xFF", "Halle 3"},
        {std::string("Halle 3\0Rest  ", 15), "Halle 3"},
        {"\x8E" "rger \x81" "ber  ", "\xC4rger \xFC" "ber"},
        {std::string(10, '\xFF'), ""},
    };
    for (TDatentyp typ : {dtSTRING, dtBARRAY})
        for (const auto& [roh, text] : faelle) EXPECT_EQ(Errtxt01Wert(typ, bytes(roh), 0, 0, "V"), text) << roh;
}

TEST(Ereignistext, FormsAndShortData) {
    TCSV_PNET_GeraeteKlasse krb(krbsw_test::programFolder().string(), "KRB7701.CSV");
    ASSERT_TRUE(krb.TabelleLaden());
    TEreignistextklasse t;
    t.Beschreibung = &krb;
    t.Geraeteversion = 218;
    struct Fall {
        uint16_t nummer;
        std::vector<uint8_t> daten;
        const char* text;
    };
    const Fall faelle[] = {
        {1020, {1, 2, 3, 4}, "03; 04; 1; 2;"},
        {1020, {1, 2, 3}, ""},
        {1021, {0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x52}, "02; 05; 0; -2;"},
        {1022, {0, 0, 1, 0, 7, 8}, "07; 08; 0; 256;"},
        {1023, {0x3F, 0xC0, 0, 0, 1, 2}, "01; 02; 0; 1,5000000;"},
        {1023, {0x3F, 0xC0, 0, 0, 1}, ""},
        {1002, {}, "Netzwiederkehr"},
        {9999, {1, 2, 3, 4}, ""},
    };
    for (const Fall& f : faelle) {
        t.Ereignisnummer = f.nummer;
        t.Daten = f.daten;
        EXPECT_EQ(t.TextBilden(), f.text) << f.nummer;
    }
}

TEST(Dataconv, FieldsOfAFrameBuffer) {
    uint8_t p[PnetPuffergroesse] = {};
    for (int i = 0; i < PnetPuffergroesse; ++i) p[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(WortAusPuffer(p, 55), 0x3738);
    EXPECT_EQ(WortAusPuffer(p, 56), 0);
    EXPECT_EQ(LongAusPuffer(p, 53), 0x35363738u);
    EXPECT_EQ(LongAusPuffer(p, 54), 0u);
    p[10] = 'A';
    p[11] = 'B';
    std::string t;
    TextAusPuffer(p, t, 5, 10, 2);
    EXPECT_EQ(t, "AB");
    TextAusPuffer(p, t, 3, 55, 3);
    EXPECT_EQ(t, std::string("\x37\x38 ", 3));
}

}  // namespace

namespace {

// Sets controller parameter n of the simulated controller (big-endian, its described length).
void ParameterSetzen(krbsim::Geraet& g, TCSV_PNET_GeraeteKlasse& krb, uint16_t n, uint32_t wert) {
    krb.ID = n;
    krb.SUB_ID = 0;
    krb.Version = 218;
    ASSERT_TRUE(krb.EintragLesen());
    std::vector<uint8_t> b(krb.LAENGE);
    for (std::size_t i = 0; i < b.size(); ++i) b[b.size() - 1 - i] = static_cast<uint8_t>(wert >> (8 * i));
    krbsim::Bus::Schreiben(g, krb.SWNO, krb.OFFSET, b);
}

}  // namespace

// A damaged descriptor claims a ring of 65535 banks (gigabytes): the reading claims memory only for
// what arrives, and ends with the failure of the read that finds no memory behind the claim.
TEST_F(Ereignisprotokoll, AHugeRingIsNotClaimedFromMemoryBeforeItArrives) {
    ring.anzahl = 10;
    fuellen();
    ParameterSetzen(steuerung, krb, EreignisringParameter + 4, 65535);  // the last bank
    // Slot 0 holds an entry: the ring counts as overflowed, so all of it is to be read.
    krbsim::Bus::Schreiben(steuerung, 4000, 0, {0x20, 0, 0, 1, 0x03, 0xE9});
    SpeicherListe liste(steuerung, krb);
    int32_t anzahl = -1;
    EXPECT_NE(EreignisprotokollLesen(liste, 2, anzahl), 0);
    EXPECT_LE(liste.Daten.capacity(), std::size_t{4} << 20);
}
