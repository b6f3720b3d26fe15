#pragma once
// What the channel table and the CSV configuration file need of the programmable-parameter
// descriptions: finding the description of a parameter channel by device type code, parameter ID and
// version, its softwire number and offset, and the conversion of a raw value to its displayed text
// and back. By default the descriptions are those of the loaded programmable-parameter lists
// (ParamInfoListen); a hook can stand in for them.

#include <cstdint>
#include <string>

class ParameterDescription {
public:
    virtual ~ParameterDescription() = default;

    virtual uint16_t Softwire() const = 0;
    virtual uint16_t Offset() const = 0;
    // The displayed value of a raw value (four bytes, little-endian, interpreted by the data type).
    virtual std::string ValueText(const uint8_t raw[4]) const = 0;
    // The raw value of a displayed value; false (raw untouched) when the text is no acceptable value.
    virtual bool RawFromText(const std::string& text, uint8_t raw[4]) const = 0;
};

// Finds the first description for device code, ID and version; nullptr when there is none. The
// description stays valid as long as the lists are loaded.
using ParameterLookupHook = const ParameterDescription* (*)(uint16_t deviceCode, uint16_t id, uint16_t version);

// Installs a lookup in place of the loaded lists (nullptr: the loaded lists again).
void SetParameterLookupHook(ParameterLookupHook hook);

const ParameterDescription* FindParameterDescription(uint16_t deviceCode, uint16_t id, uint16_t version);
