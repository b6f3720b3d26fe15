#include "form_Kanalname.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

#include "Kanaltabelle.h"
#include "objTxtSprache.h"
#include "qt_text.h"

TF_Kanalname::TF_Kanalname(const std::string& caption, const std::string& name, QWidget* parent)
    : TForm_Verbindung(parent) {
    setObjectName("F_Kanalname");
    setWindowFlag(Qt::Tool);
    setWindowTitle(ToQString(caption));
    E_Name->setMaxLength(static_cast<int>(KanalnameLaenge));
    NameSetzen(name);
    // The field says what it asks for.
    L_Name = new QLabel(ToQString(Tx("&Kanalname:")), this);
    L_Name->setObjectName("L_Name");
    L_Name->setBuddy(E_Name);
    if (auto* haupt = qobject_cast<QBoxLayout*>(layout())) haupt->insertWidget(0, L_Name);
    // The caption names the channel in full: the window is as wide as its caption in a bold title
    // font, with room for the title bar's buttons.
    QFont titel = font();
    titel.setBold(true);
    const int breite = QFontMetrics(titel).horizontalAdvance(windowTitle()) + TitelleistenRand;
    if (breite > width()) resize(breite, height());
    setMinimumWidth(std::max(minimumWidth(), breite));
}
