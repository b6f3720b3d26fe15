// The connection object wired to the connection dialogs: the choice's factory, the parameter dialog
// opened by the connection object, and the hang-up countdown that the library's thread asks for.

#include <gtest/gtest.h>

#include <QTest>
#include <QThread>
#include <filesystem>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

#include "connection_dialogs.h"
#include "dialog_fakes.h"
#include "form_Verbindungsname.h"
#include "form_Verbindungswahl.h"
#include "KRSER32_Komp.h"
#include "gui_app.h"
#include "obj_Param_ETHERNET.h"
#include "qt_text.h"
#include "test_support.h"

namespace {

using krbsw_test::readFile;
using krbsw_test::TempDir;
using krbsw_test::writeFile;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Every file below a folder with its content (only the connection files, when asked).
std::map<std::string, std::string> Texte(const fs::path& ordner) {
    std::map<std::string, std::string> dateien;
    for (const auto& e : fs::recursive_directory_iterator(ordner)) {
        if (!e.is_regular_file()) continue;
        const auto b = readFile(e.path().string());
        dateien[e.path().filename().string()] = std::string(b.begin(), b.end());
    }
    return dateien;
}

// Every file below a folder with its bytes (only the connection files, when asked).
std::map<std::string, std::vector<uint8_t>> Inhalt(const fs::path& ordner, bool nurVerbindungen = false) {
    std::map<std::string, std::vector<uint8_t>> dateien;
    for (const auto& e : fs::recursive_directory_iterator(ordner))
        if (e.is_regular_file() && (!nurVerbindungen || e.path().extension() == ".CON"))
            dateien[e.path().string()] = readFile(e.path().string());
    return dateien;
}

// Every file below a folder with the file it is (device, inode), its number of names and its
// modification time: a file written in place or replaced shows here even with the same content.
std::map<std::string, std::tuple<dev_t, ino_t, nlink_t, time_t, long>> Staende(const fs::path& ordner) {
    std::map<std::string, std::tuple<dev_t, ino_t, nlink_t, time_t, long>> staende;
    for (const auto& e : fs::recursive_directory_iterator(ordner)) {
        struct stat st {};
        if (e.is_regular_file() && ::stat(e.path().c_str(), &st) == 0)
            staende[e.path().filename().string()] =
                std::make_tuple(st.st_dev, st.st_ino, st.st_nlink, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    }
    return staende;
}

// Sets the file's modification time an hour into the past, so that any write would show.
void Gealtert(const std::string& datei) {
    const struct timespec alt[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, datei.c_str(), alt, 0), 0);
}

// Clicks the entry of a list as the user does.
void Anklicken(QListWidget* lb, const std::string& eintrag) {
    const auto gefunden = lb->findItems(ToQString(eintrag), Qt::MatchExactly);
    ASSERT_EQ(gefunden.size(), 1) << eintrag;
    QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(gefunden.first()).center());
}

class Verdrahtung : public ::testing::Test {
protected:
    TempDir ordner;
    std::string pfad = ordner.path().string() + "/";
    ConnectionDialogs* dialoge = nullptr;

    void SetUp() override { dialoge = &InstallConnectionDialogs(); }
    void TearDown() override { UninstallConnectionDialogs(); }

    std::string Datei(const std::string& name, const std::string& inhalt) {
        writeFile(pfad + name, "[KRKOM-CONFIGURATION]\r\n" + inhalt);
        return pfad + name;
    }
    // A dial-up connection whose hang-up time is one (shortened) minute.
    std::unique_ptr<DialogConnection> Waehlverbindung() {
        auto v = ConnectionForChoice(Datei("DFUE.CON",
                                           "Devicetype=KRH\r\nConnectiontype=RAS\r\nRAS_Connectionname=\r\n"
                                           "RAS_TelephoneNo=1\r\nRAS_IPAddress=1.2.3.4\r\nMaxConnectTime=1\r\n"));
        auto& verbindung = static_cast<ConnectionAdapter&>(*v).Verbindung();
        verbindung.AbwahlMinute = 150ms;
        return v;
    }
    static TVerbindung& Von(DialogConnection& d) { return static_cast<ConnectionAdapter&>(d).Verbindung(); }
};

}  // namespace

TEST_F(Verdrahtung, ChoiceListsConnectionObjectsOfTheFiles) {
    Datei("ANLAGE.CON", "Devicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=10.0.0.1\r\n");
    Datei("BAD.CON", "Connectiontype=ETHER\r\nETHER_PortNr=70000\r\n");
    Meldungen meldungen;
    TF_Verbindungswahl wahl;
    wahl.Programmordner = pfad;
    wahl.show();
    std::vector<std::string> eintraege;
    for (int i = 0; i < wahl.LB_Verbindung->count(); ++i) eintraege.push_back(FromQString(wahl.LB_Verbindung->item(i)->text()));
    EXPECT_EQ(eintraege, std::vector<std::string>{"ANLAGE"});
    // The file with a value out of range is not listed; its reading error was shown.
    ASSERT_EQ(meldungen.texte.size(), 1u);
    EXPECT_NE(meldungen.texte[0].find("70000"), std::string::npos) << meldungen.texte[0];
}

// Connection files whose connection cannot be used are named at every opening of the choice, all in
// one box, each with what makes it unusable; the usable ones are listed.
TEST_F(Verdrahtung, UnusableConnectionFilesAreNamedInOneBox) {
    Datei("ANLAGE.CON", "Devicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=10.0.0.1\r\n");
    Datei("BAD.CON", "Connectiontype=ETHER\r\nETHER_PortNr=70000\r\n");
    Datei("OHNEART.CON", "Devicetype=KRH\r\n");
    Datei("FREMD.CON", "Devicetype=KRH\r\nConnectiontype=FOO\r\n");
    Meldungen meldungen;
    for (int oeffnung = 1; oeffnung <= 2; ++oeffnung) {
        SCOPED_TRACE(oeffnung);
        meldungen.texte.clear();
        TF_Verbindungswahl wahl;
        wahl.Programmordner = pfad;
        wahl.show();
        std::vector<std::string> eintraege;
        for (int i = 0; i < wahl.LB_Verbindung->count(); ++i)
            eintraege.push_back(FromQString(wahl.LB_Verbindung->item(i)->text()));
        EXPECT_EQ(eintraege, std::vector<std::string>{"ANLAGE"});
        ASSERT_EQ(meldungen.texte.size(), 1u);
        const std::string& text = meldungen.texte[0];
        EXPECT_EQ(text.rfind("Diese Verbindungsdateien werden nicht aufgef\xFChrt, weil ihre Verbindung nicht "
                             "verwendet werden kann:\r\n- ",
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find("70000"), std::string::npos) << text;
        EXPECT_NE(text.find("In der Verbindungsdatei \"" + pfad + "OHNEART.CON\" fehlt der Schl\xFCssel \"Connectiontype\""),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Der Wert \"FOO\""), std::string::npos) << text;
    }
}

TEST_F(Verdrahtung, FactoryMakesAConnectionObjectWithItsProtocol) {
    auto d = ConnectionForChoice(
        Datei("klein.con", "Devicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=10.0.0.5\r\n"));
    // ".con" is the connection file itself, whatever the case of its ending.
    EXPECT_EQ(d->Dateiname(), pfad + "klein.con");
    ASSERT_TRUE(d->Parameter());
    EXPECT_TRUE(Von(*d).Protokoll());
    EXPECT_FALSE(d->IstVerbunden());
    d->MaskenSetzen(99, 17);
    EXPECT_EQ(Von(*d).Geraetetypmaske, 99);
    EXPECT_EQ(Von(*d).Verbindungsartmaske, 17);
}

TEST_F(Verdrahtung, EditingOpensTheParameterDialogAndRebuildsTheConnection) {
    auto d = ConnectionForChoice(
        Datei("ANLAGE.CON", "Devicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=10.0.0.1\r\n"));
    d->MaskenSetzen(99, 31);
    // The protocol built for the old parameters forgets them: a protocol that serves the new ones
    // afterwards was built anew (its address proves nothing, the allocator may hand it on).
    ASSERT_TRUE(Von(*d).Protokoll());
    Von(*d).Protokoll()->ParameterSetzen(nullptr);
    auto masken = std::make_shared<int>(0);
    ModalBedienen<TF_Verbindungsparameter>([masken](TF_Verbindungsparameter* f) {
        *masken = f->Geraetetypmaske;
        f->E_Ethernet_IPAdresse->setText("10.9.8.7");
        QTest::mouseClick(f->B_OK, Qt::LeftButton);
    });
    ASSERT_TRUE(d->ParameterBearbeiten());
    EXPECT_EQ(*masken, 99);
    auto* eth = dynamic_cast<TParam_ETHERNET*>(d->Parameter());
    ASSERT_TRUE(eth);
    EXPECT_EQ(eth->IPAdresse, "10.9.8.7");
    ASSERT_TRUE(Von(*d).Protokoll());
    EXPECT_TRUE(Von(*d).Protokoll()->Parameter());
    platform::IniFile ini(pfad + "ANLAGE.CON");
    EXPECT_EQ(ini.ReadString(kVerbindungsSektion, "ETHER_IP_Adresse", ""), "10.9.8.7");

    // Cancel takes nothing over.
    ModalBedienen<TF_Verbindungsparameter>([](TF_Verbindungsparameter* f) {
        f->E_Ethernet_IPAdresse->setText("1.1.1.1");
        QTest::mouseClick(f->B_Abbruch, Qt::LeftButton);
    });
    EXPECT_FALSE(d->ParameterBearbeiten());
    EXPECT_EQ(dynamic_cast<TParam_ETHERNET*>(d->Parameter())->IPAdresse, "10.9.8.7");
}

TEST_F(Verdrahtung, HangUpQuestionRunsOnTheGuiThread) {
    auto d = Waehlverbindung();
    TVerbindung& v = Von(*d);
    auto thread = std::make_shared<bool>(false);
    auto knopf = std::make_shared<std::string>();
    auto fragen = std::make_shared<int>(0);
    ModalBedienen<TF_Abwahl>([thread, knopf, fragen](TF_Abwahl* f) {
        *thread = QThread::currentThread() == QCoreApplication::instance()->thread();
        *knopf = FromQString(f->B_NochmalFragen->text());
        ++*fragen;
        QTest::mouseClick(f->B_NochmalFragen, Qt::LeftButton);
    });
    v.OnVerbunden();  // the port reports the connection up: the hang-up timer runs
    ASSERT_TRUE(v.AbwahlTimerAktiv());
    // The timer fires on the library's thread; the countdown opens on the GUI thread, and "ask
    // again" starts the timer once more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *fragen == 1 && !dialoge->OffeneAbwahl(); }, 5000));
    EXPECT_TRUE(v.AbwahlTimerAktiv());
    EXPECT_TRUE(*thread);
    EXPECT_EQ(*knopf, "In 1 Min. nochmal fragen");

    // The second time the user hangs up: the timer stays off.
    auto aufgelegt = std::make_shared<int>(0);
    ModalBedienen<TF_Abwahl>([aufgelegt](TF_Abwahl* f) {
        ++*aufgelegt;
        QTest::mouseClick(f->B_Auflegen, Qt::LeftButton);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return *aufgelegt == 1 && !dialoge->OffeneAbwahl(); }, 5000));
    QTest::qWait(400);
    EXPECT_FALSE(v.AbwahlTimerAktiv());
    EXPECT_EQ(*aufgelegt, 1);
}

TEST_F(Verdrahtung, QuestionForAConnectionObjectThatWentIsDropped) {
    // Pending: the question was posted, then the connection object was freed.
    auto d = Waehlverbindung();
    std::thread bibliothek([&] { dialoge->AbwahlAnzeigen(Von(*d), 1); });
    bibliothek.join();
    d.reset();
    QTest::qWait(50);
    EXPECT_FALSE(dialoge->OffeneAbwahl());

    // Shown: the countdown closes without touching the freed object.
    d = Waehlverbindung();
    std::thread zweite([&] { dialoge->AbwahlAnzeigen(Von(*d), 1); });
    zweite.join();
    ModalBedienen<TF_Abwahl>([&d](TF_Abwahl*) { d.reset(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialoge->OffeneAbwahl(); }, 5000));
}

// The choice on real connection objects and real files, one of them write-protected, beside a
// default connection file in the program folder that holds another device.
TEST_F(Verdrahtung, EveryActionWorksOnTheListedFileAndAWriteProtectedOneIsNeitherChangedNorDeleted) {
    const std::string standard = (krbsw_test::programFolder() / "KRKOM.CON").string();
    writeFile(standard, "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                        "ETHER_IP_Adresse=10.9.9.9\r\n");
    const std::string anlage =
        Datei("ANLAGE.CON", "Devicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=10.0.0.1\r\n");
    Datei("PUMPE.CON", "Devicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=10.0.0.2\r\n");
    fs::permissions(anlage, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::vector<uint8_t> standardVorher = readFile(standard);

    Meldungen meldungen;
    TF_Verbindungswahl wahl;
    wahl.Programmordner = pfad;
    wahl.show();
    auto vorher = Inhalt(ordner.path());
    EXPECT_EQ(Liste(wahl.LB_Verbindung), (std::vector<std::string>{"ANLAGE", "PUMPE"}));
    EXPECT_TRUE(meldungen.texte.empty());
    Anklicken(wahl.LB_Verbindung, "ANLAGE");
    // The entry describes its own file, not the default one.
    EXPECT_NE(FromQString(wahl.L_Help->text()).find("10.0.0.1"), std::string::npos) << FromQString(wahl.L_Help->text());

    // Delete: refused with the dialog's message; nothing is deleted.
    QTest::mouseClick(wahl.B_delete, Qt::LeftButton);
    ASSERT_EQ(meldungen.texte.size(), 1u);
    EXPECT_EQ(meldungen.texte[0], "Die Verbindungsdatei \"" + anlage + "\" konnte nicht gel\xF6" "scht werden!");
    EXPECT_EQ(Liste(wahl.LB_Verbindung), (std::vector<std::string>{"ANLAGE", "PUMPE"}));
    EXPECT_EQ(Inhalt(ordner.path()), vorher);
    EXPECT_EQ(readFile(standard), standardVorher);

    // Edit: refused before the parameter dialog opens.
    auto geoeffnet = std::make_shared<bool>(false);
    ModalBedienen<TF_Verbindungsparameter>([geoeffnet](TF_Verbindungsparameter* f) {
        *geoeffnet = true;
        QTest::mouseClick(f->B_Abbruch, Qt::LeftButton);
    });
    QTest::mouseClick(wahl.B_Edit, Qt::LeftButton);
    ASSERT_EQ(meldungen.texte.size(), 2u);
    EXPECT_EQ(meldungen.texte[1], "Die Verbindungsdatei \"" + anlage + "\" ist schreibgesch\xFC" "tzt und kann nicht ge\xE4" "ndert werden!");
    QTest::qWait(100);
    EXPECT_FALSE(*geoeffnet);
    EXPECT_EQ(Inhalt(ordner.path()), vorher);

    // Copy: the copy is of the listed file, and it is the user's new file: writable by its owner,
    // so that it can be edited (and deleted) where the original cannot.
    NameEingeben("KOPIE");
    wahl.M_Kopieren->trigger();
    EXPECT_EQ(readFile(pfad + "KOPIE.CON"), vorher[anlage]);
    EXPECT_EQ(Liste(wahl.LB_Verbindung), (std::vector<std::string>{"ANLAGE", "KOPIE", "PUMPE"}));
    EXPECT_NE(fs::status(pfad + "KOPIE.CON").permissions() & fs::perms::owner_write, fs::perms::none);
    // (The parameter dialog that the refused edit did not open is still awaited: it takes this one.)
    Anklicken(wahl.LB_Verbindung, "KOPIE");
    QTest::mouseClick(wahl.B_Edit, Qt::LeftButton);
    EXPECT_TRUE(*geoeffnet);
    EXPECT_EQ(meldungen.texte.size(), 2u);

    // Delete of a writable entry removes exactly its file.
    vorher = Inhalt(ordner.path());
    Anklicken(wahl.LB_Verbindung, "PUMPE");
    QTest::mouseClick(wahl.B_delete, Qt::LeftButton);
    vorher.erase(pfad + "PUMPE.CON");
    EXPECT_EQ(Inhalt(ordner.path()), vorher);
    EXPECT_EQ(readFile(standard), standardVorher);
    EXPECT_EQ(meldungen.texte.size(), 2u);
    fs::remove(standard);
}

TEST_F(Verdrahtung, AfterCreatingAConnectionItIsChosenWithOneClick) {
    TF_Verbindungswahl wahl;
    wahl.Programmordner = pfad;
    wahl.show();
    // The name typed first is the one the new connection gets.
    QTest::keyClicks(wahl.E_Verbindung, "Halle");
    EXPECT_FALSE(wahl.B_choose->isEnabled());
    auto angeboten = NameEingeben("Halle");
    TcpVerbindungEingeben("10.0.0.3");
    QTest::mouseClick(wahl.B_new, Qt::LeftButton);
    EXPECT_EQ(*angeboten, "Halle");
    ASSERT_EQ(Liste(wahl.LB_Verbindung), std::vector<std::string>{"Halle"});
    for (QPushButton* b : {wahl.B_choose, wahl.B_Edit, wahl.B_delete}) EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    Anklicken(wahl.LB_Verbindung, "Halle");
    for (QPushButton* b : {wahl.B_choose, wahl.B_Edit, wahl.B_delete}) EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(wahl.B_choose, Qt::LeftButton);
    EXPECT_EQ(wahl.result(), QDialog::Accepted);
    EXPECT_EQ(wahl.Verbindungsname, "Halle");
}

TEST_F(Verdrahtung, ANewConnectionOffersNoDialUpOrModemAndCancellingItLeavesNoFile) {
    TF_Verbindungswahl wahl;
    wahl.Programmordner = pfad;
    wahl.show();
    const auto standardVorher = Inhalt(krbsw_test::programFolder(), true);
    auto arten = std::make_shared<std::map<int, std::vector<std::string>>>();
    const auto bedienen = [arten](TF_Verbindungsparameter* f) {
        for (uint8_t typ : {gtKRH, gtKRUV, gtKRUVBK}) {
            f->CB_Geraet->setCurrentIndex(f->CB_Geraet->findData(typ));
            f->CB_GeraetChange();
            for (int i = 0; i < f->CB_Verbindungsart->count(); ++i)
                (*arten)[typ].push_back(FromQString(f->CB_Verbindungsart->itemText(i)));
        }
        QTest::mouseClick(f->B_Abbruch, Qt::LeftButton);
    };
    NameEingeben("Probe");
    ModalBedienen<TF_Verbindungsparameter>(bedienen);
    QTest::mouseClick(wahl.B_new, Qt::LeftButton);
    const std::string tcp = "\xDC" "ber Ethernet (TCP/IP)";
    EXPECT_EQ((*arten)[gtKRH], (std::vector<std::string>{"\xDC" "ber serielle Schnittstelle (RS232)", "\xDC" "ber W&T-COM-Server"}));
    EXPECT_EQ((*arten)[gtKRUV], std::vector<std::string>{tcp});
    EXPECT_EQ((*arten)[gtKRUVBK], std::vector<std::string>{tcp});
    // Cancelled: no entry, no file, and the name can be taken again.
    EXPECT_TRUE(Liste(wahl.LB_Verbindung).empty());
    EXPECT_TRUE(fs::is_empty(ordner.path()));
    NameEingeben("Probe");
    TcpVerbindungEingeben("10.0.0.4");
    QTest::mouseClick(wahl.B_new, Qt::LeftButton);
    EXPECT_EQ(Liste(wahl.LB_Verbindung), std::vector<std::string>{"Probe"});
    EXPECT_TRUE(fs::exists(pfad + "Probe.CON"));
    EXPECT_EQ(Inhalt(krbsw_test::programFolder(), true), standardVorher);
}

TEST_F(Verdrahtung, ANewConnectionInAFolderThatTakesNoFileIsReportedAndUsesNoOtherFile) {
    Meldungen meldungen;
    TF_Verbindungswahl wahl;
    wahl.Programmordner = pfad + "fehlt/";
    wahl.Ordner = pfad;
    wahl.show();
    const auto programmordnerVorher = Inhalt(krbsw_test::programFolder(), true);
    auto geoeffnet = std::make_shared<bool>(false);
    NameEingeben("Probe");
    ModalBedienen<TF_Verbindungsparameter>([geoeffnet](TF_Verbindungsparameter* f) {
        *geoeffnet = true;
        QTest::mouseClick(f->B_Abbruch, Qt::LeftButton);
    });
    QTest::mouseClick(wahl.B_new, Qt::LeftButton);
    ASSERT_EQ(meldungen.texte.size(), 1u);
    EXPECT_EQ(meldungen.texte[0].rfind("Die Verbindungsdatei \"" + pfad + "fehlt/Probe.CON\" konnte nicht angelegt werden!", 0), 0u)
        << meldungen.texte[0];
    QTest::qWait(100);
    EXPECT_FALSE(*geoeffnet);
    EXPECT_TRUE(Liste(wahl.LB_Verbindung).empty());
    EXPECT_EQ(Inhalt(krbsw_test::programFolder(), true), programmordnerVorher);
}

// Reading the coupler list takes the entries over for the connection it needs; a cancel afterwards
// leaves the file as it was before the dialog, and the connection as the file holds it. The file put
// back is the file itself, not a copy: its second hard link and its time are as before.
TEST_F(Verdrahtung, CancelAfterReadingTheCouplerListLeavesTheFileAsItWas) {
    const krbsw_test::RefusingPort zu;
    const std::string datei = Datei("KOPPLER.CON", "Devicetype=KRUV\nConnectiontype=ETHER\nETHER_IP_Adresse=127.0.0.1\n"
                                                   "ETHER_PortNr=" + std::to_string(zu.port()) + "\nOpenTimeout=300");
    fs::create_hard_link(datei, ordner.path() / "KOPPLER-ZWEITER-NAME.CON");
    Gealtert(datei);
    const auto staende = Staende(ordner.path());
    const std::vector<uint8_t> vorher = readFile(datei);
    auto d = ConnectionForChoice(datei);
    const auto alt = TF_Verbindungsparameter::AufbauZugabe;
    TF_Verbindungsparameter::AufbauZugabe = 100ms;
    Meldungen meldungen;
    auto zwischendurch = std::make_shared<std::string>();
    ModalBedienen<TF_Verbindungsparameter>([zwischendurch, datei](TF_Verbindungsparameter* f) {
        f->CB_Geraet->setCurrentIndex(f->CB_Geraet->findData(gtKRUVBK));
        f->CB_GeraetChange();
        QTest::mouseClick(f->B_ReadBKlist, Qt::LeftButton);
        *zwischendurch = platform::IniFile(datei).ReadString(kVerbindungsSektion, "Devicetype", "");
        QTest::mouseClick(f->B_Abbruch, Qt::LeftButton);
    });
    EXPECT_FALSE(d->ParameterBearbeiten());
    TF_Verbindungsparameter::AufbauZugabe = alt;
    // Nobody listens: the list could not be read.
    ASSERT_EQ(meldungen.texte.size(), 1u);
    EXPECT_NE(meldungen.texte[0].find("konnte nicht hergestellt werden!"), std::string::npos);
    EXPECT_EQ(*zwischendurch, "KRUVBK");
    EXPECT_EQ(readFile(datei), vorher);
    EXPECT_EQ(Staende(ordner.path()), staende);
    ASSERT_TRUE(d->Parameter());
    EXPECT_EQ(d->Parameter()->Geraetetyp, gtKRUV);
    ASSERT_TRUE(Von(*d).Protokoll());
    EXPECT_EQ(Von(*d).Protokoll()->Parameter()->Geraetetyp(), gtKRUV);
    std::string beschreibung;
    d->Beschreibung(beschreibung);
    EXPECT_EQ(beschreibung.find("Buskoppler"), std::string::npos) << beschreibung;
}

// Listing connections and opening them leave every connection file byte for byte as it was, and
// the file itself with its time: files with LF ends, without an end after their last line, with
// comments, with keys missing, with a UTF-8 byte-order mark, a write-protected one, and one with a
// section of the user's own named "Test" and a second hard link.
TEST_F(Verdrahtung, ListingAndOpeningLeaveEveryConnectionFileAsItWas) {
    const krbsw_test::RefusingPort zu;
    const int port = zu.port();
    const std::string p = std::to_string(port);
    writeFile(pfad + "LF.CON", "; Halle 3, Pumpenraum\n[KRKOM-CONFIGURATION]\nConnectiontype=ETHER\n\n"
                               "ETHER_IP_Adresse=127.0.0.1\nETHER_PortNr=" + p);
    writeFile(pfad + "CRLF.CON", "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                 "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" + p + "\r\n\r\n");
    writeFile(pfad + "BOM.CON", "\xEF\xBB\xBF[KRKOM-CONFIGURATION]\r\nDevicetype=KRH\r\nConnectiontype=COMSERVER\r\n"
                                "COMSRV_IPAddress=127.0.0.1\r\n");
    writeFile(pfad + "SERIELL.CON", "[KRKOM-CONFIGURATION]\nConnectiontype=RS232\nRS232_ComNo=77\n; kein Adapter\n");
    writeFile(pfad + "GESCHUETZT.CON", "[KRKOM-CONFIGURATION]\nConnectiontype=ETHER\nETHER_IP_Adresse=127.0.0.1\n"
                                       "ETHER_PortNr=" + p + "\n");
    fs::permissions(pfad + "GESCHUETZT.CON", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    writeFile(pfad + "ABNAHME.CON", "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                    "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" + p + "\r\n[Test]\r\n"
                                    "Abnahme=12.03.2024 Meier\r\n");
    fs::create_directory(ordner.path() / "archiv");
    fs::create_hard_link(pfad + "ABNAHME.CON", ordner.path() / "archiv" / "ABNAHME-2024.CON");
    for (const auto& e : fs::recursive_directory_iterator(ordner.path()))
        if (e.is_regular_file()) Gealtert(e.path().string());
    const auto vorher = Texte(ordner.path());
    const auto staende = Staende(ordner.path());

    Meldungen meldungen;
    {
        TF_Verbindungswahl wahl;
        wahl.Programmordner = pfad;
        wahl.show();
        EXPECT_EQ(Liste(wahl.LB_Verbindung),
                  (std::vector<std::string>{"ABNAHME", "BOM", "CRLF", "GESCHUETZT", "LF", "SERIELL"}));
        for (const char* e : {"ABNAHME", "BOM", "CRLF", "GESCHUETZT", "LF", "SERIELL"}) Anklicken(wahl.LB_Verbindung, e);
        // Showing the connection's pages and cancelling.
        Anklicken(wahl.LB_Verbindung, "LF");
        ModalBedienen<TF_Verbindungsparameter>([](TF_Verbindungsparameter* f) {
            f->CB_Geraet->setCurrentIndex(f->CB_Geraet->findData(gtKRH));
            f->CB_GeraetChange();
            QTest::mouseClick(f->B_Abbruch, Qt::LeftButton);
        });
        QTest::mouseClick(wahl.B_Edit, Qt::LeftButton);
    }
    EXPECT_TRUE(meldungen.texte.empty()) << meldungen.texte.front();
    EXPECT_EQ(Texte(ordner.path()), vorher);
    EXPECT_EQ(Staende(ordner.path()), staende);

    // Opening each connection (nobody listens on the port; no serial port 77 exists).
    for (const char* name : {"LF", "CRLF", "BOM", "SERIELL", "GESCHUETZT", "ABNAHME"}) {
        SCOPED_TRACE(name);
        TKRSER32 v(pfad + name, [](TVerbindung&, int32_t) {}, nullptr, nullptr);
        ASSERT_TRUE(v.Parameter());
        // Only the file matters here: a link that is still being set up after the wait is closed too.
        if (v.Oeffnen()) static_cast<void>(QTest::qWaitFor([&] { return !v.IstImAufbau(); }, 5000));
        v.Schliessen();
    }
    EXPECT_EQ(Texte(ordner.path()), vorher);
    EXPECT_EQ(Staende(ordner.path()), staende);
}

// F1 in each connection dialog hands its own help context to the program's help.
TEST_F(Verdrahtung, F1OpensTheHelpAtTheDialogsHelpContext) {
    std::vector<int> kontexte;
    HilfeAufrufSetzen([&](int k) { kontexte.push_back(k); });
    Datei("ANLAGE.CON", "Devicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=10.0.0.1\r\n");
    TF_Verbindungswahl wahl;
    wahl.Programmordner = pfad;
    wahl.show();
    QTest::keyClick(wahl.E_Verbindung, Qt::Key_F1);
    QTest::keyClick(wahl.LB_Verbindung, Qt::Key_F1);

    auto d = ConnectionForChoice(pfad + "ANLAGE.CON");
    ModalBedienen<TF_Verbindungsparameter>([](TF_Verbindungsparameter* f) {
        QTest::keyClick(f->E_Ethernet_IPAdresse, Qt::Key_F1);
        QTest::keyClick(f->CB_Geraet, Qt::Key_F1);
        QTest::mouseClick(f->B_Abbruch, Qt::LeftButton);
    });
    d->ParameterBearbeiten();

    TForm_Verbindung name;
    name.show();
    QTest::keyClick(name.E_Name, Qt::Key_F1);
    TF_Abwahl abwahl;
    abwahl.show();
    abwahl.Timer1->stop();
    QTest::keyClick(abwahl.B_Auflegen, Qt::Key_F1);
    HilfeAufrufSetzen({});
    EXPECT_EQ(kontexte, (std::vector<int>{200, 200, 201, 201, 1, 0}));
}
