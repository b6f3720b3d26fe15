// The programming page and the group page's parameter entries without their windows: the tree of
// available parameters, the selection with its budget, adding, removing and taking it over into the
// channel table; choosing, putting into and taking out of the group, deleting parameter channels;
// and the read interval of the parameter monitor.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Gruppenparameter.h"
#include "Gruppenseite.h"
#include "KRBVAR.h"
#include "Kanalseite.h"
#include "Kanaltabelle.h"
#include "Parametermonitor.h"
#include "Programmierseite.h"
#include "gruppen_test_support.h"
#include "parameter_test_support.h"
#include "test_support.h"

namespace {

using namespace parameter_test;
using gruppen_test::TFragen;

// Fixture for the page without its window. The page and the tests work on the same global
// Konfiguration, so a test fills the channel table first, lets the page read it with Betreten, and
// then checks the page's selection and budget, the table, or the boxes recorded by the base class.
class Programmierung : public gruppen_test::TSeitenTest {
protected:
    void SetUp() override {
        TSeitenTest::SetUp();
        ListenLaden(ordner.path().string());
        // Cleared here so that a later true shows that the page itself set it.
        EinstellungenGeaendert = false;
    }
    void TearDown() override {
        // The tree goes before the lists: after AlleAnzeigen it keeps no copies, so its nodes
        // still refer to descriptions that ParamInfoListen.clear() removes.
        seite.BaumLeeren();
        ParamInfoListen.clear();
        TSeitenTest::TearDown();
    }
    // The description of the first child of root r named name.
    static const TParamKnoten* Knoten(const std::vector<TParamKnoten>& knoten, const std::string& text) {
        // Searches depth first and compares a node before its children, so the first match in tree
        // order wins. The whole text must be equal, including the two spaces before a version
        // range. The pointer leads into the tree's own vectors and is valid only until the tree is
        // rebuilt; without a match the result is nullptr.
        for (const TParamKnoten& k : knoten) {
            if (k.Text == text) return &k;
            if (const TParamKnoten* t = Knoten(k.Kinder, text)) return t;
        }
        return nullptr;
    }
    // The values are text, as typed into the page's fields, so that a test can also pass an empty
    // field, "abc" or a number out of range.
    static TParamFelder Felder(const char* name, const char* bus, const char* sw, const char* off) {
        TParamFelder f;
        f.Bezeichnung = name;
        f.BusAdr = bus;
        f.SWNr = sw;
        f.Offset = off;
        return f;
    }

    krbsw_test::TempDir ordner;
    TProgrammierseite seite{Konfiguration};
};

TEST_F(Programmierung, TreeOfAllParametersWithTheirVersionRanges) {
    seite.AlleAnzeigen();
    ASSERT_EQ(seite.Baum.size(), 3u);
    EXPECT_EQ(seite.Baum[0].Text, "KRP7701");
    EXPECT_EQ(seite.Baum[0].Bild, 1);
    EXPECT_EQ(seite.Baum[1].Bild, 2);
    EXPECT_EQ(seite.Baum[2].Bild, 8);
    EXPECT_FALSE(seite.BaumHaeltKopien);
    // The three label forms: a range without an upper end reads "Ab", a single version stands
    // alone, and a closed range shows both ends.
    EXPECT_NE(Knoten(seite.Baum, "Byte  (Ab V1.00)"), nullptr);
    EXPECT_NE(Knoten(seite.Baum, "Nur neu  (V2.18)"), nullptr);
    EXPECT_NE(Knoten(seite.Baum, "Nur alt  (V2.00 .. V2.13)"), nullptr);
    // The shipped rows are all open-ended.
    for (const TParamKnoten& k : seite.Baum[1].Kinder) EXPECT_NE(k.Text.find("  (Ab V1.00)"), std::string::npos) << k.Text;
    // Templates carry no bus address: a double click adds nothing.
    const TParamKnoten* byte = Knoten(seite.Baum, "Byte  (Ab V1.00)");
    EXPECT_EQ(byte->Info->Busadresse, 0);
    EXPECT_FALSE(seite.Doppelklick(byte->Info, seite.KnotenFelder(byte->Info)));
    EXPECT_TRUE(seite.Auswahl.empty());
}

TEST_F(Programmierung, ImageIndexes) {
    const std::pair<const char*, int> namen[] = {{"krp7701", 1}, {"KRQ", 2}, {"KRX7700", 3}, {"KRY7701", 4},
                                                 {"KRV7702", 5}, {"KRB7701", 8}, {"KRW7701", 0}, {"", 0}};
    // Upper and lower case do not matter, and the letters suffice without a number: "krp7701"
    // gives 1 and "KRQ" gives 2. An unknown type gives 0.
    for (auto [name, bild] : namen) EXPECT_EQ(GeraetetypAusName(name), bild) << name;
    const std::pair<int, int> nummern[] = {{99, 0}, {100, 1}, {199, 1}, {250, 2}, {399, 3}, {400, 4},
                                           {599, 5}, {600, 0}, {701, 8}, {800, 0}};
    // The hundreds choose the image from 100 to 599, for example 250 / 100 = 2. 701 gives 8 like
    // the name KRB7701, and the neighbours 99, 600 and 800 give 0.
    for (auto [nummer, bild] : nummern) EXPECT_EQ(BildindexAusGeraetenummer(static_cast<uint16_t>(nummer)), bild) << nummer;
}

TEST_F(Programmierung, DeviceNodesOfferWhatTheirFirmwareHas) {
    // The second text is the name shown in the tree, 12 the bus address and 218 the firmware
    // version, which together become "[12] KRP7701 (V2.18)".
    TGeraet krp{"KRP7701", "KRP7701", 101, "123456", 12, 218};
    TGeraet krq{"KRQ7701", "Halle", 201, "654321", 20, 210};
    seite.GeraeteAnzeigen({krp, krq});
    // Each device's parameters carry that device's address, while the templates in the lists stay
    // at 0, so the nodes need descriptions of their own.
    EXPECT_TRUE(seite.BaumHaeltKopien);
    ASSERT_EQ(seite.Baum[0].Kinder.size(), 1u);
    const TParamKnoten& geraet = seite.Baum[0].Kinder[0];
    EXPECT_EQ(geraet.Text, "[12] KRP7701 (V2.18)");
    EXPECT_EQ(geraet.Bild, 1);
    EXPECT_EQ(seite.Baum[1].Kinder[0].Text, "[20] Halle (V2.10)");
    // A device type that was not found keeps its root, so the root positions do not shift.
    EXPECT_EQ(seite.Baum[2].Kinder.size(), 0u);
    std::vector<std::string> texte;
    for (const TParamKnoten& k : geraet.Kinder) {
        texte.push_back(k.Text);
        EXPECT_EQ(k.Info->Busadresse, 12);
        EXPECT_EQ(k.Bild, 0);
    }
    // Firmware 218 lies in the range of "Nur neu" but above 2.13, where "Nur alt" ends. Below a
    // device the labels have no version range, since the selection by firmware is already made.
    EXPECT_NE(std::find(texte.begin(), texte.end(), "Nur neu"), texte.end());
    EXPECT_EQ(std::find(texte.begin(), texte.end(), "Nur alt"), texte.end());
    // A double click adds the device's parameter at once.
    const TParamKnoten* byte = Knoten(geraet.Kinder, "Byte");
    // Betreten sets the selection and the budget from the channel table. The table is empty here,
    // so the budget of 1 further down comes from the one added parameter.
    seite.Betreten();
    ASSERT_TRUE(seite.Doppelklick(byte->Info, seite.KnotenFelder(byte->Info)));
    EXPECT_EQ(seite.Auswahl[0].Text, "[012:KRP7701] Byte");
    EXPECT_EQ(seite.LetzteBusadresse, 12);
    EXPECT_EQ(seite.Auswahlbudget, 1);
    EXPECT_TRUE(EinstellungenGeaendert);
    // Not twice.
    EXPECT_FALSE(seite.Doppelklick(byte->Info, seite.KnotenFelder(byte->Info)));
}

TEST_F(Programmierung, TheTreeStaysForTheSameConnectionAndAddress) {
    // No tree has been built yet, so there is nothing to keep. After AlleAnzeigen, with true as
    // the first argument, a change of either the connection name or the address alone is enough to
    // give the tree up.
    EXPECT_FALSE(seite.BaumBehalten(true, "A.CON", 2));
    seite.SuchVerbindungsname = "A.CON";
    seite.SuchBusadresse = 2;
    seite.AlleAnzeigen();
    EXPECT_TRUE(seite.BaumBehalten(true, "A.CON", 2));
    EXPECT_FALSE(seite.BaumBehalten(true, "B.CON", 2));
    EXPECT_FALSE(seite.BaumBehalten(true, "A.CON", 3));
    EXPECT_TRUE(seite.BaumBehalten(false, "", 2));
}

TEST_F(Programmierung, AdditionsAndTheirRefusals) {
    // One attempt to add a parameter: an empty meldung means that no box may appear at all, and
    // fokus names the field that the page wants to be corrected.
    struct Fall {
        const char* name;
        TParamFelder felder;
        int kanaele;  // channels in the record before
        bool hinzugefuegt;
        const char* meldung;
        const char* fokus;
    };
    // The pairs 125 and 126, and 249 and 250, sit on both sides of their limits, so a check that
    // is off by one fails here.
    const Fall faelle[] = {
        {"empty name", Felder("", "5", "5", "0"), 0, false, "Kein Parameter ausgew\xE4hlt!", ""},
        {"empty offset", Felder("X", "5", "5", ""), 0, false, "Kein Parameter ausgew\xE4hlt!", ""},
        {"address 0", Felder("X", "0", "5", "0"), 0, false, "Die Busadresse muss im Bereich von 1 bis 125 liegen!", "E_BusAdr"},
        {"address 126", Felder("X", "126", "5", "0"), 0, false, "Ung\xFCltige BusAdresse!", "E_BusAdr"},
        {"address abc", Felder("X", "abc", "5", "0"), 0, false, "", ""},
        {"softwire too big", Felder("X", "5", "70000", "0"), 0, false, "", ""},
        {"address 125", Felder("X", "125", "5", "0"), 0, true, "", ""},
        {"249 channels", Felder("X", "5", "5", "0"), 249, true, "", ""},
        {"250 channels", Felder("X", "5", "5", "0"), 250, false, "Die maximale Anzahl von 250 Schaltkan\xE4len und Parametern ist erreicht!", ""},
    };
    for (const Fall& f : faelle) {
        KonfigurationLeeren(Konfiguration, true);
        // These are switching channels: they use up budget but do not appear in the selection. i %
        // 100 + 1 keeps the addresses between 1 and 100; i = 249 gives 50.
        for (int i = 1; i <= f.kanaele; ++i)
            gruppen_test::KanalAnhaengen(Konfiguration, gruppen_test::Kanal(static_cast<uint8_t>(i % 100 + 1), 0, 1, "K"));
        // Must follow the filling of the table, because the budget is counted on entering: with
        // 249 channels one addition still fits and makes 250, with 250 none does.
        seite.Betreten();
        boxen.texte.clear();
        // Index -1 adds a new item, an index from 0 updates that item. nullptr means that no
        // description from the lists stands behind the fields.
        const auto u = seite.Uebernehmen(f.felder, -1, nullptr);
        EXPECT_EQ(u.Geaendert, f.hinzugefuegt) << f.name;
        EXPECT_EQ(seite.Auswahl.size(), f.hinzugefuegt ? 1u : 0u) << f.name;
        EXPECT_EQ(seite.Auswahlbudget, f.kanaele + (f.hinzugefuegt ? 1 : 0)) << f.name;
        EXPECT_EQ(u.Fokus, f.fokus) << f.name;
        if (*f.meldung) EXPECT_TRUE(boxen.Gefragt(f.meldung)) << f.name;
        else EXPECT_TRUE(boxen.texte.empty()) << f.name;
    }
    // Fields that are no numbers count as already chosen when adding (above: nothing happens and
    // nothing is shown); updating an item checks them.
    KonfigurationLeeren(Konfiguration, true);
    seite.Betreten();
    ASSERT_TRUE(seite.Uebernehmen(Felder("X", "5", "5", "0"), -1, nullptr).Geaendert);
    boxen.texte.clear();
    const auto u = seite.Uebernehmen(Felder("X", "5", "70000", "0"), 0, nullptr);
    EXPECT_FALSE(u.Geaendert);
    EXPECT_EQ(u.Fokus, "E_SWNr");
    EXPECT_TRUE(boxen.Gefragt("Ung\xFCltige SWNO/Offset"));
    // The update is checked before anything is stored, so the item keeps its old softwire 5 and
    // not a part of the refused input.
    EXPECT_EQ(seite.Auswahl[0].Info->SWNO, 5);
}

TEST_F(Programmierung, DuplicateAndUpdateAndTheLastBusAddress) {
    seite.Betreten();
    // A template from the lists with bus address 0. The page remembers the address of the last
    // addition, so the same template offers "7" once a parameter has been added at 7.
    const TObj_ParamInfo* byte = ParamInfoSuchen(GeraetecodeKRP, kByte.id, 218);
    TParamFelder f = seite.KnotenFelder(byte);
    EXPECT_EQ(f.BusAdr, "0");
    f.BusAdr = "7";
    ASSERT_TRUE(seite.Uebernehmen(f, -1, byte).Geaendert);
    EXPECT_EQ(seite.Auswahl[0].Text, "[007:KRP7701] Byte");
    // The ID comes from the description handed over, not from the typed fields.
    EXPECT_EQ(seite.Auswahl[0].Info->ID, kByte.id);
    EXPECT_EQ(seite.KnotenFelder(byte).BusAdr, "7");
    // The same parameter again: nothing, no box.
    boxen.texte.clear();
    EXPECT_FALSE(seite.Uebernehmen(f, -1, byte).Geaendert);
    EXPECT_TRUE(boxen.texte.empty());
    EXPECT_EQ(seite.Auswahlbudget, 1);
    // Updating the item: a name typed with a list label keeps the name only; a refused address
    // leaves the item as it was.
    f.Bezeichnung = "[007:KRP7701] Neuer Name ";
    f.BusAdr = "0";
    EXPECT_FALSE(seite.Uebernehmen(f, 0, byte).Geaendert);
    EXPECT_EQ(seite.Auswahl[0].Info->Busadresse, 7);
    f.BusAdr = "9";
    // The accepted update builds the item's text anew from the address and the bare name, with the
    // trailing space cut off. It replaces the item in place, so the budget stays at 1.
    ASSERT_TRUE(seite.Uebernehmen(f, 0, byte).Geaendert);
    EXPECT_EQ(seite.Auswahl[0].Text, "[009:KRP7701] Neuer Name");
    EXPECT_EQ(seite.Auswahlbudget, 1);
    // A name of nothing but a label gives an empty name.
    f.Bezeichnung = "[009:KRP7701]";
    ASSERT_TRUE(seite.Uebernehmen(f, 0, byte).Geaendert);
    EXPECT_EQ(seite.Auswahl[0].Info->Name, "");
}

TEST_F(Programmierung, RemovingAParameterThatIsNoChannelAndOneUsedByAGroup) {
    gruppen_test::KanalAnhaengen(Konfiguration, gruppen_test::Kanal(5, 0, 1, "Licht"));
    gruppen_test::KanalAnhaengen(Konfiguration, Kanal(kByte, 5));
    gruppen_test::KanalAnhaengen(Konfiguration, Kanal(kWort, 5));
    gruppen_test::GruppeAnhaengen(Konfiguration, "Abend", {1, 3});
    seite.Betreten();
    // Only the parameter channels 2 and 3 become items, with the indexes 0 and 1, so an item's
    // index is not its channel number. The budget still counts all three channels, "Licht"
    // included.
    ASSERT_EQ(seite.Auswahl.size(), 2u);
    EXPECT_EQ(seite.Auswahlbudget, 3);
    ASSERT_TRUE(seite.Uebernehmen(Felder("Neu", "6", "5", "0"), -1, nullptr).Geaendert);
    // Not a channel: only the item goes.
    EXPECT_EQ(seite.Entfernen(2), 1);
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 3u);
    EXPECT_EQ(seite.Auswahlbudget, 3);
    // Used by "Abend": refused with the group's name.
    EXPECT_EQ(seite.Entfernen(1), -2);
    EXPECT_TRUE(boxen.Gefragt("Abend"));
    EXPECT_TRUE(boxen.Gefragt("Der gew\xE4hlte Parameter konnte nicht gel\xF6scht werden!"));
    // A channel used by no group goes with its item.
    EXPECT_EQ(seite.Entfernen(0), 0);
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 2u);
    // The channels behind the removed one move up, so Wort goes from 3 to 2. The group stores
    // channel numbers and must be changed along with them, or it would refer to the wrong channel.
    EXPECT_EQ(Konfiguration.Kanaele.nr(2).ID.get(), kWort.id);
    // The group follows its channel to its new number.
    EXPECT_EQ(Konfiguration.Gruppen.nr(1).nr(2).Kanal, 2);
    // One item is left, so index 5 does not exist and gives the same -2 as a refusal.
    EXPECT_EQ(seite.Entfernen(5), -2);
}

TEST_F(Programmierung, TakingOverRenamesSkipsWhatDoesNotFitAndStopsWhenFull) {
    gruppen_test::KanalAnhaengen(Konfiguration, Kanal(kByte, 5));
    seite.Betreten();
    // This item already is channel 1, so taking over renames that channel and adds no second one.
    seite.Auswahl[0].Info->Name = "Umbenannt";
    TParamFelder f = Felder("Gross", "8", "5", "40");
    ASSERT_TRUE(seite.Uebernehmen(f, -1, nullptr).Geaendert);
    // An ID too large for a channel. The item is skipped with one box that names it, and the next
    // item still becomes channel 2.
    seite.Auswahl[1].Info->ID = 70000;
    ASSERT_TRUE(seite.Uebernehmen(Felder("Letzter", "8", "5", "42"), -1, nullptr).Geaendert);
    EinstellungenGeaendert = true;
    seite.AuswahlUebernehmen();
    EXPECT_FALSE(EinstellungenGeaendert);
    ASSERT_EQ(Konfiguration.Kanaele.anzahl(), 2u);
    EXPECT_EQ(Konfiguration.Kanaele.nr(1).Name.str(), "Umbenannt");
    EXPECT_EQ(Konfiguration.Kanaele.nr(2).Name.str(), "Letzter");
    EXPECT_TRUE(boxen.Gefragt("\"[008:UNDEFINED] Gross\""));
    EXPECT_EQ(boxen.texte.size(), 1u);

    // A full table: the rest is not entered.
    KonfigurationLeeren(Konfiguration, true);
    for (int i = 1; i <= 249; ++i)
        gruppen_test::KanalAnhaengen(Konfiguration, gruppen_test::Kanal(static_cast<uint8_t>(i % 100 + 1), 0, 1, "K"));
    seite.Auswahl.clear();
    // Set by hand instead of through Betreten, so the budget lets both additions pass although the
    // table has one free place. The take-over must therefore check the table itself: "A" becomes
    // channel 250 and "B" stays out.
    seite.Auswahlbudget = 0;
    ASSERT_TRUE(seite.Uebernehmen(Felder("A", "9", "5", "0"), -1, nullptr).Geaendert);
    ASSERT_TRUE(seite.Uebernehmen(Felder("B", "9", "5", "2"), -1, nullptr).Geaendert);
    boxen.texte.clear();
    seite.AuswahlUebernehmen();
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 250u);
    EXPECT_TRUE(boxen.Gefragt("von 250 erreicht ist!"));
}

// ---------------------------------------------------------------------------------------------------

class Gruppenparameter : public Programmierung {
protected:
    void SetUp() override {
        Programmierung::SetUp();
        // Fixed because the tests type and expect "12,5".
        Dezimaltrenner = ',';
        for (const auto& p : {kByte, kSkaliert, kUhr, kSekunden})
            gruppen_test::KanalAnhaengen(Konfiguration, Kanal(p, 5));
        // The channel page is filled after the table, since its ProgParam list is built from the
        // channels; the indexes used by the tests refer to that list.
        kanalseite.Fuellen();
        gruppenseite.Anzeigen();
    }
    // Gives the position in the list at the time of the call, so it must be asked again after a
    // deletion. An unknown name gives -1, which InGruppeUebernehmen takes as no choice from this
    // list.
    int Index(const char* name) {
        for (std::size_t i = 0; i < kanalseite.ProgParam.size(); ++i)
            if (kanalseite.ProgParam[i].Info->Name == name) return static_cast<int>(i);
        return -1;
    }

    // The order of these members matters: they are constructed as declared, and each page is
    // handed to the ones below it. param works directly on the group page's list and on budget, so
    // the tests see its changes there.
    TKanalseite kanalseite{Konfiguration, GruppenPuffer};
    TGruppenseite gruppenseite{Konfiguration, GruppenPuffer, kanalseite};
    int32_t budget = 0;
    TGruppenparameter param{Konfiguration, GruppenPuffer, kanalseite, gruppenseite.GruppenParam, budget};
};

TEST_F(Gruppenparameter, ACommandParameterHasNoValueFieldAndStoresItsFixedValue) {
    const TParameterwahl w = param.ProgParamWaehlen(Index("Sekundenzeit"), "KRP7701 SN 1");
    EXPECT_TRUE(w.Gewaehlt);
    EXPECT_FALSE(w.WertSichtbar);
    EXPECT_EQ(w.Bezeichnung, "[005:KRP7701] KRP7701 SN 1 - Sekundenzeit");
    // The arguments are the index in the programmed list, the index in the group's list and the
    // typed value. The empty value is accepted because a command brings its own, 2 here and 1 for
    // "Uhrzeit". The result is the position in the group's list.
    ASSERT_EQ(param.InGruppeUebernehmen(Index("Sekundenzeit"), -1, ""), 0);
    ASSERT_EQ(EintragAnzahl(GruppenPuffer), 1u);
    EXPECT_EQ(GruppenPuffer.nr(1).Wert[0], 2);
    EXPECT_TRUE(GruppeGeaendert);
    ASSERT_EQ(param.InGruppeUebernehmen(Index("Uhrzeit"), -1, ""), 1);
    EXPECT_EQ(GruppenPuffer.nr(2).Wert[0], 1);
    EXPECT_TRUE(param.ProgParamWaehlen(Index("Byte"), "").WertSichtbar);
}

TEST_F(Gruppenparameter, TypedKeysAndValues) {
    // Choosing a parameter sets ErlaubteZeichen, so it must come before the keys are filtered.
    // '\0' means that the key is dropped; backspace passes although it is no character of a
    // number.
    param.ProgParamWaehlen(Index("Skaliert"), "");
    EXPECT_EQ(WertTasteFiltern('.', param.ErlaubteZeichen), ',');
    EXPECT_EQ(WertTasteFiltern(',', param.ErlaubteZeichen), ',');
    EXPECT_EQ(WertTasteFiltern('7', param.ErlaubteZeichen), '7');
    EXPECT_EQ(WertTasteFiltern('a', param.ErlaubteZeichen), '\0');
    EXPECT_EQ(WertTasteFiltern('\b', param.ErlaubteZeichen), '\b');
    // A BYTE parameter with MULTIPLIKATOR 1 has no separator.
    const TParameterwahl w = param.ProgParamWaehlen(Index("Byte"), "");
    EXPECT_EQ(WertTasteFiltern('.', param.ErlaubteZeichen), '\0');
    EXPECT_NE(w.WertHinweis.find("Ein Byte zum Testen\nWertebereich: 0 .. 200"), std::string::npos) << w.WertHinweis;
    // An empty field: nothing, no box.
    EXPECT_EQ(param.InGruppeUebernehmen(Index("Byte"), -1, ""), -1);
    EXPECT_TRUE(boxen.texte.empty());
    // Out of range: refused with the description's message.
    EXPECT_EQ(param.InGruppeUebernehmen(Index("Byte"), -1, "201"), -1);
    EXPECT_FALSE(boxen.texte.empty());
    EXPECT_EQ(EintragAnzahl(GruppenPuffer), 0u);
    ASSERT_EQ(param.InGruppeUebernehmen(Index("Skaliert"), -1, "12,5"), 0);
    EXPECT_EQ(gruppenseite.GruppenParam[0].Text, "[005:KRP7701] Skaliert = 12,5 ");
    // The value is stored as a scaled whole number: "12,5" becomes 125, while the list shows the
    // typed form.
    EXPECT_EQ(GruppenPuffer.nr(1).Wert[0], 125);
}

TEST_F(Gruppenparameter, TheSameParameterTwiceKeepsOneItemAndAFullGroupRefuses) {
    ASSERT_EQ(param.InGruppeUebernehmen(Index("Byte"), -1, "5"), 0);
    ASSERT_EQ(param.InGruppeUebernehmen(Index("Byte"), -1, "6"), 0);
    ASSERT_EQ(gruppenseite.GruppenParam.size(), 1u);
    EXPECT_EQ(gruppenseite.GruppenParam[0].Text, "[005:KRP7701] Byte = 6 ");
    EXPECT_EQ(GruppenPuffer.nr(1).Wert[0], 6);
    // Chosen from the group's own list, with its value in the field.
    const TParameterwahl w = param.GruppenParamWaehlen(0, "");
    EXPECT_EQ(w.Wert, "6");
    // The same entry is now reached through the group's own list: no programmed index, group index
    // 0.
    ASSERT_EQ(param.InGruppeUebernehmen(-1, 0, "7"), 0);
    EXPECT_EQ(GruppenPuffer.nr(1).Wert[0], 7);
    // 30 entries: a 31st parameter is refused with 30.
    GruppenPuffer.Anzahl = 30;
    // Only the buffer is filled up, with entries for channel 1; the page's list keeps its one
    // item. The count goes back to 1 before the removal, which then leaves 0.
    for (std::size_t e = 2; e <= 30; ++e) GruppenPuffer.nr(e).Kanal = 1;
    EXPECT_EQ(param.InGruppeUebernehmen(Index("Skaliert"), -1, "1"), -1);
    EXPECT_TRUE(boxen.Gefragt("die maximale Anzahl von 30 Gruppenkan\xE4len ist erreicht!"));
    EXPECT_EQ(gruppenseite.GruppenParam.size(), 1u);
    GruppenPuffer.Anzahl = 1;
    EXPECT_TRUE(param.AusGruppeEntfernen(0));
    EXPECT_TRUE(gruppenseite.GruppenParam.empty());
    EXPECT_EQ(EintragAnzahl(GruppenPuffer), 0u);
    EXPECT_FALSE(param.AusGruppeEntfernen(0));
}

TEST_F(Gruppenparameter, DeletionRefusedWhileTheEditedOrAStoredGroupUsesIt) {
    // Set to the number of channels, as no programming page counts here. Refused deletions leave
    // it alone, and the one that succeeds lowers it to 3.
    budget = 4;
    ASSERT_EQ(param.InGruppeUebernehmen(Index("Byte"), -1, "5"), 0);
    // The group being edited exists only in GruppenPuffer, so it is checked apart from the stored
    // groups; "Nacht" below covers those with channel 2, "Skaliert".
    EXPECT_EQ(param.ParameterLoeschen(Index("Byte")), -2);
    EXPECT_TRUE(boxen.Gefragt("in der aktuellen Gruppe benutzt!"));
    gruppen_test::GruppeAnhaengen(Konfiguration, "Nacht", {2});
    boxen.texte.clear();
    EXPECT_EQ(param.ParameterLoeschen(Index("Skaliert")), -2);
    EXPECT_TRUE(boxen.Gefragt("Nacht"));
    const std::size_t vorher = Konfiguration.Kanaele.anzahl();
    EXPECT_EQ(param.ParameterLoeschen(Index("Uhrzeit")), Index("Sekundenzeit") - 1 + 0);
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), vorher - 1);
    EXPECT_EQ(budget, 3);
    EXPECT_EQ(kanalseite.ProgParam.size(), 3u);
}

TEST(ParameterMonitor, IntervalGrowsWithTheRows) {
    struct Fall {
        std::size_t zeilen;
        int typ;
        bool dfue;
        int ms;
    };
    // The time is rows times a step, but at least 1000 ms. The step is 200 for type 4 and 500 for
    // type 0 or when dfue is set: 3 rows give 600, raised to 1000, or 1500, and 250 rows of type 4
    // give 50000.
    const Fall faelle[] = {{1, 4, false, 1000}, {3, 4, false, 1000}, {10, 4, false, 2000}, {1, 0, false, 1000},
                           {3, 0, false, 1500},  {10, 0, false, 5000}, {3, 4, true, 1500},  {250, 4, false, 50000}};
    for (const Fall& f : faelle)
        EXPECT_EQ(ParamMonitorIntervall(f.zeilen, f.typ, f.dfue), f.ms) << f.zeilen << " " << f.typ << " " << f.dfue;
}

}  // namespace
