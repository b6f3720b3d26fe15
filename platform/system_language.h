#pragma once
// The user's language, where the program asks the system for it: the locale named by LC_ALL, else
// LC_MESSAGES, else LANG (the first that is set and not empty). A locale beginning with "de" means
// German, any other English; when none is set, German.

namespace platform {

enum class SystemLanguage { German, English };

SystemLanguage CurrentSystemLanguage();

}  // namespace platform
