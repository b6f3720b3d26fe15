#pragma once
// What the two CSV targets (csv, csv_parse) prepare once per process: the fuzz environment, no log
// lines, the program's variables and the parameter descriptions the program ships, so that parameter
// channels take the real conversions.

#include <memory>
#include <string>

#include "KRBVAR.h"
#include "fuzz_support.h"
#include "log_hook.h"
#include "obj_ParamInfo.h"
#include "program_folder.h"

namespace fuzz {

inline void PrepareCsvReading() {
    static bool done = false;
    if (done) return;
    done = true;
    Init();
    SetLogLineHook([](const std::string&) {});
    KrbvarInitialisieren();
    for (const char* name : {"KRB7701.CSV", "KRP7701.CSV", "KRQ7701.CSV", "KRV7702.CSV", "KRX7700.CSV", "KRY7701.CSV"})
        ParamInfoListen.push_back(std::make_unique<Tobj_ParaminfoList>(platform::ProgramFolder(), name));
}

}  // namespace fuzz
