/*
 * Picks the language from the first non-empty locale variable, which alone decides.
 */
#include "system_language.h"

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace platform {

SystemLanguage CurrentSystemLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        const std::string locale = value;
        // Must precede the prefix test, which would make "C.UTF-8" English.
        if (locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return SystemLanguage::German;
        // With a one-letter value, value[1] is the terminating zero and nothing matches.
        const bool german = (value[0] == 'd' || value[0] == 'D') && (value[1] == 'e' || value[1] == 'E');
        return german ? SystemLanguage::German : SystemLanguage::English;
    }
    return SystemLanguage::German;
}

}  // namespace platform
