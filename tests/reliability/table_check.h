// Checks of the chosen tables (CsvOptions) for any byte string: agreement
// with a slow model built sweep by sweep, part by part.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "conversion/csv_options.h"

namespace vlk::test {

// The column parts a recording must give for the options, built the slow way:
// nothing for an input that is refused. The mean reduction is not modelled.
std::optional<std::vector<std::string>> ReferenceTable(std::span<const unsigned char> recording,
                                                       const CsvOptions& options);

// Converts the bytes in memory under two option sets chosen from their
// content (time formats, windows at bins and stamps of the recording, groups
// by max and min, both layouts, column parts) and compares each with the
// model; a refused input must leave the output alone. Returns the first
// fault found, or "".
std::string CheckTables(std::span<const unsigned char> recording);

}  // namespace vlk::test
