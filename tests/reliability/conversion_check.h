// Checks that hold for the conversion of any byte string whatever: the shape of
// the CSV, agreement with a field-by-field model, and prefix consistency.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vlk::test {

// The CSV a recording must give, built field by field the slow way: nothing for
// an input that is refused (shorter than the header or not version 3).
std::optional<std::string> ReferenceCsv(std::span<const unsigned char> recording);

// Checks the shape of a CSV for binCount bins without any model: ASCII only,
// CR LF only as line ends, the heading and every complete line with binCount + 2
// fields, numbers where numbers belong, amplitudes with at most 4 decimals, a
// cut last line of whole fields each followed by ",". Returns the first fault, or "".
std::string CheckCsvShape(std::string_view csv, std::uint32_t binCount);

// Converts the bytes in memory, whole and cut at a few places, and checks every
// outcome: status, log, alerts, the untouched old output of refused inputs, the
// shape, the model, and that a cut never changes the CSV before the cut.
// Returns the first fault found, or "".
std::string CheckConversion(std::span<const unsigned char> recording);

}  // namespace vlk::test
