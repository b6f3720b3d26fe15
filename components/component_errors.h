#pragma once
// Errors raised inside an event of a component control (a timer tick, a validation or lookup
// handler) are caught there and handed to one reporter, which the program installs.

#include <functional>
#include <string>

namespace components {

using ErrorReporter = std::function<void(const std::string& where, const std::string& message)>;

// Installs the reporter; an empty one restores the default (a line on standard error).
void SetComponentErrorReporter(ErrorReporter reporter);
void ReportComponentError(const std::string& where, const std::string& message);

}  // namespace components
