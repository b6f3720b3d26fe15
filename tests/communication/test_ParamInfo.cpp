/*
 * Exercises the descriptions that turn a device's raw parameter values into text and back.
 * Descriptions come either from the CSV lists in the program folder or from a helper that builds
 * one by hand, and raw values travel as four bytes, lowest byte first. Later cases carry a
 * description on into a channel of a configuration and through a CSV file that is written and read
 * again. The fixture answers message boxes with OK and records them, and it empties the shared
 * ParamInfoListen after each test, because the lookups by device code, ID and version search that
 * global list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "KRBCSV.h"
#include "KRBVAR.h"
#include "obj_ParamInfo.h"
#include "obj_msgdlg.h"
#include "parameter_lookup.h"
#include "swtools10.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::string ProgramFolder() { return krbsw_test::programFolder().string(); }

// Leaving both limits at 0 makes them equal, which means "no limits": the range of the raw type
// applies instead. The unit "V" is what the range texts below end with.
TObj_ParamInfo Beschreibung(TDatentyp typ, double multiplikator, double summand, double unten = 0, double oben = 0) {
    TObj_ParamInfo p;
    p.TYP = typ;
    p.MULTIPLIKATOR = multiplikator;
    p.SUMMAND = summand;
    p.UNTER_GRENZE = unten;
    p.OBER_GRENZE = oben;
    p.Einheitentext = "V";
    return p;
}

// Lowest byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void Roh(uint32_t w, uint8_t roh[4]) {
    for (int i = 0; i < 4; ++i) roh[i] = static_cast<uint8_t>(w >> (8 * i));
}
// Inverse of Roh. The top byte is widened to uint32_t before the shift, since as a plain int a
// value of 0x80 or more would be shifted into the sign bit.
uint32_t Wort(const uint8_t roh[4]) {
    return roh[0] | (roh[1] << 8) | (roh[2] << 16) | (static_cast<uint32_t>(roh[3]) << 24);
}

class ParamInfo : public ::testing::Test {
protected:
    // Message boxes in the order they were asked for. Its size tells a silent refusal from one the
    // user is told about.
    std::vector<MsgDlgAnfrage> meldungen;
    void SetUp() override {
        TobjMsgDlg::AntwortgeberSetzen([this](const MsgDlgAnfrage& a) {
            meldungen.push_back(a);
            return MsgDlgKnopf::OK;
        });
    }
    void TearDown() override {
        // The installed callback captures this fixture, so it has to be taken out before the
        // fixture is destroyed. Otherwise a later message box would write into a dead object.
        TobjMsgDlg::AntwortgeberSetzen({});
        ParamInfoListen.clear();
    }
};

TEST_F(ParamInfo, ListsOfTheShippedFiles) {
    Tobj_ParaminfoList krq(ProgramFolder(), "KRQ7701.CSV");
    ASSERT_EQ(krq.Ladezustand, 0);
    EXPECT_EQ(krq.Name, "KRQ7701");
    EXPECT_EQ(krq.GeraetetypCode(), 20);
    ASSERT_FALSE(krq.Beschreibungen.empty());
    // Borrowed from krq, which owns the entries, so the pointer is good only as long as that list
    // lives.
    const TObj_ParamInfo* temperatur = nullptr;
    for (const auto& p : krq.Beschreibungen)
        if (p->ID == 201) temperatur = p.get();
    ASSERT_NE(temperatur, nullptr);
    EXPECT_EQ(temperatur->Geraetecode, 20);
    EXPECT_EQ(temperatur->TYP, dtSINGLE);
    EXPECT_EQ(temperatur->SWNO, 21);
    EXPECT_EQ(temperatur->OFFSET, 2);
    EXPECT_EQ(temperatur->MIN_VERSION, 100);
    EXPECT_EQ(temperatur->MAX_VERSION, 65535);  // open end
    EXPECT_EQ(temperatur->Art, 254);
    EXPECT_DOUBLE_EQ(temperatur->UNTER_GRENZE, -20);
    EXPECT_DOUBLE_EQ(temperatur->OBER_GRENZE, 60);
    EXPECT_FALSE(temperatur->Langtext.empty());
    EXPECT_EQ(temperatur->Name, temperatur->Langtext);
    EXPECT_EQ(temperatur->GeraetetypName(), "KRQ7701");

    // A list whose file does not exist is still a usable object: the load state is -1 and there
    // are no entries.
    Tobj_ParaminfoList fehlt(ProgramFolder(), "KRZ9999.CSV");
    EXPECT_EQ(fehlt.Ladezustand, -1);
    EXPECT_TRUE(fehlt.Beschreibungen.empty());
}

TEST_F(ParamInfo, DeviceCodeFromTheUpperCasedName) {
    krbsw_test::TempDir dir;
    for (const char* t : {"TKRQ7701.CSV"}) fs::copy_file(krbsw_test::programFolder() / t, dir.path() / t);
    // Both copies have the same contents and differ only in name. The lower-case one still yields
    // code 20 and the renamed one yields 0, so the code follows from the file name and not from
    // what is in the file.
    fs::copy_file(krbsw_test::programFolder() / "KRQ7701.CSV", dir.path() / "krq7701.csv");
    fs::copy_file(krbsw_test::programFolder() / "KRQ7701.CSV", dir.path() / "KRQ7702.CSV");
    Tobj_ParaminfoList klein(dir.path().string(), "krq7701.csv");
    EXPECT_EQ(klein.Name, "krq7701");
    EXPECT_EQ(klein.GeraetetypCode(), 20);
    Tobj_ParaminfoList anders(dir.path().string(), "KRQ7702.CSV");
    EXPECT_EQ(anders.GeraetetypCode(), 0);
    TObj_ParamInfo p;
    // A code that belongs to no known device gives a fixed text, not an empty one.
    p.Geraetecode = 77;
    EXPECT_EQ(p.GeraetetypName(), "UNDEFINED");
}

TEST_F(ParamInfo, SearchComparesTheVersionRangeUnchanged) {
    // A shipped file is loaded so that the list is a real one for this device, then its entries
    // are replaced by hand-made ones with known version ranges.
    auto liste = std::make_unique<Tobj_ParaminfoList>(ProgramFolder(), "KRP7701.CSV");
    liste->Beschreibungen.clear();
    // Returns a plain pointer while the list keeps ownership. It stays valid when the vector grows
    // and when the list is moved into ParamInfoListen, because only the unique_ptrs move, not the
    // entries.
    const auto neu = [&](int32_t id, uint16_t von, uint16_t bis) {
        auto p = std::make_unique<TObj_ParamInfo>();
        p->Geraetecode = 10;
        p->ID = id;
        p->MIN_VERSION = von;
        p->MAX_VERSION = bis;
        liste->Beschreibungen.push_back(std::move(p));
        return liste->Beschreibungen.back().get();
    };
    TObj_ParamInfo* a = neu(5, 100, 199);
    TObj_ParamInfo* b = neu(5, 200, 300);
    // A range of 0 to 0 is taken literally: it matches version 0 and not version 1, so a maximum
    // of 0 does not stand for an open end.
    TObj_ParamInfo* null = neu(6, 0, 0);
    ParamInfoListen.push_back(std::move(liste));
    // Both ends of a range belong to it. With 100..199 and 200..300, version 199 still finds the
    // first entry, 200 the second, and 301 none.
    EXPECT_EQ(ParamInfoSuchen(10, 5, 100), a);
    EXPECT_EQ(ParamInfoSuchen(10, 5, 199), a);
    EXPECT_EQ(ParamInfoSuchen(10, 5, 200), b);
    EXPECT_EQ(ParamInfoSuchen(10, 5, 300), b);
    EXPECT_EQ(ParamInfoSuchen(10, 5, 301), nullptr);
    EXPECT_EQ(ParamInfoSuchen(20, 5, 150), nullptr);
    EXPECT_EQ(ParamInfoSuchen(10, 6, 0), null);
    EXPECT_EQ(ParamInfoSuchen(10, 6, 1), nullptr);
}

TEST_F(ParamInfo, ValueTextsRoundTripForEveryType) {
    struct Fall {
        TDatentyp typ;
        double multiplikator, summand;
        uint32_t roh;
        const char* text;
    };
    // The rule is text = raw * MULTIPLIKATOR - SUMMAND, with the raw value signed according to the
    // type. Raw 7 with 1 and 5 gives 2; raw 0xFFFFFFFF as INT32 is -1, and with 0.5 and -1 it
    // gives -0.5 + 1 = 0,5.
    const Fall faelle[] = {
        {dtBYTE, 0.1, 0, 255, "25,5"},
        {dtBYTE, 1, 5, 7, "2"},
        {dtWORD, 0.5, 0, 65535, "32767,5"},
        {dtLWORD, 1, 0, 4294967295u, "4294967295"},
        {dtLWORD, 0.001, 0, 4000000001u, "4000000,001"},
        {dtINT8, 1, 0, 0xFFFFFF80u, "-128"},
        {dtINT8, -2, 0, 5, "-10"},
        {dtINT16, 0.1, 0, 0xFFFF8000u, "-3276,8"},
        {dtINT32, 1, 0, 0x80000000u, "-2147483648"},
        {dtINT32, 0.5, -1, 0xFFFFFFFFu, "0,5"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(DatentypName(f.typ)) + " " + f.text);
        const TObj_ParamInfo p = Beschreibung(f.typ, f.multiplikator, f.summand);
        uint8_t roh[4];
        Roh(f.roh, roh);
        const std::string text = p.WertTextVon(roh);
        EXPECT_EQ(text, f.text);
        // Filled with a pattern so that leftover bytes cannot pass for a stored 0 or for a sign
        // extension.
        uint8_t zurueck[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        ASSERT_TRUE(p.RohwertAusText(text, zurueck));
        EXPECT_EQ(p.WertTextVon(zurueck), text);
        // The comparison covers just the bytes the type occupies: for INT8 -128 that is the single
        // byte 0x80, although Roh laid out 0xFFFFFF80.
        const int bytes = f.typ == dtBYTE || f.typ == dtINT8 ? 1 : f.typ == dtWORD || f.typ == dtINT16 ? 2 : 4;
        EXPECT_EQ(std::memcmp(roh, zurueck, bytes), 0);
    }
    // SINGLE keeps every float exactly.
    const TObj_ParamInfo s = Beschreibung(dtSINGLE, 1, 0);
    for (float f : {229.96f, -20.5f, 1.0e-8f, 3.4e38f, 0.1f, 123456.789f}) {
        uint8_t roh[4];
        uint32_t w;
        // Copying the bytes gives the float's bit pattern, so the comparison below is exact and
        // not subject to rounding.
        std::memcpy(&w, &f, 4);
        Roh(w, roh);
        uint8_t zurueck[4] = {0, 0, 0, 0};
        ASSERT_TRUE(s.RohwertAusText(s.WertTextVon(roh), zurueck)) << s.WertTextVon(roh);
        EXPECT_EQ(Wort(zurueck), w) << s.WertTextVon(roh);
    }
    // For DOUBLE the output string is left as it was, so a caller must not expect it to be
    // cleared.
    std::string text = "alt";
    TObj_ParamInfo d = Beschreibung(dtDOUBLE, 1, 0);
    d.WertText(text);
    EXPECT_EQ(text, "alt");
}

TEST_F(ParamInfo, ValueFromTextRoundsHalvesToEvenAndChecksRanges) {
    const TObj_ParamInfo p = Beschreibung(dtBYTE, 0.1, 0);
    struct Fall {
        const char* text;
        bool ok;
        uint32_t roh;
    };
    // With a multiplier of 0.1, 0,25 is raw 2.5 and goes to 2, 0,35 is 3.5 and goes to 4, 0.45 is
    // 4.5 and goes to 4. The range is checked after rounding: 25,54 becomes 255 and fits, 25,55
    // becomes 256 and does not. Comma and point are both taken as separator.
    const Fall faelle[] = {
        {"0,25", true, 2}, {"0,35", true, 4}, {"0.45", true, 4}, {"25,5", true, 255}, {"25,54", true, 255}, {"25,55", false, 0},
        {"25,56", false, 0}, {"-0,1", false, 0}, {"abc", false, 0}, {"", false, 0},
    };
    for (const Fall& f : faelle) {
        // The preset bytes show that a refused text leaves the caller's raw value untouched; read
        // lowest byte first they are 0x44332211.
        uint8_t roh[4] = {0x11, 0x22, 0x33, 0x44};
        EXPECT_EQ(p.RohwertAusText(f.text, roh), f.ok) << f.text;
        if (f.ok) EXPECT_EQ(roh[0], f.roh) << f.text;
        else EXPECT_EQ(Wort(roh), 0x44332211u) << f.text;
    }
    // Limits apply when they differ; equal limits accept the whole raw range.
    const TObj_ParamInfo begrenzt = Beschreibung(dtINT16, 1, 0, -5, 5);
    uint8_t roh[4] = {0, 0, 0, 0};
    EXPECT_TRUE(begrenzt.RohwertAusText("-5", roh));
    EXPECT_FALSE(begrenzt.RohwertAusText("6", roh));
    const TObj_ParamInfo offen = Beschreibung(dtINT16, 1, 0, 0, 0);
    EXPECT_TRUE(offen.RohwertAusText("-32768", roh));
    EXPECT_FALSE(offen.RohwertAusText("32768", roh));
    // Types without a value accept any text and store nothing.
    TObj_ParamInfo barray = Beschreibung(dtBARRAY, 1, 0);
    Roh(0x01020304, barray.Rohwert);
    EXPECT_TRUE(barray.WertAusText("xyz"));
    EXPECT_EQ(Wort(barray.Rohwert), 0x01020304u);
}

TEST_F(ParamInfo, MultiplierZeroIsNotConvertible) {
    // A multiplier of 0 cannot be divided by on the way back. The value is therefore shown raw,
    // without the summand 3, and the range is the raw one too, while text input is refused.
    const TObj_ParamInfo p = Beschreibung(dtWORD, 0, 3);
    uint8_t roh[4];
    Roh(1234, roh);
    EXPECT_FALSE(p.Umrechenbar());
    EXPECT_EQ(p.WertTextVon(roh), "1234");
    EXPECT_FALSE(p.RohwertAusText("1234", roh));
    std::string eingabe = "5";
    EXPECT_FALSE(p.EingabeUebernehmen(eingabe, roh));
    // RohwertAusText refused without a word; the one message comes from EingabeUebernehmen.
    ASSERT_EQ(meldungen.size(), 1u);
    std::string bereich;
    p.WertebereichText(bereich);
    EXPECT_EQ(bereich, "Wertebereich: 0 .. 65535 V");
}

TEST_F(ParamInfo, RangeTextFollowsTheValueRule) {
    std::string text;
    Beschreibung(dtBYTE, 0.1, 0).WertebereichText(text);
    EXPECT_EQ(text, "Wertebereich: 0 .. 25,5 V");
    // A negative multiplier swaps the ends: raw 127 gives -254 - 1 = -255 and raw -128 gives 256 -
    // 1 = 255, and the smaller one is printed first.
    Beschreibung(dtINT8, -2, 1).WertebereichText(text);
    EXPECT_EQ(text, "Wertebereich: -255 .. 255 V");
    // Limits are already in displayed units, so the multiplier 0.1 is not applied to them.
    Beschreibung(dtINT16, 0.1, 0, -5, 5).WertebereichText(text);
    EXPECT_EQ(text, "Wertebereich: -5 .. 5 V");
    Beschreibung(dtSTRING, 1, 0).WertebereichText(text);
    EXPECT_EQ(text, "Undefinierter Wertebereich!");
}

TEST_F(ParamInfo, TypedInput) {
    const TObj_ParamInfo p = Beschreibung(dtBYTE, 0.1, 0, 0, 20);
    uint8_t roh[4] = {0, 0, 0, 0};
    // Blank input is refused silently, without a message box.
    std::string eingabe = "   ";
    EXPECT_FALSE(p.EingabeUebernehmen(eingabe, roh));
    EXPECT_TRUE(meldungen.empty());

    // 12,34 is raw 123.4, stored as 123. The input text is then rewritten to 12,3, so the user
    // sees the value that was really taken.
    eingabe = "12,34";
    EXPECT_TRUE(p.EingabeUebernehmen(eingabe, roh));
    EXPECT_EQ(roh[0], 123);
    EXPECT_EQ(eingabe, "12,3");

    // Raw 210 would fit into a byte; it is the upper limit of 20 that refuses it.
    eingabe = "21";
    EXPECT_FALSE(p.EingabeUebernehmen(eingabe, roh));
    ASSERT_EQ(meldungen.size(), 1u);
    // The literal is split after \xDF because a hex escape takes in as many hex digits as follow,
    // and the "e" of the next word is one.
    EXPECT_EQ(meldungen[0].Text,
              "Der eingegebene Wert liegt au\xDF" "erhalb des zul\xE4ssigen Wertebereichs!\nWertebereich: 0 .. 20 V!");

    const TObj_ParamInfo w = Beschreibung(dtWORD, 0.5, 0);
    // 40000 divided by 0.5 is 80000, beyond the 65535 of a WORD. The message shows that
    // calculation as a multiplication by 2.
    eingabe = "40000";
    EXPECT_FALSE(w.EingabeUebernehmen(eingabe, roh));
    ASSERT_EQ(meldungen.size(), 2u);
    EXPECT_EQ(meldungen[1].Text,
              "\"40000 *2\" ist kein g\xFCltiger, vorzeichenloser 2 Byte Integer-Wert!\nDer Wertebereich liegt zwichen 0 und "
              "65535!");
    // Still the value accepted from 12,34: neither refusal stored anything.
    EXPECT_EQ(roh[0], 123);
}

TEST_F(ParamInfo, AllowedCharacters) {
    // Asked for at run time, since the separator is a setting and need not be a comma.
    const char trenner = DezimaltrennzeichenLesen();
    TObj_ParamInfo b = Beschreibung(dtBYTE, 0.1, 0);
    b.ErlaubteZeichenSetzen();
    EXPECT_TRUE(b.ErlaubteZeichen.test(static_cast<uint8_t>(trenner)));
    // Character 8 is the backspace; without it a filtered input field could not be corrected.
    EXPECT_TRUE(b.ErlaubteZeichen.test(8));
    EXPECT_TRUE(b.ErlaubteZeichen.test('7'));
    b.MULTIPLIKATOR = 1;
    // The set does not follow the fields by itself and has to be rebuilt after a change. With a
    // whole multiplier the separator drops out again.
    b.ErlaubteZeichenSetzen();
    EXPECT_FALSE(b.ErlaubteZeichen.test(static_cast<uint8_t>(trenner)));
    TObj_ParamInfo i = Beschreibung(dtINT16, 1, 0, 0, 10);
    i.ErlaubteZeichenSetzen();
    // The signed type alone does not admit a minus sign. With limits 0..10 it is barred, and a
    // lower limit of -5 lets it in.
    EXPECT_FALSE(i.ErlaubteZeichen.test('-'));
    i.UNTER_GRENZE = -5;
    i.ErlaubteZeichenSetzen();
    EXPECT_TRUE(i.ErlaubteZeichen.test('-'));
    TObj_ParamInfo kopie;
    kopie.ErlaubteZeichen.set('x');
    // Kopieren takes the description but leaves the target's own character set alone: 'x' survives
    // and the '-' of the source does not arrive.
    kopie.Kopieren(i);
    EXPECT_TRUE(kopie.ErlaubteZeichen.test('x'));
    EXPECT_FALSE(kopie.ErlaubteZeichen.test('-'));
    EXPECT_EQ(kopie.TYP, dtINT16);
    i.VERARBEITUNGSTYP = 7;
    EXPECT_EQ(i.FesterWert(), 2);
}

TEST_F(ParamInfo, EnteringAsChannel) {
    auto k = std::make_unique<TKonfiguration>();
    std::memset(k.get(), 0, sizeof *k);
    TObj_ParamInfo p = Beschreibung(dtWORD, 1, 0);
    p.Geraetecode = 10;
    p.ID = 400;
    p.MIN_VERSION = 100;
    p.SWNO = 5;
    p.OFFSET = 2;
    p.Art = 254;
    p.Busadresse = 7;
    p.Name = std::string(30, 'N');
    // Channels are numbered from 1. The marker is set before the entry to show that filling a
    // channel leaves its reserved bytes as they were.
    k->Kanaele.nr(1).Reserviert[0] = 0x5A;
    ASSERT_TRUE(p.AlsKanalEintragen(*k));
    ASSERT_EQ(k->Kanaele.anzahl(), 1u);
    const TKanal& kanal = k->Kanaele.nr(1);
    EXPECT_EQ(kanal.BusAdr, 7);
    EXPECT_EQ(kanal.KRQNr, 254);
    // The name of 30 characters is cut to the 25 a channel keeps.
    EXPECT_EQ(kanal.Name.str(), std::string(25, 'N'));
    EXPECT_EQ(kanal.Kanal.get(), 5);
    EXPECT_EQ(kanal.Offs.get(), 2);
    EXPECT_EQ(kanal.CSV_ID.get(), 10);
    EXPECT_EQ(kanal.ID.get(), 400);
    EXPECT_EQ(kanal.Version.get(), 100);
    EXPECT_EQ(kanal.Reserviert[0], 0x5A);

    // Entering the same parameter again updates its channel instead of adding a second one.
    p.Name = "Neu";
    ASSERT_TRUE(p.AlsKanalEintragen(*k));
    EXPECT_EQ(k->Kanaele.anzahl(), 1u);
    EXPECT_EQ(k->Kanaele.nr(1).Name.str(), "Neu");

    p.OFFSET = 4;
    // 70000 is more than 16 bits can hold, so the entry is refused and the count stays at 1.
    p.ID = 70000;
    EXPECT_FALSE(p.AlsKanalEintragen(*k));
    EXPECT_EQ(k->Kanaele.anzahl(), 1u);

    // Raises the count to a full table without filling it. The ID is put back to a valid one, so
    // that the missing room is the only reason left to refuse.
    k->Kanaele.Anzahl = 250;
    p.ID = 400;
    EXPECT_FALSE(p.AlsKanalEintragen(*k));
    EXPECT_EQ(k->Kanaele.anzahl(), 250u);
}

TEST_F(ParamInfo, CsvFileUsesTheLoadedLists) {
    ParamInfoListen.push_back(std::make_unique<Tobj_ParaminfoList>(ProgramFolder(), "KRP7701.CSV"));
    const TObj_ParamInfo* verzoegerung = ParamInfoSuchen(10, 400, 100);
    ASSERT_NE(verzoegerung, nullptr);
    // The CSV code's lookup must come to the same parameter as ParamInfoSuchen with the same three
    // keys, which softwire number and offset confirm.
    const ParameterDescription* d = FindParameterDescription(10, 400, 100);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Softwire(), verzoegerung->SWNO);
    EXPECT_EQ(d->Offset(), verzoegerung->OFFSET);
    uint8_t roh[4];
    Roh(123, roh);
    EXPECT_EQ(d->ValueText(roh), "12,3");
    uint8_t zurueck[4] = {0, 0, 0, 0};
    EXPECT_TRUE(d->RawFromText("12,3", zurueck));
    EXPECT_EQ(Wort(zurueck), 123u);

    auto k = std::make_unique<TKonfiguration>();
    std::memset(k.get(), 0, sizeof *k);
    TObj_ParamInfo kopie;
    kopie.Kopieren(*verzoegerung);
    kopie.Busadresse = 3;
    ASSERT_TRUE(kopie.AlsKanalEintragen(*k));
    TGruppe& g = k->Gruppen.nr(1);
    g.Name.set("G");
    g.Anzahl = 1;
    // Refers to the channel entered above by its number, counted from 1, whereas Eintraege is
    // indexed from 0.
    g.Eintraege[0].Kanal = 1;
    g.Eintraege[0].Laenge = 2;
    g.Eintraege[0].setWertAlsInt32(456);
    k->Gruppen.Anzahl = 1;
    krbsw_test::TempDir dir;
    const std::string datei = dir.file("P.CSV");
    ASSERT_TRUE(CsvKonfigurationSchreiben(datei, *k));
    const auto bytes = krbsw_test::readFile(datei);
    // The file holds the displayed value, not the raw one: 456 appears as 45,6, and reading it
    // back needs the same description to return to 456.
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("45,6"), std::string::npos);
    auto gelesen = std::make_unique<TKonfiguration>();
    ASSERT_TRUE(CsvKonfigurationLesen(datei, *gelesen));
    EXPECT_EQ(gelesen->Gruppen.nr(1).Eintraege[0].wertAlsInt32(), 456);

    // Destroys the entries, so verzoegerung must not be used from here on. The CSV lookup then
    // finds nothing, as it depends on this list.
    ParamInfoListen.clear();
    EXPECT_EQ(FindParameterDescription(10, 400, 100), nullptr);
}

}  // namespace
