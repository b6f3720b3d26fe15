// The connection object wired to the connection dialogs: the choice's factory, the parameter dialog
// opened by the connection object, and the hang-up countdown that the library's thread asks for.

#include <gtest/gtest.h>

#include <QTest>
#include <QThread>
#include <thread>

#include "connection_dialogs.h"
#include "dialog_fakes.h"
#include "form_Verbindungswahl.h"
#include "gui_app.h"
#include "obj_Param_ETHERNET.h"
#include "qt_text.h"
#include "test_support.h"

namespace {

using krbsw_test::TempDir;
using krbsw_test::writeFile;
using namespace std::chrono_literals;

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

TEST_F(Verdrahtung, FactoryMakesAConnectionObjectWithItsProtocol) {
    auto d = ConnectionForChoice(Datei("klein.con", "Devicetype=KRNPN\r\nConnectiontype=ETHER\r\n"));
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
