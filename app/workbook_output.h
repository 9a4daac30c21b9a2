// A table written as an Excel workbook (.xlsx): the same table as the CSV, its
// cells typed. The sink reads the CSV text the table run makes, so the cells'
// texts are the CSV's, and writes them as the XML of sheets into a zip.
//
// Amplitudes, levels and frequencies are numbers shown with the decimals the
// CSV gives them: General where that shows the CSV's text (a short number
// without a trailing zero), else a number format of its decimals. The time of a line is a date (an Excel serial of the time
// cut to the millisecond, shown as 2010-01-01 00:00:00.123) followed by the
// CSV's raw columns (--time raw: seconds since the epoch and microseconds as
// stored) or by the microseconds of its second (--time iso and sheet), whole
// numbers that keep the time exactly: a serial is read by Excel to 15 digits,
// about 9 microseconds. The heading row and the time columns are frozen. A
// sheet holds at most rowsPerSheet data lines under its heading row; the
// next lines go on to further sheets, each named after its lines (and bins,
// for a table in column parts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "compress/zip_writer.h"
#include "conversion/byte_stream.h"
#include "conversion/csv_options.h"
#include "conversion/csv_table.h"

namespace vlk {

// Data lines a sheet holds under its heading row.
inline constexpr std::uint64_t kSheetDataRows = kSpreadsheetRows - 1;

// Columns of a line's time in a workbook: a date, then the exact time (raw: the seconds
// and microseconds columns; iso and sheet: a microseconds column).
constexpr std::uint32_t WorkbookTimeColumns(TimeFormat time) noexcept { return time == TimeFormat::Raw ? 3 : 2; }
// Bins in each column part of a wide workbook: a sheet's columns beside the time columns.
constexpr std::uint32_t WorkbookBinsPerPart(TimeFormat time) noexcept {
  return static_cast<std::uint32_t>(kSpreadsheetColumns) - WorkbookTimeColumns(time);
}

class SheetEntries;

// The sheets of one column part: its CSV text read back into cells and
// written as sheet XML into entries, a sheet per rowsPerSheet lines.
class SheetWriter {
 public:
  SheetWriter(const CsvOptions& options, std::uint64_t rowsPerSheet, SheetEntries& entries);
  SheetWriter(const SheetWriter&) = delete;
  SheetWriter& operator=(const SheetWriter&) = delete;

  // Takes CSV text of the part.
  std::error_code Write(const char* data, std::size_t size);
  // Takes the last line, when the input cut it.
  std::error_code Finish();
  // Ends the sheet being written.
  std::error_code End();
  // Cells beside the times so far.
  std::uint64_t Cells() const noexcept { return m_cells; }
  // Columns of the part's cells (its heading's, the times left out).
  std::size_t CellColumns() const noexcept;

 private:
  void Field(const char* text, std::size_t size);
  void LineEnd();
  void HeadingField(const char* text, std::size_t size);
  void TimeCells();
  void BeginSheet();
  std::error_code EndSheet();
  std::error_code Flush(bool all);
  void PutNumber(const char* text, std::size_t size);
  void PutCell(const char* text, std::size_t size, std::size_t decimals, bool readable24);
  void Append(std::string_view text);

  const CsvOptions& m_options;
  std::uint64_t m_rowsPerSheet;
  std::size_t m_timeFields;  // of the CSV: 2 raw, else 1
  SheetEntries& m_entries;
  // The line being read.
  bool m_heading = true;
  std::size_t m_field = 0;
  bool m_afterCr = false;
  std::string m_carry;           // a field cut by the end of a chunk
  std::string m_timeText[2];     // the time fields of the line
  std::size_t m_timeSeen = 0;
  // The heading row, as XML, and what it says of the columns.
  std::string m_headingRow;
  std::size_t m_columns = 0;
  // Fields of the CSV's heading up to its last one that is not empty: a
  // line's cells are among as many (a plain table without bins runs its
  // stamps together on one line, after a heading of the time columns alone).
  std::size_t m_headingFields = 0;
  std::size_t m_widestHeading = 0;  // chars of the widest heading of a cell column
  // The sheets.
  bool m_inSheet = false;
  std::uint64_t m_rowsInSheet = 0;
  std::uint64_t m_lines = 0;        // data lines so far
  std::uint64_t m_cells = 0;        // cells beside the times
  std::uint64_t m_sheetFirstLine = 0;
  // The time of the last second decoded from a text, to decode only the fraction after it.
  std::string m_lastSecondText;
  std::int64_t m_lastSecond = 0;
  std::unique_ptr<char[]> m_xml;  // sheet XML not yet deflated
  std::size_t m_used = 0;
  std::error_code m_error;
};

// The workbook of one table, written into a byte sink that the caller starts
// and finishes. A table of one column part has its sheets written straight
// into the zip; a wider one (column parts of at most a sheet's columns) has
// each part's sheets deflated into temporary files beside spillBeside, each
// band of lines placed into the zip part after part once every part has
// written it, so the workbook's sheets go band by band, left to right.
class WorkbookOutput final : public TableSink {
 public:
  // Writes the workbook of a table made with options into out; title names
  // the recording (empty: none); rowsPerSheet is at most kSheetDataRows.
  WorkbookOutput(ByteSink& out, const CsvOptions& options, std::string title, std::string spillBeside,
                 std::uint64_t rowsPerSheet = kSheetDataRows);
  ~WorkbookOutput() override;
  WorkbookOutput(const WorkbookOutput&) = delete;
  WorkbookOutput& operator=(const WorkbookOutput&) = delete;

  // Writes the workbook's fixed parts; a sheet writer for each column part.
  std::error_code Start(std::size_t parts) override;
  // Takes CSV text of one part and writes its cells.
  std::error_code Write(std::size_t part, const char* data, std::size_t size) override;
  // Takes the last line, when the input cut it; the workbook stays open until Complete().
  std::error_code Finish() override;
  // Ends the last sheets and writes the workbook's index and the zip's directory:
  // only a run that converted to its end completes its workbook. NoCells when
  // the table has no cell beside its times.
  std::error_code Complete();

  // Sheets placed in the workbook so far.
  std::size_t Sheets() const noexcept { return m_sheetNames.size(); }

 private:
  friend class DirectEntries;
  friend class SpilledEntries;
  struct Spill;

  std::error_code WriteEntry(const char* name, std::string_view text);
  // Places the spilled sheets of every band all parts have ended (all: of every band left).
  std::error_code PlaceSpilled(bool all);
  std::error_code Place(Spill& spill, std::size_t part);

  compress::ZipWriter m_zip;
  CsvOptions m_options;
  std::string m_title;
  std::string m_spillBeside;
  std::uint64_t m_rowsPerSheet;
  std::vector<std::unique_ptr<SheetEntries>> m_entries;  // before the writers that use them
  std::vector<std::unique_ptr<SheetWriter>> m_parts;
  std::vector<std::deque<std::unique_ptr<Spill>>> m_spills;  // the ended sheets of each part, in order
  std::vector<std::string> m_sheetNames;
  std::error_code m_error;
};

}  // namespace vlk
