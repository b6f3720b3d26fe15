/*
 * Sets tool tips on widgets looked up by object name, after bringing the line breaks of the text
 * into one form.
 */
#include "texte.h"

#include <QWidget>
#include <initializer_list>
#include <string>

#include "objTxtSprache.h"
#include "progress.h"
#include "qt_text.h"

namespace {

// The translated text as a tool tip: its line breaks (CR LF, CR or LF) become line breaks of Qt.
QString Hinweistext(const std::string& text) {
    QString t = ToQString(text);
    // The pair must go first; replacing single CRs before it would turn each CR LF into two line
    // breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

}  // namespace

void Hinweis(QWidget& fenster, std::initializer_list<const char*> namen, const std::string& text) {
    const QString hinweis = Hinweistext(text);
    for (const char* name : namen) {
        if (fenster.objectName() == QLatin1String(name)) fenster.setToolTip(hinweis);
        // The search also descends into child windows, so the window() check keeps a widget of the
        // same name in another window from getting this tip.
        for (QWidget* w : fenster.findChildren<QWidget*>(QLatin1String(name)))
            if (w->window() == &fenster) w->setToolTip(hinweis);
    }
}

void FortschrittHinweiseZuweisen() {
    FuerFenster<TForm2>([](TForm2& f) {
        Hinweis(f, {"B_Abbrechen"}, Tx("Bricht die laufende Daten\xFC" "bertragung ab oder\n"
                                       "Schlie\xDFt das Fenster nach beendeter \xDC" "bertragung"));
    });
}
