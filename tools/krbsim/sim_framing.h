#pragma once
// The four framings from the device's side: requests taken out of the received byte stream,
// answers built.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace krbsim {

enum class Framing { RS232, KRH, KRJ, Gateway };

// "rs232", "krh", "krj", "gateway" -> framing; false for anything else.
bool FramingAusText(const std::string& text, Framing& framing);

struct Anfrage {
    enum class Art { Lesen, Schreiben, Kopplerdienst, Befehl, Sonstige };
    Art art = Art::Sonstige;
    uint8_t zielknoten = 0;
    uint8_t knoten = 0;
    bool mitKnoten = true;  // false: the RS232 adapter forwards to its one device
    uint16_t swNr = 0;
    uint16_t offset = 0;
    uint16_t anzahl = 0;
    std::vector<uint8_t> daten;  // write data, or the payload of a KRJ command
    uint16_t transaktion = 0;
    uint16_t dienst = 0;
    uint16_t code = 0;  // bus-coupler service code
    uint8_t befehl = 0;  // KRJ command, or the P-NET command byte of a gateway request
};

struct Zerlegung {
    enum class Art { Mehr, Verwerfen, Anfrage };
    Art art = Art::Mehr;
    size_t laenge = 0;  // bytes to drop (Verwerfen) or the frame's length (Anfrage)
    Anfrage anfrage;
};

// Looks at the start of the received bytes: more bytes needed, bytes to skip (they do not start a
// valid request, or its check is wrong), or one request of `laenge` bytes.
Zerlegung Zerlegen(Framing framing, const uint8_t* p, size_t n);

struct Ergebnis {
    bool belegt = false;
    uint8_t fehler = 0;       // the device's error number; 0 = ok
    uint8_t ablehnung = 0;    // KRJ master: error byte of the acknowledgement
    std::vector<uint8_t> daten;
};

// The device's answer to a request.
std::vector<uint8_t> Antwort(Framing framing, const Anfrage& anfrage, const Ergebnis& ergebnis);
// The same answer with a wrong check (the gateway framing, which has none, gets a header whose
// length field is 0 instead).
void Verfaelschen(Framing framing, std::vector<uint8_t>& antwort);

// Route list the simulated bus coupler reports (service code 258): one route, id 1, "KRB".
inline constexpr uint16_t kRoutenliste = 258;

}  // namespace krbsim
