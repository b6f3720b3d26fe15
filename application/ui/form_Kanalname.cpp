#include "form_Kanalname.h"

#include <QFontMetrics>
#include <algorithm>

#include "Kanaltabelle.h"
#include "qt_text.h"

TF_Kanalname::TF_Kanalname(const std::string& caption, const std::string& name, QWidget* parent)
    : TForm_Verbindung(parent) {
    setObjectName("F_Kanalname");
    setWindowFlag(Qt::Tool);
    setWindowTitle(ToQString(caption));
    E_Name->setMaxLength(static_cast<int>(KanalnameLaenge));
    NameSetzen(name);
    // The caption names the channel in full: the window is as wide as its caption in a bold title
    // font, with room for the title bar's buttons.
    QFont titel = font();
    titel.setBold(true);
    const int breite = QFontMetrics(titel).horizontalAdvance(windowTitle()) + TitelleistenRand;
    if (breite > width()) resize(breite, height());
    setMinimumWidth(std::max(minimumWidth(), breite));
}
