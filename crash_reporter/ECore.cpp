/*
 * Keeps one module's options, turns them into a byte stream and back, and supplies the path,
 * memory and error helpers around them. A changed option goes through its setter to Changed, which
 * decides whether OptionsChanged runs; bulk operations hold that back and notify once at the end.
 * SaveToStream writes a fixed field order, while LoadFromStream picks the fields to read by
 * OptionsStreamVersion, so that global must be set before loading. Log file names are built from
 * the options and the module name, with ResolveAccessiblePath as a separate fallback step.
 * RunSection turns exceptions into one of two kinds, depending on InternalErrorHandler.
 */
#include "ECore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_gate.h"
#include "ELang.h"
#include "ExceptionLog.h"
#include "clock.h"
#include "file_names.h"
#include "program_folder.h"
#include "report_layout.h"
#include "safe_file.h"

namespace crash_reporter {

// Process-wide state: LoadFromStream copies it once on entry and applies that value to the whole
// stream. SaveToStream neither consults it nor writes a version into its output.
uint16_t OptionsStreamVersion = kOptionsFormatVersion;
std::function<void(const std::string&)> InternalErrorHandler;

namespace {

// Strings in the options stream are scrambled with this key, byte by byte, both ways.
constexpr uint8_t kStreamKey = 0xA7;

// ---- stream writing --------------------------------------------------------------------------

template <typename T>
void putInt(std::string& out, T value, int bytes = sizeof(T)) {
    const auto v = static_cast<uint64_t>(value);
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// "a\r\n" is stored as "a", while "a\r\nb\r\n" keeps both line ends because its first CR LF is not
// the final one. The length test must come first: for a single character, size() - 2 wraps round
// to npos, which equals the "not found" result of find, and the resize would then throw.
void putString(std::string& out, std::string s) {
    // A final CR LF is dropped when it is the first one of a text longer than one character.
    if (s.size() > 1 && s.find("\r\n") == s.size() - 2) s.resize(s.size() - 2);
    // The length counts the bytes after trimming and is itself not scrambled, so Reader::string
    // can read it with integer before it decodes the text.
    putInt<uint32_t>(out, static_cast<uint32_t>(s.size()));
    for (char c : s) out.push_back(static_cast<char>(static_cast<uint8_t>(c) ^ kStreamKey));
}

// ---- stream reading --------------------------------------------------------------------------

// Reads like a plain stream read: a short read fills only the bytes that are there and leaves the
// rest of the value as it was.
class Reader {
public:
    // pos is held by reference, so the caller's position moves with each read. Clamping it to the
    // end of the data keeps the subtraction in left() from wrapping round.
    Reader(std::string_view data, std::size_t& pos) : data_(data), pos_(pos) {
        if (pos_ > data_.size()) pos_ = data_.size();
    }

    std::size_t left() const { return data_.size() - pos_; }

    template <typename T>
    void integer(T& value, int bytes = sizeof(T)) {
        // Starting from the present value is what makes a short read merge: with 0x11223344 in
        // value and only the bytes AA BB left, the result is 0x1122BBAA.
        uint64_t v = static_cast<uint64_t>(value);
        for (int i = 0; i < bytes && left() > 0; ++i) {
            const uint64_t b = static_cast<uint8_t>(data_[pos_++]);
            v = (v & ~(uint64_t{0xFF} << (8 * i))) | (b << (8 * i));
        }
        value = static_cast<T>(v);
    }

    // A non-zero byte of whatever value counts as true. The result tells the caller whether a byte
    // was there, so that it can leave out a setter call at the end of the stream.
    bool boolean(bool& value) {
        if (left() == 0) return false;
        value = data_[pos_++] != 0;
        return true;
    }

    // A string: its length is bounded by the bytes left.
    bool string(std::string& value) {
        // A remainder too short for a length is used up, so the reads that follow find an empty
        // stream instead of taking these bytes for another field. The value stays as it was.
        if (left() < 4) {
            pos_ = data_.size();
            return false;
        }
        uint32_t n = 0;
        integer(n);
        // A length larger than the remainder yields the bytes that are there and still counts as a
        // successful read: a length of 100 with 10 bytes left gives a 10-byte string.
        const std::size_t take = std::min<std::size_t>(n, left());
        std::string s(data_.substr(pos_, take));
        for (char& c : s) c = static_cast<char>(static_cast<uint8_t>(c) ^ kStreamKey);
        pos_ += take;
        value = std::move(s);
        return true;
    }

    void skip(std::size_t n) { pos_ += std::min(n, left()); }

private:
    std::string_view data_;
    std::size_t& pos_;
};

// The texts that a stream of version v carries.
bool textInVersion(int index, int v) {
    auto in = [index](std::initializer_list<int> list) {
        return std::find(list.begin(), list.end(), index) != list.end();
    };
    bool present = true;
    if (index == 17 && v < 420) present = false;
    if (index == 16 && v < 421) present = false;
    if ((in({8, 9, 10, 11, 18, 19, 20, 26, 41, 47, 48, 52}) || (index >= 75 && index <= 95)) && v < 450)
        present = false;
    if ((in({12, 13, 21, 27, 46, 47, 48, 89, 94, 95}) || (index >= 54 && index <= 61) ||
         (index >= 68 && index <= 74)) &&
        v < 500)
        present = false;
    return present;
}

// The report field bits of a stream older than 500: 32 bits in an older numbering.
uint64_t convertOldReportFields(uint64_t stored) {
    std::string bits;
    for (int i = 0; i < 40; ++i) bits.push_back((stored >> i) & 1 ? '1' : '0');
    bits.erase(4, 1);
    bits.erase(19, 3);
    bits.erase(23, 5);
    uint64_t result = 0;
    for (int i = 0; i < 31; ++i)
        if (bits[static_cast<std::size_t>(i)] == '1') result |= uint64_t{1} << i;
    return result;
}

std::string fileNamePart(const std::string& path) {
    const std::string p = ToSlashes(path);
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The extension of the file-name part, with its dot ("" when none).
std::string extensionOf(const std::string& path) {
    const std::string name = fileNamePart(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

// Cuts the old extension off the end by its length and appends the new one as given, so extension
// must bring its own dot, or be empty to strip it. "C:\app\prog.exe" with ".elf" becomes
// "C:/app/prog.elf"; a name without an extension just gains one.
std::string changeExtension(const std::string& path, const std::string& extension) {
    const std::string ext = extensionOf(path);
    return ToSlashes(path).substr(0, ToSlashes(path).size() - ext.size()) + extension;
}

std::string lowerCase(std::string s) {
    // tolower is defined only for EOF and values of unsigned char, so bytes from 0x80 up need the
    // cast where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TFaultModuleOptions
// ---------------------------------------------------------------------------------------------

std::string TFaultModuleOptions::DefaultWebPageTemplate() {
    static const char* const lines[] = {
        "<html>",
        "  <head>",
        "  </head>",
        "  <body TopMargin=10 LeftMargin=10>",
        "    <table width=\"100%\" border=\"0\">",
        "      <tr>",
        "        <td nowrap>",
        "          <font face=\"Lucida Console, Courier\" size=\"2\">",
        "            <%HTML_TAG%>",
        "          </font>",
        "        </td>",
        "      </tr>",
        "    </table>",
        "  </body>",
        "</html>",
    };
    std::string text;
    for (const char* line : lines) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    return text;
}

// While the constructor runs, virtual calls stay in this class: an overriding SetDefaultValues or
// OptionsChanged in a derived class is not reached from here. A derived class that needs other
// defaults has to set them in its own constructor.
TFaultModuleOptions::TFaultModuleOptions(const std::string& moduleName, bool notify)
    : NotifyChanges_(notify), OwnerModuleName_(moduleName) {
    SetDefaultValues();
    UpdateDepth_ = 0;
}

void TFaultModuleOptions::Changed() {
    // Checked first, so held-back or disabled notifications cost no lookup of the running module's
    // name. UpdateDepth_ is a count, which lets updates nest: only the outermost end lets a
    // notification through.
    if (UpdateDepth_ > 0 || !NotifyChanges_) return;
    // Only the file-name parts are compared, with case: "/a/prog" and "/b/prog" match, "Prog" and
    // "prog" do not.
    if (fileNamePart(OwnerModuleName_) != fileNamePart(RunningModuleFileName())) return;
    OptionsChanged();
}

void TFaultModuleOptions::SetActive(bool value) {
    Enabled_ = value;
    Changed();
}

void TFaultModuleOptions::SetFreezeCheck(bool value) {
    FreezeCheck_ = value;
    Changed();
}

void TFaultModuleOptions::SetOwnerModuleName(const std::string& value) {
    OwnerModuleName_ = value;
    Changed();
}

void TFaultModuleOptions::SetMaxLogReports(int32_t value) {
    MaxLogReports_ = std::max<int32_t>(value, 1);
    Changed();
}

void TFaultModuleOptions::SetFilterClassNames(const std::vector<std::string>& value) {
    FilterClassNames_ = value;
    Changed();
}

void TFaultModuleOptions::SetFilterMessages(const std::vector<std::string>& value) {
    FilterMessages_ = value;
    Changed();
}

std::string TFaultModuleOptions::GetText(int index) const {
    if (index < 0 || index >= kTextCount) return std::string();
    return Texts_[static_cast<std::size_t>(index)];
}

void TFaultModuleOptions::SetText(int index, const std::string& text) {
    if (index < 0 || index >= kTextCount) return;
    Texts_[static_cast<std::size_t>(index)] = text;
    Changed();
}

// Restores the options through the setters that the macro generates, held back by the open update.
// If a caller already has an update open, the final Changed stays silent too and the caller has to
// notify.
void TFaultModuleOptions::SetDefaultValues() {
    BeginUpdate();
    for (int i = 0; i < kTextCount; ++i) Texts_[static_cast<std::size_t>(i)] = DefaultTexts[i];
#define KRBSW_OPTION_DEFAULT(type, name, def) Set##name(def);
    KRBSW_FAULT_OPTIONS(KRBSW_OPTION_DEFAULT)
#undef KRBSW_OPTION_DEFAULT
    SetMaxLogReports(32);
    // These two are stored directly, so an overriding SetFreezeCheck or SetActive is not run by a
    // reset.
    FreezeCheck_ = false;
    Enabled_ = true;
    EndUpdate();
    Changed();
}

void TFaultModuleOptions::Assign(const TFaultModuleOptions* other) {
    if (!other) throw EFaultError("Impossible to assign nil as TFaultModuleOptions.");
    // Assigning an object to itself ends here, without a notification.
    if (other == this) return;
    BeginUpdate();
    FilterClassNames_ = other->FilterClassNames_;
    FilterMessages_ = other->FilterMessages_;
    Texts_ = other->Texts_;
#define KRBSW_OPTION_COPY(type, name, def) Set##name(other->name##_);
    KRBSW_FAULT_OPTIONS(KRBSW_OPTION_COPY)
#undef KRBSW_OPTION_COPY
    SetMaxLogReports(other->MaxLogReports_);
    // Goes through the virtual setter, unlike the reset in SetDefaultValues, so a derived class
    // can react to the copied value. That happens while the update is still open.
    SetFreezeCheck(other->FreezeCheck_);
    EndUpdate();
    Changed();
}

// The order and width of these calls are the format: the fields carry no tags, and LoadFromStream
// repeats the sequence in its path for versions from 500 on. A field added, moved or resized here
// needs the same change there, under a new version number. Enabled_, OwnerModuleName_ and
// NotifyChanges_ are not stored.
void TFaultModuleOptions::SaveToStream(std::string& out) const {
    putInt(out, LogEnabled_);
    putInt(out, FilterEnabled_);
    putInt(out, LogFlags_);
    putInt(out, ReportInMailBody_);
    putInt(out, WriteLogFile_);
    putInt(out, FirstDetailsPage_);
    putInt(out, FreezeCheck_);
    putInt(out, FreezeSeconds_);
    putString(out, FreezeText_);
    putString(out, SmtpSender_);
    putString(out, SmtpServer_);
    putInt(out, SmtpServerPort_);
    putString(out, SmtpUser_);
    putString(out, SmtpPass_);
    putInt(out, TerminateButtonAction_);
    putInt(out, TerminateButtonShown_);
    putInt(out, MaxLogReports_);
    putInt(out, ErrorsBeforeTerminateButton_);
    putString(out, MailRecipients_);
    putString(out, MailSubject_);
    putInt(out, MailMode_);
    putInt(out, ReportFields_, 5);
    putString(out, LogFolder_);
    putInt(out, UploadMode_);
    putString(out, UploadURL_);
    putString(out, UploadUser_);
    putString(out, UploadPass_);
    putInt(out, UploadPort_);
    putString(out, ExtraFiles_);
    putInt(out, SendFlags_);
    putInt(out, DialogFlags_);
    putInt(out, DialogCloseSeconds_);
    putString(out, SupportPage_);
    putString(out, WebPageTemplate_);
    putInt(out, StackFlags_);
    putInt(out, BehaviourFlags_);
    putInt(out, CrashAction_);
    putInt(out, CrashErrorCount_);
    putInt(out, CrashMinutes_);
    // The two lists may differ in length, so the shorter one is filled up with empty strings and
    // name and message keep a common index. Two names and one message give two pairs, the second
    // with an empty message; after loading, both lists have two entries.
    const std::size_t count = std::max(FilterClassNames_.size(), FilterMessages_.size());
    putInt<uint32_t>(out, static_cast<uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        putString(out, i < FilterClassNames_.size() ? FilterClassNames_[i] : std::string());
        putString(out, i < FilterMessages_.size() ? FilterMessages_[i] : std::string());
    }
    putString(out, MailBody_);
    for (const std::string& text : Texts_) putString(out, text);
}

// Reads the fields in stored order, with a version test around the ones that came, went or changed
// their form. Most reads go straight into the fields and are covered by the single Changed at the
// end. Each read must consume exactly what that version wrote, even for a value no longer used, or
// all later fields shift.
void TFaultModuleOptions::LoadFromStream(std::string_view data, std::size_t& pos) {
    const int v = OptionsStreamVersion;
    Reader in(data, pos);
    BeginUpdate();

    // Fields read into locals first go through their setters.
    auto viaSetter = [&in](auto value, auto setter, int bytes) {
        in.integer(value, bytes);
        setter(value);
    };
    auto flag = [](uint8_t& set, uint8_t bit, bool on) { set = on ? (set | bit) : (set & ~bit); };

    in.boolean(LogEnabled_);
    in.boolean(FilterEnabled_);
    in.integer(LogFlags_);
    if (v < 500) {
        uint8_t b = 0;
        if (in.left() > 0) {
            in.integer(b);
            // Before 450 the byte has the opposite sense: a stored 0 becomes 1 and sets
            // dfShowDialog, a stored 1 becomes 0 and clears it.
            if (v < 450) b ^= 1;
            uint8_t set = DialogFlags_;
            flag(set, dfShowDialog, b != 0);
            SetDialogFlags(set);
        }
    }
    in.boolean(ReportInMailBody_);
    if (v >= 450 && v <= 499) {
        uint16_t set = SendFlags_;
        // Versions 450 to 499 hold one byte for each of these flags, in this order. If the stream
        // ends in between, the flags not reached keep their present state.
        const uint16_t bits[3] = {sfWholeLog, sfAttachScreenshot, sfShowSendWindows};
        for (uint16_t bit : bits) {
            uint8_t b = 0;
            if (in.left() == 0) break;
            in.integer(b);
            set = b ? (set | bit) : (set & ~bit);
        }
        SetSendFlags(set);
    }
    if (v > 400) {
        in.boolean(WriteLogFile_);
        in.integer(FirstDetailsPage_);
    }
    if (v >= 403 && v <= 499 && in.left() > 0) {
        uint8_t b = 0;
        in.integer(b);
        uint8_t set = DialogFlags_;
        flag(set, dfOwnLook, b != 0);
        SetDialogFlags(set);
    }
    if (v >= 420) {
        bool freeze = FreezeCheck_;
        // The setter is virtual and may act on the value, so it is called only when a byte was
        // really read.
        if (in.boolean(freeze)) SetFreezeCheck(freeze);
        int32_t seconds = FreezeSeconds_;
        in.integer(seconds);
        if (v < 422) seconds /= 1000;
        SetFreezeSeconds(seconds);
        in.string(FreezeText_);
        if (v >= 450) in.string(SmtpSender_);
        in.string(SmtpServer_);
    }
    if (v >= 450) in.integer(SmtpServerPort_);
    if (v > 420) {
        in.string(SmtpUser_);
        in.string(SmtpPass_);
        in.integer(TerminateButtonAction_);
    }
    in.boolean(TerminateButtonShown_);
    viaSetter(MaxLogReports_, [this](int32_t n) { SetMaxLogReports(n); }, 4);
    in.integer(ErrorsBeforeTerminateButton_);
    in.string(MailRecipients_);
    in.string(MailSubject_);
    in.integer(MailMode_);
    // Before 450 the stored mode serves only to tell none from some; which kind it is follows from
    // SmtpServer_, which must therefore be settled by now. A stored 1 together with a server name
    // becomes mmSmtpServer.
    if (v < 450 && MailMode_ != mmNone) SetMailMode(SmtpServer_.empty() ? mmMailClient : mmSmtpServer);
    if (v >= 500) {
        in.integer(ReportFields_, 5);
        ReportFields_ &= kAllReportFields;
    } else {
        uint64_t fields = ReportFields_;
        const std::size_t before = in.left();
        // Replaces only the low 32 bits. Bits 32 to 39 remain from the present ReportFields_, and
        // convertOldReportFields moves them to 23 to 30, so the fields there keep the choice made
        // under the newer numbering's upper byte.
        in.integer(fields, 4);
        // With nothing read, fields still holds the present value, which is already in the new
        // numbering; converting it would scramble it.
        if (before > 0) SetReportFields(convertOldReportFields(fields));
    }
    // This byte has no counterpart among the options; it is passed over so that the log folder
    // starts at the right place.
    if (v < 450) in.skip(1);
    in.string(LogFolder_);
    if (v >= 500) {
        in.integer(UploadMode_);
        in.string(UploadURL_);
        in.string(UploadUser_);
        in.string(UploadPass_);
        in.integer(UploadPort_);
        in.string(ExtraFiles_);
        in.integer(SendFlags_);
        in.integer(DialogFlags_);
        in.integer(DialogCloseSeconds_);
        in.string(SupportPage_);
        in.string(WebPageTemplate_);
        in.integer(StackFlags_);
        in.integer(BehaviourFlags_);
        in.integer(CrashAction_);
        in.integer(CrashErrorCount_);
        in.integer(CrashMinutes_);
    }
    // Without room for a count, both lists stay as they were. From here on they are replaced, so a
    // stored count of 0 empties them.
    if (in.left() >= 4) {
        FilterClassNames_.clear();
        FilterMessages_.clear();
        uint32_t count = 0;
        in.integer(count);
        // Every pair needs at least its two lengths.
        count = static_cast<uint32_t>(std::min<std::size_t>(count, in.left() / 8));
        // The cap just applied bounds this loop by the data: a count of 1000000 with 80 bytes left
        // becomes 10.
        for (uint32_t i = 0; i < count; ++i) {
            std::string name, message;
            in.string(name);
            in.string(message);
            FilterClassNames_.push_back(std::move(name));
            FilterMessages_.push_back(std::move(message));
        }
    }
    in.string(MailBody_);
    // A text that the version does not carry is not read at all and keeps its present wording.
    for (int i = 0; i < kTextCount; ++i)
        if (textInVersion(i, v)) in.string(Texts_[static_cast<std::size_t>(i)]);
    EndUpdate();
    Changed();
}

std::string RunningModuleFileName() {
    // The module that holds this code: the program itself, or a shared library carrying the
    // crash reporter.
    const platform::SystemName native = ModuleFileNameLong(reinterpret_cast<const void*>(&RunningModuleFileName));
    // UserProfileFolder gives an empty string when NameFromNative has no result; here
    // ShownNativeName steps in, so that Changed and the path functions still have a name to work
    // with.
    return platform::NameFromNative(native).value_or(platform::ShownNativeName(native));
}

// ---------------------------------------------------------------------------------------------
// Memory probes
// ---------------------------------------------------------------------------------------------

namespace {

// Parses one hexadecimal number; advances p.
uint64_t parseHex(const char*& p, const char* end) {
    uint64_t v = 0;
    while (p < end) {
        const char c = *p;
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        v = v * 16 + static_cast<uint64_t>(d);
        ++p;
    }
    return v;
}

}  // namespace

// Follows the mappings from start upwards and moves covered to the end of each one that joins on.
// For address 0x1800 and wanted 0x1000, with readable mappings 0x1000-0x2000 and 0x2000-0x5000,
// covered goes to 0x2000 and then to 0x5000, past the wanted end 0x2800, and the result is 0x3800.
// The answer describes the memory map at the time of reading; a later unmapping by another thread
// makes it stale.
std::size_t ReadableSize(const void* address, std::size_t wanted) {
    const uint64_t start = reinterpret_cast<uintptr_t>(address);
    if (wanted == 0) wanted = 1;
    // Refuses a range whose end would wrap round past the top of the address space and then
    // compare as lower than its start.
    if (start > UINT64_MAX - wanted) return 0;
    const uint64_t wantedEnd = start + wanted;
    const int fd = platform::OpenSystemFile("/proc/self/maps");
    if (fd < 0) return 0;

    // Mappings come in address order; walk them with a fixed buffer and no allocation.
    char buffer[4096];
    std::size_t filled = 0;
    uint64_t covered = start;   // readable up to here
    bool started = false;
    std::size_t result = 0;
    bool done = false;
    while (!done) {
        const ssize_t n = ::read(fd, buffer + filled, sizeof buffer - filled);
        if (n < 0 && errno == EINTR) continue;
        // The end of the map or a read error before the range is covered leaves result at 0.
        if (n <= 0) break;
        filled += static_cast<std::size_t>(n);
        std::size_t lineStart = 0;
        for (;;) {
            const void* nl = std::memchr(buffer + lineStart, '\n', filled - lineStart);
            if (!nl) break;
            const char* p = buffer + lineStart;
            const char* end = static_cast<const char*>(nl);
            lineStart = static_cast<std::size_t>(end - buffer) + 1;
            const uint64_t lo = parseHex(p, end);
            if (p < end && *p == '-') ++p;
            const uint64_t hi = parseHex(p, end);
            while (p < end && *p == ' ') ++p;
            const bool readable = p < end && *p == 'r';
            // The end address of a mapping is exclusive, so one that ends exactly at covered holds
            // none of the bytes still needed.
            if (hi <= covered) continue;
            // Since the mappings are sorted, no later line can fill this gap. A mapping that
            // starts exactly at covered is no gap and extends the range.
            if (lo > covered) {   // a gap before the range is covered
                done = true;
                break;
            }
            if (!readable) {
                done = true;
                break;
            }
            started = true;
            covered = hi;
            if (covered >= wantedEnd) {
                result = static_cast<std::size_t>(covered - start);
                done = true;
                break;
            }
        }
        // A read may end in the middle of a line; the unfinished part moves to the front and the
        // next read continues it.
        std::memmove(buffer, buffer + lineStart, filled - lineStart);
        filled -= lineStart;
        if (filled == sizeof buffer) filled = 0;   // an overlong line: drop it
    }
    ::close(fd);
    return started ? result : 0;
}

// A length of 0 gives true for every address, because the comparison then holds even for a result
// of 0.
bool IsReadableMemory(const void* address, std::size_t length) {
    return ReadableSize(address, length) >= length;
}

// ---------------------------------------------------------------------------------------------
// Strings, files and the environment
// ---------------------------------------------------------------------------------------------

std::size_t PosFrom(std::string_view sub, std::string_view text, std::size_t start) {
    if (start == 0) start = 1;
    if (sub.empty() || start > text.size()) return 0;
    const auto at = text.find(sub, start - 1);
    return at == std::string_view::npos ? 0 : at + 1;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty from would match at every position without moving pos on, and the loop would not
    // end.
    if (from.empty()) return std::string(text);
    std::string result;
    std::size_t pos = 0;
    for (;;) {
        const auto at = text.find(from, pos);
        if (at == std::string_view::npos) break;
        result.append(text.substr(pos, at - pos));
        result.append(to);
        pos = at + from.size();
    }
    result.append(text.substr(pos));
    return result;
}

// The bytes are compared as unsigned, since with a signed char the letters from 0x80 up would be
// negative and be cut off as blanks.
std::string Trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return std::string(text.substr(b, e - b));
}

// Appends to list without clearing it. Empty pieces in the middle are kept, unlike those at the
// ends: ",a,,b, " split at "," gives "a", "" and "b".
void SplitToList(std::string_view separators, std::string_view text, std::vector<std::string>& list) {
    std::size_t pos = 0;
    while (pos < text.size() && separators.find(text[pos]) != std::string_view::npos) ++pos;
    while (pos < text.size()) {
        const auto at = text.find_first_of(separators, pos);
        if (at == std::string_view::npos) {
            std::string last = Trim(text.substr(pos));
            if (!last.empty()) list.push_back(std::move(last));
            return;
        }
        list.push_back(Trim(text.substr(pos, at - pos)));
        pos = at + 1;
    }
}

double FileModifiedTime(const platform::SystemName& fileName) {
    struct stat st {};
    if (!platform::FileStatus(fileName, st)) return 0;
    const time_t t = st.st_mtime;
    tm local{};
    localtime_r(&t, &local);
    // tm counts years from 1900 and months from 0, hence the two corrections. The time of day
    // becomes the fraction of the day: 18:00 adds 0.75.
    const long days = platform::DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                              static_cast<unsigned>(local.tm_mday));
    return static_cast<double>(days) + (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / 86400.0;
}

// The offset is the one in force at the given moment, so daylight saving time is that of unixTime
// and not of today. A zone 19800 seconds ahead of UTC gives 330.
int UtcOffsetMinutesAt(long long unixTime) {
    const time_t t = static_cast<time_t>(unixTime);
    tm local{};
    localtime_r(&t, &local);
    return static_cast<int>(local.tm_gmtoff / 60);
}

int UtcOffsetMinutes() { return UtcOffsetMinutesAt(static_cast<long long>(std::time(nullptr))); }

bool IsRunningInIde() { return false; }

bool CanWriteFile(const std::string& fileName) {
    // The save's own test: links only by its rule, a missing file made and removed again with no link
    // followed, nothing written. A device or a FIFO under the name is written into, as a save does.
    const int err = platform::WriteTest(ToSlashes(fileName));
    return err == 0 || err == EINVAL;
}

bool CanReadFile(const std::string& fileName) { return platform::ReadTest(ToSlashes(fileName)) == 0; }

std::string EnvironmentValue(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? std::string(v) : std::string();
}

std::string UserProfileFolder() {
    const std::optional<platform::SystemName> home = platform::EnvironmentName("HOME");
    // A missing HOME gives the root folder, but a name that cannot be converted gives an empty
    // string, which ResolveAccessiblePath takes as a failure.
    if (!home) return "/";
    return platform::NameFromNative(*home).value_or(std::string());
}

bool FolderExists(const std::string& path) {
    return platform::IsFolder(platform::NativeName(ToSlashes(path)));
}

std::string WithTrailingSeparator(const std::string& folder) {
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return ToSlashes(folder);
    return ToSlashes(folder) + "/";
}

// Replaces byte for byte and keeps the length, which changeExtension relies on when it cuts by
// size.
std::string ToSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Tries the path as it stands, then the same file name below the home folder. With HOME=/home/u, a
// program prog.bin and perProgramFolder, "/opt/x/a.elf" becomes "/home/u/FaultLog/prog/a.elf".
// path is assigned only after the last test has passed, but folders made on the way stay even when
// the result is false, and they are made for readOnly as well.
bool ResolveAccessiblePath(std::string& path, bool perProgramFolder, bool readOnly) {
    auto accessible = [readOnly](const std::string& p) { return readOnly ? CanReadFile(p) : CanWriteFile(p); };
    if (accessible(path)) return true;
    // Makes a single folder level with access for its owner only, so the parent has to be ensured
    // before the program's own folder.
    auto ensure = [](const std::string& folder) {
        return FolderExists(folder) || platform::MakeFolder(platform::NativeName(folder), 0700) == 0;
    };
    const std::string home = UserProfileFolder();
    if (home.empty()) return false;
    std::string folder = WithTrailingSeparator(home) + "FaultLog";
    if (!ensure(folder)) return false;
    if (perProgramFolder) {
        const std::string program = changeExtension(fileNamePart(RunningModuleFileName()), "");
        folder += "/" + program;
        if (!ensure(folder)) return false;
    }
    const std::string candidate = folder + "/" + fileNamePart(path);
    if (!accessible(candidate)) return false;
    path = candidate;
    return true;
}

std::string LogFilePath(const TFaultModuleOptions& options, const std::string& fileName) {
    // Here the option names a file, not a folder, and fileName is ignored: several modules with
    // this setting share one log.
    if (lowerCase(extensionOf(options.LogFolder())) == ".elf") return ToSlashes(options.LogFolder());
    const std::string folder = options.LogFolder().empty() ? platform::ProgramFolder() : options.LogFolder();
    return WithTrailingSeparator(folder) + fileNamePart(fileName);
}

std::string FileNameSafe(const std::string& name) {
    std::string result = name;
    // strchr also finds the zero that ends its character set, hence the extra test, which leaves a
    // zero byte in the name as it is.
    for (char& c : result)
        if (std::strchr("\"*/:<>?\\|", c) && c != '\0') c = '_';
    return result;
}

std::string ComputerName() {
    char name[256] = {};
    // gethostname need not terminate a name it has cut short; the zeroed last byte, kept out of
    // the size passed, does that.
    if (::gethostname(name, sizeof name - 1) != 0) return std::string();
    return SystemToAnsi(name);
}

std::string ComputerNameForFile() { return FileNameSafe(ComputerName()); }

std::string LogFileName(const TFaultModuleOptions& options, const std::string& moduleFileName) {
    const std::string module = moduleFileName.empty() ? options.OwnerModuleName() : moduleFileName;
    // The extension is changed first, so a module "/opt/prog.so" asks LogFilePath for "prog.elf".
    // The computer name is put in after the placing and so also reaches a file named by LogFolder
    // itself: "/logs/all.elf" becomes "/logs/all_PC1.elf" on a computer PC1.
    std::string path = LogFilePath(options, changeExtension(module, ".elf"));
    if (options.LogFlags() & lgComputerInFileName) {
        const std::string ext = extensionOf(path);
        path = path.substr(0, path.size() - ext.size()) + "_" + ComputerNameForFile() + ext;
    }
    return path;
}

// ---------------------------------------------------------------------------------------------
// Guarded sections
// ---------------------------------------------------------------------------------------------

void RunSection(const std::function<void()>& procedure, const std::string& sectionName) {
    try {
        procedure();
    } catch (...) {
        if (InternalErrorHandler) {
            uint64_t address = 0;
            // target gives a pointer only when the std::function holds a plain function; for a
            // lambda or another callable the address stays 0.
            if (auto* fn = procedure.target<void (*)()>()) address = reinterpret_cast<uintptr_t>(*fn);
            InternalErrorHandler(sectionName + " (Address: " + layout::FormatAddress(address) + ")");
            throw EAbort();
        }
        std::string message = "General internal error.";
        // Throwing again inside the handler is the way to learn the type of an exception caught
        // with "...". One that is not derived from std::exception keeps the general message.
        try {
            throw;
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
        }
        throw EFaultError("Critical error at: \"" + sectionName + "\"\r\nError: \"" + message + "\".");
    }
}

}  // namespace crash_reporter
