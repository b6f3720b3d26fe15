#include "obj_inifiles.h"

#include <cstring>

#include "objTxtSprache.h"

#include "program_folder.h"
#include "swtools10.h"

std::chrono::milliseconds TIni_file::Wiederholpause{100};

int TIni_file::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    constexpr int kVersuche = 3;
    int err = 0;
    for (int versuch = 1; versuch <= kVersuche; ++versuch) {
        err = platform::IniFile::WriteString(section, key, value);
        if (err == 0) return 0;
        if (versuch < kVersuche) WartenBlockierend(static_cast<uint32_t>(Wiederholpause.count()));
    }
    const std::string programm = platform::ProgramPathWithExtension("");
    const std::string plattform = "Die Datei " + FileName() + " kann nicht geschrieben werden";
    throw EIniSchreibfehler(Format("Fehler in %s!\n\r%s! Wert \"%s=%s\" in Section [%s]:\n\r%s (Fehlercode %d)",
                                   programm, plattform, key, value, section, SystemfehlerText(err), err));
}
