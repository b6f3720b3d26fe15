// The program in English: every window and dialog, the message boxes, the file commands, the failed
// starts, batch runs against the simulated controller, the log and the result file show no German
// text. The translator's test switch notes every key it did not find; a miss of a text that the
// sources hold as written fails, and so does a German text that reached a window, a box, the log or
// the result file without passing the translator.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../communication/sim_connection.h"
#include "../foundation/gui_app.h"
#include "program_run.h"
#include "Datenuebertragung.h"
#include "Form_Logfile.h"
#include "KRBCOM.h"
#include "KRBDISK.h"
#include "KRBMAIN.h"
#include "KRBScan.h"
#include "KRBpnet.h"
#include "KRBVAR.h"
#include "Kennzahl.h"
#include "Kommandozeile.h"
#include "KommandozeileAuswerten.h"
#include "Konfigurationsdatei.h"
#include "Modal.h"
#include "Programmeinstellungen.h"
#include "component_texts.h"
#include "csv_test_support.h"
#include "form_Abwahl.h"
#include "form_Verbindungsname.h"
#include "form_Verbindungsparameter.h"
#include "form_Verbindungswahl.h"
#include "obj_msgdlg.h"
#include "progress.h"
#include "Form_Aboutbox.h"
#include "Form_Start.h"
#include "schltinf.h"
#include "std_regex.h"
#include "vrbeing.h"
#include "qt_text.h"
#include "registry.h"
#include "source_texts.h"
#include "swtools10.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace sim_connection;

namespace {

// The German side of the dictionary and of the sources, read once.
struct Texte {
    std::map<std::string, std::string> woerterbuch;
    std::set<std::string> quellen;       // keys of every literal of the sources
    std::set<std::string> englisch;      // the translations
    std::vector<std::string> fragmente;  // long enough pieces of German texts between their fillings

    Texte() {
        woerterbuch = krbsw_test::ReadDictionary(std::string(KRBSW_SOURCE_DIR) + "/data/krbsw.ENG");
        quellen = krbsw_test::AllSourceTextKeys(KRBSW_SOURCE_DIR);
        const std::regex trenner("%[-+ 0-9.]*[a-zA-Z]|:CRLF:|:_EQUAL_:");
        for (const auto& [schluessel, wert] : woerterbuch) {
            englisch.insert(wert);
            if (schluessel == wert) continue;
            for (std::sregex_token_iterator i(schluessel.begin(), schluessel.end(), trenner, -1), e; i != e; ++i) {
                const std::string stueck = *i;
                if (stueck.size() >= 14 && wert.find(stueck) == std::string::npos) fragmente.push_back(stueck);
            }
        }
    }

    // A window text the sources hold in German that stands untranslated: no entry, or an entry
    // that says something else.
    bool Deutsch(const std::string& text) const {
        const std::string k = krbsw_test::DictionaryKey(text);
        if (!quellen.count(k) || englisch.count(k)) return false;
        const auto e = woerterbuch.find(k);
        return e == woerterbuch.end() || e->second != k;
    }

    // A line of a message, the log or the result file holding a piece of a German text, or words no
    // English line holds.
    std::string DeutschesIn(const std::string& zeile) const {
        for (const std::string& f : fragmente)
            if (zeile.find(f) != std::string::npos) return f;
        static const std::regex woerter(
            "\\b(FEHLER|FATALER|Fehler|Warnung|Verbindung|wurde|werden|nicht|konnte|Datei|Uhrzeit|und|der|das)\\b");
        std::smatch m;
        if (std::regex_search(zeile, m, woerter)) return m.str();
        return {};
    }
};

const Texte& Quelltexte() {
    static const Texte t;
    return t;
}

// Every text a window shows: captions, labels, buttons, menu items, group and page titles, list and
// combo entries, hints, and the texts of the component controls.
void FensterTexte(QObject* o, std::vector<std::string>& texte) {
    auto q = [&texte](const QString& t) {
        if (!t.isEmpty()) texte.push_back(FromQString(t));
    };
    if (auto* w = qobject_cast<QWidget*>(o)) {
        if (w->isWindow()) q(w->windowTitle());
        q(w->toolTip());
    }
    if (auto* k = dynamic_cast<platform::ComponentTexts*>(o)) {
        texte.push_back(k->labelCaption());
        texte.push_back(k->hintText());
        for (std::size_t i = 0; i < k->columnHeaderCount(); ++i) texte.push_back(k->columnHeader(i));
        for (std::size_t i = 0; i < k->rowHeaderCount(); ++i) texte.push_back(k->rowHeader(i));
    }
    if (auto* w = qobject_cast<QLabel*>(o)) q(w->text());
    if (auto* w = qobject_cast<QAbstractButton*>(o)) q(w->text());
    if (auto* w = qobject_cast<QAction*>(o)) q(w->text());
    if (auto* w = qobject_cast<QMenu*>(o)) q(w->title());
    if (auto* w = qobject_cast<QGroupBox*>(o)) q(w->title());
    if (auto* w = qobject_cast<QTabWidget*>(o))
        for (int i = 0; i < w->count(); ++i) q(w->tabText(i));
    if (auto* w = qobject_cast<QComboBox*>(o))
        for (int i = 0; i < w->count(); ++i) q(w->itemText(i));
    if (auto* w = qobject_cast<QListWidget*>(o))
        for (int i = 0; i < w->count(); ++i) q(w->item(i)->text());
    if (auto* w = qobject_cast<QTreeWidget*>(o)) {
        std::vector<QTreeWidgetItem*> offen;
        for (int i = 0; i < w->topLevelItemCount(); ++i) offen.push_back(w->topLevelItem(i));
        while (!offen.empty()) {
            QTreeWidgetItem* item = offen.back();
            offen.pop_back();
            q(item->text(0));
            for (int i = 0; i < item->childCount(); ++i) offen.push_back(item->child(i));
        }
    }
    for (QObject* kind : o->children()) FensterTexte(kind, texte);
}

std::string Datei(const fs::path& pfad) {
    const auto b = krbsw_test::readFile(pfad.string());
    return std::string(b.begin(), b.end());
}

class Englisch : public program_run::Fixture {
protected:
    void SetUp() override {
        program_run::ShortPausesAndFreshStart();
        // The dictionary of the sources, and English in the INI file for windows made by the test.
        fs::copy_file(fs::path(KRBSW_SOURCE_DIR) / "data/krbsw.ENG", krbsw_test::programFolder() / "krbsw.ENG",
                      fs::copy_options::overwrite_existing);
        fs::remove(krbsw_test::programFolder() / "krbsw.LOG");
        TTxtSprache().SpracheSchreiben(1);
        TTxtSprache().WoerterbuchLaden(true);
        TTxtSprache::FehlendeAufzeichnen(true);
        TobjMsgDlg::AntwortgeberSetzen([this](const MsgDlgAnfrage& a) {
            Meldung("box", a.Titel + ": " + a.Text);
            if (antworten.empty()) return a.Knoepfe.front();
            const MsgDlgKnopf k = antworten.front();
            antworten.erase(antworten.begin());
            return k;
        });
        ModalAnzeigeSetzen([this](QDialog& d) {
            Fenster(d);
            if (auto* f = qobject_cast<TForm2*>(&d)) {
                f->AutomatischSchliessen = true;
                const int r = f->exec();
                Fenster(d);
                return r;
            }
            if (auto* p = qobject_cast<TForm4*>(&d)) {
                if (kennzahlen.empty()) return static_cast<int>(TForm4::mrAbort);
                p->E_Kennzahl->setText(ToQString(kennzahlen.front()));
                kennzahlen.erase(kennzahlen.begin());
                return static_cast<int>(QDialog::Accepted);
            }
            return static_cast<int>(QDialog::Rejected);
        });
        KRBDISK_SetMessageSink(BibliotheksmeldungZeigen);
    }

    void TearDown() override {
        // Texts of the sources that the translator did not find.
        std::vector<std::string> fehlend;
        for (const std::string& k : TTxtSprache::FehlendeSchluessel())
            if (Quelltexte().quellen.count(k)) fehlend.push_back(k);
        for (const std::string& k : fehlend) ADD_FAILURE() << "no English entry: " << k;
        for (const std::string& d : deutsch) ADD_FAILURE() << "German text shown: " << d;
        TTxtSprache::FehlendeAufzeichnen(false);
        fenster.reset();
        TForm1::DateiDialogSetzen({});
        ModalAnzeigeSetzen({});
        TobjMsgDlg::AntwortgeberSetzen({});
        KRBDISK_SetMessageSink(nullptr);
        TForm1::UhrRuecklesePauseMs = 2000;
        csv_test::RemoveParameters();
        TTxtSprache().SpracheSchreiben(0);
    }

    // Checks every text of a window.
    void Fenster(QObject& w) {
        std::vector<std::string> texte;
        FensterTexte(&w, texte);
        for (const std::string& t : texte)
            if (Quelltexte().Deutsch(t)) deutsch.push_back(FromQString(w.objectName()) + ": \"" + t + "\"");
    }
    // Checks a message, a log or result line.
    void Meldung(const std::string& wo, const std::string& text) {
        meldungen.push_back(text);
        const std::string d = Quelltexte().DeutschesIn(text);
        if (!d.empty()) deutsch.push_back(wo + ": \"" + text + "\" (" + d + ")");
    }
    void Dateien() {
        for (const char* name : {"krbsw.LOG", "krbsw.ERG"})
            if (fs::exists(krbsw_test::programFolder() / name)) Meldung(name, Datei(krbsw_test::programFolder() / name));
    }


    // A program start with these arguments in English, run until it closes itself (or the limit
    // passes); the window stays for the test.
    void Lauf(std::vector<std::string> argumente, int grenzeMs = 20000) {
        argumente.insert(argumente.begin(), "/LANGUAGE:ENGLISH");
        fenster = program_run::Run(std::move(argumente), grenzeMs);
        Fenster(*fenster);
        if (F_LogFile) Fenster(*F_LogFile);
    }
    // Ends the run: the result file is written, and it and the log are checked.
    void Beenden() {
        Meldung("result", Ergebnis.Meldung);
        fenster.reset();
        Dateien();
    }

    // A machine in English: a start that fails before it reads the language of its command line
    // speaks English too.
    krbsw_test::ScopedEnv sprache{"LC_MESSAGES", "en_US.UTF-8"};
    std::vector<std::string> deutsch, meldungen, kennzahlen;
    std::vector<MsgDlgKnopf> antworten;
};

TEST_F(Englisch, MainWindowItsStatesAndTheFileCommands) {
    const std::string plan = (krbsw_test::programFolder() / "Plan.KRB").string();
    const std::string kaputt = (krbsw_test::programFolder() / "Kaputt.KRB").string();
    const std::string fremd = (krbsw_test::programFolder() / "Fremd.csv").string();
    krbsw_test::writeFile(kaputt, std::string("kein Inhalt"));
    krbsw_test::writeFile(fremd, std::string("a;b\r\n"));
    Lauf({}, 300);
    ASSERT_TRUE(fenster);
    // The refresh tick offline and online, the connection flags, every page.
    Einstellungen.filename = plan;
    fenster->Timer1Timer();
    fenster->VerbindungHergestellt();
    fenster->LucaSyncTimerTimer();
    Fenster(*fenster);
    fenster->VerbindungGetrennt();
    fenster->LucaSyncTimerTimer();
    for (int i = 0; i < fenster->Seiten->count(); ++i) {
        fenster->SeiteZeigen(fenster->Seiten->widget(i));
        Fenster(*fenster);
    }
    // File commands: new (both questions), a foreign CSV file, a file that does not load, a
    // protected name, a folder that does not exist.
    antworten = {MsgDlgKnopf::Yes, MsgDlgKnopf::Yes};
    fenster->M_NeuClick();
    std::vector<std::string> namen{fremd, kaputt};
    std::vector<std::string> titel;
    TForm1::DateiDialogSetzen([&](const TDateiDialog& d) -> std::optional<std::string> {
        titel.push_back(d.Titel);
        if (namen.empty()) return std::nullopt;
        const std::string n = namen.front();
        namen.erase(namen.begin());
        return n;
    });
    fenster->M_LadenClick();
    fenster->M_LadenClick();
    namen = {(krbsw_test::programFolder() / "KRB7701.CSV").string(), "/missing/folder/Plan.KRB"};
    fenster->M_SpeichernunterClick();
    for (const std::string& t : titel) Meldung("file dialog", t);
    ASSERT_GE(meldungen.size(), 5u);
    // Closing asks whether to store.
    fenster->show();
    antworten = {MsgDlgKnopf::No};
    fenster->close();
    Beenden();
}

TEST_F(Englisch, EveryOtherWindow) {
    krbsw_test::TempDir ordner;
    krbsw_test::writeFile(ordner.file("ANLAGE.CON"), std::string("[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\n"
                                                                 "Connectiontype=ETHER\r\nETHER_IP_Adresse=10.0.0.1\r\n"));
    {
        TF_Verbindungswahl w;
        w.Programmordner = ordner.path().string() + "/";
        w.show();
        Fenster(w);
    }
    {
        TF_Verbindungsparameter w;
        w.show();
        Fenster(w);
    }
    {
        TForm_Verbindung w;
        w.show();
        Fenster(w);
    }
    {
        TF_Abwahl w;
        Fenster(w);
    }
    {
        TForm2 w;
        Fenster(w);
    }
    {
        TForm4 w;
        Fenster(w);
    }
    {
        TKRBScanForm w;
        w.FormCreate();
        Fenster(w);
    }
    {
        TF_LogFile w;
        Fenster(w);
    }
    {
        TForm5 w(nullptr);
        Fenster(w);
    }
    {
        TForm6 w;
        Fenster(w);
    }
    {
        TF_Start w;
        Fenster(w);
    }
    {
        TF_AboutBox w;
        Fenster(w);
    }
    // The message box's captions.
    for (int art : {mtWarnung, mtFehler, mtInformation, mtFrage}) MsgDlg.Zeigen("Text", art, 0, mbOK);
}

// A start that fails: every kind, with its result line in the log and the result file.
TEST_F(Englisch, FailedStarts) {
    const std::string plan = (krbsw_test::programFolder() / "Plan.KRB").string();
    TKonfiguration leer;
    KonfigurationLeeren(leer, true);
    ASSERT_TRUE(KonfigurationsdateiSpeichern(plan, leer));
    const std::string kaputt = (krbsw_test::programFolder() / "Kaputt.KRB").string();
    krbsw_test::writeFile(kaputt, std::string("kein Inhalt"));
    // A connection that fails: to a port of this test that refuses it.
    const krbsw_test::RefusingPort abweisend;
    WriteConnectionFile("SIM.CON", "Devicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1\r\n"
                                   "ETHER_PortNr=" + std::to_string(abweisend.port()) + "\r\n");
    const std::string con = (krbsw_test::programFolder() / "SIM").string();
    const std::vector<std::pair<int, std::vector<std::string>>> faelle = {
        {-100, {"/RESULTFILE:/missing/folder/x.ERG", "/SETTIME:NOW"}},
        {-101, {"/RESULTFILE:", "/SETTIME:NOW"}},
        {-1001, {"/CONNECTION:NAME=Keine", "/SETTIME:NOW"}},
        {-1002, {"/CONNECTION:NAME=" + con + ",COUPLER_ID=99", "/SETTIME:NOW"}},
        {-1003, {"/CONNECTION:NAME=" + con + ",BUSADR=9", "/SETTIME:NOW"}},
        {-1004, {"/CONNECTION:NAME=" + con, "/LOAD:FILE=/missing/Plan.KRB,SERNO=123456,WRITEKRB=YES"}},
        {-1005, {"/CONNECTION:NAME=" + con, "/LOAD:FILE=" + kaputt + ",SERNO=123456,WRITEKRB=YES"}},
        {-1006, {"/CONNECTION:NAME=" + con, "/LOAD:FILE=" + plan + ",SERNO=12x,WRITEKRB=YES"}},
        {-1007, {"/CONNECTION:NAME=" + con, "/SETTIME:31.02.2024 10:00:00"}},
        {0, {"/CONNECTION:NAME=" + con + ",UNBEKANNT=1", "/LOAD:FILE=" + plan + ",UNBEKANNT=2"}},
    };
    for (const auto& [code, argumente] : faelle) {
        SCOPED_TRACE(argumente.front());
        fs::remove(krbsw_test::programFolder() / "krbsw.LOG");
        Lauf(argumente, code == 0 ? 300 : 20000);
        if (code != 0) {
            EXPECT_EQ(Ergebnis.Ergebniscode, code) << Ergebnis.Meldung;
        }
        if (code == 0) {
            fenster->show();
            fenster->close();
        }
        Beenden();
    }
    // The device description files missing.
    fs::path krb = krbsw_test::programFolder() / "KRB7701.CSV";
    fs::rename(krb, krb.string() + ".weg");
    Lauf({"/CONNECTION:NAME=" + con, "/SETTIME:NOW"});
    fs::rename(krb.string() + ".weg", krb);
    EXPECT_EQ(Ergebnis.Ergebniscode, -1010);
    Beenden();
}

TEST_F(Englisch, BatchReadWithClockThenWriteAndItsFailures) {
    Simulator({"--station", "Hall 3"});
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2,READ", "/SETTIME:NOW",
          "/DEFAULT:DIRECTORY=" + krbsw_test::programFolder().string()});
    EXPECT_EQ(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
    const std::string gelesen = Einstellungen.filename;
    Beenden();
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2", "/LOAD:FILE=" + gelesen + ",SERNO=123456,WRITEKRB=YES"});
    EXPECT_EQ(Ergebnis.Ergebniscode, 1) << Ergebnis.Meldung;
    Beenden();
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2", "/LOAD:FILE=" + gelesen + ",SERNO=654321,WRITEKRB=YES"});
    EXPECT_EQ(Ergebnis.Ergebniscode, -1020) << Ergebnis.Meldung;
    Beenden();
    // Several controllers answer the search; then a controller that does not answer at all.
    Simulator({"--controller", "3", "--controller", "5"});
    Lauf({"/CONNECTION:NAME=" + verbindung, "/SETTIME:NOW"});
    EXPECT_EQ(Ergebnis.Ergebniscode, -3);
    Beenden();
    sim.reset();
    const krbsw_test::RefusingPort zu;
    Verbindungsdatei(zu.port());
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2", "/SETTIME:NOW"});
    EXPECT_EQ(Ergebnis.Ergebniscode, -3);
    Beenden();
}

TEST_F(Englisch, WindowedConnectionReadAndWrite) {
    Simulator({"--station", "Hall 3"});
    Lauf({"/CONNECTION:NAME=" + verbindung}, 3000);
    program_run::IdentificationSettled();
    ASSERT_TRUE(GeraetOnline);
    fenster->Timer1Timer();
    Fenster(*fenster);
    fenster->M_AusKRBlesenClick();
    kennzahlen = {"0000", "3456"};
    antworten = {MsgDlgKnopf::Retry};
    Kennzahlzaehler = 1000;
    fenster->M_InKRBschreibenClick();
    fenster->show();
    antworten = {MsgDlgKnopf::No};
    Einstellungen.autostore = false;
    fenster->close();
    Beenden();
}

}  // namespace
