// The CSV configuration file through CsvKonfigurationLesen, with the parameter descriptions the
// program ships loaded, so that parameter channels take the real conversions.
//
// Invariants: a failed read leaves the record byte for byte as it was; a read that succeeds writes,
// and the written file reads again to a record that writes the same file and reads to the same
// record again (a fix point after one round).
//
// Speed: well below 2,000 inputs a second, and not for the harness's sake. Every read builds two
// whole records of about 200 KB (the one it fills and the empty one that closes gaps) and every
// write builds its text in a large block; under the address sanitizer each block of that size is
// mapped afresh and its pages faulted in, which costs about a millisecond a block. Three reads and
// two writes per input make some twenty milliseconds. The records of the target itself are kept
// (fuzz::KeptRecords) and its files live in the memory file system.

#include <cstring>
#include <memory>
#include <string>

#include "KRBCSV.h"
#include "KRBVAR.h"
#include "log_hook.h"
#include "obj_ParamInfo.h"
#include "fuzz_support.h"
#include "program_folder.h"

namespace {

void Ignore(const std::string&) {}

// Kept from one input to the next (fuzz::KeptRecords).
struct Records {
    TKonfiguration pattern, first, second, third;
};

bool Same(const TKonfiguration& a, const TKonfiguration& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Clearing dates the week programs and the unused exception days with the moment of the clearing;
// the file holds neither. Both records are scratch: they are compared without those dates.
bool SameContent(TKonfiguration& a, TKonfiguration& b) {
    for (auto* k : {&a, &b}) {
        for (TWochenprogramm& w : k->Wochenprogramme.Eintraege) w.GueltigAb = 0;
        for (std::size_t i = k->Ausnahmetage.anzahl() + 1; i <= MaxAusnahmetage; ++i)
            k->Ausnahmetage.nr(i).ErsterTag = k->Ausnahmetage.nr(i).LetzterTag = 0;
    }
    return Same(a, b);
}

void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzz::Init();
    SetLogLineHook(&Ignore);
    KrbvarInitialisieren();
    for (const char* name : {"KRB7701.CSV", "KRP7701.CSV", "KRQ7701.CSV", "KRV7702.CSV", "KRX7700.CSV", "KRY7701.CSV"})
        ParamInfoListen.push_back(std::make_unique<Tobj_ParaminfoList>(platform::ProgramFolder(), name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Prepare();
    const std::string path = fuzz::WriteFile("input.CSV", data, size);

    Records& r = fuzz::KeptRecords<Records>();
    std::memcpy(&r.first, &r.pattern, sizeof(TKonfiguration));
    if (!CsvKonfigurationLesen(path, r.first)) {
        FUZZ_CHECK(Same(r.first, r.pattern));
        return 0;
    }
    const std::string w1 = fuzz::File("round1.CSV"), w2 = fuzz::File("round2.CSV");
    FUZZ_CHECK(CsvKonfigurationSchreiben(w1, r.first));
    // The reader fills the whole record, so what the second and third record held before is of no account.
    FUZZ_CHECK(CsvKonfigurationLesen(w1, r.second));
    FUZZ_CHECK(CsvKonfigurationSchreiben(w2, r.second));
    FUZZ_CHECK(CsvKonfigurationLesen(w2, r.third));
    FUZZ_CHECK(fuzz::ReadFile(w1) == fuzz::ReadFile(w2));
    FUZZ_CHECK(SameContent(r.second, r.third));
    return 0;
}
