// The CSV configuration file round trip: a read of the input through CsvKonfigurationLesen, with the
// parameter descriptions the program ships loaded (so that parameter channels take the real
// conversions), then written and read again twice. The read alone, at the reader's own speed, is the
// target csv_parse.
//
// Invariants: a failed read leaves the record byte for byte as it was; a read that succeeds writes,
// and the written file reads again. A write that warns of nothing (the writer warns of whatever will
// not read back as the record holds it) reads back without a rejected line to a record that writes
// the same file, and that record reads back to the same record again (a fix point after one round).
//
// Speed: below 2,000 inputs a second (about 1,000 on one processor of a machine at rest, the
// 30-second run of scripts/fuzz), since each input reads three times and writes twice, and every
// write reads its own text once more to find what will not come back: five passes of the reader. In
// a profile the three reads take about 47% of an input's time, the two writes 30% (their reading of
// their own text 14%, the safe save 10%: a temporary file, its sync and rename, the folder's sync),
// the fuzzer's own weighing of what each input reached about a fifth; within the reads most of the
// time is the splitting and sorting of the lines under the comparison hooks of the coverage build.
// The records of the target are kept (fuzz::KeptRecords), the reader keeps its own, and the files
// live in the memory file system.

#include <algorithm>
#include <cstring>
#include <string>

#include "KRBCSV.h"
#include "csv_targets.h"

namespace {

// Kept from one input to the next (fuzz::KeptRecords). first holds the pattern byte for byte while
// patterned is set: a failed read is checked to leave it so, and only a read that succeeds (and so
// fills it) makes the next input copy the pattern again.
struct Records {
    TKonfiguration pattern, first, second, third;
    bool patterned = false;
};

bool Same(const TKonfiguration& a, const TKonfiguration& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Clearing dates the week programs and the unused exception days with the moment of the clearing;
// the file holds neither. Both records are scratch: they are compared without those dates.
bool SameContent(TKonfiguration& a, TKonfiguration& b) {
    for (auto* k : {&a, &b}) {
        for (TWochenprogramm& w : k->Wochenprogramme.Eintraege) w.GueltigAb = 0;
        for (std::size_t i = std::min<std::size_t>(k->Ausnahmetage.anzahl(), MaxAusnahmetage); i < MaxAusnahmetage; ++i)
            k->Ausnahmetage.Eintraege[i].ErsterTag = k->Ausnahmetage.Eintraege[i].LetzterTag = 0;
    }
    return Same(a, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::PrepareCsvReading();
    const std::string path = fuzz::WriteInputFile("input.CSV", data, size);

    Records& r = fuzz::KeptRecords<Records>();
    if (!r.patterned) std::memcpy(&r.first, &r.pattern, sizeof(TKonfiguration));
    r.patterned = false;
    if (!CsvKonfigurationLesen(path, r.first)) {
        FUZZ_CHECK(Same(r.first, r.pattern));
        r.patterned = true;
        return 0;
    }
    const std::string w1 = fuzz::File("round1.CSV"), w2 = fuzz::File("round2.CSV");
    int warned1 = -1, warned2 = -1;
    FUZZ_CHECK(CsvKonfigurationSchreiben(w1, r.first, &warned1));
    // The reader fills the whole record, so what the second and third record held before is of no account.
    int rejected = -1;
    FUZZ_CHECK(CsvKonfigurationLesen(w1, r.second, &rejected));
    if (warned1 == 0) FUZZ_CHECK(rejected == 0);
    FUZZ_CHECK(CsvKonfigurationSchreiben(w2, r.second, &warned2));
    FUZZ_CHECK(CsvKonfigurationLesen(w2, r.third));
    if (warned1 == 0) FUZZ_CHECK(fuzz::ReadFile(w1) == fuzz::ReadFile(w2));
    if (warned2 == 0) FUZZ_CHECK(SameContent(r.second, r.third));
    return 0;
}
