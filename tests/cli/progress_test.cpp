#include <gtest/gtest.h>

#include "cli/progress.h"

namespace {

TEST(ProgressLine, BytesRateAndTimeLeft) {
  constexpr std::uint64_t MiB = 1u << 20;
  constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
  const struct {
    std::uint64_t done;
    std::optional<std::uint64_t> total;
    double seconds;
    const char* text;
  } cases[] = {
      {0, std::nullopt, 0, "0 B"},
      {1536, std::nullopt, 1.0, "1.5 KiB, 1.5 KiB/s"},
      {100 * MiB, std::nullopt, 0.5, "100.0 MiB, 200.0 MiB/s"},
      {512 * MiB, 1024 * MiB, 2.0, "512.0 MiB of 1.0 GiB, 256.0 MiB/s, 0:00:02 left"},
      {1 * MiB, 3601 * MiB, 1.0, "1.0 MiB of 3.5 GiB, 1.0 MiB/s, 1:00:00 left"},
      {0, 10 * MiB, 1.0, "0 B of 10.0 MiB, 0 B/s"},  // no rate yet: no estimate
      {20 * MiB, 10 * MiB, 1.0, "20.0 MiB of 10.0 MiB, 20.0 MiB/s"},  // the file grew
      // Counts beyond 32 bits.
      {5 * GiB, 6 * GiB, 5.0, "5.0 GiB of 6.0 GiB, 1.0 GiB/s, 0:00:01 left"},
      {4 * GiB + 1, std::nullopt, 4.0, "4.0 GiB, 1.0 GiB/s"},
      {1 * GiB, 9 * GiB, 1.0, "1.0 GiB of 9.0 GiB, 1.0 GiB/s, 0:00:08 left"},
      {3000 * GiB, 4096 * GiB, 3000.0, "2.9 TiB of 4.0 TiB, 1.0 GiB/s, 0:18:16 left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(vlk::cli::ProgressLine(c.done, c.total, c.seconds), c.text);
  }
}

}  // namespace
