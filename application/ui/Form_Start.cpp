/*
 * Paints the program's picture in code and shows it in a borderless splash window that reports the
 * steps of the start. The constructor builds the panel, lays the labels over the picture, then
 * shows and paints the window itself, so creating the object is enough. StatusSetzen and
 * VersionSetzen write into those labels afterwards.
 */
#include "Form_Start.h"

#include <QApplication>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "qt_text.h"

// Positions are fractions of the width and height, so the picture scales with its size. Line
// widths do too, but not below 1.0: at a height of 312 the bus line is 2.6 wide, under 120 it
// stays at 1.0.
QPixmap Programmbild(int breite, int hoehe) {
    QPixmap bild(breite, hoehe);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient verlauf(0, 0, 0, hoehe);
    verlauf.setColorAt(0, QColor(18, 52, 96));
    verlauf.setColorAt(1, QColor(64, 128, 176));
    p.fillRect(bild.rect(), verlauf);
    // The bus line with its devices.
    const double unten = hoehe * 0.78;
    p.setPen(QPen(QColor(230, 230, 230), std::max(1.0, hoehe / 120.0)));
    p.drawLine(QPointF(breite * 0.08, unten), QPointF(breite * 0.92, unten));
    for (int i = 0; i < 5; ++i) {
        // The centres run from 0.14 to 0.86 of the width and a box reaches 0.04 to either side, so
        // the outer edges, 0.10 and 0.90, stay within the line's 0.08 to 0.92.
        const double x = breite * (0.14 + i * 0.18);
        p.drawLine(QPointF(x, unten), QPointF(x, unten - hoehe * 0.05));
        p.fillRect(QRectF(x - breite * 0.04, unten - hoehe * 0.11, breite * 0.08, hoehe * 0.06),
                   i == 0 ? QColor(255, 200, 40) : QColor(200, 220, 240));
    }
    // The clock face.
    const double r = std::min(breite, hoehe) * 0.26;
    const QPointF mitte(breite / 2.0, hoehe * 0.40);
    p.setBrush(QColor(250, 250, 245));
    p.setPen(QPen(QColor(255, 200, 40), std::max(1.0, r / 12)));
    p.drawEllipse(mitte, r, r);
    p.setPen(QPen(QColor(40, 40, 40), std::max(1.0, r / 30)));
    for (int i = 0; i < 12; ++i) {
        // Angles run clockwise from twelve. As y grows downwards, the cosine is subtracted: i = 3
        // gives a quarter turn, the mark at three.
        const double w = i * M_PI / 6;
        p.drawLine(QPointF(mitte.x() + std::sin(w) * r * 0.8, mitte.y() - std::cos(w) * r * 0.8),
                   QPointF(mitte.x() + std::sin(w) * r * 0.92, mitte.y() - std::cos(w) * r * 0.92));
    }
    p.setPen(QPen(QColor(40, 40, 40), std::max(1.0, r / 14), Qt::SolidLine, Qt::RoundCap));
    // -0.9 radians is about 308 degrees, a little past ten for the short hand; the long hand's 1.1
    // is 63 degrees, between ten and eleven minutes.
    p.drawLine(mitte, QPointF(mitte.x() + r * 0.45 * std::sin(-0.9), mitte.y() - r * 0.45 * std::cos(-0.9)));
    p.drawLine(mitte, QPointF(mitte.x() + r * 0.7 * std::sin(1.1), mitte.y() - r * 0.7 * std::cos(1.1)));
    return bild;
}

TF_Start::TF_Start(QWidget* parent) : TfrmBasis(parent) {
    setObjectName("F_Start");
    setWindowTitle(ToQString("KRB-SW"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFixedSize(kBreite, kHoehe);
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    static_cast<QFrame*>(Panel1)->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(0, 0, kBreite, kHoehe);
    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setGeometry(1, 1, kBreite - 2, kHoehe - 2);
    ProgramIcon->setPixmap(Programmbild(kBreite - 2, kHoehe - 2));
    ProgramIcon->setAlignment(Qt::AlignCenter);
    auto label = [this](const char* name) {
        // Made after ProgramIcon under the same parent, the labels are stacked above the picture.
        auto* l = new QLabel(Panel1);
        l->setObjectName(name);
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setStyleSheet("color: white;");
        return l;
    };
    L_Name = label("L_Name");
    L_Name->setGeometry(5, 4, 150, 20);
    QFont fett = L_Name->font();
    fett.setBold(true);
    L_Name->setFont(fett);
    L_Version = label("L_Version");
    L_Version->setGeometry(kBreite - 155, 4, 150, 20);
    L_Version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    L_aktion = label("L_aktion");
    L_aktion->setGeometry(5, 296, kBreite - 10, 16);
    L_aktion->setText(ToQString("KRB-SW wird gestartet..."));
    // Translated and centred on the desktop.
    FormCreate();
    FormShow();
    show();
    repaint();
}

void TF_Start::FormShow() { L_Name->setText(ToQString("KRB-SW")); }

std::function<void(const std::string&)> TF_Start::StatusBeobachter;

void TF_Start::StatusSetzen(const std::string& text) {
    // The observer gets the text before the label does. The constructor's first text is set
    // directly and does not reach it.
    if (StatusBeobachter) StatusBeobachter(text);
    L_aktion->setText(ToQString(text));
    // The main window's creation processes no window messages: paint now.
    repaint();
}

void TF_Start::VersionSetzen(const std::string& version) { L_Version->setText(ToQString("V" + version)); }
