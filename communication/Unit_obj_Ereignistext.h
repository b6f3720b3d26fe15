#pragma once
// The text of one event of the controller's event log, built from the event's row in the
// controller's device description (its data type chooses the form, its hint text is the text) and
// the event data.

#include <cstdint>
#include <string>
#include <vector>

#include "Datentyp.h"

class TSockel;
class TKRSER32;
class TCSV_PNET_GeraeteKlasse;

class TEreignistextklasse {
public:
    virtual ~TEreignistextklasse() = default;

    // The text of the event (empty for forms without a text, and when the event data are shorter
    // than the form reads).
    std::string TextBilden();

    uint16_t Ereignisnummer = 0;
    uint16_t Geraeteversion = 0;
    TKRSER32* Kommunikation = nullptr;
    TCSV_PNET_GeraeteKlasse* Beschreibung = nullptr;
    uint16_t Busadresse = 0;
    uint16_t Worte[4] = {0, 0, 0, 0};
    std::vector<uint8_t> Daten;
    TSockel* Sockel = nullptr;

protected:
    // Reads the controller parameter an ERRTXT01 event names (parameter w0, element w1, block w2,
    // softwire index w3) and returns its value text ("" when the read fails); breite and
    // nachkomma are the marker's width and decimals.
    virtual std::string Errtxt01WertLesen(int breite, int nachkomma);
};

// Width and decimals of the marker "%s:<width>:<decimals>" of a text (0 when missing or not a
// number of 0..255).
void FormatAngabenLesen(const std::string& text, int& breite, int& nachkomma);

// The value text of a parameter read for an ERRTXT01 event: the value bytes (big-endian, the
// element's length) formatted by the element's type, with the unit; a text ends at a 0 byte, reads
// 0xFF as a blank and loses its padding at both ends before it is converted from the OEM code page.
std::string Errtxt01Wert(TDatentyp typ, const std::vector<uint8_t>& bytes, int breite, int nachkomma,
                         const std::string& einheit);

// The event text with the value: in place of the first "%s" (any case) when the text holds one,
// else behind the text after a blank; the text alone when the value is empty.
std::string Errtxt01Text(const std::string& text, const std::string& wert);
