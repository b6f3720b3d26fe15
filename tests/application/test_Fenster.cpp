// The windows beside the editor pages offscreen, as a new user meets them: the channel monitor's
// rows, texts that fit their controls in both languages, windows that come to the front of the
// window they belong to, and the help.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QGroupBox>
#include <QAbstractButton>
#include <QMessageBox>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollArea>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QImage>
#include <QToolButton>
#include <QToolBar>
#include <QTimer>
#include <QScrollBar>
#include <QTableWidget>
#include <QHeaderView>
#include <QWindow>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "../foundation/gui_app.h"
#include "KRBDISK.h"
#include "KRBMAIN.h"
#include "Konfigurationsdatei.h"
#include "KRBVAR.h"
#include "Form_Aboutbox.h"
#include "Form_TagProgDruckAuswahl.h"
#include "Hilfedatei.h"
#include "KRBScan.h"
#include "Kennzahl.h"
#include "Modal.h"
#include "form_ParamMonitor.h"
#include "form_Verbindungsname.h"
#include "form_Verbindungswahl.h"
#include "progress.h"
#include "schltinf.h"
#include "std_regex.h"
#include "test_support.h"
#include "vrbeing.h"
#include "obj_msgdlg.h"
#include "obj_msgdlg_ui.h"
#include "Scanbus.h"
#include "form_Kanalname.h"
#include "hauptfenster_test_support.h"
#include "monitor.h"
#include "qt_text.h"
#include "scanbus_test_support.h"

namespace {

using hauptfenster_test::TFensterTest;

// Monitor rows of switching channels with the given state bytes (kind 0, a KRP).
void Monitorzeilen(const std::vector<std::pair<const char*, uint8_t>>& zeilen) {
    MonitorKanalanzahl = static_cast<uint16_t>(zeilen.size());
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
        TMonitorKanal& m = MonitorKanaele[i];
        m = TMonitorKanal{};
        m.Kanal.Name.set(zeilen[i].first);
        m.Kanal.BusAdr = 20;
        m.Kanal.Kanal = static_cast<uint16_t>(i + 1);
        m.Position = static_cast<uint16_t>(i + 1);
        Kanalzustaende[i] = TKanalzustand{zeilen[i].second, 0, 0};
    }
    Geraeteinfo.Firmwareversion = "2.18";
}

template <typename W>
W* Kind(QWidget& fenster, const char* name) {
    W* w = fenster.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class Monitorfenster : public TFensterTest {
protected:
    using TFensterTest::TFensterTest;
    void TearDown() override {
        if (f) f->Monitor().MonitorTimer->stop();
        MonitorKanalanzahl = 0;
        TFensterTest::TearDown();
    }
    // The monitor shown with its rows, in manual mode.
    TF_SchaltKanalMonitor& Oeffnen() {
        TF_SchaltKanalMonitor& m = f->Monitor();
        m.KennzahlPruefen = [] { return true; };
        m.show();
        m.MonitorzeilenAufbauen();
        m.MonitorTimer->stop();
        QTest::mouseClick(m.B_Schalten, Qt::LeftButton);
        EXPECT_TRUE(m.ManuellModus);
        return m;
    }
};

TEST_F(Monitorfenster, ManualChoicePreselectsTheStateTheRowShows) {
    Monitorzeilen({{"Flur", 0x30}, {"Keller", 0x12}, {"Garten", 0x60}});
    TF_SchaltKanalMonitor& m = Oeffnen();
    struct Fall {
        const char* zeile;
        const char* text;
        const char* gewaehlt;
    };
    for (const Fall& fall : {Fall{"1", " KRB AUS", "R_AUS_"}, Fall{"2", " KRB EIN", "R_EIN_"},
                             Fall{"3", " KRB REG, EIN", "R_REG_"}}) {
        EXPECT_EQ(FromQString(Kind<QLabel>(m, (std::string("P_Zustand_") + fall.zeile).c_str())->text()), fall.text);
        for (const char* knopf : {"R_EIN_", "R_AUS_", "R_REG_"}) {
            const std::string name = std::string(knopf) + fall.zeile;
            EXPECT_EQ(Kind<QRadioButton>(m, name.c_str())->isChecked(), std::string(knopf) == fall.gewaehlt) << name;
        }
    }
}

// Every text of the monitor fits its control, and the headers stand apart over their columns, in
// manual mode with a state that reads "KEIN ZUGRIFF!" and a name of 25 characters.
void MonitortexteFitten(TF_SchaltKanalMonitor& m) {
    QApplication::processEvents();
    auto passt = [](const QLabel* l) {
        const QFontMetrics fm(l->font());
        const int einzug = l->frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
        EXPECT_LE(fm.horizontalAdvance(l->text()) + einzug, l->contentsRect().width())
            << FromQString(l->objectName()) << ": " << FromQString(l->text());
    };
    for (int n = 1; n <= m.Zeilenzahl(); ++n) {
        const std::string nr = std::to_string(n);
        passt(Kind<QLabel>(m, ("P_Zustand_" + nr).c_str()));
        passt(Kind<QLabel>(m, ("P_Verbraucher_" + nr).c_str()));
        passt(Kind<QLabel>(m, ("L_ZEIT_" + nr).c_str()));
        passt(Kind<QLabel>(m, ("L_EINHEIT_" + nr).c_str()));
        for (const char* r : {"R_EIN_", "R_AUS_", "R_REG_"}) {
            const QRadioButton* knopf = Kind<QRadioButton>(m, (r + nr).c_str());
            EXPECT_LE(knopf->sizeHint().width(), knopf->width()) << r << nr;
        }
        // The manual panel lies inside the visible rows.
        const QWidget* manuell = Kind<QWidget>(m, ("P_Manuell_" + nr).c_str());
        EXPECT_LE(manuell->geometry().right(), m.ScrollBox1->viewport()->width()) << n;
    }
    const QLabel* kopf[] = {m.L_Aktuellerzustand, m.L_Verbrauchername, m.L_ManuellSchalten};
    for (int i = 0; i < 3; ++i) {
        passt(kopf[i]);
        if (i > 0) {
            EXPECT_LT(kopf[i - 1]->x() + kopf[i - 1]->sizeHint().width(), kopf[i]->x()) << i;
        }
    }
}

TEST_F(Monitorfenster, TextsFitTheirControls) {
    Monitorzeilen({{"Flur", 0}, {"WASSERPUMPE MASCHINENRAUM", 0x50}, {"Keller", 1}});
    TF_SchaltKanalMonitor& m = Oeffnen();
    EXPECT_EQ(FromQString(Kind<QLabel>(m, "P_Zustand_1")->text()), " KEIN ZUGRIFF!");
    EXPECT_EQ(m.width(), m.Breite(true));
    MonitortexteFitten(m);
}

class EnglischesMonitorfenster : public Monitorfenster {
protected:
    EnglischesMonitorfenster() : Monitorfenster("/LANGUAGE:ENGLISH") {}
};

TEST_F(EnglischesMonitorfenster, TextsAreEnglishAndFitTheirControls) {
    Monitorzeilen({{"Corridor", 0}, {"WATER PUMP ENGINE ROOM 12", 0x50}, {"Basement", 1}});
    TF_SchaltKanalMonitor& m = Oeffnen();
    // Made before the dictionary was loaded, the window speaks English once it is shown.
    EXPECT_EQ(FromQString(m.windowTitle()), "KRB monitor");
    EXPECT_EQ(FromQString(m.L_Aktuellerzustand->text()), "Current state");
    EXPECT_EQ(FromQString(m.GB_SetProfil->title()), "Manual profile activation");
    EXPECT_EQ(FromQString(m.R_Klemmen->text()), "Terminals");
    EXPECT_EQ(FromQString(m.B_Schliessen->text()), "&Close");
    MonitortexteFitten(m);
}

// ---------------------------------------------------------------------------------------------------
// Windows in front of the window they belong to

class Vordergrund : public TFensterTest {
protected:
    void SetUp() override {
        TFensterTest::SetUp();
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        f->ParamMonitorAnlegen();
    }
    // The parameter monitor shown and active, as after the user's click into it.
    TF_ParamMonitor& Monitor() {
        TF_ParamMonitor& m = f->ParamMonitor();
        m.show();
        m.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m));
        return m;
    }
    // Watches the modal window that opens: whose window it stands in front of, then closes it.
    void Beobachten(std::function<void(QWidget*)> schliessen) {
        QTimer::singleShot(20, [this, schliessen] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) return Beobachten(schliessen);
            vor = modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr;
            obenauf = modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            schliessen(modal);
        });
    }
    QWindow* vor = nullptr;
    bool obenauf = false;
};

TEST_F(Vordergrund, TheParameterMonitorIsInFrontAgainAfterTheAccessCodePrompt) {
    TF_ParamMonitor& m = Monitor();
    ModalAnzeigeSetzen({});
    Beobachten([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    // The prompt is the main window's, as the access-code check makes it.
    TForm4 prompt(f.get());
    ModalAusfuehren(prompt);
    EXPECT_EQ(vor, m.windowHandle());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&m, 1000));
}

TEST_F(Vordergrund, AMessageBoxStandsInFrontOfTheWindowItBelongsTo) {
    TF_ParamMonitor& m = Monitor();
    // The box as a person sees it.
    TobjMsgDlg::AntwortgeberSetzen({});
    MsgDlgFensterInstallieren();
    std::string text;
    Beobachten([&text](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        text = FromQString(box->text());
        box->accept();
    });
    MsgDlg.Zeigen("Es ist nicht sichergestellt", mtWarnung, 0, mbOK);
    TobjMsgDlg::AnzeigeSetzen({});
    EXPECT_EQ(text, "Es ist nicht sichergestellt");
    EXPECT_EQ(vor, m.windowHandle());
    EXPECT_TRUE(obenauf);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&m, 1000));
}

// ---------------------------------------------------------------------------------------------------
// Help

// xdg-open is a stand-in that notes every file it is given, one per line.
class Hilfe : public TFensterTest {
protected:
    using TFensterTest::TFensterTest;
    void SetUp() override {
        krbsw_test::writeFile(bin_.file("xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + notiz_ + "'\n");
        std::filesystem::permissions(bin_.file("xdg-open"), std::filesystem::perms::owner_all);
        TFensterTest::SetUp();
        f->show();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }
    // The files opened since the last call.
    std::vector<std::string> Geoeffnet() {
        std::vector<std::string> dateien;
        std::string zeile;
        for (char c : krbsw_test::readFile(notiz_)) {
            if (c != '\n') {
                zeile += c;
                continue;
            }
            dateien.push_back(zeile);
            zeile.clear();
        }
        std::filesystem::remove(notiz_);
        return dateien;
    }
    std::string Seite(const char* sprache, const char* name) const {
        return (krbsw_test::programFolder() / "hilfe" / sprache / (std::string(name) + ".html")).string();
    }
    // F1 typed where the window has its focus.
    void F1(QWidget* fenster) {
        QWidget* ziel = fenster->focusWidget() ? fenster->focusWidget() : fenster;
        QTest::keyClick(ziel, Qt::Key_F1);
    }

    krbsw_test::TempDir bin_;
    std::string notiz_ = bin_.file("geoeffnet");
    krbsw_test::ScopedEnv pfad_{"PATH", bin_.path().string() + ":" + (getenv("PATH") ? getenv("PATH") : "")};
};

TEST_F(Hilfe, F1OnEveryPageOfTheMainWindowOpensItsPage) {
    const std::pair<QWidget*, const char*> seiten[] = {
        {f->LOGO, "start"},           {f->Gruppe, "gruppe"},
        {f->Schaltvorgang, "schaltvorgang"}, {f->Tagesprogramm, "tagesprogramm"},
        {f->Wochenprogramm, "wochenprogramm"}, {f->Ausnahmen, "ausnahmen"},
        {f->ProgrammEinstellungen, "einstellungen"}, {f->KRB_Uhrzeit, "uhrzeit"},
        {f->Scanbus, "scanbus"},      {f->Programmierung, "programmierung"},
    };
    for (const auto& [seite, name] : seiten) {
        f->SeiteZeigen(seite);
        F1(f.get());
        EXPECT_EQ(Geoeffnet(), std::vector<std::string>{Seite("DEU", name)}) << name;
    }
    // "Hilfe > Inhalt" opens the contents, and no box tells of a missing file.
    f->M_Inhalt->trigger();
    EXPECT_EQ(Geoeffnet(), std::vector<std::string>{Seite("DEU", "index")});
    EXPECT_TRUE(boxen.texte.empty()) << boxen.texte.front();
}

TEST_F(Hilfe, F1InEveryOtherWindowOpensItsPage) {
    f->ParamMonitorAnlegen();
    std::vector<std::pair<QWidget*, const char*>> fenster = {
        {&f->Monitor(), "monitor"}, {&f->ParamMonitor(), "parametermonitor"}, {Form5, "kanalfenster"},
        {Form6, "verbrauchername"}, {&f->Druckauswahl(), "druckauswahl"}, {f->AboutBox(), "info"},
    };
    TForm4 kennzahl(f.get());
    TF_Kanalname kanalname("Umbennen von Kanal 1", "Flur", f.get());
    TKRBScanForm krbwahl(f.get());
    TForm2 fortschritt(f.get());
    TF_Verbindungswahl verbindungswahl(f.get());
    TForm_Verbindung verbindungsname(f.get());
    for (auto [w, name] : std::initializer_list<std::pair<QWidget*, const char*>>{
             {&kennzahl, "kennzahl"}, {&kanalname, "kanalname"}, {&krbwahl, "krbwahl"}, {&fortschritt, "fortschritt"},
             {&verbindungswahl, "verbindungswahl"}, {&verbindungsname, "verbindungsname"}})
        fenster.emplace_back(w, name);
    for (const auto& [w, name] : fenster) {
        ASSERT_NE(w, nullptr) << name;
        w->show();
        F1(w);
        EXPECT_EQ(Geoeffnet(), std::vector<std::string>{Seite("DEU", name)}) << name;
        w->hide();
    }
    EXPECT_TRUE(boxen.texte.empty());
}

// Every window of the program has its page in both languages, and every page links only to pages
// that exist.
TEST(Hilfeseiten, EveryTopicHasItsPageInBothLanguages) {
    const std::string ordner = krbsw_test::programFolder().string();
    for (const char* thema : {"1", "35", "195", "200", "201", "212", "Gruppe", "Schaltvorgang", "Tagesprogramm",
                              "Wochenprogramm", "Ausnahmen", "LOGO", "ProgrammEinstellungen", "KRB_Uhrzeit", "Scanbus",
                              "Programmierung", "Ereignisprotokoll", "F_SchaltKanalMonitor", "F_ParamMonitor", "Form2",
                              "Form4", "Form5", "Form6", "F_Kanalname", "F_TagProgDruckAuswahl", "F_AboutBox",
                              "F_LogFile", "KRBScanForm", "F_Verbindungswahl", "F_Verbindungsparameter",
                              "Form_Verbindung", "F_Abwahl"}) {
        const std::string seite = HilfeseiteZuThema(thema);
        ASSERT_FALSE(seite.empty()) << thema;
        for (uint8_t sprache : {0, 1}) {
            const std::string datei = HilfeseiteSuchen(ordner, sprache, thema);
            EXPECT_EQ(datei, ordner + "/hilfe/" + (sprache == 1 ? "ENG/" : "DEU/") + seite + ".html") << thema;
            const auto bytes = krbsw_test::readFile(datei);
            const std::string html(bytes.begin(), bytes.end());
            static const std::regex verweis("href=\"([^\"]+)\"");
            for (std::sregex_iterator i(html.begin(), html.end(), verweis), e; i != e; ++i)
                EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(datei).parent_path() / (*i)[1].str()))
                    << datei << " -> " << (*i)[1];
        }
    }
}

class EnglischeHilfe : public Hilfe {
protected:
    EnglischeHilfe() : Hilfe("/LANGUAGE:ENGLISH") {}
};

TEST_F(EnglischeHilfe, F1OpensTheEnglishPage) {
    f->SeiteZeigen(f->Ausnahmen);
    F1(f.get());
    EXPECT_EQ(Geoeffnet(), std::vector<std::string>{Seite("ENG", "ausnahmen")});
    f->M_Inhalt->trigger();
    EXPECT_EQ(Geoeffnet(), std::vector<std::string>{Seite("ENG", "index")});
}

// ---------------------------------------------------------------------------------------------------
// The load command and the configuration file library's message

class Dateibefehle : public TFensterTest {
protected:
    krbsw_test::TempDir dir_;
};

// A file cut short: the library's read error shows as an error, whatever box came before it.
TEST_F(Dateibefehle, ATruncatedKrbFileIsReportedInAnErrorBox) {
    const auto sink = KRBDISK_GetMessageSink();
    KRBDISK_SetMessageSink(BibliotheksmeldungZeigen);
    const std::string datei = dir_.file("anlage.KRB");
    ASSERT_TRUE(Save_KRB(datei.c_str(), &Konfiguration));
    std::filesystem::resize_file(datei, 100);
    std::vector<MsgDlgAnfrage> boxen;
    TobjMsgDlg::AntwortgeberSetzen([&](const MsgDlgAnfrage& a) {
        boxen.push_back(a);
        return a.Knoepfe.front();
    });
    MsgDlg.Zeigen("Frage?", mtFrage, 0, mbYes | mbNo);
    TForm1::DateiDialogSetzen([&](const TDateiDialog&) -> std::optional<std::string> { return datei; });
    f->M_LadenClick();
    KRBDISK_SetMessageSink(sink);
    ASSERT_EQ(boxen.size(), 2u);
    EXPECT_EQ(boxen[1].Titel, "Fehler") << boxen[1].Text;
    EXPECT_EQ(boxen[1].Symbol, MsgDlgSymbol::Fehler);
}

// ---------------------------------------------------------------------------------------------------
// The settings page

// The page says that a changed language takes effect at the next start, in the running language.
TEST(Einstellungsseite, ALanguageChoiceSaysWhenItTakesEffect) {
    struct Fall {
        const char* start;
        QRadioButton* TForm1::*andere;
        QRadioButton* TForm1::*eigene;
        const char* text;
    };
    for (const Fall& fall :
         {Fall{"/LANGUAGE:GERMAN", &TForm1::R_Englisch, &TForm1::R_Deutsch,
               "Die gew\xE4hlte Sprache gilt ab dem n\xE4" "chsten Start des Programms."},
          Fall{"/LANGUAGE:ENGLISH", &TForm1::R_Deutsch, &TForm1::R_Englisch,
               "The chosen language takes effect when the program is started next."}}) {
        SCOPED_TRACE(fall.start);
        gruppen_test::TFragen boxen;
        boxen.Anmelden();
        ModalAnzeigeSetzen([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
        auto f = hauptfenster_test::Starten(fall.start);
        // The settings keep the language the program runs in.
        Einstellungen.language = SpracheNr;
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        f->M_Programm->trigger();
        QApplication::processEvents();
        auto* hinweis = f->RG_Sprache->findChild<QLabel*>("L_SpracheHinweis");
        ASSERT_NE(hinweis, nullptr);
        EXPECT_FALSE(hinweis->isVisible());
        // A click on the round button itself.
        const auto klicken = [](QRadioButton* knopf) {
            QTest::mouseClick(knopf, Qt::LeftButton, {}, QPoint(8, knopf->height() / 2));
        };
        klicken((*f).*fall.andere);
        EXPECT_TRUE(hinweis->isVisible());
        EXPECT_EQ(FromQString(hinweis->text()), fall.text);
        klicken((*f).*fall.eigene);
        EXPECT_FALSE(hinweis->isVisible());
        f.reset();
        gruppen_test::TFragen::Abmelden();
        ModalAnzeigeSetzen({});
    }
}

// Started in English from the command line while the stored language is German: the page shows the
// language the program runs in; taking over another option leaves the stored language as it was, and
// only a language the user chooses is stored.
TEST(Einstellungsseite, ShowsTheRunningLanguageAndStoresOnlyAChosenOne) {
    gruppen_test::TFragen boxen;
    boxen.Anmelden();
    ModalAnzeigeSetzen([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    // The stored language is German.
    Einstellungen.language = 0;
    auto f = hauptfenster_test::Starten("/LANGUAGE:ENGLISH");
    ASSERT_EQ(SpracheNr, 1);
    ASSERT_EQ(Einstellungen.language, 0);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    f->M_Programm->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(f->R_Englisch->isChecked());
    EXPECT_FALSE(f->R_Deutsch->isChecked());
    auto* hinweis = f->RG_Sprache->findChild<QLabel*>("L_SpracheHinweis");
    ASSERT_NE(hinweis, nullptr);
    EXPECT_FALSE(hinweis->isVisible());
    const auto gespeichert = [](const char* wert) {
        platform::Registry reg;
        EXPECT_TRUE(reg.OpenKeyReadOnly(EinstellungenSchluessel));
        return reg.ReadInteger(wert).value_or(-1);
    };
    const auto naechsterStart = [] {
        platform::Registry reg;
        if (!reg.OpenKeyReadOnly("\\Software\\TARVO\\krbsw")) return std::string();
        return reg.ReadString("LANGUAGE").value_or("");
    };
    const std::string vorher = naechsterStart();
    QTest::mouseClick(f->CB_BusScan, Qt::LeftButton, {}, QPoint(8, f->CB_BusScan->height() / 2));
    f->Timer1Timer();
    ASSERT_TRUE(f->B_Einstellungen_uebernehmen->isEnabled());
    QTest::mouseClick(f->B_Einstellungen_uebernehmen, Qt::LeftButton);
    EXPECT_EQ(Einstellungen.language, 0);
    EXPECT_EQ(gespeichert("language"), 0);
    EXPECT_EQ(gespeichert("busscan"), 0);
    EXPECT_EQ(naechsterStart(), vorher);
    // English chosen: stored for the next start.
    QTest::mouseClick(f->R_Deutsch, Qt::LeftButton, {}, QPoint(8, f->R_Deutsch->height() / 2));
    QTest::mouseClick(f->R_Englisch, Qt::LeftButton, {}, QPoint(8, f->R_Englisch->height() / 2));
    f->Timer1Timer();
    QTest::mouseClick(f->B_Einstellungen_uebernehmen, Qt::LeftButton);
    EXPECT_EQ(gespeichert("language"), 1);
    EXPECT_EQ(naechsterStart(), "ENGLISH");
    f.reset();
    gruppen_test::TFragen::Abmelden();
    ModalAnzeigeSetzen({});
    SpracheFuerNaechstenStartSchreiben(0);
}

// ---------------------------------------------------------------------------------------------------
// The bus-scan page

class Scanbusseite : public TFensterTest {
protected:
    void SetUp() override {
        TFensterTest::SetUp();
        f->show();
        QTest::mouseClick(f->B_KanaeleSuchen, Qt::LeftButton);
        ASSERT_EQ(f->Seiten->currentWidget(), f->Scanbus);
    }
    // A channel the scan found, shown in the list at once.
    void Gefunden(const char* name, uint8_t bus, uint8_t station, uint16_t kanal) {
        f->Scanbusseite().GefundeneKanaele.push_back(scanbus_test::GefundenerKanal(name, bus, station, kanal));
        f->Scanbusseite().KanalGefunden();
    }
    void Uebernehmen(int zeile) {
        QListWidget* liste = f->LB_AlleKanaele;
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(zeile)).center());
        QTest::mouseClick(f->B_Kanaluebernehmen, Qt::LeftButton);
    }
};

TEST_F(Scanbusseite, AChannelWithoutANameIsNamedBeforeItIsTakenOver) {
    Gefunden("", 7, 2, 3);
    std::string titel;
    ModalAnzeigeSetzen([&](QDialog& d) {
        auto& fenster = dynamic_cast<TF_Kanalname&>(d);
        titel = FromQString(fenster.windowTitle());
        EXPECT_FALSE(fenster.B_OK->isEnabled());
        return static_cast<int>(QDialog::Rejected);
    });
    Uebernehmen(0);
    EXPECT_EQ(titel, "Name f\xFCr Kanal 3 im KRQ Nr. 2 am KRP an Busadr. 7");
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 0u);
    EXPECT_EQ(f->LB_gewaehlteKanaele->count(), 0);
    ModalAnzeigeSetzen([](QDialog& d) {
        auto& fenster = dynamic_cast<TF_Kanalname&>(d);
        QTest::keyClicks(fenster.E_Name, "Pumpe");
        EXPECT_TRUE(fenster.B_OK->isEnabled());
        return static_cast<int>(QDialog::Accepted);
    });
    Uebernehmen(0);
    ASSERT_EQ(Konfiguration.Kanaele.anzahl(), 1u);
    EXPECT_EQ(Konfiguration.Kanaele.nr(1).Name.str(), "Pumpe");
    EXPECT_EQ(Konfiguration.Kanaele.nr(1).BusAdr, 7);
    ASSERT_EQ(f->LB_gewaehlteKanaele->count(), 1);
    EXPECT_EQ(FromQString(f->LB_gewaehlteKanaele->item(0)->text()), "Pumpe");
    // A named channel goes in under its own name, asking nothing.
    Gefunden("Licht", 7, 2, 4);
    ModalAnzeigeSetzen([](QDialog&) -> int {
        ADD_FAILURE() << "asked";
        return QDialog::Rejected;
    });
    Uebernehmen(1);
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 2u);
}

TEST_F(Scanbusseite, TheRenameWindowShowsItsWholeCaption) {
    Gefunden("Flur", 120, 10, 8);
    QFont titel = f->font();
    titel.setBold(true);
    int breite = 0, noetig = 0;
    ModalAnzeigeSetzen([&](QDialog& d) {
        breite = d.width();
        noetig = QFontMetrics(titel).horizontalAdvance(d.windowTitle());
        EXPECT_TRUE(d.windowTitle().startsWith(ToQString("Umbennen von Kanal 8 im KRQ Nr. 10 am KRP")));
        return static_cast<int>(QDialog::Rejected);
    });
    QListWidget* liste = f->LB_AlleKanaele;
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(0)).center());
    QTest::mouseClick(liste->viewport(), Qt::RightButton, {}, liste->visualItemRect(liste->item(0)).center());
    ASSERT_GT(noetig, 0);
    EXPECT_GE(breite, noetig + TF_Kanalname::TitelleistenRand);
}

// A found channel whose place is already in the channel table is refused, naming both: the found one
// by its name, or by where it is when its device gives it none.
TEST_F(Scanbusseite, AChannelAlreadyTakenOverIsRefusedByItsNameOrItsPlace) {
    Konfiguration.Kanaele.Anzahl.set(1);
    TKanal& k = Konfiguration.Kanaele.nr(1);
    k = TKanal{};
    k.BusAdr = 5;
    k.KRQNr = 0;
    k.Kanal = 3;
    k.Name.set("Pumpe");
    Gefunden("", 5, 0, 3);
    Gefunden("Heizung", 5, 0, 3);
    Gefunden("pumpe", 5, 0, 3);
    for (const auto& [zeile, text] : std::initializer_list<std::pair<int, const char*>>{
             {0, "Der Kanal \"Kanal 3 im KRP an Busadr. 5\" ist schon unter dem Namen \"Pumpe\" definiert!"},
             {1, "Der Kanal \"Heizung\" ist schon unter dem Namen \"Pumpe\" definiert!"},
             {2, "Der Kanal \"pumpe\" ist schon definiert!"}}) {
        SCOPED_TRACE(zeile);
        boxen.texte.clear();
        Uebernehmen(zeile);
        EXPECT_EQ(boxen.texte, std::vector<std::string>{text});
        EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 1u);
    }
}

// The windows that ask for a channel's name say what their field is for, in the running language.
TEST_F(Scanbusseite, TheNameFieldsOfTheNamingAndRenamingWindowsHaveALabel) {
    Gefunden("", 7, 2, 3);
    Gefunden("Flur", 7, 2, 4);
    std::vector<std::string> beschriftungen;
    ModalAnzeigeSetzen([&](QDialog& d) {
        auto& fenster = dynamic_cast<TF_Kanalname&>(d);
        fenster.show();
        auto* beschriftung = fenster.findChild<QLabel*>("L_Name");
        if (beschriftung == nullptr) {
            ADD_FAILURE() << "no label";
            return static_cast<int>(QDialog::Rejected);
        }
        EXPECT_TRUE(beschriftung->isVisible());
        EXPECT_EQ(beschriftung->buddy(), fenster.E_Name);
        // The label stands above the field.
        EXPECT_LT(beschriftung->geometry().bottom(), fenster.E_Name->geometry().top());
        beschriftungen.push_back(FromQString(beschriftung->text()));
        return static_cast<int>(QDialog::Rejected);
    });
    Uebernehmen(0);
    QListWidget* liste = f->LB_AlleKanaele;
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(1)).center());
    f->Timer1Timer();
    ASSERT_TRUE(f->B_Umbenennen->isEnabled());
    QTest::mouseClick(f->B_Umbenennen, Qt::LeftButton);
    EXPECT_EQ(beschriftungen, (std::vector<std::string>{"&Kanalname:", "&Kanalname:"}));
}

// ---------------------------------------------------------------------------------------------------
// Every text fits its control

// The visible labels, buttons (the scroll arrows of a tab bar among them) and group box titles of the
// window show their whole text.
void TexteGanz(QWidget* fenster, const std::string& wo) {
    fenster->show();
    QApplication::processEvents();
    for (QWidget* w : fenster->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        const std::string name = wo + " " + FromQString(w->objectName());
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->wordWrap() || l->text().isEmpty()) continue;
            // A rich-text label (a letter marked without a shortcut) shows its plain text.
            const QString text = l->textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(l->text()).toPlainText()
                                                                  : l->text();
            const QString zeile = text.split('\n').first().remove('&');
            EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(zeile), l->contentsRect().width())
                << name << ": " << FromQString(l->text());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_LE(b->sizeHint().width(), b->width() + 1) << name << ": " << FromQString(b->text());
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            EXPECT_LE(QFontMetrics(g->font()).horizontalAdvance(g->title().remove('&')), g->width())
                << name << ": " << FromQString(g->title());
        }
    }
}

void FensterTexteGanz(TForm1& f, const std::string& sprache) {
    f.show();
    // The status bar's clock panel shows date and time from the first tick on: one tick now, so that
    // its text stands before the checks and a tick during them does not change its length.
    f.Timer1Timer();
    for (QWidget* seite : {f.LOGO, f.Gruppe, f.Schaltvorgang, f.Tagesprogramm, f.Wochenprogramm, f.Ausnahmen,
                           f.ProgrammEinstellungen, f.KRB_Uhrzeit, f.Scanbus, f.Programmierung}) {
        f.SeiteZeigen(seite);
        TexteGanz(&f, sprache + " " + FromQString(seite->objectName()));
    }
    f.ParamMonitorAnlegen();
    TexteGanz(&f.ParamMonitor(), sprache);
    TForm4 kennzahl(&f);
    TexteGanz(&kennzahl, sprache);
    TKRBScanForm krbwahl(&f);
    TexteGanz(&krbwahl, sprache);
    for (QWidget* w : std::initializer_list<QWidget*>{Form5, Form6, &f.Druckauswahl()}) TexteGanz(w, sprache);
}

class Passform : public TFensterTest {
protected:
    using TFensterTest::TFensterTest;
};
class EnglischePassform : public Passform {
protected:
    EnglischePassform() : Passform("/LANGUAGE:ENGLISH") {}
};

TEST_F(Passform, EveryTextFitsItsControl) { FensterTexteGanz(*f, "DEU"); }

// The page buttons of the tool bar are drawn as buttons: a frame stands out from the bar's background
// where a flat button would show its text alone.
TEST_F(Passform, ThePageButtonsLookLikeButtons) {
    f->show();
    f->SeiteZeigen(f->LOGO);
    QApplication::processEvents();
    const QImage leiste = f->ToolBar1->grab().toImage();
    const QRgb hintergrund = leiste.pixel(leiste.width() - 3, leiste.height() / 2);
    for (QToolButton* knopf : {f->B_Gruppe, f->B_Schaltvorgang, f->B_Tagesprogramm, f->B_Wochenprogramm,
                               f->B_Ausnahmen, f->B_Online}) {
        EXPECT_FALSE(knopf->autoRaise()) << FromQString(knopf->objectName());
        const QImage bild = knopf->grab().toImage();
        bool rahmen = false;
        for (int x = 0; x < 3; ++x) rahmen = rahmen || bild.pixel(x, bild.height() / 2) != hintergrund;
        EXPECT_TRUE(rahmen) << FromQString(knopf->objectName());
    }
}
TEST_F(EnglischePassform, EveryTextFitsItsControl) { FensterTexteGanz(*f, "ENG"); }

// The group page's channel grid shows every column whole beside its vertical scroll bar: the header's
// lines and the widest texts of each column, with no horizontal scroll bar.
void KanalgitterGanz(TForm1& f) {
    f.show();
    QTest::mouseClick(f.B_Gruppe, Qt::LeftButton);
    QApplication::processEvents();
    QTableWidget* g = f.SG_Kanaele;
    const QFontMetrics kopf(g->horizontalHeader()->font());
    int spalten = 0;
    for (int c = 0; c < g->columnCount(); ++c) {
        spalten += g->columnWidth(c);
        for (const QString& zeile : g->horizontalHeaderItem(c)->text().split('\n'))
            EXPECT_LT(kopf.horizontalAdvance(zeile.trimmed()), g->columnWidth(c)) << c << ": " << FromQString(zeile);
    }
    EXPECT_LE(spalten, g->viewport()->width());
    EXPECT_FALSE(g->horizontalScrollBar()->isVisible());
}

TEST_F(Passform, TheGroupPagesChannelGridShowsEveryColumnWhole) { KanalgitterGanz(*f); }
TEST_F(EnglischePassform, TheGroupPagesChannelGridShowsEveryColumnWhole) { KanalgitterGanz(*f); }

}  // namespace
