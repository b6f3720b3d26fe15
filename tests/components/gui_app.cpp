/*
 * Supplies the application object of the widget tests and turns simulated input into Qt events.
 * Type goes through Key, and the mouse press and release go through SendMouse. sendEvent delivers
 * synchronously, so the widget has handled the event when a helper returns.
 */
#include "gui_app.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace krbsw_test {

QApplication& App() {
    // QApplication keeps referring to argc and argv for its whole lifetime, so they must be
    // static.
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
    // Qt's letter key codes are those of the capitals: "a" sends code 65 with the text "a".
    for (char c : text) Key(widget, QChar(c).toUpper().unicode(), Qt::NoModifier, QString(QChar(c)));
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods) {
    QMouseEvent e(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons, mods);
    QApplication::sendEvent(widget, &e);
}

void MousePress(QWidget* widget, QPoint pos) {
    SendMouse(widget, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
}

void MouseRelease(QWidget* widget, QPoint pos) {
    SendMouse(widget, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

}  // namespace krbsw_test
