/*
 * Builds a small dialog with one text field and two buttons and closes it with a result code. The
 * constructor names the controls, wires the buttons and assigns the tool tips; OK or Enter ends it
 * as accepted, while the other button also sets the global Abbruch.
 */
#include "vrbeing.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "KRBVAR.h"
#include "qt_text.h"
#include "texte.h"
#include "swtools10.h"

TForm6* Form6 = nullptr;

TForm6::TForm6(QWidget* parent) : TfrmBasis(parent) {
    setObjectName("Form6");
    setWindowFlag(Qt::Tool);
    setWindowTitle(ToQString("Verbrauchername  \xE4ndern"));
    auto* layout = new QVBoxLayout(this);
    L_Verbrname = new QLabel(ToQString("Verbrauchername"), this);
    L_Verbrname->setObjectName("L_Verbrname");
    E_Verbrname = new QLineEdit(this);
    E_Verbrname->setObjectName("E_Verbrname");
    E_Verbrname->setMinimumWidth(220);
    B_Abbruch = new QPushButton(ToQString("Abbruch"), this);
    B_Abbruch->setObjectName("B_Abbruch");
    // An auto-default button would take Enter over from OK while it has the focus.
    B_Abbruch->setAutoDefault(false);
    B_OK = new QPushButton(ToQString("OK"), this);
    B_OK->setObjectName("B_OK");
    // Enter anywhere in the window closes it with OK.
    B_OK->setDefault(true);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(B_Abbruch);
    knoepfe->addWidget(B_OK);
    layout->addWidget(L_Verbrname);
    layout->addWidget(E_Verbrname);
    layout->addLayout(knoepfe);
    connect(B_OK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(B_Abbruch, &QPushButton::clicked, this, [this] { B_AbbruchClick(); });
    FormCreate();
    // Comes after the controls are built, because the hints find them by object name.
    VerbraucherHinweiseZuweisen();
}

void TForm6::FormShow() { E_Verbrname->setFocus(); }

// The window object is reused, so the field gets the focus again whenever it is shown.
void TForm6::showEvent(QShowEvent* event) {
    TfrmBasis::showEvent(event);
    FormShow();
}

void TForm6::B_AbbruchClick() {
    Abbruch = true;
    done(mrAbort);
}

void VerbraucherHinweiseZuweisen() {
    FuerFenster<TForm6>([](TForm6& f) {
        Hinweis(f, {"B_Abbruch"}, Tx("Schlie\xDFt das Fenster"));
    });
}
