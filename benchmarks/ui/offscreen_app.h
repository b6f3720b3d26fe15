#pragma once
// The application object of a benchmark with widgets, made on first use and kept to the end;
// without a platform named in the environment it runs offscreen.

#include <errno.h>
#include <stdlib.h>

#include <QApplication>

namespace krbsw_bench {

inline QApplication& App() {
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    static QApplication* app = [] {
        if (!::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace krbsw_bench
