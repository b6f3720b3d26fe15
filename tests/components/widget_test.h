#pragma once
// The fixture of the widget tests: a top-level window to put controls on, and the error reporter
// set back after each test.

#include <gtest/gtest.h>

#include <memory>

#include "component_errors.h"
#include "gui_app.h"

namespace krbsw_test {

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
    }
    void TearDown() override { components::SetComponentErrorReporter(nullptr); }
    std::unique_ptr<QWidget> window;
};

}  // namespace krbsw_test
