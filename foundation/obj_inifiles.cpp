#include "obj_inifiles.h"

#include <cstring>

#include "objTxtSprache.h"

#include "program_folder.h"
#include "safe_file.h"
#include "swtools10.h"

std::chrono::milliseconds TIni_file::Wiederholpause{100};

int TIni_file::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    constexpr int kVersuche = 3;
    int err = 0;
    for (int versuch = 1; versuch <= kVersuche; ++versuch) {
        err = platform::IniFile::WriteString(section, key, value);
        if (err == 0) return 0;
        // A refusal that no wait changes (another user's link, no regular file) is not tried again.
        if (err == platform::kForeignLink || err == platform::kNotRegularFile) break;
        if (versuch < kVersuche) WartenBlockierend(static_cast<uint32_t>(Wiederholpause.count()));
    }
    // In the program's language, piece by piece (the line breaks stay as they are).
    const std::string programm = platform::ProgramPathWithExtension("");
    throw EIniSchreibfehler(Format(Tx("Fehler in %s!"), programm) + "\n\r" +
                            Format(Tx("Die Datei %s kann nicht geschrieben werden!"), FileName()) + " " +
                            Format(Tx("Wert \"%s=%s\" in Section [%s]:"), key, value, section) + "\n\r" +
                            (err >= platform::kForeignLink ? SystemfehlerText(err)  // the program's own, no errno
                                                           : Format(Tx("%s (Fehlercode %d)"), SystemfehlerText(err), err)));
}
