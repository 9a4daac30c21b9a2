#include "cli/progress.h"

#include <cmath>
#include <cstdio>

namespace vlk::cli {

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

std::string ProgressLine(std::uint64_t done, std::optional<std::uint64_t> total, double seconds) {
  std::string line = ByteCount(static_cast<double>(done));
  if (total) line += " of " + ByteCount(static_cast<double>(*total));
  if (!(seconds > 0)) return line;
  const double rate = static_cast<double>(done) / seconds;
  line += ", " + ByteCount(rate) + "/s";
  if (total && rate > 0 && *total >= done) {
    const auto left = static_cast<std::uint64_t>(std::ceil(static_cast<double>(*total - done) / rate));
    char text[48];
    std::snprintf(text, sizeof text, ", %llu:%02llu:%02llu left",
                  static_cast<unsigned long long>(left / 3600),
                  static_cast<unsigned long long>(left / 60 % 60),
                  static_cast<unsigned long long>(left % 60));
    line += text;
  }
  return line;
}

}  // namespace vlk::cli
