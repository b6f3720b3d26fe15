// The controller codecs against the simulator: the wire bytes of each table entry for the known
// examples, read back into the same record; the single-parameter retries and the busy loop with
// their messages; identification and the search; the bus-address change; manual commands and
// profiles with the output handshake.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "KRBCOM.h"
#include "objTxtSprache.h"
#include "KRBpnet.h"
#include "Kommandozeile.h"
#include "Unit_OBJ_Sockel.h"
#include "clock.h"
#include "controller_description.h"
#include "controller_values.h"
#include "obj_ParamInfo.h"
#include "obj_msgdlg.h"
#include "sim_connection.h"
#include "swtools10.h"
#include "controller_fixture.h"

using namespace controller_test;

namespace {

// The same two channels go through a controller of each firmware, just below and at 2.10, where
// the channel record grows. Comparing the raw bytes pins the layout itself; the reading afterwards
// shows that the reader picks the same layout as the writer.
TEST_F(Steuerung, ChannelsByFirmwareWrittenAndReadBack) {
    for (const char* firmware : {"2.09", "2.10"}) {
        Starten(firmware);
        const bool neu = std::string(firmware) == "2.10";
        auto& k = Konfiguration.Kanaele;
        k.Anzahl = 2;
        k.nr(1) = Kanal(0, "Flur", 1);
        k.nr(2) = Kanal(254, "Profil", 12);
        // The counter is cleared here so that the 2 expected below comes from the channel write
        // alone: one progress step for each row.
        schritte = 0;
        ASSERT_EQ(KanaeleSchreiben(k, 2), 0) << firmware;
        EXPECT_EQ(schritte, 2);
        // The last index counts rows from 0, so 1 is the place of channel 2. The version is passed
        // as a number, 209 or 210 for "2.09" and "2.10".
        const auto [sw, off] = Lage(ParKanal, neu ? 210 : 209, 1);
        const auto daten = Schreibdaten(sw, off);
        // The whole record has to go out as one write; a record split over several requests would
        // fail here.
        ASSERT_EQ(daten.size(), 1u);
        Bytes erwartet = {5, 254, 'P', 'r', 'o', 'f', 'i', 'l'};
        // Two leading bytes and a name field of 25 characters make 27. The name is filled up with
        // blanks, not zeros.
        erwartet.resize(27, ' ');
        erwartet.insert(erwartet.end(), {0, 12, 0, 0});
        // Firmware 2.10 adds three big-endian words, which makes the record 37 bytes long instead
        // of 31. CSV_ID is read back from the first of them (60) and Version from the third (210);
        // on 2.09 both read as 0.
        if (neu) erwartet.insert(erwartet.end(), {0, 60, 0, 150, 0, 210});
        EXPECT_EQ(daten[0], erwartet) << firmware;

        TKanaltabelle gelesen{};
        uint16_t anzahl = 0;
        ASSERT_EQ(KanaeleLesen(gelesen, anzahl), 0);
        EXPECT_EQ(anzahl, 2);
        EXPECT_EQ(gelesen.nr(1).Name.str(), "Flur");
        EXPECT_EQ(gelesen.nr(1).CSV_ID, 0);  // only parameter channels take elements 6 to 8
        EXPECT_EQ(gelesen.nr(2).Kanal, 12);
        EXPECT_EQ(gelesen.nr(2).CSV_ID, neu ? 60 : 0);
        EXPECT_EQ(gelesen.nr(2).Version, neu ? 210 : 0);
        EXPECT_FALSE(sockel.Belegt);
    }
}

// The kind of the channel decides how a group value is coded, so the same record needs the
// matching channel table to be written and read. The channels are set only in Konfiguration here
// and are not sent to the controller first.
TEST_F(Steuerung, GroupValuesByChannelKind) {
    Starten("2.18");
    auto& k = Konfiguration.Kanaele;
    k.Anzahl = 2;
    k.nr(1) = Kanal(0, "Licht", 1);
    k.nr(2) = Kanal(254, "Wert", 3);
    TGruppe g{};
    g.Name.set("Abend");
    g.Anzahl = 2;
    g.nr(1).Kanal = 1;
    g.nr(1).Laenge = 1;
    g.nr(1).Wert[0] = 3;
    g.nr(2).Kanal = 2;
    g.nr(2).Laenge = 2;
    // The record keeps the value low byte first, 0x34 then 0x12, which is 0x1234. On the wire the
    // order is turned round.
    g.nr(2).Wert[0] = 0x34;
    g.nr(2).Wert[1] = 0x12;
    ASSERT_EQ(GruppeSchreiben(0, g), 0);
    const auto [sw, off] = Lage(ParGruppeneintrag, 218, 0, 0);
    const auto erster = Schreibdaten(sw, off);
    ASSERT_EQ(erster.size(), 1u);
    // Channel number, length, value. For a switching channel the state sits in the high four bits:
    // 3 becomes 3 * 16 = 48.
    EXPECT_EQ((Bytes{erster[0][0], erster[0][1], erster[0][2]}), (Bytes{1, 1, 48}));
    // The first index picks the entry within the group. Both entries lie on the same softwire, so
    // only the offset is looked up again.
    const auto zweiter = Schreibdaten(sw, Lage(ParGruppeneintrag, 218, 1, 0).second);
    ASSERT_EQ(zweiter.size(), 1u);
    EXPECT_EQ((Bytes{zweiter[0][0], zweiter[0][1], zweiter[0][2], zweiter[0][3]}), (Bytes{2, 2, 0x12, 0x34}));

    TGruppe r{};
    ASSERT_EQ(GruppeLesen(0, r), 0);
    EXPECT_EQ(r.Name.str(), "Abend");
    EXPECT_EQ(r.Anzahl, 2);
    EXPECT_EQ(r.nr(1).Wert[0], 3);
    // Reading has to undo both codings: 48 comes back as 3, and the bytes 0x12, 0x34 come back as
    // 0x1234.
    EXPECT_EQ(r.nr(2).wertAlsInt32(), 0x1234);

    // An entry naming a channel outside the table is refused before anything is written.
    g.nr(2).Kanal = 3;
    // An unchanged request count shows that the entries are checked before the first transfer.
    // Entry 1 is still valid, so a check made row by row would already have written part of the
    // group.
    const size_t vorher = verbindung->Requests().size();
    EXPECT_EQ(GruppeSchreiben(0, g), StatusGruppenkanalUngueltig);
    EXPECT_EQ(verbindung->Requests().size(), vorher);
    ASSERT_FALSE(boxen.empty());
    EXPECT_NE(boxen.back().find("ung\xFC" "ltigem Kanal"), std::string::npos);
}

// Writes one record of each schedule table, compares the bytes where the wire order differs from
// the order in memory, then reads all of them back. The tables refer to each other by numbers that
// start at 1.
TEST_F(Steuerung, ScheduleTablesOnTheWire) {
    Starten("2.18");
    auto& s = Konfiguration.Schaltvorgaenge;
    s.Anzahl = 1;
    s.nr(1) = TSchaltvorgang{};
    s.nr(1).Name.set("Morgens");
    s.nr(1).Zeit = ZeitAusTeilen(6, 30, 15);
    s.nr(1).Profil = ProfilGruppenSchalten;
    s.nr(1).Anzahl = 1;
    s.nr(1).Gruppen[0] = 4;
    ASSERT_EQ(SchaltvorgaengeSchreiben(s, 1), 0);
    const auto [sw, off] = Lage(ParSekunde, 218);
    bool gefunden = false;
    // The search runs over all writes to the softwire and takes those long enough to be a full
    // record. Using off as an index into the data works because the first record is written from
    // offset 0 of the softwire.
    for (const Bytes& d : Schreibdaten(sw))
        if (d.size() >= 43) {
            // The time goes out as seconds, minutes, hours, so 06:30:15 is 15, 30, 6.
            EXPECT_EQ((Bytes{d[off], d[off + 1], d[off + 2]}), (Bytes{15, 30, 6}));
            gefunden = true;
        }
    EXPECT_TRUE(gefunden);

    auto& t = Konfiguration.Tagesprogramme;
    t.Anzahl = 2;
    t.nr(1) = TTagesprogramm{};
    t.nr(1).Name.set("Werktag");
    t.nr(1).Anzahl = 1;
    t.nr(1).Schaltvorgaenge[0] = 1;
    t.nr(2) = TTagesprogramm{};
    t.nr(2).Name.set("Leer");  // no operations: the 222 step is skipped
    ASSERT_EQ(TagesprogrammeSchreiben(t, 2), 0);

    TWochenprogramm w{};
    w.Tagesprogramme[0] = 3;  // Sunday
    w.Tagesprogramme[1] = 1;  // Monday
    ASSERT_EQ(WochenprogrammSchreiben(w), 0);
    const auto woche = Schreibdaten(Lage(ParWochenprogramm, 218).first);
    ASSERT_EQ(woche.size(), 1u);
    // The record starts the week on Sunday, the wire on Monday. Each day is a big-endian word, so
    // Monday is at bytes 0 and 1, and Sunday, the seventh day, at 6 * 2 = 12.
    EXPECT_EQ((Bytes{woche[0][0], woche[0][1]}), (Bytes{0, 1}));
    EXPECT_EQ((Bytes{woche[0][12], woche[0][13]}), (Bytes{0, 3}));

    auto& a = Konfiguration.Ausnahmetage;
    a.Anzahl = 1;
    a.nr(1) = TAusnahmetag{};
    a.nr(1).ErsterTag = Datum(2024, 3, 1);
    a.nr(1).LetzterTag = Datum(2024, 12, 31);
    a.nr(1).Tagesprogramm = 2;
    a.nr(1).Text.set("Umbau");
    ASSERT_EQ(AusnahmetageSchreiben(a, 1), 0);
    const auto tag = Schreibdaten(Lage(ParAusnahmetag, 218).first);
    ASSERT_EQ(tag.size(), 1u);
    // A date is century, year and the day of the year as a big-endian word. 1 March 2024 is day 31
    // + 29 + 1 = 61; 31 December of that leap year is day 366 = 256 + 110. The leap day and the
    // carry into the high byte are both covered.
    EXPECT_EQ((Bytes{tag[0][0], tag[0][1], tag[0][2], tag[0][3], tag[0][4], tag[0][5], tag[0][6], tag[0][7]}),
              (Bytes{20, 24, 0, 61, 20, 24, 1, 110}));

    // Everything read back into a fresh record.
    TSchaltvorgangstabelle s2{};
    TTagesprogrammtabelle t2{};
    TWochenprogramm w2{};
    TAusnahmetagtabelle a2{};
    uint16_t n = 0;
    ASSERT_EQ(SchaltvorgaengeLesen(s2, n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(s2.nr(1).Name.str(), "Morgens");
    EXPECT_DOUBLE_EQ(s2.nr(1).Zeit.get(), ZeitAusTeilen(6, 30, 15));
    EXPECT_EQ(s2.nr(1).Gruppen[0], 4);
    ASSERT_EQ(TagesprogrammeLesen(t2, n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(t2.nr(1).Schaltvorgaenge[0], 1);
    EXPECT_EQ(t2.nr(2).Anzahl, 0);
    ASSERT_EQ(WochenprogrammLesen(w2), 0);
    // All seven days are compared, since a wrong rotation between the Sunday-first record and the
    // Monday-first wire could still get single days right.
    for (int d = 0; d < 7; ++d) EXPECT_EQ(w2.Tagesprogramme[d], w.Tagesprogramme[d]);
    ASSERT_EQ(AusnahmetageLesen(a2, n), 0);
    EXPECT_EQ(a2.nr(1).ErsterTag.get(), Datum(2024, 3, 1));
    EXPECT_EQ(a2.nr(1).LetzterTag.get(), Datum(2024, 12, 31));
    EXPECT_EQ(a2.nr(1).Text.str(), "Umbau");
}

// The poked word 0x016E is 366, one more than the table takes. The 7 in both counts is a marker:
// it has to survive, which shows that a refused reading leaves the caller's count and the table's
// count alone.
TEST_F(Steuerung, CountOverTheLimitFailsWithItsText) {
    Starten("2.18", {"--poke", "2:13:8:016E"});  // 366 exception days
    TAusnahmetagtabelle a{};
    a.Anzahl = 7;
    uint16_t n = 7;
    // In command-line mode the failure is reported by the status alone, so no box may appear; the
    // text is fetched separately below.
    Kommandozeilenbetrieb = true;
    EXPECT_EQ(AusnahmetageLesen(a, n), StatusAusnahmetaganzahlZuGross);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(a.Anzahl, 7);
    EXPECT_TRUE(boxen.empty());
    EXPECT_NE(UebertragungsfehlerText(StatusAusnahmetaganzahlZuGross, true).find("Anzahl Ausnahmetage"),
              std::string::npos);
}

// What every controller table shares: a count above its limit is refused with the table's own
// status, on writing before anything goes out, on reading with the count left as it was; a cancel
// ends a transfer after the row under way.
TEST_F(Steuerung, EveryTableKeepsItsLimitAndStopsAtACancel) {
    // Static storage lets the lambdas in the list below use the tables without capturing them.
    static TKanaltabelle kanaele;
    static TGruppentabelle gruppen;
    static TSchaltvorgangstabelle vorgaenge;
    static TTagesprogrammtabelle tage;
    static TAusnahmetagtabelle ausnahmen;
    struct Tabelle {
        const char* name;
        uint16_t anzahlParameter;
        std::size_t max;
        int zuGross;
        // Gives the five codecs one signature. The group functions also need the channel table,
        // and their lambdas supply it.
        std::function<int(uint16_t)> schreiben;
        std::function<int(uint16_t&)> lesen;
    };
    const Tabelle tabellen[] = {
        {"channels", ParKanalanzahl, MaxKanaele, StatusKanalanzahlZuGross,
         [](uint16_t n) { return KanaeleSchreiben(kanaele, n); },
         [](uint16_t& n) { return KanaeleLesen(kanaele, n); }},
        {"groups", ParGruppenanzahl, MaxGruppen, StatusGruppenanzahlZuGross,
         [](uint16_t n) { return GruppenSchreiben(gruppen, n, kanaele); },
         [](uint16_t& n) { return GruppenLesen(gruppen, n, kanaele); }},
        {"operations", ParSchaltvorgangsanzahl, MaxSchaltvorgaenge, StatusSchaltvorgangsanzahlZuGross,
         [](uint16_t n) { return SchaltvorgaengeSchreiben(vorgaenge, n); },
         [](uint16_t& n) { return SchaltvorgaengeLesen(vorgaenge, n); }},
        {"day programs", ParTagesprogrammanzahl, MaxTagesprogramme, StatusTagesprogrammanzahlZuGross,
         [](uint16_t n) { return TagesprogrammeSchreiben(tage, n); },
         [](uint16_t& n) { return TagesprogrammeLesen(tage, n); }},
        {"exception days", ParAusnahmetaganzahl, MaxAusnahmetage, StatusAusnahmetaganzahlZuGross,
         [](uint16_t n) { return AusnahmetageSchreiben(ausnahmen, n); },
         [](uint16_t& n) { return AusnahmetageLesen(ausnahmen, n); }},
    };
    // The cancel part below writes two rows, so the channel table needs two filled ones.
    kanaele.nr(1) = kanaele.nr(2) = Kanal(1, "K", 1);
    for (const auto& t : tabellen) {
        SCOPED_TRACE(t.name);
        // The count parameter holds one more than the limit: as one byte or as a word.
        const auto [sw, off] = Lage(t.anzahlParameter, 218);
        const auto zuviel = static_cast<uint16_t>(t.max + 1);
        char wert[8];
        // The byte is written twice so that the count is too large whichever width the parameter
        // has. With a limit of 50, for example, 51 gives "3333": read as a byte that is 51, as a
        // word 13107. Above 255 the count can only be a word.
        if (zuviel <= 0xFF) std::snprintf(wert, sizeof wert, "%02X%02X", zuviel, zuviel);
        else std::snprintf(wert, sizeof wert, "%04X", zuviel);
        Starten("2.18", {"--poke", "2:" + std::to_string(sw) + ":" + std::to_string(off) + ":" + wert});
        Kommandozeilenbetrieb = true;
        Abbruch = false;
        schritte = 0;

        EXPECT_EQ(t.schreiben(zuviel), t.zuGross);
        // The refusal has to come before the count parameter or anything else on its softwire is
        // written.
        EXPECT_TRUE(Schreibdaten(sw).empty());
        uint16_t n = 7;
        EXPECT_EQ(t.lesen(n), t.zuGross);
        EXPECT_EQ(n, 7);
        EXPECT_EQ(schritte, 0);

        // The hook raises the cancel during the first progress step. Two rows are requested, so a
        // count of exactly one step shows that the transfer stopped before the second row.
        FortschrittHookSetzen([this] {
            ++schritte;
            Abbruch = true;
        });
        EXPECT_EQ(t.schreiben(2), StatusAbbruch);
        EXPECT_EQ(schritte, 1);
        // Puts back a hook that only counts; otherwise the next table would be cancelled at its
        // first step as well.
        FortschrittHookSetzen([this] { ++schritte; });
        EXPECT_TRUE(boxen.empty());
        verbindung.reset();
        Kommunikation = nullptr;
    }
}

// Two seconds before the turn of the year, the clock may roll over between writing and reading.
// The two-digit year then has to come back as 2000, or the difference would be far above the
// limit.
TEST_F(Steuerung, ClockWrittenAndReadBack) {
    Starten("2.18");
    const double silvester = Datum(1999, 12, 31) + ZeitAusTeilen(23, 59, 58);
    ASSERT_TRUE(GeraeteUhrSetzen(silvester));
    const auto uhr = Schreibdaten(Lage(ParUhrzeit, 218).first);
    ASSERT_EQ(uhr.size(), 1u);
    // Seconds, minutes, hours, weekday, day, month, two-digit year. 31 December 1999 was a Friday,
    // sent as 5.
    EXPECT_EQ(uhr[0], (Bytes{58, 59, 23, 5, 31, 12, 99}));
    double gelesen = 0;
    ASSERT_TRUE(GeraeteUhrHolen(gelesen));
    // The values are in days, so the difference is multiplied by 86400 to allow three seconds for
    // the running clock.
    EXPECT_LT(std::fabs(gelesen - silvester) * 86400.0, 3.0);
}

TEST_F(Steuerung, OldFirmwareClockInsideTheLock) {
    Starten("1.10");
    ASSERT_TRUE(GeraeteUhrSetzen(Datum(2024, 3, 3)));
    const auto sperre = Schreibdaten(Lage(ParSperre, 110).first, Lage(ParSperre, 110).second);
    // Exactly two writes reach the lock: 0x5555 takes it before the clock is set, and zero gives
    // it back afterwards.
    ASSERT_EQ(sperre.size(), 2u);
    EXPECT_EQ(sperre[0], (Bytes{0x55, 0x55}));
    EXPECT_EQ(sperre[1], (Bytes{0, 0}));
}

TEST_F(Steuerung, BusyAnswersOfTheLockAreWaitedOut) {
    Starten("2.18", {"--busy-lock", "3"});
    ASSERT_EQ(SperreSchreiben(HandshakeGesetzt), 0);
    // Three busy answers and the write that is finally accepted make four.
    EXPECT_EQ(Schreibdaten(Lage(ParSperre, 218).first, Lage(ParSperre, 218).second).size(), 4u);
    EXPECT_TRUE(boxen.empty());

    // Each write of the batch is itself repeated on a busy answer as often as the batch's jobs allow;
    // the handshake gives up after its own count of busy results.
    Starten("2.18", {"--busy-lock", "100000"});
    // Cancel ends the access after one round. A Retry would run the whole count of busy answers
    // again and double the number of writes expected below.
    antworten = {MsgDlgKnopf::Cancel};
    // A device error is returned in the high byte, so error 31 comes back as 31 * 256. The box
    // shows the plain 31.
    EXPECT_EQ(SperreSchreiben(HandshakeGesetzt), 31 * 256);
    EXPECT_EQ(Schreibdaten(Lage(ParSperre, 218).first, Lage(ParSperre, 218).second).size(),
              static_cast<std::size_t>(MaxBelegtAntworten * (sockel.Wiederholungen + 1)));
    ASSERT_EQ(boxen.size(), 1u);
    EXPECT_EQ(boxen[0], "Fehler beim Schreiben der Daten an das KRB7701:\n\rDas KRB meldet Fehler 31!");
}

TEST_F(Steuerung, FailedReadOffersRetry) {
    Starten("2.18", {"--error", "7,30"});
    // Thirty failing requests outlast both rounds. The first box is answered with Retry, the
    // second with Cancel, and the status of the last round is returned.
    antworten = {MsgDlgKnopf::Retry, MsgDlgKnopf::Cancel};
    uint16_t wert = 0;
    EXPECT_EQ(AusgabequittungLesen(wert), 7 * 256);
    ASSERT_EQ(boxen.size(), 2u);
    EXPECT_EQ(boxen[0], "Fehler beim Lesen der Daten vom KRB7701:\n\rDas KRB meldet Fehler 7!");
    EXPECT_FALSE(sockel.Belegt);

    boxen.clear();
    // Without a user to ask, the same failure is returned at once and no box opens.
    Kommandozeilenbetrieb = true;
    EXPECT_EQ(AusgabequittungLesen(wert), 7 * 256);
    EXPECT_TRUE(boxen.empty());
}

// The link is lost during an access: the box that reports it offers no retry, which would send
// nothing, and it comes once.
TEST_F(Steuerung, NoRetryOfferedOnceTheLinkIsLost) {
    Starten("2.18", {"--drop-after", "1"});
    std::vector<std::vector<MsgDlgKnopf>> knoepfe;
    // Presses Retry as long as it is offered, but only for the first three boxes; the fourth gets
    // Cancel, so the test ends even if the offer never stops. A box without Retry gets its first
    // button.
    TobjMsgDlg::AntwortgeberSetzen([&](const MsgDlgAnfrage& a) {
        knoepfe.push_back(a.Knoepfe);
        const auto& k = a.Knoepfe;
        const bool wiederholen = std::find(k.begin(), k.end(), MsgDlgKnopf::Retry) != k.end();
        if (wiederholen && knoepfe.size() < 4) return MsgDlgKnopf::Retry;
        return wiederholen ? MsgDlgKnopf::Cancel : k.front();
    });
    uint16_t wert = 0;
    // This access only serves to lose the link, so its result is not checked. The loss is noticed
    // some time later, hence the wait that follows.
    AusgabequittungLesen(wert);
    ASSERT_TRUE(WaitFor([&] { return !Kommunikation->IstVerbunden(); }, 5s));
    knoepfe.clear();
    EXPECT_NE(AusgabequittungLesen(wert), 0);
    ASSERT_EQ(knoepfe.size(), 1u);
    EXPECT_EQ(knoepfe[0], std::vector<MsgDlgKnopf>{MsgDlgKnopf::OK});
    // While the link lives, a failure offers the retry.
    Starten("2.18", {"--error", "7,2"});
    knoepfe.clear();
    // The two failing requests are used up by the first round, which ends in one box. The Retry
    // then finds a working controller and the access succeeds.
    EXPECT_EQ(AusgabequittungLesen(wert), 0);
    ASSERT_EQ(knoepfe.size(), 1u);
    EXPECT_NE(std::find(knoepfe[0].begin(), knoepfe[0].end(), MsgDlgKnopf::Retry), knoepfe[0].end());
}

TEST_F(Steuerung, IdentificationAndSearch) {
    Starten("2.18", {"--serial", "424242", "--station", "Halle 3", "--krp", "5"});
    VersionsText = "9.99";
    Tkrbinfo info;
    ASSERT_TRUE(GeraetIdentifizieren(info, 0));
    EXPECT_EQ(Verbindungstext(), "KRB7701 V2.18 (SN424242) angeschlossen: Halle 3");
    EXPECT_TRUE(boxen.empty());

    VersionsText = "0.50";
    // Now the PC program is the older side: 0.50 is below what the controller asks for, so the
    // identification fails although the controller answers.
    EXPECT_FALSE(GeraetIdentifizieren(info, 1));
    EXPECT_EQ(Verbindungstext(), "PC-Software veraltet! Keine Funktion mit angeschlossenem KRB!");
    ASSERT_EQ(boxen.size(), 1u);  // the warning only, the mode's box is suppressed

    ASSERT_TRUE(GeraeteSuchen());
    // The KRP at address 5 is on the bus too but does not count as a controller; it is found only
    // when its address is asked directly, as below.
    ASSERT_EQ(Geraeteliste.Anzahl, 1);
    EXPECT_EQ(Geraeteliste.Eintraege[0].Busadresse, 2);
    EXPECT_EQ(Geraeteliste.Eintraege[0].Seriennummer, "424242");
    EXPECT_EQ(Geraeteliste.Eintraege[0].Name, "Halle 3");

    std::string text;
    EXPECT_EQ(GeraetekennungLesen(5, text), 0);
    EXPECT_EQ(text.substr(0, 3), "KRP");
}

// The identification text of a parameter's device, read raw from the bus at the description's bus
// address: the slave's name when it answers, an empty text when nobody is there.
TEST_F(Steuerung, ParameterDeviceIdentificationText) {
    // The slave's name at softwire 2: a length byte, then the text.
    std::string hex = "0C";
    // The cast through uint8_t keeps a character above 0x7F from being sign-extended to more than
    // two hex digits. The text has 12 characters, which is the length byte 0C.
    for (const char c : std::string("KRP7701 Flur")) hex += Format("%.2X", static_cast<int>(static_cast<uint8_t>(c)));
    Starten("2.18", {"--krp", "5", "--poke", "5:2:0:" + hex});
    TObj_ParamInfo parameter;
    parameter.Busadresse = 5;
    std::string text = "alt";
    parameter.GeraetekennungLesen(text);
    EXPECT_EQ(text, "KRP7701 Flur");
    // Nobody is at address 9. The name from the first call is still in text, so the empty result
    // shows that a failed read clears it, and it does so without a box.
    parameter.Busadresse = 9;
    parameter.GeraetekennungLesen(text);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(boxen.empty());
}

TEST_F(Steuerung, OutdatedFirmwareIsRefused) {
    Starten("1.99");
    // A high program version leaves the firmware as the only reason for the refusal.
    VersionsText = "9.99";
    Tkrbinfo info;
    EXPECT_FALSE(GeraetIdentifizieren(info, 0));
    EXPECT_EQ(Verbindungstext(), "KRB mit veralteter Softwareversion angeschlossen!");
    ASSERT_EQ(boxen.size(), 1u);
}

TEST_F(Steuerung, BusAddressThroughNode126) {
    Starten("2.18");
    ASSERT_TRUE(BusadresseSetzen(6));
    // Parameter 40 itself is never written from firmware 2.18 on; node 126 takes the identification.
    const auto [sw, off] = Lage(ParBusadresse, 218);
    int knoten126 = 0, knoten2 = 0;
    for (const auto& r : verbindung->Requests()) {
        // Keeps the writes to the place of the bus address parameter, whichever node they went to,
        // so that a direct write to the controller would be counted as well.
        if (r.read || r.swNr != sw || r.offset != off) continue;
        if (r.node == 126) {
            ++knoten126;
            ASSERT_GE(r.data.size(), 4u);
            // The new address comes first, followed by the start of the identification.
            EXPECT_EQ((Bytes{r.data[0], r.data[1], r.data[2], r.data[3]}), (Bytes{6, 0, 19, 'K'}));
        } else {
            ++knoten2;
        }
    }
    EXPECT_EQ(knoten126, 1);
    EXPECT_EQ(knoten2, 0);
    // From here on the accesses go to address 6, so reading the station name succeeds only if the
    // controller has really moved there.
    Einstellungen.krbbusadr = 6;
    std::string name;
    EXPECT_TRUE(StationsnameHolen(name));
}

TEST_F(Steuerung, ManualCommandsAndProfilesWithTheHandshake) {
    Starten("2.11");
    auto& k = Konfiguration.Kanaele;
    k.Anzahl = 3;
    k.nr(1) = Kanal(254, "Wert", 3);
    k.nr(2) = Kanal(0, "Licht", 1);
    k.nr(3) = Kanal(0, "Pumpe", 2);
    ASSERT_EQ(KanaeleSchreiben(k, 3), 0);
    ASSERT_TRUE(MonitorKanaeleLesen());
    EXPECT_EQ(GeraetKanalanzahl, 3);
    // The parameter channel (254) is left out of the monitored ones. The first monitored channel
    // is therefore number 2 in the controller, and Position keeps that number.
    ASSERT_EQ(MonitorKanalanzahl, 2);
    EXPECT_EQ(MonitorKanaele[0].Position, 2);

    ASSERT_TRUE(SchaltzustandAusgeben(3, 1, 30));
    const auto befehl = Schreibdaten(Lage(ParHandschaltung, 211, 2).first, Lage(ParHandschaltung, 211, 2).second);
    ASSERT_EQ(befehl.size(), 1u);
    // State 1 is sent in the high four bits, 1 * 16 = 16, as in a group entry. The last byte holds
    // the 30 minutes.
    EXPECT_EQ(befehl[0], (Bytes{16, 0, 0, 30}));
    ASSERT_TRUE(KanalzustaendeHolen(Kanalzustaende));
    EXPECT_EQ(Kanalzustaende[2].Zustand, 0x11);  // position 3 is read although only two are monitored
    EXPECT_EQ(Kanalzustaende[2].Restminuten, 30);

    ASSERT_TRUE(ProfilAusgeben(2));
    uint8_t profil = 0;
    ASSERT_TRUE(ProfilHolen(profil));
    EXPECT_EQ(profil & 0x0F, 2);
}

// A state read that failed and was retried puts the controller back into monitor mode in any case;
// the read reports its own outcome: read after the retry, or the failure it ended in.
TEST_F(Steuerung, StateReadAfterARetryReportsHowItEnded) {
    // A round uses up two failing requests. With two, the retry succeeds; with four, the retry
    // fails as well, and the errors are spent by the time the monitor mode is written.
    struct Fall {
        const char* fehler;  // --error: the first requests answered with device error 7
        std::vector<MsgDlgKnopf> antworten;
        int status;
    } faelle[] = {
        {"7,2", {MsgDlgKnopf::Retry}, 0},
        {"7,4", {MsgDlgKnopf::Retry, MsgDlgKnopf::Cancel}, 7 * 256},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fehler);
        Starten("2.11", {"--error", f.fehler});
        antworten = f.antworten;
        boxen.clear();
        std::array<TKanalzustand, 250> zustaende{};
        EXPECT_EQ(KanalzustaendeLesen(zustaende, 3), f.status);
        // One box for each scripted answer: no round asks twice, and none ends without asking.
        EXPECT_EQ(boxen.size(), f.antworten.size());
        EXPECT_EQ(MonitorAktiv, f.status == 0);
        const auto lage = Lage(ParMonitormodus, 211);
        const auto modus = Schreibdaten(lage.first, lage.second);
        // Monitor mode is written once, even after the Cancel, while MonitorAktiv is set only when
        // the states were really read.
        ASSERT_EQ(modus.size(), 1u);
        EXPECT_EQ(modus[0], (Bytes{0, 2}));
    }
}

// Without the acknowledgement the command must not count as carried out: the call returns false,
// and the timeout is the last box shown.
TEST_F(Steuerung, UnacknowledgedCommandTimesOut) {
    Starten("2.11", {"--refuse-handshake", "103"});
    EXPECT_FALSE(SchaltzustandAusgeben(1, 2, 0));
    ASSERT_FALSE(boxen.empty());
    EXPECT_EQ(boxen.back(), "Timeout bei Ausgabe des Schaltzustandes!");
}

}  // namespace

namespace {

// The error texts of a failed transfer are translated whole, not word by word, and name the model
// the identification found (the KRB7701 before any identification).
TEST(Uebertragungsfehler, TextsAreTranslatedWholeAndNameTheIdentifiedModel) {
    TTxtSprache sprache;
    // Language 1 is English, 0 German. The dictionary is loaded after each change, as the texts
    // come from it.
    sprache.SpracheSchreiben(1);
    sprache.WoerterbuchLaden(true);
    Geraeteinfo.Modell.clear();
    // Both texts are fetched while English is loaded and compared after German is back, so the
    // later tests find the usual language.
    const std::string lesen = UebertragungsfehlerText(-4, true);
    const std::string schreiben = UebertragungsfehlerText(-4, false);
    sprache.SpracheSchreiben(0);
    sprache.WoerterbuchLaden(true);
    EXPECT_EQ(lesen, "Error while reading the data from the KRB7701:\n\rNo connection to the KRB7701!");
    EXPECT_EQ(schreiben, "Error while writing the data to the KRB7701:\n\rNo connection to the KRB7701!");
    Geraeteinfo.Modell = "KRB7702";
    EXPECT_EQ(UebertragungsfehlerText(-4, true), "Fehler beim Lesen der Daten vom KRB7702:\n\rKeine Verbindung zum KRB7702!");
    // Geraeteinfo is shared by the whole program; an identified model left here would change the
    // texts other tests expect.
    Geraeteinfo.Modell.clear();
}

}  // namespace
