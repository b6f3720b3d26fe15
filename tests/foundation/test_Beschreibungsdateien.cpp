// The description files shipped in data/: every file loads, every parameter the program addresses by
// number resolves for the firmware versions it supports, and no two parameters share device memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "obj_TCSV_KRBPARAM.h"
#include "test_support.h"

namespace {

// Serves the recognition check, which needs a full path; laden passes an empty folder and the bare
// file name instead.
std::string ordner() { return krbsw_test::programFolder().string(); }

// Parameter number and the number of elements the program addresses (0: the whole parameter only).
struct Verwendung {
    int32_t id;
    // Used twice in the check of the controller table: as the least number of elements the
    // description must list, and as the element number whose address must be computable.
    uint16_t elemente;
    uint16_t abVersion;  // first firmware version that has the parameter with these elements
};

// A parameter that gained elements has two rows, and from the later version on both apply.
// Parameter 171 needs at least 5 elements at version 209; at 210 the rows {171, 5, 0} and {171, 8,
// 210} are both checked, so 8 decide.
const std::vector<Verwendung> kController = {
    {21, 0, 0},   {30, 0, 0},   {40, 0, 0},   {42, 0, 0},   {50, 7, 0},   {60, 0, 0},   {61, 0, 0},
    {62, 0, 0},   {80, 0, 0},   {81, 0, 0},   {82, 0, 0},   {83, 0, 0},   {84, 0, 0},   {85, 0, 0},
    {86, 0, 0},   {87, 0, 0},   {88, 0, 0},   {90, 0, 0},   {100, 0, 0},  {101, 0, 0},  {103, 0, 0},
    {104, 0, 0},  {105, 0, 0},  {130, 1, 0},  {130, 3, 211}, {140, 1, 0}, {140, 3, 211}, {150, 0, 0},
    {151, 0, 0},  {160, 0, 0},  {161, 0, 0},  {162, 0, 0},  {170, 0, 0},  {171, 5, 0},  {171, 8, 210},
    {200, 0, 0},  {201, 0, 0},  {202, 3, 0},  {210, 0, 0},  {211, 0, 0},  {212, 0, 0},  {213, 0, 0},
    {214, 0, 0},  {215, 0, 0},  {216, 1, 0},  {220, 0, 0},  {221, 0, 0},  {222, 1, 0},  {232, 7, 0},
    {240, 0, 0},  {241, 8, 0},  {250, 0, 0},  {251, 0, 0},  {252, 0, 0},  {253, 0, 0},  {254, 0, 0},
    {255, 0, 0},  {300, 0, 214}, {301, 5, 214}, {305, 0, 214}, {306, 0, 214},
};

// Firmware versions of the controller the program works with (2.00 and later).
const std::vector<uint16_t> kVersionen = {200, 209, 210, 211, 213, 214, 250, 999};

// The head is read before the table. The checks are EXPECTs, so a failed load is reported and the
// table still returned; callers never get a null pointer. A single rejected row counts as a
// failure.
std::unique_ptr<TCSV_KRBParam> laden(const std::string& name) {
    auto t = std::make_unique<TCSV_KRBParam>("", name);
    EXPECT_TRUE(t->KopfLesen()) << name;
    EXPECT_TRUE(t->TabelleLaden()) << name;
    EXPECT_EQ(t->AbgewieseneZeilen(), 0) << name;
    return t;
}

// Leaves its result in t.Struktur, which the callers read afterwards, so it is meaningful only
// after a true return and until the next selection. The selection keys stay set in t.
bool struktur(TCSV_KRBParam& t, int32_t id, uint16_t version) {
    t.ID = id;
    t.SUB_ID = 0;
    t.Version = version;
    return t.StrukturLesen();
}

// Every parameter row (SUB_ID 0) of a table.
std::set<int32_t> parameterNummern(TCSV_KRBParam& t) {
    // A set, because a parameter may have several rows for different firmware versions and must be
    // examined once.
    std::set<int32_t> ids;
    TMemTable& m = t.Tabelle();
    // An active filter would hide rows from the walk below. It stays off after the return.
    m.SetFiltered(false);
    // rfind(x, 0) != 0 means "does not start with x", so types beginning with ERRTXT or TYP1 are
    // left out.
    for (bool da = m.FindFirst(); da; da = m.FindNext())
        if (m.FieldByName("SUB_ID").AsInteger() == 0 && m.FieldByName("TYP").AsString().rfind("ERRTXT", 0) != 0 &&
            m.FieldByName("TYP").AsString().rfind("TYP1", 0) != 0)
            ids.insert(m.FieldByName("ID").AsInteger());
    return ids;
}

// No two parameters of one table share a byte of device memory at the given version. A block
// parameter occupies BLOCK_ANZAHL + 1 blocks, since an index equal to BLOCK_ANZAHL is accepted.
void keineUeberschneidung(TCSV_KRBParam& t, uint16_t version) {
    // Each occupied range is entered as two events: its start with the positive id and its end,
    // one past the last byte, with the negated id. Parameter 21 with 25 bytes at offset 0 gives
    // (0, 21) and (25, -21).
    std::map<uint32_t, std::vector<std::pair<uint32_t, int32_t>>> belegt;  // softwire -> (byte, id)
    for (int32_t id : parameterNummern(t)) {
        // The numbers come from rows of all versions, so a parameter without a row for this
        // version is passed over here.
        if (!struktur(t, id, version)) continue;
        const TDatenblockStruktur s = t.Struktur;
        // With a BLOCK_OFFS of 16 and a BLOCK_ANZAHL of 249 the parameter covers 250 * 16 = 4000
        // bytes. If either is 0 it is one block of its own length.
        const uint32_t bloecke = s.BLOCK_OFFS > 0 && s.BLOCK_ANZAHL > 0 ? s.BLOCK_ANZAHL + 1u : 1u;
        const uint32_t blockLaenge = s.BLOCK_OFFS > 0 && s.BLOCK_ANZAHL > 0 ? s.BLOCK_OFFS : s.LAENGE;
        // A block longer than the step to the next one would run into its successor. The events
        // below could not show that, since all blocks of a parameter are entered as one range.
        EXPECT_LE(s.LAENGE, blockLaenge) << t.Dateiname << " " << id;
        for (const TDatenStruktur& e : s.Elemente) EXPECT_LE(e.OFFSET + e.LAENGE, s.LAENGE) << t.Dateiname << " " << id;
        const uint32_t softwires = s.ANZAHL_SWNo > 0 ? s.ANZAHL_SWNo : 1u;
        for (uint32_t k = 0; k < softwires; ++k) {
            // Computed in 32 bits, so a number beyond 65535 is caught by the next check instead of
            // wrapping round to a low softwire.
            const uint32_t sw = s.SWNO + k * s.OFFS_SWNo;
            EXPECT_LE(sw, 65535u);
            // The end is exclusive, so 65536 is still allowed: the last byte used is then 65535.
            EXPECT_LE(s.OFFSET + bloecke * blockLaenge, 65536u) << t.Dateiname << " " << id;
            belegt[sw].push_back({s.OFFSET, id});
            belegt[sw].push_back({s.OFFSET + bloecke * blockLaenge, -id});
        }
    }
    for (auto& [sw, grenzen] : belegt) {
        // For neighbours the order at equal offsets decides: with (25, -21) before (25, 30) the
        // count goes 1, 0, 1. The other way round it would reach 2 and report an overlap that does
        // not exist.
        std::sort(grenzen.begin(), grenzen.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second < b.second;  // ends before starts
        });
        // Number of ranges open at the current offset. A second start before the first end raises
        // it to 2, which is the overlap.
        int offen = 0;
        for (const auto& [byte, id] : grenzen) {
            offen += id > 0 ? 1 : -1;
            EXPECT_LE(offen, 1) << t.Dateiname << ": parameter " << id << " overlaps in softwire " << sw
                                << " at offset " << byte << " (version " << version << ")";
        }
    }
}

TEST(Beschreibungsdateien, AllShippedFilesLoadAndAreRecognised) {
    for (const char* name : {"KRB7701.CSV", "KRP7701.CSV", "KRQ7701.CSV", "KRX7700.CSV", "KRY7701.CSV", "KRV7702.CSV"}) {
        EXPECT_TRUE(IstBeschreibungsdatei(ordner() + "/" + name)) << name;
        auto t = laden(name);
        EXPECT_GT(t->Tabelle().RecordCount(), 0) << name;
        EXPECT_GT(t->Texttabelle().Tabelle().RecordCount(), 0) << name;
        EXPECT_EQ(t->Texttabelle().AbgewieseneZeilen(), 0) << name;
        // The device name held by the table must be the file name without its extension.
        EXPECT_EQ(t->GERAET + ".CSV", name);
        for (uint16_t v : kVersionen) keineUeberschneidung(*t, v);
    }
}

TEST(Beschreibungsdateien, EveryControllerParameterResolves) {
    auto krb = laden("KRB7701.CSV");
    for (uint16_t version : kVersionen) {
        for (const Verwendung& p : kController) {
            if (version < p.abVersion) continue;
            // ASSERT, because the checks that follow read the structure this call fills.
            ASSERT_TRUE(struktur(*krb, p.id, version)) << "parameter " << p.id << " version " << version;
            EXPECT_NE(krb->Struktur.TYP, dtUnbekannt) << p.id;
            EXPECT_GT(krb->Struktur.LAENGE, 0) << p.id;
            if (p.elemente > 0) {
                EXPECT_GE(krb->Struktur.Elementanzahl, p.elemente) << p.id << " " << version;
            }
            uint16_t sw = 0, off = 0;
            EXPECT_TRUE(krb->AdresseBerechnen(0, 0, p.elemente, sw, off)) << p.id;
        }
    }
}

// Tests the versions on both sides of each change: 209 and 210, 210 and 211, 213 and 214. A row
// with a wrong version limit fails on one side.
TEST(Beschreibungsdateien, ControllerRowsDifferByFirmware) {
    auto krb = laden("KRB7701.CSV");
    ASSERT_TRUE(struktur(*krb, 171, 209));
    EXPECT_EQ(krb->Struktur.Elementanzahl, 5);
    ASSERT_TRUE(struktur(*krb, 171, 210));
    EXPECT_EQ(krb->Struktur.Elementanzahl, 8);
    ASSERT_TRUE(struktur(*krb, 130, 210));
    EXPECT_EQ(krb->Struktur.Elementanzahl, 1);
    ASSERT_TRUE(struktur(*krb, 130, 211));
    EXPECT_EQ(krb->Struktur.Elementanzahl, 3);
    EXPECT_FALSE(struktur(*krb, 305, 213));  // older controllers do not know the job parameters
    EXPECT_TRUE(struktur(*krb, 305, 214));
    // The clock synchronisation order carries the UTC difference in the byte after element 5.
    ASSERT_TRUE(struktur(*krb, 301, 214));
    // Elemente counts from 0, so index 4 is element 5. If it lies at offset 4, bytes 4 and 5 must
    // both belong to the parameter, which takes a length of at least 6.
    EXPECT_GE(krb->Struktur.LAENGE, krb->Struktur.Elemente[4].OFFSET + 2);
}

TEST(Beschreibungsdateien, TablesAndBlocksCoverTheProgramsLimits) {
    auto krb = laden("KRB7701.CSV");
    // Block and softwire are indices from 0, so the largest allowed count appears less one:
    // channel 250 is block 249, and entry 30 of group 300 is block 29, softwire 299.
    struct Grenze {
        int32_t id;
        uint16_t block;
        uint16_t softwire;
    };
    // Channels 250, groups 300 of 30 entries, operations 300 of 20 groups, day programs 100 of 100
    // operations, exception days 365, channel positions 250.
    for (const Grenze& g : std::vector<Grenze>{{171, 249, 0}, {202, 29, 299}, {216, 19, 299}, {222, 99, 99},
                                               {241, 364, 0}, {130, 249, 0}, {140, 249, 0}, {200, 0, 299},
                                               {210, 0, 299}, {220, 0, 99}}) {
        ASSERT_TRUE(struktur(*krb, g.id, 250)) << g.id;
        uint16_t sw = 0, off = 0;
        EXPECT_TRUE(krb->AdresseBerechnen(g.block, g.softwire, 0, sw, off)) << g.id;
        EXPECT_LE(g.softwire, krb->Struktur.ANZAHL_SWNo) << g.id;
    }
}

TEST(Beschreibungsdateien, ControllerAgreesWithTheRawIdentificationReads) {
    // The program also reads these places without the description (identification jobs, bus address
    // change through the identification); the description must point at the same bytes.
    auto krb = laden("KRB7701.CSV");
    struct Ort {
        int32_t id;
        uint16_t sw, off, laenge;
    };
    // Parameter 42, for example, must begin in softwire 4 at offset 3 and be 19 bytes long, thus
    // bytes 3 to 21.
    for (const Ort& o : std::vector<Ort>{{21, 2, 0, 25}, {42, 4, 3, 19}, {40, 4, 0, 1}, {62, 17, 18, 6}}) {
        ASSERT_TRUE(struktur(*krb, o.id, 250));
        EXPECT_EQ(krb->Struktur.SWNO, o.sw) << o.id;
        EXPECT_EQ(krb->Struktur.OFFSET, o.off) << o.id;
        EXPECT_EQ(krb->Struktur.LAENGE, o.laenge) << o.id;
    }
}

TEST(Beschreibungsdateien, SlaveParametersResolve) {
    auto krp = laden("KRP7701.CSV");
    for (int32_t id : {121, 128, 311, 312, 313, 314, 315, 316, 317, 318}) {
        ASSERT_TRUE(struktur(*krp, id, 100)) << id;
        uint16_t sw = 0, off = 0;
        // Parameters above 300 must also be addressable at softwire index 15, the others at index
        // 0.
        EXPECT_TRUE(krp->AdresseBerechnen(0, id > 300 ? 15 : 0, 0, sw, off));
    }
    // Refers to the last parameter of the loop, 318, whose structure is still selected.
    EXPECT_EQ(krp->Struktur.TYP, dtSTRING);
    auto krq = laden("KRQ7701.CSV");
    for (int32_t id = 101; id <= 108; ++id) ASSERT_TRUE(struktur(*krq, id, 100)) << id;
}

TEST(Beschreibungsdateien, ProgrammableParametersHaveTextsAndScaling) {
    for (const char* name : {"KRB7701.CSV", "KRP7701.CSV", "KRQ7701.CSV", "KRX7700.CSV", "KRY7701.CSV", "KRV7702.CSV"}) {
        auto t = laden(name);
        ASSERT_TRUE(t->ProgrammierbareLesen()) << name;
        for (const TProgrammierbarerParameter& p : t->Programmierbare) {
            // The keys are set directly, since struktur would force SUB_ID to 0 and these entries
            // carry their own. Each is read at the lowest version it is valid for.
            t->ID = p.ID;
            t->SUB_ID = p.SUB_ID;
            t->Version = p.MIN_VERSION;
            ASSERT_TRUE(t->EintragLesen()) << name << " " << p.ID;
            std::string lang;
            EXPECT_TRUE(t->LangText(lang)) << name << " " << p.ID;
            EXPECT_FALSE(lang.empty());
            // A factor of 0 would turn every value into the same number.
            EXPECT_NE(t->MULTIPLIKATOR, 0.0) << name << " " << p.ID;
            EXPECT_EQ(t->SUMMAND, 0.0) << name << " " << p.ID;
            const std::set<int> bekannt = {dtBYTE, dtWORD, dtLWORD, dtINT8, dtINT16, dtINT32, dtSINGLE};
            // Entries with the command bit are judged by their length, 7 or 4 bytes; the rest must
            // have one of the plain number types above.
            if (t->VERARBEITUNGSTYP & VerarbeitungKommando) {
                EXPECT_TRUE(t->LAENGE == 7 || t->LAENGE == 4) << name << " " << p.ID;
            } else {
                EXPECT_TRUE(bekannt.count(t->TYP)) << name << " " << p.ID;
            }
        }
    }
}

TEST(Beschreibungsdateien, EventRowsHaveHintTexts) {
    auto krb = laden("KRB7701.CSV");
    int ereignisse = 0;
    for (int32_t id = 1000; id < 1100; ++id) {
        krb->ID = id;
        krb->SUB_ID = 0;
        krb->Version = 250;
        // Gaps in the number range are allowed; the count at the end keeps the test from passing
        // when no event row is found.
        if (!krb->EintragLesen()) continue;
        ++ereignisse;
        // The two comparisons rely on the order of the type constants, with the text types lying
        // between dtERRTXT01 and dtTYP13.
        EXPECT_GE(krb->TYP, dtERRTXT01);
        EXPECT_LE(krb->TYP, dtTYP13);
        std::string text;
        EXPECT_TRUE(krb->HinweisText(text)) << id;
    }
    EXPECT_GE(ereignisse, 6);
}

}  // namespace
