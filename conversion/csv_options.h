// What table a conversion writes: the plain table of the recording, or one cut
// to a frequency band and a time span, reduced to one line per group of
// sweeps, with readable times, in the long layout, or in column parts that
// fit a spreadsheet.
#pragma once

#include <cstdint>
#include <limits>

namespace vlk {

// How the time of a sweep is written.
enum class TimeFormat {
  Raw,    // two columns: the seconds and the microseconds as stored
  Iso,    // one column: 2010-01-01T00:00:00.123456Z
  Sheet,  // one column: 2010-01-01 00:00:00.123456, read as a date and time by spreadsheets
};

// How a group of sweeps becomes one line.
enum class Reduction {
  Max,   // the highest amplitude of each bin
  Min,   // the lowest amplitude of each bin
  Mean,  // the level of the mean linear power of each bin
};

// The shape of the table.
enum class TableLayout {
  Wide,  // one line per sweep, one column per bin
  Long,  // one line per sweep and bin: time, frequency, amplitude
};

// Rows and columns of a sheet in Excel and LibreOffice Calc, which drop what lies beyond.
inline constexpr std::uint64_t kSpreadsheetRows = 1048576;
inline constexpr std::uint64_t kSpreadsheetColumns = 16384;
// Bins in each column part of a table cut to fit a spreadsheet: room for the two raw time columns.
inline constexpr std::uint32_t kSpreadsheetBinsPerPart = 16382;

// True when a CSV of this many lines and columns does not fit a spreadsheet.
constexpr bool ExceedsSpreadsheet(std::uint64_t lines, std::uint64_t columns) noexcept {
  return lines > kSpreadsheetRows || columns > kSpreadsheetColumns;
}

// The table a conversion writes; the defaults give the plain table.
struct CsvOptions {
  TimeFormat time = TimeFormat::Raw;  // the time column(s)
  std::uint64_t minHz = 0;            // keep the bins whose heading frequency f has minHz <= f ...
  std::uint64_t maxHz = std::numeric_limits<std::uint64_t>::max();  // ... <= maxHz
  std::int64_t fromUs = std::numeric_limits<std::int64_t>::min();   // keep the sweeps whose time t has fromUs <= t ...
  std::int64_t toUs = std::numeric_limits<std::int64_t>::max();     // ... < toUs (microseconds since the epoch)
  // A selection by index, as a viewer takes one, kept besides the band and span above:
  std::uint64_t firstSweep = 0;  // keep the sweeps whose index i (0: the first record) has firstSweep <= i ...
  std::uint64_t endSweep = std::numeric_limits<std::uint64_t>::max();  // ... < endSweep
  std::uint32_t firstBin = 0;    // keep the bins whose index b has firstBin <= b ...
  std::uint32_t endBin = std::numeric_limits<std::uint32_t>::max();    // ... < endBin
  std::uint64_t every = 1;            // kept sweeps per line
  Reduction reduce = Reduction::Max;  // how the sweeps of a line are combined
  TableLayout layout = TableLayout::Wide;
  std::uint32_t binsPerPart = 0;      // 0: one table; else column parts of at most this many bins

  // True when some bins may be left out.
  bool HasFrequencyWindow() const noexcept {
    return minHz != 0 || maxHz != std::numeric_limits<std::uint64_t>::max();
  }
  // True when some sweeps may be left out.
  bool HasTimeWindow() const noexcept {
    return fromUs != std::numeric_limits<std::int64_t>::min() ||
           toUs != std::numeric_limits<std::int64_t>::max();
  }
  // True when some bins may be left out by their index.
  bool HasBinWindow() const noexcept {
    return firstBin != 0 || endBin != std::numeric_limits<std::uint32_t>::max();
  }
  // True when some sweeps may be left out by their index.
  bool HasSweepWindow() const noexcept {
    return firstSweep != 0 || endSweep != std::numeric_limits<std::uint64_t>::max();
  }
  // True when lines combine sweeps or amplitudes are recomputed.
  bool Reduces() const noexcept { return every > 1 || reduce == Reduction::Mean; }
  // True when nothing differs from the plain table.
  bool IsPlain() const noexcept {
    return time == TimeFormat::Raw && !HasFrequencyWindow() && !HasTimeWindow() && !HasBinWindow() &&
           !HasSweepWindow() && !Reduces() && layout == TableLayout::Wide && binsPerPart == 0;
  }
};

}  // namespace vlk
