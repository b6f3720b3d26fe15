#pragma once
// The application object of the widget tests, and key and mouse helpers.

#include <QApplication>
#include <QWidget>
#include <string>

namespace krbsw_test {

QApplication& App();

// Sends a key press (and release) to the widget as the keyboard would.
void Key(QWidget* widget, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {});
// Types each character of text.
void Type(QWidget* widget, const std::string& text);
// A left-button press or release at a point of the widget.
void MousePress(QWidget* widget, QPoint pos = {2, 2});
void MouseRelease(QWidget* widget, QPoint pos = {2, 2});
// Any mouse event at a point of the widget: the button that changed and the buttons held after it.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier);

}  // namespace krbsw_test
