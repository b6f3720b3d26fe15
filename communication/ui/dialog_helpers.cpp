/*
 * Supplies what the connection dialogs have in common: process-wide slots for the help call and
 * the connection factory, F1 handling, line-break clean-up for labels, a key filter for edits, and
 * the mapping between a connection kind and its parameter class. The program fills the slots at
 * start-up; until then each holds an empty std::function, which HilfeAnzeigen tests before
 * calling. A key filter hangs itself on its edit and sees each key press before the edit does.
 */
#include "dialog_helpers.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "KRKOM_var.h"
#include "dialog_connection.h"
#include "obj_Param_COMSERVER.h"
#include "obj_Param_ETHERNET.h"
#include "obj_Param_RAS.h"
#include "obj_Param_RS232.h"
#include "obj_Param_TAPI.h"
#include "qt_text.h"

namespace {
// What the program installs at start-up: one of each kind.
template <class T>
T& Installiert() {
    // One static exists per type T, so the installed function types must differ: two aliases of
    // the same std::function signature would share a single slot.
    static T wert;
    return wert;
}
}  // namespace

void HilfeAufrufSetzen(HilfeAufruf aufruf) { Installiert<HilfeAufruf>() = std::move(aufruf); }
const HilfeAufruf& HilfeAufrufLesen() { return Installiert<HilfeAufruf>(); }

std::unique_ptr<TTxtSprache> KrkomFormBase::SpracheErzeugen() { return std::make_unique<TTxtSprache>(KRKOMSprache); }

void KrkomFormBase::HilfeAnzeigen() {
    if (const HilfeAufruf& aufruf = HilfeAufrufLesen()) aufruf(HelpContext);
}

void KrkomFormBase::keyPressEvent(QKeyEvent* event) {
    // F1 reaches the window from whichever of its controls has the focus, none of which uses it.
    if (event->key() == Qt::Key_F1 || event->matches(QKeySequence::HelpContents)) {
        HilfeAnzeigen();
        event->accept();
        return;
    }
    TfrmBasis::keyPressEvent(event);
}

QString AnzeigeText(const std::string& text) {
    // Carriage return and line feed in either order make one break, as does either alone.
    std::string ergebnis;
    ergebnis.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ergebnis += c;
            continue;
        }
        ergebnis += '\n';
        // Skips the second half of a mixed pair only. "\r\n\r\n" gives two breaks, and "\r\r"
        // gives two as well, because equal neighbours are separate breaks.
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
    }
    return ToQString(ergebnis);
}

// The edit is the QObject parent and deletes the filter, so callers create it with new and keep no
// pointer.
TastenFilter::TastenFilter(QLineEdit* edit, Filter filter) : QObject(edit), edit_(edit), filter_(std::move(filter)) {
    edit->installEventFilter(this);
}

bool TastenFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_ || event->type() != QEvent::KeyPress) return false;
    auto* taste = static_cast<QKeyEvent*>(event);
    switch (taste->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Delete:
            return false;
        default:
            break;
    }
    const std::string zeichen = FromQString(taste->text());
    if (zeichen.empty()) return false;
    std::string einfuegen;
    // One event can carry several characters; each is judged against the edit's text plus those
    // already accepted from this event.
    for (char c : zeichen) {
        const char neu = filter_(FromQString(edit_->text()) + einfuegen, c);
        if (neu != 0) einfuegen += neu;
    }
    if (einfuegen == zeichen && zeichen.size() == 1) return false;  // taken as typed
    // Reached when the filter turned another key into a backspace, which must delete rather than
    // be inserted.
    if (einfuegen == "\b")
        edit_->backspace();
    else if (!einfuegen.empty())
        edit_->insert(ToQString(einfuegen));
    // Returning true swallows the event; otherwise the edit would also insert the original key.
    return true;
}

std::unique_ptr<TVerbindungsParam> ParameterObjektErzeugen(TVerbindungsart art, platform::IniFile& ini) {
    switch (art) {
        case vaRAS: return std::make_unique<TParam_RAS>(ini);
        case vaTAPI: return std::make_unique<TParam_TAPI>(ini);
        case vaCOMSERVER: return std::make_unique<TParam_COMSERVER>(ini);
        case vaRS232: return std::make_unique<TParam_RS232>(ini);
        case vaETHERNET: return std::make_unique<TParam_ETHERNET>(ini);
        default: return nullptr;
    }
}

TVerbindungsart VerbindungsartVon(const TVerbindungsParam* parameter) { return parameter ? parameter->Verbindungsart() : 5; }

void DialogConnectionFactorySetzen(DialogConnectionFactory f) { Installiert<DialogConnectionFactory>() = std::move(f); }
const DialogConnectionFactory& DialogConnectionFactoryLesen() { return Installiert<DialogConnectionFactory>(); }
