/*
 * Checks which language the platform code picks from the three locale variables. Each table row is
 * put into the environment, the current language is asked for, and a mismatch prints the row's
 * three values.
 */
#include <gtest/gtest.h>

#include "system_language.h"
#include "test_support.h"

using platform::SystemLanguage;

namespace {

TEST(SystemLanguage, LocaleRule) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        SystemLanguage expected;
    };
    // The rows fix an order: the first non-empty value of all, messages, lang decides alone. So
    // "C" before "en_US.UTF-8" gives German, and "fr_FR" before two German values gives English.
    // "Cy_GB" shows that a leading C is not enough to count as the C locale.
    const Case cases[] = {
        {"", "", "", SystemLanguage::German},
        {"", "", "de_DE.UTF-8", SystemLanguage::German},
        {"", "", "en_US.UTF-8", SystemLanguage::English},
        // The C and POSIX locales choose no language: the program's own, German.
        {"", "", "C", SystemLanguage::German},
        {"", "", "C.UTF-8", SystemLanguage::German},
        {"", "", "C.utf8", SystemLanguage::German},
        {"", "", "POSIX", SystemLanguage::German},
        {"C", "", "en_US.UTF-8", SystemLanguage::German},
        {"", "", "Cy_GB", SystemLanguage::English},
        {"", "de_AT", "en_GB", SystemLanguage::German},
        {"fr_FR", "de_DE", "de_DE", SystemLanguage::English},
        {"de_CH", "en_US", "", SystemLanguage::German},
    };
    for (const auto& c : cases) {
        krbsw_test::ScopedEnv all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
        EXPECT_EQ(platform::CurrentSystemLanguage(), c.expected) << c.all << "|" << c.messages << "|" << c.lang;
    }
}

}  // namespace
