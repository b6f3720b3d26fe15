// The main window's page KRB_Uhrzeit: the settings kept in the controller itself (bus address,
// station name, clock, summer-time rule, radio clock, reset), its clock read once a second while
// shown; and the two commands that show controller data outside the page, the event-log export and
// the log window.

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QSignalBlocker>
#include <QValidator>
#include <QVBoxLayout>
#include <cmath>

#include "Ereignisprotokoll.h"
#include "Form_Logfile.h"
#include "KRBCOM.h"
#include "KRBEinstellungen.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "KRBpnet.h"
#include "clock.h"
#include "obj_msgdlg.h"
#include "qt_text.h"
#include "swtools10.h"
#include "Zeitfeld.h"

int TForm1::UhrSchreibpauseMs = 1000;
int TForm1::LeseanzeigeMs = 50;

namespace {

const QDate kNullDatum(1899, 12, 30);

double DatumZeitWert(const QDate& datum, const QTime& zeit) {
    return static_cast<double>(kNullDatum.daysTo(datum)) + zeit.msecsSinceStartOfDay() / 86400000.0;
}

void DatumZeitSetzen(double wert, QDate& datum, QTime& zeit) {
    const double tage = std::floor(wert);
    datum = kNullDatum.addDays(static_cast<qint64>(tage));
    const int ms = static_cast<int>(std::lround((wert - tage) * 86400000.0)) % 86400000;
    zeit = QTime::fromMSecsSinceStartOfDay(ms);
}

// The station name takes only its allowed characters, typed or pasted, and at most 25 of them.
class TStationsnamePruefer : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& eingabe, int&) const override {
        return StationsnameGueltig(FromQString(eingabe)) ? Acceptable : Invalid;
    }
};

// Panel colours.
const QColor kGruen(0, 255, 0), kRot(255, 0, 0), kGelb(255, 255, 0);

void PanelFaerben(QLabel* panel, const QColor& farbe, const std::string& text) {
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, farbe.isValid() ? farbe : QApplication::palette().color(QPalette::Button));
    panel->setPalette(p);
    panel->setText(ToQString(text));
}

}  // namespace

void TForm1::UhrseiteAnlegen() {
    auto* seite = new QGridLayout(KRB_Uhrzeit);
    auto gruppe = [this](const char* name, const char* titel) {
        auto* g = new QGroupBox(ToQString(titel), KRB_Uhrzeit);
        g->setObjectName(name);
        return g;
    };
    auto knopf = [](QWidget* eltern, const char* name, const char* text) {
        auto* b = new QPushButton(ToQString(text), eltern);
        b->setObjectName(name);
        return b;
    };
    auto spin = [](QWidget* eltern, const char* name, int min, int max) {
        auto* s = new components::TExtSpinEdit(eltern);
        s->setObjectName(name);
        s->model().MinValue = min;
        s->model().MaxValue = max;
        s->setMaximumWidth(70);
        return s;
    };

    // Bus address.
    auto* busadresse = gruppe("GB_Busadresse", "Busadresse des KRB");
    auto* busLayout = new QHBoxLayout(busadresse);
    SE_MasterNr = spin(busadresse, "SE_MasterNr", 1, 8);
    B_writeBusadr = knopf(busadresse, "B_writeBusadr", "Busadresse in KRB schreiben");
    busLayout->addWidget(SE_MasterNr);
    busLayout->addWidget(B_writeBusadr);
    busLayout->addStretch();

    // Station name.
    GB_KRBName = gruppe("GB_KRBName", "Name des KRB");
    auto* nameLayout = new QHBoxLayout(GB_KRBName);
    E_KRBName = new QLineEdit(GB_KRBName);
    E_KRBName->setObjectName("E_KRBName");
    E_KRBName->setMaxLength(static_cast<int>(StationsnameMaxLaenge));
    E_KRBName->setValidator(new TStationsnamePruefer(E_KRBName));
    B_KRBName = knopf(GB_KRBName, "B_KRBName", "Name in KRB schreiben");
    nameLayout->addWidget(E_KRBName, 1);
    nameLayout->addWidget(B_KRBName);

    // Clock and radio clock.
    GB_KRBUhrzeit = gruppe("GB_KRBUhrzeit", "KRB- Uhrzeit");
    auto* uhrLayout = new QGridLayout(GB_KRBUhrzeit);
    DT_KRBZeit = new QTimeEdit(GB_KRBUhrzeit);
    DT_KRBZeit->setObjectName("DT_KRBZeit");
    DT_KRBZeit->setDisplayFormat("HH:mm:ss");
    DT_KRBdate = new QDateEdit(GB_KRBUhrzeit);
    DT_KRBdate->setObjectName("DT_KRBdate");
    // The long date, "dddd, d. mmmm yyyy" (the names of the program's language: M_KRB7701Click).
    DT_KRBdate->setDisplayFormat("dddd, d. MMMM yyyy");
    DT_KRBdate->setCalendarPopup(true);
    ZeitfeldEinrichten(DT_KRBZeit);
    ZeitfeldEinrichten(DT_KRBdate);
    P_lesen = new QLabel(GB_KRBUhrzeit);
    P_lesen->setObjectName("P_lesen");
    P_lesen->setFixedSize(14, 14);
    P_lesen->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelFaerben(P_lesen, QColor(), "");
    B_UhrSetzen = knopf(GB_KRBUhrzeit, "B_UhrSetzen", "KRB-Zeit nach Eingabe setzen");
    B_KRBaufPC_Zeit = knopf(GB_KRBUhrzeit, "B_KRBaufPC_Zeit", "KRB-Zeit auf PC-Zeit setzen");
    uhrLayout->addWidget(DT_KRBZeit, 0, 0);
    uhrLayout->addWidget(P_lesen, 0, 1);
    uhrLayout->addWidget(DT_KRBdate, 1, 0, 1, 2);
    uhrLayout->addWidget(B_UhrSetzen, 2, 0, 1, 2);
    uhrLayout->addWidget(B_KRBaufPC_Zeit, 3, 0, 1, 2);
    P_Funkuhr = new QGroupBox(GB_KRBUhrzeit);
    P_Funkuhr->setObjectName("P_Funkuhr");
    auto* funk = new QGridLayout(P_Funkuhr);
    CB_FunkuhrAktiv = new QCheckBox(ToQString("Funkuhr aktiv"), P_Funkuhr);
    CB_FunkuhrAktiv->setObjectName("CB_FunkuhrAktiv");
    funk->addWidget(CB_FunkuhrAktiv, 0, 0, 1, 2);
    auto anzeige = [this, funk](QLabel*& label, QLabel*& panel, const char* lname, const char* pname,
                                const char* text, int zeile) {
        label = new QLabel(ToQString(text), P_Funkuhr);
        label->setObjectName(lname);
        panel = new QLabel(P_Funkuhr);
        panel->setObjectName(pname);
        panel->setAlignment(Qt::AlignCenter);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setMinimumWidth(70);
        funk->addWidget(label, zeile, 0);
        funk->addWidget(panel, zeile, 1);
    };
    anzeige(L_FunkSeriell, P_FunkSeriell, "L_FunkSeriell", "P_FunkSeriell", "Verbindung", 1);
    anzeige(L_FunkEmpfang, P_FunkEmpfang, "L_FunkEmpfang", "P_FunkEmpfang", "Empfang", 2);
    anzeige(L_FunkSync, P_FunkSync, "L_FunkSync", "P_FunkSync", "Synchronisiert", 3);
    anzeige(L_Funksommerzeit, P_Funksommerzeit, "L_Funksommerzeit", "P_Funksommerzeit", "Zeitzone", 4);
    uhrLayout->addWidget(P_Funkuhr, 0, 2, 4, 1);
    uhrLayout->setColumnStretch(2, 1);

    // Summer-time rule.
    GB_WinterSommer = gruppe("GB_WinterSommer", "Sommerzeitumschaltung");
    auto* wsLayout = new QVBoxLayout(GB_WinterSommer);
    CB_WinterSommerEIN = new QCheckBox(ToQString("Automatische Zeitumstellung"), GB_WinterSommer);
    CB_WinterSommerEIN->setObjectName("CB_WinterSommerEIN");
    wsLayout->addWidget(CB_WinterSommerEIN);
    auto regel = [this, &spin](QGroupBox*& panel, components::TExtSpinEdit*& monat, QRadioButton*& erster,
                              QRadioButton*& letzter, const char* pname, const char* titel, const char* mname,
                              const char* ename, const char* lname) {
        panel = new QGroupBox(ToQString(titel), GB_WinterSommer);
        panel->setObjectName(pname);
        auto* l = new QHBoxLayout(panel);
        auto* text = new QLabel(ToQString("Monat"), panel);
        text->setObjectName(std::string("L_").append(mname).c_str());
        monat = spin(panel, mname, 1, 12);
        erster = new QRadioButton(ToQString("erster Sonntag"), panel);
        erster->setObjectName(ename);
        letzter = new QRadioButton(ToQString("letzter  Sonntag"), panel);
        letzter->setObjectName(lname);
        l->addWidget(text);
        l->addWidget(monat);
        l->addWidget(erster);
        l->addWidget(letzter);
        l->addStretch();
    };
    regel(P_WinSom, SE_MonatWinSom, R_WinsomErster, R_WinsomLetzter, "P_WinSom", "Winter => Sommer",
          "SE_MonatWinSom", "R_WinsomErster", "R_WinsomLetzter");
    regel(P_SomWin, SE_MonatSomwin, R_SomWinErster, R_SomWinLetzter, "P_SomWin", "Sommer => Winter",
          "SE_MonatSomwin", "R_SomWinErster", "R_SomWinLetzter");
    wsLayout->addWidget(P_WinSom);
    wsLayout->addWidget(P_SomWin);
    B_WriteWinSom = knopf(GB_WinterSommer, "B_WriteWinSom", "Umschaltzeit in KRB schreiben");
    wsLayout->addWidget(B_WriteWinSom, 0, Qt::AlignLeft);

    // Reset and refresh.
    GB_Reset = gruppe("GB_Reset", "KRB zur\xFC" "cksetzen");
    auto* resetLayout = new QHBoxLayout(GB_Reset);
    B_reset = knopf(GB_Reset, "B_reset", "Reset");
    resetLayout->addWidget(B_reset);
    resetLayout->addStretch();
    B_Refresh = knopf(KRB_Uhrzeit, "B_Refresh", "Aktualisieren");
    L_NichtVerbunden = new QLabel(KRB_Uhrzeit);
    L_NichtVerbunden->setObjectName("L_NichtVerbunden");
    L_NichtVerbunden->setWordWrap(true);
    L_NichtVerbunden->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    L_NichtVerbunden->setMargin(4);
    L_NichtVerbunden->hide();

    seite->addWidget(L_NichtVerbunden, 0, 0, 1, 2);
    seite->addWidget(busadresse, 1, 0);
    seite->addWidget(GB_KRBName, 1, 1);
    seite->addWidget(GB_KRBUhrzeit, 2, 0, 1, 2);
    seite->addWidget(GB_WinterSommer, 3, 0, 1, 2);
    seite->addWidget(GB_Reset, 4, 0);
    seite->addWidget(B_Refresh, 4, 1, Qt::AlignRight | Qt::AlignBottom);
    seite->setRowStretch(5, 1);

    connect(B_writeBusadr, &QPushButton::clicked, this, [this] {
        if (!SteuerungBeschaeftigtMelden()) B_writeBusadrClick();
    });
    connect(B_KRBName, &QPushButton::clicked, this, [this] {
        if (!SteuerungBeschaeftigtMelden()) B_KRBNameClick();
    });
    connect(B_UhrSetzen, &QPushButton::clicked, this, [this] {
        if (!SteuerungBeschaeftigtMelden()) B_UhrSetzenClick(false);
    });
    connect(B_KRBaufPC_Zeit, &QPushButton::clicked, this, [this] {
        if (!SteuerungBeschaeftigtMelden()) B_UhrSetzenClick(true);
    });
    connect(B_WriteWinSom, &QPushButton::clicked, this, [this] {
        if (!SteuerungBeschaeftigtMelden()) B_WriteWinSomClick();
    });
    connect(B_reset, &QPushButton::clicked, this, [this] {
        if (!SteuerungBeschaeftigtMelden()) B_resetClick();
    });
    connect(B_Refresh, &QPushButton::clicked, this, [this] {
        if (!SteuerungBeschaeftigtMelden()) B_RefreshClick();
    });
    // Only the user's clicks write: a box set by the page fill or the status display does not.
    connect(CB_FunkuhrAktiv, &QCheckBox::clicked, this, [this] {
        if (SteuerungBeschaeftigtMelden()) {
            const QSignalBlocker sperre(CB_FunkuhrAktiv);
            CB_FunkuhrAktiv->setChecked(!CB_FunkuhrAktiv->isChecked());
            return;
        }
        CB_FunkuhrAktivClick();
    });
    connect(CB_WinterSommerEIN, &QCheckBox::clicked, this, [this] { CB_WinterSommerEINClick(); });
    // A date or time the user gives stays in the fields until a command takes it (the fields' own
    // state); leaving the clock group lets a read stopped until the page is left go on.
    // (Bound to the group, and the window asked for itself: the focus also moves while the window is
    // destroyed, when it is no main window any more.)
    connect(qApp, &QApplication::focusChanged, GB_KRBUhrzeit, [gruppe = GB_KRBUhrzeit](QWidget* alt, QWidget* neu) {
        if (!alt || !gruppe->isAncestorOf(alt) || (neu && gruppe->isAncestorOf(neu))) return;
        if (auto* hauptfenster = qobject_cast<TForm1*>(gruppe->window())) hauptfenster->GB_KRBUhrzeitExit();
    });
    FunkuhrStatusAnzeigen({}, false);
}

void TForm1::GB_KRBUhrzeitExit() { UhrLesenFortsetzen(); }

void TForm1::UhrLesenAnhaltenBisSeitenwechsel() {
    if (!uhrSeitenhalt_) uhrSeitenhalt_.emplace(*this);
}

void TForm1::UhrLesenFortsetzen() { uhrSeitenhalt_.reset(); }

bool TForm1::UhrEingabeOffen() const { return ZeitfeldEingabeOffen(DT_KRBZeit) || ZeitfeldEingabeOffen(DT_KRBdate); }

void TForm1::UhrEingabeErledigt() {
    ZeitfeldEingabeErledigt(DT_KRBZeit);
    ZeitfeldEingabeErledigt(DT_KRBdate);
}

void TForm1::UhrseiteOfflineHinweis() {
    // What the page's buttons say offline, as long as the page stays greyed.
    if (!GeraetOnline)
        L_NichtVerbunden->setText(ToQString(Tx("Das KRB ist nicht verbunden!\nVerbinden Sie es zuerst mit \"Verbinden\" in der "
                                               "Werkzeugleiste oder im Men\xFC \"Einstellungen\"; die Verbindung w\xE4hlen Sie "
                                               "dort unter \"Verbindung\".")).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    L_NichtVerbunden->setVisible(!GeraetOnline);
}

void TForm1::UhrFelderZeigen(const QDate& datum, const QTime& zeit) {
    ZeitfeldWertZeigen(DT_KRBdate, QDateTime(datum, DT_KRBdate->time()));
    ZeitfeldWertZeigen(DT_KRBZeit, QDateTime(DT_KRBZeit->date(), zeit));
}

bool TForm1::SteuerungBeschaeftigtMelden() {
    if (!SteuerungBeschaeftigt()) return false;
    Panels[0]->setText(ToQString(Tx("Das KRB ist gerade besch\xE4" "ftigt, bitte versuchen Sie es gleich noch einmal!")));
    StatusmeldungZaehler = 5;
    return true;
}

void TForm1::UhrseiteStandard() {
    QDate datum;
    QTime zeit;
    DatumZeitSetzen(platform::LocalNowDateTime(), datum, zeit);
    UhrFelderZeigen(datum, zeit);
    BusadresseZeigen();
    SE_MonatWinSom->setValue(3);
    R_WinsomLetzter->setChecked(true);
    SE_MonatSomwin->setValue(10);
    R_SomWinLetzter->setChecked(true);
    FunkuhrStatusAnzeigen({}, false);
}

void TForm1::FunkuhrStatusAnzeigen(const std::array<bool, 5>& flags, bool gelesen) {
    const bool aktiv = gelesen && flags[0];
    const bool verbunden = aktiv && flags[1];
    {
        const QSignalBlocker sperre(CB_FunkuhrAktiv);
        CB_FunkuhrAktiv->setChecked(aktiv);
    }
    L_FunkSeriell->setVisible(aktiv);
    P_FunkSeriell->setVisible(aktiv);
    for (QLabel* l : {L_FunkEmpfang, L_FunkSync, L_Funksommerzeit, P_FunkEmpfang, P_FunkSync, P_Funksommerzeit}) {
        l->setVisible(verbunden);
    }
    if (!aktiv) {
        for (QLabel* p : {P_FunkSeriell, P_FunkEmpfang, P_FunkSync, P_Funksommerzeit}) PanelFaerben(p, QColor(), "");
        return;
    }
    const std::string ok = Tx("OK"), fehler = Tx("FEHLER");
    if (!verbunden) {
        PanelFaerben(P_FunkSeriell, kRot, fehler);
        return;
    }
    PanelFaerben(P_FunkSeriell, kGruen, ok);
    PanelFaerben(P_FunkEmpfang, flags[2] ? kGruen : kRot, flags[2] ? ok : fehler);
    PanelFaerben(P_FunkSync, flags[3] ? kGruen : kRot, flags[3] ? ok : fehler);
    PanelFaerben(P_Funksommerzeit, kGelb, flags[4] ? Tx("SOM") : Tx("WIN"));
}

void TForm1::M_KRB7701Click() {
    // 1.
    if (!OffeneAenderungenAblegen(M_KRB7701)) return;
    Abbruch = false;
    DT_KRBdate->setLocale(QLocale(SpracheNr == 1 ? QLocale::English : QLocale::German));
    // The page is read anew: a date or time typed and not taken gives way to the controller's.
    UhrEingabeErledigt();
    bool regelGezeigt = false;
    if (!GeraetOnline) {
        // 2.
        UhrseiteStandard();
    } else {
        // 3. The bus address, moved into the range of a master.
        uint8_t adresse = 0;
        const bool adresseGelesen = BusadresseHolen(adresse);
        if (adresseGelesen) {
            if (adresse < MasterBusadresseMin || adresse > MasterBusadresseMax) {
                MsgDlg.Zeigen(Format(Tx("Das KRB hat die ung\xFC" "ltige Busadresse %d!\nGeben sie dem KRB eine "
                                        "Busadresse zwischen %d und %d!"),
                                     static_cast<int>(adresse), static_cast<int>(MasterBusadresseMin),
                                     static_cast<int>(MasterBusadresseMax)),
                              mtWarnung, 0, mbOK);
                adresse = MasterBusadresseBegrenzen(adresse);
            }
            const QSignalBlocker sperre(SE_MasterNr);
            SE_MasterNr->setValue(adresse);
        }
        // 4. The station name.
        std::string name;
        const bool nameGelesen = adresseGelesen && StationsnameHolen(name);
        E_KRBName->setText(nameGelesen ? ToQString(name.substr(0, StationsnameMaxLaenge)) : QString());
        // 5. The summer-time rule and the radio clock.
        std::array<uint8_t, 5> satz{};
        if (adresseGelesen && nameGelesen && SommerWinterzeitHolen(satz)) {
            regelGezeigt = true;
            CB_WinterSommerEIN->setChecked(satz[0] != 0);
            const bool ein = CB_WinterSommerEIN->isChecked();
            for (QWidget* w : {static_cast<QWidget*>(P_WinSom), static_cast<QWidget*>(P_SomWin),
                               static_cast<QWidget*>(SE_MonatWinSom), static_cast<QWidget*>(SE_MonatSomwin)}) {
                w->setEnabled(ein);
            }
            SE_MonatWinSom->setValue(satz[1]);
            R_WinsomErster->setChecked(satz[2] == 1);
            R_WinsomLetzter->setChecked(satz[2] != 1);
            SE_MonatSomwin->setValue(satz[3]);
            R_SomWinErster->setChecked(satz[4] == 1);
            R_SomWinLetzter->setChecked(satz[4] != 1);
            UhrLesenFortsetzen();
            if (FirmwareUnter("0.94a")) {
                P_Funkuhr->setTitle(ToQString(Tx("Diese KRB-Version unterst\xFC" "tzt keine Funkuhr!")));
                CB_FunkuhrAktiv->setEnabled(false);
                FunkuhrStatusAnzeigen({}, false);
            } else {
                P_Funkuhr->setTitle(QString());
                CB_FunkuhrAktiv->setEnabled(true);
                std::array<bool, 5> flags{};
                if (FunkuhrStatusHolen(flags)) {
                    FunkuhrStatusAnzeigen(flags, true);
                } else {
                    UhrseiteStandard();
                    UhrLesenAnhaltenBisSeitenwechsel();
                }
            }
        }
    }
    // 6. Without a rule from the controller: the usual one, last Sunday of March and of October.
    if (GeraetOnline && !regelGezeigt) {
        const bool ein = CB_WinterSommerEIN->isChecked();
        P_WinSom->setEnabled(ein);
        P_SomWin->setEnabled(ein);
        SE_MonatWinSom->setValue(3);
        R_WinsomLetzter->setChecked(true);
        SE_MonatSomwin->setValue(10);
        R_SomWinLetzter->setChecked(true);
    }
    // 7.
    UhrseiteOfflineHinweis();
    SeiteZeigen(KRB_Uhrzeit);
    SeitenknoepfeLoesen();
    Timer1->start();
}

void TForm1::B_RefreshClick() {
    if (NichtVerbundenMelden()) return;
    GeraetOnline = GeraetIdentifizieren(Geraeteinfo, 2);
    if (!GeraetOnline) return;
    // Until the page has read its values (the summer-time rule): no clock read in between.
    UhrLesenAnhaltenBisSeitenwechsel();
    M_KRB7701Click();
}

void TForm1::B_UhrSetzenClick(bool pcZeit) {
    if (NichtVerbundenMelden()) return;
    // The clock is set to what the fields show once a typed time or date is finished; one that does
    // not exist is refused there and nothing is written.
    if (!pcZeit && (!ZeitfeldAbschliessen(DT_KRBZeit) || !ZeitfeldAbschliessen(DT_KRBdate))) return;
    // What the fields show now is what is written: the clock read stays off until the command has
    // ended, also while the access-code prompt or a box has the focus.
    const TUhrLesenHalt halt(*this);
    QDate datum = DT_KRBdate->date();
    QTime zeit = DT_KRBZeit->time();
    GeraetOnline = GeraetIdentifizieren(Geraeteinfo, 2);
    if (GeraetOnline && KennzahlPruefen()) {
        // The PC's time takes the place of a typed one.
        if (pcZeit) {
            DatumZeitSetzen(platform::LocalNowDateTime(), datum, zeit);
            UhrFelderZeigen(datum, zeit);
            DT_KRBdate->repaint();
            DT_KRBZeit->repaint();
        }
        if (GeraeteUhrSetzen(DatumZeitWert(datum, zeit))) WartenBlockierend(static_cast<uint32_t>(UhrSchreibpauseMs));
    }
    // The command that takes the typed date and time has ended: the clock is read again.
    if (!pcZeit) UhrEingabeErledigt();
    UhrLesenFortsetzen();
}

void TForm1::B_KRBNameClick() {
    if (NichtVerbundenMelden()) return;
    const TUhrLesenHalt halt(*this);
    const std::string name = FromQString(E_KRBName->text());
    GeraetOnline = GeraetIdentifizieren(Geraeteinfo, 2);
    if (!GeraetOnline) {
        UhrLesenFortsetzen();
        return;
    }
    // A refused access code leaves the clock read stopped until another page is shown.
    if (!KennzahlPruefen()) {
        UhrLesenAnhaltenBisSeitenwechsel();
        return;
    }
    if (StationsnameSetzen(name)) Geraeteinfo.Stationsname = name;
    UhrLesenFortsetzen();
}

void TForm1::B_WriteWinSomClick() {
    if (NichtVerbundenMelden()) return;
    const TUhrLesenHalt halt(*this);
    const std::array<uint8_t, 5> satz{static_cast<uint8_t>(CB_WinterSommerEIN->isChecked() ? 1 : 0),
                                      static_cast<uint8_t>(SE_MonatWinSom->Value()),
                                      static_cast<uint8_t>(R_WinsomErster->isChecked() ? 1 : 2),
                                      static_cast<uint8_t>(SE_MonatSomwin->Value()),
                                      static_cast<uint8_t>(R_SomWinErster->isChecked() ? 1 : 2)};
    GeraetOnline = GeraetIdentifizieren(Geraeteinfo, 2);
    // Offline the clock read stays stopped until another page is shown.
    if (!GeraetOnline) {
        UhrLesenAnhaltenBisSeitenwechsel();
        return;
    }
    if (KennzahlPruefen()) SommerWinterzeitSetzen(satz);
    UhrLesenFortsetzen();
}

void TForm1::CB_WinterSommerEINClick() {
    const bool ein = CB_WinterSommerEIN->isChecked();
    SE_MonatWinSom->setEnabled(ein);
    SE_MonatSomwin->setEnabled(ein);
}

void TForm1::CB_FunkuhrAktivClick() {
    if (NichtVerbundenMelden()) {
        // Nothing was written: the box shows the state it had.
        const QSignalBlocker sperre(CB_FunkuhrAktiv);
        CB_FunkuhrAktiv->setChecked(!CB_FunkuhrAktiv->isChecked());
        return;
    }
    if (GeraetOnline) FunkuhrAktivSetzen(CB_FunkuhrAktiv->isChecked());
}

void TForm1::B_resetClick() {
    if (NichtVerbundenMelden()) return;
    const TUhrLesenHalt halt(*this);
    MonitorSchliessen();
    ParamMonitorSchliessen();
    if (MsgDlg.Zeigen(Tx("ACHTUNG! Alle im KRB gespeicherten Daten werden gel\xF6" "scht!"), mtWarnung, 0,
                      mbOK | mbCancel) != idOK) {
        // Cancelled: the clock read stays stopped until another page is shown.
        UhrLesenAnhaltenBisSeitenwechsel();
        return;
    }
    GeraetOnline = GeraetIdentifizieren(Geraeteinfo, 2);
    if (GeraetOnline && KennzahlPruefen()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool ok = GeraetBereitAbwarten();
        QApplication::restoreOverrideCursor();
        if (ok) {
            MsgDlg.Zeigen(Tx("Alle Daten im KRB wurden gel\xF6" "scht!"), mtInformation, 0, mbOK);
            M_KRB7701Click();
        } else {
            MsgDlg.Zeigen(Tx("Der Reset-Vorgang ist fehlgeschlagen!"), mtWarnung, 0, mbOK);
        }
    }
    UhrLesenFortsetzen();
}

void TForm1::UhrseiteAktualisieren() {
    if (Seiten->currentWidget() != KRB_Uhrzeit) {
        UhrLesenFortsetzen();
        UhrEingabeErledigt();
        return;
    }
    UhrseiteOfflineHinweis();
    if (!GeraetOnline) {
        // 6.
        for (QWidget* w : std::initializer_list<QWidget*>{DT_KRBZeit, DT_KRBdate, B_UhrSetzen, B_KRBaufPC_Zeit,
                                                           B_writeBusadr, B_KRBName, E_KRBName, B_WriteWinSom,
                                                           CB_WinterSommerEIN, P_WinSom, P_SomWin, B_reset, B_Refresh,
                                                           CB_FunkuhrAktiv}) {
            w->setEnabled(false);
        }
        FunkuhrStatusAnzeigen({}, false);
        return;
    }
    // 5.
    for (QWidget* w : std::initializer_list<QWidget*>{B_writeBusadr, SE_MasterNr, B_reset, B_WriteWinSom, B_KRBName,
                                                       E_KRBName, CB_WinterSommerEIN, B_Refresh}) {
        w->setEnabled(true);
    }
    P_WinSom->setEnabled(CB_WinterSommerEIN->isChecked());
    P_SomWin->setEnabled(CB_WinterSommerEIN->isChecked());
    const bool funkuhr = !FirmwareUnter("0.94a");
    CB_FunkuhrAktiv->setEnabled(funkuhr);
    // Another access to the controller runs (inside its waits this tick may fire), a command of the
    // page holds the read off, or the fields hold what the user gave: next tick.
    if (UhrLesenAngehalten() || SteuerungBeschaeftigt()) return;
    PanelFaerben(P_lesen, kGruen, "");
    P_lesen->repaint();
    double jetzt = 0;
    bool gelesen = false;
    {
        // The tick's own reads: a box they show (a retry) holds further reads off.
        const TUhrLesenHalt halt(*this);
        gelesen = GeraeteUhrHolen(jetzt);
    }
    if (!gelesen) {
        UhrLesenAnhaltenBisSeitenwechsel();
    } else if (!UhrLesenAngehalten()) {
        // (What the user does while the answer is on its way comes after the read.)
        QDate datum;
        QTime zeit;
        DatumZeitSetzen(jetzt, datum, zeit);
        UhrFelderZeigen(datum, zeit);
    }
    std::array<bool, 5> flags{};
    bool statusGelesen = false;
    if (funkuhr) {
        const TUhrLesenHalt halt(*this);
        statusGelesen = FunkuhrStatusHolen(flags);
        FunkuhrStatusAnzeigen(flags, statusGelesen);
    } else {
        CB_FunkuhrAktiv->setEnabled(false);
        FunkuhrStatusAnzeigen({}, false);
    }
    // A clock set by the radio clock cannot be set by hand.
    const bool funkgesteuert = statusGelesen && flags[0] && flags[1];
    GB_WinterSommer->setVisible(!funkgesteuert);
    for (QWidget* w : std::initializer_list<QWidget*>{DT_KRBZeit, DT_KRBdate, B_KRBaufPC_Zeit, B_UhrSetzen}) {
        w->setEnabled(!funkgesteuert);
    }
    Warten(static_cast<uint32_t>(LeseanzeigeMs));
    PanelFaerben(P_lesen, QColor(), "");
}

void TForm1::M_EreignisprotokollClick() {
    if (NichtVerbundenMelden() || SteuerungBeschaeftigtMelden()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // While the export runs the window takes no input; its own boxes still answer.
    setEnabled(false);
    std::string datei;
    const TEreignisexport ergebnis = EreignisprotokollExportieren(datei);
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    switch (ergebnis) {
        case TEreignisexport::Leer:
            MsgDlg.Zeigen(Tx("Das Ereignisprotokoll des KRB ist leer!"), mtInformation, 0, mbOK);
            return;
        case TEreignisexport::NichtErreichbar:
            // The link went down meanwhile: the user learns that, and how to connect again.
            if (NichtVerbundenMelden()) return;
            MsgDlg.Zeigen(Tx("KRB kann nicht angesprochen werden!"), mtFehler, 0, mbOK);
            return;
        case TEreignisexport::Schreibfehler:
            MsgDlg.Zeigen(Tx("Fehler beim Schreiben der Ereignisliste!"), mtFehler, 0, mbOK);
            return;
        case TEreignisexport::Geschrieben: break;
    }
    if (ShellAusfuehren(datei, "", "", 1) <= 32) {
        MsgDlg.Zeigen(Format(Tx("Das Ereignisprotokoll wurde in \"%s\" gespeichert, konnte aber nicht angezeigt "
                                "werden!"),
                             datei),
                      mtInformation, 0, mbOK);
    }
}

void TForm1::M_LogDateianzeigenClick() {
    if (!logfenster_) return;
    logfenster_->show();
    logfenster_->raise();
}
