#pragma once
// A calendar time as the tests write it: the year in full, the month and day from 1.

#include <ctime>

inline std::tm CalendarTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  time.tm_isdst = -1;  // for mktime: daylight saving time as the zone had it that day
  return time;
}
