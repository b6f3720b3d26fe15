#pragma once
// <regex> for every file that uses it. GCC 12 takes a member inside the library's own regex code for
// uninitialised when it optimises (-Wmaybe-uninitialized in std::function); the alarm is false and
// is silenced for the code of that header alone.

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
