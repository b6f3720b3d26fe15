// The channel scan, renaming in the device and the device search against the simulator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "Scanbus.h"
#include "controller_fixture.h"

namespace {

using namespace controller_test;

// The scan's waiting times and the Abbruch flag live outside the fixture, so TearDown has to put
// both back, or an aborted test would stop the scans of later ones.
class ScanbusWire : public Steuerung {
protected:
    void SetUp() override {
        Steuerung::SetUp();
        ScanbusZeiten.KanalpauseMs = 0;
        ScanbusZeiten.EndpauseMs = 0;
        scan.Statusmeldung = [this](const std::string& t) { status.push_back(t); };
    }
    void TearDown() override {
        ScanbusZeiten = TScanbusZeiten{};
        Abbruch = false;
        Steuerung::TearDown();
    }
    // Where a KRP parameter lies, as "ADDR:SWNR:OFFSET:".
    std::string KRPStelle(uint8_t adresse, int id) {
        // Struktur has to set krp to the parameter, for firmware 218, before AdresseBerechnen can
        // place it. The text ends in a colon so that a caller can append the bytes in hex, as with
        // C8 below.
        Struktur(*krp, id, 218);
        uint16_t swNr = 0, offset = 0;
        // EXPECT and not ASSERT, because a failing ASSERT returns no value and so does not compile
        // in a function returning a string.
        EXPECT_TRUE(krp->AdresseBerechnen(0, 0, 0, swNr, offset));
        return std::to_string(adresse) + ":" + std::to_string(swNr) + ":" + std::to_string(offset) + ":";
    }
    // The table holds KRQ channel 3 at address 7 twice; the same channel was found as "Alt".
    void AltFinden();
    bool StatusGezeigt(const std::string& t) const { return std::find(status.begin(), status.end(), t) != status.end(); }

    TScanbus scan{Konfiguration};
    std::vector<std::string> status;
};

TEST_F(ScanbusWire, FindsTheChannelsOfAKRPWithTwoModulesAndOfAKRQ) {
    // With --empty-error 1 the empty addresses answer with a device error, which the scan steps
    // over; with 0 they stay silent and end it, as a test below shows.
    Starten("2.18", {"--krp", "5", "--krq", "7", "--krp-modules", "2", "--empty-error", "1"});
    int gemeldet = 0;
    scan.KanalGefunden = [&] { ++gemeldet; };
    ASSERT_TRUE(scan.KanaeleSuchen());
    ASSERT_EQ(scan.GefundeneKanaele.size(), 28u);
    EXPECT_GE(gemeldet, 28);
    // Station and number of channels in the order found: 4 of the base unit, 8 in each of the two
    // modules, then 8 of the KRQ at address 7, 28 in all.
    const std::vector<std::pair<uint8_t, uint16_t>> erwartet = {{0, 4}, {1, 8}, {2, 8}, {255, 8}};
    std::size_t i = 0;
    for (auto [station, kanaele] : erwartet)
        for (uint16_t c = 1; c <= kanaele; ++c, ++i) {
            const auto& k = *scan.GefundeneKanaele[i];
            EXPECT_EQ(k.Station, station);
            EXPECT_EQ(k.Kanal, c);
            EXPECT_EQ(k.BusAdr, station == 255 ? 7 : 5);
        }
    EXPECT_EQ(scan.GefundeneKanaele[0]->Listenzeile(), std::string(25, ' ') + "    5     KRP      1");
    EXPECT_EQ(scan.GefundeneKanaele[27]->Listenzeile(), std::string(25, ' ') + "    7     BUS      8");
    EXPECT_TRUE(StatusGezeigt("Pr\xFC" "fe Adresse 0..."));
    EXPECT_TRUE(StatusGezeigt("Pr\xFC" "fe Adresse 125..."));
    EXPECT_TRUE(StatusGezeigt("KRP an Adresse 5 gefunden! Lese Kan\xE4" "le..."));
    EXPECT_TRUE(StatusGezeigt("KRQ an Adresse 7 gefunden! Lese Kan\xE4" "le..."));
    EXPECT_EQ(status.back(), "Suche beendet!");
    EXPECT_TRUE(boxen.empty());
}

TEST_F(ScanbusWire, AnAbortKeepsWhatWasFound) {
    Starten("2.18", {"--krp", "5", "--empty-error", "1"});
    // The flag set inside the callback stops the scan after the third channel. An abort is not a
    // failure: KanaeleSuchen still returns true and the list stays.
    scan.KanalGefunden = [&] {
        if (scan.GefundeneKanaele.size() == 3) Abbruch = true;
    };
    ASSERT_TRUE(scan.KanaeleSuchen());
    EXPECT_EQ(scan.GefundeneKanaele.size(), 3u);
    EXPECT_EQ(status.back(), "Suche abgebrochen!");
}

TEST_F(ScanbusWire, ASilentAddressEndsTheScanWithItsBox) {
    Starten("2.18", {"--krp", "5", "--empty-error", "0"});
    // Unlike an abort, silence gives false, and no closing text follows the status of address 0.
    EXPECT_FALSE(scan.KanaeleSuchen());
    ASSERT_EQ(boxen.size(), 1u);
    // The controller answers; the address asked does not.
    EXPECT_EQ(boxen[0], "Keine Antwort vom Ger\xE4t an Busadresse 0!");
    EXPECT_TRUE(scan.GefundeneKanaele.empty());
    EXPECT_EQ(status.back(), "Pr\xFC" "fe Adresse 0...");
}

TEST_F(ScanbusWire, AModuleCountBeyondTenReadsTheBaseUnitAndTenModules) {
    // C8 is 200 modules. The scan stops at ten, so the list holds 4 + 10 * 8 = 84 channels.
    Starten("2.18", {"--krp", "5", "--empty-error", "1", "--poke", KRPStelle(5, ParKRPModulanzahl) + "C8"});
    ASSERT_TRUE(scan.KanaeleSuchen());
    ASSERT_EQ(scan.GefundeneKanaele.size(), 4u + 10u * 8u);
    EXPECT_EQ(scan.GefundeneKanaele.back()->Station, 10);
    EXPECT_EQ(status.back(), "Suche beendet!");
}

TEST_F(ScanbusWire, ALastAddressWithAnotherDeviceErrorEndsTheScanAsFinished) {
    // Error 2 from the empty addresses is stepped over like error 1, and at the last address it
    // does not change the closing text.
    Starten("2.18", {"--krq", "7", "--empty-error", "2"});
    ASSERT_TRUE(scan.KanaeleSuchen());
    EXPECT_EQ(scan.GefundeneKanaele.size(), 8u);
    EXPECT_EQ(status.back(), "Suche beendet!");
}

// A table holding the KRQ channel 3 at address 7 twice, and another channel.
void ZweiEintraege(TKonfiguration& k) {
    auto setzen = [&](std::size_t n, uint8_t bus, uint8_t station, uint16_t kanal, const char* name) {
        TKanal& c = k.Kanaele.nr(n);
        c = TKanal{};
        c.BusAdr = bus;
        c.KRQNr = station;
        c.Kanal = kanal;
        c.Name.set(name);
    };
    setzen(1, 7, 255, 3, "Alt");
    setzen(2, 7, 255, 3, "Alt-1");
    setzen(3, 9, 0, 1, "Pumpe");
    // The slots written above count as entries once Anzahl says so.
    k.Kanaele.Anzahl.set(3);
}

void ScanbusWire::AltFinden() {
    // Assigned into the existing object, because scan was built on Konfiguration and works on that
    // table.
    Konfiguration = TKonfiguration{};
    ZweiEintraege(Konfiguration);
    auto k = std::make_unique<Tobj_Kanalname>();
    k->Name = "Alt";
    k->BusAdr = 7;
    k->Station = 255;
    k->Kanal = 3;
    scan.GefundeneKanaele.push_back(std::move(k));
}

TEST_F(ScanbusWire, RenamingWritesCodePage850AndRenamesBothTableEntries) {
    Starten("2.18", {"--krq", "7"});
    AltFinden();
    ASSERT_TRUE(scan.Umbenennen(0, "K\xFC" "che"));
    EXPECT_EQ(status.back(), "Name wurde erfolgreich geschrieben!");
    EXPECT_EQ(StatusmeldungZaehler, 3);
    EXPECT_EQ(scan.GefundeneKanaele[0]->Name, "K\xFC" "che");
    // The device holds the name in code page 850 (u umlaut 0x81).
    std::string gelesen;
    // Reading converts back to code page 1252, so this check would also pass if neither direction
    // converted. Hence the search of the raw write requests for 'K' followed by 0x81.
    ASSERT_EQ(KRQKanalnameLesen(7, 3, gelesen), 0);
    EXPECT_EQ(gelesen, "K\xFC" "che");
    bool roh = false;
    for (const auto& r : verbindung->Requests())
        if (!r.read && r.node == 7 && r.data.size() >= 4 && r.data[0] == 'K' && r.data[1] == 0x81) roh = true;
    EXPECT_TRUE(roh);
    std::vector<std::string> namen;
    for (std::size_t i = 1; i <= Konfiguration.Kanaele.anzahl(); ++i) namen.push_back(Konfiguration.Kanaele.nr(i).Name.str());
    // Both entries stand for the same address, station and channel, so both take the new name; the
    // second gets "-1" to stay unique.
    EXPECT_EQ(namen, (std::vector<std::string>{"K\xFC" "che", "K\xFC" "che-1", "Pumpe"}));
    EXPECT_EQ(scan.GewaehlteKanaele.size(), 3u);
}

TEST_F(ScanbusWire, AFailedWriteKeepsTheOldNameEverywhere) {
    Starten("2.18", {"--krq", "7", "--refuse-write", "7:103:2"});
    AltFinden();
    const std::string zeile = scan.GefundeneKanaele[0]->Listenzeile();
    // Cancel is the answer to a box during the refused write. The new name may enter the found
    // list and the table once the device has accepted it, so here both keep the old one.
    antworten = {MsgDlgKnopf::Cancel};
    EXPECT_FALSE(scan.Umbenennen(0, "Neu"));
    EXPECT_EQ(status.back(), "Kanalnamen konnte nicht geschrieben werden!");
    EXPECT_EQ(scan.GefundeneKanaele[0]->Name, "Alt");
    EXPECT_EQ(scan.GefundeneKanaele[0]->Listenzeile(), zeile);
    EXPECT_EQ(Konfiguration.Kanaele.nr(1).Name.str(), "Alt");
    EXPECT_EQ(Konfiguration.Kanaele.nr(2).Name.str(), "Alt-1");
}

TEST_F(ScanbusWire, TheDeviceSearchTakesTypeNamesAndVersions) {
    // Type 205 falls into the 200s and gives KRQ7701. The poked bytes FF41 put character 255 into
    // the name, so the KRQ keeps the one from its identification text.
    Starten("2.18", {"--krp", "5", "--krq", "7", "--empty-error", "1", "--type", "7:205", "--name", "5:Pumpenhaus",
                     "--poke", "7:2:0:FF41"});
    TobjGeraeteListe liste;
    std::vector<std::string> texte;
    liste.Statusmeldung = [&](const std::string& t) { texte.push_back(t); };
    // Counts the controller at address 2 along with the devices at 5 and 7, listed by address.
    ASSERT_EQ(liste.Suchen(), 3);
    const auto& g = liste.Geraete;
    EXPECT_EQ(g[0].BusAdr, 2);
    EXPECT_EQ(g[0].Modell, "KRB7701");
    EXPECT_EQ(g[0].Name, "KRB-SIM");
    EXPECT_EQ(g[0].Typnummer, 701);
    EXPECT_EQ(g[0].Firmware, 218);
    EXPECT_EQ(g[0].Seriennummer, "123456");
    EXPECT_EQ(g[1].Modell, "KRP7701");
    EXPECT_EQ(g[1].Name, "Pumpenhaus");
    EXPECT_EQ(g[2].Modell, "KRQ7701");
    EXPECT_EQ(g[2].Typnummer, 205);
    EXPECT_EQ(g[2].Name, "KRQ");  // a name holding character 255 is passed over
    EXPECT_NE(std::find(texte.begin(), texte.end(), "KRP7701 an Busadresse 5 gefunden"), texte.end());
    EXPECT_EQ(texte.back(), "Suche beendet!");
}

TEST_F(ScanbusWire, ADeadAddressAsksAgainUntilTheUserGivesUp) {
    Starten("2.18", {"--krp", "5", "--empty-error", "0"});
    TobjGeraeteListe liste;
    // Yes asks the same address again, hence two equal boxes; No ends the search with -1. This
    // search first reports address 1, the channel scan address 0.
    antworten = {MsgDlgKnopf::Yes, MsgDlgKnopf::No};
    EXPECT_EQ(liste.Suchen(), -1);
    ASSERT_EQ(boxen.size(), 2u);
    EXPECT_EQ(boxen[0], "Keine Antwort vom Ger\xE4t an Busadresse 1!\r\nWiederholen?");
    EXPECT_EQ(boxen[1], boxen[0]);
}

// Empty addresses answering with a device error do not hide the controller from its search.
TEST_F(ScanbusWire, ControllerSearchBesideEmptyAddresses) {
    Starten("2.18", {"--krq", "7", "--empty-error", "1"});
    EXPECT_TRUE(GeraeteSuchen());
    // The KRQ at address 7 is on the bus too but does not count, since this list is for
    // controllers.
    EXPECT_EQ(Geraeteliste.Anzahl, 1);
}

}  // namespace
