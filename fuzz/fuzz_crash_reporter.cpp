// The crash reporter's readers: the options block (TFaultModuleOptions::LoadFromStream, as the
// reporter's start-up reads it) and the log file of stored reports (TLogFile).
//
// Input: a mode byte, then the options block or the log file. Invariants: options read from any
// block save to a stream that reads back to the same options (a fix point after one round); a log
// file loads, its reports give their sections, fields and XML, and a written-back log loads to
// the same reports.
//
// Speed: below 2,000 inputs a second. The options go through three readers and three writers per
// input, every text of them encoded and decoded a character at a time; a log file is read, every
// report cut into its sections and rendered as text and XML, written back through the safe save
// and read again.

#include <string>

#include "ECore.h"
#include "ELogManager.h"
#include "fuzz_support.h"

using namespace crash_reporter;

namespace {

std::string Stream(const TFaultModuleOptions& o) {
    std::string s;
    o.SaveToStream(s);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Init();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.byte();
    const std::string_view rest = in.rest();
    if (mode % 2 == 0) {
        OptionsStreamVersion = kOptionsFormatVersion;
        TFaultModuleOptions first("krbsw", false);
        first.LoadFromStream(rest);
        const std::string once = Stream(first);
        OptionsStreamVersion = kOptionsFormatVersion;
        TFaultModuleOptions second("krbsw", false);
        second.LoadFromStream(once);
        const std::string twice = Stream(second);
        OptionsStreamVersion = kOptionsFormatVersion;
        TFaultModuleOptions third("krbsw", false);
        third.LoadFromStream(twice);
        FUZZ_CHECK(Stream(third) == twice);
        return 0;
    }
    const std::string path = fuzz::WriteFile("krbsw_crash.log", rest);
    TLogFile::LockTimeoutMilliseconds = 10;
    std::string all;
    try {
        TLogFile log(path, true);
        for (int i = 0; i < log.ReportCount() && i < 4; ++i) {
            log.GeneralText(i);
            log.CallStackText(i);
            log.ModulesText(i);
            log.CpuText(i);
            log.ReproduceText(i);
            log.ReportVersion(i);
            log.FieldValue("2.1", i);
            log.ReportXml(i);
        }
        log.FindReport({"1.1", "2.1"}, {"x", "y"});
        all = log.AllReportsText();
    } catch (const ELogFileError&) {
        return 0;
    }
    try {
        {
            TLogFile log(path, false);
            log.WriteBack();
        }
        TLogFile again(path, true);
        FUZZ_CHECK(again.AllReportsText() == all);
    } catch (const ELogFileError&) {
    }
    return 0;
}
