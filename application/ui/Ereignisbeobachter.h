#pragma once
// Watches the events of the objects it is installed on and passes each to a function; the events
// go on to their objects. Made a child of a control, it ends with that control.

#include <QEvent>
#include <QObject>
#include <functional>

class TEreignisbeobachter : public QObject {
public:
    TEreignisbeobachter(QObject* eltern, std::function<void(QObject*, QEvent*)> beobachter)
        : QObject(eltern), beobachter_(std::move(beobachter)) {}

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        beobachter_(objekt, ereignis);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> beobachter_;
};
