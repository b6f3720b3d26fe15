#include "form_Kanalname.h"

#include "Kanaltabelle.h"
#include "qt_text.h"

TF_Kanalname::TF_Kanalname(const std::string& caption, const std::string& name, QWidget* parent)
    : TForm_Verbindung(parent) {
    setObjectName("F_Kanalname");
    setWindowFlag(Qt::Tool);
    setWindowTitle(ToQString(caption));
    E_Name->setMaxLength(static_cast<int>(KanalnameLaenge));
    NameSetzen(name);
}
