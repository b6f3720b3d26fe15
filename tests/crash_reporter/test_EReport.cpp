// The report text of a fixed fault, line by line against the stored reference report.

#include <gtest/gtest.h>

#include "ECallStack.h"
#include "EReport.h"
#include "clock.h"
#include "fixture_files.h"

using namespace crash_reporter;
using crash_test::fixture;

namespace {

// Cuts the text at each CRLF. Empty lines stay as empty strings, so "a\r\n\r\nb" gives "a", "",
// "b", but a text that ends with CRLF gets no extra empty entry. A bare "\n" does not split.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (std::size_t end; (end = text.find("\r\n", pos)) != std::string::npos; pos = end + 2)
        out.push_back(text.substr(pos, end - pos));
    if (pos < text.size()) out.push_back(text.substr(pos));
    return out;
}

TFaultDebugInfo entry(uint64_t address, const char* module, const char* unit, const char* cls, const char* proc,
                      int line, int offset, uint8_t kind, pid_t thread, bool running, bool main, int priority,
                      const char* threadClass) {
    TFaultDebugInfo e;
    e.Kind = kind;
    e.Address = address;
    e.ModuleName = module;
    e.UnitName = unit;
    e.ClassName = cls;
    e.ProcedureName = proc;
    e.Line = line;
    e.LineOffset = offset;
    e.ThreadId = thread;
    e.Running = running;
    e.MainThread = main;
    e.Priority = priority;
    e.ThreadClass = threadClass;
    return e;
}

// Whole days from DaysFromCivil plus the time as a fraction of a day: 10:00:00 adds 36000 / 86400,
// about 0.4167. Dividing by 86400.0 keeps the fraction; an integer division would drop it.
double dateTime(int year, unsigned month, unsigned day, int h, int m, int s) {
    return static_cast<double>(platform::DaysFromCivil(year, month, day)) + (h * 3600 + m * 60 + s) / 86400.0;
}

TEST(ReportText, FixedFaultMatchesTheReferenceLayoutLineByLine) {
    TFaultModuleOptions o("krbsw", false);
    uint64_t fields = 0;
    // These bits pick the entries of in.Values that are printed. Each value filled in below has
    // its bit here except 15, so "hidden" must not turn up in the report.
    for (int bit : {0, 1, 2, 3, 5, 6, 7, 8, 9, 14, 16}) fields |= uint64_t{1} << bit;
    o.SetReportFields(fields);
    o.SetStackFlags(0x1F);
    o.SetLogFlags(lgModulesSection | lgCpuSection);

    TReportInput in;
    in.Values[0] = "Fri, 9 Mar 2007 14:05:09 +0100";
    // Both escapes are single bytes above 0x7F that do not form valid UTF-8, so the reference also
    // pins how such bytes pass into the report. The escapes end where they should because "r" and
    // the space are not hex digits.
    in.Values[1] = "KRB-SW f\xFCr \x80 5";
    in.Values[2] = "2.50";
    in.Values[3] = "\"/BATCH\"";
    in.Values[5] = "Fri, 9 Mar 2007 14:05:10 +0100";
    in.Values[6] = "0000555555554ABC";
    in.Values[7] = "krbsw";
    in.Values[8] = "runtime_error";
    in.Values[9] = "Bad value: see below.\r\nSecond line.";
    in.Values[14] = "PC1";
    in.Values[15] = "hidden";
    in.Values[16] = "16000 Mb";
    // Three entries belong to the faulting thread 4242 and one to the running thread 4243, so the
    // layout has to start a second thread block. The entries run from full source data (kind 4)
    // through a name without a line (kind 2) to an address with neither (kind 1).
    in.Stack = {entry(0x0000555555554ABC, "krbsw", "main.cpp", "TMain", "Run", 12, 3, 4, 4242, false, true, 0, ""),
                entry(0x00007FFFF7A2B000, "libc.so.6", "", "", "@abort", 0, 0, 2, 4242, false, true, 0, ""),
                entry(0x00007FFFF7A2B100, "libc.so.6", "", "", "", 0, 0, 1, 4242, false, true, 0, ""),
                entry(0x0000555555555000, "krbsw", "worker.cpp", "", "Loop", 40, 0, 4, 4243, true, false, 5,
                      "TWorker")};
    in.Stack[3].LineOffset = 0;
    TFaultModuleInfo program;
    program.Handle = 0x0000555555554000;
    program.FileName = platform::NativeName("/opt/krbsw/krbsw");
    program.Description = "KRB-SW";
    program.Version = "2.50.0.0";
    program.FileSize = 1234567;
    program.LastWriteTime = dateTime(2007, 3, 1, 10, 0, 0);
    TFaultModuleInfo libc;
    libc.Handle = 0x00007FFFF7A00000;
    libc.FileName = platform::NativeName("/lib/x86_64-linux-gnu/libc.so.6");
    libc.FileSize = 2000000;
    libc.LastWriteTime = dateTime(2023, 1, 1, 0, 0, 0);
    in.Modules = {program, libc};
    const uint64_t regs[18] = {0x1111111111111111, 0x0202020202020202, 0x3333333333333333, 0x0404040404040404,
                               0x5555555555555555, 0x0606060606060606, 0x7777777777777777, 0x0808080808080808,
                               0x9999999999999999, 0x0A0A0A0A0A0A0A0A, 0xBBBBBBBBBBBBBBBB, 0x0C0C0C0C0C0C0C0C,
                               0xDDDDDDDDDDDDDDDD, 0x0E0E0E0E0E0E0E0E, 0xFFFFFFFFFFFFFFFF, 0x1010101010101010,
                               0x0000000000000011, 0};
    // Register 17 is marked unknown while the others are known. The flag carries this, not the
    // value: a register that is known to hold 0 is a different case from one that was not read.
    for (int i = 0; i < 18; ++i) {
        in.Registers[i] = regs[i];
        in.RegisterKnown[i] = i != 17;
    }
    in.StackPosition = 0x00007FFFFFFFE000;
    // Appends each slot as its eight bytes in memory order, so on a little-endian machine 0x1000
    // goes in as 00 10 00 00 00 00 00 00. Two slots make 16 bytes of stack dump.
    for (uint64_t slot : {uint64_t{0x1000}, uint64_t{0x1001}})
        in.StackBytes.append(reinterpret_cast<const char*>(&slot), sizeof slot);
    in.CodeAddress = 0x0000555555554ABC;
    for (int b = 0; b < 32; ++b) in.CodeBytes.push_back(static_cast<char>(b));

    const TReportText r = BuildReportText(o, in);
    // The reference shows the worker's line without its offset; with skLineOffsets every line
    // carries one, "[0]" included.
    std::string reference = fixture("report64.txt");
    // Both strings have the same length, "40   " against "40[0]", so the column borders of the
    // reference stay where they are. The text must occur in the fixture: with npos as position,
    // replace throws std::out_of_range and the test ends there.
    const std::string worker = "|Loop            |40   |";
    reference.replace(reference.find(worker), worker.size(), "|Loop            |40[0]|");
    const auto expected = lines(reference);
    const auto actual = lines(r.ReportText);
    // Stops at the shorter list so that neither index runs past its end, and names each differing
    // line by its number counted from 1. Missing or surplus lines show up in the size check that
    // follows.
    for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
    EXPECT_EQ(actual.size(), expected.size());
    // Compares the raw text as well, because lines() drops the separators: a missing CRLF at the
    // very end would pass the checks above.
    EXPECT_EQ(r.ReportText, reference);
    EXPECT_EQ(r.ConsolePrefix, o.GetText(3) + "\r\n\r\n");
    EXPECT_EQ(r.Address, "0000555555554ABC");
    EXPECT_EQ(r.Type, "runtime_error");
}

TEST(ReportText, SectionsSwitchedOffLeaveTheirHeadings) {
    TFaultModuleOptions o("krbsw", false);
    o.SetReportFields(0);
    o.SetLogFlags(0);
    TReportInput in;
    RegistersFromContext(nullptr, in);
    const std::string text = BuildReportText(o, in).ReportText;
    // Searching backwards from position 0 can match at the start alone, so this tests a prefix.
    // The call stack heading follows the title after two empty lines, with no field in between.
    EXPECT_EQ(text.rfind("FaultLog 5.1.11\r\n\r\n\r\nCall Stack Information:\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("Modules Information:\r\n--------------------\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find("Registers:\r\n----------\r\n\r\n"), std::string::npos);
}

TEST(ReportText, WithoutContextRegistersAreUnknownAndNoDumpLines) {
    TFaultModuleOptions o("krbsw", false);
    TReportInput in;
    RegistersFromContext(nullptr, in);
    const std::string text = BuildReportText(o, in).ProcessorSection;
    EXPECT_NE(text.find("RAX: ????               R8 : ????            \r\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 3), "-\r\n") << text;   // no dump lines after the dashes
}

TEST(ReportText, MessagesAndUpTime) {
    EXPECT_EQ(NormalizeMessage("No point"), "No point.");
    EXPECT_EQ(NormalizeMessage("Tab\there."), "Tab here.");
    EXPECT_EQ(NormalizeMessage("Two\r\nlines."), "Two\r\nlines.");
    // 86700 seconds are one day and 300 seconds. The zero hours are left out, but the seconds are
    // printed even when they are 0, and 0 takes the singular "second".
    EXPECT_EQ(UpTimeText(86400 + 300), "1 day, 5 minutes, 0 second");
    EXPECT_EQ(UpTimeText(2 * 86400 + 3600 + 61), "2 days, 1 hour, 1 minute, 1 second");
}

TEST(ReportText, NetworkAndLanguageValues) {
    // Each part is padded to three digits. Text that is no address, the empty string included,
    // becomes the all-zero address, so the field keeps its width.
    EXPECT_EQ(ReportAddress("10.0.0.1"), "010.000.000.001");
    EXPECT_EQ(ReportAddress("192.168.178.254"), "192.168.178.254");
    EXPECT_EQ(ReportAddress(""), "000.000.000.000");
    EXPECT_EQ(ReportAddress("no address"), "000.000.000.000");
    struct Dns {
        const char* resolvConf;
        const char* dns1;
        const char* dns2;
    } dns[] = {
        {"nameserver 9.9.9.9\nnameserver 1.1.1.1\nnameserver 8.8.8.8\n", "009.009.009.009", "001.001.001.001"},
        {"nameserver 10.0.0.53\n", "010.000.000.053", "000.000.000.000"},
        {"", "000.000.000.000", "000.000.000.000"},
    };
    // The first two name servers in file order count and a third is ignored. A missing one is
    // filled with the zero address, as in the second and third case.
    for (const Dns& d : dns) {
        std::string dns1, dns2;
        DnsReportValues(d.resolvConf, dns1, dns2);
        EXPECT_EQ(dns1, d.dns1) << d.resolvConf;
        EXPECT_EQ(dns2, d.dns2) << d.resolvConf;
    }
    EXPECT_EQ(DhcpReportPart(1), "ON              - ");
    EXPECT_EQ(DhcpReportPart(0), "OFF             - ");
    // A state of -1 stands for unknown. The three texts have equal length, so whatever follows
    // them in the report starts in the same column.
    EXPECT_EQ(DhcpReportPart(-1), "????            - ");
    struct Language {
        const char* locale;
        const char* name;
    } languages[] = {
        {"de_DE.UTF-8", "German"}, {"de_AT", "German"},   {"fr_FR.UTF-8", "French"}, {"en_US.UTF-8", "English"},
        {"pt_BR", "Portuguese"},   {"nb_NO.UTF-8", "Norwegian"}, {"sv", "Swedish"}, {"ca_ES@valencia", "Catalan"},
        {"xx_YY", "xx"},           {"C", ""},          {"C.UTF-8", ""},           {"POSIX", ""}, {"", ""},
    };
    // Country, encoding and the part after "@" do not affect the name. A language code without a
    // known name is returned as it is ("xx"), while "C", "POSIX" and an empty locale give an empty
    // name.
    for (const Language& l : languages) EXPECT_EQ(LanguageNameOfLocale(l.locale), l.name) << l.locale;
}

TEST(ReportText, ThreadHeaders) {
    TFaultModuleOptions o("krbsw", false);
    TFaultDebugInfo e;
    e.ThreadId = 7;
    e.Priority = -2;
    EXPECT_EQ(ThreadHeaderText(o, true, e, false), "Exception Thread: ID=7; Priority=-2");
    e.Running = true;
    e.MainThread = true;
    // An empty thread class still prints its "Class=;" label here, whereas the exception header
    // above ends after the priority.
    EXPECT_EQ(ThreadHeaderText(o, false, e, true), " Running Thread: ID=7; Priority=-2; Class=; [Main]");
    e.Running = false;
    e.ThreadClass = "TWorker";
    EXPECT_EQ(ThreadHeaderText(o, false, e, false), "Calling Thread: ID=7; Priority=-2; Class=TWorker; [Main]");
}

TEST(CallStack, FunctionNamesSplitIntoScopeAndProcedure) {
    struct Case {
        const char* demangled;
        const char* scope;
        const char* procedure;
    } cases[] = {
        {"main", "", "main"},
        {"TMain::Run(int, char**)", "TMain", "Run"},
        {"crash_reporter::TLogFile::WriteBack() const", "crash_reporter::TLogFile", "WriteBack"},
        {"std::vector<int, std::allocator<int> >::at(unsigned long)", "std::vector<int, std::allocator<int> >", "at"},
        {"(anonymous namespace)::FaultSegv()", "(anonymous namespace)", "FaultSegv"},
        {"Foo::operator()(int)", "Foo", "operator()"},
    };
    // The split belongs at the last "::" outside template arguments and parameters: in the vector
    // case the one before "at", not the one inside the angle brackets. Parameters and a trailing
    // const are dropped, but the "()" of "operator()" is part of the name and stays.
    for (const Case& c : cases) {
        std::string scope, procedure;
        SplitFunctionName(c.demangled, scope, procedure);
        EXPECT_EQ(scope, c.scope) << c.demangled;
        EXPECT_EQ(procedure, c.procedure) << c.demangled;
    }
}

TEST(CallStack, ModuleVersionsFromFileNames) {
    // The version is what follows ".so."; a name that ends in ".so" or has no such part gives an
    // empty string.
    EXPECT_EQ(ModuleVersionFromName("/usr/lib/libz.so.1.2.13"), "1.2.13");
    EXPECT_EQ(ModuleVersionFromName("/usr/lib/libfoo.so"), "");
    EXPECT_EQ(ModuleVersionFromName("/opt/krbsw/krbsw"), "");
}

// Kept out of line so that the function has code at an address of its own. Declaration and
// __LINE__ must stay on one line, since the returned number is compared with the line looked up
// for the address.
__attribute__((noinline)) int lineOfThisFunction() { return __LINE__; }

TEST(CallStack, AddressOfAFunctionIsNamedWithItsSourceLine) {
    const TFaultDebugInfo e = LookUpAddress(reinterpret_cast<uintptr_t>(&lineOfThisFunction), false);
    EXPECT_EQ(e.Kind, 4);
    EXPECT_NE(e.ProcedureName.find("lineOfThisFunction"), std::string::npos) << e.ProcedureName;
    EXPECT_EQ(e.UnitName, "test_EReport.cpp");
    // One line of difference is allowed between the looked-up line and the line of the function.
    EXPECT_NEAR(e.Line, lineOfThisFunction(), 1);
}

TEST(CallStack, ModulesListHoldsTheProgramFirstAsProgram) {
    TFaultModulesList list;
    list.RefreshModules();
    TFaultModuleInfo info;
    // The function is part of the test program, so its address must fall into the program's own
    // module. The assertion stops the test on a miss, because info would hold nothing to check.
    ASSERT_TRUE(list.FindModuleInfoByAddress(reinterpret_cast<uintptr_t>(&lineOfThisFunction), info));
    EXPECT_EQ(info.Kind, 1);
    EXPECT_GT(info.FileSize, 0u);
    // 0x10 lies in the lowest page of memory, where no module is loaded, so the lookup has to
    // report failure.
    EXPECT_FALSE(list.FindModuleInfoByAddress(0x10, info));
}

}  // namespace
