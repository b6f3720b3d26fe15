#include "Hilfedatei.h"

#include <sys/stat.h>

#include "KRBVAR.h"
#include "file_lookup.h"
#include "obj_msgdlg.h"
#include "program_folder.h"
#include "swtools10.h"

namespace {

// folder + the entry matching name without regard to case; empty when there is none.
std::string Vorhanden(const std::string& ordner, const std::string& name) {
    const auto eintrag = platform::FindEntryIgnoringCase(PfadOhneTrenner(ordner), name);
    if (!eintrag) return {};
    const std::string pfad = PfadMitTrenner(ordner) + *eintrag;
    struct stat st {};
    if (::stat(pfad.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return pfad;
}

}  // namespace

std::string HilfedateiErsatzSuchen(const std::string& ordner, const std::string& name) {
    if (name.size() >= 2) {
        const std::string vorn = name.substr(0, name.size() - 2);
        if (std::string p = Vorhanden(ordner, vorn + "-" + name.substr(name.size() - 2) + ".HLP"); !p.empty()) return p;
        if (std::string p = Vorhanden(ordner, vorn + ".HLP"); !p.empty()) return p;
    }
    return PfadMitTrenner(ordner) + name + ".HLP";
}

std::string HilfedateiSuchen(const std::string& ordner, const std::string& name, uint8_t sprache) {
    if (std::string p = Vorhanden(ordner, name + (sprache == 1 ? "_ENG.HLP" : "_DEU.HLP")); !p.empty()) return p;
    return HilfedateiErsatzSuchen(ordner, name);
}

void HilfedateiErmitteln(uint8_t sprache, std::string& dateiname) {
    dateiname = HilfedateiSuchen(platform::ProgramFolder(), platform::kProgramBaseName, sprache);
}

void HilfedateiErsatz(std::string& dateiname) {
    dateiname = HilfedateiErsatzSuchen(platform::ProgramFolder(), platform::kProgramBaseName);
}

bool HilfeInhaltZeigen(const std::string& dateiname) {
    struct stat st {};
    if (dateiname.empty() || ::stat(dateiname.c_str(), &st) != 0) {
        MsgDlg.Zeigen(Format(Sprache.Uebersetzen("Die Hilfedatei \"%s\" wurde nicht gefunden!"), dateiname), mtFehler,
                      0, mbOK);
        return false;
    }
    return ShellAusfuehren(dateiname, "", "", 1) > 32;
}
