#pragma once
// Small helpers of the main window's editor pages: named controls, lists that mirror a page's
// texts, and an event filter that hands a control's events to a function.

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QObject>
#include <QPushButton>
#include <QScrollArea>
#include <QValidator>
#include <functional>
#include <string>
#include <vector>

// A push button with its name and caption; Enter never presses it.
QPushButton* SeitenKnopf(QWidget* parent, const char* name, const char* text);
// A group box with its name and caption.
QGroupBox* SeitenBox(QWidget* parent, const char* name, const char* text);
// The key is Enter (of either block).
inline bool IstEingabetaste(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }
// A label with its name and caption.
QLabel* SeitenBeschriftung(QWidget* parent, const char* name, const char* text = "");
// Refuses characters that Windows-1252 cannot hold.
class T1252Pruefer : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& text, int&) const override;
};

// A scroll area of rows without a horizontal bar, one row per scroll step, with its row surface
// "Zeilen" (returned in flaeche).
QScrollArea* ZeilenBereich(QWidget* parent, const char* name, int zeilenhoehe, QWidget*& flaeche);
// Fills the background of the widget (an edit's base too) with the colour.
void Hintergrund(QWidget* w, const QColor& farbe);

// The letter of a caption's mnemonic ("&Datei": 'd'), in lower case; a null character for none ("&&"
// is a plain "&").
QChar Mnemonik(const QString& text);
// Keeps the mnemonics of a page apart from those of the menu bar, so that Alt with a menu's letter
// always opens that menu: a label whose letter is a menu's is no shortcut for its buddy any more and
// shows the letter bold instead of underlined (the week-program page's labels show the letters typed
// there, without Alt; underlined they would read as Alt with the letter); a
// button, check box or group box takes the first other letter of its caption that neither a menu nor
// another control of the page has, and none when no letter is free.
void MnemonikenVomMenueTrennen(QWidget* seite, const QMenuBar* menue);

// Gives the list the texts; an unchanged list is left alone, and no signal is sent.
void ListeSetzen(QListWidget* liste, const std::vector<std::string>& texte);
// The same, then selects item auswahl (-1: none).
void ListeSpiegeln(QListWidget* liste, const std::vector<std::string>& texte, int auswahl);

// Wires a list of a page's stored entries: a row the user changes (not while the window mirrors its
// page, spiegeln) shows the entry, and so does a press on an item unless the change showed it
// already (klick; the window clears it on a press in the list's viewport); a double click runs
// doppelklick.
void EintragslisteVerbinden(QListWidget* liste, const bool& spiegeln, bool& klick, std::function<void()> zeigen,
                            std::function<void()> doppelklick);
// Wires a list whose selected row the page core keeps: a row the user changes (not while the window
// mirrors its page) goes to auswahl; a double click runs doppelklick, when one is given.
void AuswahllisteVerbinden(QListWidget* liste, const bool& spiegeln, std::function<void(int)> auswahl,
                           std::function<void()> doppelklick = {});

// Hands every event of the controls it is installed on to a function; true ends the event.
class TEreignisfilter : public QObject {
public:
    using Funktion = std::function<bool(QObject*, QEvent*)>;
    TEreignisfilter(QObject* parent, Funktion funktion) : QObject(parent), funktion_(std::move(funktion)) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return funktion_(watched, event); }

private:
    Funktion funktion_;
};

// Installs a filter on the object that hands its events to the function.
void Filtern(QObject* ziel, std::function<bool(QEvent*)> f);
// The event is a press of that key.
bool Taste(QEvent* e, int taste);
