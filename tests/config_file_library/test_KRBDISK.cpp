/*
 * Exercises saving and loading of the KRB configuration record through Save_KRB and load_KRB,
 * comparing records and files byte by byte. The fixture routes the library's messages into one
 * global list, so a test can check the result, the record and the exact message together. Records
 * start as seeded random bytes, which makes a byte written by mistake, or left unwritten, show up
 * in the comparison. Files of the two older versions are built by hand at fixed offsets, and the
 * migrated record is compared with an expectation that changes just the fields the migration
 * writes. Failure tests also check that the caller's record and the old file stay as they were.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "KRBDISK.h"
#include "test_support.h"

namespace fs = std::filesystem;
using krbsw_test::readFile;
using krbsw_test::TempDir;
using krbsw_test::writeFile;

namespace {

// ---------------------------------------------------------------------------------------------
// Message capture
// ---------------------------------------------------------------------------------------------

std::vector<std::pair<int, std::string>> g_meldungen;

// The sink is a plain function pointer without a context argument, so the messages have to land in
// a global. The text is copied into a std::string and does not depend on how long the library's
// pointer stays valid.
void sammeln(int kind, const char* text) { g_meldungen.emplace_back(kind, text); }

class KrbdiskTest : public ::testing::Test {
protected:
    // The list outlives a single test, so it is emptied before the sink is set. Tests that run
    // several cases in one loop clear it again themselves, because they expect an exact number of
    // messages per case.
    void SetUp() override {
        g_meldungen.clear();
        KRBDISK_SetMessageSink(&sammeln);
    }
    // A null sink puts the library back to writing its messages to standard error, so later tests
    // do not feed this list.
    void TearDown() override { KRBDISK_SetMessageSink(nullptr); }

    // GoogleTest builds a new fixture object for each test, so the tests do not share this member.
    // Several tests count or list the folder's entries and rely on finding just the files they
    // made themselves.
    TempDir dir;
};

// The two halves of the refusal text go around the file name. They are Windows-1252 (\xFC is ü)
// and use \r as the line break, and the tests compare them byte by byte, so neither may be changed
// to UTF-8 or to \n.
const std::string kNichtKonfig1 = "Die Datei ";
const std::string kNichtKonfig2 =
    " kann nicht geladen werden!\rEntweder wurde sie mit einer fr\xFC" "heren Version von KRBSW erzeugt, oder es "
    "handelt sich nicht um eine KRB-Konfigurationsdatei!";

std::string nichtKonfig(const std::string& name) { return kNichtKonfig1 + name + kNichtKonfig2; }
// The text for a header with five digits above "00003". Other unknown headers get the text of
// nichtKonfig instead.
std::string neuereVersion(const std::string& name) {
    return "Die Datei " + name + " kann nicht geladen werden!\rSie wurde mit einer neueren Version von KRBSW erzeugt!";
}

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------

std::unique_ptr<TKonfiguration> musterDatensatz(uint32_t seed) {
    // Fills the whole record, reserved bytes and unused table entries included. The output of
    // std::mt19937 is fixed by the C++ standard, so the same seed gives the same record again, and
    // a test can rebuild a record for comparison instead of keeping a copy. Counts and length
    // bytes are random too, so such a record is not valid until a test sets or loads them.
    auto k = std::make_unique<TKonfiguration>();
    std::mt19937 rng(seed);
    auto* p = reinterpret_cast<uint8_t*>(k.get());
    for (std::size_t i = 0; i < sizeof(TKonfiguration); ++i) p[i] = static_cast<uint8_t>(rng());
    return k;
}

// Comparing these bytes is stricter than comparing fields: it covers reserved bytes, characters
// behind the end of a name and table entries above the count.
std::vector<uint8_t> alsBytes(const TKonfiguration& k) {
    const auto* p = reinterpret_cast<const uint8_t*>(&k);
    return std::vector<uint8_t>(p, p + sizeof(TKonfiguration));
}

// Every table at capacity, every name at full capacity with umlauts; random bytes everywhere else.
std::unique_ptr<TKonfiguration> vollerDatensatz() {
    auto k = musterDatensatz(7);
    const std::string umlaute = "\xC4\xD6\xDC\xE4\xF6\xFC\xDF";  // ÄÖÜäöüß
    // Pads or cuts to exactly n characters, with the number i keeping the names apart. name(25, 1)
    // is the seven umlauts, "1" and 17 times x, so the length byte stands at its limit of 25.
    auto name = [&](std::size_t n, std::size_t i) {
        std::string s = umlaute + std::to_string(i);
        while (s.size() < n) s += 'x';
        return s.substr(0, n);
    };
    // The table entries are addressed from 1 through nr(), which is why these loops run from 1 up
    // to and including the maximum.
    k->Kanaele.Anzahl = MaxKanaele;
    for (std::size_t i = 1; i <= MaxKanaele; ++i) k->Kanaele.nr(i).Name.set(name(25, i));
    k->Gruppen.Anzahl = MaxGruppen;
    for (std::size_t i = 1; i <= MaxGruppen; ++i) {
        TGruppe& g = k->Gruppen.nr(i);
        g.Name.set(name(30, i));
        g.Anzahl = 30;
        // Gives value lengths from 0 to 4: entry 4 gets 4, entry 5 gets 0. Longer lengths have a
        // test of their own below.
        for (std::size_t e = 1; e <= 30; ++e) g.nr(e).Laenge = static_cast<uint8_t>(e % 5);
    }
    k->Schaltvorgaenge.Anzahl = MaxSchaltvorgaenge;
    for (std::size_t i = 1; i <= MaxSchaltvorgaenge; ++i) {
        k->Schaltvorgaenge.nr(i).Name.set(name(40, i));
        k->Schaltvorgaenge.nr(i).Anzahl = 20;
    }
    k->Tagesprogramme.Anzahl = MaxTagesprogramme;
    for (std::size_t i = 1; i <= MaxTagesprogramme; ++i) {
        k->Tagesprogramme.nr(i).Name.set(name(30, i));
        k->Tagesprogramme.nr(i).Anzahl = 100;
    }
    k->Wochenprogramme.Anzahl = MaxWochenprogramme;
    k->Ausnahmetage.Anzahl = MaxAusnahmetage;
    for (std::size_t i = 1; i <= MaxAusnahmetage; ++i) k->Ausnahmetage.nr(i).Text.set(name(30, i));
    // The version header is still random here. Save_KRB stamps it when it succeeds; a test that
    // builds file bytes without saving has to set it itself.
    return k;
}

// ---------------------------------------------------------------------------------------------
// Saving and loading version "00003"
// ---------------------------------------------------------------------------------------------

TEST_F(KrbdiskTest, FullRecordRoundTripsByteForByte) {
    auto original = vollerDatensatz();
    const std::string datei = dir.file("voll.KRB");
    ASSERT_TRUE(Save_KRB(datei.c_str(), original.get()));
    // The caller's record carries the current header after saving.
    EXPECT_EQ(original->Versionskopf.str(), "00003");

    const auto inhalt = readFile(datei);
    EXPECT_EQ(inhalt, alsBytes(*original));

    // The target is filled from another seed, so a byte that load_KRB failed to write would differ
    // from the original.
    auto geladen = musterDatensatz(99);
    ASSERT_TRUE(load_KRB(datei.c_str(), geladen.get()));
    EXPECT_EQ(alsBytes(*geladen), alsBytes(*original));
    EXPECT_TRUE(g_meldungen.empty());
}

TEST_F(KrbdiskTest, ClearedRecordGivesTheDocumentedFile) {
    // The record starts random, so the values checked below must come from KonfigurationLeeren and
    // cannot be zeros left over from a fresh allocation.
    auto k = musterDatensatz(3);
    KonfigurationLeeren(*k, true);
    const std::string datei = dir.file("leer.KRB");
    ASSERT_TRUE(Save_KRB(datei.c_str(), k.get()));
    const auto inhalt = readFile(datei);
    ASSERT_EQ(inhalt.size(), 213556u);
    EXPECT_EQ(std::string(inhalt.begin(), inhalt.begin() + 6), std::string("\x05" "00003"));
    // Counts are stored as 16-bit words with the low byte first. The offsets below are the counts
    // of channels, groups, switching operations, day programs, week programs and exception days; a
    // cleared record still has one week program.
    auto word = [&](std::size_t at) { return inhalt[at] | (inhalt[at + 1] << 8); };
    EXPECT_EQ(word(1006), 0);
    EXPECT_EQ(word(13520), 0);
    EXPECT_EQ(word(135034), 0);
    EXPECT_EQ(word(166248), 0);
    EXPECT_EQ(word(190762), 1);
    EXPECT_EQ(word(190912), 0);
    // First group entry: channel 0, value length 1, value 1 0 0 0.
    const std::size_t eintrag = 13522 + 33;
    // The group table starts at 13522, and its first entry lies 33 bytes into a group: 31 bytes of
    // name (length byte and 30 characters) plus the 2-byte count.
    EXPECT_EQ(std::vector<uint8_t>(inhalt.begin() + eintrag, inhalt.begin() + eintrag + 6),
              (std::vector<uint8_t>{0, 1, 1, 0, 0, 0}));
    // First switching operation: time 0.5, profile 255.
    double zeit;
    // The time lies at the odd offset 135036 + 41 = 135077, so it is copied out; reading it
    // through a double pointer would be a misaligned access.
    std::memcpy(&zeit, &inhalt[135036 + 41], 8);
    EXPECT_EQ(zeit, 0.5);
    EXPECT_EQ(inhalt[135036 + 49], 255);
    // First exception day: day program 1, flag 0.
    EXPECT_EQ(word(190914 + 47), 1);
    EXPECT_EQ(inhalt[190914 + 49], 0);
}

TEST_F(KrbdiskTest, EmptyNameMeansDefaultFileInProgramFolder) {
    TempDir home;
    // Points the program folder at a temporary one, so that the default file does not end up
    // beside the test program. An empty name on saving and a null pointer on loading must both
    // lead to the same DEFAULT.KRB.
    krbsw_test::ScopedEnv env("KRBSW_HOME", home.path().string() + "/");
    auto k = musterDatensatz(4);
    KonfigurationLeeren(*k, true);
    k->Kanaele.Anzahl = 1;
    k->Kanaele.nr(1).Name.set("Tor");
    ASSERT_TRUE(Save_KRB("", k.get()));
    EXPECT_TRUE(fs::exists(home.path() / "DEFAULT.KRB"));

    auto geladen = musterDatensatz(5);
    ASSERT_TRUE(load_KRB(nullptr, geladen.get()));
    EXPECT_EQ(alsBytes(*geladen), alsBytes(*k));

    // An existing default file in another case is the one that is used.
    fs::rename(home.path() / "DEFAULT.KRB", home.path() / "default.krb");
    // A new random target is needed, since the record loaded before already holds the right bytes
    // and would hide a load that did nothing.
    auto nochmal = musterDatensatz(6);
    ASSERT_TRUE(load_KRB("", nochmal.get()));
    EXPECT_EQ(alsBytes(*nochmal), alsBytes(*k));
}

TEST_F(KrbdiskTest, BytesBehindTheRecordAreIgnored) {
    auto k = vollerDatensatz();
    const std::string datei = dir.file("lang.KRB");
    ASSERT_TRUE(Save_KRB(datei.c_str(), k.get()));
    auto inhalt = readFile(datei);
    // Makes the file 214556 bytes long, 1000 more than the 213556 bytes of the record.
    inhalt.insert(inhalt.end(), 1000, 0xFF);
    writeFile(datei, inhalt);
    auto geladen = musterDatensatz(1);
    ASSERT_TRUE(load_KRB(datei.c_str(), geladen.get()));
    EXPECT_EQ(alsBytes(*geladen), alsBytes(*k));
}

TEST_F(KrbdiskTest, ReadOnlyFileLoads) {
    auto k = vollerDatensatz();
    const std::string datei = dir.file("nurlesen.KRB");
    ASSERT_TRUE(Save_KRB(datei.c_str(), k.get()));
    // For an ordinary user this shows that loading does not ask for write access, because opening
    // the file for writing would be refused with this mode.
    ASSERT_EQ(chmod(datei.c_str(), 0444), 0);
    auto geladen = musterDatensatz(1);
    EXPECT_TRUE(load_KRB(datei.c_str(), geladen.get()));
    EXPECT_EQ(alsBytes(*geladen), alsBytes(*k));
}

TEST_F(KrbdiskTest, BackslashesSeparatePaths) {
    auto k = vollerDatensatz();
    fs::create_directories(dir.path() / "unter");
    // On Linux a backslash is an ordinary character in a file name. Without the conversion the
    // save could still succeed, but under one long name outside the subfolder, so the check below
    // looks for the file at its real place.
    const std::string mitBackslash = dir.path().string() + "\\unter\\b.KRB";
    ASSERT_TRUE(Save_KRB(mitBackslash.c_str(), k.get()));
    EXPECT_TRUE(fs::exists(dir.path() / "unter" / "b.KRB"));
}

// ---------------------------------------------------------------------------------------------
// Failures: the right message, false, and the caller's record unchanged
// ---------------------------------------------------------------------------------------------

std::vector<uint8_t> gueltigeV3Datei() {
    // Builds the image in memory and stamps the header by hand, since no Save_KRB is involved.
    // Each call gives a fresh copy, which the failure cases can damage without affecting one
    // another.
    auto k = vollerDatensatz();
    k->Versionskopf.set("00003");
    return alsBytes(*k);
}

// Stores the low byte first, as the file does: 301 is 0x012D and becomes 2D 01. There is no range
// check, so at + 1 must lie inside b.
void setzeWord(std::vector<uint8_t>& b, std::size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// One damaged file with its expected message. The contents come from a function rather than stored
// bytes, so an image of some 200 KB exists just while its case runs; lambdas without captures
// convert to this pointer type. The text also comes from a function, because the refusal texts
// contain the name of the file used.
struct Fehlerfall {
    const char* name;
    std::vector<uint8_t> (*inhalt)();
    int art;
    std::string (*text)(const std::string& datei);
};

std::string keineKonfig(const std::string& datei) { return nichtKonfig(datei); }
std::string spaeter(const std::string& datei) { return neuereVersion(datei); }
// This message does not contain the file name, so the parameter stays unnamed; it is there to fit
// the function pointer in Fehlerfall.
std::string dateiende(const std::string&) { return "Versuch hinter dem Dateiende zu lesen: Fehler beim Laden!"; }

// Counts and lengths are set one above their limit, some of them in the last table entry, so a
// check that stops early is noticed: 13522 + 405 * 299 + 31 is the count inside group 300, and
// 1008 + 50 * 249 + 2 is the name length of channel 250. The short files of versions 1 and 2 miss
// the full size by one byte (127859 of 127860, 143476 of 143477). Cases inside an entry of an
// older file first set that table's count to 1, so that the entry is in use.
const Fehlerfall kFehlerfaelle[] = {
    // Five digits of a version after "00003": a file of a later program, not a file of another kind.
    {"Version 00004", [] { auto b = gueltigeV3Datei(); b[5] = '4'; return b; }, 1, spaeter},
    {"Version 99999", [] { auto b = gueltigeV3Datei(); std::memcpy(&b[0], "\x05" "99999", 6); return b; }, 1, spaeter},
    {"Version 00000", [] { auto b = gueltigeV3Datei(); std::memcpy(&b[0], "\x05" "00000", 6); return b; }, 1, keineKonfig},
    {"fremder Kopf", [] { auto b = gueltigeV3Datei(); std::memcpy(&b[0], "\x05" "KRB04", 6); return b; }, 1, keineKonfig},
    {"Vorzeichen", [] { auto b = gueltigeV3Datei(); std::memcpy(&b[0], "\x05" "+0004", 6); return b; }, 1, keineKonfig},
    {"Kleinbuchstaben", [] { auto b = gueltigeV3Datei(); std::memcpy(&b[0], "\x05" "0000a", 6); return b; }, 1, keineKonfig},
    {"Laenge 6 spaeter", [] { auto b = gueltigeV3Datei(); std::memcpy(&b[0], "\x06" "000040", 7); return b; }, 1, keineKonfig},
    {"Laenge 6", [] { auto b = gueltigeV3Datei(); b[0] = 6; return b; }, 1, keineKonfig},
    {"Laenge 4", [] { auto b = gueltigeV3Datei(); b[0] = 4; return b; }, 1, keineKonfig},
    {"nur Kopf", [] { return std::vector<uint8_t>{5, '0', '0', '0', '0', '3'}; }, 0, dateiende},
    {"kuerzer als Kopf", [] { return std::vector<uint8_t>{5, '0', '0'}; }, 0, dateiende},
    {"leer", [] { return std::vector<uint8_t>{}; }, 0, dateiende},
    {"ein Byte zu kurz", [] { auto b = gueltigeV3Datei(); b.pop_back(); return b; }, 0, dateiende},
    {"V2 zu kurz", [] { std::vector<uint8_t> b(143476, 0); std::memcpy(&b[0], "\x05" "00002", 6); return b; }, 0, dateiende},
    {"V1 zu kurz", [] { std::vector<uint8_t> b(127859, 0); std::memcpy(&b[0], "\x05" "00001", 6); return b; }, 0, dateiende},
    {"251 Kanaele", [] { auto b = gueltigeV3Datei(); setzeWord(b, 1006, 251); return b; }, 1, keineKonfig},
    {"301 Gruppen", [] { auto b = gueltigeV3Datei(); setzeWord(b, 13520, 301); return b; }, 1, keineKonfig},
    {"31 Gruppeneintraege", [] { auto b = gueltigeV3Datei(); setzeWord(b, 13522 + 405 * 299 + 31, 31); return b; }, 1, keineKonfig},
    {"21 Gruppen im Schaltvorgang", [] { auto b = gueltigeV3Datei(); setzeWord(b, 135036 + 50, 21); return b; }, 1, keineKonfig},
    {"101 Tagesprogramme", [] { auto b = gueltigeV3Datei(); setzeWord(b, 166248, 101); return b; }, 1, keineKonfig},
    {"101 Schaltvorgaenge im Tag", [] { auto b = gueltigeV3Datei(); setzeWord(b, 166250 + 31, 101); return b; }, 1, keineKonfig},
    {"5 Wochenprogramme", [] { auto b = gueltigeV3Datei(); setzeWord(b, 190762, 5); return b; }, 1, keineKonfig},
    {"366 Ausnahmetage", [] { auto b = gueltigeV3Datei(); setzeWord(b, 190912, 366); return b; }, 1, keineKonfig},
    {"Kanalname 26", [] { auto b = gueltigeV3Datei(); b[1008 + 50 * 249 + 2] = 26; return b; }, 1, keineKonfig},
    {"Schaltvorgangsname 41", [] { auto b = gueltigeV3Datei(); b[135036] = 41; return b; }, 1, keineKonfig},
    {"Ausnahmetext 31", [] { auto b = gueltigeV3Datei(); b[190914 + 62 * 364] = 31; return b; }, 1, keineKonfig},
    {"V2 101 Kanaele", [] { std::vector<uint8_t> b(143477, 0); std::memcpy(&b[0], "\x05" "00002", 6); setzeWord(b, 1006, 101); return b; }, 1, keineKonfig},
    {"V2 Gruppenname 31", [] { std::vector<uint8_t> b(143477, 0); std::memcpy(&b[0], "\x05" "00002", 6); setzeWord(b, 4220, 1); b[4222] = 31; return b; }, 1, keineKonfig},
    {"V1 31 Verweise", [] { std::vector<uint8_t> b(127860, 0); std::memcpy(&b[0], "\x05" "00001", 6); setzeWord(b, 4020, 1); setzeWord(b, 4022 + 32, 31); return b; }, 1, keineKonfig},
    {"V1 366 Ausnahmetage", [] { std::vector<uint8_t> b(127860, 0); std::memcpy(&b[0], "\x05" "00001", 6); setzeWord(b, 107404, 366); return b; }, 1, keineKonfig},
};

// A group entry keeps the value length the controller gave it, whatever it is (a parameter of 7 bytes
// has 7): what Save_KRB wrote loads back, in version "00003" and migrated from "00002".
TEST_F(KrbdiskTest, GroupValueLengthsAboveFourLoadBack) {
    // The length may exceed the four value bytes an entry holds. It is stored as data of the
    // entry, so a limit of 4 in the loader's checks would refuse files that Save_KRB itself wrote.
    for (const uint8_t laenge : {5, 7, 255}) {
        SCOPED_TRACE(static_cast<int>(laenge));
        auto k = vollerDatensatz();
        // The very last entry of the last group and the very first one are changed, so both ends
        // of the tables are covered.
        k->Gruppen.nr(MaxGruppen).nr(30).Laenge = laenge;
        k->Gruppen.nr(1).nr(1).Laenge = laenge;
        const std::string datei = dir.file("lang.KRB");
        ASSERT_TRUE(Save_KRB(datei.c_str(), k.get()));
        auto geladen = musterDatensatz(5);
        ASSERT_TRUE(load_KRB(datei.c_str(), geladen.get()));
        EXPECT_EQ(alsBytes(*geladen), alsBytes(*k));
        EXPECT_TRUE(g_meldungen.empty());

        // A version 2 image of zeros with one group holding one entry. The group starts at 4222,
        // its count is at +31, and the entry follows at +33 with the channel number and at +34
        // with the length. The channel table stays empty although the entry names channel 1, and
        // the load still has to succeed.
        std::vector<uint8_t> v2(143477, 0);
        std::memcpy(&v2[0], "\x05" "00002", 6);
        setzeWord(v2, 4220, 1);
        setzeWord(v2, 4222 + 31, 1);
        v2[4222 + 33] = 1;
        v2[4222 + 34] = laenge;
        writeFile(datei, v2);
        ASSERT_TRUE(load_KRB(datei.c_str(), geladen.get()));
        EXPECT_EQ(geladen->Gruppen.nr(1).nr(1).Laenge, laenge);
        EXPECT_TRUE(g_meldungen.empty());
    }
}

TEST_F(KrbdiskTest, DamagedFilesFailAndLeaveTheRecordUnchanged) {
    for (const Fehlerfall& fall : kFehlerfaelle) {
        SCOPED_TRACE(fall.name);
        g_meldungen.clear();
        const std::string datei = dir.file("kaputt.krb");
        // The same file name is written anew for each case, so the previous contents are replaced
        // completely.
        writeFile(datei, fall.inhalt());
        auto k = musterDatensatz(11);
        // The snapshot is taken before the load. Many cases fail on a value deep inside the file,
        // so a loader that filled the caller's record while still checking would be caught here.
        const auto vorher = alsBytes(*k);
        EXPECT_FALSE(load_KRB(datei.c_str(), k.get()));
        EXPECT_EQ(alsBytes(*k), vorher);
        // Exactly one message per failed load is required. ASSERT is used because the next lines
        // read element 0, which does not exist in an empty list.
        ASSERT_EQ(g_meldungen.size(), 1u);
        EXPECT_EQ(g_meldungen[0].first, fall.art);
        EXPECT_EQ(g_meldungen[0].second, fall.text(datei));
    }
}

TEST_F(KrbdiskTest, MissingAndUnreadableFilesFail) {
    struct Fall {
        std::string datei;
        std::string text;
    } faelle[] = {
        {dir.file("fehlt.KRB"), "Datei nicht gefunden: Fehler beim Laden!"},
        {dir.path().string(), "Dateizugriff verweigert: Fehler beim Laden!"},  // a folder cannot be read as a file
        {dir.file("kein/ordner.KRB"), "Datei nicht gefunden: Fehler beim Laden!"},
    };
    // A file that does not exist and a file in a folder that does not exist give the same text, so
    // a caller cannot tell the two apart by the message.
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.datei);
        g_meldungen.clear();
        auto k = musterDatensatz(12);
        const auto vorher = alsBytes(*k);
        EXPECT_FALSE(load_KRB(fall.datei.c_str(), k.get()));
        EXPECT_EQ(alsBytes(*k), vorher);
        ASSERT_EQ(g_meldungen.size(), 1u);
        EXPECT_EQ(g_meldungen[0].first, KrbdiskMeldungPlain);
        EXPECT_EQ(g_meldungen[0].second, fall.text);
    }
}

// A name that leads to a FIFO nobody writes is refused at once, not waited on, and one reached
// through another user's link (as root, to root's file) is not loaded: the record stays, and the
// message says what is there or names the link and its owner. (The load runs in a child, so that a
// load that waits for a writer shows as one that did not end.)
TEST_F(KrbdiskTest, AFifoOrAFileBehindAnotherUsersLinkIsNotLoaded) {
    const std::string fifo = dir.file("PLAN.KRB");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The child inherits the sink and the open test state but works on its own copy of memory, so
    // it must check the messages itself and can report just one bit through its exit code.
    const pid_t kind = ::fork();
    if (kind == 0) {
        g_meldungen.clear();
        auto k = musterDatensatz(3);
        const auto vorher = alsBytes(*k);
        const bool geladen = load_KRB(fifo.c_str(), k.get());
        const bool richtig = !geladen && alsBytes(*k) == vorher && g_meldungen.size() == 1 &&
                             g_meldungen[0].second == "Der Name bezeichnet keine gew\xF6" "hnliche Datei, sondern ein "
                                                      "Ger\xE4" "t, eine FIFO oder einen Socket: Fehler beim Laden!";
        ::_exit(richtig ? 0 : 1);
    }
    // A failed fork returns -1 and ends the test here, before the value could reach waitpid and
    // kill, where -1 stands for any child or for every process that may be signalled.
    ASSERT_GT(kind, 0);
    int status = -1;
    const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls for up to ten seconds. When the child ends, this call collects it and fills in status.
    while (::waitpid(kind, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < bis)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Returns 0 just when the child is still running after the deadline. If the loop has already
    // collected it, the call gives -1 and status keeps the exit code found there.
    if (::waitpid(kind, &status, WNOHANG) == 0) {
        ::kill(kind, SIGKILL);
        ::waitpid(kind, &status, 0);
        FAIL() << "the load waited for a writer of the FIFO";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The rest needs root, because giving a link to another user takes that right. An ordinary
    // user finishes the test with the FIFO part.
    if (!krbsw_test::runningAsRoot()) return;
    const fs::path geheim = dir.path() / "nur-root";
    fs::create_directories(geheim);
    fs::permissions(geheim, fs::perms::owner_all);
    auto gespeichert = musterDatensatz(4);
    ASSERT_TRUE(Save_KRB((geheim / "PLAN.KRB").c_str(), gespeichert.get()));
    const fs::path benutzer = dir.path() / "benutzer";
    fs::create_directories(benutzer);
    fs::create_symlink(geheim, benutzer / "krb");
    // lchown changes the owner of the link itself; chown would follow it and hand over the folder
    // that belongs to root.
    ASSERT_EQ(::lchown((benutzer / "krb").c_str(), krbsw_test::kNobody, krbsw_test::kNobody), 0);
    g_meldungen.clear();
    auto k = musterDatensatz(5);
    const auto vorher = alsBytes(*k);
    // Root has the right to read the file behind the link, so the refusal must come from looking
    // at who owns the link. The link is a folder in the middle of the path, which shows that the
    // last component is not the sole one checked.
    EXPECT_FALSE(load_KRB((benutzer / "krb/PLAN.KRB").c_str(), k.get()));
    EXPECT_EQ(alsBytes(*k), vorher);
    ASSERT_EQ(g_meldungen.size(), 1u);
    EXPECT_EQ(g_meldungen[0].second, "Die Verkn\xFC" "pfung \"" + (benutzer / "krb").string() +
                                         "\" geh\xF6" "rt dem Benutzer nobody (65534); Verkn\xFC" "pfungen anderer "
                                         "Benutzer folgt das Programm nicht: Fehler beim Laden!");
}

TEST_F(KrbdiskTest, WarningNamesTheFileInTheProgramsText) {
    // The library takes UTF-8 names; its messages are Windows-1252 like every text of the program.
    const std::string datei = dir.file("K\xC3\xBC" "che/Halle3.krb");
    // The literals are split after the escape because a hex escape takes in all hex digits that
    // follow: in "\xBCche" the c would become part of the escape.
    fs::create_directories(dir.path() / "K\xC3\xBC" "che");
    using Meldung = std::string (*)(const std::string&);
    const std::pair<const char*, Meldung> faelle[] = {{"\x05" "12345", neuereVersion}, {"\x05" "1234a", nichtKonfig}};
    for (const auto& [kopf, meldung] : faelle) {
        SCOPED_TRACE(kopf);
        g_meldungen.clear();
        // The 300000 zero bytes make the file longer than a full record of 213556 bytes, so the
        // header decides the outcome and not an early end of the file.
        writeFile(datei, std::string(kopf) + std::string(300000, '\0'));
        auto k = musterDatensatz(1);
        EXPECT_FALSE(load_KRB(datei.c_str(), k.get()));
        ASSERT_EQ(g_meldungen.size(), 1u);
        EXPECT_EQ(g_meldungen[0].first, KrbdiskMeldungWarnung);
        // The name goes in as UTF-8 (\xC3\xBC) and has to come back in the message as Windows-1252
        // (\xFC).
        EXPECT_EQ(g_meldungen[0].second, meldung(dir.file("K\xFC" "che/Halle3.krb")));
    }
}

// A caller that set no message sink finds the messages on standard error, in the system's text
// (UTF-8) as a whole: the library's Windows-1252 text and the file name in it alike.
TEST_F(KrbdiskTest, WithoutASinkTheMessageGoesToStandardErrorInUtf8) {
    const std::string datei = dir.file("K\xC3\xBC" "che/Halle3.krb");
    fs::create_directories(dir.path() / "K\xC3\xBC" "che");
    writeFile(datei, std::string("\x05" "1234a") + std::string(300000, '\0'));
    KRBDISK_SetMessageSink(nullptr);
    const std::string ausgabe = dir.file("stderr.txt");
    // Flushes what is already buffered, so it goes to the old target and does not end up in the
    // captured text.
    std::fflush(stderr);
    const int gesichert = ::dup(STDERR_FILENO);
    const int datei2 = ::open(ausgabe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(datei2, 0);
    ::dup2(datei2, STDERR_FILENO);
    ::close(datei2);
    auto k = musterDatensatz(1);
    const bool geladen = load_KRB(datei.c_str(), k.get());
    // The order matters: the library's text is flushed while descriptor 2 still leads to the file,
    // then the old target is restored, and the checks come last so that a failing one cannot leave
    // standard error redirected.
    std::fflush(stderr);
    ::dup2(gesichert, STDERR_FILENO);
    ::close(gesichert);
    EXPECT_FALSE(geladen);
    const std::vector<uint8_t> bytes = readFile(ausgabe);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text, "KRBDISK4: Warnung: Die Datei " + datei +
                        " kann nicht geladen werden!\rEntweder wurde sie mit einer fr\xC3\xBC" "heren Version von KRBSW "
                        "erzeugt, oder es handelt sich nicht um eine KRB-Konfigurationsdatei!\n");
}

// The C interface takes file names as the file system holds them, in UTF-8: "S\xC3\xBC" "d.KRB" is the
// file that every other program lists as "Süd.KRB", written and read under that name, and an existing
// file of that name is the one replaced. A name that Windows-1252 cannot hold (a Polish letter, a byte
// that is no UTF-8) fails with a message and touches no file.
TEST_F(KrbdiskTest, FileNamesAreUtf8) {
    const fs::path sued = dir.path() / "S\xC3\xBC" "d.KRB";
    writeFile(sued.string(), std::string("alt"));
    auto k = vollerDatensatz();
    ASSERT_TRUE(Save_KRB(sued.string().c_str(), k.get()));
    std::vector<std::string> namen;
    // Listing the folder shows the name as it was really stored. A second entry would mean that
    // the save wrote under a differently encoded name instead of replacing the existing file.
    for (const auto& e : fs::directory_iterator(dir.path())) namen.push_back(e.path().filename().string());
    EXPECT_EQ(namen, std::vector<std::string>{"S\xC3\xBC" "d.KRB"});
    EXPECT_EQ(readFile(sued.string()), alsBytes(*k));
    auto geladen = musterDatensatz(3);
    ASSERT_TRUE(load_KRB(sued.string().c_str(), geladen.get()));
    EXPECT_EQ(alsBytes(*geladen), alsBytes(*k));
    EXPECT_TRUE(g_meldungen.empty());

    // The first name is valid UTF-8, but its Ł and ź do not exist in Windows-1252. The second has
    // a lone \xFC and the third a \xC3 without its second byte, so neither is valid UTF-8.
    for (const std::string name : {"\xC5\x81" "\xC3\xB3" "d\xC5\xBA.KRB", "S\xFC" "d.KRB", "Nord\xC3.KRB"}) {
        SCOPED_TRACE(name);
        g_meldungen.clear();
        const std::string datei = dir.file(name);
        auto vorher = musterDatensatz(5);
        EXPECT_FALSE(Save_KRB(datei.c_str(), vorher.get()));
        EXPECT_FALSE(load_KRB(datei.c_str(), vorher.get()));
        // The same seed rebuilds the starting record. Both calls got the same one, so this shows
        // that neither the failed save stamped its header nor the failed load filled it.
        EXPECT_EQ(alsBytes(*vorher), alsBytes(*musterDatensatz(5)));
        ASSERT_EQ(g_meldungen.size(), 2u);
        EXPECT_EQ(g_meldungen[0], std::make_pair(int{KrbdiskMeldungPlain}, std::string("Ung\xFC" "ltiger Dateiname: Fehler beim Speichern!")));
        EXPECT_EQ(g_meldungen[1], std::make_pair(int{KrbdiskMeldungPlain}, std::string("Ung\xFC" "ltiger Dateiname: Fehler beim Laden!")));
    }
    namen.clear();
    for (const auto& e : fs::directory_iterator(dir.path())) namen.push_back(e.path().filename().string());
    EXPECT_EQ(namen, std::vector<std::string>{"S\xC3\xBC" "d.KRB"});
}

TEST_F(KrbdiskTest, SaveIntoMissingFolderFailsAndKeepsTheHeader) {
    auto k = musterDatensatz(2);
    // With an old version in the header, a stamp of "00003" set before the write had succeeded
    // would change the record and be noticed.
    k->Versionskopf.set("00002");
    const auto vorher = alsBytes(*k);
    EXPECT_FALSE(Save_KRB(dir.file("fehlt/x.KRB").c_str(), k.get()));
    EXPECT_EQ(alsBytes(*k), vorher);
    ASSERT_EQ(g_meldungen.size(), 1u);
    EXPECT_EQ(g_meldungen[0].first, KrbdiskMeldungPlain);
    EXPECT_EQ(g_meldungen[0].second, "Datei nicht gefunden: Fehler beim Speichern!");
}

TEST_F(KrbdiskTest, FailedSaveLeavesTheOldFileIntact) {
    auto alt = vollerDatensatz();
    const std::string datei = dir.file("alt.KRB");
    ASSERT_TRUE(Save_KRB(datei.c_str(), alt.get()));
    const auto alterInhalt = readFile(datei);

    auto neu = musterDatensatz(8);
    KonfigurationLeeren(*neu, true);

    // A write that fails part-way: the file size limit stops it after the first kilobyte.
    bool ok;
    {
        // The block ends the limit before the checks run. 1024 bytes are far below the size of a
        // record, so the write begins and then breaks off.
        krbsw_test::FileSizeLimit limit(1024);
        ok = Save_KRB(datei.c_str(), neu.get());
    }

    EXPECT_FALSE(ok);
    EXPECT_EQ(readFile(datei), alterInhalt);
    ASSERT_EQ(g_meldungen.size(), 1u);
    // 27 is EFBIG on Linux, the error for writing beyond the process's file size limit.
    EXPECT_EQ(g_meldungen[0].second, "E/A-Fehler 27: Fehler beim Speichern!");
    // No temporary file is left behind.
    std::size_t eintraege = 0;
    // One entry, the old file, must be left.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++eintraege;
    EXPECT_EQ(eintraege, 1u);

    {
        // A read-only folder refuses the save and keeps the old file (its mode binds root too here).
        const krbsw_test::ModesApply modi;
        ASSERT_TRUE(modi.Held());
        g_meldungen.clear();
        // Without write permission on the folder no file can be created or renamed in it, although
        // the old file itself could be written. The checks up to the restoring line use EXPECT,
        // not ASSERT, so that the permissions come back even when the save behaves differently.
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(Save_KRB(datei.c_str(), neu.get()));
        fs::permissions(dir.path(), fs::perms::owner_all);
        EXPECT_EQ(readFile(datei), alterInhalt);
        ASSERT_EQ(g_meldungen.size(), 1u);
        EXPECT_EQ(g_meldungen[0].second, "Dateizugriff verweigert: Fehler beim Speichern!");
    }
}

// A file the user made read-only is not replaced, also for root: the save fails with the I/O error
// message, the file and the caller's record stay as they were.
TEST_F(KrbdiskTest, SaveRefusesAWriteProtectedFile) {
    auto alt = vollerDatensatz();
    const std::string datei = dir.file("geschuetzt.KRB");
    ASSERT_TRUE(Save_KRB(datei.c_str(), alt.get()));
    ASSERT_EQ(chmod(datei.c_str(), 0444), 0);
    const auto alterInhalt = readFile(datei);
    auto neu = musterDatensatz(21);
    // An older header makes a stamp by the refused save visible in the comparison below.
    neu->Versionskopf.set("00002");
    const auto vorher = alsBytes(*neu);
    EXPECT_FALSE(Save_KRB(datei.c_str(), neu.get()));
    EXPECT_EQ(readFile(datei), alterInhalt);
    EXPECT_EQ(alsBytes(*neu), vorher);
    ASSERT_EQ(g_meldungen.size(), 1u);
    EXPECT_EQ(g_meldungen[0].first, KrbdiskMeldungPlain);
    EXPECT_EQ(g_meldungen[0].second, "Dateizugriff verweigert: Fehler beim Speichern!");
    struct stat st {};
    ASSERT_EQ(stat(datei.c_str(), &st), 0);
    // The mode must still be 0444: the save may not lift the protection, not even for a moment
    // that it then fails to undo.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

// Saving through a symbolic link writes the file it points to; the link stays.
TEST_F(KrbdiskTest, SaveThroughALinkKeepsTheLink) {
    auto k = vollerDatensatz();
    fs::create_directories(dir.path() / "Archiv");
    const std::string ziel = dir.file("Archiv/Halle3.KRB");
    // Puts different contents into the target first, so that reading the new record there later
    // proves that the save through the link arrived. Save_KRB accepts this random record, whatever
    // counts it holds.
    ASSERT_TRUE(Save_KRB(ziel.c_str(), musterDatensatz(4).get()));
    const std::string verweis = dir.file("Aktuell.KRB");
    // The link text is relative and counts from the folder holding the link, not from the working
    // directory, so the save has to resolve it that way.
    fs::create_symlink("Archiv/Halle3.KRB", verweis);
    ASSERT_TRUE(Save_KRB(verweis.c_str(), k.get()));
    EXPECT_TRUE(fs::is_symlink(verweis));
    EXPECT_EQ(readFile(ziel), alsBytes(*k));
    auto geladen = musterDatensatz(1);
    ASSERT_TRUE(load_KRB(verweis.c_str(), geladen.get()));
    EXPECT_EQ(alsBytes(*geladen), alsBytes(*k));
}

TEST_F(KrbdiskTest, SaveKeepsThePermissionsOfTheReplacedFile) {
    auto k = vollerDatensatz();
    const std::string datei = dir.file("rechte.KRB");
    ASSERT_TRUE(Save_KRB(datei.c_str(), k.get()));
    // 0640 is set explicitly, so that the mode found after the second save must come from the
    // replaced file and not from the defaults for a new one.
    ASSERT_EQ(chmod(datei.c_str(), 0640), 0);
    ASSERT_TRUE(Save_KRB(datei.c_str(), k.get()));
    struct stat st {};
    ASSERT_EQ(stat(datei.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Every name the folder takes can be saved through the C interface, also one of 248 to 255 bytes,
// whose temporary file could not carry the whole name beside the save's own additions.
TEST_F(KrbdiskTest, NamesUpToTheFoldersLimitSaveAndLoad) {
    // The name lengths below are made for a limit of 255 bytes, so the test is skipped on a file
    // system with another one.
    if (::pathconf(dir.path().c_str(), _PC_NAME_MAX) != 255) GTEST_SKIP() << "the temporary folder's names are not 255 bytes long";
    auto k = vollerDatensatz();
    // Stops at 250 bytes, that is 125 characters, because a further pair would exceed 251. With
    // ".KRB" the three names have 248, 255 and 254 bytes.
    std::string umlaute;  // UTF-8, two bytes a character, as the interface takes names
    while (umlaute.size() + 2 <= 251) umlaute += "\xC3\xA4";
    for (const std::string& name : {std::string(244, 'A') + ".KRB", std::string(251, 'A') + ".KRB", umlaute + ".KRB"}) {
        SCOPED_TRACE(name.size());
        g_meldungen.clear();
        const std::string datei = dir.file(name);
        ASSERT_TRUE(Save_KRB(datei.c_str(), k.get())) << (g_meldungen.empty() ? "" : g_meldungen[0].second);
        auto geladen = musterDatensatz(1);
        ASSERT_TRUE(load_KRB(datei.c_str(), geladen.get()));
        EXPECT_EQ(alsBytes(*geladen), alsBytes(*k));
        fs::remove(datei);
        // After the saved file is removed, an entry left in the folder could only be a leftover of
        // the save or the load.
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

// ---------------------------------------------------------------------------------------------
// Older versions: images built from the documented offsets
// ---------------------------------------------------------------------------------------------

struct Bild {
    std::vector<uint8_t> b;
    // Fills the image with 0xC3 instead of zero. A migration that reads at a wrong offset, or
    // copies reserved bytes where it should write zeros, then brings in a value that the
    // comparison notices.
    explicit Bild(std::size_t groesse, const char* version) : b(groesse, 0xC3) {
        b[0] = 5;
        std::memcpy(&b[1], version, 5);
    }
    // at() throws when the offset lies outside the image, so a wrong offset in a test ends that
    // test instead of overwriting memory.
    void u8(std::size_t at, uint8_t v) { b.at(at) = v; }
    void u16(std::size_t at, uint16_t v) {
        b.at(at) = static_cast<uint8_t>(v);
        b.at(at + 1) = static_cast<uint8_t>(v >> 8);
    }
    void f64(std::size_t at, double v) {
        // ASSERT leaves just this method when it fails; the test goes on, marked as failed, with
        // the value not written.
        ASSERT_LE(at + 8, b.size());
        std::memcpy(&b[at], &v, 8);
    }
    // Writes the length byte and the characters; the rest of the name field keeps the filler 0xC3.
    // As the expected record keeps its old bytes there, a migration that copied the whole field
    // would be caught.
    void text(std::size_t at, const std::string& s) {
        b.at(at) = static_cast<uint8_t>(s.size());
        std::memcpy(&b.at(at + 1), s.data(), s.size());
    }
};

// Sets a text the way the migration copies it: length byte and characters, the rest stays.
template <std::size_t N>
void erwarteText(TKurzText<N>& t, const std::string& s) {
    // The length is not checked, so s must fit into the N characters of the field.
    t.Laenge = static_cast<uint8_t>(s.size());
    std::memcpy(t.Zeichen, s.data(), s.size());
}

TEST_F(KrbdiskTest, Version2IsMigratedAndKeepsWhatItDoesNotWrite) {
    Bild v2(143477, "00002");
    // Channels at 1006 (count), entries of 32 bytes from 1008.
    v2.u16(1006, 2);
    // A channel entry is bus address, KRQ number, 26 bytes of name, then channel and offset as
    // words. The first starts at 1008, so these words lie at 1036 and 1038, and the second entry
    // starts at 1040.
    v2.u8(1008, 3); v2.u8(1009, 255); v2.text(1010, "Licht \xC4u\xDF" "en"); v2.u16(1036, 7); v2.u16(1038, 0);
    v2.u8(1040, 4); v2.u8(1041, 254); v2.text(1042, "Sollwert"); v2.u16(1068, 130); v2.u16(1070, 12);
    // Groups at 4220, entries of 219 bytes from 4222; group entries of 6 bytes from +33.
    v2.u16(4220, 1);
    v2.text(4222, "Alle"); v2.u16(4222 + 31, 2);
    v2.u8(4222 + 33, 1); v2.u8(4222 + 34, 1); v2.u8(4222 + 35, 1); v2.u8(4222 + 36, 0); v2.u8(4222 + 37, 0); v2.u8(4222 + 38, 0);
    // The value bytes 78 56 34 12, low byte first, are expected below as the integer 0x12345678.
    v2.u8(4222 + 39, 2); v2.u8(4222 + 40, 4); v2.u8(4222 + 41, 0x78); v2.u8(4222 + 42, 0x56); v2.u8(4222 + 43, 0x34); v2.u8(4222 + 44, 0x12);
    // Switching operations at 69934, 98 bytes from 69936.
    v2.u16(69934, 1);
    // The first group number lies at +58, not right behind the count at +50; the six bytes from
    // +52 stay filler and must not be taken for group numbers.
    v2.text(69936, "Morgens"); v2.f64(69936 + 41, 0.25); v2.u8(69936 + 49, 255); v2.u16(69936 + 50, 1); v2.u16(69936 + 58, 1);
    // Day programs at 99348, 239 bytes from 99350.
    v2.u16(99348, 1);
    v2.text(99350, "Werktag"); v2.u16(99350 + 31, 1); v2.u16(99350 + 33, 1);
    // Week programs at 123262, 28 bytes from 123264.
    v2.u16(123262, 2);
    for (int t = 0; t < 7; ++t) v2.u16(123264 + 2 * t, static_cast<uint16_t>(t % 2));
    v2.f64(123264 + 14, 45000.0);
    for (int t = 0; t < 7; ++t) v2.u16(123292 + 2 * t, 1);
    v2.f64(123292 + 14, 45100.0);
    // Exception days at 123388, 55 bytes from 123390.
    v2.u16(123388, 1);
    v2.text(123390, "Weihnachten"); v2.f64(123390 + 31, 45650.0); v2.f64(123390 + 39, 45652.0); v2.u16(123390 + 47, 1);

    const std::string datei = dir.file("v2.KRB");
    writeFile(datei, v2.b);

    // The caller's record held 250 channels and full tables before.
    auto k = vollerDatensatz();
    // The expectation starts as a copy of the caller's record and then gets just the fields the
    // migration has to write. Everything not set below, such as the table entries above the new
    // counts, is thereby required to keep its old bytes.
    auto erwartet = std::make_unique<TKonfiguration>(*k);
    erwarteText(erwartet->Versionskopf, "00003");
    erwartet->Kanaele.Anzahl = 2;
    {
        TKanal& c = erwartet->Kanaele.nr(1);
        c.BusAdr = 3; c.KRQNr = 255; erwarteText(c.Name, "Licht \xC4u\xDF" "en"); c.Kanal = 7; c.Offs = 0;
        // Version 2 entries have no source for these fields, so the migration must clear them;
        // otherwise the random bytes of the old record would remain.
        c.CSV_ID = 0; c.ID = 0; c.Version = 0; std::memset(c.Reserviert, 0, 12);
        TKanal& d = erwartet->Kanaele.nr(2);
        d.BusAdr = 4; d.KRQNr = 254; erwarteText(d.Name, "Sollwert"); d.Kanal = 130; d.Offs = 12;
        d.CSV_ID = 0; d.ID = 0; d.Version = 0; std::memset(d.Reserviert, 0, 12);
    }
    erwartet->Gruppen.Anzahl = 1;
    {
        TGruppe& g = erwartet->Gruppen.nr(1);
        erwarteText(g.Name, "Alle");
        g.Anzahl = 2;
        TGruppenEintrag& e1 = g.nr(1);
        e1.Kanal = 1; e1.Laenge = 1; e1.Wert[0] = 1; e1.Wert[1] = e1.Wert[2] = e1.Wert[3] = 0; std::memset(e1.Reserviert, 0, 6);
        TGruppenEintrag& e2 = g.nr(2);
        e2.Kanal = 2; e2.Laenge = 4; e2.setWertAlsInt32(0x12345678); std::memset(e2.Reserviert, 0, 6);
    }
    erwartet->Schaltvorgaenge.Anzahl = 1;
    {
        TSchaltvorgang& s = erwartet->Schaltvorgaenge.nr(1);
        erwarteText(s.Name, "Morgens"); s.Zeit = 0.25; s.Profil = 255; s.Anzahl = 1; s.Gruppen[0] = 1;
        std::memset(s.Reserviert, 0, 12);
    }
    erwartet->Tagesprogramme.Anzahl = 1;
    {
        TTagesprogramm& t = erwartet->Tagesprogramme.nr(1);
        erwarteText(t.Name, "Werktag"); t.Anzahl = 1; t.Schaltvorgaenge[0] = 1; std::memset(t.Reserviert, 0, 12);
    }
    erwartet->Wochenprogramme.Anzahl = 2;
    for (int t = 0; t < 7; ++t) erwartet->Wochenprogramme.nr(1).Tagesprogramme[t] = static_cast<uint16_t>(t % 2);
    erwartet->Wochenprogramme.nr(1).GueltigAb = 45000.0;
    std::memset(erwartet->Wochenprogramme.nr(1).Reserviert, 0, 12);
    for (int t = 0; t < 7; ++t) erwartet->Wochenprogramme.nr(2).Tagesprogramme[t] = 1;
    erwartet->Wochenprogramme.nr(2).GueltigAb = 45100.0;
    std::memset(erwartet->Wochenprogramme.nr(2).Reserviert, 0, 12);
    erwartet->Ausnahmetage.Anzahl = 1;
    {
        TAusnahmetag& a = erwartet->Ausnahmetage.nr(1);
        erwarteText(a.Text, "Weihnachten"); a.ErsterTag = 45650.0; a.LetzterTag = 45652.0; a.Tagesprogramm = 1;
        std::memset(a.Reserviert, 0, 12);  // the flag byte is not written
    }

    ASSERT_TRUE(load_KRB(datei.c_str(), k.get()));
    EXPECT_TRUE(g_meldungen.empty());
    EXPECT_EQ(alsBytes(*k), alsBytes(*erwartet));
    // Channels 3..250 still hold the old entries while the count is the file's.
    EXPECT_EQ(k->Kanaele.anzahl(), 2u);
    // 25 is the name length that vollerDatensatz gave channel 250; the file has two channels and
    // does not reach this entry.
    EXPECT_EQ(k->Kanaele.nr(250).Name.Laenge, 25);
}

TEST_F(KrbdiskTest, Version1IsMigratedWithChannelsResolvedByAddress) {
    Bild v1(127860, "00001");
    // Channels: count at 1006, 30-byte entries from 1008: bus address, KRQ number, channel number, name.
    v1.u16(1006, 3);
    // Entry nr starts at 1008 + 30 * (nr - 1), so channel 2 lies at 1038. The address takes three
    // single bytes and the name follows directly.
    auto kanal = [&](int nr, uint8_t bus, uint8_t krq, uint8_t k, const std::string& name) {
        const std::size_t at = 1008 + 30 * (nr - 1);
        v1.u8(at, bus); v1.u8(at + 1, krq); v1.u8(at + 2, k); v1.text(at + 3, name);
    };
    kanal(1, 2, 0, 5, "Pumpe");
    kanal(2, 2, 1, 5, "Heizung");
    kanal(3, 2, 1, 5, "Doppelt");  // same address as channel 2: references take the lower number
    // Groups: count at 4020, 160-byte entries from 4022: name, pad, count at +32, references from +34.
    v1.u16(4020, 1);
    v1.text(4022, "Keller"); v1.u16(4022 + 32, 3);
    // A version 1 group entry names its channel by the three address bytes and adds one value
    // byte, rather than storing a channel number. Reference 3 of this group starts at 4022 + 34 +
    // 8 = 4064.
    auto verweis = [&](int nr, uint8_t bus, uint8_t krq, uint8_t k, uint8_t wert) {
        const std::size_t at = 4022 + 34 + 4 * (nr - 1);
        v1.u8(at, bus); v1.u8(at + 1, krq); v1.u8(at + 2, k); v1.u8(at + 3, wert);
    };
    // The references lead to three outcomes: 2/1/5 fits channels 2 and 3 and becomes 2, 9/3/17
    // fits none and becomes 0, and 2/0/5 becomes 1, as it differs from channel 2 in the KRQ number
    // alone.
    verweis(1, 2, 1, 5, 0);
    verweis(2, 9, 3, 17, 1);  // not in the channel table
    verweis(3, 2, 0, 5, 1);
    // Switching operations: count at 52034, 104-byte entries from 52036: time at +44, profile +52,
    // count +54, group numbers from +62.
    v1.u16(52034, 1);
    v1.text(52036, "Abends"); v1.f64(52036 + 44, 0.75); v1.u8(52036 + 52, 3); v1.u16(52036 + 54, 2);
    v1.u16(52036 + 62, 1); v1.u16(52036 + 64, 1);
    // Day programs: count at 83248, 240-byte entries from 83250: count at +32, numbers from +34.
    v1.u16(83248, 1);
    v1.text(83250, "Sonntag"); v1.u16(83250 + 32, 2); v1.u16(83250 + 34, 1); v1.u16(83250 + 36, 1);
    // Week programs: count at 107262, 32-byte entries from 107264: valid-from at +16.
    v1.u16(107262, 1);
    for (int t = 0; t < 7; ++t) v1.u16(107264 + 2 * t, 1);
    v1.f64(107264 + 16, 44000.5);
    // Exception days: count at 107404, entries of 56 bytes from 107408: days at +32 and +40, program +48.
    v1.u16(107404, 1);
    v1.text(107408, "Ostern"); v1.f64(107408 + 32, 45380.0); v1.f64(107408 + 40, 45381.0); v1.u16(107408 + 48, 1);

    const std::string datei = dir.file("v1.KRB");
    writeFile(datei, v1.b);

    auto k = musterDatensatz(21);
    // As with version 2, a copy of the caller's record is the base, here with random contents, so
    // whatever the migration leaves alone must stay as it was.
    auto erwartet = std::make_unique<TKonfiguration>(*k);
    erwarteText(erwartet->Versionskopf, "00003");
    erwartet->Kanaele.Anzahl = 3;
    const std::pair<const char*, std::array<uint8_t, 3>> kanaele[] = {
        {"Pumpe", {2, 0, 5}}, {"Heizung", {2, 1, 5}}, {"Doppelt", {2, 1, 5}}};
    for (int i = 0; i < 3; ++i) {
        TKanal& c = erwartet->Kanaele.nr(i + 1);
        c.BusAdr = kanaele[i].second[0]; c.KRQNr = kanaele[i].second[1]; erwarteText(c.Name, kanaele[i].first);
        c.Kanal = kanaele[i].second[2]; c.Offs = 0; c.CSV_ID = 0; c.ID = 0; c.Version = 0;
        std::memset(c.Reserviert, 0, 12);
    }
    erwartet->Gruppen.Anzahl = 1;
    {
        TGruppe& g = erwartet->Gruppen.nr(1);
        erwarteText(g.Name, "Keller");
        g.Anzahl = 3;
        // These are the resolved channel numbers. The second reference becomes channel 0 but keeps
        // its place in the group and its value 1, so the count stays 3.
        const uint8_t kanal[] = {2, 0, 1};
        const uint8_t wert[] = {0, 1, 1};
        for (int e = 0; e < 3; ++e) {
            TGruppenEintrag& x = g.nr(e + 1);
            x.Kanal = kanal[e]; x.Laenge = 1; x.Wert[0] = wert[e]; x.Wert[1] = x.Wert[2] = x.Wert[3] = 0;
            std::memset(x.Reserviert, 0, 6);
        }
    }
    erwartet->Schaltvorgaenge.Anzahl = 1;
    {
        TSchaltvorgang& s = erwartet->Schaltvorgaenge.nr(1);
        erwarteText(s.Name, "Abends"); s.Zeit = 0.75; s.Profil = 3; s.Anzahl = 2; s.Gruppen[0] = 1; s.Gruppen[1] = 1;
        std::memset(s.Reserviert, 0, 12);
    }
    erwartet->Tagesprogramme.Anzahl = 1;
    {
        TTagesprogramm& t = erwartet->Tagesprogramme.nr(1);
        erwarteText(t.Name, "Sonntag"); t.Anzahl = 2; t.Schaltvorgaenge[0] = 1; t.Schaltvorgaenge[1] = 1;
        std::memset(t.Reserviert, 0, 12);
    }
    erwartet->Wochenprogramme.Anzahl = 1;
    for (int t = 0; t < 7; ++t) erwartet->Wochenprogramme.nr(1).Tagesprogramme[t] = 1;
    erwartet->Wochenprogramme.nr(1).GueltigAb = 44000.5;
    std::memset(erwartet->Wochenprogramme.nr(1).Reserviert, 0, 12);
    erwartet->Ausnahmetage.Anzahl = 1;
    {
        TAusnahmetag& a = erwartet->Ausnahmetage.nr(1);
        erwarteText(a.Text, "Ostern"); a.ErsterTag = 45380.0; a.LetzterTag = 45381.0; a.Tagesprogramm = 1;
        std::memset(a.Reserviert, 0, 12);
    }

    // The load succeeds although one reference could not be resolved. The loss is reported by a
    // single message of the error kind, in contrast to the failed loads, which return false.
    ASSERT_TRUE(load_KRB(datei.c_str(), k.get()));
    EXPECT_EQ(alsBytes(*k), alsBytes(*erwartet));
    ASSERT_EQ(g_meldungen.size(), 1u);
    EXPECT_EQ(g_meldungen[0].first, KrbdiskMeldungFehler);
    EXPECT_EQ(g_meldungen[0].second, "Der Kanal 17 im KRQ 3 an Bus-Adr. 9 wurde in der Kanalliste nicht gefunden!");
}

}  // namespace

namespace {

TEST_F(KrbdiskTest, DefaultFileLiesBesideTheProgramNotTheLibrary) {
    // Without KRBSW_HOME the program folder is the folder of the running executable, here the test
    // program's folder, while the library lies in the build's bin folder.
    const char* home = std::getenv("KRBSW_HOME");
    // Copied into a string, because the pointer from getenv may become invalid once the variable
    // is removed.
    const std::string gemerkt = home ? home : "";
    unsetenv("KRBSW_HOME");
    const fs::path exeFolder = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path standard = exeFolder / "DEFAULT.KRB";
    // Removes a file left by an earlier run, which would otherwise satisfy the existence check
    // without a save.
    fs::remove(standard);
    auto k = vollerDatensatz();
    // The result is kept and checked after the environment variable has been set again, so the
    // checks run with it back in place.
    const bool ok = Save_KRB("", k.get());
    setenv("KRBSW_HOME", gemerkt.c_str(), 1);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(fs::exists(standard));
    // If the test program itself lies in the bin folder, both places are the same and the file may
    // be there; the second condition allows for that.
    EXPECT_FALSE(fs::exists(krbsw_test::buildBinFolder() / "DEFAULT.KRB") && exeFolder != krbsw_test::buildBinFolder());
    fs::remove(standard);
}

}  // namespace
