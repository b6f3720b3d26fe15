/*
 * Creates the named controls of the editor pages, sorts out their Alt letters against the menu
 * bar, and fills and wires their lists. For the letters, a caption is split into plain text and
 * letter position, a free letter is sought, and the caption is put together again. For the lists,
 * filling blocks the list's signals, while the wired handlers read flags owned by the caller to
 * tell a user's change from a mirrored one.
 */
#include "Seitenhilfen.h"

#include <QAbstractButton>
#include <QAction>
#include <QScrollBar>
#include <QSignalBlocker>

#include "qt_text.h"

QPushButton* SeitenKnopf(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(ToQString(text), parent);
    b->setObjectName(name);
    // Push buttons inside a QDialog are auto-default, so without this Enter in an edit could press
    // one.
    b->setAutoDefault(false);
    return b;
}

QGroupBox* SeitenBox(QWidget* parent, const char* name, const char* text) {
    auto* b = new QGroupBox(ToQString(text), parent);
    b->setObjectName(name);
    return b;
}

QLabel* SeitenBeschriftung(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(ToQString(text), parent);
    l->setObjectName(name);
    return l;
}

QScrollArea* ZeilenBereich(QWidget* parent, const char* name, int zeilenhoehe, QWidget*& flaeche) {
    auto* bereich = new QScrollArea(parent);
    bereich->setObjectName(name);
    bereich->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bereich->verticalScrollBar()->setSingleStep(zeilenhoehe);
    // Created without a parent because setWidget() hands it to the scroll area, which deletes it.
    // The caller gets the pointer only to fill it with rows.
    flaeche = new QWidget;
    flaeche->setObjectName("Zeilen");
    bereich->setWidget(flaeche);
    return bereich;
}

void Hintergrund(QWidget* w, const QColor& farbe) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, farbe);
    p.setColor(QPalette::Base, farbe);
    w->setPalette(p);
    // Without this, plain widgets such as labels would not paint the palette's Window colour.
    w->setAutoFillBackground(true);
}

namespace {

// A caption without its mnemonic marks ("&&" is a plain "&"), and the place of its mnemonic letter in
// that plain text (-1: none).
QString Klartext(const QString& text, int& stelle) {
    QString klar;
    stelle = -1;
    for (int i = 0; i < text.size(); ++i) {
        // "&Datei && Co" becomes "Datei & Co" with stelle 0. Only the first mark counts, and a
        // lone "&" at the very end is kept as text.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
            if (text[i] != QLatin1Char('&') && stelle < 0) stelle = static_cast<int>(klar.size());
        }
        klar += text[i];
    }
    return klar;
}

// The plain text as a caption with its mnemonic before the letter at stelle (-1: none).
QString MitMnemonik(const QString& klar, int stelle) {
    QString text;
    for (int i = 0; i < klar.size(); ++i) {
        if (i == stelle) text += QLatin1Char('&');
        text += klar[i];
        if (klar[i] == QLatin1Char('&')) text += QLatin1Char('&');
    }
    return text;
}

}  // namespace

QChar Mnemonik(const QString& text) {
    int stelle = -1;
    const QString klar = Klartext(text, stelle);
    return stelle < 0 ? QChar() : klar[stelle].toLower();
}

void MnemonikenVomMenueTrennen(QWidget* seite, const QMenuBar* menue) {
    QString menues;
    // Only the menu bar's top entries are asked.
    for (const QAction* a : menue->actions())
        if (const QChar c = Mnemonik(a->text()); !c.isNull()) menues += c;
    // The page's captions that take the focus with Alt and their letter.
    std::vector<std::pair<QWidget*, QString>> beschriftet;
    for (QWidget* w : seite->findChildren<QWidget*>()) {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) beschriftet.emplace_back(w, b->text());
        else if (auto* g = qobject_cast<QGroupBox*>(w)) beschriftet.emplace_back(w, g->title());
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) beschriftet.emplace_back(w, l->text());
    }
    // Letters that stay as they are get collected before any is given out; otherwise an early
    // control could be given the letter of a later one.
    QString belegt = menues;
    for (const auto& [w, text] : beschriftet)
        if (const QChar c = Mnemonik(text); !c.isNull() && !menues.contains(c)) belegt += c;
    for (const auto& [w, text] : beschriftet) {
        const QChar c = Mnemonik(text);
        if (c.isNull() || !menues.contains(c)) continue;
        int stelle = -1;
        const QString klar = Klartext(text, stelle);
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // The shortcut goes; the letter stays marked, bold, so that it does not read as Alt with it.
            l->setBuddy(nullptr);
            l->setTextFormat(Qt::RichText);
            // Each part is escaped after the split, since escaping first would lengthen "&" to
            // "&amp;" and shift stelle.
            l->setText(klar.left(stelle).toHtmlEscaped() + QLatin1String("<b>") + QString(klar[stelle]).toHtmlEscaped() +
                       QLatin1String("</b>") + klar.mid(stelle + 1).toHtmlEscaped());
            continue;
        }
        // With menu letter d and a already used on the page, "&Daten" skips D and a and becomes
        // "Da&ten"; t then counts as used for the captions after it. If neu stays -1, the caption
        // is written without a mark.
        int neu = -1;
        for (int i = 0; i < klar.size() && neu < 0; ++i)
            if (klar[i].isLetterOrNumber() && !belegt.contains(klar[i].toLower())) neu = i;
        if (neu >= 0) belegt += klar[neu].toLower();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(MitMnemonik(klar, neu));
        else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(MitMnemonik(klar, neu));
    }
}

QValidator::State T1252Pruefer::validate(QString& text, int&) const {
    // A character the code page lacks does not survive the way there and back, so the texts
    // differ.
    return ToQString(FromQString(text)) == text ? Acceptable : Invalid;
}

void ListeSetzen(QListWidget* liste, const std::vector<std::string>& texte) {
    bool gleich = liste->count() == static_cast<int>(texte.size());
    for (int i = 0; gleich && i < liste->count(); ++i) gleich = FromQString(liste->item(i)->text()) == texte[i];
    // Leaving early keeps the current row, the selection and the scroll position.
    if (gleich) return;
    const QSignalBlocker sperre(liste);
    liste->clear();
    QStringList q;
    q.reserve(static_cast<int>(texte.size()));
    for (const std::string& t : texte) q << ToQString(t);
    liste->addItems(q);
}

void ListeSpiegeln(QListWidget* liste, const std::vector<std::string>& texte, int auswahl) {
    // Also covers the selection below: the blocker inside ListeSetzen puts back the state it
    // found, which is blocked.
    const QSignalBlocker sperre(liste);
    ListeSetzen(liste, texte);
    // Checked after the refill, against the new count: row 5 of a list now holding 3 clears the
    // selection.
    if (auswahl < 0 || auswahl >= liste->count()) {
        liste->setCurrentRow(-1);
        liste->clearSelection();
    } else if (liste->currentRow() != auswahl || !liste->item(auswahl)->isSelected()) {
        liste->setCurrentRow(auswahl);
    }
}

void Filtern(QObject* ziel, std::function<bool(QEvent*)> f) {
    // The filter is a child of ziel and is deleted with it.
    ziel->installEventFilter(new TEreignisfilter(ziel, [f = std::move(f)](QObject*, QEvent* e) { return f(e); }));
}

bool Taste(QEvent* e, int taste) {
    return e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == taste;
}

// spiegeln and klick are captured by reference and read when a signal comes, so they must outlive
// the list. A press on another row changes the row first, which shows the entry and sets klick, so
// the itemPressed that follows does not show it again. A press on the row already current changes
// nothing, and itemPressed shows the entry.
void EintragslisteVerbinden(QListWidget* liste, const bool& spiegeln, bool& klick, std::function<void()> zeigen,
                            std::function<void()> doppelklick) {
    QObject::connect(liste, &QListWidget::currentRowChanged, liste, [&spiegeln, &klick, zeigen](int) {
        if (spiegeln) return;
        klick = true;
        zeigen();
    });
    QObject::connect(liste, &QListWidget::itemPressed, liste, [&klick, zeigen](QListWidgetItem*) {
        if (!klick) zeigen();
        klick = true;
    });
    QObject::connect(liste, &QListWidget::itemDoubleClicked, liste,
                     [doppelklick = std::move(doppelklick)](QListWidgetItem*) { doppelklick(); });
}

// spiegeln must outlive the list here too. auswahl must accept -1, which Qt sends when no row is
// current any more.
void AuswahllisteVerbinden(QListWidget* liste, const bool& spiegeln, std::function<void(int)> auswahl,
                           std::function<void()> doppelklick) {
    QObject::connect(liste, &QListWidget::currentRowChanged, liste,
                     [&spiegeln, auswahl = std::move(auswahl)](int zeile) {
                         if (!spiegeln) auswahl(zeile);
                     });
    // Calling an empty std::function throws, so without a handler nothing is connected.
    if (doppelklick)
        QObject::connect(liste, &QListWidget::itemDoubleClicked, liste,
                         [doppelklick = std::move(doppelklick)](QListWidgetItem*) { doppelklick(); });
}
