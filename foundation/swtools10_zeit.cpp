// Time, date, waits and stopwatches.

#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <thread>

#include "clock.h"
#include "message_hook.h"
#include "regional.h"
#include "swtools10.h"
#include "stop_signals.h"

#include "blocking_wait.h"

// Numbered stopwatches, waits, and arithmetic on date-times held as doubles, whose whole part
// counts days from 30 December 1899 and whose fraction is the time of day. Conversions go through
// Decode and Encode; ToEpoch and FromEpoch carry them on to Unix seconds, so that LocalAt can ask
// the system for the zone offset in force. Date texts start from Decode too, by way of Split, and
// end in a small pattern interpreter. Stopwatch slots are shared by all callers: one is claimed,
// started, read as often as wanted, then given back. The flag below makes Warten return early.
std::atomic<bool> Abbruch{false};

namespace {

// ---------------------------------------------------------------------------------------------------
// Stopwatches

struct Stopwatch {
    // Set by StoppuhrBelegen, but also by starting a slot directly, so a started slot is not
    // handed out to someone else.
    std::atomic<bool> taken{false};
    // Steady-clock nanoseconds of the last start; claiming or freeing a slot leaves it unchanged.
    std::atomic<int64_t> start{0};
};

std::array<Stopwatch, StoppuhrAnzahl + 1> g_stopwatches;  // index 0 unused
// Makes finding a free slot and marking it one step, so two threads cannot claim the same number.
std::mutex g_stopwatchLock;

// The steady clock does not jump when the system time is set, so measured spans stay right.
int64_t CounterNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The reserved slot starts out as taken; it can be started and read by its number but is never
// given out.
void ResetStopwatches() {
    for (std::size_t i = 1; i <= StoppuhrAnzahl; ++i) {
        g_stopwatches[i].taken = (i == StoppuhrReserviert);
        g_stopwatches[i].start = 0;
    }
}

// Runs while the globals are initialised, after the array declared above it, so the reserved slot
// is marked even before Swtools10Initialisieren is called.
const bool g_stopwatchesReady = [] {
    ResetStopwatches();
    return true;
}();

// ---------------------------------------------------------------------------------------------------
// Date-time values

constexpr double kMinDateTime = -693593.0;        // 1 January 0001
// Exclusive limit: this is 1 January 10000, 00:00.
constexpr double kMaxDateTime = 2958466.0;        // behind 31 December 9999
constexpr long kUnixEpochDays = 25569;            // 1 January 1970
constexpr long long kMsPerDay = 86400000LL;

// A date-time split into its day and the milliseconds of its time of day (the fraction counts from
// the start of the day also for days before 1899). False for values outside the years 1..9999.
bool Decode(double value, long& days, long long& msOfDay) {
    // NaN needs the explicit test, since both comparisons are false for it and would let it
    // through. On failure the outputs stay untouched.
    if (!std::isfinite(value) || value < kMinDateTime || value >= kMaxDateTime) return false;
    // Truncation goes towards zero, so -1.25 gives day -1 and a fraction of 0.25, that is 06:00 on
    // 29 December 1899.
    days = static_cast<long>(std::trunc(value));
    msOfDay = std::llround(std::fabs(value - std::trunc(value)) * static_cast<double>(kMsPerDay));
    // Rounding can reach a full day: 10.999999999999 gives 86400000 ms, which becomes day 11 at
    // 00:00 instead of an hour 24.
    if (msOfDay >= kMsPerDay) {
        msOfDay -= kMsPerDay;
        days += 1;  // the next calendar day, also for days before 1899
    }
    return true;
}

// Reverse of Decode. For negative days the fraction is subtracted: day -1 at 06:00 is -1.25,
// whereas adding would give -0.75, which Decode reads as day 0 at 18:00.
double Encode(long days, long long msOfDay) {
    const double fraction = static_cast<double>(msOfDay) / static_cast<double>(kMsPerDay);
    return days < 0 ? static_cast<double>(days) - fraction : static_cast<double>(days) + fraction;
}

// Seconds since 1970 of a date-time read as a wall-clock value (with its milliseconds apart).
bool ToEpoch(double value, int64_t& seconds, int& ms) {
    long days = 0;
    long long msOfDay = 0;
    if (!Decode(value, days, msOfDay)) return false;
    // No zone is applied. Times before 1970 come out negative while ms stays 0..999: noon on 31
    // December 1969 is -86400 + 43200 = -43200.
    seconds = (static_cast<int64_t>(days) - kUnixEpochDays) * 86400 + msOfDay / 1000;
    ms = static_cast<int>(msOfDay % 1000);
    return true;
}

double FromEpoch(int64_t seconds, int ms) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division truncates towards zero, so seconds before 1970 leave a negative rest. For -1 it
    // becomes 86399 and the day -1, giving 23:59:59 on 31 December 1969.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    return Encode(static_cast<long>(days + kUnixEpochDays), rest * 1000 + ms);
}

struct LocalInfo {
    long offset = 0;  // seconds east of UTC
    bool dst = false;
};

// Asks the system's zone data for the offset at an instant. False if the instant cannot be
// converted, with info unchanged; an unknown summer time state (negative tm_isdst) counts as
// standard time.
bool LocalAt(int64_t utcSeconds, LocalInfo& info, std::tm* fields = nullptr) {
    const time_t t = static_cast<time_t>(utcSeconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return false;
    info.offset = tm.tm_gmtoff;
    info.dst = tm.tm_isdst > 0;
    if (fields) *fields = tm;
    return true;
}

int WeekdayOfDays(long days) {  // 1 = Sunday .. 7 = Saturday; day 0 was a Saturday
    // The remainder keeps the sign of days, hence the extra 7. Day 0 gives 6 + 1 = 7, day 1 gives
    // 1, and day -1 gives 5 + 1 = 6, a Friday.
    return static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
}

// The distance between the firsts of two neighbouring months, so leap years need no case of their
// own; December is measured to January of the next year.
long DaysInMonth(int year, int month) {
    const int nextYear = month == 12 ? year + 1 : year;
    const unsigned nextMonth = month == 12 ? 1u : static_cast<unsigned>(month + 1);
    return platform::DaysFromCivil(nextYear, nextMonth, 1) -
           platform::DaysFromCivil(year, static_cast<unsigned>(month), 1);
}

// The moment of a switch-over in the year, in milliseconds from day 0; false for a bad rule.
bool SwitchOver(const ZeitzonenUmstellung& rule, int year, long long& when) {
    if (rule.month < 1 || rule.month > 12) return false;
    long day = 0;
    // A rule with a year names one fixed date: week then holds the day of the month, and the year
    // passed in is not used.
    if (rule.year != 0) {
        if (rule.week < 1 || rule.week > DaysInMonth(rule.year, rule.month)) return false;
        day = platform::DaysFromCivil(rule.year, static_cast<unsigned>(rule.month), static_cast<unsigned>(rule.week));
    } else {
        // Without a year the rule recurs: weekday counts from 0 = Sunday, and week 5 means the
        // last such weekday, even in a month that has only four.
        if (rule.weekday < 0 || rule.weekday > 6 || rule.week < 1 || rule.week > 5) return false;
        if (rule.week == 5) {
            const int last = LetzterWochentagImMonat(rule.weekday + 1, year, rule.month);
            day = platform::DaysFromCivil(year, static_cast<unsigned>(rule.month), static_cast<unsigned>(last));
        } else {
            const long first = platform::DaysFromCivil(year, static_cast<unsigned>(rule.month), 1);
            // Days from the first of the month to the first wanted weekday. For Sunday in March
            // 2024, which began on a Friday (6), (1 - 6 + 7) % 7 = 2 gives the 3rd, and week 2 the
            // 10th.
            const int shift = ((rule.weekday + 1) - WeekdayOfDays(first) + 7) % 7;
            day = first + shift + (rule.week - 1) * 7;
        }
    }
    when = static_cast<long long>(day) * kMsPerDay + (rule.hour * 3600LL + rule.minute * 60LL + rule.second) * 1000;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Date-time texts

struct Fields {
    int year;
    unsigned month, day;
    int hour, minute, second;
    int weekday;  // 1 = Sunday
};

Fields Split(double value) {
    long days = 0;
    long long ms = 0;
    // A value that cannot be decoded is shown as day 0 at midnight, so the text functions still
    // produce a date and the name lookups stay in range.
    if (!Decode(value, days, ms)) {
        days = 0;
        ms = 0;
    }
    Fields f{};
    platform::CivilFromDays(days, f.year, f.month, f.day);
    // Milliseconds are cut off, not rounded, so 23:59:59.900 stays at second 59.
    f.hour = static_cast<int>(ms / 3600000);
    f.minute = static_cast<int>(ms / 60000 % 60);
    f.second = static_cast<int>(ms / 1000 % 60);
    f.weekday = WeekdayOfDays(days);
    return f;
}

// Last two digits without the sign: 2024 gives "24", 5 gives "05".
std::string TwoDigits(long value) { return Format("%02d", static_cast<int>(value % 100 < 0 ? -(value % 100) : value % 100)); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Stopwatches and waits

void Swtools10Initialisieren() {
    // Slots claimed earlier are free again after this, so their numbers must not be used across
    // the call.
    ResetStopwatches();
    // A stop signal that came before stays.
    AbbruchLoeschen();
}

// Returns the lowest free slot below the reserved one, or -1 if none is left. The watch is not
// started: call StoppuhrStarten before reading it.
int StoppuhrBelegen() {
    std::lock_guard lock(g_stopwatchLock);
    for (int i = 1; i < StoppuhrReserviert; ++i) {
        if (!g_stopwatches[static_cast<std::size_t>(i)].taken) {
            g_stopwatches[static_cast<std::size_t>(i)].taken = true;
            return i;
        }
    }
    return -1;
}

void StoppuhrFreigeben(int slot) {
    // Ignores the -1 of a failed claim, and keeps the reserved slot from ever being freed.
    if (slot < 1 || slot >= StoppuhrReserviert) return;
    std::lock_guard lock(g_stopwatchLock);
    g_stopwatches[static_cast<std::size_t>(slot)].taken = false;
}

// Starts or restarts a slot, which need not have been claimed; the reserved one is accepted too.
void StoppuhrStarten(int slot) {
    if (slot < 1 || slot > StoppuhrAnzahl) {
        platform::ShowPlainMessage(Format("Set_timer: Timer %d not available!", slot));
        return;
    }
    Stopwatch& watch = g_stopwatches[static_cast<std::size_t>(slot)];
    watch.taken = true;
    watch.start = CounterNow();
}

// Seconds since the last start. The watch runs on, so later reads give larger values; a bad slot
// number shows a message and gives 0.
double StoppuhrLesen(int slot) {
    if (slot < 1 || slot > StoppuhrAnzahl) {
        platform::ShowPlainMessage(Format("Stoptimer: Timer %d not available!", slot));
        return 0;
    }
    return static_cast<double>(CounterNow() - g_stopwatches[static_cast<std::size_t>(slot)].start) / 1e9;
}

// True once the time is up, false if aborted. Messages are processed at least once, even for 0
// milliseconds, so their handlers run inside this call.
bool Warten(uint32_t milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        platform::ProcessPendingMessages();
        // Tested after the messages and before the deadline, so an abort wins even when the time
        // has run out too.
        if (Abbruch) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return true;
        // Sleeps at most 1 ms at a time to keep messages and the abort flag served. The explicit
        // type is needed because the two durations differ in type.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(1)));
    }
}

bool WartenBlockierend(uint32_t milliseconds) {
    // No window message is processed; the windowed program only keeps its windows painted.
    platform::BlockingWait warten;
    warten.SleepUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds));
    // This function does not look at the abort flag, so the result is the same for every wait.
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Dates

char DezimaltrennzeichenLesen() { return platform::regional::DecimalSeparator; }

// Years above 1900 and negative ones pass unchanged; the short forms split after 80, so 80 becomes
// 2080 and 81 becomes 1981.
int JahrVierstellig(int year) {
    if (year > 1900) return year;
    if (year >= 0 && year <= 80) return year + 2000;
    if (year >= 81) return year + 1900;
    return year;
}

// 29221 is the day number of 1 January 1980; 86400 seconds therefore give 29222, the 2nd.
double SekundenSeit1980ZuDatum(uint32_t seconds) { return seconds / 86400.0 + 29221; }

// Day of the month of the last given weekday (1 = Sunday), or 0 for arguments out of range. 31
// October 2024 is a Thursday (5), so for Sunday it goes back (5 - 1 + 7) % 7 = 4 days, to the
// 27th.
int LetzterWochentagImMonat(int weekday, int year, int month) {
    if (weekday < 1 || weekday > 7 || month < 1 || month > 12 || year < 1 || year > 9999) return 0;
    const long length = DaysInMonth(year, month);
    const long last = platform::DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(length));
    const int back = (WeekdayOfDays(last) - weekday + 7) % 7;
    return static_cast<int>(length - back);
}

bool IstSommerzeitNachRegel(const ZeitzonenRegel& regel, double utc) {
    // Month 0 in either rule means the zone has no summer time.
    if (regel.daylightStart.month == 0 || regel.standardStart.month == 0) return false;
    long days = 0;
    long long ms = 0;
    if (!Decode(utc, days, ms)) return false;
    int year = 0;
    unsigned month = 0, day = 0;
    platform::CivilFromDays(days, year, month, day);
    long long start = 0, end = 0;
    if (!SwitchOver(regel.daylightStart, year, start) || !SwitchOver(regel.standardStart, year, end)) return false;
    // With a daylightBias of -60, an end given as 03:00 becomes 02:00, so that start, end and t
    // are all in standard time.
    end += regel.daylightBias * 60000LL;  // the standard start is given in summer time
    // The bias is in minutes and is subtracted from UTC: with -60, 12:00 UTC is 13:00 standard
    // time.
    const long long t = static_cast<long long>(days) * kMsPerDay + ms - regel.bias * 60000LL;
    const long long lastSummerMoment = end - 1000;  // more than one second before the change
    if (start <= end) return t >= start && t < lastSummerMoment;
    return t >= start || t < lastSummerMoment;  // summer time across the turn of the year
}

// Goes by the system's own zone, not by a rule passed in; values that cannot be converted count as
// not summer time.
bool IstSommerzeit(double utc) {
    int64_t seconds = 0;
    int ms = 0;
    LocalInfo info;
    return ToEpoch(utc, seconds, ms) && LocalAt(seconds, info) && info.dst;
}

// On entry, mode 0 reads the time as standard time, 1 as summer time, and anything else lets the
// zone decide. On success it holds the reading used, 0 or 1; on failure the result is 0 and mode
// is unchanged.
double UtcAusOrtszeit(int& mode, double local) {
    int64_t wall = 0;
    int ms = 0;
    if (!ToEpoch(local, wall, ms)) return 0;

    LocalInfo chosen;
    bool found = false;
    if (mode == 0 || mode == 1) {
        // The zone's standard and summer offsets around that date.
        LocalInfo standard, summer;
        bool haveStandard = false, haveSummer = false;
        long days = 0;
        long long msOfDay = 0;
        // Cannot fail here, as ToEpoch has already decoded the same value.
        Decode(local, days, msOfDay);
        int year = 0;
        unsigned m = 0, d = 0;
        platform::CivilFromDays(days, year, m, d);
        // The date itself comes first, so its own offset is preferred; January and July then
        // supply the other season, in either hemisphere.
        const int64_t samples[] = {wall, (platform::DaysFromCivil(year, 1, 1) - kUnixEpochDays) * 86400LL,
                                   (platform::DaysFromCivil(year, 7, 1) - kUnixEpochDays) * 86400LL};
        for (const int64_t sample : samples) {
            LocalInfo info;
            if (!LocalAt(sample, info)) continue;
            if (info.dst && !haveSummer) summer = info, haveSummer = true;
            if (!info.dst && !haveStandard) standard = info, haveStandard = true;
        }
        if (!haveStandard && !haveSummer) return 0;
        // If only one season was found, the other is taken to be one hour away: a standard offset
        // of 3600 gives a summer offset of 7200.
        if (!haveStandard) standard = {summer.offset - 3600, false};
        if (!haveSummer) summer = {standard.offset + 3600, true};
        chosen = mode == 1 ? summer : standard;
        found = true;
    } else {
        // Every offset in force within a day of that time; a valid reading is one whose instant has
        // that offset. The earliest instant wins (summer time in the repeated hour).
        for (const int64_t probe : {wall - 86400, wall, wall + 86400}) {
            LocalInfo candidate, check;
            if (!LocalAt(probe, candidate)) continue;
            // Turns the wall time into an instant with the candidate offset and keeps it only if
            // the zone really has that offset then.
            if (!LocalAt(wall - candidate.offset, check) || check.offset != candidate.offset) continue;
            // A larger offset means an earlier instant. If 3600 and 7200 both fit 02:30, 7200 wins
            // and gives 00:30 UTC, not 01:30.
            if (!found || candidate.offset > chosen.offset) chosen = candidate;
            found = true;
        }
        if (!found) {  // the skipped hour: the offset in force before the change
            // With 3600 before the change, a skipped 02:30 becomes 01:30 UTC, and mode reports
            // standard time.
            if (!LocalAt(wall - 86400, chosen)) return 0;
            found = true;
        }
    }
    mode = chosen.dst ? 1 : 0;
    return FromEpoch(wall - chosen.offset, ms);
}

int UtcVersatzStunden() {
    const double now = platform::LocalNowDateTime();
    // Neither 0 nor 1, so the zone decides and mode comes back as the season in force now.
    int mode = -1;
    const double utc = UtcAusOrtszeit(mode, now);
    // Taking off mode removes the summer hour, so a zone at +2 in summer gives 2 - 1 = 1 all year.
    // Rounding absorbs the inexact difference of two doubles.
    return static_cast<int>(std::lround((now - utc) * 24.0)) - mode;
}

// Sets summer only on success; a value that cannot be converted gives 0 and leaves it as it was.
double OrtszeitAusUtc(bool& summer, double utc) {
    int64_t seconds = 0;
    int ms = 0;
    if (!ToEpoch(utc, seconds, ms)) return 0;
    LocalInfo info;
    if (!LocalAt(seconds, info)) return 0;
    summer = info.dst;
    return FromEpoch(seconds + info.offset, ms);
}

// Letters count in either case and by the length of their run; minutes are n, because m always
// means the month. Characters without a meaning are copied.
std::string DatumZeitMuster(const std::string& pattern, double dateTime) {
    namespace regional = platform::regional;
    const Fields f = Split(dateTime);
    std::string out;
    std::size_t i = 0;
    auto run = [&](char c) {  // length of the run of c (either case) at i
        std::size_t n = 0;
        while (i + n < pattern.size() && (pattern[i + n] | 0x20) == c) ++n;
        return n;
    };
    while (i < pattern.size()) {
        const char c = pattern[i];
        const char lower = static_cast<char>(c | 0x20);
        std::size_t n = 1;
        if (c == '"' || c == '\'') {
            const std::size_t close = pattern.find(c, i + 1);
            // Without a closing quote the rest of the pattern is literal text; n then steps past
            // the end, which ends the loop.
            const std::size_t end = close == std::string::npos ? pattern.size() : close;
            out.append(pattern, i + 1, end - i - 1);
            n = end - i + 1;
        } else if (lower == 'd') {
            // A longer run is split: five d give the long day name, then the day number.
            n = std::min<std::size_t>(run('d'), 4);
            if (n == 1) out += std::to_string(f.day);
            else if (n == 2) out += TwoDigits(f.day);
            else if (n == 3) out += regional::ShortDayNames[f.weekday - 1];
            else out += regional::LongDayNames[f.weekday - 1];
        } else if (lower == 'm') {
            n = std::min<std::size_t>(run('m'), 4);
            if (n == 1) out += std::to_string(f.month);
            else if (n == 2) out += TwoDigits(f.month);
            else if (n == 3) out += regional::ShortMonthNames[f.month - 1];
            else out += regional::LongMonthNames[f.month - 1];
        } else if (lower == 'y') {
            // The whole run is used up: one or two y give two digits, three or more give four.
            n = run('y');
            out += n <= 2 ? TwoDigits(f.year) : Format("%04d", f.year);
        } else if (lower == 'h' || lower == 'n' || lower == 's') {
            n = std::min<std::size_t>(run(lower), 2);
            const int value = lower == 'h' ? f.hour : (lower == 'n' ? f.minute : f.second);
            out += n == 1 ? std::to_string(value) : TwoDigits(value);
        } else if (c == ':') {
            // Colon and slash stand for the regional separators, while a dot is copied as it is.
            out += regional::TimeSeparator;
        } else if (c == '/') {
            out += regional::DateSeparator;
        } else {
            out += c;
        }
        // n is at least 1 in every branch, so the loop always moves on.
        i += n;
    }
    return out;
}

std::string DatumZeitText(int code, double dateTime) {
    namespace regional = platform::regional;
    // Also used for each code without a case below.
    const char* pattern = "dd.mm.yy hh:nn";
    switch (code) {
    case 1: pattern = "dd.mm.yy hh:nn:ss"; break;
    case 2: pattern = "dd.mm.yyyy hh:nn"; break;
    case 3: pattern = "dd.mm.yyyy hh:nn:ss"; break;
    case 4: pattern = "dd. mmmm yyyy hh:nn"; break;
    case 5: pattern = "dd. mmmm yyyy hh:nn:ss"; break;
    case 6: pattern = "dddd dd. mmmm yyyy hh:nn:ss"; break;
    case 10: pattern = "dd.mm.yyyy"; break;
    case 11: pattern = "hh.nn.ss"; break;
    // Regional formats go through the same interpreter, so they must use its letters.
    case 20: pattern = regional::ShortDateFormat; break;
    case 21: pattern = regional::LongTimeFormat; break;
    case 22:
        return DatumZeitMuster(std::string(regional::ShortDateFormat) + " " + regional::LongTimeFormat, dateTime);
    default: break;
    }
    return DatumZeitMuster(pattern, dateTime);
}
