#include "cli/progress.h"

#include "app/progress.h"

namespace vlk::cli {

std::string ProgressLine(std::uint64_t done, std::optional<std::uint64_t> total, double seconds) {
  std::string line = ByteCount(static_cast<double>(done));
  if (total) line += " of " + ByteCount(static_cast<double>(*total));
  if (!(seconds > 0)) return line;
  line += ", " + ByteCount(static_cast<double>(done) / seconds) + "/s";
  if (const auto left = SecondsLeft(done, total, seconds)) line += ", " + Duration(*left) + " left";
  return line;
}

}  // namespace vlk::cli
