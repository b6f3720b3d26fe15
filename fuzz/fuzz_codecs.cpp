// The controller codecs: the memory images of the controller's tables (channel, group entry,
// exception day, week program, clock, channel state) taken apart with the element layouts of the
// shipped controller description, as a read from the controller takes them apart.
//
// Input: a kind byte, a flag byte, then the image. Invariant: what an image decodes to encodes to an
// image that decodes to the same (a fix point after one round), so a table read from the controller
// and written back is what was read.

#include <algorithm>
#include <array>
#include <map>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KRBCOM.h"
#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"
#include "controller_values.h"
#include "fuzz_support.h"
#include "log_hook.h"
#include "program_folder.h"

namespace {

void Ignore(const std::string&) {}

// Reads the layout of an id once and keeps it; the first call also prepares the process and loads
// the description. Callers hold the returned reference across further calls, which works because
// inserting into a std::map leaves references to its entries valid.
const TDatenblockStruktur& Layout(uint16_t id) {
    static std::map<uint16_t, TDatenblockStruktur> layouts;
    static std::unique_ptr<TCSV_PNET_GeraeteKlasse> krb;
    if (!krb) {
        fuzz::Init();
        SetLogLineHook(&Ignore);
        krb = std::make_unique<TCSV_PNET_GeraeteKlasse>(platform::ProgramFolder(), "KRB7701.CSV");
        FUZZ_CHECK(krb->TabelleLaden());
    }
    auto it = layouts.find(id);
    if (it == layouts.end()) {
        krb->ID = id;
        krb->SUB_ID = 0;
        krb->Version = 218;
        FUZZ_CHECK(krb->StrukturLesen());
        // The map takes a copy, since reading the next id refills krb->Struktur.
        it = layouts.emplace(id, krb->Struktur).first;
    }
    return it->second;
}

// Compares raw bytes, padding included, so both objects must come from Zeroed or leftover memory
// would count as a difference.
template <class T>
bool Same(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The memset also clears padding and overrides default member values, which make_unique alone need
// not do.
template <class T>
std::unique_ptr<T> Zeroed() {
    auto p = std::make_unique<T>();
    std::memset(p.get(), 0, sizeof(T));
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const uint8_t kind = in.byte();
    const uint8_t flags = in.byte();
    const std::string_view rest = in.rest();
    // The buffer has exactly the layout's length: short input is filled up with zeros, long input
    // cut off. With a length of 4, input 01 02 becomes 01 02 00 00.
    auto image = [&](uint16_t id) {
        std::vector<uint8_t> b(Layout(id).LAENGE, 0);
        std::memcpy(b.data(), rest.data(), std::min(rest.size(), b.size()));
        return b;
    };
    // Every kind byte picks a table: 9 gives 3, the week program, while 5 and 11 reach the default
    // branch.
    switch (kind % 6) {
        case 0: {
            const auto& s = Layout(ParKanal);
            auto b = image(ParKanal);
            const bool table = flags & 1;
            auto k1 = Zeroed<TKanal>(), k2 = Zeroed<TKanal>();
            KanalDekodieren(TPunktbytes(b.data(), b.size(), s), *k1, table);
            std::vector<uint8_t> b2(b.size(), 0);
            TPunktbytes p2(b2.data(), b2.size(), s);
            KanalKodieren(p2, *k1, table);
            KanalDekodieren(p2, *k2, table);
            // The values are compared, not b with b2: b2 holds zeros wherever the encoder wrote
            // nothing, so the images may differ.
            FUZZ_CHECK(Same(*k1, *k2));
            break;
        }
        case 1: {
            const auto& s = Layout(ParGruppeneintrag);
            auto b = image(ParGruppeneintrag);
            const uint8_t art = static_cast<uint8_t>(flags);
            auto e1 = Zeroed<TGruppenEintrag>(), e2 = Zeroed<TGruppenEintrag>();
            GruppeneintragDekodieren(TPunktbytes(b.data(), b.size(), s), *e1, art);
            std::vector<uint8_t> b2(b.size(), 0);
            TPunktbytes p2(b2.data(), b2.size(), s);
            GruppeneintragKodieren(p2, *e1, art, 0);
            GruppeneintragDekodieren(p2, *e2, art);
            FUZZ_CHECK(Same(*e1, *e2));
            break;
        }
        case 2: {
            const auto& s = Layout(ParAusnahmetag);
            auto b = image(ParAusnahmetag);
            auto a1 = Zeroed<TAusnahmetag>(), a2 = Zeroed<TAusnahmetag>();
            // The all-zero reference for a refused image: a refusal must leave no field half
            // written.
            const auto before = Zeroed<TAusnahmetag>();
            if (!AusnahmetagDekodieren(TPunktbytes(b.data(), b.size(), s), *a1)) {
                FUZZ_CHECK(Same(*a1, *before));  // a date that cannot be formed leaves the entry
                break;
            }
            std::vector<uint8_t> b2(b.size(), 0);
            TPunktbytes p2(b2.data(), b2.size(), s);
            AusnahmetagKodieren(p2, *a1);
            // An entry accepted once must be accepted again after encoding, so a refusal fails
            // here.
            FUZZ_CHECK(AusnahmetagDekodieren(p2, *a2));
            FUZZ_CHECK(Same(*a1, *a2));
            break;
        }
        case 3: {
            std::array<uint16_t, 7> days{};
            fuzz::Reader again(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
            for (auto& d : days) d = again.word();
            auto w1 = Zeroed<TWochenprogramm>(), w2 = Zeroed<TWochenprogramm>();
            WochenprogrammAusSteuerung(days, *w1);
            WochenprogrammAusSteuerung(WochenprogrammNachSteuerung(*w1), *w2);
            FUZZ_CHECK(Same(*w1, *w2));
            break;
        }
        case 4: {
            const auto& s = Layout(50);
            auto b = image(50);
            const double t = UhrDekodieren(TPunktbytes(b.data(), b.size(), s));
            std::vector<uint8_t> b2(b.size(), 0);
            TPunktbytes p2(b2.data(), b2.size(), s);
            // The encoder may refuse a time, and then nothing is compared. An accepted one must
            // come back exactly, without tolerance.
            if (UhrKodieren(p2, t)) FUZZ_CHECK(UhrDekodieren(p2) == t);
            uint8_t raw[7] = {0, 0, 0, 0, 0, 0, 0};
            std::memcpy(raw, rest.data(), std::min<std::size_t>(7, rest.size()));
            double dt = 0;
            // The result goes unchecked; the call only has to get through any seven bytes,
            // zero-filled when the input is shorter.
            DatumZeitAusBytes(raw, dt);
            break;
        }
        default: {
            const auto& s = Layout(ParKanalzustand);
            auto b = image(ParKanalzustand);
            TKanalzustand z{};
            KanalzustandDekodieren(TPunktbytes(b.data(), b.size(), s), z, flags & 1);
            std::vector<uint8_t> h(Layout(ParHandschaltung).LAENGE, 0);
            TPunktbytes p(h.data(), h.size(), Layout(ParHandschaltung));
            // Times 257 repeats the byte in both halves of the word: 0x12 becomes 0x1212, and 255
            // gives 65535, which still fits. Nothing is decoded back, so this branch has no round
            // trip to check.
            HandschaltungKodieren(p, flags, static_cast<uint16_t>(b.empty() ? 0 : b[0] * 257), flags & 2);
            break;
        }
    }
    return 0;
}
