#pragma once
// Runs calls on the GUI thread's event loop, posted from any thread, one event each, in the order
// they were posted. The calls wait in a queue of our own behind a mutex and only a bare wake-up
// goes through Qt's event queue, so the hand-over of what a call holds is ordered by a lock that
// the thread checker sees (Qt's own queue locks are invisible to it).

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace crash_reporter {

class GuiCallQueue : public QObject {
    Q_OBJECT
public:
    void post(std::function<void()> call);

private:
    Q_INVOKABLE void runOne();
    std::mutex lock_;
    std::deque<std::function<void()>> calls_;
};

// The queue of the GUI thread; first called on the GUI thread (it lives as long as the process).
GuiCallQueue& GuiCalls();

}  // namespace crash_reporter
