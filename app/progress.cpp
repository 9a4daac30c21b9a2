#include "app/progress.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace vlk {

std::string ByteCount(double bytes) {
  static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  std::size_t unit = 0;
  while (bytes >= 1024.0 && unit + 1 < std::size(kUnits)) {
    bytes /= 1024.0;
    ++unit;
  }
  char text[32];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%.0f B", bytes);
  } else {
    std::snprintf(text, sizeof text, "%.1f %s", bytes, kUnits[unit]);
  }
  return text;
}

std::optional<std::uint64_t> SecondsLeft(std::uint64_t done, std::optional<std::uint64_t> total,
                                         double seconds) {
  if (!total || !(seconds > 0) || *total < done) return std::nullopt;
  const double rate = static_cast<double>(done) / seconds;
  if (!(rate > 0)) return std::nullopt;
  return static_cast<std::uint64_t>(std::ceil(static_cast<double>(*total - done) / rate));
}

std::string Duration(std::uint64_t seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                static_cast<unsigned long long>(seconds / 60 % 60),
                static_cast<unsigned long long>(seconds % 60));
  return text;
}

}  // namespace vlk
