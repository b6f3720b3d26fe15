#pragma once
// A dial-up connection, then TCP. On Linux the communication library refuses to open it; the
// parameters are still read, written and described.
//
// The password is stored scrambled with TextXor and the key below. "RAS_Password" holds the
// scrambled text as installations on other systems read it; since that text can hold characters a
// line cannot carry (a zero byte, carriage return, line feed), "RAS_PasswordHex" holds the same
// bytes in hexadecimal, and reading prefers it.

#include "obj_VerbindungsParam.h"

inline constexpr const char* kPasswortSchluessel = "Qm4TzR8wLp2VbN6sXc9HjK3dFg7YtWa5";
// Longest password that can be stored (the key's length).
inline constexpr size_t kPasswortMaxLaenge = 32;

class TParam_RAS : public TVerbindungsParam {
public:
    explicit TParam_RAS(platform::IniFile& ini);

    std::string IPAdresse;
    // Plain in memory.
    std::string Passwort;
    uint16_t PortNr = 8000;
    std::string TelefonNr;
    std::string Benutzername;
    // Name of a dial-up entry; empty = dial by number.
    std::string DfueName;
    // Minutes until the automatic hang-up; 0 = none.
    uint16_t MaxVerbindungszeit = 0;

    std::string OeffnungsText() const override;
    std::string Beschreibung() const override;
    bool Lesen() override;
    // A password longer than kPasswortMaxLaenge is not stored (the stored one stays) and the
    // result is false.
    bool Schreiben() override;
    TVerbindungsart Verbindungsart() const override { return vaRAS; }
};
