/*
 * Turns the selected row of a device parameter table into typed fields and fetches its texts from
 * a second table it owns. The text methods rely on the ids left by the last successful
 * EintragLesen and on the current Version, so select a row before calling them.
 */
#include "Unit_obj_TCSV_GeraeteKlasse.h"

#include "swtools10.h"

// The base constructor runs first and reads the head, so TEXTE can already name the text file
// here.
TCSV_GeraeteKlasse::TCSV_GeraeteKlasse(const std::string& verzeichnis, const std::string& dateiname)
    : TCSV_BasisKlasse(verzeichnis, dateiname),
      texttabelle_(std::make_unique<TCSV_TextKlasse>(verzeichnis, TEXTE)) {}

TCSV_GeraeteKlasse::~TCSV_GeraeteKlasse() = default;

bool TCSV_GeraeteKlasse::TabelleLaden() {
    if (!TCSV_BasisKlasse::TabelleLaden()) return false;
    // Folder and name are handed over again, since either may have changed after construction.
    texttabelle_->Verzeichnis = AufgeloestesVerzeichnis();
    texttabelle_->Dateiname = TEXTE;
    return texttabelle_->TabelleLaden();
}

// Writes wert even when the range check fails; a missing column throws out of Feld, so callers
// need a try block.
bool TCSV_GeraeteKlasse::ganzzahlLesen(const char* spalte, int32_t low, int32_t high, int32_t& wert) {
    wert = Feld(spalte).AsInteger();
    return wert >= low && wert <= high;
}

bool TCSV_GeraeteKlasse::EintragLesen() {
    if (!TCSV_BasisKlasse::EintragLesen()) return false;
    try {
        // Everything is read into locals first, so a bad column leaves the fields below at the
        // previous row's values, although BEZ already belongs to the new row.
        int32_t einheit = 0, kurz = 0, lang = 0, hinweis = 0, verarbeitung = 0, laenge = 0;
        if (!ganzzahlLesen("TEXT_ID_EINHEIT", 0, INT32_MAX, einheit) ||
            !ganzzahlLesen("TEXT_ID_SHORT", 0, INT32_MAX, kurz) ||
            !ganzzahlLesen("TEXT_ID_LONG", 0, INT32_MAX, lang) ||
            !ganzzahlLesen("TEXT_ID_HINT", 0, INT32_MAX, hinweis) ||
            !ganzzahlLesen("VERARBEITUNGSTYP", 0, 65535, verarbeitung) ||
            !ganzzahlLesen("LAENGE", 0, 65535, laenge))
            return false;
        const double multiplikator = Feld("MULTIPLIKATOR").AsFloat();
        const double summand = Feld("SUMMAND").AsFloat();
        const double unten = Feld("UNTER_GRENZE").AsFloat();
        const double oben = Feld("OBER_GRENZE").AsFloat();
        const TDatentyp typ = DatentypAusName(Grossbuchstaben(Feld("TYP").AsString()));
        const uint8_t zugriff = ZugriffAusText(Feld("RW").AsString());
        TEXT_ID_EINHEIT = einheit;
        TEXT_ID_SHORT = kurz;
        TEXT_ID_LONG = lang;
        TEXT_ID_HINT = hinweis;
        MULTIPLIKATOR = multiplikator;
        SUMMAND = summand;
        VERARBEITUNGSTYP = static_cast<uint16_t>(verarbeitung);
        UNTER_GRENZE = unten;
        OBER_GRENZE = oben;
        TYP = typ;
        LAENGE = static_cast<uint16_t>(laenge);
        Zugriff = zugriff;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Id 0 is looked up like others. A Textsprache other than 1 or 2 gives German.
bool TCSV_GeraeteKlasse::textLesen(int32_t textId, std::string& text) {
    text.clear();
    if (textId < 0) return false;
    texttabelle_->ID = textId;
    texttabelle_->SUB_ID = 0;
    texttabelle_->Version = Version;
    if (!texttabelle_->EintragLesen()) return false;
    switch (Textsprache) {
    case 1: text = texttabelle_->ENGLISCH; break;
    case 2: text = texttabelle_->FRANZOESISCH; break;
    default: text = texttabelle_->DEUTSCH; break;
    }
    return true;
}

bool TCSV_GeraeteKlasse::EinheitText(std::string& text) { return textLesen(TEXT_ID_EINHEIT, text); }
bool TCSV_GeraeteKlasse::HinweisText(std::string& text) { return textLesen(TEXT_ID_HINT, text); }
bool TCSV_GeraeteKlasse::LangText(std::string& text) { return textLesen(TEXT_ID_LONG, text); }
