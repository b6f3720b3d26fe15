/*
 * Hands component errors to a replaceable reporter, or writes them to standard error when none is
 * set or it throws.
 */
#include "component_errors.h"
#include "standard_error.h"

#include <cstdio>

namespace components {

namespace {
ErrorReporter& Reporter() {
    // Created on first use, so start-up order does not matter.
    static ErrorReporter reporter;
    return reporter;
}
}  // namespace

void SetComponentErrorReporter(ErrorReporter reporter) { Reporter() = std::move(reporter); }

void ReportComponentError(const std::string& where, const std::string& message) {
    if (Reporter()) {
        try {
            Reporter()(where, message);
            return;
        } catch (...) {
        }
    }
    platform::StandardErrorLine(where + ": " + message);
}

}  // namespace components
