#pragma once
// A fixture for the tests of a description table: the table of type T loaded from a file in a folder
// of the test's own, and an entry selected by ID, sub-ID and version.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "test_support.h"

template <class T>
class TabellenTest : public ::testing::Test {
protected:
    // Writes the file, loads it as the table and checks that loading gives the expected result.
    T& dateiLaden(const std::string& name, const std::string& inhalt, bool erwartet) {
        krbsw_test::writeFile(dir.file(name), inhalt);
        tabelle = std::make_unique<T>(dir.path().string(), name);
        EXPECT_EQ(tabelle->TabelleLaden(), erwartet);
        return *tabelle;
    }

    bool waehlen(int32_t id, int32_t sub, uint16_t version) {
        tabelle->ID = id;
        tabelle->SUB_ID = sub;
        tabelle->Version = version;
        return tabelle->EintragLesen();
    }

    krbsw_test::TempDir dir;
    std::unique_ptr<T> tabelle;
};
