// The bus-scan page's lists and found channels, and the device entries of the device search.

#include <gtest/gtest.h>

#include <memory>

#include "Kanalseite.h"
#include "KRBVAR.h"
#include "Scanbus.h"
#include "gruppen_test_support.h"
#include "obj_msgdlg.h"
#include "scanbus_test_support.h"
#include "swtools10.h"

namespace {

using namespace gruppen_test;

class ScanbusSeite : public ::testing::Test {
protected:
    // Boxes are answered with their first button, or OK if they have none. Their texts are kept,
    // so a test can also check that no box appeared.
    void SetUp() override {
        TobjMsgDlg::AntwortgeberSetzen([this](const MsgDlgAnfrage& a) {
            boxen.push_back(a.Text);
            return a.Knoepfe.empty() ? MsgDlgKnopf::OK : a.Knoepfe.front();
        });
    }
    // The answering function refers to this fixture, which gtest destroys after each test, so it
    // must not stay set.
    void TearDown() override { TobjMsgDlg::AntwortgeberSetzen({}); }

    // Fills the found list without a scan. KanalUebernehmen counts this list from 0, while the
    // channel table read by Name counts from 1.
    void Gefunden(const char* name, uint8_t bus, uint8_t station, uint16_t kanal) {
        scan.GefundeneKanaele.push_back(scanbus_test::GefundenerKanal(name, bus, station, kanal));
    }
    std::string Name(std::size_t n) const { return k->Kanaele.nr(n).Name.str(); }

    // Has to stay declared before scan, which is built from *k: members are initialised in the
    // order of declaration.
    std::unique_ptr<TKonfiguration> k{new TKonfiguration{}};
    TScanbus scan{*k};
    std::vector<std::string> boxen;
};

// Type numbers map to models in bands of a hundred, such as 200 to 299 for KRQ7701. The 500s are
// split further: 500 and 501 have their own models, 502 and 509 none, 510 and 599 share KRV7702.
TEST(Scanbus, ModelNamesOfTypeNumbers) {
    const std::pair<uint16_t, const char*> faelle[] = {
        {0, "UNDEFINED"},    {99, "UNDEFINED"},   {100, "KRP7701"},   {199, "KRP7701"},   {200, "KRQ7701"},
        {299, "KRQ7701"},    {300, "KRX7700"},    {450, "KRY7701"},   {500, "KRV7700"},   {501, "KRV7701"},
        {502, "UNDEFINED"},  {509, "UNDEFINED"},  {510, "KRV7702"},   {599, "KRV7702"},   {600, "KRW7701"},
        {700, "KRB7701"},    {799, "KRB7701"},    {800, "UNDEFINED"}, {7701, "UNDEFINED"}};
    for (auto [typ, modell] : faelle) EXPECT_EQ(TobjGeraeteListe::ModellName(typ), modell) << typ;
}

TEST(Scanbus, IdentificationTextsAreReadByPosition) {
    struct Fall {
        const char* text;
        const char* modell;
        uint16_t version;
        const char* serie;
    };
    // KRP770218 gives the model KRP from its first three characters and version 218 from the
    // seventh to ninth. 2A8 in that place is no number and gives 0, yet the serial number behind
    // it is still read. Texts that end early leave the rest at 0 or empty.
    const Fall faelle[] = {{"KRP770218 SN 100005", "KRP", 218, "100005"},
                           {"KRQ770211 SN 1001", "KRQ", 211, "1001"},
                           {"KRQ770", "KRQ", 0, ""},
                           {"KRB7702A8 SN 123456", "KRB", 0, "123456"},
                           {"KR", "KR", 0, ""}};
    for (const Fall& f : faelle) {
        const TGeraet g = TobjGeraeteListe::AusKennung(f.text, 9);
        EXPECT_EQ(g.Modell, f.modell) << f.text;
        EXPECT_EQ(g.Name, f.modell) << f.text;
        EXPECT_EQ(g.Firmware, f.version) << f.text;
        EXPECT_EQ(g.Seriennummer, f.serie) << f.text;
        EXPECT_EQ(g.BusAdr, 9);
    }
}

TEST(Scanbus, WhatADeviceReportsOfItself) {
    TGeraet g = TobjGeraeteListe::AusKennung("KRQ770211 SN 100007", 7);
    // An empty name or a 0 changes nothing. Type number 0 in particular must not replace the
    // model, since ModellName gives UNDEFINED for it.
    TobjGeraeteListe::PnetKennungUebernehmen(g, "", 0, 0);
    EXPECT_EQ(g.Name, "KRQ");
    EXPECT_EQ(g.Firmware, 211);  // a version of 0 keeps the text's
    EXPECT_EQ(g.Modell, "KRQ");
    TobjGeraeteListe::PnetKennungUebernehmen(g, OemNachAnsi("Ab\xFF"), 0, 0);
    EXPECT_EQ(g.Name, "KRQ");
    TobjGeraeteListe::PnetKennungUebernehmen(g, "Halle 3", 305, 503);
    EXPECT_EQ(g.Name, "Halle 3");
    EXPECT_EQ(g.Firmware, 305);
    EXPECT_EQ(g.Typnummer, 503);
    // A type number other than 0 decides the model, even where it has none: 503 replaces KRQ with
    // UNDEFINED.
    EXPECT_EQ(g.Modell, "UNDEFINED");
}

TEST(Scanbus, LinesDescriptionsAndFinalTexts) {
    Tobj_Kanalname k;
    k.Name = "Licht Flur";
    k.BusAdr = 12;
    k.Station = 2;
    k.Kanal = 6;
    // The name is padded to 25 places and the address right-aligned in 5; after 5 blanks come 5
    // places for the station and 5 for the channel. The name of 30 characters below is cut to 25,
    // which keeps the columns in line.
    EXPECT_EQ(k.Listenzeile(), "Licht Flur                  12     KRQ 2    6");
    EXPECT_EQ(k.Beschreibung(), "Kanal 6 im KRQ Nr. 2 am KRP an Busadr. 12");
    // Station 0 is the KRP itself, a number such as 2 a KRQ belonging to it, and 255 a KRQ with a
    // bus address of its own.
    k.Station = 0;
    EXPECT_EQ(k.Beschreibung(), "Kanal 6 im KRP an Busadr. 12");
    k.Station = 255;
    k.Name = std::string(30, 'x');
    EXPECT_EQ(k.Beschreibung(), "Kanal 6 im KRQ an Busadr. 12");
    EXPECT_EQ(k.Listenzeile(), std::string(25, 'x') + "   12     BUS      6");

    // The second argument lets a code such as 512 pass as a normal end. It does not excuse -3, and
    // -10 stands for an abort.
    EXPECT_STREQ(ScanEndtext(0, false), "Suche beendet!");
    EXPECT_STREQ(ScanEndtext(256, true), "Suche beendet!");
    EXPECT_STREQ(ScanEndtext(512, true), "Suche beendet!");
    EXPECT_STREQ(ScanEndtext(512, false), "Fehler beim Suchen aufgetreten!");
    EXPECT_STREQ(ScanEndtext(-10, false), "Suche abgebrochen!");
    EXPECT_STREQ(ScanEndtext(-3, true), "Fehler beim Suchen aufgetreten!");
}

TEST_F(ScanbusSeite, AKRQChannelIsTakenOverWithItsAddressAndMadeUnique) {
    KanaeleSetzen(*k, {Kanal(9, 0, 1, "Licht (7)"), Kanal(9, 253, 10, "Parameter")});
    // "Licht" gets its bus address and becomes "Licht (7)"; the channel at address 9 already has
    // that name, so "-1" is added.
    Gefunden("Licht", 7, 255, 3);
    ASSERT_TRUE(scan.KanalUebernehmen(0));
    ASSERT_EQ(k->Kanaele.anzahl(), 3u);
    // Sorted: switching channels by bus address first, the parameter channel last.
    EXPECT_EQ(Name(1), "Licht (7)-1");
    EXPECT_EQ(k->Kanaele.nr(1).BusAdr, 7);
    EXPECT_EQ(k->Kanaele.nr(1).KRQNr, 255);
    EXPECT_EQ(k->Kanaele.nr(1).Kanal, 3);
    // The parameter channel, station 253, counts here but is left out of GewaehlteKanaele.
    EXPECT_EQ(scan.AnzahlKanaeleUndParameter(), 3u);
    ASSERT_EQ(scan.GewaehlteKanaele.size(), 2u);
    EXPECT_EQ(scan.GewaehlterName(0), "Licht (7)-1");
    EXPECT_EQ(scan.GewaehlterName(1), "Licht (7)");
    EXPECT_TRUE(boxen.empty());

    // A channel at bus address 7 taken over does not lock the channel grid.
    TGruppe puffer{};
    TKanalseite seite(*k, puffer);
    seite.Fuellen();
    seite.Zeile = TKanalseite::ErsteDatenzeile;
    seite.Zeilenpruefungen();
    EXPECT_TRUE(seite.Uebernehmen());
    EXPECT_TRUE(boxen.empty());
}

TEST_F(ScanbusSeite, AChannelAlreadyInTheTableIsRefused) {
    KanaeleSetzen(*k, {Kanal(5, 1, 2, "Pumpe")});
    Gefunden("Brunnen ", 5, 1, 2);
    Gefunden("PUMPE", 5, 1, 2);
    // Address, station and channel together decide that a channel is present, not its name. The
    // name picks the wording: it is trimmed and compared regardless of case, so PUMPE counts as
    // Pumpe.
    EXPECT_FALSE(scan.KanalUebernehmen(0));
    EXPECT_FALSE(scan.KanalUebernehmen(1));
    EXPECT_FALSE(scan.KanalUebernehmen(2));  // no such item
    EXPECT_EQ(boxen, (std::vector<std::string>{"Der Kanal \"Brunnen\" ist schon unter dem Namen \"Pumpe\" definiert!",
                                               "Der Kanal \"PUMPE\" ist schon definiert!"}));
    EXPECT_EQ(k->Kanaele.anzahl(), 1u);
}

TEST_F(ScanbusSeite, AChannelWithoutANameTakesTheNameGivenOrIsRefused) {
    Gefunden("  ", 7, 255, 3);
    // Nobody to ask: refused, naming the channel.
    EXPECT_FALSE(scan.KanalUebernehmen(0));
    EXPECT_EQ(boxen, (std::vector<std::string>{
                         "Der Kanal \"Kanal 3 im KRQ an Busadr. 7\" hat keinen Namen und kann nicht \xFC" "bernommen werden!"}));
    // Cancelled, or an empty answer: nothing is taken over.
    std::string antwort;
    bool bestaetigt = false;
    // Reads antwort and bestaetigt by reference, so the lines below steer each call. A confirmed
    // but empty name is refused without a further box.
    scan.NameErfragen = [&](const Tobj_Kanalname& kanal, std::string& name) {
        EXPECT_EQ(kanal.Kanal, 3);
        name = antwort;
        return bestaetigt;
    };
    EXPECT_FALSE(scan.KanalUebernehmen(0));
    bestaetigt = true;
    EXPECT_FALSE(scan.KanalUebernehmen(0));
    EXPECT_EQ(k->Kanaele.anzahl(), 0u);
    antwort = " Pumpe ";
    ASSERT_TRUE(scan.KanalUebernehmen(0));
    EXPECT_EQ(Name(1), "Pumpe");
    EXPECT_EQ(boxen.size(), 1u);
}

TEST_F(ScanbusSeite, AFullTableIsRefused) {
    std::vector<TKanal> voll;
    // Eight channels to an address, from 10 up to 41, so no entry equals the new one at address 7
    // and the refusal comes from the count.
    for (int i = 0; i < 250; ++i) voll.push_back(Kanal(static_cast<uint8_t>(10 + i / 8), 0, static_cast<uint16_t>(1 + i % 8), "K"));
    KanaeleSetzen(*k, voll);
    Gefunden("Neu", 7, 255, 1);
    EXPECT_FALSE(scan.KanalUebernehmen(0));
    ASSERT_EQ(boxen.size(), 1u);
    EXPECT_EQ(boxen[0], "Die maximale Anzahl von 250 Schaltkan\xE4len und Parametern ist erreicht!");
    EXPECT_EQ(k->Kanaele.anzahl(), 250u);
}

TEST_F(ScanbusSeite, RemovalIsRefusedForUsedChannelsAndKeepsThePosition) {
    KanaeleSetzen(*k, {Kanal(5, 0, 1, "A"), Kanal(5, 0, 2, "B"), Kanal(5, 0, 3, "C"), Kanal(6, 253, 1, "P")});
    GruppeAnhaengen(*k, "Morgens", {2});
    GruppeAnhaengen(*k, "Abends", {2, 3});
    scan.GewaehlteKanaeleAnzeigen();
    ASSERT_EQ(scan.GewaehlteKanaele.size(), 3u);
    // Index 1 of the selected list is channel 2 of the table, "B", which both groups use. A
    // refusal returns -1 and changes nothing.
    EXPECT_EQ(scan.KanalEntfernen(1), -1);
    ASSERT_EQ(boxen.size(), 1u);
    EXPECT_EQ(boxen[0], "Der Kanal kann nicht entfernt werden da er in folgenden Gruppen benutzt wird:\n\rMorgens\nAbends");
    EXPECT_EQ(k->Kanaele.anzahl(), 4u);

    EXPECT_EQ(scan.KanalEntfernen(0), 0);  // the same place: now "B"
    EXPECT_EQ(scan.GewaehlterName(0), "B");
    EXPECT_EQ(k->Kanaele.anzahl(), 3u);
    EXPECT_EQ(k->Gruppen.nr(1).nr(1).Kanal, 1);  // the references followed
    k->Gruppen.Anzahl = 0;
    EXPECT_EQ(scan.KanalEntfernen(1), 0);  // the last one removed: the one before it
    // Here -1 means that no selected channel is left, not a refusal; the shrunken table tells the
    // two apart.
    EXPECT_EQ(scan.KanalEntfernen(0), -1);
    EXPECT_EQ(k->Kanaele.anzahl(), 1u);
    EXPECT_EQ(Name(1), "P");
}

TEST_F(ScanbusSeite, OfTwoChannelsOfOneNameTheSelectedOneIsCheckedAndRemoved) {
    KanaeleSetzen(*k, {Kanal(5, 0, 1, "Licht"), Kanal(5, 0, 2, "Licht")});
    GruppeAnhaengen(*k, "Nacht", {1});
    scan.GewaehlteKanaeleAnzeigen();
    // Both entries are called "Licht", so the index and not the name has to lead to the table
    // entry: the second is free although a group uses the first.
    EXPECT_EQ(scan.KanalEntfernen(1), 0);
    EXPECT_TRUE(boxen.empty());
    ASSERT_EQ(k->Kanaele.anzahl(), 1u);
    EXPECT_EQ(k->Kanaele.nr(1).Kanal, 1);
    EXPECT_EQ(scan.KanalEntfernen(0), -1);
    EXPECT_EQ(boxen.size(), 1u);
}

}  // namespace
