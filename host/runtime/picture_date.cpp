// Day numbers: conversion between the runtime's day count (days since
// 28 December 1800) and calendar dates, using the civil-from-days method on
// a March-based year so that leap days fall at the end of each year.
#include "tsrun_picture.h"

namespace {

constexpr int32_t kLastDay = 2994626;  // 31 December 9999

// Days from 1 March of year 0 to the given date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

const int64_t kEpoch = DaysFromCivil(1800, 12, 28);

bool IsLeap(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int32_t DaysIn(int32_t y, int32_t m) {
    static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

extern "C" int32_t Tes_DateToDay(int32_t year, int32_t month, int32_t day) {
    if (year < 1800 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysIn(year, month))
        return 0;
    int64_t n = DaysFromCivil(year, month, day) - kEpoch;
    return n >= 1 && n <= kLastDay ? int32_t(n) : 0;
}

extern "C" int32_t Tes_DayToDate(int32_t dayNumber, int32_t* year, int32_t* month, int32_t* day) {
    if (dayNumber < 1 || dayNumber > kLastDay) return TES_PIC_INVALID;
    int64_t z = int64_t(dayNumber) + kEpoch;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    int64_t y = yoe + era * 400 + (m <= 2);
    if (year) *year = int32_t(y);
    if (month) *month = int32_t(m);
    if (day) *day = int32_t(d);
    return 0;
}
