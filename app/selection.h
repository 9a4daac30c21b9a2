// What a part of a recording chosen in a viewer becomes: the window options of
// a table, as vlk2csv takes them, and its cells as tab-separated text for the
// clipboard.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

#include "app/table_options.h"
#include "conversion/recording_window.h"
#include "conversion/sweep_reader.h"

namespace vlk {

// The most cells the clipboard takes; a larger part goes to a CSV file.
inline constexpr std::uint64_t kMaxCopyCells = 100000;

// The window's table window (SetTableWindow) as the text of --fmin, --fmax, --from and
// --to, as vlk2csv reads them: for a person to see and edit, or to paste into a shell.
std::error_code SetWindowArguments(RecordingIndex& index, const RecordingWindow& window, TableArguments& args);

// The window's cells as lines of tab-separated text ending in "\n": a heading
// of "Time (UTC)" and the bins' heading frequencies, then per sweep its time
// (2010-01-01 00:00:00.123456, which spreadsheets read as a date and time) and
// the amplitudes as the CSV writes them.
std::error_code WindowText(RecordingIndex& index, const RecordingWindow& window, std::string& text);

}  // namespace vlk
