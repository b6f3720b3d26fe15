#pragma once
// The stored files of the crash reporter's tests (tests/crash_reporter/fixtures), read whole.

#include <string>

#include "test_support.h"

namespace crash_test {

inline std::string fixture(const std::string& name) {
    const auto bytes = krbsw_test::readFile(std::string(CRASH_REPORTER_FIXTURES) + "/" + name);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace crash_test
