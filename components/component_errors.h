#pragma once
// Errors raised inside an event of a component control (a key, mouse, focus, timer, menu or popup
// handler, a validation or lookup handler) are caught there and handed to one reporter, which the
// program installs.

#include <exception>
#include <functional>
#include <string>

namespace components {

using ErrorReporter = std::function<void(const std::string& where, const std::string& message)>;

// Installs the reporter; an empty one restores the default (a line on standard error).
void SetComponentErrorReporter(ErrorReporter reporter);
void ReportComponentError(const std::string& where, const std::string& message);

// Runs one event's body; an exception is reported under where and goes no further, so nothing
// leaves the control's event handler. Returns false when the body raised.
template <class F>
bool GuardEvent(const char* where, F&& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        ReportComponentError(where, e.what());
    } catch (...) {
        ReportComponentError(where, "unknown error");
    }
    return false;
}

}  // namespace components
