// The encodings between the configuration record and the controller's memory, on the layouts of
// the shipped controller description.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "clock.h"
#include "controller_description.h"
#include "controller_values.h"

namespace {

// The tests encode into buffers laid out by the loaded description, compare the bytes with
// written-out ones and decode the same bytes again. A failed ASSERT in SetUp keeps gtest from
// running the test body, so punkt() can dereference krb without a check of its own.
class Werte : public ::testing::Test {
protected:
    void SetUp() override {
        krb = controller_test::Laden("KRB7701.CSV");
        ASSERT_TRUE(krb);
    }

    // A zeroed value of parameter id with its layout for the version.
    struct Punkt {
        TDatenblockStruktur s;
        std::vector<uint8_t> b;
        // The view works on b's own storage, so bytes changed in b later are seen through it. b
        // must keep its length and place while a view is in use, which is why the tests fill b
        // with exactly as many bytes as it has.
        TPunktbytes p() { return TPunktbytes(b.data(), b.size(), s); }
    };
    Punkt punkt(int id, uint16_t version) {
        Punkt p;
        p.s = controller_test::Struktur(*krb, id, version);
        p.b.assign(p.s.LAENGE, 0);
        return p;
    }

    std::unique_ptr<TCSV_PNET_GeraeteKlasse> krb;
};

// Dates are day counts held as a double, with the time of day as the fraction, so a ZeitAusTeilen
// result can simply be added.
double Datum(int j, unsigned m, unsigned t) { return static_cast<double>(platform::DaysFromCivil(j, m, t)); }

TEST(Firmware, ComparedAsTextsByteByByte) {
    EXPECT_TRUE(FirmwareUnter("1.99", "2.00"));
    EXPECT_FALSE(FirmwareUnter("2.00", "2.00"));
    // No numeric comparison: '1' sorts below '2', so 10.00 counts as older than 2.00. A text that
    // is the beginning of another sorts below it, which puts 2.1 under 2.10 and the empty text
    // under 1.11.
    EXPECT_TRUE(FirmwareUnter("10.00", "2.00"));
    EXPECT_TRUE(FirmwareUnter("2.1", "2.10"));
    EXPECT_FALSE(FirmwareUnter("2.18", "2.14"));
    EXPECT_TRUE(FirmwareUnter("", "1.11"));
}

TEST(Firmware, HundredthsAlwaysWithTwoDecimals) {
    // The trailing zero matters because of the text comparison: 210 written as "2.1" would count
    // as older than "2.10".
    EXPECT_EQ(FirmwareText(210), "2.10");
    EXPECT_EQ(FirmwareText(200), "2.00");
    EXPECT_EQ(FirmwareText(214), "2.14");
    EXPECT_EQ(FirmwareText(1234), "12.34");
    EXPECT_FALSE(FirmwareUnter(FirmwareText(210), "2.10"));
    EXPECT_EQ(FirmwareAusKennung("KRB77 218 SN 123456"), "2.18");
    // The three places after the blank must all be digits and present; otherwise the result is the
    // empty text. Zeichen counts places from 1 and includes both ends, so 14 to 19 are the last
    // six characters here.
    EXPECT_EQ(FirmwareAusKennung("KRB77 2x8 SN 123456"), "");
    EXPECT_EQ(FirmwareAusKennung("KRB77 21"), "");
    EXPECT_EQ(Zeichen("KRB77 218 SN 123456", 14, 19), "123456");
}

TEST_F(Werte, ChannelElementsSixToEightFromFirmware210) {
    TKanal k{};
    k.BusAdr = 3;
    k.KRQNr = 0;
    // The literal is split because 'c' is a hex digit and would otherwise be taken into the \xFC
    // escape.
    k.Name.set("K\xFC" "che");
    k.Kanal = 0x0102;
    k.Offs = 0x0304;
    k.CSV_ID = 5;
    k.ID = 6;
    k.Version = 7;

    Punkt alt = punkt(171, 209);
    ASSERT_EQ(alt.b.size(), 31u);
    auto pa = alt.p();
    KanalKodieren(pa, k, false);
    // The umlaut 0xFC of the record becomes 0x81 in the controller's character set. The name fills
    // 25 bytes with blanks (2 + 25 = 27), and the two words follow high byte first, giving 31
    // bytes.
    std::vector<uint8_t> erwartet = {3, 0, 'K', 0x81, 'c', 'h', 'e'};
    erwartet.resize(27, ' ');
    erwartet.insert(erwartet.end(), {1, 2, 3, 4});
    EXPECT_EQ(alt.b, erwartet);

    Punkt neu = punkt(171, 210);
    ASSERT_EQ(neu.b.size(), 37u);
    auto pn = neu.p();
    KanalKodieren(pn, k, true);
    // From 2.10 three more words follow the unchanged first 31 bytes: 31 + 3 * 2 = 37.
    erwartet.insert(erwartet.end(), {0, 5, 0, 6, 0, 7});
    EXPECT_EQ(neu.b, erwartet);

    // Read back: a switching channel never takes elements 6 to 8.
    TKanal r{};
    KanalDekodieren(pn, r, true);
    EXPECT_EQ(r.Name.str(), "K\xFC" "che");
    EXPECT_EQ(r.BusAdr, 3);
    EXPECT_EQ(r.Kanal, 0x0102);
    EXPECT_EQ(r.Offs, 0x0304);
    EXPECT_EQ(r.CSV_ID + r.ID + r.Version, 0);

    // Byte 1 holds KRQNr. With 254 in place of 0 the channel is no longer a switching one, and the
    // same buffer now yields 5, 6 and 7. The last decode, without the new elements, must reset
    // these three fields rather than leave the earlier values.
    neu.b[1] = 254;
    KanalDekodieren(pn, r, true);
    EXPECT_EQ(r.CSV_ID, 5);
    EXPECT_EQ(r.ID, 6);
    EXPECT_EQ(r.Version, 7);
    KanalDekodieren(pn, r, false);
    EXPECT_EQ(r.CSV_ID + r.ID + r.Version, 0);
}

TEST_F(Werte, GroupValuesByChannelKind) {
    struct Fall {
        uint8_t art;
        uint8_t laenge;
        std::vector<uint8_t> wert;  // record bytes a, b, c, d
        int utc;
        std::vector<uint8_t> element3;
    };
    // A switching state sits in the upper four bits: 3 becomes 0x30 = 48. Other values of 1 to 4
    // bytes are turned round, low byte first in the record and high byte first in the controller.
    // Length 0 sends the first value byte and then the UTC offset as a signed byte, -5 as 251. A
    // length above 4 writes four zeros.
    const std::vector<Fall> faelle = {
        {0, 1, {3, 0, 0, 0}, 0, {48, 0, 0, 0}},
        {255, 1, {15, 0, 0, 0}, 0, {0xF0, 0, 0, 0}},
        {254, 1, {0x7F, 0, 0, 0}, 0, {0x7F, 0, 0, 0}},
        {254, 2, {0x34, 0x12, 0, 0}, 0, {0x12, 0x34, 0, 0}},
        {253, 3, {1, 2, 3, 0}, 0, {3, 2, 1, 0}},
        {254, 4, {1, 2, 3, 4}, 0, {4, 3, 2, 1}},
        {254, 0, {9, 0, 0, 0}, 2, {9, 2, 0, 0}},
        {254, 0, {9, 0, 0, 0}, -5, {9, 251, 0, 0}},
        {254, 7, {1, 2, 3, 4}, 0, {0, 0, 0, 0}},
    };
    for (const Fall& f : faelle) {
        Punkt p = punkt(202, 210);
        // The filler 0xEE shows which bytes the encoder leaves alone; on a zeroed buffer an
        // unwanted zero would go unnoticed.
        p.b.assign(p.b.size(), 0xEE);
        auto pp = p.p();
        TGruppenEintrag e{};
        e.Kanal = 12;
        e.Laenge = f.laenge;
        std::copy(f.wert.begin(), f.wert.end(), e.Wert);
        GruppeneintragKodieren(pp, e, f.art, f.utc);
        EXPECT_EQ(p.b[0], 12);
        EXPECT_EQ(p.b[1], f.laenge);
        // Length 7 is capped at the four bytes of the element, so its zeros are checked as written
        // bytes, not as filler.
        const size_t geschrieben = IstSchaltkanal(f.art) ? 1 : (f.laenge == 0 ? 2 : std::min<size_t>(f.laenge, 4));
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(p.b[2 + i], i < geschrieben ? f.element3[i] : 0xEE) << int(f.art) << "/" << int(f.laenge);

        TGruppenEintrag r{};
        r.Wert[1] = 0x55;
        GruppeneintragDekodieren(pp, r, f.art);
        EXPECT_EQ(r.Kanal, 12);
        EXPECT_EQ(r.Laenge, f.laenge);
        if (IstSchaltkanal(f.art)) {
            EXPECT_EQ(r.Wert[0], f.wert[0]);
            EXPECT_EQ(r.Wert[1], 0x55);  // the other value bytes stay as they were
        } else if (f.laenge >= 1 && f.laenge <= 4) {
            for (size_t i = 0; i < f.laenge; ++i) EXPECT_EQ(r.Wert[i], f.wert[i]);
        }
    }
    // A switching state read from a byte with slave bits below.
    Punkt p = punkt(202, 210);
    p.b[2] = 0x35;
    auto pp = p.p();
    TGruppenEintrag r{};
    GruppeneintragDekodieren(pp, r, 1);
    // 0x35 gives 3: the upper four bits are the state, and the lower 5 is dropped.
    EXPECT_EQ(r.Wert[0], 3);
}

TEST(Zeit, SplitAndJoinedAgain) {
    const double t = ZeitAusTeilen(6, 30, 15);
    const TUhrzeitTeile z = ZeitZerlegen(t);
    EXPECT_EQ(z.Stunde, 6);
    EXPECT_EQ(z.Minute, 30);
    EXPECT_EQ(z.Sekunde, 15);
    // The whole days are ignored, and the fraction has to be rounded to the nearest second: 23415
    // / 86400 has no exact binary form, and cutting off could yield 14 seconds.
    EXPECT_EQ(ZeitZerlegen(Datum(2024, 5, 1) + t).Sekunde, 15);
    const TUhrzeitTeile ungueltig = ZeitZerlegen(std::nan(""));
    EXPECT_EQ(ungueltig.Stunde + ungueltig.Minute + ungueltig.Sekunde, 0);
    // Hours or minutes out of range give 0.0, the same value as midnight, so a caller cannot tell
    // the two apart from the result.
    EXPECT_EQ(ZeitAusTeilen(24, 0, 0), 0.0);
    EXPECT_EQ(ZeitAusTeilen(23, 60, 0), 0.0);
    // 23:59:59.9 rounds to the next day's 00:00:00, never to 24:00:00.
    const TUhrzeitTeile spaet = ZeitZerlegen((86399.9) / 86400.0);
    EXPECT_EQ(spaet.Stunde, 0);
}

TEST(Woche, SundayFirstBecomesMondayFirst) {
    TWochenprogramm w{};
    for (int k = 0; k < 7; ++k) w.Tagesprogramme[k] = static_cast<uint16_t>(10 + k);  // Sunday 10, Monday 11
    w.Tagesprogramme[0] = 3;
    w.Tagesprogramme[1] = 1;
    const auto m = WochenprogrammNachSteuerung(w);
    // Monday moves from index 1 to 0, Saturday (16) from 6 to 5, and Sunday from 0 to the end.
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[6], 3);
    EXPECT_EQ(m[5], 16);
    TWochenprogramm r{};
    WochenprogrammAusSteuerung(m, r);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(r.Tagesprogramme[k], w.Tagesprogramme[k]);
}

TEST_F(Werte, ExceptionDaysByCenturyYearAndDay) {
    struct Fall {
        double datum;
        uint8_t jh, j;
        uint16_t tag;
    };
    // Days count from 1, so 1 March 2024 is 31 + 29 + 1 = 61, and a leap year ends with 366.
    for (const Fall& f : {Fall{Datum(2024, 3, 1), 20, 24, 61}, Fall{Datum(2023, 12, 31), 20, 23, 365},
                          Fall{Datum(2024, 12, 31), 20, 24, 366}, Fall{Datum(1999, 1, 1), 19, 99, 1}}) {
        const TTagImJahr t = TagImJahr(f.datum);
        EXPECT_EQ(t.Jahrhundert, f.jh);
        EXPECT_EQ(t.Jahr, f.j);
        EXPECT_EQ(t.Tag, f.tag);
        double d = 0;
        ASSERT_TRUE(DatumAusTagImJahr(t, d));
        EXPECT_EQ(d, f.datum);
    }
    // The -1 shows that a refused date leaves the output untouched, unlike DatumZeitAusBytes,
    // which sets it to 0.0.
    double d = -1;
    EXPECT_FALSE(DatumAusTagImJahr({0, 0, 5}, d));
    EXPECT_FALSE(DatumAusTagImJahr({20, 24, 0}, d));
    EXPECT_EQ(d, -1);

    Punkt p = punkt(241, 210);
    auto pp = p.p();
    TAusnahmetag a{};
    a.ErsterTag = Datum(2024, 3, 1);
    a.LetzterTag = Datum(2024, 3, 2);
    a.Tagesprogramm = 7;
    a.Text.set("Ostern");
    AusnahmetagKodieren(pp, a);
    // Both dates take four bytes: century, year and the day of the year as a word, high byte
    // first. The day programme follows as a word, then the text, padded with blanks.
    const std::vector<uint8_t> kopf = {20, 24, 0, 61, 20, 24, 0, 62, 0, 7, 'O', 's'};
    EXPECT_EQ(std::vector<uint8_t>(p.b.begin(), p.b.begin() + 12), kopf);
    EXPECT_EQ(p.b.back(), ' ');
    TAusnahmetag r{};
    ASSERT_TRUE(AusnahmetagDekodieren(pp, r));
    EXPECT_EQ(r.ErsterTag.get(), a.ErsterTag.get());
    EXPECT_EQ(r.LetzterTag.get(), a.LetzterTag.get());
    EXPECT_EQ(r.Tagesprogramm, 7);
    EXPECT_EQ(r.Text.str(), "Ostern");
}

TEST_F(Werte, ClockBytes) {
    Punkt p = punkt(50, 210);
    ASSERT_EQ(p.b.size(), 7u);
    auto pp = p.p();
    const double silvester = Datum(1999, 12, 31) + ZeitAusTeilen(23, 59, 58);
    ASSERT_TRUE(UhrKodieren(pp, silvester));
    // Second, minute, hour, weekday, day, month, two-digit year. Weekdays run from Monday = 1 to
    // Sunday = 7.
    EXPECT_EQ(p.b, (std::vector<uint8_t>{58, 59, 23, 5, 31, 12, 99}));  // a Friday
    EXPECT_DOUBLE_EQ(UhrDekodieren(pp), silvester);

    ASSERT_TRUE(UhrKodieren(pp, Datum(2000, 1, 1)));
    EXPECT_EQ(p.b[6], 0);
    ASSERT_TRUE(UhrKodieren(pp, Datum(2024, 3, 3)));  // a Sunday
    EXPECT_EQ(p.b[3], 7);
    ASSERT_TRUE(UhrKodieren(pp, Datum(2024, 3, 4)));  // a Monday
    EXPECT_EQ(p.b[3], 1);

    EXPECT_FALSE(UhrKodieren(pp, 0.0));  // 30 December 1899 does not fit the year byte
    EXPECT_FALSE(UhrKodieren(pp, Datum(2100, 1, 1)));
    // The year byte reads 81..99 as 1981..1999 and 0..80 as 2000..2080: a year it would give back
    // as another is refused, and the byte unchanged.
    ASSERT_TRUE(UhrKodieren(pp, Datum(1981, 1, 1)));
    EXPECT_EQ(UhrDekodieren(pp), Datum(1981, 1, 1));
    ASSERT_TRUE(UhrKodieren(pp, Datum(2080, 12, 31)));
    EXPECT_EQ(UhrDekodieren(pp), Datum(2080, 12, 31));
    // 85 would read back as 1985, and 75 for 1975 as 2075. After both refusals the year byte still
    // holds the 80 written for 2080.
    EXPECT_FALSE(UhrKodieren(pp, Datum(2085, 6, 1)));
    EXPECT_FALSE(UhrKodieren(pp, Datum(1975, 6, 1)));
    EXPECT_EQ(p.b[6], 80);
    // A year byte beyond two digits is no date.
    p.b = {0, 0, 12, 3, 24, 4, 189};
    EXPECT_EQ(UhrDekodieren(pp), 0.0);

    // A day the month does not have, or minute 60, decodes to 0.0 instead of being carried over
    // into the next month or hour.
    p.b = {0, 0, 12, 3, 31, 2, 24};
    EXPECT_EQ(UhrDekodieren(pp), 0.0);
    p.b = {0, 60, 12, 3, 1, 2, 24};
    EXPECT_EQ(UhrDekodieren(pp), 0.0);

    const uint8_t roh[7] = {0, 0, 12, 0, 29, 2, 23};
    double d = 5;
    EXPECT_FALSE(DatumZeitAusBytes(roh, d));
    EXPECT_EQ(d, 0.0);
}

TEST_F(Werte, ManualCommandAndStateByFirmware) {
    Punkt neu = punkt(140, 211);
    ASSERT_EQ(neu.b.size(), 4u);
    auto pn = neu.p();
    HandschaltungKodieren(pn, 16, 30, true);
    EXPECT_EQ(neu.b, (std::vector<uint8_t>{16, 0, 0, 30}));

    Punkt alt = punkt(140, 210);
    ASSERT_EQ(alt.b.size(), 1u);
    auto pa = alt.p();
    // The older layout has a single byte, so the 30 has no place in it and is left out.
    HandschaltungKodieren(pa, 32, 30, false);
    EXPECT_EQ(alt.b, (std::vector<uint8_t>{32}));

    Punkt z = punkt(130, 211);
    z.b = {0x12, 3, 0x01, 0x02};
    auto pz = z.p();
    TKanalzustand k{};
    KanalzustandDekodieren(pz, k, true);
    EXPECT_EQ(k.Zustand, 0x12);
    EXPECT_EQ(k.Modus, 3);
    EXPECT_EQ(k.Restminuten, 0x0102);
}

TEST(Punktbytes, ElementsOutsideTheValueAreIgnored) {
    TDatenblockStruktur s;
    s.LAENGE = 3;
    TDatenStruktur e;
    e.OFFSET = 2;
    e.LAENGE = 2;  // reaches one byte beyond the value
    s.Elemente = {e};
    std::vector<uint8_t> b = {1, 2, 3};
    TPunktbytes p(b.data(), b.size(), s);
    // Elements are numbered from 1. The word would cover bytes 2 and 3 of a three-byte value, so
    // it is dropped whole, without writing its first half. Byte(1) still works because the
    // element's first byte lies inside. Numbers 5 and 7 have no element.
    p.WordSetzen(1, 0xFFFF);
    p.ByteSetzen(5, 9);
    EXPECT_EQ(b, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(p.Word(1), 0);
    EXPECT_EQ(p.Byte(1), 3);
    EXPECT_EQ(p.Text(7), "");
}

}  // namespace
