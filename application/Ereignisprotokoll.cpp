/*
 * Fetches the controller's event log and writes it as a text file. EreignisprotokollExportieren
 * first settles the device name, then reads the list, turns each entry into a time and a text, and
 * hands the pairs to EreignisprotokollText. The file is written only after all reads are done.
 */
#include "Ereignisprotokoll.h"

#include "KRBCOM.h"
#include "KRBVAR.h"
#include "KRSER32_Komp.h"
#include "Unit_obj_Ereignisliste.h"
#include "clock.h"
#include "program_folder.h"
#include "safe_file.h"
#include "swtools10.h"

std::string EreignisprotokollText(const std::string& geraetename, double jetzt,
                                  const std::vector<std::pair<uint32_t, std::string>>& eintraege) {
    const std::string strich(80, '-');
    std::string text = "Ereignisprotokoll vom " + DatumZeitText(3, jetzt) + "\r\n";
    text += "Ger\xE4t: " + geraetename + "\r\n";
    text += "\r\n";
    text += strich + "\r\n";
    // Walks backwards, so the last entry of the list becomes the first line.
    for (auto it = eintraege.rbegin(); it != eintraege.rend(); ++it) {
        text += DatumZeitText(3, SekundenSeit1980ZuDatum(it->first)) + " : " + it->second + "\r\n";
    }
    text += strich + "\r\n";
    return text;
}

std::string EreignisprotokollDatei(const std::string& geraetename) {
    return platform::ProgramFolder() + "/EREIGNISPROTOKOLL " + DateinameBereinigen(geraetename) + ".TXT";
}

TEreignisexport EreignisprotokollExportieren(std::string& datei) {
    datei.clear();
    // Lives until the function returns, so the mark also covers the early returns.
    const TSteuerungBelegt belegt;
    std::string station, kennung;
    if (StationsnameLesen(station) != 0) return TEreignisexport::NichtErreichbar;
    if (GeraetekennungLesen(Einstellungen.krbbusadr, kennung) != 0) return TEreignisexport::NichtErreichbar;
    // A station name of blanks only counts as missing; the identification then names the device
    // and the file.
    const std::string name = Trimmen(station).empty() ? kennung : station;
    datei = EreignisprotokollDatei(name);
    TEreignisliste liste(Sockel, GeraetebeschreibungKRB, Kommunikation);
    int32_t anzahl = 0;
    if (EreignisprotokollLesen(liste, Einstellungen.krbbusadr, anzahl) != 0) return TEreignisexport::NichtErreichbar;
    // Tested after the read has succeeded, so an empty list means an empty log and not a lost
    // link.
    if (liste.Eintraege.empty()) return TEreignisexport::Leer;
    std::vector<std::pair<uint32_t, std::string>> eintraege;
    eintraege.reserve(liste.Eintraege.size());
    for (std::size_t i = 0; i < liste.Eintraege.size(); ++i) {
        uint32_t zeit = 0;
        std::string text;
        // All texts are fetched before the link is tested below; an earlier test would miss a link
        // lost during this loop.
        liste.EintragText(static_cast<int32_t>(i), zeit, text);
        eintraege.emplace_back(zeit, std::move(text));
    }
    // A value an event text names reads as empty when its read fails; a link lost meanwhile fails
    // the export.
    if (!Kommunikation || !Kommunikation->IstVerbunden()) return TEreignisexport::NichtErreichbar;
    const std::string inhalt = EreignisprotokollText(name, platform::LocalNowDateTime(), eintraege);
    if (platform::WriteFileSafely(datei, inhalt) != 0) return TEreignisexport::Schreibfehler;
    return TEreignisexport::Geschrieben;
}
