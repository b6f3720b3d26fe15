/*
 * Builds a tool window with a list and a close button, fills it on demand and positions it against
 * the main window. The constructor creates the widgets once; after that ZeilenZeigen replaces the
 * list's content and, if the window was hidden, shows it and calls Platzieren. Closing through the
 * button only hides the window, so the same object and its widgets serve the next call.
 */
#include "schltinf.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "objTxtSprache.h"
#include "qt_text.h"
#include "texte.h"

TForm5* Form5 = nullptr;

TForm5::TForm5(QWidget* hauptfenster, QWidget* seiten)
    : TfrmBasis(hauptfenster), hauptfenster_(hauptfenster), seiten_(seiten) {
    setObjectName("Form5");
    setWindowFlag(Qt::Tool);
    setModal(false);
    setWindowTitle(ToQString("Am Schaltvorgang beteiligte Kan\xE4le:"));
    auto* layout = new QVBoxLayout(this);
    LB_VerbraucherInSchaltvorgang = new QListWidget(this);
    LB_VerbraucherInSchaltvorgang->setObjectName("LB_VerbraucherInSchaltvorgang");
    // A fixed-pitch font, so that the padded columns line up.
    QFont schrift = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    schrift.setStyleHint(QFont::Monospace);
    LB_VerbraucherInSchaltvorgang->setFont(schrift);
    LB_VerbraucherInSchaltvorgang->setSelectionMode(QAbstractItemView::SingleSelection);
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break the "e" of "en" would become part of \xDF.
    B_Abbruch = new QPushButton(ToQString("Schlie\xDF" "en"), this);
    B_Abbruch->setObjectName("B_Abbruch");
    // Otherwise Enter in the dialog could press this button and hide the window.
    B_Abbruch->setAutoDefault(false);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(B_Abbruch);
    layout->addWidget(LB_VerbraucherInSchaltvorgang, 1);
    layout->addLayout(knoepfe);
    const QFontMetrics masse(schrift);
    resize(masse.horizontalAdvance(QString(78, QChar('M'))) + 40, 360);
    connect(B_Abbruch, &QPushButton::clicked, this, [this] { B_AbbruchClick(); });
    FormCreate();
}

void TForm5::FormCreate() { TfrmBasis::FormCreate(); }

void TForm5::B_AbbruchClick() { hide(); }

void TForm5::ZeilenZeigen(const std::vector<std::string>& zeilen) {
    LB_VerbraucherInSchaltvorgang->clear();
    QStringList texte;
    texte.reserve(static_cast<int>(zeilen.size()));
    for (const std::string& z : zeilen) texte << ToQString(z);
    LB_VerbraucherInSchaltvorgang->addItems(texte);
    // A window already on screen only gets the new lines and stays where the user has moved it.
    if (isVisible()) return;
    show();
    // Placed once shown, when the size of its frame is known.
    Platzieren();
}

// Example: on a screen 0 to 1919 wide, with the main window from 300 to 1499, a 700 wide window
// would end at 2199 on the right and start at -400 on the left, so it goes to the left edge of the
// page area.
void TForm5::Platzieren() {
    if (hauptfenster_ == nullptr) return;
    // Beside the page area, on the screen: right of the main window where there is room, else left
    // of it, else over the left part of the pages (the editor's fields, which close the window
    // anyway), so that the lists the user clicks stay visible.
    const QWidget* seiten = seiten_ != nullptr ? seiten_ : hauptfenster_;
    const QPoint oben = seiten->mapToGlobal(QPoint(0, 0));
    const QRect hauptfenster = hauptfenster_->frameGeometry();
    QScreen* schirm =
        hauptfenster_->screen() != nullptr ? hauptfenster_->screen() : QGuiApplication::primaryScreen();
    const QRect flaeche = schirm != nullptr ? schirm->availableGeometry() : QRect(0, 0, 1024, 768);
    QRect ziel(QPoint(hauptfenster.right() + 1, oben.y()), frameGeometry().size());
    if (ziel.right() > flaeche.right()) {
        ziel.moveRight(hauptfenster.left() - 1);
        if (ziel.left() < flaeche.left()) ziel.moveLeft(oben.x());
    }
    if (ziel.right() > flaeche.right()) ziel.moveRight(flaeche.right());
    if (ziel.bottom() > flaeche.bottom()) ziel.moveBottom(flaeche.bottom());
    // The left and top limits come last so that they win: a window larger than the screen keeps
    // its upper left corner visible and runs over on the right or bottom.
    ziel.moveLeft(std::max(ziel.left(), flaeche.left()));
    ziel.moveTop(std::max(ziel.top(), flaeche.top()));
    move(ziel.topLeft());
}

void SchaltinfoHinweiseZuweisen() {
    FuerFenster<TForm5>([](TForm5& f) {
        Hinweis(f, {"B_Abbruch"}, Tx("Schlie\xDFt das Fenster"));
        Hinweis(f, {"LB_VerbraucherInSchaltvorgang"}, Tx("Zeigt alle Verbraucher an, welche beim \n"
                                                         "aktuellen Schaltvorgang geschaltet\n"
                                                         "werden"));
    });
}
