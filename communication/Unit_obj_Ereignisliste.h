#pragma once
// The events of the controller's event log as objects, with their texts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Unit_obj_Ereignisliste_BasisKlasse.h"

class TEreignisliste;

class TEreignislistenEintrag {
public:
    explicit TEreignislistenEintrag(TEreignisliste& liste) : Liste(&liste), Text(std::make_unique<TEreignistextklasse>()) {}

    // The text of the event, formatted now (an ERRTXT01 event reads its parameter from the controller).
    std::string TextBilden();

    uint32_t Zeitwert = 0;
    uint16_t Ereignisnummer = 0;
    std::vector<uint8_t> Daten;
    TEreignisliste* Liste;
    std::unique_ptr<TEreignistextklasse> Text;
};

class TEreignisliste : public TEreignisliste_BasisKlasse {
public:
    using TEreignisliste_BasisKlasse::TEreignisliste_BasisKlasse;

    // Reads as the base does and builds one entry per raw entry; a failure leaves the entries as they
    // were and sets anzahl to 0.
    int EintraegeLesen(int32_t start, int32_t& ende, int32_t& anzahl) override;
    // Time value and text of entry index; false (time 0, empty text) beyond the entries.
    bool EintragText(int32_t index, uint32_t& zeitwert, std::string& text);

    std::vector<std::unique_ptr<TEreignislistenEintrag>> Eintraege;
};

// The reading sequence of the event-log export: descriptor of the controller at the bus address
// (parameters from 250 on), start slot, end slot, entries. 0 or the failure.
int EreignisprotokollLesen(TEreignisliste& liste, uint16_t busadresse, int32_t& anzahl);

// The first controller parameter of the event ring descriptor.
inline constexpr uint16_t EreignisringParameter = 250;
