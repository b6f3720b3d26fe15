/*
 * Asks for a connection name and keeps the field to the permitted characters in two stages. The
 * key filter drops single keys as they are typed, and the textChanged handler cleans text that
 * arrives another way, such as by pasting or through NameSetzen. The same handler then enables OK
 * only while some text is left.
 */
#include "form_Verbindungsname.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cstring>

#include "qt_text.h"

bool VerbindungsnameZeichenErlaubt(char c) {
    // Where char is signed, 196 would arrive as -60 and match none of the cases below.
    const auto u = static_cast<unsigned char>(c);
    if (u == '\b' || u == ' ') return true;
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) return true;
    switch (u) {
        case 196: case 214: case 220: case 223: case 228: case 246: case 252:  // Ä Ö Ü ß ä ö ü
            return true;
        default:
            // strchr also finds the terminating zero of the list, so 0 has to be ruled out first.
            return u != 0 && std::strchr("!#$%&'()+,-.;=[]_{}~@", u) != nullptr;
    }
}

char VerbindungsnameTaste(const std::string&, char taste) { return VerbindungsnameZeichenErlaubt(taste) ? taste : 0; }

void VerbindungsnameBereinigen(QLineEdit* edit) {
    const std::string text = FromQString(edit->text());
    std::string sauber;
    for (char c : text)
        if (c != '\b' && VerbindungsnameZeichenErlaubt(c)) sauber += c;
    // setText emits textChanged and so re-enters this function; the second pass finds nothing to
    // remove, and the comparison ends the recursion.
    if (sauber != text) edit->setText(ToQString(sauber));
}

TForm_Verbindung::TForm_Verbindung(QWidget* parent) : KrkomFormBase(parent) {
    setObjectName("Form_Verbindung");
    HelpContext = 1;
    setWindowTitle("Neuer Verbindungsname");
    setModal(true);

    E_Name = new QLineEdit(this);
    E_Name->setObjectName("E_Name");
    E_Name->setMinimumWidth(320);
    B_OK = new QPushButton("&OK", this);
    B_OK->setObjectName("B_OK");
    B_OK->setDefault(true);
    B_Abbrechen = new QPushButton("&Abbrechen", this);
    B_Abbrechen->setObjectName("B_Abbrechen");
    B_Abbrechen->setAutoDefault(false);

    auto* haupt = new QVBoxLayout(this);
    haupt->addWidget(E_Name);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    knoepfe->addWidget(B_OK);
    knoepfe->addWidget(B_Abbrechen);
    haupt->addLayout(knoepfe);

    new TastenFilter(E_Name, VerbindungsnameTaste);
    connect(E_Name, &QLineEdit::textChanged, this, [this] {
        // Cleaning comes first, so that OK is judged on what remains: a pasted "a/b" becomes "ab",
        // while "***" becomes empty and disables OK.
        VerbindungsnameBereinigen(E_Name);
        E_NameChange();
    });
    connect(B_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(B_Abbrechen, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
    // The empty field has not emitted textChanged yet, so the initial state of OK is set here.
    E_NameChange();
}

std::string TForm_Verbindung::Name() const { return FromQString(E_Name->text()); }

void TForm_Verbindung::NameSetzen(const std::string& name) { E_Name->setText(ToQString(name)); }

void TForm_Verbindung::E_NameChange() { B_OK->setEnabled(!E_Name->text().isEmpty()); }
