#pragma once
// The user's language, where the program asks the system for it: the locale named by LC_ALL, else
// LC_MESSAGES, else LANG (the first that is set and not empty). A locale beginning with "de" means
// German, any other English. The C and POSIX locales (C.UTF-8 among them, as cron and services
// have them) choose no language; then, as when none is set, German.

namespace platform {

enum class SystemLanguage { German, English };

SystemLanguage CurrentSystemLanguage();

}  // namespace platform
