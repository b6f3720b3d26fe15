#pragma once
// The simulated devices on the bus: each one has a bus address, a kind and its memory by softwire
// number and offset.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace krbsim {

enum class Geraeteart { Steuerung, KRP, KRQ };

// Device error numbers the simulator answers with.
inline constexpr uint8_t kFehlerBereich = 3;  // the span lies outside the softwire's memory

// Bytes each softwire number holds until a write reaches beyond them.
inline constexpr size_t kStandardGroesse = 256;

struct Geraet {
    Geraeteart art = Geraeteart::Steuerung;
    uint8_t adresse = 0;
    std::map<uint16_t, std::vector<uint8_t>> speicher;
};

class Bus {
public:
    void Hinzufuegen(Geraeteart art, uint8_t adresse);
    // The device at the address, or nullptr.
    Geraet* Suchen(uint8_t adresse);
    // The first device of the list (the one a bus adapter without node addresses reaches).
    Geraet* Erstes();
    bool Leer() const { return geraete_.empty(); }

    // Reads `anzahl` bytes; 0 or the device error number.
    static uint8_t Lesen(Geraet& g, uint16_t swNr, uint16_t offset, uint16_t anzahl, std::vector<uint8_t>& daten);
    // Writes the bytes; the softwire's memory grows when the write reaches beyond it.
    static uint8_t Schreiben(Geraet& g, uint16_t swNr, uint16_t offset, const std::vector<uint8_t>& daten);

private:
    std::vector<Geraet> geraete_;
};

// "controller", "krp", "krq" -> kind; false for anything else.
bool ArtAusText(const std::string& text, Geraeteart& art);

}  // namespace krbsim
