// Counts beyond 32 bits where people see them: the progress line of vlk2csv.
// (Whole conversions past 4 GiB are measured by bench/huge_file.sh.)
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "cli/progress.h"

namespace vlk::test {
namespace {

TEST(HugeCounts, ProgressLinePastFourGibibytes) {
  constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
  const struct {
    std::uint64_t done;
    std::optional<std::uint64_t> total;
    double seconds;
    const char* text;
  } cases[] = {
      {5 * GiB, 6 * GiB, 5.0, "5.0 GiB of 6.0 GiB, 1.0 GiB/s, 0:00:01 left"},
      {4 * GiB + 1, std::nullopt, 4.0, "4.0 GiB, 1.0 GiB/s"},
      {1 * GiB, 9 * GiB, 1.0, "1.0 GiB of 9.0 GiB, 1.0 GiB/s, 0:00:08 left"},
      {3000 * GiB, 4096 * GiB, 3000.0, "2.9 TiB of 4.0 TiB, 1.0 GiB/s, 0:18:16 left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cli::ProgressLine(c.done, c.total, c.seconds), c.text);
  }
}

}  // namespace
}  // namespace vlk::test
