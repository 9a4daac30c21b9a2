#include "conversion/utc_time.h"

#include <cstring>

namespace vlk {
namespace {

// Writes value as exactly `digits` decimal digits.
void PutDigits(char* out, std::uint64_t value, int digits) noexcept {
  for (int i = digits - 1; i >= 0; --i, value /= 10) out[i] = static_cast<char>('0' + value % 10);
}

// Length of "YYYY-MM-DDTHH:MM:SS.ffffffZ".
constexpr std::size_t kUtcLength = 27;

// Writes "YYYY-MM-DD?HH:MM:SS.______Z" for a day and a second of it: the
// fraction is left to the caller, and the zone to be cut off or kept.
void PutDateTime(char* out, std::int64_t days, unsigned secondOfDay, char separator) noexcept {
  const CivilDate date = CivilFromDays(days);
  PutDigits(out, static_cast<std::uint64_t>(date.year), 4);
  out[4] = '-';
  PutDigits(out + 5, date.month, 2);
  out[7] = '-';
  PutDigits(out + 8, date.day, 2);
  out[10] = separator;
  PutDigits(out + 11, secondOfDay / 3600, 2);
  out[13] = ':';
  PutDigits(out + 14, secondOfDay / 60 % 60, 2);
  out[16] = ':';
  PutDigits(out + 17, secondOfDay % 60, 2);
  out[19] = '.';
  out[26] = 'Z';
}

}  // namespace

CivilDate CivilFromDays(std::int64_t days) noexcept {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  CivilDate date;
  date.day = doy - (153 * mp + 2) / 5 + 1;
  date.month = mp < 10 ? mp + 3 : mp - 9;
  date.year = static_cast<std::int64_t>(yoe) + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

std::int64_t DaysFromCivil(const CivilDate& date) noexcept {
  const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned mp = date.month > 2 ? date.month - 3 : date.month + 9;
  const unsigned doy = (153 * mp + 2) / 5 + date.day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

unsigned DaysInMonth(std::int64_t year, unsigned month) noexcept {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month != 2) return kDays[(month - 1) % 12];
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return leap ? 29 : 28;
}

std::string UtcText(std::int64_t microseconds) {
  // Floor division, so that a moment before the epoch falls on the day it belongs to.
  const std::int64_t day = 86400 * std::int64_t{1000000};
  std::int64_t days = microseconds / day;
  std::int64_t withinDay = microseconds % day;
  if (withinDay < 0) {
    withinDay += day;
    --days;
  }
  char text[kUtcLength];
  PutDateTime(text, days, static_cast<unsigned>(withinDay / 1000000), 'T');
  PutDigits(text + 20, static_cast<std::uint64_t>(withinDay % 1000000), 6);
  std::string utc(text, kUtcLength);
  // A time rounded up past 9999-12-31 keeps every digit of its year, never wraps into four.
  const std::int64_t year = CivilFromDays(days).year;
  if (year > 9999) utc.replace(0, 4, std::to_string(year));
  return utc;
}

UtcTimeText::UtcTimeText(char separator, bool zone) noexcept : m_separator(separator), m_zone(zone) {}

char* UtcTimeText::Put(char* out, std::uint32_t seconds, std::uint32_t microseconds) noexcept {
  const std::uint64_t second = std::uint64_t{seconds} + microseconds / 1000000u;
  if (second != m_second) {
    m_second = second;
    // Stamps reach 2106 at most, so the year always has four digits.
    PutDateTime(m_text, static_cast<std::int64_t>(second / 86400u), static_cast<unsigned>(second % 86400u),
                m_separator);
  }
  PutDigits(m_text + 20, microseconds % 1000000u, 6);
  const std::size_t length = m_zone ? kUtcLength : kUtcLength - 1;
  std::memcpy(out, m_text, length);
  return out + length;
}

}  // namespace vlk
