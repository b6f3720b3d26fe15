// The week-program page of the main window. The logic lies in TWochenprogrammseite; the widgets here
// mirror its state and hand it the user's buttons, drops and keys.

#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Seitenhilfen.h"
#include "Tagesprogrammseite.h"
#include "Wochenprogrammseite.h"
#include "obj_msgdlg.h"
#include "qt_text.h"

namespace {

// The weekday a control carries (1 Sunday .. 7 Saturday), 0 for none.
int Wochentag(const QObject* o) { return o != nullptr ? o->property("Tag").toInt() : 0; }

}  // namespace

// Must run before any other method of this page, since they all dereference wochenprogrammseite_
// and the widgets made here.
void TForm1::WochenprogrammseiteAnlegen() {
    wochenprogrammseite_ = std::make_unique<TWochenprogrammseite>(Konfiguration);

    M_Wochenprogrammdefinieren = M_Konfiguration->addAction(ToQString("&Wochenprogramm definieren"));
    M_Wochenprogrammdefinieren->setObjectName("M_Wochenprogrammdefinieren");
    connect(M_Wochenprogrammdefinieren, &QAction::triggered, this, [this] { M_WochenprogrammdefinierenClick(); });
    connect(B_Wochenprogramm, &QToolButton::clicked, this, [this] { B_WochenprogrammClick(B_Wochenprogramm); });

    auto* seite = new QHBoxLayout(Wochenprogramm);
    auto* listenBox = SeitenBox(Wochenprogramm, "GB_Tagesprog2", "definierte Tagesprogramme");
    auto* listenLayout = new QVBoxLayout(listenBox);
    LB_Tagesprog2 = new QListWidget(listenBox);
    LB_Tagesprog2->setObjectName("LB_Tagesprog2");
    LB_Tagesprog2->setToolTip(ToQString("Ziehen sie die Tagesprogramm auf die Wochentage "));
    LB_Tagesprog2->setDragEnabled(true);
    LB_Tagesprog2->setDragDropMode(QAbstractItemView::DragOnly);
    listenLayout->addWidget(LB_Tagesprog2);
    seite->addWidget(listenBox, 1);

    auto* tagBox = SeitenBox(Wochenprogramm, "GB_Wochentag", "Wochentag");
    auto* raster = new QGridLayout(tagBox);
    const struct {
        const char* beschriftung;
        const char* edit;
        const char* knopf;
        QLineEdit** e;
        QPushButton** b;
    } tage[7] = {{"&Sonntag", "E_Sonntag", "B_Sonntag", &E_Sonntag, &B_Sonntag},
                 {"&Montag", "E_Montag", "B_Montag", &E_Montag, &B_Montag},
                 {"&Dienstag", "E_Dienstag", "B_Dienstag", &E_Dienstag, &B_Dienstag},
                 {"Mitt&woch", "E_Mittwoch", "B_Mittwoch", &E_Mittwoch, &B_Mittwoch},
                 {"Do&nnerstag", "E_Donnerstag", "B_Donnerstag", &E_Donnerstag, &B_Donnerstag},
                 {"&Freitag", "E_Freitag", "B_Freitag", &E_Freitag, &B_Freitag},
                 {"S&amstag", "E_Samstag", "B_Samstag", &E_Samstag, &B_Samstag}};
    // One filter serves the list and all seven weekday edits; WochenprogrammEreignis tells them
    // apart by the watched object. Events of other types go on to the widget untouched.
    auto* filter = new TEreignisfilter(this, [this](QObject* o, QEvent* e) {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::KeyPress: return WochenprogrammEreignis(o, e);
        default: return false;
        }
    });
    LB_Tagesprog2->installEventFilter(filter);
    for (int i = 0; i < 7; ++i) {
        auto* knopf = SeitenKnopf(tagBox, tage[i].knopf, ">>");
        auto* edit = new QLineEdit(tagBox);
        edit->setObjectName(tage[i].edit);
        edit->setReadOnly(true);
        // Qt delivers drag events only to widgets that accept drops. A read-only QLineEdit would
        // refuse the drag itself, so the filter has to answer in its place.
        edit->setAcceptDrops(true);
        edit->setMinimumWidth(220);
        // Skipping the two characters "E_" turns "E_Sonntag" into the object name "L_Sonntag".
        auto* label = SeitenBeschriftung(tagBox, (std::string("L_") + (tage[i].edit + 2)).c_str(), tage[i].beschriftung);
        // The "&" letter of a label works as a shortcut only through its buddy: it puts the focus
        // into the edit, where Delete clears the day.
        label->setBuddy(edit);
        // Button and edit of a row carry the same number, so either can be the sender of
        // B_WochentagClick. Row 0 (Sonntag) gets 1 and row 6 (Samstag) gets 7; 0 stays free for
        // "no weekday".
        knopf->setProperty("Tag", i + 1);
        edit->setProperty("Tag", i + 1);
        raster->addWidget(knopf, i, 0);
        raster->addWidget(label, i, 1);
        raster->addWidget(edit, i, 2);
        edit->installEventFilter(filter);
        connect(knopf, &QPushButton::clicked, this, [this, knopf] { B_WochentagClick(knopf); });
        *tage[i].e = edit;
        *tage[i].b = knopf;
    }
    // The weekdays fill rows 0 to 6; the empty row 7 takes the spare height and keeps them
    // together at the top.
    raster->setRowStretch(7, 1);
    seite->addWidget(tagBox, 2);
    AuswahllisteVerbinden(LB_Tagesprog2, spiegeln_, [this](int zeile) { wochenprogrammseite_->Auswahl = zeile; });
}

// Returns true when the event is dealt with here and must not reach the widget, false to leave it
// to Qt's own handling.
bool TForm1::WochenprogrammEreignis(QObject* watched, QEvent* event) {
    const bool liste = watched == LB_Tagesprog2;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (liste) return false;
        // The cast holds for both cases, because QDragEnterEvent derives from QDragMoveEvent.
        E_TagDragOver(static_cast<QDragMoveEvent*>(event));
        return true;
    case QEvent::Drop:
        if (liste) return false;
        static_cast<QDropEvent*>(event)->acceptProposedAction();
        E_TagDragDrop(watched, static_cast<QDropEvent*>(event)->source());
        return true;
    case QEvent::KeyPress: {
        auto* taste = static_cast<QKeyEvent*>(event);
        // Tested ahead of the text below, as Delete can carry a control character that would
        // otherwise be handled as a typed letter.
        if (!liste && taste->key() == Qt::Key_Delete) {
            E_WochentagKeyDown(watched, taste->key());
            return true;
        }
        const QString text = taste->text();
        // Cursor and function keys have no text. Tab and Escape do have one, so they are named
        // here to keep their usual effect, and Ctrl or Alt combinations stay available as
        // shortcuts.
        if (text.isEmpty() || taste->key() == Qt::Key_Tab || taste->key() == Qt::Key_Backtab ||
            taste->key() == Qt::Key_Escape || (taste->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        // A typed character never reaches the list or an edit.
        const std::string zeichen = FromQString(text);
        // Text that converts to more than one byte is not passed on, yet it is still swallowed by
        // the return below.
        if (zeichen.size() == 1) {
            if (liste) LB_Tagesprog2KeyPress(zeichen[0]);
            else E_SonntagKeyPress(zeichen[0]);
        }
        return true;
    }
    default:
        return false;
    }
}

void TForm1::E_TagDragOver(QDragMoveEvent* event) {
    // Every drag is welcome over a weekday; only a drop from the list acts.
    event->acceptProposedAction();
}

void TForm1::E_WochentagKeyDown(QObject* sender, int taste) {
    if (taste != Qt::Key_Delete) return;
    wochenprogrammseite_->Entfernen(Wochentag(sender));
    WochenprogrammZeigen();
}

// Letters act on the list even while a weekday edit has the focus.
void TForm1::E_SonntagKeyPress(char taste) { LB_Tagesprog2KeyPress(taste); }

void TForm1::LB_Tagesprog2KeyPress(char taste) {
    // Takes the row from the widget just before use; it is -1 when the list has no current row.
    wochenprogrammseite_->Auswahl = LB_Tagesprog2->currentRow();
    if (wochenprogrammseite_->Buchstabe(taste)) WochenprogrammZeigen();
}

// Copies the state of wochenprogrammseite_ into the widgets, never the other way, so a handler
// changes that state first and calls this afterwards.
void TForm1::WochenprogrammZeigen() {
    // The former value is put back at the end instead of false, so that a call nested in another
    // mirroring does not lower the flag too early.
    const bool vorher = spiegeln_;
    spiegeln_ = true;
    TWochenprogrammseite& w = *wochenprogrammseite_;
    ListeSpiegeln(LB_Tagesprog2, w.Tagesprogramme, w.Auswahl);
    // The order must follow w.Tage, where index 0 is Sunday, one less than the weekday number the
    // controls carry.
    QLineEdit* edits[7] = {E_Sonntag, E_Montag, E_Dienstag, E_Mittwoch, E_Donnerstag, E_Freitag, E_Samstag};
    for (std::size_t i = 0; i < 7; ++i) {
        const QString text = ToQString(w.Tage[i]);
        // setText moves the cursor and drops the selection even for equal text, so unchanged edits
        // are left alone.
        if (edits[i]->text() != text) edits[i]->setText(text);
    }
    spiegeln_ = vorher;
}

void TForm1::B_WochenprogrammClick(QObject* sender) {
    // Without a day program there is nothing to assign, so after the message the user is taken to
    // the day programs instead.
    if (TagesprogrammAnzahl(Konfiguration) == 0) {
        MsgDlg.Zeigen(Tx("Es sind noch keine Tagesprogramme definiert!"), mtInformation, 0, mbOK);
        B_TagesprogrammClick(sender);
        return;
    }
    // Comes before the page change: on false the current page stays and nothing is loaded.
    if (!OffeneAenderungenAblegen(sender)) return;
    SeiteZeigen(Wochenprogramm);
    WochenprogrammAnzeigen();
}

void TForm1::M_WochenprogrammdefinierenClick() {
    // setChecked does not emit clicked, so the button's handler has to be called explicitly and
    // runs just once.
    B_Wochenprogramm->setChecked(true);
    B_WochenprogrammClick(M_Wochenprogrammdefinieren);
}

void TForm1::WochenprogrammAnzeigen() {
    // Has to precede WochenprogrammZeigen, which only shows what the page object already holds.
    wochenprogrammseite_->Anzeigen();
    WochenprogrammZeigen();
}

// Serves the ">>" buttons and, through E_TagDragDrop, the drops. For Dienstag either sender
// carries 3, so the list's current row is assigned to day 3; the widgets are refreshed only if
// Zuweisen reports success.
void TForm1::B_WochentagClick(QObject* sender) {
    wochenprogrammseite_->Auswahl = LB_Tagesprog2->currentRow();
    if (wochenprogrammseite_->Zuweisen(Wochentag(sender))) WochenprogrammZeigen();
}

void TForm1::E_TagDragDrop(QObject* sender, QObject* source) {
    // The source is null for a drag from another application, so such a drop ends here without
    // effect.
    if (source != LB_Tagesprog2) return;
    B_WochentagClick(sender);
}
