#pragma once
// The crash reporter's log file and the numbered "general" sections of a report.
//
// The log file (named by LogFileName) is plain Windows-1252 text holding the last reports one
// after another, each followed by at least four CR LF pairs. A report is recognised by a table
// border: a line ending in "-" directly followed by a line beginning with "|". Report text:
//
//   FaultLog 5.1.11                      banner: product word, blank, version
//                                        blank line
//   Application:                         general sections written by TLogItem
//   ---------------------------------
//     1.1 Start Date      : ...
//     1.2 Name/Description: ...
//   ...
//                                        blank line
//   Call Stack Information:              call stack table
//   ------------------------...
//   |Address         |Module|Unit|Class|Procedure/Method|Line|
//   ------------------------...
//   | Exception Thread: ID=1; Priority=0; Class=; [Main]|
//   |----------------------------------------------------|
//   |0000000000401234|krbsw |...  |     |Main            |12[3]|
//   ------------------------...
//                                        blank line
//   Modules Information:                 modules table (or this heading alone)
//   ...
//   Registers:                           processor section, layout in report_layout.h
//   ...
//
// The file is written safely (temporary file and rename) and guarded by an advisory lock on
// "<log file>.lock" from loading to writing, so that processes sharing the log never lose
// reports. Every failure throws ELogFileError (or the exception of the step that failed); the
// caller reports it as the step error "Log".

#include <stdexcept>
#include <string>
#include <vector>

namespace crash_reporter {

class ELogFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the numbered general sections of a report in the aligned layout that TLogFile reads.
class TLogItem {
public:
    explicit TLogItem(int firstGroupNumber);

    // Starts the next group: its title, ":", and a "-" placeholder for the underline.
    void AddGroup(const std::string& title);
    // Adds the next line of the group; the line number advances even when the line is not shown,
    // so numbers stay stable when fields are hidden. A value with line breaks is escaped: ": "
    // becomes ":_", an empty line ".", and later lines are indented.
    void AddLine(const std::string& label, const std::string& value, bool shown);
    // The sections aligned: each group's ": " in one column, continuation lines in the value
    // column, the underline as long as the block, groups without lines left out. Every line ends
    // with CR LF.
    std::string LayoutText() const;

    std::string SectionText;
    int GroupNumber;
    int LineNumber = 0;
    int FirstGroupNumber;
};

class TLogFile {
public:
    // The longest wait for the lock of the log file before the load fails (tests shorten it).
    static int LockTimeoutMilliseconds;

    // Opens the log: fileName is moved to the fallback folder (ResolveAccessiblePath, per
    // program) when it cannot be used where it is. A writable log holds the exclusive lock until
    // the object goes; a read-only one holds a shared lock while loading. A missing file gives
    // an empty list.
    TLogFile(const std::string& fileName, bool readOnly);
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    // Appends a report, first deleting the oldest ones so that at most `most` (at least 1) remain.
    void AddReport(const std::string& text, int most);
    // Writes the reports back (joined by CR LF) safely. Throws ELogFileError on failure; the
    // previous file then stays as it was.
    void WriteBack();

    int ReportCount() const { return static_cast<int>(Reports.size()); }
    // Every report followed by CR LF.
    std::string AllReportsText() const;

    // True when one stored report has, for every id ("2.1"), a field whose whole stored value
    // equals the given value.
    bool FindReport(const std::vector<std::string>& ids, const std::vector<std::string>& values) const;
    // The unescaped value of a field; empty when absent or the index is out of range.
    std::string FieldValue(const std::string& id, int index) const;
    // The version of the report: the banner's text after its first blank.
    std::string ReportVersion(int index) const;
    // Compares two version texts part by part numerically ("5.10" above "5.9"): <0, 0, >0.
    static int CompareVersions(const std::string& a, const std::string& b);

    // Sections of a stored report (empty when the report lacks them or index is out of range).
    std::string GeneralText(int index) const;
    std::string CallStackText(int index) const;
    std::string ModulesText(int index) const;
    std::string CpuText(int index) const;
    std::string ReproduceText(int index) const;

    // The XML copy of one report, of all reports, and all reports written to a file (safely).
    std::string ReportXml(int index) const;
    std::string DocumentXml() const;
    void SaveXml(const std::string& fileName) const;

    std::string FileName;
    std::vector<std::string> Reports;   // each ends with three CR LF pairs
    std::string NamesPassword;          // key of protected names in call stacks; empty = none

private:
    void load();
    const std::string* report(int index) const;

    int lockFd_ = -1;
};

}  // namespace crash_reporter
