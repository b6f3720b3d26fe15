// The exception-day page of the main window. The logic lies in TAusnahmeseite; the widgets here
// mirror its state and hand it the user's dates, choices, texts, clicks and keys.

#include <QComboBox>
#include <QFontMetrics>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Ausnahmeseite.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Seitenhilfen.h"
#include "Tagesprogrammseite.h"
#include "obj_msgdlg.h"
#include "qt_text.h"
#include "regional.h"
#include "Zeitfeld.h"

namespace {

// Day 0 of the record's dates.
const QDate Nulltag(1899, 12, 30);

// A date the pickers cannot show (a damaged record) shows as their nearest limit.
QDate AlsQDate(double tag) {
    // Days are counted from Nulltag, so 0 is 30 December 1899 and 2 is 1 January 1900. The last
    // day the pickers accept is 2958465.
    const double letzter = static_cast<double>(Nulltag.daysTo(QDate(9999, 12, 31)));
    // The fraction of a day is dropped: 2.75 shows as 1 January 1900. NaN and infinity are sorted
    // out before the cast, which is undefined for them, and both become day 0.
    return Nulltag.addDays(static_cast<qint64>(std::isfinite(tag) ? std::clamp(std::floor(tag), 0.0, letzter) : 0.0));
}
// The inverse of AlsQDate for whole days within the limits; a time of day in the record does not
// survive the way through a picker.
double AlsTag(const QDate& datum) { return static_cast<double>(Nulltag.daysTo(datum)); }

// The limits set here are the ones AlsQDate clamps to, so a date from the mirror always fits the
// picker. Change both together.
QDateEdit* Datumsfeld(QWidget* parent, const char* name) {
    auto* d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setMinimumDate(Nulltag);
    d->setMaximumDate(QDate(9999, 12, 31));
    ZeitfeldEinrichten(d);
    return d;
}

}  // namespace

// Creates the page object first, because the handlers connected below all work on it. The grid has
// no rows or cells yet: AusnahmegitterEinrichten must run before AusnahmeseiteZeigen first fills
// it.
void TForm1::AusnahmeseiteAnlegen() {
    ausnahmeseite_ = std::make_unique<TAusnahmeseite>(Konfiguration);

    M_Ausnahmentagebestimmen = M_Konfiguration->addAction(ToQString("&Ausnahmetage bestimmen"));
    M_Ausnahmentagebestimmen->setObjectName("M_Ausnahmentagebestimmen");
    connect(M_Ausnahmentagebestimmen, &QAction::triggered, this, [this] { M_AusnahmentagebestimmenClick(); });
    connect(B_Ausnahmen, &QToolButton::clicked, this, [this] { B_AusnahmenClick(B_Ausnahmen); });

    auto* seite = new QVBoxLayout(Ausnahmen);
    auto* oben = new QHBoxLayout;
    auto* zeitBox = SeitenBox(Ausnahmen, "GB_wochenprogrammGiltNicht", "Wochenprogramm gilt nicht");
    auto* zeitLayout = new QGridLayout(zeitBox);
    DT_von = Datumsfeld(zeitBox, "DT_von");
    DT_bis = Datumsfeld(zeitBox, "DT_bis");
    zeitLayout->addWidget(SeitenBeschriftung(zeitBox, "L_von", "von"), 0, 0);
    zeitLayout->addWidget(DT_von, 0, 1);
    zeitLayout->addWidget(SeitenBeschriftung(zeitBox, "L_bis", "bis"), 1, 0);
    zeitLayout->addWidget(DT_bis, 1, 1);
    oben->addWidget(zeitBox, 3);
    auto* rechts = new QVBoxLayout;
    auto* tpBox = SeitenBox(Ausnahmen, "GB_gueltigesTagesprogramm", "Im Zeitbereich g\xFCltiges Tagesprogramm");
    auto* tpLayout = new QVBoxLayout(tpBox);
    CB_Tagesprogramme = new QComboBox(tpBox);
    CB_Tagesprogramme->setObjectName("CB_Tagesprogramme");
    CB_Tagesprogramme->setEditable(false);
    tpLayout->addWidget(CB_Tagesprogramme);
    rechts->addWidget(tpBox);
    auto* textBox = SeitenBox(Ausnahmen, "GB_Erlaeuterung", "Erl\xE4uterung");
    auto* textLayout = new QVBoxLayout(textBox);
    E_Erlaeuterung = new QLineEdit(textBox);
    E_Erlaeuterung->setObjectName("E_Erlaeuterung");
    E_Erlaeuterung->setValidator(new T1252Pruefer(E_Erlaeuterung));
    textLayout->addWidget(E_Erlaeuterung);
    rechts->addWidget(textBox);
    oben->addLayout(rechts, 2);
    auto* knoepfe = new QVBoxLayout;
    // The literal is split after \xFC because a hex escape takes in every hex digit that follows,
    // and the "be" of the next word would be read as part of it.
    B_AusnahmeUebernehmen = SeitenKnopf(Ausnahmen, "B_AusnahmeUebernehmen", "Als neuer Eintrag \xFC" "bernehmen");
    B_ueberschreiben = SeitenKnopf(Ausnahmen, "B_ueberschreiben", "Markierter Eintrag \xFC" "berschreiben");
    B_EintragEntfernen = SeitenKnopf(Ausnahmen, "B_EintragEntfernen", "Markierter Eintrag entfernen ");
    knoepfe->addWidget(B_AusnahmeUebernehmen);
    knoepfe->addWidget(B_ueberschreiben);
    knoepfe->addWidget(B_EintragEntfernen);
    knoepfe->addStretch(1);
    oben->addLayout(knoepfe, 0);
    seite->addLayout(oben);
    auto* gitterBox = SeitenBox(Ausnahmen, "GB_Ausnahmetage", "Ausnahmetage");
    auto* gitterLayout = new QVBoxLayout(gitterBox);
    SG_Ausnahmen = new QTableWidget(gitterBox);
    SG_Ausnahmen->setObjectName("SG_Ausnahmen");
    gitterLayout->addWidget(SG_Ausnahmen, 1);
    L_AnzahlAusnahmen = SeitenBeschriftung(gitterBox, "L_AnzahlAusnahmen");
    gitterLayout->addWidget(L_AnzahlAusnahmen);
    seite->addWidget(gitterBox, 1);

    connect(B_AusnahmeUebernehmen, &QPushButton::clicked, this, [this] { B_AusnahmeUebernehmenClick(); });
    connect(B_ueberschreiben, &QPushButton::clicked, this, [this] { B_ueberschreibenClick(); });
    connect(B_EintragEntfernen, &QPushButton::clicked, this, [this] { B_EintragEntfernenClick(); });
    // dateChanged also fires when the mirror sets the date. Without the test on spiegeln_ the
    // page's own value would come back to it as a user's change.
    connect(DT_von, &QDateEdit::dateChanged, this, [this] {
        if (!spiegeln_) DT_vonChange();
    });
    connect(DT_bis, &QDateEdit::dateChanged, this, [this] {
        if (!spiegeln_) DT_bisChange();
    });
    // Refilling the list in AusnahmeseiteZeigen emits this signal as well, with index -1 on clear;
    // the test keeps those steps away from the page's choice.
    connect(CB_Tagesprogramme, &QComboBox::currentIndexChanged, this, [this] {
        if (!spiegeln_) CB_TagesprogrammeChange();
    });
    // textEdited comes only from the user's typing, not from setText, so no test on spiegeln_ is
    // needed here.
    connect(E_Erlaeuterung, &QLineEdit::textEdited, this, [this] { E_ErlaeuterungChange(); });
    // Moving sideways within a row changes the cell but not the row, and must not load the range
    // over what the fields hold.
    connect(SG_Ausnahmen, &QTableWidget::currentCellChanged, this, [this](int zeile, int, int vorher, int) {
        if (spiegeln_ || zeile == vorher) return;
        SG_AusnahmenClick(true);
    });
    // Table rows count from 0, Zeile from 1: a click on table row 4 matches Zeile 5. When
    // SG_AusnahmenClick was refused, Zeile still names the old row, so the click on the other row
    // does nothing more.
    connect(SG_Ausnahmen, &QTableWidget::cellClicked, this, [this](int zeile, int) {
        // A click on the row already current shows its range again.
        if (!spiegeln_ && zeile + 1 == ausnahmeseite_->Zeile) SG_AusnahmenClick(true);
    });
    // Delete removes an entry only when the grid has the focus; in the date and text fields it
    // stays an editing key. There only Enter is looked at.
    auto* filter = new TEreignisfilter(this, [this](QObject* o, QEvent* e) {
        if (e->type() != QEvent::KeyPress) return false;
        auto* taste = static_cast<QKeyEvent*>(e);
        if (o != SG_Ausnahmen) return AusnahmeUebernehmen_keyDown(o, taste);
        if (taste->key() != Qt::Key_Delete) return false;
        SG_AusnahmenKeyDown(taste->key());
        return true;
    });
    for (QObject* o : std::initializer_list<QObject*>{DT_von, DT_bis, CB_Tagesprogramme, E_Erlaeuterung, SG_Ausnahmen})
        o->installEventFilter(filter);
}

void TForm1::AusnahmegitterEinrichten() {
    SG_Ausnahmen->setColumnCount(4);
    // The headings sit in the table's own header and take up no row, so page row 1 is table row 0.
    SG_Ausnahmen->setRowCount(TAusnahmeseite::GitterZeilen - 1);
    SG_Ausnahmen->setHorizontalHeaderLabels({ToQString(Tx("Tag von")), ToQString(Tx("Tag bis")),
                                             ToQString(Tx("Tagesprogramm")), ToQString(Tx("Erl\xE4uterung"))});
    // The given widths, widened where the longest long date or a 30-character text would be cut.
    const QFontMetrics schrift = SG_Ausnahmen->fontMetrics();
    // Day and month names are measured separately in the program's language. The sum of both
    // maxima covers every date, even if the longest day never meets the longest month.
    int tag = 0, monat = 0;
    for (const char* t : platform::regional::LongDayNames)
        tag = std::max(tag, schrift.horizontalAdvance(ToQString(Tx(t))));
    for (const char* m : platform::regional::LongMonthNames)
        monat = std::max(monat, schrift.horizontalAdvance(ToQString(Tx(m))));
    const int rand = 2 * schrift.averageCharWidth() + 4;
    // The sample text stands for what the display format puts around the two names: comma, day
    // number, point, blanks and year.
    const int datum = tag + monat + schrift.horizontalAdvance(", 30.  2030") + rand;
    const int text = schrift.horizontalAdvance(QString(30, QChar('n'))) + rand;
    // The fixed widths are lower limits: a measured date of 120 pixels still gets 138, one of 171
    // gets 171.
    const int breiten[4] = {std::max(138, datum), std::max(138, datum), std::max(116, text), std::max(143, text)};
    for (int s = 0; s < 4; ++s) SG_Ausnahmen->setColumnWidth(s, breiten[s]);
    SG_Ausnahmen->verticalHeader()->hide();
    SG_Ausnahmen->verticalHeader()->setDefaultSectionSize(std::max(15, SG_Ausnahmen->fontMetrics().height() + 2));
    SG_Ausnahmen->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG_Ausnahmen->setSelectionMode(QAbstractItemView::SingleSelection);
    SG_Ausnahmen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every cell gets its item now, because AusnahmeseiteZeigen writes into the items without
    // testing for null.
    for (int z = 0; z < SG_Ausnahmen->rowCount(); ++z)
        for (int s = 0; s < 4; ++s) SG_Ausnahmen->setItem(z, s, new QTableWidgetItem);
    // The pickers name days and months in the program's language, whatever the machine's.
    const QLocale sprache(SpracheNr == 1 ? QLocale::English : QLocale::German, QLocale::AnyTerritory);
    for (QDateEdit* d : {DT_von, DT_bis}) {
        d->setLocale(sprache);
        // With the German locale, day 2 reads "Montag, 1. Januar 1900".
        d->setDisplayFormat("dddd, d. MMMM yyyy");
    }
}

// The result tells the event filter whether the key is used up. It is true for a refused date too,
// so that Enter goes no further.
bool TForm1::AusnahmeUebernehmen_keyDown(QObject* feld, QKeyEvent* event) {
    if (!IstEingabetaste(event)) return false;
    // Enter on the number pad carries the keypad modifier; without it both Enter keys act alike.
    // Combinations with Shift or Alt are left to the widget.
    const Qt::KeyboardModifiers mod = event->modifiers() & ~Qt::KeypadModifier;
    if (mod != Qt::NoModifier && mod != Qt::ControlModifier) return false;
    // Enter finishes the date typed into a picker before the range is stored; a date that does not
    // exist is refused there, and nothing is stored.
    if ((feld == DT_von || feld == DT_bis) && !ZeitfeldAbschliessen(static_cast<QDateEdit*>(feld))) return true;
    // The page is told that the date is complete before the entry is stored, since DT_vonChange
    // and DT_bisChange may have passed it on as still being typed.
    if (feld == DT_von) DT_vonExit();
    else if (feld == DT_bis) DT_bisExit();
    // Enter alone adds a new entry, Ctrl+Enter overwrites the marked one.
    if (mod == Qt::NoModifier) B_AusnahmeUebernehmenClick();
    else B_ueberschreibenClick();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Mirror

void TForm1::AusnahmenAnzeigen(bool nurAuffrischen) {
    ausnahmeseite_->Anzeigen(nurAuffrischen);
    AusnahmeseiteZeigen();
}

void TForm1::AusnahmeseiteZeigen() {
    // The old value is put back at the end instead of false, so a call made while another mirror
    // runs does not end that one's protection.
    const bool vorher = spiegeln_;
    spiegeln_ = true;
    TAusnahmeseite& a = *ausnahmeseite_;
    // A picker being typed in keeps its cursor: an unchanged date is not set again.
    for (auto [picker, tag] : {std::pair{DT_von, a.Von}, std::pair{DT_bis, a.Bis}})
        if (picker->date() != AlsQDate(tag)) picker->setDate(AlsQDate(tag));
    // The list is rebuilt only if its length or one of its texts differs; a different length skips
    // the comparison loop altogether.
    bool gleich = CB_Tagesprogramme->count() == static_cast<int>(a.Tagesprogramme.size());
    for (int i = 0; gleich && i < CB_Tagesprogramme->count(); ++i)
        gleich = FromQString(CB_Tagesprogramme->itemText(i)) == a.Tagesprogramme[static_cast<std::size_t>(i)];
    if (!gleich) {
        CB_Tagesprogramme->clear();
        for (const std::string& t : a.Tagesprogramme) CB_Tagesprogramme->addItem(ToQString(t));
    }
    // Must follow the refill, which leaves the first item chosen. An index of -1 shows no choice.
    CB_Tagesprogramme->setCurrentIndex(a.Tagesprogramm);
    const QString text = ToQString(a.Erlaeuterung);
    // setText would move the cursor to the end, so a text that already matches is left alone while
    // the user types.
    if (E_Erlaeuterung->text() != text) E_Erlaeuterung->setText(text);
    const int zeilen = static_cast<int>(a.Zeilen.size());
    // Runs to the larger of the new and the last row count: after 5 entries, 3 new ones fill rows
    // 0 to 2 and blank rows 3 and 4. The page may not deliver more rows than the table has.
    for (int z = 0; z < std::max(zeilen, ausnahmeZeilen_); ++z)
        for (int s = 0; s < 4; ++s) {
            const QString zelle =
                z < zeilen ? ToQString(a.Zeilen[static_cast<std::size_t>(z)][static_cast<std::size_t>(s)]) : QString();
            QTableWidgetItem* item = SG_Ausnahmen->item(z, s);
            if (item->text() != zelle) item->setText(zelle);
        }
    ausnahmeZeilen_ = zeilen;
    // Zeile 0 means no current row: it becomes -1 here, and currentRow() + 1 turns it back into 0
    // in the handlers.
    if (SG_Ausnahmen->currentRow() != a.Zeile - 1) SG_Ausnahmen->setCurrentCell(a.Zeile - 1, 0);
    switch (a.Fokus) {
    case TAusnahmeseite::TFokus::Von: DT_von->setFocus(); break;
    case TAusnahmeseite::TFokus::Bis: DT_bis->setFocus(); break;
    case TAusnahmeseite::TFokus::Tagesprogramme: CB_Tagesprogramme->setFocus(); break;
    case TAusnahmeseite::TFokus::Erlaeuterung: E_Erlaeuterung->setFocus(); break;
    case TAusnahmeseite::TFokus::Keiner: break;
    }
    // A focus request holds for one pass only. Left standing, it would pull the cursor back to
    // that field at each later mirroring.
    a.Fokus = TAusnahmeseite::TFokus::Keiner;
    // Released only after the focus has moved, because a picker that loses it may finish its text
    // and emit dateChanged.
    spiegeln_ = vorher;
    PlanZaehlerZeigen();
}

// ---------------------------------------------------------------------------------------------------
// Page entry

void TForm1::B_AusnahmenClick(QObject* sender) {
    // An exception day needs a day programme to choose, so without one the user is led to the page
    // that defines them.
    if (TagesprogrammAnzahl(Konfiguration) == 0) {
        MsgDlg.Zeigen(Tx("Es sind noch keine Tagesprogramme definiert!"), mtInformation, 0, mbOK);
        B_TagesprogrammClick(sender);
        return;
    }
    // Comes before the page changes: if the open edits cannot be settled, the user stays where
    // they are.
    if (!OffeneAenderungenAblegen(sender)) return;
    SeiteZeigen(Ausnahmen);
    // The fields show the first range, and its row is the current one.
    AusnahmenAnzeigen(false);
}

void TForm1::M_AusnahmentagebestimmenClick() {
    // setChecked does not emit clicked, so the button only shows its state and the page entry is
    // called separately.
    B_Ausnahmen->setChecked(true);
    B_AusnahmenClick(M_Ausnahmentagebestimmen);
}

// ---------------------------------------------------------------------------------------------------
// Handlers

bool TForm1::AusnahmedatenAbschliessen() {
    // A date still being typed is finished first: one that does not exist stores nothing.
    return ZeitfeldAbschliessen(DT_von) && ZeitfeldAbschliessen(DT_bis);
}

// After a successful store the grid has not been mirrored yet: SG_AusnahmenClick takes the row
// that was current before it and loads the fields from there.
void TForm1::B_AusnahmeUebernehmenClick() {
    if (!AusnahmedatenAbschliessen()) return;
    // Only a stored range leads to the grid's current row: a refusal keeps what the user typed.
    if (ausnahmeseite_->NeuerEintrag()) SG_AusnahmenClick(false);
    else AusnahmeseiteZeigen();
}

void TForm1::B_ueberschreibenClick() {
    if (!AusnahmedatenAbschliessen()) return;
    // Ueberschreiben takes no row, so Zeile has to name the marked one beforehand: table row 2
    // becomes 3.
    ausnahmeseite_->Zeile = SG_Ausnahmen->currentRow() + 1;
    if (ausnahmeseite_->Ueberschreiben()) SG_AusnahmenClick(false);
    else AusnahmeseiteZeigen();
}

void TForm1::B_EintragEntfernenClick() {
    // Nothing is taken from the fields here, so a half-typed date does not stop the removal.
    ausnahmeseite_->ZeileEntfernen(SG_Ausnahmen->currentRow() + 1);
    AusnahmeseiteZeigen();
}

void TForm1::SG_AusnahmenKeyDown(int taste) {
    if (taste == Qt::Key_Delete) B_EintragEntfernenClick();
}

void TForm1::DT_vonChange() {
    // The second argument is false while the date is still being typed; VonFertig then follows
    // from DT_vonExit. Mirroring afterwards shows whatever the page made of the range.
    ausnahmeseite_->VonGeaendert(AlsTag(DT_von->date()), !ZeitfeldTippt(DT_von));
    AusnahmeseiteZeigen();
}

void TForm1::DT_bisChange() {
    ausnahmeseite_->BisGeaendert(AlsTag(DT_bis->date()), !ZeitfeldTippt(DT_bis));
    AusnahmeseiteZeigen();
}

void TForm1::DT_vonExit() {
    ausnahmeseite_->VonFertig();
    AusnahmeseiteZeigen();
}

void TForm1::DT_bisExit() {
    ausnahmeseite_->BisFertig();
    AusnahmeseiteZeigen();
}

// No mirroring is needed, as the box already shows the choice.
void TForm1::CB_TagesprogrammeChange() { ausnahmeseite_->TagesprogrammGewaehlt(CB_Tagesprogramme->currentIndex()); }

void TForm1::E_ErlaeuterungChange() { ausnahmeseite_->ErlaeuterungGeaendert(FromQString(E_Erlaeuterung->text())); }

// vomGitter is true when the user picked a row, so edits still open must be settled first. After a
// store it is false, since the fields have just been saved.
void TForm1::SG_AusnahmenClick(bool vomGitter) {
    if (vomGitter && !OffeneAenderungenAblegen(SG_Ausnahmen)) {
        // The user stays with the edited fields and the row they belong to.
        AusnahmeseiteZeigen();
        return;
    }
    // ZeileGewaehlt works on Zeile, so the row is set first; the mirror then carries that entry
    // into the fields.
    ausnahmeseite_->Zeile = SG_Ausnahmen->currentRow() + 1;
    ausnahmeseite_->ZeileGewaehlt();
    AusnahmeseiteZeigen();
}
