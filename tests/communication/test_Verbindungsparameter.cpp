/*
 * Drives the dialog TF_Verbindungsparameter with Qt events and direct handler calls, on a
 * connection object that counts what is done to it and a temporary connection file. A test writes
 * the file with Datei, opens the dialog with Oeffnen, picks device type and kind, and may end with
 * OK, Cancel or Escape. Tests that check what OK puts into the file call ParameterUebernehmen on
 * the connection first. A derived fixture adds an external modem program, played by a shell script
 * in the program folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <sys/stat.h>

#include "KRKOM_var.h"
#include "dialog_fakes.h"
#include "form_Verbindungsparameter.h"
#include "gui_app.h"
#include "obj_Param_ETHERNET.h"
#include "program_folder.h"
#include "qt_text.h"
#include "swtools10.h"
#include "test_support.h"

namespace {

using krbsw_test::readFile;
using krbsw_test::TempDir;
using krbsw_test::writeFile;

std::vector<std::string> Eintraege(QComboBox* box) {
    std::vector<std::string> e;
    for (int i = 0; i < box->count(); ++i) e.push_back(FromQString(box->itemText(i)));
    return e;
}

// The dialog keeps plain pointers into verbindung, so it is declared after it and destroyed before
// it at the end of a test.
class Parameterdialog : public ::testing::Test {
protected:
    TempDir ordner;
    std::string datei = ordner.file("ANLAGE.CON");
    std::unique_ptr<TestVerbindung> verbindung;
    std::unique_ptr<TF_Verbindungsparameter> dialog;

    void Datei(const std::string& inhalt) { writeFile(datei, "[KRKOM-CONFIGURATION]\r\n" + inhalt); }

    // Opens the dialog as the connection object does, shown without waiting.
    TF_Verbindungsparameter& Oeffnen(uint8_t geraetemaske = 127, uint8_t artmaske = 31) {
        verbindung = std::make_unique<TestVerbindung>(datei);
        dialog = std::make_unique<TF_Verbindungsparameter>();
        // These pointers and masks must be set before ParameterAnzeigen, which fills the dialog
        // from them. The default masks 127 and 31 have seven and five bits set, as many as there
        // are device types and kinds.
        dialog->Verbindung = verbindung.get();
        dialog->Parameter = verbindung->Parameter();
        dialog->Ini = &verbindung->Ini();
        dialog->Geraetetypmaske = geraetemaske;
        dialog->Verbindungsartmaske = artmaske;
        dialog->ParameterAnzeigen();
        dialog->show();
        return *dialog;
    }

    void GeraetWaehlen(uint8_t typ) {
        // findData gives -1 for a type that is not offered, which leaves the box without a
        // selection. The handler is then called by name, so the pages follow the new choice.
        dialog->CB_Geraet->setCurrentIndex(dialog->CB_Geraet->findData(typ));
        dialog->CB_GeraetChange();
    }
    void ArtWaehlen(TVerbindungsart art) {
        dialog->CB_Verbindungsart->setCurrentIndex(dialog->CB_Verbindungsart->findData(art));
        dialog->CB_VerbindungsartChange();
    }
    // Presses OK; true when the dialog closed with OK.
    bool OK() {
        QTest::mouseClick(dialog->B_OK, Qt::LeftButton);
        return dialog->isHidden() && dialog->result() == QDialog::Accepted;
    }
};

TEST_F(Parameterdialog, MaskOfTheConnectionChoiceOffersFourDeviceTypes) {
    Datei("Devicetype=KRH\r\nConnectiontype=RS232\r\nRS232_ComNo=2\r\n");
    // 99 is binary 1100011: four bits, hence four entries in the list. The file's COM number 2
    // appears as index 1, because the box counts from 0.
    Oeffnen(99);
    EXPECT_EQ(Eintraege(dialog->CB_Geraet), (std::vector<std::string>{"KRN 7750-PN", "Buskoppler \xFC" "ber KRUV 7750",
                                                                      "KRH/KRB", "KRJ"}));
    EXPECT_EQ(dialog->GewaehlterGeraetetyp(), gtKRH);
    EXPECT_EQ(dialog->GewaehlteVerbindungsart(), vaRS232);
    EXPECT_EQ(dialog->PC_VerbindungsConfig->currentWidget(), dialog->TS_RS232);
    EXPECT_EQ(dialog->CB_ComNr->currentIndex(), 1);
}

TEST_F(Parameterdialog, KindFallsBackToTcpThenToTheFirstOffered) {
    // erwartet is 5 in the cases where the list of kinds is empty, so 5 stands for no selection.
    struct Fall {
        const char* geraet;
        const char* art;
        uint8_t artmaske;
        uint8_t geraetemaske;
        std::vector<std::string> angeboten;
        TVerbindungsart erwartet;
    };
    // The literals are split after the escape because b and e are hexadecimal digits and would
    // otherwise be read as part of it.
    const std::string tcp = "\xDC" "ber Ethernet (TCP/IP)", ras = "\xDC" "ber DF\xDC" "-Netzwerk (RAS)";
    const std::string modem = "\xDC" "ber Modem (TAPI)", seriell = "\xDC" "ber serielle Schnittstelle (RS232)",
                      server = "\xDC" "ber W&T-COM-Server";
    // Dial-up and modem are offered only to a connection of that kind (they cannot work on Linux).
    const Fall faelle[] = {
        {"KRNPN", "RS232", 31, 127, {tcp}, vaETHERNET},
        {"KRUV", "TAPI", 31, 127, {tcp}, vaETHERNET},
        {"KRUVBK", "RAS", 31, 127, {ras, tcp}, vaRAS},
        {"KRUV", "RS232", 1, 127, {}, 5},
        {"KRUV", "RAS", 1, 127, {ras}, vaRAS},
        {"KRH", "ETHER", 31, 127, {seriell, server}, vaRS232},
        {"KRH", "TAPI", 31, 127, {modem, seriell, server}, vaTAPI},
        {"KRJ", "ETHER", 0x0C, 127, {seriell, server}, vaRS232},
        // A device type that is not offered: the first entry is taken.
        {"UNDEFINED", "RS232", 31, 127, {tcp}, vaETHERNET},
        {"KRJ", "RS232", 31, 0x04, {seriell, server}, vaRS232},
        {"KRJ", "RS232", 31, 0, {}, 5},
    };
    // For KRH with ETHER neither the present kind nor TCP is offered, so the first entry, serial,
    // is taken; for KRNPN with RS232, TCP is there and wins. An artmaske of 1 leaves KRUV with an
    // empty list unless the connection is already RAS.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.geraet) + "/" + f.art);
        Datei(std::string("Devicetype=") + f.geraet + "\r\nConnectiontype=" + f.art + "\r\n");
        Oeffnen(f.geraetemaske, f.artmaske);
        EXPECT_EQ(Eintraege(dialog->CB_Verbindungsart), f.angeboten);
        EXPECT_EQ(dialog->GewaehlteVerbindungsart(), f.erwartet);
    }
}

TEST_F(Parameterdialog, ChangingTheDeviceTypeKeepsTheKindWhenOffered) {
    Datei("Devicetype=KRUV\r\nConnectiontype=RAS\r\nRAS_IPAddress=10.0.0.1\r\n");
    Oeffnen();
    EXPECT_EQ(dialog->GewaehlteVerbindungsart(), vaRAS);
    // KRUVBK offers RAS as well, so the kind stays; KRNPN does not, and the dialog falls back to
    // TCP. The coupler panel appears with KRUVBK and goes again with KRNPN.
    GeraetWaehlen(gtKRUVBK);
    EXPECT_EQ(dialog->GewaehlteVerbindungsart(), vaRAS);
    EXPECT_TRUE(dialog->P_Buskoppler->isVisibleTo(dialog.get()));
    GeraetWaehlen(gtKRNPN);
    EXPECT_EQ(dialog->GewaehlteVerbindungsart(), vaETHERNET);
    EXPECT_EQ(dialog->PC_VerbindungsConfig->currentWidget(), dialog->TS_ETHER);
    EXPECT_FALSE(dialog->P_Buskoppler->isVisibleTo(dialog.get()));
}

TEST_F(Parameterdialog, CancelLeavesTheFileAsItWas) {
    Datei("Devicetype=KRH\r\nConnectiontype=RS232\r\nRS232_ComNo=3\r\n");
    // Kept as bytes, so that even a file rewritten with the same values but other line ends would
    // be noticed.
    const std::vector<uint8_t> vorher = readFile(datei);
    Oeffnen();
    // Every page of every kind offered is shown once.
    ArtWaehlen(vaCOMSERVER);
    GeraetWaehlen(gtKRUV);
    ArtWaehlen(vaETHERNET);
    dialog->E_Ethernet_IPAdresse->setText("10.1.1.1");
    QTest::mouseClick(dialog->B_Abbruch, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(readFile(datei), vorher);
    // The dialog changes the device type of the live parameters while it is open, so leaving the
    // file alone is not enough; the value in memory has to return as well.
    EXPECT_EQ(verbindung->Parameter()->Geraetetyp, gtKRH);
    EXPECT_EQ(verbindung->uebernommen, 0);
}

TEST_F(Parameterdialog, EscapeUndoesTheDeviceTypeLikeCancel) {
    Datei("Devicetype=KRJ\r\nConnectiontype=RS232\r\n");
    Oeffnen(0x06);  // KRJ not offered: the first entry (KRH) is taken while the dialog is open
    EXPECT_EQ(verbindung->Parameter()->Geraetetyp, gtKRH);
    // Escape rejects a QDialog without the Cancel button being pressed, so the undoing must not
    // depend on that button's handler.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(verbindung->Parameter()->Geraetetyp, gtKRJ);
}

// The keys of a file, in order.
std::vector<std::string> Schluessel(const std::string& datei) {
    return platform::IniFile(datei).ReadSection(kVerbindungsSektion);
}

TEST_F(Parameterdialog, OkWritesExactlyTheKeysOfTheChosenKind) {
    // neueSchluessel lists what is added to the three keys the file starts with, and werte the
    // values to check afterwards. The serial case adds none, because RS232_ComNo is there from the
    // start.
    struct Fall {
        const char* name;
        uint8_t geraet;
        TVerbindungsart art;
        std::function<void(TF_Verbindungsparameter&)> eingeben;
        std::vector<std::string> neueSchluessel;
        std::vector<std::pair<std::string, std::string>> werte;
        // Dial-up and modem are edited only on a connection of that kind.
        const char* bisherigeArt = "RS232";
    };
    const Fall faelle[] = {
        {"tcp", gtKRNPN, vaETHERNET, [](TF_Verbindungsparameter& d) { d.E_Ethernet_IPAdresse->setText(" 192.168.001.010"); },
         {"ETHER_IP_Adresse"},
         {{"Devicetype", "KRNPN"}, {"Connectiontype", "ETHER"}, {"ETHER_IP_Adresse", "192.168.1.10"}}},
        {"com server", gtKRJ, vaCOMSERVER,
         [](TF_Verbindungsparameter& d) {
             d.CB_ComserverPort->setCurrentIndex(2);
             d.E_COMSRV_IPAdresse->setText("10.0.0.7");
         },
         {"COMSRV_IPAddress", "COMSRV_ComNo"},
         {{"Devicetype", "KRJ"}, {"Connectiontype", "COMSERVER"}, {"COMSRV_ComNo", "3"}}},
        {"modem", gtKRP, vaTAPI, [](TF_Verbindungsparameter& d) { d.E_TelefonNr->setText("0,0711 1234"); },
         {"TAPI_Modem", "TAPI_TelephoneNo"},
         {{"Connectiontype", "TAPI"}, {"TAPI_TelephoneNo", "0,0711 1234"}, {"TAPI_Modem", ""}},
         "TAPI"},
        {"serial", gtKR232, vaRS232, [](TF_Verbindungsparameter& d) { d.CB_ComNr->setCurrentIndex(63); },
         {},
         {{"Devicetype", "KR232"}, {"RS232_ComNo", "64"}}},
        {"dial-up", gtKRUVBK, vaRAS,
         [](TF_Verbindungsparameter& d) {
             d.E_RAS_IPAdresse->setText("10.2.3.4");
             d.SE_RAS_MaxConnectTime->setValue(15);
         },
         {"KRUVIP_CouplerId", "RAS_Connectionname", "RAS_TelephoneNo", "RAS_IPAddress", "RAS_Username",
          "RAS_Password", "RAS_PasswordHex", "MaxConnectTime"},
         {{"Devicetype", "KRUVBK"}, {"RAS_Connectionname", ""}, {"MaxConnectTime", "15"}, {"KRUVIP_CouplerId", "0"}},
         "RAS"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // RS232_ComNo belongs to the serial kind and must survive a change to another one, which
        // is why it is among the expected keys in each case.
        Datei(std::string("Devicetype=KRH\r\nConnectiontype=") + f.bisherigeArt + "\r\nRS232_ComNo=1\r\n");
        Oeffnen();
        GeraetWaehlen(f.geraet);
        ArtWaehlen(f.art);
        f.eingeben(*dialog);
        ASSERT_TRUE(OK());
        ASSERT_TRUE(verbindung->ParameterUebernehmen(*dialog));
        std::vector<std::string> erwartet = {"Devicetype", "Connectiontype", "RS232_ComNo"};
        erwartet.insert(erwartet.end(), f.neueSchluessel.begin(), f.neueSchluessel.end());
        // Both lists are sorted, so a missing, extra or doubled key fails the comparison but the
        // order in the file does not matter.
        std::vector<std::string> ist = Schluessel(datei);
        std::sort(erwartet.begin(), erwartet.end());
        std::sort(ist.begin(), ist.end());
        EXPECT_EQ(ist, erwartet);
        platform::IniFile ini(datei);
        for (const auto& [k, v] : f.werte) EXPECT_EQ(ini.ReadString(kVerbindungsSektion, k, "?"), v) << k;
    }
}

// The demonstration's connection file, as scripts/run writes it, names a device type the program
// offers: opening it in the dialog and confirming changes nothing of it.
TEST_F(Parameterdialog, DemonstrationConnectionFileKeepsItsDeviceType) {
    const auto skript = readFile(std::string(KRBSW_SOURCE_DIR) + "/scripts/run");
    const std::string text(skript.begin(), skript.end());
    const std::string anfang = "printf '[KRKOM-CONFIGURATION]";
    const std::size_t a = text.find(anfang);
    ASSERT_NE(a, std::string::npos);
    // The eight characters of printf, blank and quote are skipped, so the text starts at the
    // bracket of the section and runs to the next quote.
    const std::size_t e = text.find('\'', a + 8);
    ASSERT_NE(e, std::string::npos);
    std::string muster = text.substr(a + 8, e - a - 8);
    // In the script the line ends are the four characters \r\n as text; they are turned into the
    // two real bytes, as printf would do. The %s is then filled with a port number.
    for (std::size_t i; (i = muster.find("\\r\\n")) != std::string::npos;) muster.replace(i, 4, "\r\n");
    const std::size_t port = muster.find("%s");
    ASSERT_NE(port, std::string::npos);
    muster.replace(port, 2, "40123");
    writeFile(datei, muster);
    const std::string vorher = platform::IniFile(datei).ReadString(kVerbindungsSektion, "Devicetype", "?");
    EXPECT_EQ(vorher, "KRNPN");
    Oeffnen(99);
    EXPECT_EQ(dialog->GewaehlterGeraetetyp(), gtKRNPN);
    EXPECT_EQ(dialog->GewaehlteVerbindungsart(), vaETHERNET);
    ASSERT_TRUE(OK());
    ASSERT_TRUE(verbindung->ParameterUebernehmen(*dialog));
    platform::IniFile ini(datei);
    EXPECT_EQ(ini.ReadString(kVerbindungsSektion, "Devicetype", "?"), vorher);
    EXPECT_EQ(ini.ReadString(kVerbindungsSektion, "Connectiontype", "?"), "ETHER");
    EXPECT_EQ(ini.ReadString(kVerbindungsSektion, "ETHER_PortNr", "?"), "40123");
}

TEST_F(Parameterdialog, InvalidEntriesKeepTheDialogOpen) {
    Meldungen meldungen;
    Datei("Devicetype=KRNPN\r\nConnectiontype=ETHER\r\n");
    Oeffnen();
    // No address is proposed: 0.0.0.0 names no device (on Linux it is this machine).
    EXPECT_EQ(dialog->E_Ethernet_IPAdresse->text(), "");
    // Neither a field out of range, nor no address, nor 0.0.0.0, nor a fifth field (a mistyped or
    // pasted 192.168.1.1.20 would reach 192.168.1.1).
    for (const char* adresse : {"192.168.1.300", "", "0.0.0.0", "192.168.1.1.20"}) {
        SCOPED_TRACE(adresse);
        meldungen.texte.clear();
        dialog->E_Ethernet_IPAdresse->setText(adresse);
        EXPECT_FALSE(OK());
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_EQ(meldungen.texte.size(), 1u);
        EXPECT_NE(meldungen.texte[0].find("IP-Adresse ist ung\xFC" "ltig"), std::string::npos);
        // The cursor goes back to the faulty field. focusWidget of the dialog answers this even if
        // the window is not the active one, unlike a check of hasFocus.
        EXPECT_EQ(dialog->focusWidget(), dialog->E_Ethernet_IPAdresse);
    }
    dialog->E_Ethernet_IPAdresse->setText("192.168.1.120");
    EXPECT_TRUE(OK());

    Datei("Devicetype=KRH\r\nConnectiontype=TAPI\r\nTAPI_TelephoneNo=   \r\n");
    Oeffnen();
    EXPECT_EQ(dialog->GewaehlteVerbindungsart(), vaTAPI);
    dialog->E_TelefonNr->setText("   ");
    EXPECT_FALSE(OK());
    EXPECT_EQ(dialog->focusWidget(), dialog->E_TelefonNr);
}

TEST_F(Parameterdialog, PasswordLongerThanItsKeyIsRefused) {
    Meldungen meldungen;
    Datei("Devicetype=KRUV\r\nConnectiontype=RAS\r\nRAS_IPAddress=10.0.0.1\r\n");
    Oeffnen();
    // 33 is one more than the limit and 32 the limit itself; the dialog refuses early what
    // Schreiben would fail to store.
    dialog->E_RAS_Passwort->setText(QString(33, 'x'));
    EXPECT_FALSE(OK());
    ASSERT_EQ(meldungen.texte.size(), 1u);
    EXPECT_EQ(meldungen.texte[0], "Das Passwort darf h\xF6" "chstens 32 Zeichen lang sein!");
    dialog->E_RAS_Passwort->setText(QString(32, 'x'));
    EXPECT_TRUE(OK());
}

TEST_F(Parameterdialog, AddressKeyFilter) {
    Datei("Devicetype=KRNPN\r\nConnectiontype=ETHER\r\n");
    Oeffnen();
    QLineEdit* e = dialog->E_Ethernet_IPAdresse;
    e->clear();
    // Typed key by key, since setText would pass the filter by. The comma becomes a dot, the
    // second dot in a row is dropped, the dots after 2 and 3 would be a fourth and are dropped, x
    // and the colon too; what is left is 10.0.1.234.
    QTest::keyClicks(e, "10,0..1.2.3.4x:");
    EXPECT_EQ(e->text().toStdString(), "10.0.1.234");
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text().toStdString(), "10.0.1.23");
}

TEST_F(Parameterdialog, BusCouplerListIsReadWhileTheWindowStaysResponsive) {
    Datei("Devicetype=KRUVBK\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=10.0.0.5\r\nKRUVIP_CouplerId=7\r\n");
    Oeffnen();
    EXPECT_FALSE(dialog->CB_KRUVIP_Koppler->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->L_BuskopplerID->text().toStdString(), "Buskoppler-ID = 7");
    verbindung->routen = {{3, "Pumpe"}, {7, "Halle"}, {9, "anbau"}};
    verbindung->aufbauAbfragen = 20;
    // The timer fires only if the click handler lets Qt process events during its wait; a blocking
    // wait would leave takte at 0.
    int takte = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++takte; });
    ticker.start(1);
    dialog->B_ReadBKlistClick();
    EXPECT_GT(takte, 0);  // events were processed while waiting
    EXPECT_EQ(verbindung->uebernommen, 1);
    EXPECT_EQ(verbindung->geoeffnet, 1);
    EXPECT_EQ(verbindung->geschlossen, 1);
    // Sorted without regard to case: by plain byte values anbau would come after Pumpe. Coupler 7
    // from the file stays selected in the sorted list.
    EXPECT_EQ(Eintraege(dialog->CB_KRUVIP_Koppler), (std::vector<std::string>{"anbau", "Halle", "Pumpe"}));
    EXPECT_EQ(dialog->GewaehlterKoppler(), 7);
    EXPECT_TRUE(dialog->CB_KRUVIP_Koppler->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->L_BuskopplerID->isVisibleTo(dialog.get()));
    EXPECT_TRUE(dialog->isEnabled());

    dialog->CB_KRUVIP_Koppler->setCurrentIndex(2);
    ASSERT_TRUE(OK());
    ASSERT_TRUE(verbindung->ParameterUebernehmen(*dialog));
    EXPECT_EQ(platform::IniFile(datei).ReadString(kVerbindungsSektion, "KRUVIP_CouplerId", ""), "3");
}

TEST_F(Parameterdialog, ConnectionThatNeverComesUpEndsAtItsOwnDeadline) {
    Meldungen meldungen;
    Datei("Devicetype=KRUVBK\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=10.0.0.5\r\nOpenTimeout=100\r\n");
    Oeffnen();
    verbindung->aufbauAbfragen = -1;
    // AufbauZugabe is static and so shared with later tests; the old value is put back before the
    // checks.
    const auto alt = TF_Verbindungsparameter::AufbauZugabe;
    TF_Verbindungsparameter::AufbauZugabe = std::chrono::milliseconds(50);
    const auto start = std::chrono::steady_clock::now();
    dialog->B_ReadBKlistClick();
    const auto dauer = std::chrono::steady_clock::now() - start;
    TF_Verbindungsparameter::AufbauZugabe = alt;
    // 100 ms from OpenTimeout plus the allowance of 50 ms gives the lower bound; the upper one is
    // wide, for slow machines.
    EXPECT_GE(dauer, std::chrono::milliseconds(150));
    EXPECT_LT(dauer, std::chrono::seconds(5));
    EXPECT_EQ(verbindung->geschlossen, 1);  // the attempt is given up
    ASSERT_EQ(meldungen.texte.size(), 1u);
    std::string beschreibung;
    verbindung->Beschreibung(beschreibung);
    EXPECT_EQ(meldungen.texte[0],
              Format(KRKOM_tr("Die Verbindung\r\r%s\r\rkonnte nicht hergestellt werden!"), beschreibung));
    EXPECT_FALSE(dialog->CB_KRUVIP_Koppler->isVisibleTo(dialog.get()));
}

class Modemprogramm : public Parameterdialog {
protected:
    std::string programm = platform::ProgramFolder() + "/Dialprep.exe";
    std::string protokoll = ordner.file("aufruf.txt");
    // The script lies in the shared program folder and not in the temporary one, so it is removed
    // after each test; otherwise the button would show up in a test that expects it absent.
    void TearDown() override { std::filesystem::remove(programm); }
};

TEST_F(Modemprogramm, ButtonOnlyWhenTheProgramIsThere) {
    Datei("Devicetype=KRH\r\nConnectiontype=TAPI\r\n");
    Oeffnen();
    EXPECT_FALSE(dialog->SB_ModemKonfig->isVisibleTo(dialog.get()));
    // Being there is enough for the button; this test does not make the file executable. The
    // dialog is opened anew to look for the program again.
    writeFile(programm, "#!/bin/sh\nexit 0\n");
    Oeffnen();
    EXPECT_TRUE(dialog->SB_ModemKonfig->isVisibleTo(dialog.get()));
}

TEST_F(Modemprogramm, StartedWithItsCommandLineAndWaitedFor) {
    // The script sleeps before it writes, so a caller that did not wait would find no log. It
    // writes one argument per line, which also shows how the command line was split.
    writeFile(programm, "#!/bin/sh\nsleep 0.2\nfor a in \"$@\"; do echo \"$a\" >> '" + protokoll + "'; done\n");
    ::chmod(programm.c_str(), 0755);
    const std::string sprache = KRKOMSprache.IstFremdsprache() ? "ENGLISH" : "GERMAN";
    struct Fall {
        uint8_t geraet;
        const char* name;
    };
    for (const Fall& f : {Fall{gtKRJ, "KRJ"}, Fall{gtKRH, "KRH"}, Fall{gtKRP, "KRP"}, Fall{gtKR232, "KR232"}}) {
        // The script appends, so the log of the previous device type has to go first.
        std::filesystem::remove(protokoll);
        Datei("Devicetype=" + TVerbindungsParam::Kennung(f.geraet) + "\r\nConnectiontype=TAPI\r\n");
        Oeffnen();
        QTest::mouseClick(dialog->SB_ModemKonfig, Qt::LeftButton);
        // Waited for: the program has written its arguments when the click returns.
        EXPECT_EQ(krbsw_test::readFile(protokoll).size() > 0, true);
        const std::vector<uint8_t> inhalt = readFile(protokoll);
        EXPECT_EQ(std::string(inhalt.begin(), inhalt.end()),
                  std::string("PORT:COM1\nDEVICE:") + f.name + "\nLANGUAGE:" + sprache + "\n");
    }
}

TEST_F(Modemprogramm, StartFailureIsReported) {
    Meldungen meldungen;
    // Neither the content nor the mode 0644 allows a start, yet the button is shown, because the
    // file exists.
    writeFile(programm, "not a program");
    ::chmod(programm.c_str(), 0644);
    Datei("Devicetype=KRH\r\nConnectiontype=TAPI\r\n");
    Oeffnen();
    ASSERT_TRUE(dialog->SB_ModemKonfig->isVisibleTo(dialog.get()));
    dialog->SB_ModemKonfigClick();
    EXPECT_EQ(meldungen.texte, std::vector<std::string>{"Das Modemkonfigurationsprogamm konnte nicht gestartet werden!"});
}

TEST_F(Parameterdialog, ValueOutOfRangeInTheFileIsReportedWhenAPageIsShown) {
    Meldungen meldungen;
    Datei("Devicetype=KRH\r\nConnectiontype=RS232\r\nRS232_ComNo=2\r\nCOMSRV_ComNo=300\r\n");
    // The 300 concerns the COM server kind, so the serial page opens with its own COM number 2. A
    // single message after both steps shows that the bad value is reported when its page is
    // chosen, and not twice.
    Oeffnen();
    ArtWaehlen(vaCOMSERVER);
    ASSERT_EQ(meldungen.texte.size(), 1u);
    EXPECT_NE(meldungen.texte[0].find("COMSRV_ComNo"), std::string::npos);
}

}  // namespace
