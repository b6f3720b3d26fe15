#include "gui_app.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace krbsw_test {

QApplication& App() {
    static int argc = 1;
    static char name[] = "components_gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void Key(QWidget* widget, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(widget, &release);
}

void Type(QWidget* widget, const std::string& text) {
    for (char c : text) Key(widget, QChar(c).toUpper().unicode(), Qt::NoModifier, QString(QChar(c)));
}

void MousePress(QWidget* widget, QPoint pos) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(pos), widget->mapToGlobal(QPointF(pos)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
}

void MouseRelease(QWidget* widget, QPoint pos) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(pos), widget->mapToGlobal(QPointF(pos)), Qt::LeftButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
}

}  // namespace krbsw_test
