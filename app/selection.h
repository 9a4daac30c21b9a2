// What a part of a recording chosen in a viewer becomes: the window options of
// a table, as vlk2csv takes them, and its cells as tab-separated text for the
// clipboard.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

#include "app/table_options.h"
#include "conversion/sweep_reader.h"

namespace vlk {

// Whole sweeps [firstSweep, firstSweep + sweeps) and bins [firstBin, firstBin + bins) of a recording.
struct RecordingWindow {
  std::uint64_t firstSweep = 0;
  std::uint64_t sweeps = 0;
  std::uint32_t firstBin = 0;
  std::uint32_t bins = 0;
  // Equal when all four are.
  friend bool operator==(const RecordingWindow&, const RecordingWindow&) = default;
};

// The most cells the clipboard takes; a larger part goes to a CSV file.
inline constexpr std::uint64_t kMaxCopyCells = 100000;

// Sets --fmin and --fmax to the heading frequencies of the window's first and
// last bin, and --from and --to to the times of its first sweep and just after
// its last (the earlier and the later of the two), as vlk2csv reads them; each
// pair stays unset when the window holds all bins, or all sweeps.
std::error_code SetWindowArguments(RecordingIndex& index, const RecordingWindow& window, TableArguments& args);

// The window's cells as lines of tab-separated text ending in "\n": a heading
// of "Time (UTC)" and the bins' heading frequencies, then per sweep its time
// (2010-01-01 00:00:00.123456, which spreadsheets read as a date and time) and
// the amplitudes as the CSV writes them.
std::error_code WindowText(RecordingIndex& index, const RecordingWindow& window, std::string& text);

}  // namespace vlk
