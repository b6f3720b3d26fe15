// The main window offscreen: creation, the timers, the file commands and closing.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTabBar>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../foundation/gui_app.h"
#include "Form_Logfile.h"
#include "KRBDISK.h"
#include "KRBMAIN.h"
#include "Modal.h"
#include "KRBVAR.h"
#include "Kommandozeile.h"
#include "KommandozeileAuswerten.h"
#include "Konfigurationsdatei.h"
#include "Programmeinstellungen.h"
#include "csv_test_support.h"
#include "log_hook.h"
#include "obj_ParamInfo.h"
#include "obj_msgdlg.h"
#include "parameter_lookup.h"
#include "qt_text.h"
#include "registry.h"
#include "swtools10.h"
#include "test_support.h"

namespace fs = std::filesystem;
using krbsw_test::TempDir;

namespace {

// Questions asked, with the answers the test gives in order (default: the first button).
struct Antworten {
    std::vector<std::string> fragen;
    std::vector<MsgDlgKnopf> antworten;
};

// The same groups: names, counts, and entries with equal values that refer to channels of equal
// identity and name (the channel tables may differ in order).
bool GleicheGruppen(const TKonfiguration& a, const TKonfiguration& b) {
    if (a.Gruppen.anzahl() != b.Gruppen.anzahl() || a.Kanaele.anzahl() != b.Kanaele.anzahl()) return false;
    const auto kanal = [](const TKonfiguration& k, std::size_t n) {
        const TKanal& c = k.Kanaele.nr(n);
        return std::make_tuple(c.BusAdr, c.KRQNr, c.Kanal.get(), c.Offs.get(), c.Name.str());
    };
    for (std::size_t g = 1; g <= a.Gruppen.anzahl(); ++g) {
        const TGruppe& ga = a.Gruppen.nr(g);
        const TGruppe& gb = b.Gruppen.nr(g);
        if (ga.Name.str() != gb.Name.str() || ga.Anzahl.get() != gb.Anzahl.get()) return false;
        for (std::size_t e = 1; e <= ga.Anzahl.get(); ++e) {
            const TGruppenEintrag& ea = ga.nr(e);
            const TGruppenEintrag& eb = gb.nr(e);
            if (ea.Laenge != eb.Laenge || std::memcmp(ea.Wert, eb.Wert, 4) != 0) return false;
            if (kanal(a, ea.Kanal) != kanal(b, eb.Kanal)) return false;
        }
    }
    return true;
}

class Hauptfenster : public ::testing::Test {
protected:
    void SetUp() override {
        TForm1::BeendenPauseMs = 0;
        TObjAntworten();
        // Modal windows (the connection choice of a start without a connection) are cancelled.
        ModalAnzeigeSetzen([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
        platform::Registry reg;
        reg.DeleteKey(EinstellungenSchluessel);
        Start({});
    }
    void TearDown() override {
        TobjMsgDlg::AntwortgeberSetzen({});
        TForm1::DateiDialogSetzen({});
        ModalAnzeigeSetzen({});
        KRBDISK_SetMessageSink(nullptr);
    }
    void TObjAntworten() {
        TobjMsgDlg::AntwortgeberSetzen([this](const MsgDlgAnfrage& a) {
            fragen.fragen.push_back(a.Text);
            if (fragen.antworten.empty()) return a.Knoepfe.front();
            const MsgDlgKnopf k = fragen.antworten.front();
            fragen.antworten.erase(fragen.antworten.begin());
            return k;
        });
    }
    // The state a program start has before the main window.
    void Start(std::vector<std::string> argumente) {
        argumente.insert(argumente.begin(), "krbsw");
        KommandozeileSetzen(argumente);
        KommandozeileInitialisieren();
        KrbvarInitialisieren();
        Kommandozeilenbetrieb = false;
    }
    // Settings stored in the registry as a previous run left them.
    void Einstellungsdatei(const std::string& datei, bool autostore) {
        StandardEinstellungenSetzen();
        Einstellungen.filename = datei;
        Einstellungen.autostore = autostore;
        EinstellungenRegistryOeffnen();
        EinstellungenSpeichern();
        EinstellungenRegistryFreigeben();
    }
    // Dialog answers in order; nothing left = cancel.
    void Dialoge(std::vector<std::string> namen) {
        dialogNamen = std::move(namen);
        TForm1::DateiDialogSetzen([this](const TDateiDialog& d) -> std::optional<std::string> {
            dialoge.push_back(d);
            if (dialogNamen.empty()) return std::nullopt;
            std::string n = dialogNamen.front();
            dialogNamen.erase(dialogNamen.begin());
            return n;
        });
    }
    bool Schliessen(TForm1& f) {
        f.show();
        f.close();
        return f.SchliessenAngefordert();
    }

    TempDir dir;
    Antworten fragen;
    std::vector<std::string> dialogNamen;
    std::vector<TDateiDialog> dialoge;
};

TEST_F(Hauptfenster, CreatedWithItsControlsAndTimers) {
    auto f = ProgrammStarten();
    EXPECT_EQ(FromQString(f->windowTitle()), "System Timer-Konfigurationssoftware");
    EXPECT_EQ(f->Seiten->count(), 10);
    EXPECT_FALSE(f->Seiten->tabBar()->isVisible());
    EXPECT_EQ(f->Seiten->currentWidget(), f->LOGO);
    EXPECT_EQ(f->Timer1->interval(), 1000);
    EXPECT_TRUE(f->Timer1->isActive());
    EXPECT_EQ(f->StartTimer->interval(), 100);
    EXPECT_TRUE(f->StartTimer->isActive());
    EXPECT_TRUE(f->Kennzahltimer->isActive());
    EXPECT_EQ(f->LucaSyncTimer->interval(), 250);
    EXPECT_EQ(Ergebnis.Ergebniscode, 0);
    EXPECT_NE(FromQString(f->L_Version->text()).find("KRB-SW V 2.50 vom "), std::string::npos);
    EXPECT_EQ(f->SE_MasterNr->Value(), 2);
    // The first start wrote the defaults into the registry.
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(EinstellungenSchluessel));
    EXPECT_EQ(reg.ReadString("defaultfileformat").value_or(""), ".CSV");
    EXPECT_EQ(reg.ReadInteger("krbbusadr").value_or(0), 2);
}

TEST_F(Hauptfenster, EachTimerDoesItsWork) {
    auto f = ProgrammStarten();
    // Refresh tick: the file name as it is written, offline state, date and time.
    Einstellungen.filename = "/tmp/Plan.krb";
    f->Timer1Timer();
    EXPECT_EQ(FromQString(f->StatusText(0)), "/tmp/Plan.krb");
    EXPECT_EQ(FromQString(f->StatusText(1)).rfind("OFFLINE: ", 0), 0u);
    EXPECT_EQ(FromQString(f->StatusText(2)).size(), 19u);
    // Access-code tick.
    Kennzahlzaehler = 5;
    f->KennzahltimerTimer();
    EXPECT_EQ(Kennzahlzaehler, 6);
    // Connection flags, applied once by the 250 ms tick.
    f->VerbindungHergestellt();
    f->LucaSyncTimerTimer();
    EXPECT_EQ(FromQString(f->B_Online->text()), "Trennen");
    EXPECT_TRUE(f->M_InKRBschreiben->isEnabled());
    f->VerbindungsFehler(-21006);
    f->LucaSyncTimerTimer();  // the lost connection sets the disconnect flag ...
    EXPECT_TRUE(f->B_Online->isChecked());
    f->LucaSyncTimerTimer();  // ... which the next tick applies
    EXPECT_EQ(FromQString(f->B_Online->text()), "Verbinden");
    EXPECT_FALSE(f->M_InKRBschreiben->isEnabled());
    // Start tick of a run that failed at start-up closes the window.
    Kommandozeilenbetrieb = true;
    Ergebnis.Ergebniscode = -1004;
    f->show();
    f->StartTimerTimer();
    EXPECT_TRUE(f->SchliessenAngefordert());
    EXPECT_FALSE(f->StartTimer->isActive());
}

// A start that knows no connection asks for one: while the window is created, and again in the
// start pass when the choice was cancelled; the program stays open.
TEST_F(Hauptfenster, StartWithoutAKnownConnectionAsksForOne) {
    std::vector<std::string> gezeigt;
    ModalAnzeigeSetzen([&](QDialog& d) {
        gezeigt.push_back(d.objectName().toStdString());
        return static_cast<int>(QDialog::Rejected);
    });
    auto f = ProgrammStarten();
    EXPECT_EQ(gezeigt, std::vector<std::string>{"F_Verbindungswahl"});
    ASSERT_TRUE(Einstellungen.lastconnection.empty());
    f->StartTimerTimer();
    EXPECT_EQ(gezeigt, (std::vector<std::string>{"F_Verbindungswahl", "F_Verbindungswahl"}));
    EXPECT_FALSE(f->SchliessenAngefordert());
}

TEST_F(Hauptfenster, StartLoadsTheLastFileAndFallsBackWhenItFails) {
    auto voll = csv_test::FullRecord();
    const std::string gut = dir.file("Gut.krb");
    ASSERT_TRUE(Save_KRB(gut.c_str(), voll.get()));
    Einstellungsdatei(gut, true);
    {
        auto f = ProgrammStarten();
        EXPECT_EQ(std::memcmp(&Konfiguration.Kanaele, &voll->Kanaele, sizeof Konfiguration.Kanaele), 0);
        EXPECT_EQ(Einstellungen.filename, gut);
    }
    // A file that does not load: the record is cleared, and the file name falls back so that the
    // store on closing cannot overwrite the damaged file.
    const std::string kaputt = dir.file("Kaputt.krb");
    krbsw_test::writeFile(kaputt, std::string("not a configuration"));
    Einstellungsdatei(kaputt, true);
    Start({});
    auto f = ProgrammStarten();
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 0);
    EXPECT_EQ(Einstellungen.filename, StandardKonfigurationsdatei());
    EXPECT_EQ(krbsw_test::readFile(kaputt).size(), 19u);
}

TEST_F(Hauptfenster, CommandLineFileThatDoesNotLoadIsAFailedStart) {
    const std::string kaputt = dir.file("Kaputt.KRB");
    krbsw_test::writeFile(kaputt, std::string("x"));
    Start({"/LOAD:FILE=" + kaputt});
    auto f = ProgrammStarten();
    EXPECT_EQ(Ergebnis.Ergebniscode, -1005);
    EXPECT_EQ(Ergebnis.Meldung, "Die Konfigurationsdatei \"" + kaputt + "\" konnte nicht geladen werden!");
    EXPECT_TRUE(Kommandozeilenbetrieb);
    f.reset();
    const std::vector<uint8_t> erg = krbsw_test::readFile(StandardErgebnisdatei());
    EXPECT_NE(std::string(erg.begin(), erg.end()).find("\r\n-1005\r\n"), std::string::npos);
}

TEST_F(Hauptfenster, MissingDescriptionFileEndsTheStartAndKeepsTheStoredSettings) {
    Einstellungsdatei(dir.file("Meine.krb"), false);
    const fs::path krq = krbsw_test::programFolder() / "KRQ7701.CSV";
    const fs::path weg = dir.path() / "KRQ7701.CSV";
    fs::rename(krq, weg);
    Start({});
    auto f = ProgrammStarten();
    fs::rename(weg, krq);
    EXPECT_EQ(Ergebnis.Ergebniscode, -1010);
    EXPECT_EQ(Ergebnis.Meldung, "Die Ger\xE4" "tedatei f\xFC" "r den KRQ7701 konnte nicht gelesen werden!");
    EXPECT_NE(GeraetebeschreibungKRB, nullptr);
    EXPECT_EQ(GeraetebeschreibungKRQ, nullptr);
    EXPECT_TRUE(Kommandozeilenbetrieb);
    f.reset();
    const std::vector<uint8_t> erg = krbsw_test::readFile(StandardErgebnisdatei());
    EXPECT_NE(std::string(erg.begin(), erg.end()).find("\r\n-1010\r\n"), std::string::npos);
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(EinstellungenSchluessel));
    EXPECT_EQ(reg.ReadString("filename").value_or(""), dir.file("Meine.krb"));
}

// Every description file of the program folder becomes a parameter list; one whose table does not
// load (its text table is missing) is reported and keeps an empty list beside the others.
TEST_F(Hauptfenster, StartLoadsTheParameterListsAndReportsOneThatDoesNotLoad) {
    const fs::path kaputt = krbsw_test::programFolder() / "KRZ7703.CSV";
    const auto bytes = krbsw_test::readFile((krbsw_test::programFolder() / "KRV7702.CSV").string());
    std::string text(bytes.begin(), bytes.end());
    for (const std::string alt : {"TKRV7702.CSV", "KRV7702"}) {
        const auto at = text.find(alt);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, alt.size(), alt == "KRV7702" ? "KRZ7703" : "TKRZ7703.CSV");
    }
    krbsw_test::writeFile(kaputt.string(), text);
    struct Aufraeumen {
        fs::path pfad;
        ~Aufraeumen() { fs::remove(pfad); }
    } aufraeumen{kaputt};
    Start({"/LANGUAGE:GERMAN"});
    auto f = ProgrammStarten();
    EXPECT_EQ(Ergebnis.Ergebniscode, 0);
    ASSERT_EQ(fragen.fragen.size(), 1u);
    EXPECT_EQ(fragen.fragen[0], "Die CSV-Datei \"KRZ7703.CSV\" konnte nicht gelesen werden!");
    std::vector<std::string> namen;
    for (const auto& liste : ParamInfoListen) namen.push_back(liste->Name);
    EXPECT_EQ(namen, (std::vector<std::string>{"KRB7701", "KRP7701", "KRQ7701", "KRV7702", "KRX7700", "KRY7701",
                                               "KRZ7703"}));
    EXPECT_EQ(ParamInfoListen.back()->Ladezustand, -1);
    EXPECT_TRUE(ParamInfoListen.back()->Beschreibungen.empty());
    for (std::size_t i = 0; i + 1 < ParamInfoListen.size(); ++i) {
        EXPECT_EQ(ParamInfoListen[i]->Ladezustand, 0) << namen[i];
        EXPECT_FALSE(ParamInfoListen[i]->Beschreibungen.empty()) << namen[i];
    }
    // The descriptions answer the channel table and the CSV file without any stand-in.
    const ParameterDescription* p = FindParameterDescription(GeraetecodeKRV, 101, 150);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Softwire(), 50);
    EXPECT_EQ(p->Offset(), 2);
    f.reset();
    EXPECT_TRUE(ParamInfoListen.empty());
}

TEST_F(Hauptfenster, ClosingWithAutostore) {
    const std::string datei = dir.file("Plan.csv");
    Einstellungsdatei(datei, true);
    auto f = ProgrammStarten();
    EXPECT_TRUE(Schliessen(*f));
    EXPECT_TRUE(fs::exists(datei));
    f.reset();
    // A name with DEFAULT goes through the save dialog; cancelling it keeps the program open.
    Einstellungen.filename = dir.file("DEFAULT.CSV");
    auto g = ProgrammStarten();
    Einstellungen.filename = dir.file("DEFAULT.CSV");
    Dialoge({});
    EXPECT_FALSE(Schliessen(*g));
    ASSERT_EQ(dialoge.size(), 1u);
    EXPECT_TRUE(dialoge[0].Speichern);
    // A store that fails is reported and keeps the program open.
    Einstellungen.filename = dir.file("gibtsnicht/Plan.krb");
    fragen.fragen.clear();
    EXPECT_FALSE(Schliessen(*g));
    ASSERT_FALSE(fragen.fragen.empty());
    EXPECT_NE(fragen.fragen.back().find("konnte nicht in"), std::string::npos);
    // Batch mode asks and stores nothing.
    Kommandozeilenbetrieb = true;
    EXPECT_TRUE(Schliessen(*g));
}

// A load that rejected lines leaves a record that is no complete configuration: closing asks before
// it stores over the file, autostore or not, after a load command and after the start's load.
TEST_F(Hauptfenster, ClosingAfterALoadWithRejectedLinesAsks) {
    const std::string datei = dir.file("Teilweise.CSV");
    const std::string text = "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n"
                             "[KANALDEFINITION]\r\n 1 ; Licht ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n"
                             "[GRUPPENPARAMETER]\r\n 1 ; Abend ;\r\n ; 1 ; 1 ; 1 ;\r\n ; 1 ; 1 ; 3 ;\r\n";
    krbsw_test::writeFile(datei, text);
    const std::string frage = "Die Konfigurationsdatei wurde nicht vollst\xE4" "ndig geladen!\r\n"
                              "Trotzdem vor dem Beenden speichern?";
    Einstellungsdatei(dir.file("Anderes.CSV"), true);
    Start({"/LANGUAGE:GERMAN"});
    {
        auto f = ProgrammStarten();
        ASSERT_TRUE(Einstellungen.autostore);
        AddLogLine("vor dem Laden");
        Dialoge({datei});
        f->M_LadenClick();
        ASSERT_EQ(Einstellungen.filename, datei);
        EXPECT_EQ(Konfiguration.Gruppen.nr(1).Anzahl.get(), 1);
        // The load cleared the log window and started the log file afresh; the window lists the
        // rejected line, and the user decides.
        ASSERT_NE(F_LogFile, nullptr);
        const std::string log = FromQString(F_LogFile->M_Logfile->toPlainText());
        EXPECT_EQ(log.rfind("Importiere CSV-Datei \"" + datei + "\"", 0), 0u) << log;
        EXPECT_NE(log.find("0009: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:"), std::string::npos) << log;
        const auto bytes = krbsw_test::readFile(F_LogFile->Logdatei().Dateiname());
        const std::string logdatei(bytes.begin(), bytes.end());
        EXPECT_EQ(logdatei.rfind("Importiere CSV-Datei", 0), 0u) << logdatei;
        EXPECT_NE(logdatei.find("Zeile wird ignoriert!"), std::string::npos) << logdatei;
        fragen.fragen.clear();
        fragen.antworten = {MsgDlgKnopf::Cancel};
        EXPECT_FALSE(Schliessen(*f));
        ASSERT_EQ(fragen.fragen.size(), 1u);
        EXPECT_EQ(fragen.fragen[0], frage);
        fragen.antworten = {MsgDlgKnopf::No};
        EXPECT_TRUE(Schliessen(*f));
        EXPECT_EQ(krbsw_test::readFile(datei), std::vector<uint8_t>(text.begin(), text.end()));
    }
    // The same file loaded by the start; a complete load afterwards stores without a question.
    Einstellungsdatei(datei, true);
    Start({"/LANGUAGE:GERMAN"});
    auto f = ProgrammStarten();
    fragen.fragen.clear();
    fragen.antworten = {MsgDlgKnopf::No};
    EXPECT_TRUE(Schliessen(*f));
    ASSERT_EQ(fragen.fragen.size(), 1u);
    EXPECT_EQ(fragen.fragen[0], frage);
    EXPECT_EQ(krbsw_test::readFile(datei), std::vector<uint8_t>(text.begin(), text.end()));
    const std::string ganz = dir.file("Ganz.CSV");
    ASSERT_TRUE(KonfigurationsdateiSpeichern(ganz, Konfiguration));
    Dialoge({ganz});
    f->M_LadenClick();
    fragen.fragen.clear();
    EXPECT_TRUE(Schliessen(*f));
    EXPECT_TRUE(fragen.fragen.empty());
}

TEST_F(Hauptfenster, ClosingWithoutAutostoreAsks) {
    const std::string datei = dir.file("Plan.KRB");
    Einstellungsdatei(datei, false);
    auto f = ProgrammStarten();
    fragen.antworten = {MsgDlgKnopf::Cancel};
    EXPECT_FALSE(Schliessen(*f));
    EXPECT_EQ(fragen.fragen.back(), "Einstellungen vor dem Beenden speichern?");
    fragen.antworten = {MsgDlgKnopf::No};
    EXPECT_TRUE(Schliessen(*f));
    EXPECT_FALSE(fs::exists(datei));
    f.reset();
    auto g = ProgrammStarten();
    fragen.antworten = {MsgDlgKnopf::Yes};
    EXPECT_TRUE(Schliessen(*g));
    EXPECT_TRUE(fs::exists(datei));
}

TEST_F(Hauptfenster, SaveAsRefusesDescriptionFilesAndProposesTheSerialNumberName) {
    auto f = ProgrammStarten();
    Einstellungen.defaultfileformat = ".CSV";
    Geraeteinfo.Stationsname = "Halle 3";
    Geraeteinfo.Seriennummer = "12345";
    const std::string beschreibung = (krbsw_test::programFolder() / "KRB7701.CSV").string();
    const auto vorher = krbsw_test::readFile(beschreibung);
    const std::string ziel = dir.file("Neu.csv");
    Dialoge({beschreibung, ziel});
    ASSERT_TRUE(f->M_SpeichernunterClick());
    ASSERT_EQ(dialoge.size(), 2u);
    EXPECT_EQ(dialoge[0].Vorschlag, KommandozeileVerzeichnis + "Halle 3 SN012345.CSV");
    EXPECT_EQ(dialoge[0].FilterIndex, 2);
    EXPECT_NE(fragen.fragen.at(0).find("ist der Name einer Ger\xE4" "te-CSV-Datei!"), std::string::npos);
    EXPECT_EQ(krbsw_test::readFile(beschreibung), vorher);
    EXPECT_EQ(Einstellungen.filename, ziel);
    EXPECT_TRUE(fs::exists(ziel));
}

TEST_F(Hauptfenster, LoadCommand) {
    auto f = ProgrammStarten();
    auto voll = csv_test::FullRecord();
    const std::string gut = dir.file("Gut.KRB");
    ASSERT_TRUE(Save_KRB(gut.c_str(), voll.get()));
    const std::string keinCsv = dir.file("Liste.csv");
    krbsw_test::writeFile(keinCsv, std::string("a;b;c\r\n"));
    // A CSV file that is no configuration is refused and the dialog opens again.
    Einstellungen.filename = dir.file("Alt.KRB");
    Dialoge({keinCsv, gut});
    f->M_LadenClick();
    ASSERT_EQ(dialoge.size(), 2u);
    EXPECT_EQ(dialoge[0].Vorschlag, dir.file("Alt"));
    EXPECT_NE(fragen.fragen.at(0).find("ist keine g\xFC" "ltige CSV-Konfigurationsdatei"), std::string::npos);
    EXPECT_EQ(Einstellungen.filename, gut);
    // Entering the group page sorted the channel table; every group entry kept its channel.
    EXPECT_TRUE(GleicheGruppen(Konfiguration, *voll));
    EXPECT_EQ(f->Seiten->currentWidget(), f->Gruppe);
    // A file that does not load: the record stays, the file name returns to the remembered one (it
    // exists), else to the default name.
    const std::string plan = dir.file("PLAN.TXT");
    krbsw_test::writeFile(plan, std::string("x"));
    Dialoge({plan});
    f->M_LadenClick();
    EXPECT_EQ(Einstellungen.filename, gut);
    EXPECT_TRUE(GleicheGruppen(Konfiguration, *voll));
    Einstellungen.filename = dir.file("Weg.KRB");
    Dialoge({plan});
    f->M_LadenClick();
    EXPECT_EQ(Einstellungen.filename, StandardKonfigurationsdatei());
}

TEST_F(Hauptfenster, NewConfigurationKeepsTheChannelsOnNo) {
    auto f = ProgrammStarten();
    auto voll = csv_test::FullRecord();
    std::memcpy(&Konfiguration, voll.get(), sizeof Konfiguration);
    Einstellungen.filename = dir.file("Plan.KRB");
    fragen.antworten = {MsgDlgKnopf::Yes, MsgDlgKnopf::No};
    f->M_NeuClick();
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), voll->Kanaele.anzahl());
    EXPECT_EQ(Konfiguration.Gruppen.anzahl(), 0);
    EXPECT_EQ(Einstellungen.filename, StandardKonfigurationsdatei());
    // Answered No at the first question: nothing happens.
    std::memcpy(&Konfiguration, voll.get(), sizeof Konfiguration);
    fragen.antworten = {MsgDlgKnopf::No};
    f->M_NeuerstellenClick();
    EXPECT_EQ(Konfiguration.Gruppen.anzahl(), voll->Gruppen.anzahl());
}

TEST(Dateinamen, ProposalsWithSerialNumber) {
    KommandozeileInitialisieren();
    Einstellungen.filename = "/x/Letzte.KRB";
    Tkrbinfo info;
    Einstellungen.defaultfileformat = ".KRB";
    info.Stationsname = "  Halle 3 ";
    info.Seriennummer = "SN 12345";
    EXPECT_EQ(DateinameMitSeriennummer(info), KommandozeileVerzeichnis + "Halle 3 SN012345.KRB");
    info.Stationsname = "";
    EXPECT_EQ(DateinameMitSeriennummer(info), KommandozeileVerzeichnis + "KRX SN012345.KRB");
    info.Seriennummer = "";
    EXPECT_EQ(DateinameMitSeriennummer(info), "/x/Letzte.KRB");
    // The read's file name: characters a file name cannot hold are made safe.
    info.Stationsname = "Halle/3*";
    info.Seriennummer = "004711";
    EXPECT_EQ(Lesedateiname(info), KommandozeileVerzeichnis + "Halle_3_ SN004711.CSV");
}

}  // namespace
