// The week-program and exception-day pages of the main window offscreen: entering the pages by
// button and menu, assignments by button, drop and letter, the keys that store, the grid and the
// save-changes question.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QMimeData>
#include <QTableWidget>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "../foundation/gui_app.h"
#include "Ausnahmeseite.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Kommandozeile.h"
#include "KommandozeileAuswerten.h"
#include "Modal.h"
#include "Programmeinstellungen.h"
#include "Seitenhilfen.h"
#include "Wochenprogrammseite.h"
#include "clock.h"
#include "gruppen_test_support.h"
#include "hauptfenster_test_support.h"
#include "obj_msgdlg.h"
#include "qt_text.h"
#include "registry.h"
#include "zeitfeld_test_support.h"

namespace {

using namespace gruppen_test;

int Zeile(const QListWidget* liste, const std::string& text) {
    for (int i = 0; i < liste->count(); ++i)
        if (FromQString(liste->item(i)->text()) == text) return i;
    return -1;
}
double Datum(int j, unsigned m, unsigned t) { return static_cast<double>(platform::DaysFromCivil(j, m, t)); }
std::string Text(const QLineEdit* e) { return FromQString(e->text()); }
std::string Zelle(const QTableWidget* g, int z, int s) { return FromQString(g->item(z, s)->text()); }

class Planseitenfenster : public hauptfenster_test::TFensterTest {
protected:
    using TFensterTest::TFensterTest;
    // One operation, day programs "Werktag", "Feiertag", "Urlaub".
    void Bestuecken() {
        SchaltvorgangAnhaengen(Konfiguration, "Morgen", Uhr(6, 0), {});
        for (const char* n : {"Werktag", "Feiertag", "Urlaub"}) TagesprogrammAnhaengen(Konfiguration, n, {1});
    }
    // Ranges from the 1st to the 10th and from the 12th to the 20th of May 2031; the range from the
    // 8th to the 14th added through the page overlaps both: the message shown.
    std::string Ueberlappung() {
        Bestuecken();
        Ausnahme(Datum(2031, 5, 1), Datum(2031, 5, 10), 1, "Mai");
        Ausnahme(Datum(2031, 5, 12), Datum(2031, 5, 20), 2, "Pfingsten");
        f->show();
        f->B_AusnahmenClick(f->B_Ausnahmen);
        Felder(Datum(2031, 5, 8), Datum(2031, 5, 14), 3, "lang");
        QTest::mouseClick(f->B_AusnahmeUebernehmen, Qt::LeftButton);
        return boxen.texte.empty() ? std::string() : boxen.texte.back();
    }
    void Ausnahme(double von, double bis, uint16_t tp, const char* text) {
        AusnahmeAnhaengen(Konfiguration, von, bis, tp, text);
    }
    uint16_t Tag(int wochentag) const {
        return Konfiguration.Wochenprogramme.nr(1).Tagesprogramme[wochentag - 1].get();
    }
    void EinKlickWaehltDenTagUnterDemZeiger();
    void EinKlickAufDenPunktNachDemTag();
    // The exception page of the window shown and active, with the day programs of Bestuecken.
    void AusnahmenImAktivenFenster() {
        Bestuecken();
        f->show();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
        f->B_AusnahmenClick(f->B_Ausnahmen);
    }
    void Felder(double von, double bis, int tp, const char* text) {
        f->DT_bis->setDate(QDate(9999, 12, 31));
        f->DT_von->setDate(QDate(1899, 12, 30).addDays(static_cast<qint64>(von)));
        f->DT_bis->setDate(QDate(1899, 12, 30).addDays(static_cast<qint64>(bis)));
        f->CB_Tagesprogramme->setCurrentIndex(tp);
        f->E_Erlaeuterung->setText(ToQString(text));
        f->Ausnahmeseite().Erlaeuterung = text;
    }
};

// ---------------------------------------------------------------------------------------------------
// Week program

TEST_F(Planseitenfenster, WithoutDayProgramsTheWeekAndExceptionButtonsLeadToTheDayProgramPage) {
    SchaltvorgangAnhaengen(Konfiguration, "Morgen", Uhr(6, 0), {});
    QTest::mouseClick(f->B_Wochenprogramm, Qt::LeftButton);
    EXPECT_TRUE(boxen.Gefragt("Es sind noch keine Tagesprogramme definiert!"));
    EXPECT_EQ(f->Seiten->currentWidget(), f->Tagesprogramm);
    EXPECT_TRUE(f->B_Tagesprogramm->isChecked());
    KonfigurationLeeren(Konfiguration, true);
    boxen.texte.clear();
    f->M_Ausnahmentagebestimmen->trigger();
    EXPECT_TRUE(boxen.Gefragt("Es sind noch keine Tagesprogramme definiert!"));
    EXPECT_TRUE(boxen.Gefragt("Es sind noch keine Schaltvorg\xE4nge definiert!"));
    EXPECT_EQ(f->Seiten->currentWidget(), f->Schaltvorgang);
}

TEST_F(Planseitenfenster, TheWeekPageAssignsByButtonDropLetterAndDelete) {
    Bestuecken();
    Konfiguration.Wochenprogramme.Anzahl = 3;
    Konfiguration.Wochenprogramme.nr(2).Tagesprogramme[0] = 3;
    auto vorher = std::make_unique<TKonfiguration>(Konfiguration);
    f->M_Wochenprogrammdefinieren->trigger();
    EXPECT_EQ(f->Seiten->currentWidget(), f->Wochenprogramm);
    EXPECT_TRUE(f->B_Wochenprogramm->isChecked());
    EXPECT_EQ(std::memcmp(vorher.get(), &Konfiguration, sizeof Konfiguration), 0);
    ASSERT_EQ(f->LB_Tagesprog2->count(), 4);
    EXPECT_EQ(FromQString(f->LB_Tagesprog2->item(0)->text()), "_Keine Schalthandlungen_");
    EXPECT_EQ(FromQString(f->LB_Tagesprog2->item(1)->text()), "Feiertag");
    EXPECT_EQ(Text(f->E_Montag), "_Keine Schalthandlungen_");
    EXPECT_TRUE(f->E_Montag->isReadOnly());
    EXPECT_EQ(f->B_Samstag->property("Tag").toInt(), 7);

    f->LB_Tagesprog2->setCurrentRow(Zeile(f->LB_Tagesprog2, "Werktag"));
    QTest::mouseClick(f->B_Montag, Qt::LeftButton);
    EXPECT_EQ(Text(f->E_Montag), "Werktag");
    EXPECT_EQ(Tag(2), 1);
    // A drop from the list onto Friday; a drop of anything else does nothing.
    f->LB_Tagesprog2->setCurrentRow(Zeile(f->LB_Tagesprog2, "Urlaub"));
    QMimeData daten;
    daten.setText("Fremd");
    QDragEnterEvent ueber(QPoint(5, 5), Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f->E_Freitag, &ueber);
    EXPECT_TRUE(ueber.isAccepted());
    QDropEvent fremd(QPointF(5, 5), Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f->E_Freitag, &fremd);
    EXPECT_EQ(Text(f->E_Freitag), "_Keine Schalthandlungen_");
    EXPECT_EQ(Tag(6), 0);
    f->E_TagDragDrop(f->E_Freitag, f->LB_Tagesprog2);
    EXPECT_EQ(Text(f->E_Freitag), "Urlaub");
    EXPECT_EQ(Tag(6), 3);
    // Letters: "N" in the list is Thursday, "s" in an edit Sunday; "X" is swallowed.
    QTest::keyClick(f->LB_Tagesprog2, Qt::Key_N);
    EXPECT_EQ(Text(f->E_Donnerstag), "Urlaub");
    QTest::keyClick(f->E_Montag, Qt::Key_S);
    EXPECT_EQ(Text(f->E_Sonntag), "Urlaub");
    EXPECT_EQ(Text(f->E_Montag), "Werktag");
    QTest::keyClick(f->E_Montag, Qt::Key_X);
    EXPECT_EQ(Text(f->E_Montag), "Werktag");
    EXPECT_EQ(f->LB_Tagesprog2->currentRow(), Zeile(f->LB_Tagesprog2, "Urlaub"));
    QTest::keyClick(f->E_Freitag, Qt::Key_Delete);
    EXPECT_EQ(Text(f->E_Freitag), "_Keine Schalthandlungen_");
    EXPECT_EQ(Tag(6), 0);
    // Only week program 1 changed.
    EXPECT_EQ(Konfiguration.Wochenprogramme.anzahl(), 3u);
    EXPECT_EQ(std::memcmp(&vorher->Wochenprogramme.Eintraege[1], &Konfiguration.Wochenprogramme.Eintraege[1],
                          3 * sizeof(TWochenprogramm)),
              0);
    // The labels' accelerators lead to their edits.
    const auto* label = f->findChild<QLabel*>("L_Donnerstag");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->buddy(), f->E_Donnerstag);
}

// The letters of the menu bar belong to the menus alone: no control of any page takes one as its
// mnemonic, and Alt with a menu's letter on the week-program page opens that menu, not a weekday.
// The weekday labels keep the letters typed on the page marked.
void MenueBuchstabenGehoerenDenMenues(TForm1& f, Qt::Key taste, QMenu* menue, QLineEdit* tag, QLabel* label,
                                      const std::string& markiert) {
    QString menues;
    for (const QAction* a : f.MainMenu->actions()) menues += Mnemonik(a->text());
    for (int i = 0; i < f.Seiten->count(); ++i)
        for (QWidget* w : f.Seiten->widget(i)->findChildren<QWidget*>()) {
            QString text;
            if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
            else if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
            else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) text = l->text();
            const QChar c = Mnemonik(text);
            EXPECT_TRUE(c.isNull() || !menues.contains(c)) << w->objectName().toStdString() << " " << FromQString(text);
        }
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.B_WochenprogrammClick(f.B_Wochenprogramm);
    f.LB_Tagesprog2->setFocus();
    QTest::keyClick(f.LB_Tagesprog2, taste, Qt::AltModifier);
    EXPECT_EQ(f.MainMenu->activeAction(), menue->menuAction());
    EXPECT_FALSE(tag->hasFocus());
    menue->close();
    EXPECT_EQ(FromQString(label->text()), markiert);
    EXPECT_EQ(label->buddy(), nullptr);
}

TEST_F(Planseitenfenster, AltWithTheLetterOfDateiOpensTheMenuOnTheWeekPage) {
    Bestuecken();
    MenueBuchstabenGehoerenDenMenues(*f, Qt::Key_D, f->M_Datei, f->E_Dienstag, f->findChild<QLabel*>("L_Dienstag"),
                                     "<b>D</b>ienstag");
}

// ---------------------------------------------------------------------------------------------------
// Exception days

TEST_F(Planseitenfenster, TheExceptionPageShowsTheSortedTableInLongDates) {
    Bestuecken();
    Ausnahme(Datum(2030, 12, 24), Datum(2030, 12, 26), 2, "Weihnachten");
    Ausnahme(Datum(2030, 5, 1), Datum(2030, 5, 1), 0, "Maifeiertag");
    QTest::mouseClick(f->B_Ausnahmen, Qt::LeftButton);
    EXPECT_EQ(f->Seiten->currentWidget(), f->Ausnahmen);
    EXPECT_EQ(f->SG_Ausnahmen->rowCount(), 365);
    EXPECT_GE(f->SG_Ausnahmen->columnWidth(0), 138);
    EXPECT_GE(f->SG_Ausnahmen->columnWidth(0), f->SG_Ausnahmen->fontMetrics().horizontalAdvance(
                                                   "Donnerstag, 26. Dezember 2030"));
    EXPECT_EQ(f->E_Erlaeuterung->maxLength(), 30);
    EXPECT_EQ(Zelle(f->SG_Ausnahmen, 0, 0), "Mittwoch, 1. Mai 2030");
    EXPECT_EQ(Zelle(f->SG_Ausnahmen, 0, 2), "_Keine Schalthandlungen_");
    EXPECT_EQ(Zelle(f->SG_Ausnahmen, 1, 1), "Donnerstag, 26. Dezember 2030");
    EXPECT_EQ(Zelle(f->SG_Ausnahmen, 1, 2), "Feiertag");
    EXPECT_EQ(Zelle(f->SG_Ausnahmen, 2, 0), "");
    // Range 1 is in the fields, the picker in the long date format.
    EXPECT_EQ(Text(f->E_Erlaeuterung), "Maifeiertag");
    EXPECT_EQ(FromQString(f->DT_von->text()), "Mittwoch, 1. Mai 2030");
    EXPECT_EQ(f->CB_Tagesprogramme->currentIndex(), 0);
    EXPECT_FALSE(AusnahmeGeaendert);
    f->Timer1Timer();
    EXPECT_EQ(FromQString(f->L_AnzahlAusnahmen->text()), "2 von 365 belegt");
}

TEST_F(Planseitenfenster, TheMachineLocaleChangesNoDate) {
    const QLocale vorher;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    f.reset();
    f = hauptfenster_test::Starten();
    QLocale::setDefault(vorher);
    Bestuecken();
    Ausnahme(Datum(2030, 3, 4), Datum(2030, 3, 4), 1, "M\xE4rz");
    f->B_AusnahmenClick(f->B_Ausnahmen);
    EXPECT_EQ(Zelle(f->SG_Ausnahmen, 0, 0), "Montag, 4. M\xE4rz 2030");
    EXPECT_EQ(FromQString(f->DT_bis->text()), "Montag, 4. M\xE4rz 2030");
}

TEST_F(Planseitenfenster, ADamagedDateShowsAsThePickersLimit) {
    Bestuecken();
    Ausnahme(1e300, 1e300, 1, "kaputt");
    f->B_AusnahmenClick(f->B_Ausnahmen);
    EXPECT_EQ(f->DT_von->date(), QDate(9999, 12, 31));
    EXPECT_EQ(Zelle(f->SG_Ausnahmen, 0, 3), "kaputt");
}

TEST_F(Planseitenfenster, EnterAddsAndCtrlEnterOverwritesInEachInputControl) {
    Bestuecken();
    f->show();
    f->B_AusnahmenClick(f->B_Ausnahmen);
    QWidget* felder[] = {f->DT_von, f->DT_bis, f->CB_Tagesprogramme, f->E_Erlaeuterung};
    double tag = Datum(2031, 1, 1);
    int n = 0;
    for (QWidget* w : felder) {
        Felder(tag, tag + 1, 1, "neu");
        tag += 10;
        QTest::keyClick(w, Qt::Key_Return);
        ++n;
        EXPECT_EQ(Konfiguration.Ausnahmetage.anzahl(), static_cast<std::size_t>(n)) << w->objectName().toStdString();
    }
    for (QWidget* w : felder) {
        f->SG_Ausnahmen->setCurrentCell(2, 0);
        Felder(Datum(2031, 1, 21), Datum(2031, 1, 23), 2, w->objectName().toUtf8().constData());
        QTest::keyClick(w, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(Konfiguration.Ausnahmetage.anzahl(), 4u);
        EXPECT_EQ(Konfiguration.Ausnahmetage.nr(3).Text.str(), w->objectName().toStdString());
        EXPECT_EQ(Konfiguration.Ausnahmetage.nr(3).Tagesprogramm.get(), 2);
    }
}

TEST_F(Planseitenfenster, ARefusedStoreKeepsTheTypedFields) {
    Bestuecken();
    Ausnahme(Datum(2031, 5, 1), Datum(2031, 5, 10), 1, "Mai");
    Ausnahme(Datum(2031, 6, 1), Datum(2031, 6, 1), 1, "Juni");
    f->B_AusnahmenClick(f->B_Ausnahmen);
    f->SG_Ausnahmen->setCurrentCell(1, 0);
    EXPECT_EQ(Text(f->E_Erlaeuterung), "Juni");
    Felder(Datum(2031, 5, 3), Datum(2031, 5, 4), 2, "ueberlappt");
    f->E_Erlaeuterung->setFocus();
    f->B_AusnahmeUebernehmen->click();
    EXPECT_TRUE(boxen.Gefragt("-Mai vom 01.05.2031 bis 10.05.2031: Werktag")) << ::testing::PrintToString(boxen.texte);
    EXPECT_EQ(Text(f->E_Erlaeuterung), "ueberlappt");
    EXPECT_EQ(f->DT_von->date(), QDate(2031, 5, 3));
    EXPECT_EQ(f->CB_Tagesprogramme->currentIndex(), 2);
    EXPECT_TRUE(AusnahmeGeaendert);
    EXPECT_EQ(Konfiguration.Ausnahmetage.anzahl(), 2u);
    // An earlier to date moves the from date down with it.
    f->DT_bis->setDate(QDate(2031, 4, 1));
    EXPECT_EQ(f->DT_von->date(), QDate(2031, 4, 1));
    f->DT_von->setDate(QDate(2031, 4, 5));
    EXPECT_EQ(f->DT_bis->date(), QDate(2031, 4, 5));
}

TEST_F(Planseitenfenster, AGridClickWithEditedFieldsAsks) {
    Bestuecken();
    Ausnahme(Datum(2031, 5, 1), Datum(2031, 5, 10), 1, "Mai");
    Ausnahme(Datum(2031, 6, 1), Datum(2031, 6, 1), 1, "Juni");
    f->B_AusnahmenClick(f->B_Ausnahmen);
    f->E_Erlaeuterung->setFocus();
    QTest::keyClicks(f->E_Erlaeuterung, "x");
    EXPECT_TRUE(AusnahmeGeaendert);
    boxen.antworten = {MsgDlgKnopf::Yes};
    f->SG_Ausnahmen->setCurrentCell(1, 0);
    EXPECT_TRUE(boxen.Gefragt("Wollen Sie den ge\xE4nderten Ausnahmebereich ablegen?"));
    EXPECT_EQ(Text(f->E_Erlaeuterung), "Maix");
    EXPECT_EQ(f->SG_Ausnahmen->currentRow(), 0);
    boxen.antworten = {MsgDlgKnopf::No};
    f->SG_Ausnahmen->setCurrentCell(1, 0);
    EXPECT_EQ(Text(f->E_Erlaeuterung), "Juni");
    EXPECT_FALSE(AusnahmeGeaendert);
    // Leaving the page with edited fields: Yes stays.
    QTest::keyClicks(f->E_Erlaeuterung, "y");
    boxen.texte.clear();
    boxen.antworten = {MsgDlgKnopf::Yes};
    QTest::mouseClick(f->B_Wochenprogramm, Qt::LeftButton);
    EXPECT_TRUE(boxen.Gefragt("Benutzen Sie dann die Tasten"));
    EXPECT_EQ(f->Seiten->currentWidget(), f->Ausnahmen);
    EXPECT_TRUE(f->B_Ausnahmen->isChecked());
    EXPECT_FALSE(f->B_Wochenprogramm->isChecked());
    boxen.antworten = {MsgDlgKnopf::No};
    QTest::mouseClick(f->B_Wochenprogramm, Qt::LeftButton);
    EXPECT_EQ(f->Seiten->currentWidget(), f->Wochenprogramm);
}

TEST_F(Planseitenfenster, AFullGridShowsItsLastRangeAndRemovesByRow) {
    Bestuecken();
    const double d = Datum(2032, 1, 1);
    for (int i = 0; i < 365; ++i) Ausnahme(d + i, d + i, 1, "t");
    Konfiguration.Ausnahmetage.nr(365).Tagesprogramm = 999;
    f->B_AusnahmenClick(f->B_Ausnahmen);
    EXPECT_EQ(Zelle(f->SG_Ausnahmen, 364, 0), "Donnerstag, 30. Dezember 2032");
    EXPECT_EQ(Zelle(f->SG_Ausnahmen, 364, 2), "");
    f->SG_Ausnahmen->setCurrentCell(364, 0);
    QTest::keyClick(f->SG_Ausnahmen, Qt::Key_Delete);
    EXPECT_EQ(Konfiguration.Ausnahmetage.anzahl(), 364u);
    EXPECT_EQ(Zelle(f->SG_Ausnahmen, 364, 0), "");
}

// "Markierter Eintrag entfernen": the fields show the range marked after it, so that "Als neuer
// Eintrag übernehmen" brings nothing of the removed range back; the last one removed empties them.
TEST_F(Planseitenfenster, AfterARemovalTheFieldsShowTheMarkedRange) {
    Bestuecken();
    Ausnahme(Datum(2031, 5, 1), Datum(2031, 5, 10), 1, "Mai");
    Ausnahme(Datum(2031, 6, 1), Datum(2031, 6, 1), 2, "Juni");
    f->show();
    QTest::mouseClick(f->B_Ausnahmen, Qt::LeftButton);
    QTest::mouseClick(f->SG_Ausnahmen->viewport(), Qt::LeftButton, {},
                      f->SG_Ausnahmen->visualItemRect(f->SG_Ausnahmen->item(0, 0)).center());
    ASSERT_EQ(Text(f->E_Erlaeuterung), "Mai");
    QTest::mouseClick(f->B_EintragEntfernen, Qt::LeftButton);
    ASSERT_EQ(Konfiguration.Ausnahmetage.anzahl(), 1u);
    EXPECT_EQ(Text(f->E_Erlaeuterung), "Juni");
    EXPECT_EQ(f->DT_von->date(), QDate(2031, 6, 1));
    EXPECT_EQ(f->DT_bis->date(), QDate(2031, 6, 1));
    EXPECT_EQ(FromQString(f->CB_Tagesprogramme->currentText()), "Feiertag");
    EXPECT_EQ(f->SG_Ausnahmen->currentRow(), 0);
    // Taken as a new range it is the marked one again: refused as existing, nothing comes back.
    boxen.texte.clear();
    QTest::mouseClick(f->B_AusnahmeUebernehmen, Qt::LeftButton);
    EXPECT_TRUE(boxen.Gefragt("Dieser Zeitbereich existiert schon!"));
    ASSERT_EQ(Konfiguration.Ausnahmetage.anzahl(), 1u);
    // The last range removed: the fields are empty and a store has no day program.
    QTest::mouseClick(f->B_EintragEntfernen, Qt::LeftButton);
    EXPECT_EQ(Konfiguration.Ausnahmetage.anzahl(), 0u);
    EXPECT_EQ(Text(f->E_Erlaeuterung), "");
    EXPECT_EQ(f->CB_Tagesprogramme->currentIndex(), -1);
    boxen.texte.clear();
    QTest::mouseClick(f->B_AusnahmeUebernehmen, Qt::LeftButton);
    EXPECT_TRUE(boxen.Gefragt("Es wurde kein Tagesprogramm ausgew\xE4hlt!"));
    EXPECT_EQ(Konfiguration.Ausnahmetage.anzahl(), 0u);
}

// A picker clicked into its day, month or year as the user does, then digits typed one by one.
void DatumTippen(QDateEdit* feld, const char* tag, const char* monat, const char* jahr) {
    feld->setFocus();
    QLineEdit* zeile = feld->findChild<QLineEdit*>();
    const auto klick = [&](int zeichen) {
        if (!zeitfeld_test::KlickNachZeichen(feld, zeichen)) ADD_FAILURE() << "no place for character " << zeichen;
    };
    // "dddd, d. MMMM yyyy": the day after ", ", the month after ". ", the year last.
    klick(static_cast<int>(zeile->text().indexOf(QLatin1String(", ")) + 3));
    QTest::keyClicks(feld, tag);
    klick(static_cast<int>(zeile->text().indexOf(QLatin1String(". ")) + 3));
    QTest::keyClicks(feld, monat);
    klick(static_cast<int>(zeile->text().size()) - 1);
    QTest::keyClicks(feld, jahr);
}

// The day of a picker clicked where it stands when the click comes (the picker without the focus),
// then digits typed one by one.
void TagKlickenUndTippen(QDateEdit* feld, const char* ziffern) {
    const QLineEdit* zeile = feld->findChild<QLineEdit*>();
    zeitfeld_test::KlickNachZeichen(feld, static_cast<int>(zeile->text().indexOf(QLatin1String(", ")) + 3));
    QTest::keyClicks(feld, ziffern);
}

// Both dates typed digit by digit, left to right, across a year end: no digit typed into one date
// changes the other, and the range stored is the one typed.
TEST_F(Planseitenfenster, DatesTypedAcrossAYearEndStayAsTyped) {
    ASSERT_NO_FATAL_FAILURE(AusnahmenImAktivenFenster());
    const struct {
        QDate von, bis;           // the pickers before
        const char* feld;         // the picker typed into
        const char *tag, *monat, *jahr;
        QDate vonDanach, bisDanach;
    } faelle[] = {
        {QDate(2030, 12, 31), QDate(2030, 12, 31), "DT_bis", "01", "01", "2031", QDate(2030, 12, 31), QDate(2031, 1, 1)},
        {QDate(2031, 1, 1), QDate(2031, 1, 5), "DT_von", "31", "12", "2030", QDate(2030, 12, 31), QDate(2031, 1, 5)},
        {QDate(2030, 12, 24), QDate(2030, 12, 24), "DT_bis", "26", "12", "2030", QDate(2030, 12, 24), QDate(2030, 12, 26)},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.feld + (" " + fall.vonDanach.toString(Qt::ISODate).toStdString()));
        f->DT_von->setDate(fall.von);
        f->DT_bis->setDate(fall.bis);
        auto* feld = f->findChild<QDateEdit*>(fall.feld);
        auto* andere = feld == f->DT_von ? f->DT_bis : f->DT_von;
        const QDate anderesDatum = andere->date();
        std::vector<QDate> gesehen;
        const QMetaObject::Connection beobachter =
            QObject::connect(andere, &QDateEdit::dateChanged, [&](QDate d) { gesehen.push_back(d); });
        DatumTippen(feld, fall.tag, fall.monat, fall.jahr);
        QObject::disconnect(beobachter);
        EXPECT_TRUE(gesehen.empty()) << gesehen.front().toString(Qt::ISODate).toStdString();
        EXPECT_EQ(andere->date(), anderesDatum);
        EXPECT_EQ(f->DT_von->date(), fall.vonDanach);
        EXPECT_EQ(f->DT_bis->date(), fall.bisDanach);
    }
    // The first range stored through the button: two days, not a year.
    Felder(Datum(2030, 12, 31), Datum(2030, 12, 31), 1, "Silvester");
    DatumTippen(f->DT_bis, "01", "01", "2031");
    QTest::mouseClick(f->B_AusnahmeUebernehmen, Qt::LeftButton);
    ASSERT_EQ(Konfiguration.Ausnahmetage.anzahl(), 1u);
    EXPECT_EQ(Konfiguration.Ausnahmetage.nr(1).ErsterTag.get(), Datum(2030, 12, 31));
    EXPECT_EQ(Konfiguration.Ausnahmetage.nr(1).LetzterTag.get(), Datum(2031, 1, 1));
}

// A leap-day range typed day first into both pickers, digit after digit as the pickers show the
// date, from pickers showing other dates, is stored exactly as typed. A date that does not exist
// typed before Enter or the button stores nothing and says why.
TEST_F(Planseitenfenster, ALeapDayRangeTypedDayFirstIsStoredAsTyped) {
    ASSERT_NO_FATAL_FAILURE(AusnahmenImAktivenFenster());
    const auto tippen = TagKlickenUndTippen;
    for (const QDate& vorher : {QDate(2027, 2, 28), QDate(2026, 12, 31), QDate(2027, 4, 30), QDate(2028, 3, 31)}) {
        SCOPED_TRACE(vorher.toString(Qt::ISODate).toStdString());
        Konfiguration.Ausnahmetage.Anzahl = 0;
        f->AusnahmenAnzeigen(false);
        Felder(Datum(2030, 1, 1), Datum(2030, 1, 1), 2, "Schalttag");
        f->DT_von->setDate(vorher);
        f->DT_bis->setDate(vorher);
        tippen(f->DT_von, "29022028");
        tippen(f->DT_bis, "01032028");
        QTest::keyClick(f->DT_bis, Qt::Key_Return);
        ASSERT_EQ(Konfiguration.Ausnahmetage.anzahl(), 1u);
        EXPECT_EQ(Konfiguration.Ausnahmetage.nr(1).ErsterTag.get(), Datum(2028, 2, 29));
        EXPECT_EQ(Konfiguration.Ausnahmetage.nr(1).LetzterTag.get(), Datum(2028, 3, 1));
    }
    // 31.02. typed into the to date: Enter and the button store nothing.
    Konfiguration.Ausnahmetage.Anzahl = 0;
    f->AusnahmenAnzeigen(false);
    Felder(Datum(2028, 2, 1), Datum(2028, 2, 10), 2, "Februar");
    for (const bool knopf : {false, true}) {
        boxen.texte.clear();
        tippen(f->DT_bis, "31022028");
        if (knopf) f->B_AusnahmeUebernehmen->click();
        else QTest::keyClick(f->DT_bis, Qt::Key_Return);
        EXPECT_TRUE(boxen.Gefragt("Den 31.02.2028 gibt es nicht!"));
        EXPECT_EQ(Konfiguration.Ausnahmetage.anzahl(), 0u);
        EXPECT_EQ(f->DT_bis->date(), QDate(2028, 2, 10));
    }
}

// The from date typed later than the shown to date, then a click into the to date's day: the click
// finishes the from date, which the to date follows, so the to date shows another text under the
// pointer while the click is on its way. The click selects the day that was under the pointer when
// the user pressed, a double and a triple click too (each of their presses), and the to date typed
// day first is stored as typed.
void Planseitenfenster::EinKlickWaehltDenTagUnterDemZeiger() {
    ASSERT_NO_FATAL_FAILURE(AusnahmenImAktivenFenster());
    const struct {
        QDate bisVorher;
        const char *von, *bis;
        QDate vonZiel, bisZiel;
    } faelle[] = {
        {QDate(2026, 12, 31), "29022028", "01032028", QDate(2028, 2, 29), QDate(2028, 3, 1)},
        {QDate(2026, 12, 31), "01012030", "31122099", QDate(2030, 1, 1), QDate(2099, 12, 31)},
        {QDate(2026, 9, 30), "01012030", "31122099", QDate(2030, 1, 1), QDate(2099, 12, 31)},
        {QDate(2031, 6, 3), "24122031", "26122031", QDate(2031, 12, 24), QDate(2031, 12, 26)},
    };
    const auto tag = [](const QDate& d) { return Datum(d.year(), static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day())); };
    for (int klicks = 1; klicks <= 3; ++klicks)
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.von + std::string(" ") + fall.bis + ", presses: " + std::to_string(klicks));
        Konfiguration.Ausnahmetage.Anzahl = 0;
        f->AusnahmenAnzeigen(false);
        Felder(tag(fall.bisVorher), tag(fall.bisVorher), 1, "Test");
        f->E_Erlaeuterung->setFocus();
        boxen.texte.clear();
        TagKlickenUndTippen(f->DT_von, fall.von);
        const QLineEdit* zeile = f->DT_bis->findChild<QLineEdit*>();
        ASSERT_TRUE(zeitfeld_test::KlicksNachZeichen(
            f->DT_bis, static_cast<int>(zeile->text().indexOf(QLatin1String(", ")) + 3), klicks));
        QTest::keyClicks(f->DT_bis, fall.bis);
        EXPECT_EQ(f->DT_bis->date(), fall.bisZiel);
        EXPECT_TRUE(boxen.texte.empty()) << boxen.texte.front();
        QTest::mouseClick(f->B_AusnahmeUebernehmen, Qt::LeftButton);
        ASSERT_EQ(Konfiguration.Ausnahmetage.anzahl(), 1u);
        EXPECT_EQ(Konfiguration.Ausnahmetage.nr(1).ErsterTag.get(), tag(fall.vonZiel));
        EXPECT_EQ(Konfiguration.Ausnahmetage.nr(1).LetzterTag.get(), tag(fall.bisZiel));
    }
}

TEST_F(Planseitenfenster, AClickSelectsTheDayThatWasUnderThePointer) { EinKlickWaehltDenTagUnterDemZeiger(); }

// A click on the period right after the to date's day (on its right half, so that the cursor would
// stand between the period and the blank), the to date changing under the press because it follows
// the from date the click finishes, or not changing: each press of a single, double and triple click
// selects the section the unchanged date chooses, which depends on where its cursor stood (after the
// end: the day; at the start: the month), and the digits typed then go there.
void Planseitenfenster::EinKlickAufDenPunktNachDemTag() {
    ASSERT_NO_FATAL_FAILURE(AusnahmenImAktivenFenster());
    QLineEdit* zeile = f->DT_bis->findChild<QLineEdit*>();
    // The section selected by the click and the to date after "05" typed and Tab.
    const auto klicken = [&](bool aendern, bool cursorAmAnfang, int klicks) {
        Konfiguration.Ausnahmetage.Anzahl = 0;
        f->AusnahmenAnzeigen(false);
        Felder(Datum(2026, 12, 31), Datum(2026, 12, 31), 1, "Test");
        zeile->setCursorPosition(cursorAmAnfang ? 0 : static_cast<int>(zeile->text().size()));
        f->E_Erlaeuterung->setFocus();
        boxen.texte.clear();
        TagKlickenUndTippen(f->DT_von, aendern ? "01012030" : "01012026");
        const int punkt = static_cast<int>(zeile->text().indexOf(QLatin1String(", 31.")) + 5);
        EXPECT_GT(punkt, 5) << FromQString(zeile->text());
        EXPECT_TRUE(zeitfeld_test::KlicksNachZeichen(f->DT_bis, punkt, klicks));
        const QDateTimeEdit::Section abschnitt = f->DT_bis->currentSection();
        QTest::keyClicks(f->DT_bis, "05");
        QTest::keyClick(f->DT_bis, Qt::Key_Tab);
        EXPECT_TRUE(boxen.texte.empty()) << boxen.texte.front();
        return std::pair{abschnitt, f->DT_bis->date()};
    };
    for (const bool amAnfang : {false, true})
        for (int klicks = 1; klicks <= 3; ++klicks) {
            SCOPED_TRACE(std::string(amAnfang ? "cursor at the start" : "cursor at the end") +
                         ", presses: " + std::to_string(klicks));
            const auto [unveraendert, datumUnveraendert] = klicken(false, amAnfang, klicks);
            const auto [veraendert, datumVeraendert] = klicken(true, amAnfang, klicks);
            if (klicks == 1) {
                EXPECT_EQ(unveraendert, amAnfang ? QDateTimeEdit::MonthSection : QDateTimeEdit::DaySection);
            }
            EXPECT_EQ(veraendert, unveraendert);
            EXPECT_EQ(datumUnveraendert, unveraendert == QDateTimeEdit::DaySection ? QDate(2026, 12, 5) : QDate(2026, 5, 31));
            EXPECT_EQ(datumVeraendert, unveraendert == QDateTimeEdit::DaySection ? QDate(2030, 1, 5) : QDate(2030, 5, 1));
        }
}

TEST_F(Planseitenfenster, AClickOnThePeriodAfterTheDaySelectsWhatTheUnchangedDateWould) {
    EinKlickAufDenPunktNachDemTag();
}

// A typed date is finished when its picker is left or Enter is pressed in it: then a from date after
// the to date pulls the other one along, as a picked date does.
TEST_F(Planseitenfenster, AFinishedTypedDateBringsTheOtherAlong) {
    ASSERT_NO_FATAL_FAILURE(AusnahmenImAktivenFenster());
    // A step of the to date's day below the from date is a finished date.
    Felder(Datum(2031, 3, 10), Datum(2031, 3, 10), 1, "Maerz");
    f->DT_bis->setFocus();
    f->DT_bis->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(f->DT_bis, Qt::Key_Down);
    EXPECT_EQ(f->DT_von->date(), QDate(2031, 3, 9));
    Felder(Datum(2031, 3, 10), Datum(2031, 3, 20), 1, "Maerz");
    DatumTippen(f->DT_bis, "05", "03", "2031");
    EXPECT_EQ(f->DT_von->date(), QDate(2031, 3, 10));
    QTest::mouseClick(f->E_Erlaeuterung, Qt::LeftButton);
    EXPECT_EQ(f->DT_von->date(), QDate(2031, 3, 5));
    // The from date typed after the to date, then Enter: the range stored is that one day.
    DatumTippen(f->DT_von, "09", "03", "2031");
    EXPECT_EQ(f->DT_bis->date(), QDate(2031, 3, 5));
    QTest::keyClick(f->DT_von, Qt::Key_Return);
    ASSERT_EQ(Konfiguration.Ausnahmetage.anzahl(), 1u);
    EXPECT_EQ(Konfiguration.Ausnahmetage.nr(1).ErsterTag.get(), Datum(2031, 3, 9));
    EXPECT_EQ(Konfiguration.Ausnahmetage.nr(1).LetzterTag.get(), Datum(2031, 3, 9));
}

TEST_F(Planseitenfenster, ARangeEndingBeforeItBeginsIsRefused) {
    ASSERT_NO_FATAL_FAILURE(AusnahmenImAktivenFenster());
    Felder(Datum(2031, 3, 10), Datum(2031, 3, 20), 1, "Maerz");
    // The to date typed and the button pressed before the picker was left.
    DatumTippen(f->DT_bis, "05", "03", "2031");
    f->B_AusnahmeUebernehmen->click();
    EXPECT_TRUE(boxen.Gefragt("Der eingegebene Zeitbereich endet vor seinem Beginn!"));
    EXPECT_EQ(Konfiguration.Ausnahmetage.anzahl(), 0u);
    EXPECT_TRUE(f->DT_von->hasFocus());
}

// Coming back to the page: the fields show the first range and its row is the marked one, so that
// the overwrite button changes the range the fields came from.
TEST_F(Planseitenfenster, BackOnThePageTheMarkedRowIsTheOneInTheFields) {
    Bestuecken();
    Ausnahme(Datum(2031, 5, 1), Datum(2031, 5, 10), 1, "Mai");
    Ausnahme(Datum(2031, 6, 1), Datum(2031, 6, 1), 1, "Juni");
    f->show();
    QTest::mouseClick(f->B_Ausnahmen, Qt::LeftButton);
    f->SG_Ausnahmen->setCurrentCell(1, 0);
    ASSERT_EQ(Text(f->E_Erlaeuterung), "Juni");
    QTest::mouseClick(f->B_Wochenprogramm, Qt::LeftButton);
    QTest::mouseClick(f->B_Ausnahmen, Qt::LeftButton);
    EXPECT_EQ(Text(f->E_Erlaeuterung), "Mai");
    EXPECT_EQ(f->SG_Ausnahmen->currentRow(), 0);
    f->E_Erlaeuterung->setFocus();
    QTest::keyClicks(f->E_Erlaeuterung, " lang");
    QTest::mouseClick(f->B_ueberschreiben, Qt::LeftButton);
    EXPECT_EQ(Konfiguration.Ausnahmetage.anzahl(), 2u);
    EXPECT_EQ(Konfiguration.Ausnahmetage.nr(1).Text.str(), "Mai lang");
    EXPECT_EQ(Konfiguration.Ausnahmetage.nr(2).Text.str(), "Juni");
    EXPECT_EQ(Konfiguration.Ausnahmetage.nr(2).ErsterTag.get(), Datum(2031, 6, 1));
}

// ---------------------------------------------------------------------------------------------------
// English

class EnglischePlanseiten : public Planseitenfenster {
protected:
    EnglischePlanseiten() : Planseitenfenster("/LANGUAGE:ENGLISH") {}
};

TEST_F(EnglischePlanseiten, LettersFollowTheEnglishLabels) {
    Bestuecken();
    f->B_WochenprogrammClick(f->B_Wochenprogramm);
    f->LB_Tagesprog2->setCurrentRow(Zeile(f->LB_Tagesprog2, "Werktag"));
    const struct {
        Qt::Key taste;
        int tag;
    } faelle[] = {{Qt::Key_S, 1}, {Qt::Key_M, 2}, {Qt::Key_T, 3}, {Qt::Key_W, 4},
                  {Qt::Key_H, 5}, {Qt::Key_F, 6}, {Qt::Key_A, 7}};
    for (const auto& fall : faelle) {
        Konfiguration.Wochenprogramme.nr(1) = TWochenprogramm{};
        QTest::keyClick(f->LB_Tagesprog2, fall.taste);
        for (int tag = 1; tag <= 7; ++tag) EXPECT_EQ(Tag(tag), tag == fall.tag ? 1 : 0) << fall.tag << " " << tag;
    }
    // "H" is the Help menu's letter: Thursday's label marks it without being its shortcut.
    EXPECT_EQ(FromQString(f->findChild<QLabel*>("L_Donnerstag")->text()), "T<b>h</b>ursday");
    EXPECT_EQ(FromQString(f->findChild<QLabel*>("L_Samstag")->text()), "S&aturday");
    Ausnahme(Datum(2030, 5, 1), Datum(2030, 5, 1), 0, "May Day");
    f->B_AusnahmenClick(f->B_Ausnahmen);
    EXPECT_EQ(Zelle(f->SG_Ausnahmen, 0, 0), "Wednesday, 1. May 2030");
    EXPECT_EQ(FromQString(f->DT_von->text()), "Wednesday, 1. May 2030");
    EXPECT_EQ(Zelle(f->SG_Ausnahmen, 0, 2), "_No switching operations_");
}

TEST_F(EnglischePlanseiten, AClickSelectsTheDayThatWasUnderThePointer) { EinKlickWaehltDenTagUnterDemZeiger(); }
TEST_F(EnglischePlanseiten, AClickOnThePeriodAfterTheDaySelectsWhatTheUnchangedDateWould) {
    EinKlickAufDenPunktNachDemTag();
}

// The overlap message lists each range on a line of its own, in the program's language.
TEST_F(EnglischePlanseiten, AltWithTheLetterOfFileOpensTheMenuOnTheWeekPage) {
    Bestuecken();
    MenueBuchstabenGehoerenDenMenues(*f, Qt::Key_F, f->M_Datei, f->E_Freitag, f->findChild<QLabel*>("L_Freitag"),
                                     "<b>F</b>riday");
}

TEST_F(Planseitenfenster, TheOverlapListHasOneLinePerRange) {
    EXPECT_EQ(Ueberlappung(), "Der angegebene Zeitbereich \xFC" "berlappt sich mit folgenden Bereichen:\n"
                              "-Mai vom 01.05.2031 bis 10.05.2031: Werktag\n"
                              "-Pfingsten vom 12.05.2031 bis 20.05.2031: Feiertag\n");
}

TEST_F(EnglischePlanseiten, TheOverlapListIsEnglish) {
    EXPECT_EQ(Ueberlappung(), "The given period overlaps the following periods:\n"
                              "-Mai from 01.05.2031 to 10.05.2031: Werktag\n"
                              "-Pfingsten from 12.05.2031 to 20.05.2031: Feiertag\n");
}

}  // namespace
