#include "obj_inifiles.h"

#include <cstring>
#include <thread>

#include "program_folder.h"

std::chrono::milliseconds TIni_file::Wiederholpause{100};

int TIni_file::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    constexpr int kVersuche = 3;
    int err = 0;
    for (int versuch = 1; versuch <= kVersuche; ++versuch) {
        err = platform::IniFile::WriteString(section, key, value);
        if (err == 0) return 0;
        if (versuch < kVersuche) std::this_thread::sleep_for(Wiederholpause);
    }
    const std::string programm = platform::ProgramPathWithExtension("");
    const std::string plattform = "Die Datei " + FileName() + " kann nicht geschrieben werden";
    throw EIniSchreibfehler("Fehler in " + programm + "!\n\r" + plattform + "! Wert \"" + key + "=" + value +
                            "\" in Section [" + section + "]:\n\r" + std::strerror(err) + " (Fehlercode " +
                            std::to_string(err) + ")");
}
