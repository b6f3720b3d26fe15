// The main window offscreen: creation, the timers, the file commands and closing.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QTabBar>
#include <QToolTip>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../foundation/gui_app.h"
#include "Form_Logfile.h"
#include "KRBCSV.h"
#include "KRBDISK.h"
#include "Form_Aboutbox.h"
#include "Form_Logfile.h"
#include "Form_Start.h"
#include "KRBMAIN.h"
#include "KRSER32_Komp.h"
#include "gruppen_test_support.h"
#include "UVersion.h"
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
#include "batch_process.h"
#include "lock_file.h"
#include "monitor.h"

namespace fs = std::filesystem;
using krbsw_test::TempDir;

namespace {

// The box of a command that needs the controller while the link is down.
const std::string kNichtVerbunden = "Das KRB ist nicht verbunden!\r\nVerbinden Sie es zuerst mit \"Verbinden\" in der "
                                    "Werkzeugleiste oder im Men\xFC \"Einstellungen\"; die Verbindung w\xE4hlen Sie "
                                    "dort unter \"Verbindung\".";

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

// The main window's own file dialog, driven through its widgets as a person would: each time it
// opens, the next name is typed into its name field and entered; an empty name cancels with Escape.
// The question whether to replace an existing file is answered Yes.
class EchterDateiDialog {
public:
    explicit EchterDateiDialog(std::vector<QString> namen) : namen_(std::move(namen)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Bedienen(); });
        timer_.start(20);
    }
    // How often the dialog opened, and the replace questions answered.
    int geoeffnet = 0;
    int ersetzen = 0;

private:
    void Bedienen() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* ja = box->button(QMessageBox::Yes)) {
                ++ersetzen;
                ja->click();
            }
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr || !dialog->isVisible() || dran_) return;
        // The keys go in from the event loop, not from this timer's own call: what they open (the
        // question before a file is replaced) waits there for the next tick.
        dran_ = true;
        ++geoeffnet;
        QTimer::singleShot(0, dialog, [this, dialog] {
            Eingeben(dialog);
            dran_ = false;
        });
    }
    void Eingeben(QFileDialog* dialog) {
        auto* feld = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString name = namen_.empty() ? QString() : namen_.front();
        if (!namen_.empty()) namen_.erase(namen_.begin());
        if (name.isEmpty() || feld == nullptr) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        feld->setFocus();
        QTest::keyClick(feld, Qt::Key_A, Qt::ControlModifier);
        // Typed key by key; a letter beyond ASCII comes as the text of its key, as a keyboard layout gives it.
        for (const QChar c : name) {
            QKeyEvent druck(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent los(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(feld, &druck);
            QApplication::sendEvent(feld, &los);
        }
        // The completion list that typing opened closes, as a person's next key would close it.
        if (QWidget* liste = QApplication::activePopupWidget()) liste->close();
        QTest::keyClick(feld, Qt::Key_Return);
    }

    std::vector<QString> namen_;
    bool dran_ = false;
    QTimer timer_;
};

// The entries of a folder as the file system names them.
std::vector<std::string> Eintraege(const fs::path& ordner) {
    std::vector<std::string> namen;
    for (const auto& e : fs::directory_iterator(ordner)) namen.push_back(e.path().filename().string());
    std::sort(namen.begin(), namen.end());
    return namen;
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
        // The program runs in German, whatever the locale.
        SpracheFuerNaechstenStartSchreiben(0);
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
    // A configuration of one group of this name.
    static std::unique_ptr<TKonfiguration> EineGruppe(const char* name) {
        auto plan = csv_test::ClearedRecord();
        plan->Gruppen.Anzahl = 1;
        plan->Gruppen.nr(1).Name.set(name);
        return plan;
    }
    // The window started on the file, which holds a configuration of one group of this name, as the
    // last file, with autostore.
    std::unique_ptr<TForm1> MitEinerGruppeStarten(const std::string& datei, const char* name) {
        EXPECT_TRUE(KonfigurationsdateiSpeichern(datei, *EineGruppe(name)));
        Einstellungsdatei(datei, true);
        Start({"/LANGUAGE:GERMAN"});
        return ProgrammStarten();
    }
    // The name of the one group that the file holds; empty when it holds no such configuration.
    static std::string GruppeInDatei(const std::string& datei) {
        auto gelesen = csv_test::ClearedRecord();
        return KonfigurationsdateiLaden(datei, *gelesen) && gelesen->Gruppen.anzahl() == 1u
                   ? gelesen->Gruppen.nr(1).Name.str()
                   : std::string();
    }
    // Writes the text as a file of the test's folder and loads it through the load command and its
    // file dialog, the log window hidden and the questions cleared before; the file's name.
    std::string LadenUeberDialog(TForm1& f, const std::string& name, const std::string& text) {
        const std::string datei = dir.file(name);
        krbsw_test::writeFile(datei, text);
        if (F_LogFile) F_LogFile->hide();
        fragen.fragen.clear();
        Dialoge({datei});
        f.M_Laden->trigger();
        return datei;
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
    EXPECT_NE(FromQString(f->L_Version->text()).find("KRB-SW V 2.53.03.00 vom "), std::string::npos);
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

// Every command that needs the controller, chosen while the link is down, says that the controller
// is not connected and how to connect: in the status bar and in a box. Nothing else happens. The menu
// disables them when the sync tick takes the link's loss, the refresh tick the controller page's
// buttons; until then they can still be chosen.
TEST_F(Hauptfenster, CommandsThatNeedTheControllerSayWhenItIsNotConnected) {
    auto f = ProgrammStarten();
    // A parameter channel, which the parameter monitor wants before anything else.
    gruppen_test::KanaeleSetzen(Konfiguration, {gruppen_test::Kanal(5, KanalartParameter, 5, "Verzoegerung")});
    f->show();
    f->LucaSyncTimerTimer();  // the disconnect flag of the showing
    // The link came up and is gone again before the tick took its loss.
    f->VerbindungHergestellt();
    f->LucaSyncTimerTimer();
    ASSERT_FALSE(Kommunikation && Kommunikation->IstVerbunden());
    std::vector<std::string> modal;
    ModalAnzeigeSetzen([&](QDialog& d) {
        modal.push_back(d.objectName().toStdString());
        return static_cast<int>(QDialog::Rejected);
    });
    const std::string box = kNichtVerbunden;
    for (QAction* befehl : {f->M_InKRBschreiben, f->M_AusKRBlesen, f->M_SchaltkanalMonitor, f->M_ParameterMonitor,
                            f->M_Ereignisprotokoll}) {
        SCOPED_TRACE(befehl->objectName().toStdString());
        EXPECT_TRUE(befehl->isEnabled());
        fragen.fragen.clear();
        befehl->trigger();
        EXPECT_EQ(fragen.fragen, std::vector<std::string>{box});
        EXPECT_EQ(FromQString(f->StatusText(0)),
                  "Das KRB ist nicht verbunden! \"Verbinden\" in der Werkzeugleiste verbindet es.");
        EXPECT_TRUE(modal.empty());
        EXPECT_FALSE(F_SchaltKanalMonitor->isVisible());
    }
    // The message stays a few ticks in the status bar, then the file name shows again.
    for (int i = 0; i <= TForm1::kStatusmeldungTicks + 1; ++i) f->Timer1Timer();
    EXPECT_EQ(FromQString(f->StatusText(0)), Einstellungen.filename);
    // The controller page's buttons and the searches of the bus, chosen before the refresh tick has
    // greyed them, the same, and they write nothing; the channel search opens its page with what an
    // earlier search found.
    f->M_KRB7701Click();
    f->Timer1->stop();
    for (QAbstractButton* knopf : std::initializer_list<QAbstractButton*>{
             f->B_writeBusadr, f->B_KRBName, f->B_UhrSetzen, f->B_KRBaufPC_Zeit, f->B_WriteWinSom, f->B_reset,
             f->B_Refresh, f->CB_FunkuhrAktiv, f->B_KanaeleSuchen, f->B_Scan, f->B_ProgGeraeteSuchen}) {
        SCOPED_TRACE(knopf->objectName().toStdString());
        knopf->setEnabled(true);
        const bool vorher = knopf->isChecked();
        fragen.fragen.clear();
        f->Panels[0]->clear();
        knopf->click();
        EXPECT_EQ(fragen.fragen, std::vector<std::string>{box});
        EXPECT_EQ(FromQString(f->StatusText(0)),
                  "Das KRB ist nicht verbunden! \"Verbinden\" in der Werkzeugleiste verbindet es.");
        EXPECT_TRUE(modal.empty());
        EXPECT_EQ(knopf->isChecked(), vorher);
        const bool suche = knopf == f->B_KanaeleSuchen || knopf == f->B_Scan || knopf == f->B_ProgGeraeteSuchen;
        EXPECT_EQ(f->Seiten->currentWidget(), suche ? f->Scanbus : f->KRB_Uhrzeit);
    }
}

// A start that knows no connection asks for one: while the window is created, and again in the
// start pass when the choice was cancelled; the program stays open, with a connection that has no
// file: none is made for it (a default file would connect to the first serial port), and none is
// named in the status bar or remembered for the next start, which asks again.
TEST_F(Hauptfenster, StartWithoutAKnownConnectionAsksForOne) {
    const fs::path standard = krbsw_test::programFolder() / "KRKOM.CON";
    fs::remove(standard);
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
    ASSERT_TRUE(Kommunikation);
    EXPECT_FALSE(Kommunikation->Parameter());
    f->Timer1Timer();
    EXPECT_EQ(FromQString(f->StatusText(1)), "OFFLINE: keine Verbindung");
    f.reset();
    EXPECT_FALSE(fs::exists(standard));
    gezeigt.clear();
    Start({});
    f = ProgrammStarten();
    EXPECT_EQ(gezeigt, std::vector<std::string>{"F_Verbindungswahl"});
    f->Timer1Timer();
    EXPECT_EQ(FromQString(f->StatusText(1)), "OFFLINE: keine Verbindung");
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

// A second window started while another run of the program holds the same settings store does not
// take that run's last file: it starts with an empty configuration and says why in the status bar.
// Beside a run with a store of its own it takes its last file as before.
TEST_F(Hauptfenster, ASecondWindowOnTheSameSettingsStoreStartsEmpty) {
    auto voll = csv_test::FullRecord();
    const std::string datei = dir.file("Anlage.krb");
    ASSERT_TRUE(Save_KRB(datei.c_str(), voll.get()));
    const std::string gemeinsam = platform::RegistryStorePath();
    const std::string eigener = dir.file("eigene-registry");
    // Both stores name the file and a connection, so that no run asks for one (a window that ends
    // stores its own settings there).
    const auto einstellungen = [&] {
        for (const std::string& speicher : {gemeinsam, eigener}) {
            ::setenv("KRBSW_REGISTRY", speicher.c_str(), 1);
            StandardEinstellungenSetzen();
            Einstellungen.filename = datei;
            Einstellungen.lastconnection = dir.file("ANLAGE.CON");
            EinstellungenRegistryOeffnen();
            EinstellungenSpeichern();
            EinstellungenRegistryFreigeben();
        }
        ::setenv("KRBSW_REGISTRY", gemeinsam.c_str(), 1);
    };
    for (const bool beiseite : {false, true}) {
        SCOPED_TRACE(beiseite ? "the first window on a store of its own" : "the first window on the same store");
        einstellungen();
        const std::string speicher = beiseite ? eigener : gemeinsam;
        // The first window: the program of the build in a process of its own (offscreen).
        batch_process::Prozess erstes((krbsw_test::buildBinFolder() / "krbsw").string(), {},
                                      dir.path() / "erstes.txt", {"KRBSW_REGISTRY=" + speicher});
        ASSERT_TRUE(batch_process::WartenAuf(
            [&] { return platform::LockFile::HolderOf(speicher + ".window-lock") == erstes.pid(); },
            std::chrono::seconds(60)))
            << erstes.Ausgabe();
        Start({});
        auto f = ProgrammStarten();
        f->Timer1Timer();
        if (beiseite) {
            EXPECT_EQ(std::memcmp(&Konfiguration.Kanaele, &voll->Kanaele, sizeof Konfiguration.Kanaele), 0);
            EXPECT_EQ(Einstellungen.filename, datei);
            EXPECT_EQ(FromQString(f->StatusText(0)), datei);
        } else {
            EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 0);
            EXPECT_EQ(Einstellungen.filename, StandardKonfigurationsdatei());
            EXPECT_EQ(FromQString(f->StatusText(0)),
                      Format("Leer begonnen: Ein anderes Fenster (Prozess-ID %d) benutzt dieselben Einstellungen "
                             "und deren letzte Datei.",
                             static_cast<int>(erstes.pid())));
            // Once the window has a file of its own, the status bar names it.
            Einstellungen.filename = dir.file("Neu.krb");
            f->Timer1Timer();
            EXPECT_EQ(FromQString(f->StatusText(0)), dir.file("Neu.krb"));
            Einstellungen.filename = StandardKonfigurationsdatei();
            // Closed without a file loaded or stored in it, the window leaves the store's last file
            // and connection to the other window; its other settings it stores.
            f->CB_Hinweise->setChecked(false);
            f->CB_AllgemeineEinstellungenClick();
            ASSERT_TRUE(f->B_Einstellungen_uebernehmenClick());
            f.reset();
            platform::Registry reg;
            ASSERT_TRUE(reg.OpenKeyReadOnly(EinstellungenSchluessel));
            EXPECT_EQ(reg.ReadString("filename").value_or(""), datei);
            EXPECT_EQ(reg.ReadString("lastconnection").value_or(""), dir.file("ANLAGE.CON"));
            EXPECT_EQ(reg.ReadBool("hint"), std::optional<bool>(false));
            reg.CloseKey();
            // A window that stored a file of its own leaves that file as the last one.
            Start({});
            f = ProgrammStarten();
            ASSERT_EQ(Konfiguration.Kanaele.anzahl(), 0);
            const std::string eigene = dir.file("Eigene.CSV");
            TForm1::DateiDialogSetzen([&](const TDateiDialog&) -> std::optional<std::string> { return eigene; });
            EXPECT_TRUE(f->M_SpeichernClick());
            TForm1::DateiDialogSetzen({});
            f.reset();
            ASSERT_TRUE(reg.OpenKeyReadOnly(EinstellungenSchluessel));
            EXPECT_EQ(reg.ReadString("filename").value_or(""), eigene);
            reg.CloseKey();
        }
        f.reset();
    }
    // The first window gone, a window takes the last file again.
    einstellungen();
    Start({});
    auto f = ProgrammStarten();
    EXPECT_EQ(Einstellungen.filename, datei);
}

TEST_F(Hauptfenster, CommandLineFileThatDoesNotLoadIsAFailedStart) {
    const std::string kaputt = dir.file("Kaputt.KRB");
    krbsw_test::writeFile(kaputt, std::string("x"));
    Start({"/LOAD:FILE=" + kaputt});
    auto f = ProgrammStarten();
    EXPECT_EQ(Ergebnis.Ergebniscode, -1005);
    EXPECT_EQ(Ergebnis.Meldung, "FEHLER: Die Konfigurationsdatei \"" + kaputt + "\" konnte nicht geladen werden!");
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
    EXPECT_EQ(f->Startfenster(), nullptr);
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
    std::vector<std::string> schritte;
    TF_Start::StatusBeobachter = [&](const std::string& t) { schritte.push_back(t); };
    auto f = ProgrammStarten();
    TF_Start::StatusBeobachter = nullptr;
    EXPECT_EQ(Ergebnis.Ergebniscode, 0);
    // The start window names each file as it is loaded, the broken one too.
    std::vector<std::string> erwartet{"Ger\xE4" "tedateien werden gelesen..."};
    for (const char* n : {"KRB7701", "KRP7701", "KRQ7701", "KRV7702", "KRX7700", "KRY7701", "KRZ7703"}) {
        erwartet.push_back("Parameterliste f\xFC" "r " + std::string(n) + ".CSV wird geladen...");
    }
    erwartet.push_back("Letzte Konfiguration wird geladen...");
    EXPECT_EQ(schritte, erwartet);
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

// A description file and its text table as an editor that writes UTF-8 saves them (a byte-order
// mark, LF line ends) are the program's own: the start loads the file as a parameter list, and
// "save as" refuses to overwrite it.
TEST_F(Hauptfenster, DescriptionFilesWithAByteOrderMarkAreRecognised) {
    struct Aufraeumen {
        std::vector<fs::path> pfade;
        ~Aufraeumen() {
            for (const fs::path& p : pfade) fs::remove(p);
        }
    } aufraeumen;
    for (const std::string name : {"KRV7702.CSV", "TKRV7702.CSV"}) {
        const auto bytes = krbsw_test::readFile((krbsw_test::programFolder() / name).string());
        std::string text = "\xEF\xBB\xBF";
        for (const uint8_t b : bytes)
            if (b != '\r') text += static_cast<char>(b);
        for (const std::string alt : {"TKRV7702.CSV", "KRV7702"}) {
            const auto at = text.find(alt);
            if (at != std::string::npos) text.replace(at, alt.size(), alt == "KRV7702" ? "KRW7709" : "TKRW7709.CSV");
        }
        const fs::path neu = krbsw_test::programFolder() / (name[0] == 'T' ? "TKRW7709.CSV" : "KRW7709.CSV");
        aufraeumen.pfade.push_back(neu);
        krbsw_test::writeFile(neu.string(), text);
    }
    auto f = ProgrammStarten();
    EXPECT_TRUE(fragen.fragen.empty());
    const auto liste = [](const std::string& name) -> const Tobj_ParaminfoList* {
        for (const auto& l : ParamInfoListen)
            if (l->Name == name) return l.get();
        return nullptr;
    };
    ASSERT_NE(liste("KRW7709"), nullptr);
    ASSERT_NE(liste("KRV7702"), nullptr);
    EXPECT_EQ(liste("KRW7709")->Ladezustand, 0);
    EXPECT_FALSE(liste("KRW7709")->Beschreibungen.empty());
    EXPECT_EQ(liste("KRW7709")->Beschreibungen.size(), liste("KRV7702")->Beschreibungen.size());

    const std::string beschreibung = (krbsw_test::programFolder() / "KRW7709.CSV").string();
    const auto vorher = krbsw_test::readFile(beschreibung);
    Dialoge({beschreibung});
    EXPECT_FALSE(f->M_SpeichernunterClick());
    ASSERT_EQ(fragen.fragen.size(), 1u);
    EXPECT_NE(fragen.fragen[0].find("ist der Name einer Ger\xE4" "te-CSV-Datei!"), std::string::npos);
    EXPECT_EQ(krbsw_test::readFile(beschreibung), vorher);
}

TEST_F(Hauptfenster, ClosingWithAutostore) {
    const std::string datei = dir.file("Plan.csv");
    Einstellungsdatei(datei, true);
    auto f = ProgrammStarten();
    // Nothing changed: nothing is stored, nothing asked.
    EXPECT_TRUE(Schliessen(*f));
    EXPECT_FALSE(fs::exists(datei));
    EXPECT_TRUE(fragen.fragen.empty());
    // A changed configuration is stored.
    gruppen_test::KanalAnhaengen(Konfiguration, gruppen_test::Kanal(20, 0, 1, "Flur"));
    EXPECT_TRUE(Schliessen(*f));
    EXPECT_TRUE(fs::exists(datei));
    f.reset();
    // A name with DEFAULT goes through the save dialog; cancelling it keeps the program open and says so.
    Einstellungen.filename = dir.file("DEFAULT.CSV");
    auto g = ProgrammStarten();
    Einstellungen.filename = dir.file("DEFAULT.CSV");
    gruppen_test::KanalAnhaengen(Konfiguration, gruppen_test::Kanal(20, 0, 2, "Keller"));
    Dialoge({});
    EXPECT_FALSE(Schliessen(*g));
    ASSERT_EQ(dialoge.size(), 1u);
    EXPECT_TRUE(dialoge[0].Speichern);
    ASSERT_FALSE(fragen.fragen.empty());
    EXPECT_EQ(fragen.fragen.back(), "Die Konfiguration wurde nicht gespeichert. Das Programm bleibt ge\xF6" "ffnet.");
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

// The empty configuration of a first start, opened and closed again: no save dialog, no question;
// a configuration loaded, stored or begun anew and left as it is is not offered either.
TEST_F(Hauptfenster, ClosingOffersNoUnchangedConfiguration) {
    for (bool autostore : {true, false}) {
        SCOPED_TRACE(autostore);
        Einstellungsdatei(dir.file("DEFAULT.CSV"), autostore);
        Start({"/LANGUAGE:GERMAN"});
        auto f = ProgrammStarten();
        Dialoge({});
        dialoge.clear();
        fragen.fragen.clear();
        EXPECT_TRUE(Schliessen(*f));
        EXPECT_TRUE(dialoge.empty());
        EXPECT_TRUE(fragen.fragen.empty()) << fragen.fragen.front();
        // Saved under a name, then left: nothing more to save.
        const std::string datei = dir.file(autostore ? "Eins.CSV" : "Zwei.CSV");
        gruppen_test::KanalAnhaengen(Konfiguration, gruppen_test::Kanal(20, 0, 1, "Flur"));
        Dialoge({datei});
        ASSERT_TRUE(f->M_SpeichernunterClick());
        dialoge.clear();
        fragen.fragen.clear();
        EXPECT_TRUE(Schliessen(*f));
        EXPECT_TRUE(dialoge.empty());
        EXPECT_TRUE(fragen.fragen.empty());
        // Loaded and left as it was, after a look at the group page.
        Dialoge({datei});
        f->M_LadenClick();
        fragen.fragen.clear();
        EXPECT_TRUE(Schliessen(*f));
        EXPECT_TRUE(fragen.fragen.empty());
    }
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
    gruppen_test::KanalAnhaengen(Konfiguration, gruppen_test::Kanal(20, 0, 1, "Flur"));
    fragen.antworten = {MsgDlgKnopf::Cancel};
    EXPECT_FALSE(Schliessen(*f));
    EXPECT_EQ(fragen.fragen.back(), "Einstellungen vor dem Beenden speichern?");
    fragen.antworten = {MsgDlgKnopf::No};
    EXPECT_TRUE(Schliessen(*f));
    EXPECT_FALSE(fs::exists(datei));
    f.reset();
    auto g = ProgrammStarten();
    gruppen_test::KanalAnhaengen(Konfiguration, gruppen_test::Kanal(20, 0, 1, "Flur"));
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

// "Speichern unter" of "Süd.KRB" in the real file dialog: the file is named in UTF-8, as every other
// program and a listing show it, and the status bar names it; saved again through the dialog, the
// same file is replaced, no second one made. A name Windows-1252 cannot hold is refused with a
// message and the dialog opens again.
TEST_F(Hauptfenster, SaveAsThroughTheFileDialogNamesTheFileInUtf8) {
    auto f = ProgrammStarten();
    Einstellungen.defaultfileformat = ".KRB";
    Einstellungen.filename = dir.file("Plan.KRB");
    gruppen_test::KanalAnhaengen(Konfiguration, gruppen_test::Kanal(20, 0, 1, "Flur"));
    const std::string sued = dir.file("S\xFC" "d.KRB");
    {
        EchterDateiDialog dialog({QStringLiteral(u"S\u00fcd.KRB")});
        ASSERT_TRUE(f->M_SpeichernunterClick());
        EXPECT_EQ(dialog.geoeffnet, 1);
    }
    EXPECT_EQ(Eintraege(dir.path()), std::vector<std::string>{"S\xC3\xBC" "d.KRB"});
    EXPECT_EQ(Einstellungen.filename, sued);
    f->Timer1Timer();
    EXPECT_TRUE(f->StatusText(0).endsWith(QStringLiteral(u"/S\u00fcd.KRB"))) << f->StatusText(0).toStdString();
    TKonfiguration gelesen{};
    ASSERT_TRUE(load_KRB((dir.path() / "S\xC3\xBC" "d.KRB").c_str(), &gelesen));
    EXPECT_EQ(gelesen.Kanaele.anzahl(), 1u);

    // Saved under that name once more: the dialog asks before it replaces the file, which is then the
    // one replaced.
    gruppen_test::KanalAnhaengen(Konfiguration, gruppen_test::Kanal(20, 0, 2, "Hof"));
    {
        EchterDateiDialog dialog({QStringLiteral(u"S\u00fcd.KRB")});
        ASSERT_TRUE(f->M_SpeichernunterClick());
        EXPECT_EQ(dialog.ersetzen, 1);
    }
    EXPECT_EQ(Eintraege(dir.path()), std::vector<std::string>{"S\xC3\xBC" "d.KRB"});
    ASSERT_TRUE(load_KRB((dir.path() / "S\xC3\xBC" "d.KRB").c_str(), &gelesen));
    EXPECT_EQ(gelesen.Kanaele.anzahl(), 2u);

    // Polish letters: refused, never saved under a name with other letters.
    fragen.fragen.clear();
    {
        EchterDateiDialog dialog({QStringLiteral(u"\u0141\u00f3d\u017a.KRB"), QString()});
        EXPECT_FALSE(f->M_SpeichernunterClick());
        EXPECT_EQ(dialog.geoeffnet, 2);
    }
    ASSERT_EQ(fragen.fragen.size(), 1u);
    EXPECT_NE(fragen.fragen[0].find("?\xF3" "d?.KRB\" enth\xE4" "lt Zeichen, die das Programm nicht verwenden kann!"),
              std::string::npos)
        << fragen.fragen[0];
    EXPECT_EQ(Eintraege(dir.path()), std::vector<std::string>{"S\xC3\xBC" "d.KRB"});
    EXPECT_EQ(Einstellungen.filename, sued);
}

// "Laden" of "Nord-Süd.CSV", a configuration the real file dialog lists, loads it.
TEST_F(Hauptfenster, LoadThroughTheFileDialogTakesAUtf8Name) {
    auto f = ProgrammStarten();
    auto plan = csv_test::ClearedRecord();
    gruppen_test::KanalAnhaengen(*plan, gruppen_test::Kanal(20, 0, 1, "Flur"));
    gruppen_test::GruppeAnhaengen(*plan, "Nord \xFC" "ber S\xFC" "d", {1});
    const std::string zwischen = dir.file("zwischen.CSV");
    ASSERT_TRUE(CsvKonfigurationSchreiben(zwischen, *plan));
    fs::rename(zwischen, dir.path() / "Nord-S\xC3\xBC" "d.CSV");
    Einstellungen.filename = dir.file("Alt.KRB");
    {
        EchterDateiDialog dialog({QStringLiteral(u"Nord-S\u00fcd.CSV")});
        f->M_LadenClick();
        EXPECT_EQ(dialog.geoeffnet, 1);
    }
    EXPECT_TRUE(fragen.fragen.empty()) << fragen.fragen.front();
    EXPECT_EQ(Einstellungen.filename, dir.file("Nord-S\xFC" "d.CSV"));
    EXPECT_TRUE(GleicheGruppen(Konfiguration, *plan));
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

// A configuration file the user made read-only survives "save" and the save on closing unchanged:
// the save fails with one box that names the reason the log names (the .KRB file's library: the
// refused access; the CSV writer: the system's error), and the program stays open.
TEST_F(Hauptfenster, AWriteProtectedFileSurvivesSaveAndSaveOnClose) {
    KRBDISK_SetMessageSink(BibliotheksmeldungZeigen);
    for (const char* name : {"Geschuetzt.KRB", "Geschuetzt.CSV"}) {
        SCOPED_TRACE(name);
        const std::string datei = dir.file(name);
        auto plan = csv_test::ClearedRecord();
        plan->Gruppen.Anzahl = 1;
        plan->Gruppen.nr(1).Name.set("Flur");
        ASSERT_TRUE(KonfigurationsdateiSpeichern(datei, *plan));
        ASSERT_EQ(::chmod(datei.c_str(), 0444), 0);
        const auto vorher = krbsw_test::readFile(datei);
        Einstellungsdatei(datei, true);
        Start({"/LANGUAGE:GERMAN"});
        auto f = ProgrammStarten();
        ASSERT_EQ(Einstellungen.filename, datei);
        ASSERT_EQ(Konfiguration.Gruppen.anzahl(), 1u);
        Konfiguration.Gruppen.nr(1).Name.set("Hof");

        fragen.fragen.clear();
        EXPECT_FALSE(f->M_SpeichernClick());
        EXPECT_EQ(krbsw_test::readFile(datei), vorher);
        ASSERT_NE(F_LogFile, nullptr);
        const std::string log = FromQString(F_LogFile->M_Logfile->toPlainText());
        std::string grund = "Dateizugriff verweigert: Fehler beim Speichern!";
        if (DateiendungGross(datei) == ".CSV") {
            const std::string zeile = "FEHLER: Die Datei \"" + datei + "\" konnte nicht geschrieben werden: ";
            const std::size_t stelle = log.find(zeile);
            ASSERT_NE(stelle, std::string::npos) << log;
            grund = log.substr(stelle + zeile.size(), log.find('\n', stelle) - stelle - zeile.size());
        }
        EXPECT_NE(log.find(grund), std::string::npos) << log;
        const std::string meldung =
            "Die Konfiguration konnte nicht in \"" + datei + "\" gespeichert werden!\n" + grund;
        EXPECT_EQ(fragen.fragen, std::vector<std::string>{meldung});

        fragen.fragen.clear();
        EXPECT_FALSE(Schliessen(*f));
        EXPECT_EQ(krbsw_test::readFile(datei), vorher);
        ASSERT_FALSE(fragen.fragen.empty());
        EXPECT_EQ(fragen.fragen.back(), meldung);
        struct stat st {};
        ASSERT_EQ(::stat(datei.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0444u);
        // Once the user allows it, the same store goes through.
        ASSERT_EQ(::chmod(datei.c_str(), 0644), 0);
        EXPECT_TRUE(Schliessen(*f));
        EXPECT_NE(krbsw_test::readFile(datei), vorher);
    }
}

// The configuration file open in the window was changed by another program since it was loaded:
// an editor saved into the same file, or saved a new file under its name; or the file is gone,
// removed or renamed by a tool. "Speichern", "Speichern unter" onto that file and the save on closing
// ask before they write it, naming what happened; No leaves the other program's file, or its absence
// (closing then stays open and says so), Yes stores. Once stored, the next save asks nothing.
TEST_F(Hauptfenster, ASaveOverAFileChangedByAnotherProgramAsks) {
    enum class Weg { Speichern, SpeichernUnter, Schliessen };
    enum class Editor { SelbeDatei, NeueDatei, Entfernt, Umbenannt };
    struct Fall {
        const char* name;
        Weg weg;
        Editor editor;
    };
    const Fall faelle[] = {
        {"save, editor saved into the file", Weg::Speichern, Editor::SelbeDatei},
        {"save, editor saved a new file", Weg::Speichern, Editor::NeueDatei},
        {"save as onto the file", Weg::SpeichernUnter, Editor::SelbeDatei},
        {"save on closing", Weg::Schliessen, Editor::SelbeDatei},
        {"save, file removed", Weg::Speichern, Editor::Entfernt},
        {"save, file renamed", Weg::Speichern, Editor::Umbenannt},
        {"save on closing, file removed", Weg::Schliessen, Editor::Entfernt},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const std::string datei = dir.file("Plan.CSV");
        auto f = MitEinerGruppeStarten(datei, "Flur");
        ASSERT_EQ(Einstellungen.filename, datei);
        ASSERT_EQ(Konfiguration.Gruppen.anzahl(), 1u);

        // The other program's file: the same configuration with a note of its own.
        const std::string editor = dir.file("editor.CSV");
        ASSERT_TRUE(KonfigurationsdateiSpeichern(editor, *EineGruppe("Flur (Editor)")));
        const auto editorText = krbsw_test::readFile(editor);
        const bool weg = fall.editor == Editor::Entfernt || fall.editor == Editor::Umbenannt;
        const std::string neuerName = dir.file("Plan-alt.CSV");
        if (fall.editor == Editor::SelbeDatei) {
            krbsw_test::writeFile(datei, editorText);  // in place: the same file
            fs::remove(editor);
        } else if (fall.editor == Editor::NeueDatei) {
            fs::rename(editor, datei);
        } else {
            fs::remove(editor);
            if (fall.editor == Editor::Entfernt) fs::remove(datei);
            else fs::rename(datei, neuerName);
        }
        Konfiguration.Gruppen.nr(1).Name.set("Hof");
        const auto tun = [&] {
            switch (fall.weg) {
                case Weg::Speichern: return f->M_SpeichernClick();
                case Weg::SpeichernUnter: Dialoge({datei}); return f->M_SpeichernunterClick();
                case Weg::Schliessen: return Schliessen(*f);
            }
            return false;
        };
        const std::string frage =
            weg ? "Die Datei \"" + datei + "\" wurde seit dem Laden von einem anderen Programm entfernt oder "
                  "umbenannt! Trotzdem speichern?"
                : "Die Datei \"" + datei + "\" wurde seit dem Laden von einem anderen Programm ge\xE4" "ndert! "
                  "Trotzdem speichern?";
        const auto gespeichert = [&] { return GruppeInDatei(datei) == "Hof"; };
        fragen.fragen.clear();
        fragen.antworten = {MsgDlgKnopf::No};
        EXPECT_FALSE(tun());
        ASSERT_FALSE(fragen.fragen.empty());
        EXPECT_EQ(fragen.fragen[0], frage);
        if (weg) {
            EXPECT_FALSE(fs::exists(datei));
        } else {
            EXPECT_EQ(krbsw_test::readFile(datei), editorText);
        }
        if (fall.editor == Editor::Umbenannt) {
            EXPECT_EQ(GruppeInDatei(neuerName), "Flur");
        }
        if (fall.weg == Weg::Schliessen) {
            ASSERT_EQ(fragen.fragen.size(), 2u);
            EXPECT_EQ(fragen.fragen[1], "Die Konfiguration wurde nicht gespeichert. Das Programm bleibt ge\xF6" "ffnet.");
        } else {
            EXPECT_EQ(fragen.fragen.size(), 1u);
        }
        EXPECT_EQ(Einstellungen.filename, datei);

        fragen.fragen.clear();
        fragen.antworten = {MsgDlgKnopf::Yes};
        EXPECT_TRUE(tun());
        ASSERT_EQ(fragen.fragen.size(), 1u);
        EXPECT_EQ(fragen.fragen[0], frage);
        EXPECT_TRUE(gespeichert());
        if (fall.weg == Weg::Schliessen) continue;

        // Stored by the window itself: the next store asks nothing.
        Konfiguration.Gruppen.nr(1).Name.set("Hof 2");
        fragen.fragen.clear();
        EXPECT_TRUE(tun());
        EXPECT_TRUE(fragen.fragen.empty()) << fragen.fragen.front();
    }
    // "Speichern unter" onto a name where no file stands asks nothing, whatever stood there once.
    const std::string datei = dir.file("Plan.CSV");
    auto f = MitEinerGruppeStarten(datei, "Flur");
    fs::remove(datei);
    Konfiguration.Gruppen.nr(1).Name.set("Hof");
    Dialoge({datei});
    fragen.fragen.clear();
    EXPECT_TRUE(f->M_SpeichernunterClick());
    EXPECT_TRUE(fragen.fragen.empty()) << fragen.fragen.front();
    EXPECT_EQ(GruppeInDatei(datei), "Hof");
}

// A "Speichern unter" that fails (a folder that is not there) leaves the current file as it was: the
// status bar still names it, and the next "Speichern" and the save on closing go there.
TEST_F(Hauptfenster, AFailedSaveAsKeepsTheCurrentFile) {
    const std::string datei = dir.file("Plan.CSV");
    auto f = MitEinerGruppeStarten(datei, "Flur");
    ASSERT_EQ(Einstellungen.filename, datei);

    Konfiguration.Gruppen.nr(1).Name.set("Hof");
    const std::string nirgends = dir.file("gibtsnicht/Neu.CSV");
    Dialoge({nirgends});
    fragen.fragen.clear();
    EXPECT_FALSE(f->M_SpeichernunterClick());
    ASSERT_FALSE(fragen.fragen.empty());
    // The box names the file and, on the next line, the reason the system gave.
    const std::string erwartet = "Die Konfiguration konnte nicht in \"" + nirgends + "\" gespeichert werden!\n";
    EXPECT_EQ(fragen.fragen.back().substr(0, erwartet.size()), erwartet) << fragen.fragen.back();
    EXPECT_GT(fragen.fragen.back().size(), erwartet.size());
    EXPECT_EQ(Einstellungen.filename, datei);
    f->Timer1Timer();
    EXPECT_TRUE(f->StatusText(0).endsWith(QStringLiteral("/Plan.CSV"))) << f->StatusText(0).toStdString();

    fragen.fragen.clear();
    EXPECT_TRUE(f->M_SpeichernClick());
    EXPECT_TRUE(fragen.fragen.empty()) << fragen.fragen.front();
    EXPECT_EQ(GruppeInDatei(datei), "Hof");
    Konfiguration.Gruppen.nr(1).Name.set("Keller");
    EXPECT_TRUE(Schliessen(*f));
    EXPECT_EQ(GruppeInDatei(datei), "Keller");
    EXPECT_FALSE(fs::exists(dir.path() / "gibtsnicht"));
}

// A window start on a connection file that holds a section of the user's own named "Test" and has a
// second hard link leaves it as it was: every byte, the same file, its time.
TEST_F(Hauptfenster, AStartLeavesAConnectionFileWithATestSectionAsItWas) {
    krbsw_test::RefusingPort zu;
    const std::string con = dir.file("ABNAHME.CON");
    const std::string text = "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                             "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" + std::to_string(zu.port()) + "\r\n"
                             "[Test]\r\nAbnahme=12.03.2024 Meier\r\n";
    krbsw_test::writeFile(con, text);
    fs::create_hard_link(con, dir.path() / "ABNAHME-archiv.CON");
    const struct timespec alt[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, con.c_str(), alt, 0), 0);
    struct stat vorher {};
    ASSERT_EQ(::stat(con.c_str(), &vorher), 0);
    Start({"/CONNECTION:NAME=" + con, "/LANGUAGE:GERMAN"});
    auto f = ProgrammStarten();
    ASSERT_NE(Kommunikation, nullptr);
    EXPECT_EQ(Kommunikation->Dateiname(), con);
    EXPECT_TRUE(Schliessen(*f));
    f.reset();
    struct stat nachher {};
    ASSERT_EQ(::stat(con.c_str(), &nachher), 0);
    EXPECT_EQ(krbsw_test::readFile(con), std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(nachher.st_ino, vorher.st_ino);
    EXPECT_EQ(nachher.st_nlink, 2u);
    EXPECT_EQ(nachher.st_mtim.tv_sec, vorher.st_mtim.tv_sec);
    EXPECT_EQ(nachher.st_mtim.tv_nsec, vorher.st_mtim.tv_nsec);
}

// A CSV import that aborts (a group of 31 channels) shows its log at once and says that the
// configuration shown is still the one before; the file name returns to the one before.
TEST_F(Hauptfenster, ACsvImportThatAbortsShowsItsLogAndKeepsTheConfiguration) {
    auto f = ProgrammStarten();
    auto voll = csv_test::FullRecord();
    const std::string gut = dir.file("Gut.KRB");
    ASSERT_TRUE(Save_KRB(gut.c_str(), voll.get()));
    Dialoge({gut});
    f->M_LadenClick();
    ASSERT_EQ(Einstellungen.filename, gut);
    auto vorher = std::make_unique<TKonfiguration>(Konfiguration);
    ASSERT_NE(F_LogFile, nullptr);
    F_LogFile->hide();

    std::string text = "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n"
                       "[KANALDEFINITION]\r\n 1 ; Licht ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n"
                       "[GRUPPENPARAMETER]\r\n 1 ; Alle ;\r\n";
    for (int i = 0; i < 31; ++i) text += " ; 1 ; 1 ; 1 ;\r\n";
    const std::string abbruch = dir.file("Abbruch.CSV");
    krbsw_test::writeFile(abbruch, text);
    fragen.fragen.clear();
    Dialoge({abbruch});
    f->M_LadenClick();
    EXPECT_TRUE(F_LogFile->isVisible());
    EXPECT_NE(FromQString(F_LogFile->M_Logfile->toPlainText()).find("Der CSV-Import wird abgebrochen!"),
              std::string::npos);
    ASSERT_EQ(fragen.fragen.size(), 1u);
    EXPECT_EQ(fragen.fragen[0], "Die Konfigurationsdatei \"" + abbruch +
                                    "\" konnte nicht geladen werden!\r\nDie bisherige Konfiguration bleibt erhalten.");
    EXPECT_EQ(Einstellungen.filename, gut);
    EXPECT_TRUE(GleicheGruppen(Konfiguration, *vorher));
    EXPECT_EQ(std::memcmp(&Konfiguration.Schaltvorgaenge, &vorher->Schaltvorgaenge, sizeof Konfiguration.Schaltvorgaenge), 0);
    // Closing stores the configuration under its own file, as before the failed import.
    fragen.fragen.clear();
    EXPECT_TRUE(Schliessen(*f));
    EXPECT_TRUE(fragen.fragen.empty());
}

// A CSV load that rejected lines, or of a file cut short, shows its log and a message at once; no
// rejected line leaves an entry behind; writing the configuration into the controller asks first,
// naming what the load left out.
TEST_F(Hauptfenster, APartlyLoadedCsvFileIsToldAtOnceAndAsksBeforeItIsWritten) {
    const std::string ganz =
        "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n"
        "[KANALDEFINITION]\r\n 1 ; Licht ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n"
        "[GRUPPENPARAMETER]\r\n 1 ; Alle ;\r\n ; 1 ; 1 ; 1 ;\r\n"
        "[SCHALTVORGANGSPARAMETER]\r\n"
        " 1 ; Eins ; 06:00:00 ; 255 ;\r\n ; 1 ;\r\n"
        " 2 ; Zwei ; 25:61:00 ; 255 ;\r\n ; 1 ;\r\n"
        " 3 ; Drei ; 18:00:00 ; 255 ;\r\n ; 1 ;\r\n"
        " 4 ; Vier ; 22:00:00 ; 255 ;\r\n ; 1 ;\r\n"
        "[TAGESPROGRAMME]\r\n 1 ; Werktag ;\r\n ; 1 ;\r\n ; 3 ;\r\n ; 4 ;\r\n"
        "[WOCHENPROGRAMME]\r\n 1 ; 0 ;\r\n 2 ; 1 ;\r\n 3 ; 1 ;\r\n 4 ; 1 ;\r\n 5 ; 1 ;\r\n 6 ; 1 ;\r\n"
        " 7 ; 0 ;\r\n"
        "[AUSNAMETAGE]\r\n 1 ; Weihnachten ; 24.12.2024 ; 26.12.2024 ; 0 ;\r\n";
    struct Fall {
        const char* name;
        std::string text;
        std::string luecken;
        std::size_t schaltvorgaenge;
    };
    const Fall faelle[] = {
        // The operation line with its time (one rejected line) and its group line.
        {"Zeit.CSV", ganz, "abgelehnte Zeilen: 2", 3},
        {"Kurz.CSV", ganz.substr(0, ganz.find("[WOCHENPROGRAMME]") + 40),
         "abgelehnte Zeilen: 2; fehlend: [AUSNAMETAGE], das Zeilenende der letzten Zeile; fehlende Tag-Nr.: 3, 4, 5, 6, 7",
         3},
    };
    auto f = ProgrammStarten();
    std::vector<std::string> modal;
    ModalAnzeigeSetzen([&](QDialog& d) {
        modal.push_back(d.objectName().toStdString());
        return static_cast<int>(QDialog::Rejected);
    });
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const std::string datei = dir.file(fall.name);
        krbsw_test::writeFile(datei, fall.text);
        if (F_LogFile) F_LogFile->hide();
        fragen.fragen.clear();
        Dialoge({datei});
        f->M_LadenClick();
        ASSERT_EQ(Einstellungen.filename, datei);
        ASSERT_NE(F_LogFile, nullptr);
        EXPECT_TRUE(F_LogFile->isVisible());
        EXPECT_NE(FromQString(F_LogFile->M_Logfile->toPlainText()).find("\"25:61:00\" is kein"), std::string::npos);
        ASSERT_EQ(fragen.fragen.size(), 1u);
        EXPECT_EQ(fragen.fragen[0], "Die Konfigurationsdatei \"" + datei + "\" wurde nicht vollst\xE4ndig geladen (" +
                                        fall.luecken + ")!\r\nDie Meldungen stehen im Logfile.");
        // The rejected operation left no nameless entry; the others moved up.
        ASSERT_EQ(Konfiguration.Schaltvorgaenge.anzahl(), fall.schaltvorgaenge);
        for (std::size_t i = 1; i <= Konfiguration.Schaltvorgaenge.anzahl(); ++i)
            EXPECT_FALSE(Konfiguration.Schaltvorgaenge.nr(i).Name.empty()) << i;
        EXPECT_EQ(Konfiguration.Schaltvorgaenge.nr(2).Name.str(), "Drei");

        // Writing asks first; No sends nothing, Yes goes on to the transfer, which (offline) says that
        // the controller is not connected.
        const std::string frage = "Die Konfigurationsdatei wurde nicht vollst\xE4ndig geladen (" + fall.luecken +
                                  ")!\r\nTrotzdem in den KRB schreiben?";
        Kennzahlzaehler = 0;
        modal.clear();
        fragen.fragen.clear();
        fragen.antworten = {MsgDlgKnopf::No};
        f->M_InKRBschreibenClick();
        ASSERT_EQ(fragen.fragen.size(), 1u);
        EXPECT_EQ(fragen.fragen[0], frage);
        EXPECT_TRUE(modal.empty());
        fragen.fragen.clear();
        fragen.antworten = {MsgDlgKnopf::Yes};
        f->M_InKRBschreibenClick();
        EXPECT_EQ(fragen.fragen, (std::vector<std::string>{frage, kNichtVerbunden}));
        EXPECT_TRUE(modal.empty());
    }
    // A whole file loads without a word, and writing asks nothing about it.
    const std::string datei = dir.file("Ganz.CSV");
    ASSERT_TRUE(KonfigurationsdateiSpeichern(datei, Konfiguration));
    F_LogFile->hide();
    fragen.fragen.clear();
    Dialoge({datei});
    f->M_LadenClick();
    EXPECT_FALSE(F_LogFile->isVisible());
    EXPECT_TRUE(fragen.fragen.empty());
    modal.clear();
    f->M_InKRBschreibenClick();
    EXPECT_EQ(fragen.fragen, std::vector<std::string>{kNichtVerbunden});
    EXPECT_TRUE(modal.empty());
}

// A record that loaded only in part is never stored over the file it came from without a question:
// "Speichern" asks (No leaves the file as it is), "Speichern unter" to another name leaves that file
// alone, and neither ends the partial state, so writing into the controller still asks. Only Yes to
// the question (or to the closing question) ends it. The same for the file the start loaded.
TEST_F(Hauptfenster, ARecordLoadedInPartIsNotStoredOverItsFileWithoutAQuestion) {
    const std::string text = "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n"
                             "[KANALDEFINITION]\r\n 1 ; Licht ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n\r\n"
                             "[GRUPPENPARAMETER]\r\n 1 ; Abend ;\r\n ; 1 ; 1 ; 1 ;\r\n\r\n"
                             "[SCHALTVORGANGSPARAMETER]\r\n 1 ; Morgens ; 06:00:00 ; 255 ;\r\n ; 1 ;\r\n"
                             " 2 ; Kaputt ; 25:61:00 ; 255 ;\r\n ; 1 ;\r\n\r\n"
                             "[TAGESPROGRAMME]\r\n 1 ; Werktag ;\r\n ; 1 ;\r\n ; 2 ;\r\n\r\n"
                             "[WOCHENPROGRAMME]\r\n\r\n[AUSNAMETAGE]\r\n";
    const std::vector<uint8_t> quelle(text.begin(), text.end());
    const std::string luecken = "abgelehnte Zeilen: 3";
    const std::string speichernFrage =
        "Die Konfigurationsdatei wurde nicht vollst\xE4ndig geladen (" + luecken + ")!\r\nTrotzdem speichern?";
    const std::string schreibenFrage =
        "Die Konfigurationsdatei wurde nicht vollst\xE4ndig geladen (" + luecken + ")!\r\nTrotzdem in den KRB schreiben?";
    for (const bool beimStart : {false, true}) {
        SCOPED_TRACE(beimStart ? "loaded by the start" : "loaded by the load command");
        const std::string datei = dir.file(beimStart ? "Start.CSV" : "Laden.CSV");
        const std::string andere = dir.file(beimStart ? "StartKopie.CSV" : "LadenKopie.CSV");
        krbsw_test::writeFile(datei, text);
        Einstellungsdatei(beimStart ? datei : dir.file("Anderes.CSV"), true);
        Start({"/LANGUAGE:GERMAN"});
        auto f = ProgrammStarten();
        std::vector<std::string> modal;
        ModalAnzeigeSetzen([&](QDialog& d) {
            modal.push_back(d.objectName().toStdString());
            return static_cast<int>(QDialog::Rejected);
        });
        if (!beimStart) {
            Dialoge({datei});
            f->M_Laden->trigger();
        }
        ASSERT_EQ(Einstellungen.filename, datei);
        ASSERT_EQ(Konfiguration.Schaltvorgaenge.anzahl(), 1u);
        ASSERT_EQ(Konfiguration.Tagesprogramme.nr(1).Anzahl, 1);

        // "Speichern" asks; No stores nothing.
        fragen.fragen.clear();
        fragen.antworten = {MsgDlgKnopf::No};
        f->M_Speichern->trigger();
        EXPECT_EQ(fragen.fragen, std::vector<std::string>{speichernFrage});
        EXPECT_EQ(krbsw_test::readFile(datei), quelle);
        EXPECT_EQ(Einstellungen.filename, datei);

        // "Speichern unter" to another name stores there without a question; the source stays, and so
        // does the partial state: "Speichern" now stores the other file, writing still asks.
        fragen.fragen.clear();
        Dialoge({andere});
        f->M_Speichernunter->trigger();
        EXPECT_TRUE(fragen.fragen.empty());
        EXPECT_TRUE(fs::exists(andere));
        EXPECT_EQ(Einstellungen.filename, andere);
        Konfiguration.Gruppen.nr(1).Name.set("Nacht");
        f->M_Speichern->trigger();
        EXPECT_TRUE(fragen.fragen.empty());
        EXPECT_EQ(GruppeInDatei(andere), "Nacht");
        EXPECT_EQ(krbsw_test::readFile(datei), quelle);
        fragen.antworten = {MsgDlgKnopf::No};
        f->M_InKRBschreibenClick();
        EXPECT_EQ(fragen.fragen, std::vector<std::string>{schreibenFrage});
        EXPECT_TRUE(modal.empty());

        // Back to the source through "Speichern unter": the same question; Yes stores it and ends the
        // partial state, so writing asks nothing any more.
        fragen.fragen.clear();
        fragen.antworten = {MsgDlgKnopf::Yes};
        Dialoge({datei});
        f->M_Speichernunter->trigger();
        EXPECT_EQ(fragen.fragen, std::vector<std::string>{speichernFrage});
        EXPECT_NE(krbsw_test::readFile(datei), quelle);
        EXPECT_EQ(Einstellungen.filename, datei);
        fragen.fragen.clear();
        f->M_InKRBschreibenClick();
        EXPECT_EQ(fragen.fragen, std::vector<std::string>{kNichtVerbunden});
        EXPECT_TRUE(modal.empty());
        ModalAnzeigeSetzen([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    }
}

// Closing after a load in part asks once: Yes to the closing question stores the record over its
// file without a second question.
TEST_F(Hauptfenster, ClosingAfterALoadInPartAsksOnce) {
    const std::string datei = dir.file("Teilweise.CSV");
    krbsw_test::writeFile(datei, std::string("[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n"
                                             "[KANALDEFINITION]\r\n 1 ; Licht ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n"
                                             "[GRUPPENPARAMETER]\r\n 1 ; Abend ;\r\n ; 1 ; 1 ; 1 ;\r\n ; 1 ; 1 ; 3 ;\r\n"));
    Einstellungsdatei(datei, true);
    Start({"/LANGUAGE:GERMAN"});
    auto f = ProgrammStarten();
    const auto vorher = krbsw_test::readFile(datei);
    fragen.fragen.clear();
    fragen.antworten = {MsgDlgKnopf::Yes};
    EXPECT_TRUE(Schliessen(*f));
    EXPECT_EQ(fragen.fragen, std::vector<std::string>{"Die Konfigurationsdatei wurde nicht vollst\xE4" "ndig geladen!\r\n"
                                                      "Trotzdem vor dem Beenden speichern?"});
    EXPECT_NE(krbsw_test::readFile(datei), vorher);
}

// A CSV load that cut names longer than their fields is told as a load in part (the log window and
// a box with their count), and "Speichern" over that file asks first: No leaves the file with its
// longer names, Yes stores.
TEST_F(Hauptfenster, ACsvLoadThatCutNamesIsToldAndSavingOverItsFileAsks) {
    const std::string text = "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n"
                             "[KANALDEFINITION]\r\n 1 ; Licht Flur im Erdgeschoss links ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n"
                             "\r\n[GRUPPENPARAMETER]\r\n 1 ; Montag bis Freitag ohne Feiertage ;\r\n ; 1 ; 1 ; 1 ;\r\n"
                             "\r\n[SCHALTVORGANGSPARAMETER]\r\n\r\n[TAGESPROGRAMME]\r\n\r\n[WOCHENPROGRAMME]\r\n"
                             "\r\n[AUSNAMETAGE]\r\n";
    const std::vector<uint8_t> quelle(text.begin(), text.end());
    auto f = ProgrammStarten();
    const std::string datei = LadenUeberDialog(*f, "Lang.CSV", text);
    ASSERT_EQ(Einstellungen.filename, datei);
    EXPECT_EQ(Konfiguration.Kanaele.nr(1).Name.str(), "Licht Flur im Erdgeschoss");
    ASSERT_NE(F_LogFile, nullptr);
    EXPECT_TRUE(F_LogFile->isVisible());
    EXPECT_NE(FromQString(F_LogFile->M_Logfile->toPlainText()).find("wurden 2 Namen gek\xFCrzt!"), std::string::npos);
    EXPECT_EQ(fragen.fragen, std::vector<std::string>{"Die Konfigurationsdatei \"" + datei +
                                                      "\" wurde nicht vollst\xE4ndig geladen (gek\xFCrzte Namen: 2)!"
                                                      "\r\nDie Meldungen stehen im Logfile."});

    const std::string frage =
        "Die Konfigurationsdatei wurde nicht vollst\xE4ndig geladen (gek\xFCrzte Namen: 2)!\r\nTrotzdem speichern?";
    fragen.fragen.clear();
    fragen.antworten = {MsgDlgKnopf::No};
    f->M_Speichern->trigger();
    EXPECT_EQ(fragen.fragen, std::vector<std::string>{frage});
    EXPECT_EQ(krbsw_test::readFile(datei), quelle);
    fragen.fragen.clear();
    fragen.antworten = {MsgDlgKnopf::Yes};
    f->M_Speichern->trigger();
    EXPECT_EQ(fragen.fragen, std::vector<std::string>{frage});
    EXPECT_NE(krbsw_test::readFile(datei), quelle);
}

// A CSV load with rejected lines of every kind gives one count of them, the same in the log's last
// line and in the box; a group line rejected for a character Windows-1252 cannot hold takes its
// channel lines with it, so the group above keeps its own channels only.
TEST_F(Hauptfenster, ARejectedGroupLineTakesItsItemsAndTheLoadGivesOneCount) {
    const std::string text = "[KRB-KONFIGURATIONSDATEI]\nFILEFORMAT; 1;\n\n"
                             "[KANALDEFINITION]\n 1 ; K\xC3\xBC" "che ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\n"
                             " 2 ; Flur ; 5 ; 0 ; 2 ; 0 ; 0 ; 0 ; 0 ;\n 3 ; Keller ; 126 ; 0 ; 3 ; 0 ; 0 ; 0 ; 0 ;\n\n"
                             "[GRUPPENPARAMETER]\n 1 ; Nord ;\n ; 1 ; 1 ; 1 ;\n"
                             " 2 ; S\xC3\xBC" "d \xE2\x86\x92 Nord ;\n ; 2 ; 1 ; 1 ;\n ; 1 ; 1 ; 2 ;\n\n"
                             "[SCHALTVORGANGSPARAMETER]\n\n[TAGESPROGRAMME]\n\n[WOCHENPROGRAMME]\n\n[AUSNAMETAGE]\n";
    auto f = ProgrammStarten();
    const std::string datei = LadenUeberDialog(*f, "Pfeil.CSV", text);
    ASSERT_EQ(Einstellungen.filename, datei);
    ASSERT_NE(F_LogFile, nullptr);
    EXPECT_TRUE(F_LogFile->isVisible());
    const std::string log = FromQString(F_LogFile->M_Logfile->toPlainText());
    EXPECT_NE(log.find("Beim CSV-Import sind 4 Fehler aufgetreten"), std::string::npos) << log;
    EXPECT_EQ(log.find("CSV-Import erfolgreich abgeschlossen!"), std::string::npos) << log;
    EXPECT_EQ(fragen.fragen, std::vector<std::string>{"Die Konfigurationsdatei \"" + datei +
                                                      "\" wurde nicht vollst\xE4ndig geladen (abgelehnte Zeilen: 4)!"
                                                      "\r\nDie Meldungen stehen im Logfile."});
    ASSERT_EQ(Konfiguration.Gruppen.anzahl(), 1u);
    EXPECT_EQ(Konfiguration.Gruppen.nr(1).Name.str(), "Nord");
    ASSERT_EQ(Konfiguration.Gruppen.nr(1).Anzahl.get(), 1);
    EXPECT_EQ(Konfiguration.Kanaele.nr(Konfiguration.Gruppen.nr(1).nr(1).Kanal).Name.str(), "K\xFC" "che");
}

// Files whose lines are no longer lines of their sections (quoted whole by a spreadsheet that read the
// file with "," as the separator, an exception day typed with "," also after a no-break space, item
// lines as Python's csv writer writes them, the markers of a merge conflict) or that give an entry
// twice (a weekday too) load in part: the log window names the line and the box says so, and
// "Speichern" over such a file asks first, No leaving the file as it was.
TEST_F(Hauptfenster, AFileOfLinesInAnotherShapeWithConflictMarkersOrAnEntryTwiceLoadsInPart) {
    const std::string kopf = "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n";
    const std::string kanaele = "[KANALDEFINITION]\r\n 1 ; Heizpumpe ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n";
    const std::string rest = "[SCHALTVORGANGSPARAMETER]\r\n[TAGESPROGRAMME]\r\n[WOCHENPROGRAMME]\r\n[AUSNAMETAGE]\r\n"
                             " 1 ; Weihnachten ; 24.12.2026 ; 26.12.2026 ; 0 ;\r\n";
    const std::string getrennt = "\" enth\xE4lt Werte, die nicht durch \";\" getrennt sind!";
    struct Fall {
        const char* name;
        std::string text;
        std::string luecken;
        std::string zeile;  // in the log window
    };
    const Fall faelle[] = {
        {"Zitiert.CSV",
         kopf + "[KANALDEFINITION]\r\n\" 1 ; Heizpumpe ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\"\r\n[GRUPPENPARAMETER]\r\n"
                "\" 1 ; Pumpe ;\"\r\n\" ; 1 ; 1 ; 1 ;\"\r\n" + rest,
         "abgelehnte Zeilen: 3", "0005: Fehler: Die Zeile \"\" 1 ; Heizpumpe ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\"\" steht ganz"},
        {"Komma.CSV",
         kopf + kanaele + "[GRUPPENPARAMETER]\r\n" + rest + "2,Betriebsurlaub,03.08.2026,21.08.2026,0,\r\n",
         "abgelehnte Zeilen: 1", "0012: Fehler: Die Zeile \"2,Betriebsurlaub,03.08.2026,21.08.2026,0," + getrennt},
        {"Geschuetzt.CSV",
         kopf + kanaele + "[GRUPPENPARAMETER]\r\n" + rest + "\xA0" "2,Betriebsurlaub,24.12.2027,31.12.2027,1,\r\n",
         // The log window shows the no-break space as a blank.
         "abgelehnte Zeilen: 1", "0012: Fehler: Die Zeile \" 2,Betriebsurlaub,24.12.2027,31.12.2027,1," + getrennt},
        {"Python.CSV",
         kopf + kanaele + "[GRUPPENPARAMETER]\r\n 1 ; Pumpe ;\r\n\"\",\"1\",\"1\",\"1\"\r\n\"\"\t1\t1\t2\r\n" + rest,
         "abgelehnte Zeilen: 2", "0008: Fehler: Die Zeile \"\"\",\"1\",\"1\",\"1\"" + getrennt},
        {"Konflikt.CSV",
         kopf + kanaele + "[GRUPPENPARAMETER]\r\n 1 ; Pumpe ;\r\n<<<<<<< HEAD\r\n ; 1 ; 1 ; 1 ;\r\n=======\r\n"
                          " ; 1 ; 1 ; 2 ;\r\n>>>>>>> 5c2d0e1\r\n" + rest,
         // Both versions give channel 1 to the group: the item is there twice.
         "abgelehnte Zeilen: 3; mehrfache Eintr\xE4ge: 1", "0008: Fehler: Die Zeile \"<<<<<<< HEAD\" ist eine Konfliktmarke"},
        {"Doppelt.CSV",
         kopf + kanaele + "[GRUPPENPARAMETER]\r\n 1 ; Pumpe ;\r\n ; 1 ; 1 ; 1 ;\r\n 1 ; Pumpe ;\r\n ; 1 ; 1 ; 2 ;\r\n" +
             rest,
         "mehrfache Eintr\xE4ge: 1", "0009: Warnung! Abschnitt [GRUPPENPARAMETER] Nr. 1 steht mehrfach"},
        {"Woche.CSV",
         kopf + kanaele +
             "[GRUPPENPARAMETER]\r\n[SCHALTVORGANGSPARAMETER]\r\n[TAGESPROGRAMME]\r\n 1 ; Werktag ;\r\n"
             "[WOCHENPROGRAMME]\r\n 2 ; 1 ;\r\n 2 ; 0 ;\r\n 1 ; 0 ;\r\n 3 ; 0 ;\r\n 4 ; 0 ;\r\n 5 ; 0 ;\r\n 6 ; 0 ;\r\n"
             " 7 ; 0 ;\r\n[AUSNAMETAGE]\r\n",
         "mehrfache Eintr\xE4ge: 1", "0012: Warnung! Abschnitt [WOCHENPROGRAMME] Nr. 2 steht mehrfach"},
    };
    auto f = ProgrammStarten();
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const std::string datei = LadenUeberDialog(*f, fall.name, fall.text);
        ASSERT_EQ(Einstellungen.filename, datei);
        ASSERT_NE(F_LogFile, nullptr);
        EXPECT_TRUE(F_LogFile->isVisible());
        const std::string log = FromQString(F_LogFile->M_Logfile->toPlainText());
        EXPECT_NE(log.find(fall.zeile), std::string::npos) << log;
        EXPECT_EQ(fragen.fragen, std::vector<std::string>{"Die Konfigurationsdatei \"" + datei +
                                                          "\" wurde nicht vollst\xE4ndig geladen (" + fall.luecken +
                                                          ")!\r\nDie Meldungen stehen im Logfile."});
        fragen.fragen.clear();
        fragen.antworten = {MsgDlgKnopf::No};
        f->M_Speichern->trigger();
        const std::string frage =
            "Die Konfigurationsdatei wurde nicht vollst\xE4ndig geladen (" + fall.luecken + ")!\r\nTrotzdem speichern?";
        EXPECT_EQ(fragen.fragen, std::vector<std::string>{frage});
        EXPECT_EQ(krbsw_test::readFile(datei), std::vector<uint8_t>(fall.text.begin(), fall.text.end()));
    }
    // Of the weekday given twice, the later line stands.
    EXPECT_EQ(Konfiguration.Wochenprogramme.nr(1).Tagesprogramme[1].get(), 0);
}

// A line of every table typed in another shape is named in the log window and counted in the box of a
// load in part; the same lines with blanks of any kind around their values (in a UTF-8 file, and the
// no-break space in a Windows-1252 file) load as meant, without a box; a weekday mistyped into a comment and an item given twice load in part, the
// box naming them.
TEST_F(Hauptfenster, LinesOfEveryTableLoadThroughTheWindowAsMeantOrNamed) {
    auto f = ProgrammStarten();
    const auto gefragt = [&](const std::string& datei, const std::string& luecken) {
        return std::vector<std::string>{"Die Konfigurationsdatei \"" + datei + "\" wurde nicht vollst\xE4ndig geladen (" +
                                        luecken + ")!\r\nDie Meldungen stehen im Logfile."};
    };
    csv_test::Abschnitte formen = csv_test::Basis(), blanks = csv_test::Basis(), nbsp = csv_test::Basis();
    std::vector<std::string> andere;
    std::size_t i = 0;
    for (const csv_test::Tabellenzeile& z : csv_test::Tabellenzeilen()) {
        for (const std::string& form : csv_test::AndereFormen(z)) {
            formen.*z.abschnitt += form + "\r\n";
            andere.push_back(form);
        }
        const std::vector<std::string>& b = csv_test::Utf8Blanks();
        blanks.*z.abschnitt += csv_test::MitBlanks(z, b[i % b.size()], b[(i + 1) % b.size()]) + "\r\n";
        nbsp.*z.abschnitt += csv_test::MitBlanks(z, i % 2 == 0 ? "\xA0" : "", i % 2 == 0 ? "" : "\xA0") + "\r\n";
        ++i;
    }
    formen.wochenprogramme += " 6 ; 1 ;\r\n";
    std::string datei = LadenUeberDialog(*f, "Formen.CSV", csv_test::Datei(formen));
    ASSERT_NE(F_LogFile, nullptr);
    const std::string log = FromQString(F_LogFile->M_Logfile->toPlainText());
    for (const std::string& form : andere)
        EXPECT_NE(log.find(": Fehler: Die Zeile \"" + form + "\" "), std::string::npos) << form << "\n" << log;
    EXPECT_EQ(fragen.fragen, gefragt(datei, Format("abgelehnte Zeilen: %d", static_cast<int>(andere.size()))));
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 3u);

    for (const auto& [name, abschnitte] : {std::pair{"Blanks.CSV", &blanks}, std::pair{"Nbsp.CSV", &nbsp}}) {
        SCOPED_TRACE(name);
        LadenUeberDialog(*f, name, csv_test::Datei(*abschnitte));
        EXPECT_TRUE(fragen.fragen.empty()) << fragen.fragen.front();
        ASSERT_EQ(Konfiguration.Kanaele.anzahl(), 4u);
        EXPECT_EQ(Konfiguration.Kanaele.nr(4).Name.str(), "Hof");
        EXPECT_EQ(Konfiguration.Kanaele.nr(4).Kanal, 4);
        ASSERT_EQ(Konfiguration.Gruppen.nr(2).Anzahl.get(), 2);
        EXPECT_EQ(Konfiguration.Gruppen.nr(2).nr(2).Kanal, 3);
        ASSERT_EQ(Konfiguration.Schaltvorgaenge.nr(2).Anzahl.get(), 2);
        EXPECT_EQ(Konfiguration.Schaltvorgaenge.nr(2).Gruppen[1].get(), 2);
        ASSERT_EQ(Konfiguration.Tagesprogramme.nr(1).Anzahl.get(), 2);
        EXPECT_EQ(Konfiguration.Tagesprogramme.nr(1).Schaltvorgaenge[1].get(), 2);
        EXPECT_EQ(Konfiguration.Wochenprogramme.nr(1).Tagesprogramme[5].get(), 1);
        ASSERT_EQ(Konfiguration.Ausnahmetage.anzahl(), 2u);
        EXPECT_EQ(Konfiguration.Ausnahmetage.nr(2).Text.str(), "Urlaub");
        EXPECT_EQ(Konfiguration.Ausnahmetage.nr(2).Tagesprogramm.get(), 1);
    }

    csv_test::Abschnitte luecken = csv_test::Basis();
    luecken.wochenprogramme += " 6 1\r\n";
    luecken.tagesprogramme += " ; 1 ;\r\n";
    datei = LadenUeberDialog(*f, "Luecken.CSV", csv_test::Datei(luecken));
    EXPECT_EQ(fragen.fragen, gefragt(datei, "mehrfache Eintr\xE4ge: 1; fehlende Tag-Nr.: 6"));
    EXPECT_NE(FromQString(F_LogFile->M_Logfile->toPlainText())
                  .find("Warnung! Im Abschnitt [WOCHENPROGRAMME] fehlt die Tag-Nr. 6 (Freitag)"),
              std::string::npos);
}

// ---------------------------------------------------------------------------------------------------
// The settings page.

TEST_F(Hauptfenster, SettingsPageShowsTakesOverAndStoresAllNineValues) {
    auto f = ProgrammStarten();
    f->M_ProgrammClick();
    EXPECT_EQ(f->Seiten->currentWidget(), f->ProgrammEinstellungen);
    EXPECT_TRUE(f->CB_Hinweise->isChecked() && f->CB_StorePosition->isChecked() && f->CB_autostore->isChecked() &&
                f->CB_BusScan->isChecked());
    EXPECT_TRUE(f->R_CSV->isChecked());
    EXPECT_EQ(f->SpracheIndex(), 0);
    f->Timer1Timer();
    EXPECT_FALSE(f->B_Einstellungen_uebernehmen->isEnabled());
    // Every option changed by the user's clicks; the tick enables the button.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{f->CB_Hinweise, f->CB_StorePosition,
                                                                      f->CB_autostore, f->CB_BusScan, f->R_KRB}) {
        b->click();
    }
    EXPECT_TRUE(EinstellungenGeaendert);
    f->Timer1Timer();
    EXPECT_TRUE(f->B_Einstellungen_uebernehmen->isEnabled());
    Einstellungen.filename = dir.file("Plan.KRB");
    Einstellungen.lastconnection = dir.file("A.CON");
    ASSERT_TRUE(f->B_Einstellungen_uebernehmenClick());
    EXPECT_FALSE(EinstellungenGeaendert);
    EXPECT_FALSE(f->B_Einstellungen_uebernehmen->isEnabled());
    EXPECT_FALSE(HinweiseAktiv());
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(EinstellungenSchluessel));
    EXPECT_EQ(reg.ReadInteger("krbbusadr").value_or(-1), 2);
    EXPECT_EQ(reg.ReadInteger("hint").value_or(-1), 0);
    EXPECT_EQ(reg.ReadInteger("storewindowpos").value_or(-1), 0);
    EXPECT_EQ(reg.ReadInteger("autostore").value_or(-1), 0);
    EXPECT_EQ(reg.ReadString("filename").value_or(""), dir.file("Plan.KRB"));
    EXPECT_EQ(reg.ReadInteger("language").value_or(-1), 0);
    EXPECT_EQ(reg.ReadInteger("busscan").value_or(-1), 0);
    EXPECT_EQ(reg.ReadString("lastconnection").value_or(""), dir.file("A.CON"));
    EXPECT_EQ(reg.ReadString("defaultfileformat").value_or(""), ".KRB");
}

TEST_F(Hauptfenster, LeavingThePageWithoutTakingOverKeepsTheOldSettings) {
    auto f = ProgrammStarten();
    f->M_ProgrammClick();
    f->CB_autostore->click();
    f->R_KRB->click();
    // Leaving the page asks; No drops the change.
    fragen.antworten = {MsgDlgKnopf::No};
    f->M_KRB7701Click();
    ASSERT_EQ(fragen.fragen.size(), 1u);
    EXPECT_EQ(fragen.fragen[0], "Wollen Sie die ge\xE4" "nderten Einstellungen \xFC" "bernehmen?");
    EXPECT_EQ(f->Seiten->currentWidget(), f->KRB_Uhrzeit);
    EXPECT_TRUE(Einstellungen.autostore);
    f->M_ProgrammClick();
    EXPECT_TRUE(f->CB_autostore->isChecked());
    EXPECT_TRUE(f->R_CSV->isChecked());
    EXPECT_FALSE(EinstellungenGeaendert);
    // Yes takes the change over.
    f->CB_autostore->click();
    fragen.antworten = {MsgDlgKnopf::Yes};
    f->M_VersionsinformationClick();
    EXPECT_FALSE(Einstellungen.autostore);
    EXPECT_EQ(f->Seiten->currentWidget(), f->LOGO);
}

TEST_F(Hauptfenster, AnUnwritableStoreKeepsTheButtonEnabled) {
    auto f = ProgrammStarten();
    f->M_ProgrammClick();
    f->CB_BusScan->click();
    bool ok = true;
    {
        krbsw_test::FileSizeLimit grenze(16);
        ok = f->B_Einstellungen_uebernehmenClick();
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(fragen.fragen.back(), "Die Einstellungen konnten nicht gespeichert werden!");
    EXPECT_TRUE(f->B_Einstellungen_uebernehmen->isEnabled());
    EXPECT_TRUE(EinstellungenGeaendert);
}

TEST_F(Hauptfenster, TheLanguageTakenOverIsTheNextStartsLanguage) {
    platform::Registry reg;
    {
        auto f = ProgrammStarten();
        ASSERT_EQ(SpracheNr, 0);
        // Another option writes no language.
        ASSERT_TRUE(reg.OpenKey("\\Software\\TARVO\\krbsw", false));
        reg.DeleteValue("LANGUAGE");
        reg.CloseKey();
        f->M_ProgrammClick();
        f->CB_StorePosition->click();
        ASSERT_TRUE(f->B_Einstellungen_uebernehmenClick());
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\TARVO\\krbsw"));
        EXPECT_FALSE(reg.ReadString("LANGUAGE").has_value());
        reg.CloseKey();
        f->R_Englisch->click();
        ASSERT_TRUE(f->B_Einstellungen_uebernehmenClick());
        // The running program keeps its language.
        EXPECT_EQ(SpracheNr, 0);
        EXPECT_EQ(FromQString(f->M_Programm->text()), "&Programm");
    }
    Start({});
    auto g = ProgrammStarten();
    EXPECT_EQ(SpracheNr, 1);
    EXPECT_EQ(FromQString(g->M_Programm->text()), "&Program");
    EXPECT_EQ(FromQString(g->B_Einstellungen_uebernehmen->text()), "Apply settings");
    g->M_ProgrammClick();
    EXPECT_EQ(g->SpracheIndex(), 1);
    // Back to German for the next.
    g->R_Deutsch->click();
    ASSERT_TRUE(g->B_Einstellungen_uebernehmenClick());
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\TARVO\\krbsw"));
    EXPECT_EQ(reg.ReadString("LANGUAGE").value_or(""), "GERMAN");
}

// A batch run's bus address and connection are not the user's settings.
TEST_F(Hauptfenster, ABatchRunLeavesTheStoredSettingsAsTheyWere) {
    Einstellungsdatei(dir.file("Plan.KRB"), true);
    std::string vorher;
    {
        platform::Registry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly(EinstellungenSchluessel));
        for (const char* n : {"krbbusadr", "busscan", "lastconnection", "filename", "hint"}) {
            vorher += n + std::string("=") + reg.ReadString(n).value_or(std::to_string(reg.ReadInteger(n).value_or(-9)));
        }
    }
    // A connection nobody answers (the window is destroyed before its start pass anyway).
    krbsw_test::writeFile(dir.file("NIX.CON"),
                          std::string("Devicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1\r\n"
                                      "ETHER_PortNr=9\r\n"));
    Start({"/CONNECTION:NAME=" + dir.file("NIX") + ",BUSADR=3", "/SETTIME:NOW"});
    auto f = ProgrammStarten();
    ASSERT_TRUE(Kommandozeilenbetrieb);
    ASSERT_EQ(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
    EXPECT_EQ(Einstellungen.krbbusadr, 3);
    EXPECT_FALSE(Einstellungen.busscan);
    f.reset();
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(EinstellungenSchluessel));
    std::string nachher;
    for (const char* n : {"krbbusadr", "busscan", "lastconnection", "filename", "hint"}) {
        nachher += n + std::string("=") + reg.ReadString(n).value_or(std::to_string(reg.ReadInteger(n).value_or(-9)));
    }
    EXPECT_EQ(nachher, vorher);
}

TEST_F(Hauptfenster, HintsFollowTheSettings) {
    Einstellungsdatei(dir.file("Plan.KRB"), true);
    {
        platform::Registry reg;
        ASSERT_TRUE(reg.OpenKey(EinstellungenSchluessel, false));
        reg.WriteBool("hint", false);
    }
    auto f = ProgrammStarten();
    f->show();
    f->M_ProgrammClick();
    // The button's own hint, which the take-over assigns again.
    QWidget* ziel = f->B_Einstellungen_uebernehmen;
    ASSERT_FALSE(ziel->toolTip().isEmpty());
    auto zeigen = [&] {
        QToolTip::hideText();
        QHelpEvent hilfe(QEvent::ToolTip, QPoint(2, 2), ziel->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(ziel, &hilfe);
        return QToolTip::isVisible() && QToolTip::text() == ziel->toolTip();
    };
    EXPECT_FALSE(HinweiseAktiv());
    EXPECT_FALSE(zeigen());
    f->CB_Hinweise->click();
    ASSERT_TRUE(f->B_Einstellungen_uebernehmenClick());
    EXPECT_TRUE(HinweiseAktiv());
    EXPECT_TRUE(zeigen());
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0, 255, 255));
    QToolTip::hideText();
}

// ---------------------------------------------------------------------------------------------------
// Start window, about box and help.

TEST_F(Hauptfenster, StartWindowTexts) {
    TF_Start s;
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(s.size(), QSize(322, 314));
    EXPECT_TRUE(s.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(FromQString(s.L_Name->text()), "KRB-SW");
    EXPECT_EQ(FromQString(s.windowTitle()), "KRB-SW");
    EXPECT_EQ(FromQString(s.L_aktion->text()), "KRB-SW wird gestartet...");
    s.VersionSetzen("2.53.03.00");
    EXPECT_EQ(FromQString(s.L_Version->text()), "V2.53.03.00");
    s.StatusSetzen("Ger\xE4" "tedateien werden gelesen...");
    EXPECT_EQ(FromQString(s.L_aktion->text()), "Ger\xE4" "tedateien werden gelesen...");
    EXPECT_EQ(s.L_aktion->geometry().topLeft(), QPoint(5, 296));
    // The main window frees it at the end of its creation (a failed start too: see above).
    auto f = ProgrammStarten();
    EXPECT_EQ(f->Startfenster(), nullptr);
}

TEST_F(Hauptfenster, AboutBoxShownModallyFromTheLogoPage) {
    auto f = ProgrammStarten();
    f->M_ProgrammClick();
    std::vector<QDialog*> gezeigt;
    ModalAnzeigeSetzen([&](QDialog& d) {
        gezeigt.push_back(&d);
        d.show();
        return static_cast<int>(QDialog::Accepted);
    });
    f->M_VersionsinformationClick();
    EXPECT_EQ(f->Seiten->currentWidget(), f->LOGO);
    ASSERT_EQ(gezeigt.size(), 1u);
    auto* box = qobject_cast<TF_AboutBox*>(gezeigt[0]);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(FromQString(box->windowTitle()), "\xDC" "ber KRB-SW");
    EXPECT_EQ(box->height(), 260);
    EXPECT_EQ(box->minimumHeight(), 260);
    EXPECT_EQ(box->maximumHeight(), 260);
    EXPECT_EQ(box->minimumWidth(), 370);
    EXPECT_EQ(FromQString(box->L_Productname->text()), "Produkt: KRB-SW");
    EXPECT_EQ(FromQString(box->L_Describtion->text()), "Konfigurationssoftware f\xFC" "r KRB7701");
    EXPECT_EQ(FromQString(box->L_Version->text()), "Version: 2.53.03.00 ");
    const std::string datum = DatumZeitText(10, uversion::DateiAenderungszeit(uversion::Programmdatei()));
    EXPECT_EQ(FromQString(box->L_Filedate->text()), "Erstellt am " + datum);
    EXPECT_FALSE(box->LV_DLLs->isVisible());
    EXPECT_EQ(VersionsText, "2.53.03.00");
    EXPECT_NE(FromQString(f->L_Version->text()).find("KRB-SW V 2.53.03.00 vom " + datum + " f\xFC" "r KRB ab V2.00!"),
              std::string::npos);
    box->hide();
}

TEST_F(Hauptfenster, HelpFromTheMenuAndF1) {
    auto f = ProgrammStarten();
    // The help shipped with the program: its contents page (the pages open in window_tests). F1 is
    // the help of the page shown, not a shortcut of the contents.
    EXPECT_EQ(f->Hilfedatei, (krbsw_test::programFolder() / "hilfe" / "DEU" / "index.html").string());
    EXPECT_TRUE(f->M_Inhalt->shortcut().isEmpty());
    // The log window from the help menu.
    f->M_LogDateianzeigen->trigger();
    ASSERT_NE(F_LogFile, nullptr);
    EXPECT_TRUE(F_LogFile->isVisible());
    // The event log moved into the print menu.
    EXPECT_EQ(f->M_Ereignisprotokoll->parent(), f->M_Drucken);
    EXPECT_EQ(FromQString(f->M_Ereignisprotokoll->text()), "&Ereignisprotokoll in Editor anzeigen");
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
