/*
 * Each posted call is stored under the mutex and matched by one queued wake-up, which runs the
 * oldest stored call on the queue object's thread.
 */
#include "gui_calls.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace crash_reporter {

void GuiCallQueue::post(std::function<void()> call) {
    {
        std::lock_guard<std::mutex> g(lock_);
        calls_.push_back(std::move(call));
    }
    QMetaObject::invokeMethod(this, "runOne", Qt::QueuedConnection);
}

void GuiCallQueue::runOne() {
    std::function<void()> call;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (calls_.empty()) return;
        call = std::move(calls_.front());
        calls_.pop_front();
    }
    // Run after the lock is released, so a call can post another one without deadlocking.
    call();
}

GuiCallQueue& GuiCalls() {
    static GuiCallQueue* const queue = [] {
        auto* q = new GuiCallQueue;
        if (QCoreApplication* app = QCoreApplication::instance()) q->moveToThread(app->thread());
        return q;
    }();
    return *queue;
}

}  // namespace crash_reporter
