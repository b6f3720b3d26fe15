/*
 * Converts between calendar dates and day numbers, and splits a day number with a fraction into
 * days and seconds. LocalNowDateTime uses DaysFromCivil to give the local time in that form, 18:00
 * being a fraction of 0.75.
 */
#include "clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace platform {

// Day 0 is 30 December 1899, so 1 January 1900 gives 2; earlier dates are negative.
long DaysFromCivil(int year, unsigned month, unsigned day) {
    const auto ymd = std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day};
    const auto epoch = std::chrono::sys_days{std::chrono::year{1899} / 12 / 30};
    return static_cast<long>((std::chrono::sys_days{ymd} - epoch).count());
}

void CivilFromDays(long days, int& year, unsigned& month, unsigned& day) {
    const auto epoch = std::chrono::sys_days{std::chrono::year{1899} / 12 / 30};
    const std::chrono::year_month_day ymd{epoch + std::chrono::days{days}};
    year = static_cast<int>(ymd.year());
    month = static_cast<unsigned>(ymd.month());
    day = static_cast<unsigned>(ymd.day());
}

void DateTimeParts(double dateTime, long& days, long& secondsOfDay) {
    // Rounding down keeps the seconds from going negative before day 0: -0.25 becomes day -1 and
    // 64800 seconds.
    days = static_cast<long>(std::floor(dateTime));
    secondsOfDay = std::lround((dateTime - static_cast<double>(days)) * 86400.0);
    // Rounding can reach a full day: 1.999999 gives 86400 seconds, which becomes day 2, second 0.
    if (secondsOfDay >= 86400) {
        ++days;
        secondsOfDay -= 86400;
    }
}

double LocalNowDateTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const time_t secs = ts.tv_sec;
    tm local{};
    localtime_r(&secs, &local);
    const long days = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                    static_cast<unsigned>(local.tm_mday));
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9;
    return static_cast<double>(days) + seconds / 86400.0;
}

}  // namespace platform
