// The progress line vlk2csv shows on a terminal during long conversions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vlk::cli {

// "120.0 MiB of 512.0 MiB, 240.0 MiB/s, 0:01:38 left"; without a total (a pipe)
// only the bytes done and the rate; without a measurable rate no estimate.
std::string ProgressLine(std::uint64_t done, std::optional<std::uint64_t> total, double seconds);

}  // namespace vlk::cli
