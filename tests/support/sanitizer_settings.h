#pragma once
// Sanitizer settings of every test program (included by one file of each), compiled in so that a
// test started by hand behaves as under the test script: leaks inside system libraries that the
// programs load (fonts, Qt's platform plugins, D-Bus) are not the program's, and undefined
// behaviour stops the test with a stack trace.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libglib\n"
           "leak:libQt6Core\n"
           "leak:libQt6Gui\n"
           "leak:libQt6Widgets\n";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
