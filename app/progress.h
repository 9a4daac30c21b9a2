// Progress of a run for people, in words of no particular language: byte
// counts, the time left at the rate so far, durations. Shared by the
// command line's progress line and the dialog's progress window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vlk {

// A byte count for people: B, KiB, MiB, GiB or TiB with one decimal.
std::string ByteCount(double bytes);

// Seconds still needed to reach total at the rate so far; empty without a
// total, without a measurable rate, or once done has passed total.
std::optional<std::uint64_t> SecondsLeft(std::uint64_t done, std::optional<std::uint64_t> total,
                                         double seconds);

// A duration as h:mm:ss ("0:01:38").
std::string Duration(std::uint64_t seconds);

}  // namespace vlk
