/*
 * Loads, stores and describes the settings of a dial-up connection and builds its open text. The
 * password passes through TextXor with one key in both directions: Schreiben stores the scrambled
 * bytes as text and, through AlsHex, as hexadecimal digits, which Lesen turns back with AusHex.
 */
#include "obj_Param_RAS.h"

#include <cctype>

#include "KRKOM_var.h"
#include "swtools10.h"

namespace {

std::string AlsHex(const std::string& bytes) {
    static const char* const ziffern = "0123456789ABCDEF";
    std::string hex;
    // Unsigned, because a negative char would make c >> 4 a negative index into the digits. Byte
    // 0xA7 gives A (10), then 7.
    for (unsigned char c : bytes) {
        hex += ziffern[c >> 4];
        hex += ziffern[c & 15];
    }
    return hex;
}

// Returns false for an odd length or a character that is no hex digit. In the second case bytes
// keeps the pairs decoded so far, so use it only after true. Empty text succeeds with no bytes.
bool AusHex(const std::string& hex, std::string& bytes) {
    if (hex.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        // Checked before std::stoi, which would throw on "zz" and accept "+5".
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
            return false;
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return true;
}

}  // namespace

TParam_RAS::TParam_RAS(platform::IniFile& ini) : TVerbindungsParam(ini) { Einlesen(); }

bool TParam_RAS::Lesen() {
    const bool basis = TVerbindungsParam::Lesen();
    DfueName = TextLesen("RAS_Connectionname", "");
    TelefonNr = TextLesen("RAS_TelephoneNo", "");
    IPAdresse = TextLesen("RAS_IPAddress", "0.0.0.0");
    PortNr = static_cast<uint16_t>(GanzzahlLesen("RAS_PortNr", 8000, 0, 65535));
    Benutzername = TextLesen("RAS_Username", "TARVO");
    std::string verschluesselt;
    // A missing or malformed hexadecimal entry falls through to RAS_Password; the preset applies
    // only when that is missing too.
    if (Vorhanden("RAS_PasswordHex") && AusHex(TextLesen("RAS_PasswordHex", ""), verschluesselt)) {
        Passwort.clear();
        TextXor(verschluesselt, Passwort, kPasswortSchluessel);
    } else if (Vorhanden("RAS_Password")) {
        Passwort.clear();
        TextXor(TextLesen("RAS_Password", ""), Passwort, kPasswortSchluessel);
    } else {
        Passwort = "QELVA";
    }
    MaxVerbindungszeit = static_cast<uint16_t>(GanzzahlLesen("MaxConnectTime", 0, 0, 65535));
    // RAS_PasswordHex is not asked for, so settings that hold only RAS_Password can still count as
    // complete.
    return basis && Vorhanden("RAS_Connectionname") && Vorhanden("RAS_TelephoneNo") && Vorhanden("RAS_IPAddress") &&
           Vorhanden("RAS_Username") && Vorhanden("RAS_Password") && Vorhanden("MaxConnectTime");
}

bool TParam_RAS::Schreiben() {
    const bool basis = TVerbindungsParam::Schreiben();
    TextSchreiben("Connectiontype", "RAS");
    TextSchreiben("RAS_Connectionname", DfueName);
    TextSchreiben("RAS_TelephoneNo", TelefonNr);
    TextSchreiben("RAS_IPAddress", IPAdresse);
    TextSchreiben("RAS_Username", Benutzername);
    std::string verschluesselt;
    const bool passwortGespeichert = TextXor(Passwort, verschluesselt, kPasswortSchluessel);
    // Both password entries are rewritten together or not at all; otherwise Lesen, which tries the
    // hexadecimal one first, could return an older password.
    if (passwortGespeichert) {
        // As a zero-terminated text would carry it, and never beyond what a line can hold.
        TextSchreiben("RAS_Password", verschluesselt.substr(0, verschluesselt.find_first_of(std::string("\0\r\n", 3))));
        // Takes all bytes, also those cut off above: 41 00 42 leaves one character in RAS_Password
        // but gives 410042 here.
        TextSchreiben("RAS_PasswordHex", AlsHex(verschluesselt));
    }
    GanzzahlSchreiben("MaxConnectTime", MaxVerbindungszeit);
    return basis && passwortGespeichert && Vorhanden("RAS_Connectionname") && Vorhanden("RAS_TelephoneNo") &&
           Vorhanden("RAS_IPAddress") && Vorhanden("RAS_Username") && Vorhanden("RAS_Password") &&
           Vorhanden("MaxConnectTime");
}

std::string TParam_RAS::OeffnungsText() const {
    if (!DfueName.empty()) return Format("%sSTXETX/TCP:%d/RAS:\"%s\"", "", PortNr, DfueName);
    return Format("%sSTXETX/TCP:%d/RAS, PHONENO=\"%s\", IPADDRESS=\"%s\", USER=\"%s\", PASSWD=\"%s\"", "", PortNr,
                  TelefonNr, IPAdresseNormieren(IPAdresse), Benutzername, Passwort);
}

// Number and address are listed only without an entry name, since OeffnungsText uses them only
// then; user name and password do not appear.
std::string TParam_RAS::Beschreibung() const {
    if (!DfueName.empty())
        return BeschreibungsZeilen({GeraetetypZeile(), KRKOM_tr("Verbindungsart: Windows DF\xDC" "-Verbindung"),
                                    Format(KRKOM_tr("Name der DF\xDC" "-Verbindung: %s"), DfueName)});
    return BeschreibungsZeilen({GeraetetypZeile(), KRKOM_tr("Verbindungsart: DF\xDC" "-Verbindung"),
                                Format(KRKOM_tr("Telefon-Nr.: %s"), TelefonNr),
                                Format(KRKOM_tr("IP-Adresse des KR-Ger\xE4" "tes: %s"), IPAdresse)});
}
