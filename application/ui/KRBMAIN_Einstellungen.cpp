// The main window's page ProgrammEinstellungen: the program settings the user changes, taken over
// into the settings and the registry; the hints of the application.

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QVBoxLayout>

#include "Ereignisbeobachter.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Programmeinstellungen.h"
#include "log_hook.h"
#include "obj_msgdlg.h"
#include "qt_text.h"
#include "swtools10.h"
#include "texte.h"

namespace {

// Shows the hints of the whole application on an aqua background for 20 s, or none at all.
class THinweisFilter : public QObject {
public:
    using QObject::QObject;
    // Read anew at each tooltip event, so a change through HinweiseSchalten works at once without
    // installing the filter again.
    bool an = true;

protected:
    // Sits on the application object and so sees the events of all its objects. Returning true
    // ends the handling; false passes the event to its receiver.
    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        if (ereignis->type() != QEvent::ToolTip) return false;
        auto* widget = qobject_cast<QWidget*>(objekt);
        if (!widget) return false;
        // With hints off, one still on screen is removed and the event is swallowed, so the widget
        // cannot show its hint by its own handling either.
        if (!an) {
            QToolTip::hideText();
            ereignis->ignore();
            return true;
        }
        const auto* hilfe = static_cast<QHelpEvent*>(ereignis);
        // A widget without a tooltip text of its own handles the event itself, which keeps hints
        // working that are produced on demand, such as those of single items.
        if (widget->toolTip().isEmpty()) return false;
        // The explicit time replaces Qt's default, which depends on the length of the text.
        QToolTip::showText(hilfe->globalPos(), widget->toolTip(), widget, QRect(), kHinweisdauerMs);
        return true;
    }

public:
    static constexpr int kHinweisdauerMs = 20000;
};

THinweisFilter* g_hinweise = nullptr;

// The note that the chosen language takes effect at the next start, shown while it differs from the
// language of the running program.
void SpracheHinweisZeigen(TForm1& f) {
    // SpracheIndex gives -1 while no language is checked, and the note is hidden then. With
    // SpracheNr 0, choosing 1 shows it and going back to 0 hides it.
    const int gewaehlt = f.SpracheIndex();
    if (auto* hinweis = f.RG_Sprache->findChild<QLabel*>("L_SpracheHinweis"))
        hinweis->setVisible(gewaehlt >= 0 && gewaehlt != SpracheNr);
}

// Filter and tooltip colours are set up once, at the first call. The QApplication must exist by
// then, as it becomes the filter's owner.
THinweisFilter& Hinweisfilter() {
    if (!g_hinweise) {
        g_hinweise = new THinweisFilter(qApp);
        qApp->installEventFilter(g_hinweise);
        QPalette farben = QToolTip::palette();
        farben.setColor(QPalette::ToolTipBase, QColor(0, 255, 255));
        farben.setColor(QPalette::ToolTipText, Qt::black);
        QToolTip::setPalette(farben);
    }
    return *g_hinweise;
}

}  // namespace

// Merely asking installs the filter if nobody has needed it before.
bool HinweiseAktiv() { return Hinweisfilter().an; }

void TForm1::HinweiseSchalten(bool an) { Hinweisfilter().an = an; }

void TForm1::HinweiseNeuZuweisen() {
    HauptfensterHinweiseZuweisen();
    FortschrittHinweiseZuweisen();
    MonitorHinweiseZuweisen();
    KennzahlHinweiseZuweisen();
    SchaltinfoHinweiseZuweisen();
}

void TForm1::EinstellungsseiteAnlegen() {
    auto* seite = new QVBoxLayout(ProgrammEinstellungen);
    GB_Allgemein = new QGroupBox(ToQString("Allgemeine Einstellungen"), ProgrammEinstellungen);
    GB_Allgemein->setObjectName("GB_Allgemein");
    auto* allgemein = new QVBoxLayout(GB_Allgemein);
    auto box = [this, allgemein](const char* name, const char* text) {
        auto* b = new QCheckBox(ToQString(text), GB_Allgemein);
        b->setObjectName(name);
        allgemein->addWidget(b);
        // clicked fires for the user's clicks but not for setChecked, so EinstellungenAnzeigen can
        // fill the boxes without marking the settings as changed.
        connect(b, &QCheckBox::clicked, this, [this] { CB_AllgemeineEinstellungenClick(); });
        return b;
    };
    CB_Hinweise = box("CB_Hinweise", "H&inweise anzeigen");
    CB_StorePosition = box("CB_StorePosition", "Letzte &Fensterposition beim Start wiederherstellen");
    CB_autostore = box("CB_autostore", "&KRB-Konfiguration beim Beenden automatisch speichern");
    CB_BusScan = box("CB_BusScan", "Nach KRB7701 suchen");
    auto* format = new QLabel(ToQString("Standard-Dateiformat"), GB_Allgemein);
    format->setObjectName("L_Dateiformat");
    allgemein->addSpacing(6);
    allgemein->addWidget(format);
    // Radio buttons exclude each other within one parent. The format pair gets its own parent
    // here, and the language pair has RG_Sprache, so the two choices stay independent.
    auto* formate = new QWidget(GB_Allgemein);
    formate->setObjectName("P_Dateiformat");
    auto* formatLayout = new QVBoxLayout(formate);
    formatLayout->setContentsMargins(12, 0, 0, 0);
    R_CSV = new QRadioButton(ToQString("CSV (Von Excel lesbar)"), formate);
    R_CSV->setObjectName("R_CSV");
    R_KRB = new QRadioButton(ToQString("KRB (Kompatibel zu \xE4" "lteren Versionen)"), formate);
    R_KRB->setObjectName("R_KRB");
    formatLayout->addWidget(R_CSV);
    formatLayout->addWidget(R_KRB);
    allgemein->addWidget(formate);
    for (QRadioButton* r : {R_CSV, R_KRB}) {
        connect(r, &QRadioButton::clicked, this, [this] { CB_AllgemeineEinstellungenClick(); });
    }
    RG_Sprache = new QGroupBox(ToQString("Sprache"), ProgrammEinstellungen);
    RG_Sprache->setObjectName("RG_Sprache");
    auto* sprache = new QVBoxLayout(RG_Sprache);
    R_Deutsch = new QRadioButton(ToQString("Deutsch"), RG_Sprache);
    R_Deutsch->setObjectName("R_Deutsch");
    R_Englisch = new QRadioButton(ToQString("Englisch"), RG_Sprache);
    R_Englisch->setObjectName("R_Englisch");
    sprache->addWidget(R_Deutsch);
    sprache->addWidget(R_Englisch);
    // The running program keeps its language: the page says when the choice takes effect.
    auto* hinweis = new QLabel(ToQString("Die gew\xE4hlte Sprache gilt ab dem n\xE4" "chsten Start des Programms."),
                               RG_Sprache);
    hinweis->setObjectName("L_SpracheHinweis");
    hinweis->setWordWrap(true);
    hinweis->hide();
    sprache->addWidget(hinweis);
    for (QRadioButton* r : {R_Deutsch, R_Englisch}) {
        connect(r, &QRadioButton::clicked, this, [this] {
            // Records a deliberate choice; without it EinstellungenUebernehmen leaves the stored
            // language alone.
            spracheGewaehlt_ = true;
            CB_AllgemeineEinstellungenClick();
            SpracheHinweisZeigen(*this);
        });
    }
    B_Einstellungen_uebernehmen = new QPushButton(ToQString("Einstellungen \xFC" "bernehmen"), ProgrammEinstellungen);
    B_Einstellungen_uebernehmen->setObjectName("B_Einstellungen_uebernehmen");
    B_Einstellungen_uebernehmen->setEnabled(false);
    connect(B_Einstellungen_uebernehmen, &QPushButton::clicked, this, [this] { B_Einstellungen_uebernehmenClick(); });
    auto* zeile = new QHBoxLayout;
    zeile->addWidget(GB_Allgemein, 2);
    zeile->addWidget(RG_Sprache, 1, Qt::AlignTop);
    seite->addLayout(zeile);
    seite->addWidget(B_Einstellungen_uebernehmen, 0, Qt::AlignLeft);
    seite->addStretch();
    // A click on the group box itself counts as a change too.
    GB_Allgemein->installEventFilter(new TEreignisbeobachter(GB_Allgemein, [](QObject*, QEvent* e) {
        if (e->type() == QEvent::MouseButtonPress) EinstellungenGeaendert = true;
    }));
}

int TForm1::SpracheIndex() const {
    if (R_Englisch->isChecked()) return 1;
    if (R_Deutsch->isChecked()) return 0;
    return -1;
}

// Qt does not let the checked button of an exclusive group be unchecked directly, so an index
// other than 0 or 1 leaves the present choice standing. No clicked signal arises, so this never
// counts as the user's choice.
void TForm1::SpracheIndexSetzen(int index) {
    R_Deutsch->setChecked(index == 0);
    R_Englisch->setChecked(index == 1);
    SpracheHinweisZeigen(*this);
}

void TForm1::CB_AllgemeineEinstellungenClick() { EinstellungenGeaendert = true; }

void TForm1::M_ProgrammClick() {
    if (!OffeneAenderungenAblegen(M_Programm)) return;
    SeiteZeigen(ProgrammEinstellungen);
    SeitenknoepfeLoesen();
    EinstellungenAnzeigen();
}

void TForm1::EinstellungenAnzeigen() {
    CB_Hinweise->setChecked(Einstellungen.hint);
    CB_StorePosition->setChecked(Einstellungen.storewindowpos);
    CB_autostore->setChecked(Einstellungen.autostore);
    CB_BusScan->setChecked(Einstellungen.busscan);
    // The page shows the language the program runs in (which the command line may have chosen);
    // the stored one changes only when the user chooses one.
    SpracheIndexSetzen(SpracheNr);
    // Whatever was chosen before is forgotten once the page is filled anew.
    spracheGewaehlt_ = false;
    R_CSV->setChecked(Einstellungen.defaultfileformat == ".CSV");
    // Any value other than ".CSV", an empty one included, shows as KRB, so one of the two buttons
    // is checked in every case.
    R_KRB->setChecked(Einstellungen.defaultfileformat != ".CSV");
    EinstellungenGeaendert = false;
    B_Einstellungen_uebernehmen->setEnabled(false);
}

// Changes the settings in memory and switches the hints at once; storing them is left to the
// caller.
void TForm1::EinstellungenUebernehmen() {
    Einstellungen.hint = CB_Hinweise->isChecked();
    HinweiseSchalten(Einstellungen.hint);
    Einstellungen.storewindowpos = CB_StorePosition->isChecked();
    Einstellungen.autostore = CB_autostore->isChecked();
    // If 1 is stored but the program was started in language 0, the page shows 0; without a click
    // on a language the stored 1 survives.
    if (spracheGewaehlt_) Einstellungen.language = SpracheIndex() == 1 ? 1 : 0;
    Einstellungen.busscan = CB_BusScan->isChecked();
    Einstellungen.defaultfileformat = R_CSV->isChecked() ? ".CSV" : ".KRB";
}

bool TForm1::B_Einstellungen_uebernehmenClick() {
    const int32_t spracheVorher = Einstellungen.language;
    EinstellungenUebernehmen();
    // The language chosen here is the one of the next start; the running program keeps its own.
    bool gespeichert = EinstellungenAblegenImSpeicher();
    if (Einstellungen.language != spracheVorher) {
        // The write stands left of the && so that it is carried out even if storing the settings
        // failed before.
        gespeichert = SpracheFuerNaechstenStartSchreiben(Einstellungen.language) && gespeichert;
    }
    // Done even after a failed save, because the settings in memory are already the new ones.
    HinweiseNeuZuweisen();
    if (!gespeichert) {
        MsgDlg.Zeigen(Tx("Die Einstellungen konnten nicht gespeichert werden!"), mtFehler, 0, mbOK);
        // EinstellungenGeaendert stays set as well, so the user can try again with the same
        // button.
        B_Einstellungen_uebernehmen->setEnabled(true);
        return false;
    }
    EinstellungenGeaendert = false;
    B_Einstellungen_uebernehmen->setEnabled(false);
    return true;
}

// The argument is false only if leerBegonnen_ is set and eigeneDatei_ is not.
bool TForm1::EinstellungenAblegenImSpeicher() { return EinstellungenSpeichern(!leerBegonnen_ || eigeneDatei_); }

// Asks only while the settings page is shown with changes on it. Each path returns true, so the
// answer does not hold up the step the caller is about to take.
bool TForm1::EinstellungenAblegen() {
    if (Seiten->currentWidget() != ProgrammEinstellungen || !EinstellungenGeaendert) return true;
    if (MsgDlg.Zeigen(Tx("Wollen Sie die ge\xE4" "nderten Einstellungen \xFC" "bernehmen?"), mtInformation, 0,
                      mbYes | mbNo) == idYes) {
        B_Einstellungen_uebernehmenClick();
    } else {
        // The boxes keep the rejected state; EinstellungenAnzeigen overwrites it when the page is
        // opened again through M_ProgrammClick.
        EinstellungenGeaendert = false;
    }
    return true;
}
