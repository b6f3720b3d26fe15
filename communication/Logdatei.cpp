#include "Logdatei.h"

#include <cstdio>
#include <cstring>

#include "KRBVAR.h"
#include "safe_file.h"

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

TLogdatei::TLogdatei(std::string dateiname) : dateiname_(std::move(dateiname)) {}

const std::string& TLogdatei::Dateiname() const { return dateiname_.empty() ? Logdateiname : dateiname_; }

std::vector<std::string> TLogdatei::ZeileHinzufuegen(const std::string& text) {
    std::vector<std::string> neu = TextZeilen(text);
    if (Leerzeilen) neu.emplace_back();
    zeilen_.insert(zeilen_.end(), neu.begin(), neu.end());
    Speichern();
    return neu;
}

bool TLogdatei::Speichern() {
    std::string inhalt;
    for (const std::string& z : zeilen_) {
        inhalt += z;
        inhalt += "\r\n";
    }
    fehler_ = platform::WriteFileSafely(Dateiname(), inhalt);
    if (fehler_ != 0) {
        // Reported once per run: the log cannot carry the news of its own failure.
        if (!fehlerGemeldet_)
            std::fprintf(stderr, "The log file %s cannot be written: %s\n", Dateiname().c_str(), std::strerror(fehler_));
        fehlerGemeldet_ = true;
        return false;
    }
    return true;
}

void TLogdatei::Leeren() { zeilen_.clear(); }
