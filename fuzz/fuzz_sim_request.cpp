// The simulator's request parser (krbsim::Zerlegen) over a received byte stream that arrives in
// pieces, consumed the way the simulator's server consumes it.
//
// Input: a framing byte, then pieces, each a length byte and that many bytes.
// Invariants: every step makes progress or asks for more (a skip or a request never covers more
// bytes than received, nor none); a write request carries as many data bytes as it announces; the
// request the device answers builds an answer without fault.

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "sim_framing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const auto f = static_cast<krbsim::Framing>(in.byte() % 4);
    std::vector<uint8_t> received;
    while (!in.empty()) {
        const std::string_view piece = in.bytes(1 + in.byte() % 128);
        received.insert(received.end(), piece.begin(), piece.end());
        std::size_t pos = 0;
        while (pos < received.size()) {
            const krbsim::Zerlegung z = krbsim::Zerlegen(f, received.data() + pos, received.size() - pos);
            if (z.art == krbsim::Zerlegung::Art::Mehr) break;
            FUZZ_CHECK(z.laenge >= 1 && z.laenge <= received.size() - pos);
            if (z.art == krbsim::Zerlegung::Art::Anfrage) {
                const krbsim::Anfrage& a = z.anfrage;
                if (a.art == krbsim::Anfrage::Art::Schreiben) FUZZ_CHECK(a.daten.size() == a.anzahl);
                krbsim::Ergebnis e;
                if (a.art == krbsim::Anfrage::Art::Lesen) e.daten.assign(a.anzahl, 0x5A);
                std::vector<uint8_t> answer = krbsim::Antwort(f, a, e);
                FUZZ_CHECK(!answer.empty());
                krbsim::Verfaelschen(f, answer);
            }
            pos += z.laenge;
        }
        received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(pos));
    }
    return 0;
}
