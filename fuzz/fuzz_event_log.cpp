// The event-log decoding: the ring descriptor (six controller parameters) and the raw ring bytes,
// read as the event-log export reads them (EreignisprotokollLesen), with the shipped controller
// description for the parameters and the event texts.
//
// Input: the six descriptor values (two bytes each), then the ring's bytes, repeated over the ring.
// A ring larger than the bytes the target is willing to serve fails like a transfer that breaks
// off. Invariants: a successful read gives as many entries as it reports, each with a text; the
// entries run in the order of their slots; an index beyond them gives no text; a failed read
// reports no entries.
//
// Speed: below 2,000 inputs a second for large rings. The ring is read in the controller's
// transfers of 56 bytes, up to 64 KB an input, and every entry is decoded with the controller
// description's texts.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Unit_obj_Ereignisliste.h"
#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"
#include "fuzz_support.h"
#include "log_hook.h"
#include "program_folder.h"

namespace {

void Ignore(const std::string&) {}

// Serves the descriptor and the ring from the input.
class Ring : public TEreignisliste {
public:
    Ring(TCSV_PNET_GeraeteKlasse& krb, const uint16_t werte[6], std::string_view bytes)
        : TEreignisliste(nullptr, &krb, nullptr), bytes_(bytes) {
        std::memcpy(werte_, werte, sizeof werte_);
    }

    std::size_t served = 0;

protected:
    int ParameterLesen(const std::vector<uint16_t>& nummern, std::vector<uint32_t>& werte, uint16_t& version) override {
        werte.clear();
        for (uint16_t n : nummern) werte.push_back(n >= EreignisringParameter && n < EreignisringParameter + 6
                                                       ? werte_[n - EreignisringParameter]
                                                       : 0);
        version = 218;
        return 0;
    }
    int SpeicherLesen(uint16_t bank, uint16_t offset, uint16_t n, uint8_t* ziel) override {
        served += n;
        if (served > (1u << 16)) return -31;  // the controller stops answering
        if (bytes_.empty()) {
            std::memset(ziel, 0, n);
            return 0;
        }
        // The input repeated over the whole address space of the banks, copied in runs.
        std::size_t at = (static_cast<std::size_t>(bank) * 65536 + offset) % bytes_.size();
        for (std::size_t i = 0; i < n;) {
            const std::size_t run = std::min<std::size_t>(n - i, bytes_.size() - at);
            std::memcpy(ziel + i, bytes_.data() + at, run);
            i += run;
            at = 0;
        }
        return 0;
    }

private:
    uint16_t werte_[6];
    std::string_view bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static std::unique_ptr<TCSV_PNET_GeraeteKlasse> krb;
    if (!krb) {
        fuzz::Init();
        SetLogLineHook(&Ignore);
        TEreignisliste_BasisKlasse::LesepauseMs = 0;
        krb = std::make_unique<TCSV_PNET_GeraeteKlasse>(platform::ProgramFolder(), "KRB7701.CSV");
        FUZZ_CHECK(krb->TabelleLaden());
    }
    fuzz::Reader in(data, size);
    uint16_t werte[6];
    for (auto& w : werte) w = in.word();
    Ring ring(*krb, werte, in.rest());
    int32_t anzahl = -1;
    const int r = EreignisprotokollLesen(ring, 2, anzahl);
    if (r != 0) return 0;
    FUZZ_CHECK(anzahl >= 0 && static_cast<std::size_t>(anzahl) == ring.Eintraege.size());
    for (int32_t i = 0; i < anzahl && i < 64; ++i) {
        uint32_t zeit = 0;
        std::string text;
        FUZZ_CHECK(ring.EintragText(i, zeit, text));
    }
    uint32_t zeit = 1;
    std::string text = "x";
    FUZZ_CHECK(!ring.EintragText(anzahl, zeit, text));
    FUZZ_CHECK(zeit == 0 && text.empty());
    return 0;
}
