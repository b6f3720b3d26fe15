#include "Seitenhilfen.h"

#include <QScrollBar>
#include <QSignalBlocker>

#include "qt_text.h"

QPushButton* SeitenKnopf(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(ToQString(text), parent);
    b->setObjectName(name);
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
    w->setAutoFillBackground(true);
}

QValidator::State T1252Pruefer::validate(QString& text, int&) const {
    return ToQString(FromQString(text)) == text ? Acceptable : Invalid;
}

void ListeSetzen(QListWidget* liste, const std::vector<std::string>& texte) {
    bool gleich = liste->count() == static_cast<int>(texte.size());
    for (int i = 0; gleich && i < liste->count(); ++i) gleich = FromQString(liste->item(i)->text()) == texte[i];
    if (gleich) return;
    const QSignalBlocker sperre(liste);
    liste->clear();
    QStringList q;
    q.reserve(static_cast<int>(texte.size()));
    for (const std::string& t : texte) q << ToQString(t);
    liste->addItems(q);
}

void ListeSpiegeln(QListWidget* liste, const std::vector<std::string>& texte, int auswahl) {
    const QSignalBlocker sperre(liste);
    ListeSetzen(liste, texte);
    if (auswahl < 0 || auswahl >= liste->count()) {
        liste->setCurrentRow(-1);
        liste->clearSelection();
    } else if (liste->currentRow() != auswahl || !liste->item(auswahl)->isSelected()) {
        liste->setCurrentRow(auswahl);
    }
}

void Filtern(QObject* ziel, std::function<bool(QEvent*)> f) {
    ziel->installEventFilter(new TEreignisfilter(ziel, [f = std::move(f)](QObject*, QEvent* e) { return f(e); }));
}

bool Taste(QEvent* e, int taste) {
    return e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == taste;
}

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

void AuswahllisteVerbinden(QListWidget* liste, const bool& spiegeln, std::function<void(int)> auswahl,
                           std::function<void()> doppelklick) {
    QObject::connect(liste, &QListWidget::currentRowChanged, liste,
                     [&spiegeln, auswahl = std::move(auswahl)](int zeile) {
                         if (!spiegeln) auswahl(zeile);
                     });
    if (doppelklick)
        QObject::connect(liste, &QListWidget::itemDoubleClicked, liste,
                         [doppelklick = std::move(doppelklick)](QListWidgetItem*) { doppelklick(); });
}
