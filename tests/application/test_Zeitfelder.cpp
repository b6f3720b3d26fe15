// The time and date fields of the main window, clicked into and typed as a new user does: a click
// into a section selects it, digits typed one by one give the time or date, and a long date whose
// weekday changes its length while it is typed keeps its section.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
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

namespace {

using hauptfenster_test::TFensterTest;

// A click into the field's text just after character zeichen (0: before the first one).
void KlickNachZeichen(QDateTimeEdit* feld, int zeichen) {
    QLineEdit* zeile = feld->findChild<QLineEdit*>();
    ASSERT_NE(zeile, nullptr);
    for (int x = 0; x < zeile->width(); ++x) {
        const QPoint ort(x, zeile->height() / 2);
        if (zeile->cursorPositionAt(ort) == zeichen) {
            QTest::mouseClick(zeile, Qt::LeftButton, {}, ort);
            return;
        }
    }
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

// Digits that would make an impossible time or date are refused one by one: the field keeps the
// value the digits before gave, its section stays selected, and each refusal is signalled.
TEST_F(Zeitfelder, ADigitThatMakesNoTimeOrDateIsRefused) {
    int signale = 0;
    ZeitfeldAblehnungSetzen([&] { ++signale; });
    const struct {
        const char* feld;
        QDateTime vorher;
        int zeichen;  // clicked after this character; -1 the day of a date
        const char* getippt;
        QDateTime nachher;
        int abgelehnt;
    } faelle[] = {
        // 12:00:00, "2500" into the hour: the 5 cannot follow the 2; "00" then makes 20 o'clock.
        {"DT_Schaltvorgang", QDateTime(QDate(2000, 1, 1), QTime(12, 0)), 1, "2500", QDateTime(QDate(2000, 1, 1), QTime(20, 0)), 1},
        {"DT_KRBZeit", QDateTime(QDate(2000, 1, 1), QTime(12, 0)), 1, "99", QDateTime(QDate(2000, 1, 1), QTime(9, 0)), 1},
        {"DT_Schaltvorgang", QDateTime(QDate(2000, 1, 1), QTime(9, 0)), 4, "75", QDateTime(QDate(2000, 1, 1), QTime(9, 7)), 1},
        // Dates, typed from the day on: no 31st of February, of June, no 29th of February 2033.
        {"DT_von", QDateTime(QDate(2030, 12, 31), QTime()), -1, "3102", QDateTime(QDate(2030, 12, 31), QTime()), 1},
        {"DT_bis", QDateTime(QDate(2031, 6, 3), QTime()), -1, "31", QDateTime(QDate(2031, 6, 3), QTime()), 1},
        {"DT_KRBdate", QDateTime(QDate(2032, 2, 29), QTime()), -1, "29022033", QDateTime(QDate(2032, 2, 29), QTime()), 1},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(std::string(fall.feld) + " " + fall.getippt);
        auto* feld = Feld<QDateTimeEdit>(fall.feld);
        feld->setDateTime(fall.vorher);
        feld->setFocus();
        const QString text = feld->findChild<QLineEdit*>()->text();
        // -1: within the day, after ", ".
        KlickNachZeichen(feld, fall.zeichen >= 0 ? fall.zeichen : static_cast<int>(text.indexOf(QLatin1String(", ")) + 3));
        signale = 0;
        QTest::keyClicks(feld, fall.getippt);
        if (feld->displayFormat().startsWith(QLatin1String("dddd"))) EXPECT_EQ(feld->date(), fall.nachher.date());
        else EXPECT_EQ(feld->time(), fall.nachher.time());
        EXPECT_EQ(signale, fall.abgelehnt);
    }
    ZeitfeldAblehnungSetzen({});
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
        // A click on the weekday leads to the day; 31 in a month of 30 days keeps the 3.
        feld->setDate(QDate(2031, 6, 3));
        KlickNachZeichen(feld, 1);
        QTest::keyClicks(feld, "31");
        EXPECT_EQ(feld->date(), QDate(2031, 6, 3));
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
