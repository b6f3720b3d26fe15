#include "objfrmBasis.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include "component_texts.h"
#include "program_folder.h"
#include "qt_sprache.h"
#include "qt_text.h"
#include "registry.h"
#include "swtools10.h"

namespace {

using platform::ComponentTexts;

class Uebersetzer {
public:
    explicit Uebersetzer(TTxtSprache& sprache) : sprache_(sprache) {}

    std::string text(const std::string& t) { return sprache_.Uebersetzen(t); }

    QString text(const QString& t) { return t.isEmpty() ? t : ToQString(sprache_.Uebersetzen(FromQString(t))); }

    // Reads a text, translates it and writes it back only when it changed.
    template <typename Lesen, typename Schreiben>
    void ersetzen(Lesen lesen, Schreiben schreiben) {
        const auto alt = lesen();
        const auto neu = text(alt);
        if (neu != alt) schreiben(neu);
    }

    void hinweis(QWidget* w) {
        ersetzen([w] { return w->toolTip(); }, [w](const QString& t) { w->setToolTip(t); });
    }

private:
    TTxtSprache& sprache_;
};

// The tool tip that an action shows when none was set: its text without accelerator marks.
QString automatischerHinweis(QString text) {
    text.replace(QLatin1String("&&"), QString(QChar(0xFFFF)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xFFFF), QLatin1Char('&'));
    text.remove(QLatin1String("..."));
    return text;
}

void komponenteUebersetzen(ComponentTexts* k, Uebersetzer& u) {
    using Kind = ComponentTexts::Kind;
    if (k->isKind(Kind::ExtEdit) || k->isKind(Kind::ExtEditBtn) || k->isKind(Kind::ExtDirectoryEdit) ||
        k->isKind(Kind::ExtSpinEdit)) {
        u.ersetzen([k] { return k->labelCaption(); }, [k](const std::string& t) { k->setLabelCaption(t); });
    } else if (k->isKind(Kind::ExtStringGrid)) {
        for (std::size_t i = 0; i < k->columnHeaderCount(); ++i)
            u.ersetzen([k, i] { return k->columnHeader(i); }, [k, i](const std::string& t) { k->setColumnHeader(i, t); });
        for (std::size_t i = 0; i < k->rowHeaderCount(); ++i)
            u.ersetzen([k, i] { return k->rowHeader(i); }, [k, i](const std::string& t) { k->setRowHeader(i, t); });
    } else {
        return;
    }
    u.ersetzen([k] { return k->hintText(); }, [k](const std::string& t) { k->setHintText(t); });
}

void baumknotenUebersetzen(QTreeWidgetItem* item, Uebersetzer& u) {
    u.ersetzen([item] { return item->text(0); }, [item](const QString& t) { item->setText(0, t); });
    for (int i = 0; i < item->childCount(); ++i) baumknotenUebersetzen(item->child(i), u);
}

// Translates one object by the first kind that matches; returns false when the objects it holds
// are parts of the control itself and must not be visited.
bool objektUebersetzen(QObject* obj, Uebersetzer& u) {
    // Component controls: label caption, header lists, hint. Their inner widgets (the attached
    // label, the editor) belong to them.
    if (auto* k = dynamic_cast<ComponentTexts*>(obj)) {
        komponenteUebersetzen(k, u);
        return false;
    }
    if (auto* w = qobject_cast<QLabel*>(obj)) {
        // The attached label of a component control is its buddy and is translated through it.
        if (dynamic_cast<ComponentTexts*>(w->buddy())) return true;
        u.ersetzen([w] { return w->text(); }, [w](const QString& t) { w->setText(t); });
        u.hinweis(w);
        return true;
    }
    // Buttons and bitmap buttons.
    if (auto* w = qobject_cast<QPushButton*>(obj)) {
        u.ersetzen([w] { return w->text(); }, [w](const QString& t) { w->setText(t); });
        u.hinweis(w);
        return true;
    }
    // Speed buttons and tool buttons; one showing an action takes its texts from the action.
    if (auto* w = qobject_cast<QToolButton*>(obj)) {
        if (!w->defaultAction()) {
            u.ersetzen([w] { return w->text(); }, [w](const QString& t) { w->setText(t); });
            u.hinweis(w);
        }
        return true;
    }
    // Actions and menu items (a menu's title is the text of its menu action).
    if (auto* a = qobject_cast<QAction*>(obj)) {
        const QString automatisch = automatischerHinweis(a->text());
        const QString hinweis = a->toolTip();
        u.ersetzen([a] { return a->text(); }, [a](const QString& t) { a->setText(t); });
        if (hinweis != automatisch) u.ersetzen([&] { return hinweis; }, [a](const QString& t) { a->setToolTip(t); });
        return true;
    }
    // Group boxes (a radio group is a group box of radio buttons).
    if (auto* w = qobject_cast<QGroupBox*>(obj)) {
        u.ersetzen([w] { return w->title(); }, [w](const QString& t) { w->setTitle(t); });
        u.hinweis(w);
        return true;
    }
    // Tab controls: every tab title.
    if (auto* w = qobject_cast<QTabBar*>(obj)) {
        for (int i = 0; i < w->count(); ++i)
            u.ersetzen([w, i] { return w->tabText(i); }, [w, i](const QString& t) { w->setTabText(i, t); });
        return false;
    }
    // Page controls: the caption of every page; the pages themselves are visited.
    if (auto* w = qobject_cast<QTabWidget*>(obj)) {
        for (int i = 0; i < w->count(); ++i)
            u.ersetzen([w, i] { return w->tabText(i); }, [w, i](const QString& t) { w->setTabText(i, t); });
        return true;
    }
    // Combo boxes: every item and the hint; an edit text of its own stays.
    if (auto* w = qobject_cast<QComboBox*>(obj)) {
        const bool editierbar = w->isEditable();
        const QString editText = w->currentText();
        for (int i = 0; i < w->count(); ++i)
            u.ersetzen([w, i] { return w->itemText(i); }, [w, i](const QString& t) { w->setItemText(i, t); });
        if (editierbar && w->currentText() != editText) w->setEditText(editText);
        u.hinweis(w);
        return false;
    }
    // Panels: a plain frame carries a hint.
    if (obj->metaObject() == &QFrame::staticMetaObject) {
        u.hinweis(static_cast<QFrame*>(obj));
        return true;
    }
    if (auto* w = qobject_cast<QRadioButton*>(obj)) {
        u.ersetzen([w] { return w->text(); }, [w](const QString& t) { w->setText(t); });
        u.hinweis(w);
        return true;
    }
    if (auto* w = qobject_cast<QCheckBox*>(obj)) {
        u.ersetzen([w] { return w->text(); }, [w](const QString& t) { w->setText(t); });
        u.hinweis(w);
        return true;
    }
    // List boxes: every item.
    if (auto* w = qobject_cast<QListWidget*>(obj)) {
        for (int i = 0; i < w->count(); ++i) {
            QListWidgetItem* item = w->item(i);
            u.ersetzen([item] { return item->text(); }, [item](const QString& t) { item->setText(t); });
        }
        u.hinweis(w);
        return false;
    }
    // Tree views: the text of every node.
    if (auto* w = qobject_cast<QTreeWidget*>(obj)) {
        for (int i = 0; i < w->topLevelItemCount(); ++i) baumknotenUebersetzen(w->topLevelItem(i), u);
        u.hinweis(w);
        return false;
    }
    // Everything else keeps its texts; the inner parts of edits, spin boxes and views are not
    // controls of the window.
    if (qobject_cast<QLineEdit*>(obj) || qobject_cast<QAbstractSpinBox*>(obj) ||
        qobject_cast<QAbstractItemView*>(obj) || qobject_cast<QTextEdit*>(obj) || qobject_cast<QPlainTextEdit*>(obj))
        return false;
    return true;
}

void rekursivUebersetzen(QObject* obj, Uebersetzer& u) {
    if (!objektUebersetzen(obj, u)) return;
    const QTabWidget* seiten = qobject_cast<QTabWidget*>(obj);
    // A copy: translating never creates or removes objects, but the list must not change under us.
    const QObjectList kinder = obj->children();
    for (QObject* kind : kinder) {
        if (seiten && kind == seiten->tabBar()) continue;
        rekursivUebersetzen(kind, u);
    }
}

QSize bildschirmGroesse() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(0, 0);
}

}  // namespace

TfrmBasis::TfrmBasis(QWidget* parent) : QDialog(parent) {}

TfrmBasis::~TfrmBasis() { FormDestroy(); }

std::unique_ptr<TTxtSprache> TfrmBasis::SpracheErzeugen() { return std::make_unique<TTxtSprache>(); }

bool TfrmBasis::IstGroessenveraenderbar() const { return minimumSize() != maximumSize(); }

void TfrmBasis::TexteUebersetzen(QObject* obj, TTxtSprache& sprache) {
    Uebersetzer u(sprache);
    const QObjectList kinder = obj->children();
    for (QObject* kind : kinder) rekursivUebersetzen(kind, u);
}

void TfrmBasis::FormCreate() {
    std::unique_ptr<TTxtSprache> sprache = SpracheErzeugen();
    sprache->WoerterbuchLaden(true);
    QtSpracheAngleichen();
    Uebersetzer u(*sprache);
    u.ersetzen([this] { return windowTitle(); }, [this](const QString& t) { setWindowTitle(t); });
    TexteUebersetzen(this, *sprache);
    sprache.reset();
    if (positionWiederhergestellt_)
        PositionLaden();
    else
        Zentrieren();
}

void TfrmBasis::FormDestroy() {
    if (zerstoert_) return;
    zerstoert_ = true;
    if (positionWiederhergestellt_) PositionSpeichern();
}

std::string TfrmBasis::PositionsSchluessel() const {
    return Format("\\Software\\TARVO\\%s\\%s", platform::kProgramBaseName, FromQString(objectName()));
}

void TfrmBasis::Zentrieren() {
    const QSize bildschirm = bildschirmGroesse();
    move(bildschirm.width() / 2 - width() / 2, bildschirm.height() / 2 - height() / 2);
}

void TfrmBasis::PositionLaden() {
    positionWiederhergestellt_ = true;
    int links = 0, oben = 0, breite = width(), hoehe = height();
    platform::Registry reg(platform::RegistryRoot::CurrentUser);
    if (reg.OpenKeyReadOnly(PositionsSchluessel())) {
        links = reg.ReadInteger("Left").value_or(0);
        oben = reg.ReadInteger("Top").value_or(0);
        if (IstGroessenveraenderbar()) {
            breite = reg.ReadInteger("Width").value_or(0);
            hoehe = reg.ReadInteger("Height").value_or(0);
        }
    } else {
        Zentrieren();
        links = x();
        oben = y();
    }
    const QSize bildschirm = bildschirmGroesse();
    const int m = kMindestsichtbar;
    const bool erreichbar = breite >= m && hoehe >= m && links + breite >= m && links + m <= bildschirm.width() &&
                            oben + hoehe >= m && oben + m <= bildschirm.height();
    if (!erreichbar) {
        Zentrieren();
        return;
    }
    resize(breite, hoehe);
    move(links, oben);
}

void TfrmBasis::PositionSpeichern() {
    if (!PositionenSpeichern) return;
    platform::Registry reg(platform::RegistryRoot::CurrentUser);
    if (!reg.OpenKey(PositionsSchluessel(), true)) return;
    reg.WriteInteger("Left", x());
    reg.WriteInteger("Top", y());
    reg.WriteInteger("width", width());
    reg.WriteInteger("Height", height());
}
