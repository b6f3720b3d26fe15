// The rows of the channel monitor: state texts and colours, the manual choice, and the state entry
// at each channel's own position.

#include <gtest/gtest.h>

#include "KRBVAR.h"
#include "Monitor.h"

namespace {

TEST(Monitor, StateBytesGiveTextColourAndManualChoice) {
    ZustandstexteBilden();
    using F = TZustandsfarbe;
    using W = TSchaltwahl;
    struct Fall {
        uint8_t s;
        const char* krp;  // kind 0
        const char* krq;  // kind 255
        F farbe;
        W wahl;
    };
    const Fall faelle[] = {
        {0, " KEIN ZUGRIFF!", " KEIN ZUGRIFF!", F::Rot, W::Keine},
        {1, " KRP EIN", " KRQ EIN", F::Gruen, W::Keine},
        {2, " KRP AUS", " KRQ AUS", F::Gelb, W::Keine},
        {4, " KRP REG, EIN", " KRP REG, EIN", F::Gruen, W::Keine},
        {8, " KRP REG, AUS", " KRP REG, AUS", F::Gelb, W::Keine},
        {0x12, " KRB EIN", " KRB EIN", F::Gruen, W::Ein},
        {0x20, " KRB AUS", " KRB AUS", F::Gelb, W::Aus},
        {0x40, " KRB REG, EIN", " KRB REG, EIN", F::Gruen, W::Geregelt},
        {0x80, " KRB REG, AUS", " KRB REG, AUS", F::Gelb, W::Geregelt},
        // Several upper bits: the row shows the highest, and preselects what it shows.
        {0x30, " KRB AUS", " KRB AUS", F::Gelb, W::Aus},
        {0x50, " KRB REG, EIN", " KRB REG, EIN", F::Gruen, W::Geregelt},
        {0xA0, " KRB REG, AUS", " KRB REG, AUS", F::Gelb, W::Geregelt},
    };
    for (const Fall& f : faelle) {
        TZustandsanzeige a;
        ASSERT_TRUE(ZustandsanzeigeBerechnen(f.s, 0, a)) << int(f.s);
        EXPECT_EQ(a.Text, f.krp) << int(f.s);
        EXPECT_EQ(a.Farbe, f.farbe) << int(f.s);
        ASSERT_TRUE(ZustandsanzeigeBerechnen(f.s, 255, a)) << int(f.s);
        EXPECT_EQ(a.Text, f.krq) << int(f.s);
        EXPECT_EQ(SchaltwahlAusZustand(f.s), f.wahl) << int(f.s);
    }
    // An undefined value leaves the panel as it was.
    TZustandsanzeige a{"alt", F::Gelb};
    EXPECT_FALSE(ZustandsanzeigeBerechnen(3, 0, a));
    EXPECT_FALSE(ZustandsanzeigeBerechnen(5, 255, a));
    EXPECT_EQ(a.Text, "alt");
    EXPECT_EQ(SchaltwahlAusZustand(3), W::Keine);

    EXPECT_TRUE(GeregeltMoeglich(0));
    EXPECT_TRUE(GeregeltMoeglich(10));
    EXPECT_FALSE(GeregeltMoeglich(255));
    EXPECT_EQ(SchaltzustandDerWahl(W::Ein), 1);
    EXPECT_EQ(SchaltzustandDerWahl(W::Aus), 2);
    EXPECT_EQ(SchaltzustandDerWahl(W::Geregelt), 4);
    EXPECT_EQ(SchaltzustandDerWahl(W::Keine), 0);
    EXPECT_TRUE(MinutenMoeglich("2.11"));
    EXPECT_TRUE(MinutenMoeglich("2.18"));
    EXPECT_FALSE(MinutenMoeglich("2.10"));
}

TEST(Monitor, EveryRowReadsTheStateAtItsChannelsPosition) {
    // Twelve channels of which entries 5 and 6 are parameter channels: ten rows.
    MonitorKanalanzahl = 0;
    for (uint16_t p = 1; p <= 12; ++p) {
        Kanalzustaende[p - 1] = TKanalzustand{static_cast<uint8_t>(p == 5 || p == 6 ? 0 : 1), 0, p};
        if (p == 5 || p == 6) continue;
        TMonitorKanal& m = MonitorKanaele[MonitorKanalanzahl++];
        m = TMonitorKanal{};
        m.Position = p;
        m.Kanal.Kanal = p;
    }
    ASSERT_EQ(MonitorKanalanzahl, 10);
    EXPECT_EQ(ZustandDerZeile(4).Restminuten, 4);
    EXPECT_EQ(ZustandDerZeile(5).Restminuten, 7);
    EXPECT_EQ(ZustandDerZeile(10).Restminuten, 12);
    EXPECT_EQ(MonitorKanalDerZeile(5).Position, 7);
    EXPECT_EQ(ZustandDerZeile(11).Zustand, 0);  // no such row
    EXPECT_TRUE(ManuellSchaltbar());

    // Only the positions behind the parameter channels answer: row 5 on, read at position 7.
    for (auto& z : Kanalzustaende) z.Zustand = 0;
    Kanalzustaende[6].Zustand = 1;
    EXPECT_TRUE(ManuellSchaltbar());
    EXPECT_EQ(ZustandDerZeile(5).Zustand, 1);
    Kanalzustaende[6].Zustand = 0;
    Kanalzustaende[4].Zustand = 1;  // a parameter channel's position
    EXPECT_FALSE(ManuellSchaltbar());
    MonitorKanalanzahl = 0;
    Kanalzustaende = {};
}

TEST(Monitor, TheNamePanelsHint) {
    TKanal k{};
    k.BusAdr = 7;
    k.KRQNr = 255;
    k.Kanal = 3;
    k.Name.set("Pumpe");
    EXPECT_EQ(VerbraucherHinweis(k), "Bus-Adr.:  7\r\nStation: KRQ am TARVO-Bus\r\nKanal-Nr.:  3");
    k.KRQNr = 4;
    EXPECT_EQ(VerbraucherHinweis(k), "Bus-Adr.:  7\r\nStation: KRQ  4\r\nKanal-Nr.:  3");
    k.KRQNr = 0;
    EXPECT_EQ(VerbraucherInfo(k), "Pumpe\n" + std::string(42, '-') + "\nBus-Adr.:  7\r\nStation: KRP\r\nKanal-Nr.:  3");
}

}  // namespace
