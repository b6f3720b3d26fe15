// The event log reader on the transfer batch and the serial component against the simulator's
// event ring: descriptor, a read that crosses a bank end and the end of the ring, and the texts.

#include <gtest/gtest.h>

#include "Unit_obj_Ereignisliste.h"
#include "Unit_obj_Ereignistext.h"
#include "controller_fixture.h"

using namespace controller_test;

namespace {

TEST_F(Steuerung, EventRingReadOverTheBus) {
    // 16-byte entries, 4100 slots: bank 4000 holds slots 0..4095. The entry written last is 4102,
    // in slot 2.
    Starten("2.18", {"--event-ring", "16,4000,4001,63", "--events", "4103,0"});
    TEreignisliste liste(&sockel, krb.get(), Kommunikation);
    ASSERT_EQ(liste.Initialisieren(2, 250), 0);
    EXPECT_EQ(liste.Eintragsgroesse, 16);
    EXPECT_EQ(liste.ErsteBank, 4000);
    EXPECT_EQ(liste.LetzteBank, 4001);
    EXPECT_EQ(liste.Geraeteversion, 218);
    EXPECT_TRUE(liste.IstUebergelaufen());
    EXPECT_EQ(liste.SchreibIndex(), 2);
    EXPECT_EQ(liste.StartIndex(), 4);

    const size_t vorher = verbindung->Requests().size();
    int32_t ende = 2, anzahl = 0;
    ASSERT_EQ(liste.EintraegeLesen(4094, ende, anzahl), 0);
    ASSERT_EQ(anzahl, 9);
    ASSERT_EQ(liste.Eintraege.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(liste.Eintraege[i]->Zeitwert, 0x20000000u + 4094 + i) << i;
    // The memory reads: up to the end of bank 4000, the rest from 4001; up to the end of the ring,
    // the rest from offset 0 of bank 4000.
    std::vector<std::tuple<uint16_t, uint16_t, uint16_t>> lesungen;
    const auto requests = verbindung->Requests();
    for (size_t i = vorher; i < requests.size(); ++i)
        if (requests[i].read && requests[i].swNr >= 4000) lesungen.emplace_back(requests[i].swNr, requests[i].offset, requests[i].count);
    // Reading the write pointer and slot 0 first (entry count), then the entries.
    ASSERT_GE(lesungen.size(), 4u);
    const std::vector<std::tuple<uint16_t, uint16_t, uint16_t>> eintraege(lesungen.end() - 4, lesungen.end());
    EXPECT_EQ(eintraege, (std::vector<std::tuple<uint16_t, uint16_t, uint16_t>>{
                             {4000, 65504, 32}, {4001, 0, 16}, {4001, 16, 48}, {4000, 0, 48}}));

    uint32_t zeit = 0;
    std::string text;
    bool typ10 = false;
    for (std::size_t i = 0; i < 9; ++i)
        if (liste.Eintraege[i]->Ereignisnummer == 1020) {
            ASSERT_TRUE(liste.EintragText(static_cast<int32_t>(i), zeit, text));
            EXPECT_EQ(text, "03; 04; 1; 2;");
            typ10 = true;
        }
    EXPECT_TRUE(typ10);
}

// An event naming a text parameter of the controller shows the text as the controller holds it,
// without the blanks and 0xFF bytes that pad it.
TEST_F(Steuerung, EventTextNamesATextParameterWithoutItsPadding) {
    Starten("2.18");
    // The station name (parameter 21, 25 characters at softwire 2, offset 0), padded as a
    // controller may hold it.
    std::string name = "  Halle\xFF" "3";
    name += std::string(25 - name.size() - 3, ' ') + "\xFF\xFF\xFF";
    ASSERT_EQ(Kommunikation->PnetSchreiben(2, 2, 0, 25, reinterpret_cast<const uint8_t*>(name.data()), 2, 0), 0);

    TEreignistextklasse t;
    t.Ereignisnummer = 1010;  // ERRTXT01: "Parameter gelesen"
    t.Geraeteversion = 218;
    t.Kommunikation = Kommunikation;
    t.Beschreibung = krb.get();
    t.Sockel = &sockel;
    t.Busadresse = 2;
    t.Daten = {0, 21, 0, 0, 0, 0, 0, 0};
    krb->ID = 1010;
    krb->SUB_ID = 0;
    krb->Version = 218;
    ASSERT_TRUE(krb->TCSV_GeraeteKlasse::EintragLesen());
    std::string hinweis;
    krb->HinweisText(hinweis);
    EXPECT_EQ(t.TextBilden(), Errtxt01Text(hinweis, "Halle 3"));
}

}  // namespace
