// The options of a run as a person types them, for every host (the command
// lines, the dialog, an export dialog): the table options (--time, --fmin,
// --fmax, --from, --to, --every, --reduce, --layout, --split-rows,
// --spreadsheet) and --json checked all together before anything is read or
// written, the time and frequency parsers, and the outputs of a batch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "conversion/csv_options.h"

namespace vlk {

// The table options as typed; an empty optional was not given.
struct TableArguments {
  std::optional<std::string> time, fmin, fmax, from, to, every, reduce, layout, splitRows;
  bool spreadsheet = false;
  bool json = false;
  bool workbook = false;  // the output is an Excel workbook: --split-rows gives its sheets' lines
};

// What the table options ask for.
struct TableChoice {
  CsvOptions table;               // the table to write
  std::uint64_t rowsPerFile = 0;  // 0: one file; else data lines per numbered file (of a workbook: per sheet)
  bool json = false;              // --info as JSON Lines
  bool workbook = false;          // an Excel workbook, its sheets of at most rowsPerFile lines

  // True when the table goes into numbered files.
  bool Splits() const noexcept { return !workbook && (rowsPerFile != 0 || table.binsPerPart != 0); }
};

// Checks the options and how they go together with --info and an output to
// standard output; the choice, or the one-line refusal naming the option.
std::variant<TableChoice, std::string> ParseTableArguments(const TableArguments& args, bool info,
                                                           bool toStandardOutput);

// A frequency in hertz, exactly as given: whole hertz and the decimals of a hertz.
struct Frequency {
  std::uint64_t hertz = 0;
  std::string fraction;  // decimal digits after the point, no trailing zeros

  // The least whole hertz at or above it.
  std::uint64_t Ceiling() const noexcept { return hertz + (fraction.empty() ? 0 : 1); }
  // Exact order.
  auto operator<=>(const Frequency&) const = default;
};

// Reads "2400000000", "2.4G", "2400M", "100k", "12.5" (hertz; k, M, G; an
// optional "Hz"); empty when malformed or beyond 10^18 Hz.
std::optional<Frequency> ParseFrequency(std::string_view text);

// Reads a UTC time as microseconds since the epoch, rounded up to a whole
// microsecond: ISO 8601 "2010-01-01T00:00:10Z" (a space for the "T", the
// seconds, the fraction and the "Z" optional; or a date alone), or seconds
// since the epoch "1262304010.5". Empty when malformed or out of range.
std::optional<std::int64_t> ParseUtcTime(std::string_view text);

// One input of a batch and the output it writes.
struct OutputJob {
  std::string input;
  std::string output;
};

// The outputs of a batch: output for a single input, else each beside its input with
// extension. Refuses, with the reason in problem, a batch in which one job would
// overwrite the output of another or an input still to be read, an output given for
// several inputs, and standard input ("-") without an output.
std::optional<std::vector<OutputJob>> PlanOutputs(const std::vector<std::string>& inputs,
                                                  const std::optional<std::string>& output,
                                                  std::string_view extension, std::string& problem);

// Refuses a batch whose tables, split as choice says, could overwrite an input
// (a.vlk writes a-001.csv, and a-001.csv is an input) or the files of another
// input (a.vlk writes a-b1-001.csv, and so does a-b1.vlk); "" when there is none.
// The number of files is not known before the headers are read: every name
// the split could give counts. Names of the series that are one file through
// links (a-001.csv -> b-001.csv, r-002.csv -> r-001.csv, hard links; a
// dangling link by the name it would create) are refused too.
std::string SplitOverlap(const std::vector<OutputJob>& jobs, const TableChoice& choice);

}  // namespace vlk
