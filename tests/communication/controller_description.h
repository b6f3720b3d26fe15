#pragma once
// The shipped controller and slave descriptions, loaded from the test's program folder, and the
// element layout of one parameter for a firmware version.

#include <memory>
#include <string>

#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"
#include "test_support.h"

namespace controller_test {

inline std::unique_ptr<TCSV_PNET_GeraeteKlasse> Laden(const std::string& datei) {
    auto d = std::make_unique<TCSV_PNET_GeraeteKlasse>(krbsw_test::programFolder().string(), datei);
    if (!d->TabelleLaden()) d.reset();
    return d;
}

// The layout of parameter id for the firmware version (hundredths); an empty layout when the
// description has no such row.
inline TDatenblockStruktur Struktur(TCSV_PNET_GeraeteKlasse& d, int id, uint16_t version) {
    d.ID = id;
    d.SUB_ID = 0;
    d.Version = version;
    if (!d.StrukturLesen()) return {};
    return d.Struktur;
}

}  // namespace controller_test
