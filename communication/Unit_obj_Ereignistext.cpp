/*
 * Turns an event number with its raw data into display text. TextBilden finds the description row
 * for number and device version, and the row's type decides how the data bytes are read. For
 * dtERRTXT01 the data names a parameter, whose present value is read from the controller through
 * the batch and set into the row's hint text. A missing row, too little data or an unhandled type
 * gives an empty string. The description object is shared, so each lookup sets its keys anew.
 */
#include "Unit_obj_Ereignistext.h"

#include <cstring>

#include "Unit_OBJ_Sockel.h"
#include "controller_values.h"
#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"
#include "swtools10.h"

namespace {

// The caller must have checked the length; bytes 12 34 hex give 1234 hex.
uint64_t BigEndian(const std::vector<uint8_t>& b, std::size_t von, std::size_t n) {
    uint64_t w = 0;
    for (std::size_t i = 0; i < n; ++i) w = (w << 8) | b[von + i];
    return w;
}

float SingleAus(uint32_t w) {
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

std::string Kleinbuchstaben(std::string t) {
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
}

}  // namespace

void FormatAngabenLesen(const std::string& text, int& breite, int& nachkomma) {
    breite = 0;
    nachkomma = 0;
    const std::string wert = WertNachSchluessel(Kleinbuchstaben(text), 0, "%s:", false, false, " ");
    if (wert == KeyNotFoundText) return;
    const std::size_t doppelpunkt = wert.find(':');
    if (doppelpunkt == std::string::npos) return;
    // Anything but one to three digits up to 255 counts as 0: "12" gives 12, while "256" and "-1"
    // give 0. The length limit also keeps n from overflowing.
    const auto zahl = [](const std::string& t) {
        if (t.empty() || t.size() > 3) return 0;
        int n = 0;
        for (char c : t) {
            if (c < '0' || c > '9') return 0;
            n = n * 10 + (c - '0');
        }
        return n <= 255 ? n : 0;
    };
    breite = zahl(wert.substr(0, doppelpunkt));
    nachkomma = zahl(wert.substr(doppelpunkt + 1));
}

std::string Errtxt01Wert(TDatentyp typ, const std::vector<uint8_t>& b, int breite, int nachkomma,
                         const std::string& einheit) {
    const auto genug = [&](std::size_t n) { return b.size() >= n; };
    switch (typ) {
        case dtBYTE:
            return genug(1) ? std::to_string(b[0]) + " " + einheit : "";
        case dtWORD:
            return genug(2) ? std::to_string(BigEndian(b, 0, 2)) + " " + einheit : "";
        case dtINT16:
            // The narrowing restores the sign: FF FE is 65534 unsigned and -2 here.
            return genug(2) ? std::to_string(static_cast<int16_t>(BigEndian(b, 0, 2))) + " " + einheit : "";
        case dtINT32:
            return genug(4) ? std::to_string(static_cast<int32_t>(BigEndian(b, 0, 4))) + " " + einheit : "";
        case dtSINGLE:
            if (!genug(4)) return "";
            // With width 6 and 2 decimals, 5.7 takes six characters as 5.70 with two leading
            // blanks; without format data both are 0 and it becomes 6.
            return Format("%*.*f", breite, nachkomma, SingleAus(static_cast<uint32_t>(BigEndian(b, 0, 4)))) + " " +
                   einheit;
        case dtDOUBLE: {
            if (!genug(8)) return "";
            const uint64_t w = BigEndian(b, 0, 8);
            double d;
            std::memcpy(&d, &w, sizeof d);
            return Format("%*.*f", breite, nachkomma, d) + " " + einheit;
        }
        case dtBARRAY:
        case dtSTRING: {
            // As every text parameter is read: it ends at a 0 byte, 0xFF reads as a blank, and the
            // padding at both ends goes.
            std::vector<uint8_t> kopie = b;
            const TDatenblockStruktur ganz;
            return OemNachAnsi(TPunktbytes(kopie.data(), kopie.size(), ganz).Text(0));
        }
        default:
            return "";
    }
}

std::string Errtxt01Text(const std::string& text, const std::string& wert) {
    // Only the search uses the lower-cased copy; it has the same length, so marke fits the
    // original too. "Druck %S hoch" with "5 bar" becomes "Druck 5 bar hoch".
    const std::size_t marke = Kleinbuchstaben(text).find("%s");
    if (marke != std::string::npos) {
        if (wert.empty()) return text;
        return text.substr(0, marke) + wert + text.substr(marke + 2);
    }
    return wert.empty() ? text : text + " " + wert;
}

std::string TEreignistextklasse::Errtxt01WertLesen(int breite, int nachkomma) {
    if (Sockel == nullptr || Kommunikation == nullptr || Beschreibung == nullptr) return "";
    // Discards what the shared batch held. The reference p stays valid when the batch sorts, since
    // its list holds pointers to the points.
    Sockel->Leeren();
    TDatenpunkt& p = Sockel->DatenpunktHinzufuegen();
    p.Verbindung = Kommunikation;
    p.Beschreibung = Beschreibung;
    p.Busadresse = Busadresse;
    p.Parameternummer = Worte[0];
    p.Element = 0;
    p.Blockindex = Worte[2];
    p.Softwireindex = Worte[3];
    Beschreibung->ID = Worte[0];
    Beschreibung->SUB_ID = Worte[1];
    if (Sockel->Lesen() != 0) return "";
    std::string einheit;
    // The batch was given the same description object, so the keys are set again before the unit
    // is looked up. A missing unit does not lose the value.
    Beschreibung->ID = Worte[0];
    Beschreibung->SUB_ID = Worte[1];
    Beschreibung->Version = Geraeteversion;
    if (!Beschreibung->TCSV_GeraeteKlasse::EintragLesen() || !Beschreibung->EinheitText(einheit)) einheit.clear();
    // The element w1 of the block, or the parameter itself.
    const auto& elemente = p.Struktur.Elemente;
    uint16_t offset = 0, laenge = p.Pufferlaenge;
    TDatentyp typ = p.Struktur.TYP;
    // Worte[1] counts from 1: 2 picks elemente[1], while 0 or a number past the list keeps the
    // whole parameter.
    if (!elemente.empty() && Worte[1] >= 1 && Worte[1] <= elemente.size()) {
        offset = elemente[Worte[1] - 1u].OFFSET;
        typ = elemente[Worte[1] - 1u].TYP;
        laenge = elemente[Worte[1] - 1u].LAENGE;
    }
    // ByteHolen checks only against the whole buffer, so an element reaching past the point must
    // be caught here, such as offset 54 plus length 4 in a point of 56 bytes.
    if (offset + laenge > p.Pufferlaenge) return "";
    std::vector<uint8_t> bytes;
    for (int i = 0; i < laenge; ++i) bytes.push_back(p.ByteHolen(offset + i));
    return Errtxt01Wert(typ, bytes, breite, nachkomma, einheit);
}

std::string TEreignistextklasse::TextBilden() {
    if (Beschreibung == nullptr) return "";
    Beschreibung->ID = Ereignisnummer;
    Beschreibung->SUB_ID = 0;
    Beschreibung->Version = Geraeteversion;
    // Event rows have no bus address of their own, so only the device table's columns are read.
    // Without a row of its own the event has no form and no text.
    if (!Beschreibung->TCSV_GeraeteKlasse::EintragLesen()) return "";
    std::string hinweis;
    const auto text = [&] {
        Beschreibung->HinweisText(hinweis);
        return hinweis;
    };
    const auto& d = Daten;
    switch (Beschreibung->TYP) {
        case dtERRTXT01: {
            if (d.size() < 8) return "";
            for (int i = 0; i < 4; ++i) Worte[i] = static_cast<uint16_t>(BigEndian(d, 2 * i, 2));
            // Taken before Errtxt01WertLesen, which points Beschreibung at the parameter's row.
            const std::string t = text();
            int breite, nachkomma;
            FormatAngabenLesen(t, breite, nachkomma);
            return Errtxt01Text(t, Errtxt01WertLesen(breite, nachkomma));
        }
        case dtERRTXT02:
            return text();
        case dtTYP10:
            if (d.size() < 4) return "";
            // Bytes 01 02 03 04 give "03; 04; 1; 2;".
            return Format("%.2d; %.2d; %d; %d;", d[2], d[3], d[0], d[1]);
        case dtTYP11: {
            if (d.size() < 6) return "";
            const int64_t v = Int40Lesen(d.data());
            // The sixth byte packs two numbers, low half first: 31 hex gives 01 and 03.
            return Format("%.2d; %.2d; %d; %d;", d[5] & 0x0F, d[5] >> 4, 0, static_cast<long long>(v));
        }
        case dtTYP12:
            if (d.size() < 6) return "";
            // Bytes 00 00 01 00 05 06 give "05; 06; 0; 256;".
            return Format("%.2d; %.2d; %d; %d;", d[4], d[5], 0, static_cast<int32_t>(BigEndian(d, 0, 4)));
        case dtTYP13:
            if (d.size() < 6) return "";
            // Laid out as dtTYP12 but with a float in front: 3F 80 00 00 05 06 gives "05; 06; 0;
            // 1.0000000;".
            return Format("%.2d; %.2d; %d; %0.7f;", d[4], d[5], 0, SingleAus(static_cast<uint32_t>(BigEndian(d, 0, 4))));
        default:
            return "";
    }
}
