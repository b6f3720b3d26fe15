#pragma once
// The QApplication of a window test executable, created once before the first test.

#include <QApplication>
#include <gtest/gtest.h>

class QtAnwendung : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "krbsw_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

inline ::testing::Environment* const kQtAnwendung = ::testing::AddGlobalTestEnvironment(new QtAnwendung);
