/*
 * Builds the prompt for the access code and reports through the dialog result how it was closed.
 * The typed text stays in E_Kennzahl; nothing in the window compares it with a stored code. Each
 * show event passes through showEvent to FormShow, which puts the cursor into the edit.
 */
#include "Kennzahl.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "KRBVAR.h"
#include "swtools10.h"
#include "qt_text.h"
#include "texte.h"

TForm4::TForm4(QWidget* parent) : TfrmBasis(parent) {
    setObjectName("Form4");
    setWindowTitle(ToQString("KRB-SW"));
    auto* layout = new QVBoxLayout(this);
    L_Kennzahl = new QLabel(ToQString("Kennzahl eingeben"), this);
    L_Kennzahl->setObjectName("L_Kennzahl");
    E_Kennzahl = new QLineEdit(this);
    E_Kennzahl->setObjectName("E_Kennzahl");
    E_Kennzahl->setEchoMode(QLineEdit::Password);
    QFont schrift = E_Kennzahl->font();
    schrift.setBold(true);
    E_Kennzahl->setFont(schrift);
    B_OK = new QPushButton(ToQString("OK"), this);
    B_OK->setObjectName("B_OK");
    B_OK->setDefault(true);
    B_Abbruch = new QPushButton(ToQString("Abbruch"), this);
    B_Abbruch->setObjectName("B_Abbruch");
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(B_OK);
    knoepfe->addWidget(B_Abbruch);
    layout->addWidget(L_Kennzahl);
    layout->addWidget(E_Kennzahl);
    layout->addLayout(knoepfe);
    // Accepted is 1 and mrAbort is 3, while QDialog's own rejection gives 0. Testing for Accepted
    // therefore covers both ways of giving up; testing for mrAbort alone does not.
    connect(B_OK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(B_Abbruch, &QPushButton::clicked, this, [this] { B_AbbruchClick(); });
    FormCreate();
    // Comes last because the hints name the controls by the object names set above.
    KennzahlHinweiseZuweisen();
}

void TForm4::FormShow() { E_Kennzahl->setFocus(); }

void TForm4::showEvent(QShowEvent* event) {
    TfrmBasis::showEvent(event);
    FormShow();
}

void TForm4::B_AbbruchClick() {
    // The result refuses the write that asked for the code; the abort flag is left to the jobs
    // that can be cancelled.
    done(mrAbort);
}

void KennzahlHinweiseZuweisen() {
    FuerFenster<TForm4>([](TForm4& f) {
        Hinweis(f, {"B_Abbruch"}, Tx("Bricht die Kennzahleingaben ab\n"
                                     "Der Schreibzugriff wird nicht ausgef\xFChrt"));
        // The literal is split after \xDC because the "be" that follows would be read as further
        // hex digits; \xFC before "hrt" needs no split.
        Hinweis(f, {"B_OK"}, Tx("vergleicht die eingegebene Kennzahl mit der im \n"
                                "KRB gespeicherten Kennzahl. Bei \xDC" "bereinstimmung\n"
                                "wird der Schreibzugriff ausgef\xFChrt"));
        Hinweis(f, {"E_Kennzahl"}, Tx("Geben Sie hier die 4-stellige Kennzahl ein"));
    });
}
