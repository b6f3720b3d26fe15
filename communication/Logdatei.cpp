#include "Logdatei.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_gate.h"
#include "file_names.h"
#include "KRBVAR.h"
#include "KRKOM_var.h"
#include "codepages.h"
#include "swtools10.h"
#include "safe_file.h"
#include "standard_error.h"

std::vector<std::string> TextZeilen(const std::string& text) {
    std::vector<std::string> zeilen;
    std::string zeile;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            zeile += c;
            continue;
        }
        // A pair of different break characters is one break.
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
        zeilen.push_back(std::move(zeile));
        zeile.clear();
    }
    zeilen.push_back(std::move(zeile));
    return zeilen;
}

namespace {

std::string Dateiinhalt(const std::vector<std::string>& zeilen) {
    std::string inhalt;
    for (const std::string& z : zeilen) {
        inhalt += z;
        inhalt += "\r\n";
    }
    return inhalt;
}

}  // namespace

TLogdatei::TLogdatei(std::string dateiname) : dateiname_(std::move(dateiname)) {}

TLogdatei::~TLogdatei() { Schliessen(); }

const std::string& TLogdatei::Dateiname() const { return dateiname_.empty() ? Logdateiname : dateiname_; }

std::vector<std::string> TLogdatei::ZeileHinzufuegen(const std::string& text) {
    std::vector<std::string> neu = TextZeilen(text);
    if (Leerzeilen) neu.emplace_back();
    zeilen_.insert(zeilen_.end(), neu.begin(), neu.end());
    if (gestockt_) return neu;
    if (anhang_ < 0 || anhangName_ != Dateiname() || !Anhaengen(neu)) Speichern();
    return neu;
}

bool TLogdatei::Anhaengen(const std::vector<std::string>& neu) {
    const std::string inhalt = Dateiinhalt(neu);
    if (const int fehler = platform::WriteKept(anhang_, inhalt.data(), inhalt.size()); fehler != 0) {
        if (strom_) {
            // What the reader did not take is gone: a stream is never sent its lines twice.
            StromFehler(fehler);
            return true;
        }
        // The file may now end in a part of the lines: the next try replaces it with all of them.
        Schliessen();
        return false;
    }
    gesendet_ = zeilen_.size();
    fehler_ = 0;
    return true;
}

bool TLogdatei::Speichern() {
    Schliessen();
    if (gestockt_) return false;
    const std::string name = Dateiname();
    // A FIFO or a device under the name gets the lines it has not had; a file all of them.
    struct stat st {};
    const bool strom = platform::StatusOf(name, st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    const std::size_t ab = strom ? std::min(gesendet_, zeilen_.size()) : 0;
    // The lines that follow go to the file just written (or the device or FIFO written into), through
    // the save's own descriptor: never to what another program may put under the name meanwhile.
    const std::string inhalt =
        Dateiinhalt(std::vector<std::string>(zeilen_.begin() + static_cast<std::ptrdiff_t>(ab), zeilen_.end()));
    if (const int fehler = platform::WriteFileSafely(name, inhalt.data(), inhalt.size(), &anhang_); fehler != 0) {
        // A reader that took nothing in time stalls the stream, whatever it took of these lines.
        if (strom && fehler == ETIMEDOUT) {
            strom_ = true;
            StromFehler(fehler);
        }
        return Fehlschlag(fehler);
    }
    strom_ = strom;
    gesendet_ = zeilen_.size();
    anhangName_ = name;
    fehler_ = 0;
    return true;
}

void TLogdatei::StromFehler(int fehler) {
    fehler_ = fehler;
    gesendet_ = zeilen_.size();
    Schliessen();
    if (fehler == ETIMEDOUT) gestockt_ = true;
    if (verworfenGemeldet_) return;
    verworfenGemeldet_ = true;
    platform::StandardErrorLine(Format(
        KRKOM_tr(gestockt_ ? "Die Logdatei \"%s\" nimmt nichts mehr an (%s); die Zeilen dieses Laufs werden ihr nicht "
                             "mehr geschickt."
                           : "Die Logdatei \"%s\" hat nicht alle Zeilen angenommen (%s); der Rest dieser Zeilen ist "
                             "verworfen."),
        Dateiname(), SystemfehlerText(fehler)));
}

bool TLogdatei::Fehlschlag(int fehler) {
    fehler_ = fehler;
    // Reported once per run: the log cannot carry the news of its own failure.
    if (!fehlerGemeldet_ && !verworfenGemeldet_)
        platform::StandardErrorLine(Format(KRKOM_tr("Die Logdatei \"%s\" kann nicht geschrieben werden (%s)."),
                                           Dateiname(), SystemfehlerText(fehler_)));
    fehlerGemeldet_ = true;
    return false;
}

void TLogdatei::Schliessen() {
    if (anhang_ >= 0) ::close(anhang_);
    anhang_ = -1;
    anhangName_.clear();
}

void TLogdatei::Leeren() {
    zeilen_.clear();
    gesendet_ = 0;
    Schliessen();
}
