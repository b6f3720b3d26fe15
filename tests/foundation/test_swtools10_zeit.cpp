// Date and time texts, stopwatches and waits.

#include <gtest/gtest.h>

#include <chrono>

#include <cmath>
#include <ctime>
#include <memory>

#include "clock.h"
#include "message_hook.h"
#include "swtools10.h"
#include "test_support.h"

namespace {

// Checks date texts, stopwatches, waits and the conversion between local time and UTC. Times are
// doubles that count days from 30 December 1899, with the time of day as the fraction, so noon
// adds 0.5; this helper builds them from calendar parts. The wait tests replace the hook for
// message processing with functions that count rounds, request an abort or start a second wait.
// The zone tests change the TZ variable and call tzset, as the C library keeps the zone it has
// read. The last tests compare a rule given as data with the system's zone database.
double At(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
    return static_cast<double>(platform::DaysFromCivil(y, mo, d)) + (h * 3600 + mi * 60 + s) / 86400.0;
}

TEST(DatumZeitText, FormatCodes) {
    const double t = At(2026, 3, 5, 14, 5, 9);  // a Thursday
    // Codes without a format of their own, here 7 and -1, fall back to the format of code 0. Codes
    // 11 and 21 differ only in their separator.
    const std::pair<int, const char*> cases[] = {
        {0, "05.03.26 14:05"},
        {1, "05.03.26 14:05:09"},
        {2, "05.03.2026 14:05"},
        {3, "05.03.2026 14:05:09"},
        {4, "05. M\xE4" "rz 2026 14:05"},
        {5, "05. M\xE4" "rz 2026 14:05:09"},
        {6, "Donnerstag 05. M\xE4" "rz 2026 14:05:09"},
        {10, "05.03.2026"},
        {11, "14.05.09"},
        {20, "05.03.2026"},
        {21, "14:05:09"},
        {22, "05.03.2026 14:05:09"},
        {7, "05.03.26 14:05"},
        {-1, "05.03.26 14:05"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(DatumZeitText(code, t), text) << code;
}

TEST(DatumZeitText, Rounding) {
    // Times are taken to the millisecond; parts of a second are not shown.
    EXPECT_EQ(DatumZeitText(3, At(2025, 12, 31, 23, 59, 59) + 0.4 / 86400.0), "31.12.2025 23:59:59");
    // A value a hair below midnight rounds up into the next day.
    EXPECT_EQ(DatumZeitText(3, At(2026, 1, 1) - 1e-10), "01.01.2026 00:00:00");
    EXPECT_EQ(DatumZeitText(3, 0), "30.12.1899 00:00:00");
}

TEST(DatumZeitMuster, Codes) {
    const double t = At(2026, 8, 1, 7, 3, 4);  // a Saturday
    // A single letter gives no leading zero, a double one does. Minutes are n, because m is the
    // month.
    EXPECT_EQ(DatumZeitMuster("d.m.yy h:n:s", t), "1.8.26 7:3:4");
    EXPECT_EQ(DatumZeitMuster("ddd, dd. mmm yyyy", t), "Sa, 01. Aug 2026");
    // Text between quotes is copied without the quotes, so its letters are not read as codes.
    EXPECT_EQ(DatumZeitMuster("\"Tag\" dd/mm", t), "Tag 01.08");
}

TEST(Dates, Years) {
    // Up to 80 the century is 2000. From 81 up to and including 1900 the value counts from 1900,
    // so 1900 gives 3800; 1901 is the first value taken as a full year.
    const std::pair<int, int> cases[] = {{0, 2000}, {80, 2080}, {81, 1981}, {99, 1999}, {1900, 3800},
                                         {1901, 1901}, {2026, 2026}};
    for (const auto& [year, full] : cases) EXPECT_EQ(JahrVierstellig(year), full) << year;
    EXPECT_DOUBLE_EQ(SekundenSeit1980ZuDatum(0), At(1980, 1, 1));
    // 86400 seconds are one day and 43200 half a day, which leads to noon on 2 January.
    EXPECT_DOUBLE_EQ(SekundenSeit1980ZuDatum(86400 + 43200), At(1980, 1, 2, 12));
}

TEST(Dates, LetzterWochentagImMonat) {
    // Weekdays run from 1 for Sunday to 7 for Saturday. A weekday or month out of range gives 0,
    // which is no valid day.
    EXPECT_EQ(LetzterWochentagImMonat(1, 2026, 3), 29);   // Sunday in March
    EXPECT_EQ(LetzterWochentagImMonat(7, 2026, 8), 29);   // Saturday in August
    EXPECT_EQ(LetzterWochentagImMonat(1, 2026, 10), 25);  // Sunday in October
    EXPECT_EQ(LetzterWochentagImMonat(1, 2024, 2), 25);
    EXPECT_EQ(LetzterWochentagImMonat(5, 2024, 2), 29);   // leap day, a Thursday
    EXPECT_EQ(LetzterWochentagImMonat(0, 2026, 3), 0);
    EXPECT_EQ(LetzterWochentagImMonat(1, 2026, 13), 0);
}

TEST(Dates, DecimalSeparator) { EXPECT_EQ(DezimaltrennzeichenLesen(), ','); }

// --- stopwatches and waits ---------------------------------------------------------------------------

std::vector<std::string> g_messages;
// Keeps reported texts in a list that SetUp empties, so a test sees only its own messages.
void RecordMessage(const std::string& text) { g_messages.push_back(text); }

int g_rounds = 0;
// A negative value means that the hook never requests an abort.
int g_abortAfter = -1;
// Called for each round of message processing. It sets the global Abbruch from inside a wait, the
// way a timer handler would.
void CountRound() {
    ++g_rounds;
    if (g_abortAfter >= 0 && g_rounds >= g_abortAfter) Abbruch = true;
}

class Waits : public ::testing::Test {
protected:
    void SetUp() override {
        // The stopwatch slots are global too. StopwatchSlots leaves them all taken while
        // BadSlotsReport expects slot 1 to be free, so every test starts from a fresh
        // initialisation.
        Swtools10Initialisieren();
        g_messages.clear();
        g_rounds = 0;
        g_abortAfter = -1;
        platform::SetPlainMessageHook(RecordMessage);
        platform::SetProcessMessagesHook(CountRound);
    }
    void TearDown() override {
        platform::SetPlainMessageHook(nullptr);
        platform::SetProcessMessagesHook(nullptr);
        // A flag left set would end the waits of the next test after one round.
        Abbruch = false;
    }
};

TEST_F(Waits, StopwatchSlots) {
    std::vector<int> slots;
    // 499 slots can be taken, numbered from 1. After that the answer is -1, as slot 500 is
    // reserved.
    for (int i = 0; i < 499; ++i) slots.push_back(StoppuhrBelegen());
    EXPECT_EQ(slots.front(), 1);
    EXPECT_EQ(slots.back(), 499);
    EXPECT_EQ(StoppuhrBelegen(), -1);
    StoppuhrFreigeben(17);
    StoppuhrFreigeben(500);  // ignored: the reserved slot stays taken
    StoppuhrFreigeben(0);
    // Slot 17 comes back, and the -1 that follows proves that releasing 500 and 0 freed nothing.
    EXPECT_EQ(StoppuhrBelegen(), 17);
    EXPECT_EQ(StoppuhrBelegen(), -1);
}

TEST_F(Waits, StopwatchMeasures) {
    const int slot = StoppuhrBelegen();
    StoppuhrStarten(slot);
    WartenBlockierend(20);
    const double seconds = StoppuhrLesen(slot);
    // One millisecond below the 20 waited for allows for timer inaccuracy; the upper limit is wide
    // for a loaded machine.
    EXPECT_GE(seconds, 0.019);
    EXPECT_LT(seconds, 5.0);
    StoppuhrFreigeben(slot);
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(Waits, BadSlotsReport) {
    StoppuhrStarten(0);
    StoppuhrStarten(501);
    // A slot out of range is reported and reads as 0. The message list also fixes the order of the
    // three reports.
    EXPECT_EQ(StoppuhrLesen(501), 0);
    EXPECT_EQ(g_messages, (std::vector<std::string>{"Set_timer: Timer 0 not available!",
                                                    "Set_timer: Timer 501 not available!",
                                                    "Stoptimer: Timer 501 not available!"}));
    EXPECT_EQ(StoppuhrBelegen(), 1);  // nothing was taken
}

TEST_F(Waits, WartenEndsOnAbbruch) {
    Abbruch = true;
    EXPECT_FALSE(Warten(10000));
    // Messages are processed once before the flag ends the wait, even when it was set beforehand.
    EXPECT_EQ(g_rounds, 1);
    EXPECT_TRUE(Abbruch);  // the wait never resets it
}

TEST_F(Waits, WartenZeroIsOneRound) {
    EXPECT_TRUE(Warten(0));
    EXPECT_EQ(g_rounds, 1);
}

TEST_F(Waits, WartenStopsWhenATimerSetsAbbruch) {
    g_abortAfter = 5;  // the fifth round of message processing runs a "timer" that aborts
    const int slot = StoppuhrBelegen();
    StoppuhrStarten(slot);
    EXPECT_FALSE(Warten(60000));
    EXPECT_EQ(g_rounds, 5);
    EXPECT_LT(StoppuhrLesen(slot), 5.0);
}

TEST_F(Waits, WartenRunsItsTime) {
    const int slot = StoppuhrBelegen();
    StoppuhrStarten(slot);
    EXPECT_TRUE(Warten(30));
    EXPECT_GE(StoppuhrLesen(slot), 0.029);
    // More than one round shows that messages are processed throughout the wait and not just once.
    EXPECT_GT(g_rounds, 1);
}

// A wait nested inside another (a timer handled during the outer wait waits itself) does not
// lengthen the outer wait.
std::chrono::steady_clock::time_point g_outerStart;
bool g_nestedDone = false;
void NestedWaitRound() {
    if (!g_nestedDone && std::chrono::steady_clock::now() - g_outerStart >= std::chrono::milliseconds(240)) {
        // Set before the call, because the inner wait runs this same hook again and would
        // otherwise start wait after wait.
        g_nestedDone = true;
        Warten(40);
    }
}

TEST_F(Waits, NestedWaitsKeepTheirOwnDeadline) {
    g_nestedDone = false;
    platform::SetProcessMessagesHook(NestedWaitRound);
    g_outerStart = std::chrono::steady_clock::now();
    // The inner wait covers roughly 240 to 280 ms and so lies entirely within the outer 400 ms.
    EXPECT_TRUE(Warten(400));
    const auto elapsed = std::chrono::steady_clock::now() - g_outerStart;
    EXPECT_TRUE(g_nestedDone);
    EXPECT_GE(elapsed, std::chrono::milliseconds(400));
    // One shared deadline would run about 640 ms; the margin leaves room for a loaded machine.
    EXPECT_LT(elapsed, std::chrono::milliseconds(560));
}

TEST_F(Waits, WartenBlockierendDoesNotProcessMessages) {
    EXPECT_TRUE(WartenBlockierend(5));
    // No round at all: timers and other messages stay pending during this kind of wait.
    EXPECT_EQ(g_rounds, 0);
}

}  // namespace

// --- time zones --------------------------------------------------------------------------------------

namespace {

// Sets TZ for as long as the object lives. The member is constructed before the constructor body,
// so tzset already sees the new name. On destruction it is the other way round: TZ is restored
// only after the destructor body, so the owner has to call tzset afterwards.
class Zone {
public:
    explicit Zone(const char* name) : env_("TZ", name) { tzset(); }
    ~Zone() {
        // ScopedEnv restores TZ after this body; tzset again once it has.
    }

private:
    krbsw_test::ScopedEnv env_;
};

class TimeZones : public ::testing::Test {
protected:
    void TearDown() override {
        // The order matters: first the old TZ comes back, then tzset reads it.
        zone_.reset();
        tzset();
    }
    void Use(const char* name) {
        // The old zone must go first. If the new one were created while it still existed, the new
        // one would save the old zone's name, and the old one's destructor would then overwrite
        // the new setting.
        zone_.reset();
        zone_ = std::make_unique<Zone>(name);
    }

private:
    std::unique_ptr<Zone> zone_;
};

// One second as a fraction of a day.
constexpr double kSecond = 1.0 / 86400.0;

::testing::AssertionResult SameTime(double a, double b) {
    // Half a second absorbs the rounding of day fractions but still shows an error of one whole
    // second.
    if (std::fabs(a - b) < 0.5 * kSecond) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << DatumZeitText(3, a) << " != " << DatumZeitText(3, b);
}

// The biases are minutes to add to local time to reach UTC: -60 in winter, and -60 more, so -120,
// in summer. Each change is given in the local time valid just before it, so 02:00 in March and
// 03:00 in October both mean 01:00 UTC. Year 0 repeats the rule every year, and week 5 means the
// last one.
ZeitzonenRegel BerlinRule() {
    ZeitzonenRegel r;
    r.bias = -60;
    r.daylightBias = -60;
    r.daylightStart = {0, 3, 0, 5, 2, 0, 0};   // last Sunday of March, 02:00
    r.standardStart = {0, 10, 0, 5, 3, 0, 0};  // last Sunday of October, 03:00
    return r;
}

// In the southern half of the world summer time starts in October and ends in April. The start
// lies after the end within a year, so the period runs across New Year.
ZeitzonenRegel SydneyRule() {
    ZeitzonenRegel r;
    r.bias = -600;
    r.daylightBias = -60;
    r.daylightStart = {0, 10, 0, 1, 2, 0, 0};  // first Sunday of October, 02:00
    r.standardStart = {0, 4, 0, 1, 3, 0, 0};   // first Sunday of April, 03:00
    return r;
}

}  // namespace

TEST_F(TimeZones, BerlinSummerTimeChanges) {
    Use("Europe/Berlin");
    // Summer time 2026: from 29 March 01:00 UTC to 25 October 01:00 UTC.
    EXPECT_FALSE(IstSommerzeit(At(2026, 3, 29, 0, 59, 59)));
    EXPECT_TRUE(IstSommerzeit(At(2026, 3, 29, 1, 0, 0)));
    EXPECT_TRUE(IstSommerzeit(At(2026, 10, 25, 0, 59, 59)));
    EXPECT_FALSE(IstSommerzeit(At(2026, 10, 25, 1, 0, 0)));
    // A value that is not a number counts as standard time.
    EXPECT_FALSE(IstSommerzeit(std::nan("")));
}

TEST_F(TimeZones, BerlinLocalToUtc) {
    Use("Europe/Berlin");
    // modeIn is -1 to let the zone decide, 0 to force standard time and 1 to force summer time.
    // modeOut is what the call writes back: the kind of time it used.
    struct Case {
        double local;
        int modeIn;
        double utc;
        int modeOut;
    } cases[] = {
        {At(2026, 1, 15, 12), -1, At(2026, 1, 15, 11), 0},
        {At(2026, 7, 1, 12), -1, At(2026, 7, 1, 10), 1},
        {At(2026, 7, 1, 12), 0, At(2026, 7, 1, 11), 0},  // forced standard time
        {At(2026, 1, 15, 12), 1, At(2026, 1, 15, 10), 1},  // forced summer time
        // Spring: 02:00..02:59 does not occur; read in standard time.
        {At(2026, 3, 29, 1, 59, 59), -1, At(2026, 3, 29, 0, 59, 59), 0},
        {At(2026, 3, 29, 2, 30), -1, At(2026, 3, 29, 1, 30), 0},
        {At(2026, 3, 29, 3, 0), -1, At(2026, 3, 29, 1, 0), 1},
        // Autumn: 02:00..02:59 occurs twice; the first occurrence (summer time) is taken.
        {At(2026, 10, 25, 1, 59), -1, At(2026, 10, 24, 23, 59), 1},
        {At(2026, 10, 25, 2, 30), -1, At(2026, 10, 25, 0, 30), 1},
        {At(2026, 10, 25, 2, 30), 0, At(2026, 10, 25, 1, 30), 0},  // the second one, asked for
        {At(2026, 10, 25, 3, 0), -1, At(2026, 10, 25, 2, 0), 0},
    };
    for (const auto& c : cases) {
        // A copy is needed because the call overwrites its mode argument.
        int mode = c.modeIn;
        EXPECT_TRUE(SameTime(UtcAusOrtszeit(mode, c.local), c.utc)) << DatumZeitText(3, c.local) << " " << c.modeIn;
        EXPECT_EQ(mode, c.modeOut) << DatumZeitText(3, c.local);
    }
    int mode = -1;
    EXPECT_EQ(UtcAusOrtszeit(mode, std::nan("")), 0);
}

TEST_F(TimeZones, BerlinUtcToLocal) {
    Use("Europe/Berlin");
    // 00:30 and 01:30 UTC on 25 October both become 02:30 local time; only the summer flag tells
    // them apart.
    struct Case {
        double utc, local;
        bool summer;
    } cases[] = {
        {At(2026, 1, 15, 11), At(2026, 1, 15, 12), false},
        {At(2026, 3, 29, 0, 59, 59), At(2026, 3, 29, 1, 59, 59), false},
        {At(2026, 3, 29, 1), At(2026, 3, 29, 3), true},
        {At(2026, 10, 25, 0, 30), At(2026, 10, 25, 2, 30), true},
        {At(2026, 10, 25, 1, 30), At(2026, 10, 25, 2, 30), false},
    };
    for (const auto& c : cases) {
        // Starting with the opposite value makes the check fail if the call does not set the flag.
        bool summer = !c.summer;
        EXPECT_TRUE(SameTime(OrtszeitAusUtc(summer, c.utc), c.local)) << DatumZeitText(3, c.utc);
        EXPECT_EQ(summer, c.summer) << DatumZeitText(3, c.utc);
    }
    bool untouched = true;
    EXPECT_EQ(OrtszeitAusUtc(untouched, std::nan("")), 0);
    // A day count of 1e9 is out of range. Like a value that is not a number, it gives 0 and leaves
    // the flag untouched.
    EXPECT_EQ(OrtszeitAusUtc(untouched, 1e9), 0);
    EXPECT_TRUE(untouched);
    // The offset is that of standard time, positive to the east, so its sign is opposite to that
    // of the bias in the rules.
    EXPECT_EQ(UtcVersatzStunden(), 1);
}

TEST_F(TimeZones, UtcAndZonesWithoutSummerTime) {
    Use("UTC");
    EXPECT_EQ(UtcVersatzStunden(), 0);
    EXPECT_FALSE(IstSommerzeit(At(2026, 7, 1, 12)));
    int mode = -1;
    EXPECT_TRUE(SameTime(UtcAusOrtszeit(mode, At(2026, 7, 1, 12)), At(2026, 7, 1, 12)));
    EXPECT_EQ(mode, 0);
    bool summer = true;
    EXPECT_TRUE(SameTime(OrtszeitAusUtc(summer, At(2026, 7, 1, 12)), At(2026, 7, 1, 12)));
    EXPECT_FALSE(summer);

    // A second call within one test replaces the zone, including the C library's stored copy.
    Use("Asia/Tokyo");
    EXPECT_EQ(UtcVersatzStunden(), 9);
    EXPECT_FALSE(IstSommerzeit(At(2026, 7, 1, 12)));
    EXPECT_FALSE(IstSommerzeit(At(2026, 1, 1, 12)));

    Use("America/New_York");
    EXPECT_EQ(UtcVersatzStunden(), -5);
}

TEST(SummerTimeRule, MatchesTheZoneDatabaseHourByHour) {
    const std::pair<const char*, ZeitzonenRegel> zones[] = {{"Europe/Berlin", BerlinRule()},
                                                            {"Australia/Sydney", SydneyRule()}};
    for (const auto& [name, rule] : zones) {
        krbsw_test::ScopedEnv tz("TZ", name);
        tzset();
        for (int year : {2025, 2026}) {
            const double first = At(year, 1, 1);
            // Neither year is a leap year, so 365 days cover it fully. The changes of both zones
            // fall on full UTC hours, so an error of one hour is caught.
            for (int hour = 0; hour < 365 * 24; ++hour) {
                const double utc = first + hour / 24.0;
                ASSERT_EQ(IstSommerzeitNachRegel(rule, utc), IstSommerzeit(utc)) << name << " " << DatumZeitText(3, utc);
            }
        }
    }
    // The loop's last TZ setting has been undone by now, and the C library has to read the
    // restored value.
    tzset();
}

TEST(SummerTimeRule, EdgesOfTheRule) {
    const ZeitzonenRegel berlin = BerlinRule();
    EXPECT_FALSE(IstSommerzeitNachRegel(berlin, At(2026, 3, 29, 0, 59, 59)));
    EXPECT_TRUE(IstSommerzeitNachRegel(berlin, At(2026, 3, 29, 1)));
    EXPECT_TRUE(IstSommerzeitNachRegel(berlin, At(2026, 10, 25, 0, 59, 58)));
    EXPECT_FALSE(IstSommerzeitNachRegel(berlin, At(2026, 10, 25, 0, 59, 59) + 0.5 * kSecond));
    ZeitzonenRegel none = berlin;
    // Month 0 marks a zone without summer time, so even July is standard time.
    none.daylightStart.month = 0;
    EXPECT_FALSE(IstSommerzeitNachRegel(none, At(2026, 7, 1)));
    // A rule with fixed dates.
    ZeitzonenRegel fixed = berlin;
    // With a year given, the fourth field is the day of the month instead of the week. 1 April
    // 00:00 in standard time is 31 March 23:00 UTC; 1 September 00:00 in summer time is 31 August
    // 22:00 UTC.
    fixed.daylightStart = {2026, 4, 0, 1, 0, 0, 0};
    fixed.standardStart = {2026, 9, 0, 1, 0, 0, 0};
    EXPECT_FALSE(IstSommerzeitNachRegel(fixed, At(2026, 3, 31, 22)));
    EXPECT_TRUE(IstSommerzeitNachRegel(fixed, At(2026, 3, 31, 23)));
    EXPECT_TRUE(IstSommerzeitNachRegel(fixed, At(2026, 8, 31, 21)));
    EXPECT_FALSE(IstSommerzeitNachRegel(fixed, At(2026, 8, 31, 22)));
    // The second Sunday of March.
    ZeitzonenRegel second = berlin;
    // 1 March 2026 is a Sunday, so the second Sunday is the 8th, and the change again comes at
    // 01:00 UTC.
    second.daylightStart.week = 2;
    EXPECT_FALSE(IstSommerzeitNachRegel(second, At(2026, 3, 8, 0, 59)));
    EXPECT_TRUE(IstSommerzeitNachRegel(second, At(2026, 3, 8, 1, 0)));
}
