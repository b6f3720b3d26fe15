/*
 * Builds the about dialog and fills it with the program's name, description, version and file
 * date. The constructor creates the controls and ends with FormCreate, which loads the translator
 * and the version information. Each show event runs FormShow, which reads the values through the
 * small getter methods, translates the labels and sets the height. FormDestroy frees both helpers
 * again; the getters and Tr check for them and fall back to plain values when they are gone.
 */
#include "Form_Aboutbox.h"

#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "Form_Start.h"
#include "qt_text.h"
#include "swtools10.h"

TF_AboutBox::TF_AboutBox(QWidget* parent) : TfrmBasis(parent) {
    setObjectName("F_AboutBox");
    // Stands only until the first showing, when FormShow puts the translated title with the
    // product name in its place.
    setWindowTitle(ToQString("About"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* rahmen = new QFrame(this);
    rahmen->setObjectName("P_About");
    rahmen->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    rahmen->setLineWidth(2);
    P_About = rahmen;
    ProgramIcon = new QLabel(P_About);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setFixedSize(62, 62);
    ProgramIcon->setPixmap(Programmbild(62, 62));
    // The object name is the same as the member's name, so that a label can be found by it.
    auto label = [this](const char* name) {
        auto* l = new QLabel(P_About);
        l->setObjectName(name);
        return l;
    };
    L_Productname = label("L_Productname");
    L_Describtion = label("L_Describtion");
    L_Version = label("L_Version");
    L_Filedate = label("L_Filedate");
    L_Zusatztext = label("L_Zusatztext");
    LV_DLLs = new QTreeWidget(P_About);
    LV_DLLs->setObjectName("LV_DLLs");
    LV_DLLs->setRootIsDecorated(false);
    LV_DLLs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_DLLs->setSortingEnabled(true);
    LV_DLLs->setHeaderLabels({ToQString("Ben\xF6" "tigte Dateien"), ToQString("Version")});
    Comments = label("Comments");
    Comments->setAlignment(Qt::AlignCenter);
    Comments->setWordWrap(true);
    Comments->setText(ToQString("KRB-SW: Konfiguration der Zeitschaltuhr KRB7701\n"
                                "und ihrer Busteilnehmer"));
    auto* innen = new QGridLayout(P_About);
    // The icon spans the four rows of the product labels beside it; the rows below use both
    // columns.
    innen->addWidget(ProgramIcon, 0, 0, 4, 1, Qt::AlignTop);
    innen->addWidget(L_Productname, 0, 1);
    innen->addWidget(L_Describtion, 1, 1);
    innen->addWidget(L_Version, 2, 1);
    innen->addWidget(L_Filedate, 3, 1);
    innen->addWidget(L_Zusatztext, 4, 0, 1, 2);
    innen->addWidget(LV_DLLs, 5, 0, 1, 2);
    innen->addWidget(Comments, 6, 0, 1, 2);
    innen->setColumnStretch(1, 1);
    // The comment's row takes the spare height, so the rows above it stay together at the top.
    innen->setRowStretch(6, 1);
    B_OK = new QPushButton(ToQString("OK"), this);
    B_OK->setObjectName("B_OK");
    B_OK->setDefault(true);
    auto* aussen = new QVBoxLayout(this);
    aussen->addWidget(P_About, 1);
    aussen->addWidget(B_OK, 0, Qt::AlignHCenter);
    connect(B_OK, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(kBreite);
    resize(kBreite, kHoehe);
    // Has to come last, since it uses the controls made above. A virtual call in a constructor
    // reaches this class's version, not one of a derived class.
    FormCreate();
}

TF_AboutBox::~TF_AboutBox() { FormDestroy(); }

void TF_AboutBox::FormCreate() {
    TfrmBasis::FormCreate();
    sprache_ = std::make_unique<TTxtSprache>();
    sprache_->WoerterbuchLaden(true);
    // FormShow marks 0 as ALPHA and 1 as BETA; with 2 the version line has no status text.
    Freigabestatus = 2;
    version_ = std::make_unique<uversion::TVersion>();
    L_Zusatztext->clear();
    // The box is as high as its contents allow from the start.
    setFixedHeight(kHoehe);
}

void TF_AboutBox::FormDestroy() {
    // The destructor calls this as well, so the flag turns a second call into nothing and the base
    // class's cleanup is not repeated from here.
    if (zerstoert_) return;
    zerstoert_ = true;
    sprache_.reset();
    version_.reset();
    TfrmBasis::FormDestroy();
}

// Without the translator, before FormCreate or after FormDestroy, the text comes back
// untranslated.
std::string TF_AboutBox::Tr(const std::string& text) const { return sprache_ ? sprache_->Uebersetzen(text) : text; }

void TF_AboutBox::Produktname(std::string& text) const {
    text.clear();
    if (version_) version_->StringLesen("Productname", "", text);
    // Without a product name in the version information, the program file's name without its
    // extension stands in, in capitals.
    if (text.empty()) text = Grossbuchstaben(DateinameOhneEndung(uversion::Programmdatei()));
}

void TF_AboutBox::Beschreibung(std::string& text) const {
    text.clear();
    if (version_) version_->StringLesen("FileDescription", "", text);
}

void TF_AboutBox::Produktversion(std::string& text) const {
    // Without version information the number 0 is formatted, so the line still shows a version.
    text = uversion::VersionAlsText(version_ ? version_->Produktversion : 0);
}

void TF_AboutBox::Dateidatum(std::string& text) const {
    // The date shown as the creation date is the program file's time of last change, so whatever
    // changes that time changes the display.
    text = DatumZeitText(10, uversion::DateiAenderungszeit(uversion::Programmdatei()));
}

void TF_AboutBox::showEvent(QShowEvent* event) {
    // The texts and the height are set before the base class handles the event. This happens at
    // every showing, so the values are read anew each time.
    FormShow();
    TfrmBasis::showEvent(event);
}

void TF_AboutBox::FormShow() {
    std::string name, beschreibung, version, datum;
    Produktname(name);
    Beschreibung(beschreibung);
    Produktversion(version);
    Dateidatum(datum);
    // The literal is split because a hex escape takes in all hex digits that follow it, and the
    // "b" and "e" of "ber" are such digits.
    setWindowTitle(ToQString(Format(Tr("\xDC" "ber %s"), name)));
    L_Productname->setText(ToQString(Format(Tr("Produkt: %s"), name)));
    L_Describtion->setText(ToQString(Tr(beschreibung)));
    std::string status;
    if (Freigabestatus == 0) status = Tr("  Testversion Status: ALPHA");
    if (Freigabestatus == 1) status = Tr("  Testversion Status: BETA");
    L_Version->setText(ToQString(Format(Tr("Version: %s %s"), version, status)));
    L_Filedate->setText(ToQString(Format(Tr("Erstellt am %s"), datum)));
    int hoehe = kHoehe;
    const int eintraege = LV_DLLs->topLevelItemCount();
    // An empty list is hidden, so that its header does not take up room.
    LV_DLLs->setVisible(eintraege > 0);
    if (eintraege > 0) {
        // Reckons 15 pixels for an entry and 40 for the header and frame: three entries give 85,
        // and the dialog becomes kHoehe + 85 high.
        LV_DLLs->setFixedHeight(eintraege * 15 + 40);
        hoehe = LV_DLLs->height() + kHoehe;
    }
    // Wider, yes; higher or lower, no.
    setFixedHeight(hoehe);
}
