#pragma once
// The program's INI file access: an INI file whose string writes are tried up to three times.

#include <chrono>
#include <stdexcept>
#include <string>

#include "inifile.h"

// The error of a string write that failed three times; its text names file, value and cause.
class EIniSchreibfehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TIni_file : public platform::IniFile {
public:
    using platform::IniFile::IniFile;

    // Up to three attempts, with a pause after the first and the second failure; when the third
    // fails, throws EIniSchreibfehler. Returns 0 otherwise.
    int WriteString(const std::string& section, const std::string& key, const std::string& value) override;

    // The pause between two attempts (tests shorten it).
    static std::chrono::milliseconds Wiederholpause;
};
