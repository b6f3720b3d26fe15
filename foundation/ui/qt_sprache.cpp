/*
 * Keeps at most one German translator installed in the running application; the file-local pointer
 * to it serves both as the loaded flag and as the handle for removing it.
 */
#include "qt_sprache.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "objTxtSprache.h"

namespace {

QTranslator* g_deutsch = nullptr;

}  // namespace

void QtSpracheAngleichen() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    const bool deutsch = !TTxtSprache().IstFremdsprache();
    // Wanted and loaded state already agree. A failed load leaves the pointer null, so the next
    // call tries again.
    if (deutsch == (g_deutsch != nullptr)) return;
    if (g_deutsch) {
        QCoreApplication::removeTranslator(g_deutsch);
        delete g_deutsch;
        g_deutsch = nullptr;
        return;
    }
    auto* uebersetzer = new QTranslator(app);
    // Debian ships Qt's translations in its translations folder; without them Qt stays English.
    if (uebersetzer->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(uebersetzer)) {
        g_deutsch = uebersetzer;
    } else {
        delete uebersetzer;
    }
}

bool QtSpracheDeutsch() { return g_deutsch != nullptr; }
