// The time and date fields of the main window, clicked into and typed as a new user does: a click
// into a section selects it, digits typed one by one give the time or date, and a long date whose
// weekday changes its length while it is typed keeps its section.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <QTimeEdit>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../foundation/gui_app.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Programmeinstellungen.h"
#include "gruppen_test_support.h"
#include "hauptfenster_test_support.h"
#include "qt_text.h"
#include "test_support.h"
#include "Zeitfeld.h"
#include "zeitfeld_test_support.h"

namespace {

using hauptfenster_test::TFensterTest;

// A click into the field's text just after character zeichen (0: before the first one).
void KlickNachZeichen(QDateTimeEdit* feld, int zeichen) {
    QLineEdit* zeile = feld->findChild<QLineEdit*>();
    ASSERT_NE(zeile, nullptr);
    if (!zeitfeld_test::KlickNachZeichen(feld, zeichen))
        FAIL() << "no place for character " << zeichen << " in " << FromQString(zeile->text());
}

std::string Markiert(QDateTimeEdit* feld) { return FromQString(feld->findChild<QLineEdit*>()->selectedText()); }

class Zeitfelder : public TFensterTest {
protected:
    using TFensterTest::TFensterTest;
    void SetUp() override {
        TFensterTest::SetUp();
        f->show();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }
    // Every time and date field of the window, usable whatever page is shown.
    template <typename F>
    F* Feld(const char* name) {
        auto* feld = f->findChild<F*>(name);
        EXPECT_NE(feld, nullptr) << name;
        feld->setEnabled(true);
        return feld;
    }
};

TEST_F(Zeitfelder, AClickSelectsItsSectionAndTypedDigitsGiveTheTime) {
    for (const char* name : {"DT_Schaltvorgang", "DT_KRBZeit"}) {
        SCOPED_TRACE(name);
        auto* feld = Feld<QTimeEdit>(name);
        feld->setTime(QTime(12, 0, 0));
        feld->setFocus();
        KlickNachZeichen(feld, 1);  // between the hour's digits
        EXPECT_EQ(Markiert(feld), "12");
        QTest::keyClicks(feld, "0730");
        EXPECT_EQ(feld->time(), QTime(7, 30, 0));
        // A click into the seconds, a one-digit value, then the minutes again.
        KlickNachZeichen(feld, 7);
        EXPECT_EQ(Markiert(feld), "00");
        QTest::keyClicks(feld, "5");
        EXPECT_EQ(feld->time(), QTime(7, 30, 5));
        KlickNachZeichen(feld, 3);
        QTest::keyClicks(feld, "45");
        EXPECT_EQ(feld->time(), QTime(7, 45, 5));
        // A one-digit hour, then the separator leads to the minutes.
        KlickNachZeichen(feld, 0);
        QTest::keyClicks(feld, "9:15");
        EXPECT_EQ(feld->time(), QTime(9, 15, 5));
    }
}

// The page of a field shown, so that the field takes the focus and can be left.
template <typename F>
F* FeldAufSeite(TForm1& f, const char* name) {
    const std::string n = name;
    if (n == "DT_KRBZeit" || n == "DT_KRBdate") {
        f.M_KRB7701Click();
    } else if (n == "DT_Schaltvorgang") {
        f.B_SchaltvorgangClick(f.B_Schaltvorgang);
    } else {
        if (Konfiguration.Tagesprogramme.anzahl() == 0) {
            gruppen_test::SchaltvorgangAnhaengen(Konfiguration, "Morgen", gruppen_test::Uhr(6, 0), {});
            gruppen_test::TagesprogrammAnhaengen(Konfiguration, "Werktag", {1});
        }
        f.B_AusnahmenClick(f.B_Ausnahmen);
    }
    auto* feld = f.findChild<F*>(name);
    EXPECT_NE(feld, nullptr) << name;
    feld->setEnabled(true);
    feld->setFocus();
    return feld;
}

// The day of a long date "dddd, d. MMMM yyyy" clicked into.
void TagKlicken(QDateTimeEdit* feld) {
    const QString text = feld->findChild<QLineEdit*>()->text();
    KlickNachZeichen(feld, static_cast<int>(text.indexOf(QLatin1String(", ")) + 3));
}

// Digits that begin no value of their section are refused with a message: the field keeps the value
// it had before the typing began, no digit typed after the refused one lands in another section,
// and leaving the field changes nothing either.
TEST_F(Zeitfelder, ADigitThatBeginsNoValueIsRefusedAndChangesNothing) {
    const QDateTime vorher(QDate(2031, 6, 3), QTime(12, 34, 56));
    const struct {
        const char* feld;
        int zeichen;  // clicked after this character; -1 the day of a date
        const char* getippt;
        const char* meldung;
    } faelle[] = {
        {"DT_Schaltvorgang", 1, "2500", "\"25\" ist keine g\xFCltige Stunde (00 bis 23)!"},
        {"DT_KRBZeit", 1, "2500", "\"25\" ist keine g\xFCltige Stunde (00 bis 23)!"},
        {"DT_KRBZeit", 1, "24", "\"24\" ist keine g\xFCltige Stunde (00 bis 23)!"},
        {"DT_Schaltvorgang", 1, "99", "\"99\" ist keine g\xFCltige Stunde (00 bis 23)!"},
        {"DT_Schaltvorgang", 4, "60", "\"60\" ist keine g\xFCltige Minute (00 bis 59)!"},
        {"DT_KRBZeit", 4, "75", "\"75\" ist keine g\xFCltige Minute (00 bis 59)!"},
        {"DT_KRBZeit", 7, "61", "\"61\" ist keine g\xFCltige Sekunde (00 bis 59)!"},
        {"DT_von", -1, "3201", "\"32\" ist kein g\xFCltiger Tag (01 bis 31)!"},
        {"DT_bis", -1, "00", "\"00\" ist kein g\xFCltiger Tag (01 bis 31)!"},
        {"DT_KRBdate", -1, "1513", "\"13\" ist kein g\xFCltiger Monat (01 bis 12)!"},
        {"DT_von", -1, "01010", "Kein Jahr von 1899 bis 9999 beginnt mit \"0\"!"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(std::string(fall.feld) + " " + fall.getippt);
        auto* feld = FeldAufSeite<QDateTimeEdit>(*f, fall.feld);
        feld->setDateTime(vorher);
        feld->setFocus();
        if (fall.zeichen >= 0) KlickNachZeichen(feld, fall.zeichen);
        else TagKlicken(feld);
        boxen.texte.clear();
        QTest::keyClicks(feld, fall.getippt);
        const bool datum = feld->displayFormat().startsWith(QLatin1String("dddd"));
        const std::string bleibt = datum ? "Es bleibt bei 03.06.2031." : "Es bleibt bei 12:34:56.";
        ASSERT_EQ(boxen.texte.size(), 1u);
        EXPECT_EQ(boxen.texte[0], std::string(fall.meldung) + "\n" + bleibt);
        if (datum) EXPECT_EQ(feld->date(), vorher.date());
        else EXPECT_EQ(feld->time(), vorher.time());
        // Left, the field keeps that value and says nothing more.
        QTest::keyClick(feld, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(boxen.texte.size(), 1u);
        if (datum) EXPECT_EQ(feld->date(), vorher.date());
        else EXPECT_EQ(feld->time(), vorher.time());
    }
}

// Whole dates typed day first, in the order the field shows them, with or without the separators,
// from several shown dates: each gives exactly the date typed, in every date field, also where the
// shown month has fewer days than the typed day or the shown year no February 29th.
TEST_F(Zeitfelder, ADateTypedDayFirstGivesExactlyThatDate) {
    const QDate ziele[] = {QDate(2028, 2, 29), QDate(2027, 3, 31), QDate(2026, 12, 31)};
    const QDate gezeigt[] = {QDate(2026, 12, 31), QDate(2027, 2, 28), QDate(2026, 2, 1),
                             QDate(2028, 2, 29), QDate(2027, 4, 30), QDate(2030, 6, 15)};
    for (const char* name : {"DT_von", "DT_bis", "DT_KRBdate"}) {
        auto* feld = FeldAufSeite<QDateEdit>(*f, name);
        for (const QDate& ziel : ziele)
            for (const QDate& vorher : gezeigt)
                for (const char* form : {"ddMMyyyy", "dd.MM.yyyy"}) {
                    const QString getippt = ziel.toString(QLatin1String(form));
                    SCOPED_TRACE(std::string(name) + " " + FromQString(getippt) + " from " +
                                 FromQString(vorher.toString(Qt::ISODate)));
                    feld->setDate(vorher);
                    feld->setFocus();
                    TagKlicken(feld);
                    boxen.texte.clear();
                    QTest::keyClicks(feld, getippt);
                    EXPECT_EQ(feld->date(), ziel);
                    // Finished by leaving the field: still that date, without a word.
                    QTest::keyClick(feld, Qt::Key_Tab);
                    QCoreApplication::processEvents();
                    EXPECT_EQ(feld->date(), ziel);
                    EXPECT_TRUE(boxen.texte.empty()) << boxen.texte.front();
                }
    }
}

// A typed date that does not exist is taken digit by digit, and refused with a message once it is
// finished: the field left by Tab or by a click, Enter pressed, or a page command asking for it. The
// field shows its date from before the typing again.
TEST_F(Zeitfelder, AFinishedDateThatDoesNotExistIsRefused) {
    const QDate vorher(2026, 12, 31);
    const struct {
        const char* getippt;
        const char* meldung;
    } faelle[] = {
        {"31022027", "Den 31.02.2027 gibt es nicht!"},
        {"29022027", "Den 29.02.2027 gibt es nicht!"},
        {"31.04.2028", "Den 31.04.2028 gibt es nicht!"},
        // The year not typed: the shown one.
        {"3111", "Den 31.11.2026 gibt es nicht!"},
    };
    for (const char* name : {"DT_von", "DT_bis", "DT_KRBdate"}) {
        auto* feld = FeldAufSeite<QDateEdit>(*f, name);
        for (const auto& fall : faelle)
            for (const std::string weg : {"Tab", "Klick", "Enter", "Befehl"}) {
                SCOPED_TRACE(std::string(name) + " " + fall.getippt + " " + weg);
                feld->setDate(vorher);
                feld->setFocus();
                TagKlicken(feld);
                boxen.texte.clear();
                QTest::keyClicks(feld, fall.getippt);
                EXPECT_TRUE(boxen.texte.empty());
                if (weg == "Tab") {
                    QTest::keyClick(feld, Qt::Key_Tab);
                } else if (weg == "Enter") {
                    // (On the exception page Enter stores the range: see its tests.)
                    if (feld != f->DT_KRBdate) continue;
                    QTest::keyClick(feld, Qt::Key_Return);
                } else if (weg == "Befehl") {
                    EXPECT_FALSE(ZeitfeldAbschliessen(feld));
                } else {
                    QWidget* anderes = feld == f->DT_KRBdate ? static_cast<QWidget*>(f->E_KRBName)
                                                              : static_cast<QWidget*>(f->E_Erlaeuterung);
                    anderes->setEnabled(true);
                    QTest::mouseClick(anderes, Qt::LeftButton);
                    ASSERT_TRUE(anderes->hasFocus());
                }
                QCoreApplication::processEvents();
                ASSERT_EQ(boxen.texte.size(), 1u);
                EXPECT_EQ(boxen.texte[0], std::string(fall.meldung) + "\nEs bleibt bei 31.12.2026.");
                EXPECT_EQ(feld->date(), vorher);
                EXPECT_EQ(feld->findChild<QLineEdit*>()->text(), feld->locale().toString(vorher, feld->displayFormat()));
            }
        // A date that exists, its year not typed: the shown year.
        feld->setDate(vorher);
        feld->setFocus();
        TagKlicken(feld);
        QTest::keyClicks(feld, "3011");
        QTest::keyClick(feld, Qt::Key_Tab);
        EXPECT_EQ(feld->date(), QDate(2026, 11, 30));
    }
}

// The long date: typing the day "24" in a month whose weekday names differ in length, then the
// month and the year digit by digit.
TEST_F(Zeitfelder, TheLongDateKeepsItsSectionWhileTheWeekdayChanges) {
    for (const char* name : {"DT_von", "DT_bis", "DT_KRBdate"}) {
        SCOPED_TRACE(name);
        auto* feld = Feld<QDateEdit>(name);
        feld->setDate(QDate(2031, 6, 3));  // Dienstag, 3. Juni 2031
        feld->setFocus();
        const QString text = feld->findChild<QLineEdit*>()->text();
        const int tag = static_cast<int>(text.indexOf(QLatin1String(", 3.")) + 2);
        KlickNachZeichen(feld, tag + 1);
        EXPECT_EQ(Markiert(feld), "3");
        QTest::keyClicks(feld, "24");
        EXPECT_EQ(feld->date(), QDate(2031, 6, 24));
        // The month is selected next: 12, then the year.
        EXPECT_EQ(Markiert(feld), FromQString(feld->locale().monthName(6)));
        QTest::keyClicks(feld, "12");
        EXPECT_EQ(feld->date(), QDate(2031, 12, 24));
        QTest::keyClicks(feld, "2032");
        EXPECT_EQ(feld->date(), QDate(2032, 12, 24));
        // A click on the weekday leads to the day; 31 in a month of 30 days is typed as it is (the
        // field keeps its value meanwhile) and refused when the field is left.
        feld->setDate(QDate(2031, 6, 3));
        KlickNachZeichen(feld, 1);
        QTest::keyClicks(feld, "31");
        EXPECT_EQ(feld->date(), QDate(2031, 6, 3));
        EXPECT_EQ(FromQString(feld->findChild<QLineEdit*>()->text()),
                  "?, 31. " + FromQString(feld->locale().monthName(6)) + " 2031");
        boxen.texte.clear();
        QTest::keyClick(feld, Qt::Key_Tab);
        EXPECT_TRUE(boxen.Gefragt("Den 31.06.2031 gibt es nicht!"));
        EXPECT_EQ(feld->date(), QDate(2031, 6, 3));
    }
}

// Clicks as the window system delivers them, with their times: one that follows another within the
// double-click interval arrives as a double click, as it does on a display (offscreen tests send their
// clicks to the widget, which never makes one). Each click goes to the place just after character
// zeichen; pruefen runs after each.
void SchnellKlicken(QDateTimeEdit* feld, int zeichen, int anzahl, const std::function<void(int)>& pruefen) {
    QLineEdit* zeile = feld->findChild<QLineEdit*>();
    const std::optional<QPoint> ort = zeitfeld_test::OrtNachZeichen(feld, zeichen);
    ASSERT_TRUE(ort.has_value());
    QWindow* fenster = feld->window()->windowHandle();
    const QPointF global = zeile->mapToGlobal(QPointF(*ort));
    const QPointF lokal = fenster->mapFromGlobal(global);
    // Well after every earlier event of the test, then a click each 100 ms.
    int zeit = QTest::lastMouseTimestamp + 10000;
    for (int i = 0; i < anzahl; ++i, zeit += 100) {
        qt_handleMouseEvent(fenster, lokal, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, zeit);
        qt_handleMouseEvent(fenster, lokal, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                            zeit + 20);
        QCoreApplication::processEvents();
        pruefen(i);
    }
    QTest::lastMouseTimestamp = zeit + 10000;
}

// Quick clicks into the day (or the hour), the second of each pair a double click: each selects the
// day, and the field's own section is the day too (a double click just after the day's digits made it
// the month, a third click the whole text); digits typed then give the day.
TEST_F(Zeitfelder, QuickClicksSelectWhatWasClickedEachTime) {
    for (const char* name : {"DT_KRBdate", "DT_von", "DT_KRBZeit"}) {
        SCOPED_TRACE(name);
        auto* feld = FeldAufSeite<QDateTimeEdit>(*f, name);
        const bool datum = feld->displayFormat().startsWith(QLatin1String("dddd"));
        feld->setDateTime(QDateTime(QDate(2026, 12, 31), QTime(12, 34, 56)));
        const QString text = feld->findChild<QLineEdit*>()->text();
        // Just after the day's or the hour's last digit.
        const int zeichen = datum ? static_cast<int>(text.indexOf(QLatin1String(", ")) + 4) : 2;
        SchnellKlicken(feld, zeichen, 6, [&](int i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Markiert(feld), datum ? "31" : "12");
            EXPECT_EQ(feld->currentSection(), datum ? QDateTimeEdit::DaySection : QDateTimeEdit::HourSection);
        });
        QTest::keyClicks(feld, "09");
        QTest::keyClick(feld, Qt::Key_Tab);
        if (datum) {
            EXPECT_EQ(feld->date(), QDate(2026, 12, 9));
        } else {
            EXPECT_EQ(feld->time(), QTime(9, 34, 56));
        }
    }
}

// A paste into a date or time field (Ctrl+V, or the context menu's paste): a whole value as the field
// shows it or in the short form is taken; digits alone are typed; anything else is refused with the
// reason, as a typed digit is, and the field keeps its value.
TEST_F(Zeitfelder, APasteTheFieldCannotTakeSaysWhy) {
    const QDateTime vorher(QDate(2031, 6, 3), QTime(12, 34, 56));
    const struct {
        const char* feld;
        const char* text;
        QDate datum;         // the field's date afterwards (invalid: unchanged)
        QTime zeit;          // the field's time afterwards (invalid: unchanged)
        const char* meldung;  // empty: none
    } faelle[] = {
        {"DT_KRBdate", "29.02.2028", QDate(2028, 2, 29), QTime(), ""},
        {"DT_von", " 2030-01-01 ", QDate(2030, 1, 1), QTime(), ""},
        {"DT_bis", "Mittwoch, 24. Dezember 2031", QDate(2031, 12, 24), QTime(), ""},
        {"DT_KRBdate", "29022028", QDate(2028, 2, 29), QTime(), ""},
        {"DT_KRBZeit", "7:30", QDate(), QTime(7, 30, 0), ""},
        {"DT_Schaltvorgang", "23:59:30", QDate(), QTime(23, 59, 30), ""},
        {"DT_KRBdate", "31.02.2027", QDate(), QTime(), "Den 31.02.2027 gibt es nicht!\nEs bleibt bei 03.06.2031."},
        {"DT_von", "morgen", QDate(), QTime(),
         "\"morgen\" ist kein Datum, das dieses Feld \xFC" "bernehmen kann (TT.MM.JJJJ)!\nEs bleibt bei 03.06.2031."},
        {"DT_KRBZeit", "25:00", QDate(), QTime(),
         "\"25:00\" ist keine Uhrzeit, die dieses Feld \xFC" "bernehmen kann (hh:mm:ss)!\nEs bleibt bei 12:34:56."},
        {"DT_Schaltvorgang", "2500", QDate(), QTime(),
         "\"25\" ist keine g\xFCltige Stunde (00 bis 23)!\nEs bleibt bei 12:34:56."},
    };
    for (const auto& fall : faelle) {
        for (const bool menue : {false, true}) {
            SCOPED_TRACE(std::string(fall.feld) + " \"" + fall.text + "\"" + (menue ? " context menu" : " Ctrl+V"));
            auto* feld = FeldAufSeite<QDateTimeEdit>(*f, fall.feld);
            feld->setDateTime(vorher);
            feld->setFocus();
            if (feld->displayFormat().startsWith(QLatin1String("dddd"))) TagKlicken(feld);
            else KlickNachZeichen(feld, 1);
            QApplication::clipboard()->setText(QString::fromLatin1(fall.text));
            boxen.texte.clear();
            if (menue) {
                // The field's own context menu, its paste chosen.
                bool gefunden = false;
                QTimer::singleShot(0, [&] {
                    if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                        for (QAction* a : m->actions())
                            if (a->text().section(QLatin1Char('\t'), 0, 0) == QCoreApplication::translate("QLineEdit", "&Paste")) {
                                gefunden = true;
                                a->trigger();
                            }
                        m->close();
                    }
                });
                QLineEdit* zeile = feld->findChild<QLineEdit*>();
                QContextMenuEvent ereignis(QContextMenuEvent::Mouse, zeile->rect().center(),
                                           zeile->mapToGlobal(zeile->rect().center()));
                QCoreApplication::sendEvent(feld, &ereignis);
                EXPECT_TRUE(gefunden);
            } else {
                QTest::keyClick(feld, Qt::Key_V, Qt::ControlModifier);
            }
            QTest::keyClick(feld, Qt::Key_Tab);
            QCoreApplication::processEvents();
            if (*fall.meldung == '\0') {
                EXPECT_TRUE(boxen.texte.empty()) << boxen.texte.front();
            } else {
                EXPECT_EQ(boxen.texte, std::vector<std::string>{fall.meldung});
            }
            if (feld->displayFormat().startsWith(QLatin1String("dddd"))) {
                EXPECT_EQ(feld->date(), fall.datum.isValid() ? fall.datum : vorher.date());
            } else {
                EXPECT_EQ(feld->time(), fall.zeit.isValid() ? fall.zeit : vorher.time());
            }
        }
    }
}

TEST_F(Zeitfelder, ATimeTypedIntoTheHourReachesTheSavedCsv) {
    gruppen_test::KanaeleSetzen(Konfiguration, {gruppen_test::Kanal(20, 0, 1, "Flur")});
    gruppen_test::GruppeAnhaengen(Konfiguration, "Licht", {1});
    krbsw_test::TempDir ordner;
    Einstellungen.filename = (ordner.path() / "anlage.CSV").string();
    f->B_SchaltvorgangClick(f->B_Schaltvorgang);
    QTest::keyClicks(f->E_Schaltvorgang, "Morgens");
    KlickNachZeichen(f->DT_Schaltvorgang, 1);
    QTest::keyClicks(f->DT_Schaltvorgang, "0730");
    QListWidget* gruppen = f->LB_defGruppen;
    QTest::mouseClick(gruppen->viewport(), Qt::LeftButton, {}, gruppen->visualItemRect(gruppen->item(0)).center());
    QTest::mouseClick(f->B_GruppeUebernehmen, Qt::LeftButton);
    QTest::mouseClick(f->B_SchaltvorgangAblegen, Qt::LeftButton);
    ASSERT_EQ(Konfiguration.Schaltvorgaenge.anzahl(), 1u);
    ASSERT_TRUE(f->M_SpeichernClick());
    std::ifstream datei(Einstellungen.filename, std::ios::binary);
    std::stringstream inhalt;
    inhalt << datei.rdbuf();
    const std::string csv = inhalt.str();
    const std::size_t zeile = csv.find("Morgens");
    ASSERT_NE(zeile, std::string::npos) << csv;
    EXPECT_NE(csv.substr(zeile, csv.find('\n', zeile) - zeile).find("07:30:00"), std::string::npos) << csv;
}

class EnglischeZeitfelder : public Zeitfelder {
protected:
    EnglischeZeitfelder() : Zeitfelder("/LANGUAGE:ENGLISH") {}
};

TEST_F(EnglischeZeitfelder, TheLongDateInEnglish) {
    auto* feld = Feld<QDateEdit>("DT_von");
    feld->setDate(QDate(2031, 6, 3));  // Tuesday, 3. June 2031
    feld->setFocus();
    const QString text = feld->findChild<QLineEdit*>()->text();
    ASSERT_TRUE(text.startsWith(QLatin1String("Tuesday"))) << FromQString(text);
    KlickNachZeichen(feld, static_cast<int>(text.indexOf(QLatin1String(", 3.")) + 3));
    QTest::keyClicks(feld, "2811");
    EXPECT_EQ(feld->date(), QDate(2031, 11, 28));
}

}  // namespace
