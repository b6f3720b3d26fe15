#pragma once
// The dialog that asks for the name of a connection (new, renamed or copied connection). Only the
// characters a connection name may hold can be typed or pasted.

#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "dialog_helpers.h"

// True for the characters a connection name may hold: backspace, blank, digits, A-Z, a-z, the
// German letters and ! # $ % & ' ( ) + , - . ; = [ ] _ { } ~ @.
bool VerbindungsnameZeichenErlaubt(char c);
// The key filter of the name fields: the key, or 0 when it is dropped.
char VerbindungsnameTaste(const std::string& text, char taste);

class TForm_Verbindung : public KrkomFormBase {
    Q_OBJECT

public:
    explicit TForm_Verbindung(QWidget* parent = nullptr);

    // The name as typed (Windows-1252).
    std::string Name() const;
    void NameSetzen(const std::string& name);

    void E_NameChange();

    QLineEdit* E_Name;
    QPushButton* B_OK;
    QPushButton* B_Abbrechen;
};

// Removes from an edit's text every character a connection name may not hold (text pasted in).
void VerbindungsnameBereinigen(QLineEdit* edit);
