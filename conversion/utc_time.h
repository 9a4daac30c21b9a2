// Time stamps of sweeps as UTC calendar text, and the calendar arithmetic under it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vlk {

// A day of the proleptic Gregorian calendar.
struct CivilDate {
  std::int64_t year = 1970;  // e.g. 2010
  unsigned month = 1;        // 1..12
  unsigned day = 1;          // 1..31
};

// The date that lies days after 1970-01-01.
CivilDate CivilFromDays(std::int64_t days) noexcept;

// Days from 1970-01-01 to a date (negative before it); the date must be valid.
std::int64_t DaysFromCivil(const CivilDate& date) noexcept;

// Days in a month of a year (28..31).
unsigned DaysInMonth(std::int64_t year, unsigned month) noexcept;

// A moment given in microseconds since the epoch (negative before it) as
// "YYYY-MM-DDTHH:MM:SS.ffffffZ" for years 0 to 9999; a later year has all its digits.
std::string UtcText(std::int64_t microseconds);

// Writes sweep time stamps as "YYYY-MM-DD?HH:MM:SS.ffffff" with a chosen
// separator and an optional "Z"; microseconds of a million or more carry into
// the seconds. The date and the time of day are worked out once per second,
// so a run of sweeps costs little more than copying their text.
class UtcTimeText {
 public:
  // Longest text written: "2106-02-07T07:39:49.967295Z".
  static constexpr std::size_t kMaxLength = 27;

  // separator goes between the date and the time ('T' or ' '); zone appends "Z".
  UtcTimeText(char separator, bool zone) noexcept;

  // Writes the text of one time stamp at out; returns the end of the text.
  char* Put(char* out, std::uint32_t seconds, std::uint32_t microseconds) noexcept;

 private:
  char m_text[kMaxLength + 1] = {};  // the text of the second last written, with room for the fraction
  std::uint64_t m_second = ~std::uint64_t{0};  // that second, since the epoch
  char m_separator;
  bool m_zone;
};

}  // namespace vlk
