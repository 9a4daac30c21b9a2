/*
 * Turns the CSV text of a table into an .xlsx zip, chunk by chunk. WorkbookOutput::Start makes one
 * SheetWriter per column part; each splits its CSV into fields, keeps the heading row for reuse on
 * its sheets and gathers row XML in a buffer that it hands to a SheetEntries. A single part goes
 * straight into the zip, while several go through deflated temporary files, placed band by band.
 * The calls come as Start, Write, Finish, then Complete, which closes the sheets and writes the
 * list of them last. The first error stays in m_error and is returned from then on.
 */
#include "app/workbook_output.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "app/messages.h"
#include "conversion/conversion_error.h"
#include "conversion/utc_time.h"
#include "platform/file.h"

namespace vlk {
namespace {

// XML is gathered up to this much before it is deflated; a piece (a cell, a
// row's start) is never longer than the slack after it.
constexpr std::size_t kDeflateAt = std::size_t{1} << 18;
// The fill is checked before a piece is written, not after, so a piece may begin just below
// kDeflateAt and has to end within this room. A row's start and its time cells share one check,
// and PutCell's fixed copy of 24 bytes counts on the room too.
constexpr std::size_t kSlack = 256;

// Cell styles (xl/styles.xml's cellXfs): a number with 0 to 4 decimals is
// style 1 + decimals, a date style 6. A number of at most kGeneralText chars
// without a trailing zero has none (General), which shows it as written.
constexpr std::size_t kGeneralText = 9;
// This and the next are positions in the cellXfs of kStyles: 7 is bold text, 8 a bold whole
// number.
constexpr std::string_view kHeadingText = "7";
constexpr std::string_view kHeadingNumber = "8";

// 1970-01-01 as an Excel serial (days since 1899-12-30).
constexpr std::uint64_t kEpochSerial = 25569;

// An XML declaration has to be the very first bytes of its entry, so WriteEntry and BeginSheet put
// this before anything else.
constexpr std::string_view kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Worksheets are the default for the extension xml, and the other xml entries are the overrides.
// So this entry can be written first, before the number of sheets is known.
constexpr std::string_view kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "</Types>";

constexpr std::string_view kPackageRelations =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
    "</Relationships>";

// A cell's s attribute is a position in cellXfs, so inserting or reordering an xf there changes
// the look of cells written by PutCell, TimeCells and HeadingField. Formats 1 and 2 are the
// built-in "0" and "0.00"; formats of one's own start at 164. The count attributes have to follow
// the lists.
constexpr std::string_view kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"4\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/><numFmt numFmtId=\"165\" formatCode=\"0.000\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"0.0000\"/><numFmt numFmtId=\"167\" formatCode=\"yyyy-mm-dd hh:mm:ss.000\"/></numFmts>"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"9\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"1\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"166\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"167\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"1\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" applyFont=\"1\"/>"
    "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";

// Text as XML character data.
std::string Escaped(std::string_view text) {
  std::string out;
  // One pass over the input, so the "&" of a replacement is not escaped again: a<b&c becomes
  // a&lt;b&amp;c.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The letters of a column, 0 being "A".
std::string ColumnName(std::size_t column) {
  std::string name;
  // Base 26 without a zero digit, hence the n - 1 in both places. Column 27: n = 28 gives 27 % 26
  // = 1, "B", then n = 27 / 26 = 1 gives "A" in front, so "AB".
  for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
  return name;
}

std::uint64_t Digits(const char* text, std::size_t size) {
  // The caller vouches for digits only; nothing is checked here, and an empty text gives 0.
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value = value * 10 + static_cast<unsigned>(text[i] - '0');
  return value;
}

bool AllDigits(std::string_view text) {
  // An empty text counts as no number, though all_of alone would accept it.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Writes the serial of a moment cut to the millisecond: the day and ten
// decimals of it, the 15 digits Excel reads (stamps lie between 1970 and
// 2106, serials of five digits). Returns the end.
char* PutSerial(char* p, std::uint64_t second, std::uint32_t millisecond) {
  // 2010-01-01 is day 14610 of the epoch, so its serial is 40179; noon of that day ends up as
  // 40179.5.
  p = std::to_chars(p, p + 20, kEpochSerial + second / 86400).ptr;
  const std::uint64_t ofDay = second % 86400 * 1000 + millisecond;
  // A day has 86400000 ms, so 10^10 / 86400000 shortens to 100000 / 864, and 432 is half the
  // divisor. Noon: 43200000 * 100000 / 864 = 5000000000. The last millisecond of a day gives
  // 9999999884, so rounding cannot carry into the next day.
  std::uint64_t fraction = (ofDay * 100000 + 432) / 864;  // of 10^10, rounded
  // Midnight is a whole number; the loop below, which strips zeros, would not end on 0.
  if (fraction == 0) return p;
  int digits = 10;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  *p++ = '.';
  // Filled from the right, so leading zeros are kept: 1 ms after midnight is 116 of 10^10 and is
  // written as .0000000116.
  for (int i = digits - 1; i >= 0; --i, fraction /= 10) p[i] = static_cast<char>('0' + fraction % 10);
  return p + digits;
}

char* Put(char* p, std::string_view text) {
  // Neither checks for room nor adds a terminator; the caller provides the space and goes on at
  // the returned end.
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

}  // namespace

// Where a sheet writer's sheets go: one entry of the zip per sheet.
class SheetEntries {
 public:
  // A SheetWriter calls Begin, then Put as its buffer fills, then End, one sheet at a time. Once
  // it has an error it calls none of them again.
  virtual ~SheetEntries() = default;
  // A sheet begins.
  virtual std::error_code Begin() = 0;
  // XML of the sheet.
  virtual std::error_code Put(const char* data, std::size_t size) = 0;
  // The sheet ends; it holds the table's data lines [first, last].
  virtual std::error_code End(std::uint64_t first, std::uint64_t last) = 0;
};

// Each sheet straight into the zip: a table of one part.
class DirectEntries final : public SheetEntries {
 public:
  explicit DirectEntries(WorkbookOutput& book) : m_book(book) {}
  std::error_code Begin() override {
    const std::string entry = "xl/worksheets/sheet" + std::to_string(m_book.m_sheetNames.size() + 1) + ".xml";
    // Holds the sheet's place, since its last line is known only at End. The entry number is the
    // position in m_sheetNames plus one, which Complete relies on when it links names to entries.
    m_book.m_sheetNames.emplace_back();
    return m_book.m_zip.Begin(entry);
  }
  std::error_code Put(const char* data, std::size_t size) override { return m_book.m_zip.Put(data, size); }
  std::error_code End(std::uint64_t first, std::uint64_t last) override {
    m_book.m_sheetNames.back() = "Lines " + std::to_string(first) + (last > first ? "-" + std::to_string(last) : "");
    return m_book.m_zip.End();
  }

 private:
  WorkbookOutput& m_book;
};

// A sheet of one column part, deflated into a temporary file until its band is placed.
struct WorkbookOutput::Spill {
  explicit Spill(platform::TempFile temp) : file(std::move(temp)) {}
  platform::TempFile file;
  compress::Deflater deflater{true};
  std::vector<unsigned char> packed;  // deflated, not yet written
  // The checksum and the size are of the XML before deflating; the zip needs both when the
  // finished data is copied in by Place.
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  std::uint64_t first = 0, last = 0;  // its data lines

  std::error_code WritePacked() {
    const std::error_code ec = file.Writer().Write(packed.data(), packed.size());
    // Emptied even when the write failed; the caller passes the error on and the sheet is given
    // up.
    packed.clear();
    return ec;
  }
};

// Each sheet of one part of several into a spill of its own.
class SpilledEntries final : public SheetEntries {
 public:
  SpilledEntries(WorkbookOutput& book, std::size_t part) : m_book(book), m_part(part) {}
  std::error_code Begin() override {
    std::error_code ec;
    // A fresh file for each sheet, because several sheets of one part can wait at once for the
    // other parts to catch up.
    platform::TempFile file = platform::TempFile::CreateBeside(m_book.m_spillBeside, ec);
    if (ec) return ec;
    m_spill = std::make_unique<WorkbookOutput::Spill>(std::move(file));
    return {};
  }
  std::error_code Put(const char* data, std::size_t size) override {
    WorkbookOutput::Spill& spill = *m_spill;
    spill.crc = compress::Crc32(spill.crc, data, size);
    spill.size += size;
    if (spill.deflater.Put(reinterpret_cast<const unsigned char*>(data), size, compress::Flush::None, spill.packed) != 0) {
      return {spill.deflater.Status(), compress::ZipCategory()};
    }
    // Deflated data goes to the file only in larger blocks; what is left below the limit is
    // written by End.
    return spill.packed.size() >= kDeflateAt ? spill.WritePacked() : std::error_code();
  }
  std::error_code End(std::uint64_t first, std::uint64_t last) override {
    WorkbookOutput::Spill& spill = *m_spill;
    spill.first = first;
    spill.last = last;
    // Finishing lets out what the deflater still holds back, so it has to come before the last
    // WritePacked.
    if (spill.deflater.Put(nullptr, 0, compress::Flush::Finish, spill.packed) != 0) {
      return {spill.deflater.Status(), compress::ZipCategory()};
    }
    if (auto ec = spill.WritePacked()) return ec;
    // Closed, so that it can be read back on every platform.
    if (auto ec = spill.file.Writer().Close()) return ec;
    // The queue takes over the spill, so m_spill is empty until the next Begin. This sheet may be
    // the one that completes a band, which is why placing is tried at once.
    m_book.m_spills[m_part].push_back(std::move(m_spill));
    return m_book.PlaceSpilled(false);
  }

 private:
  WorkbookOutput& m_book;
  std::size_t m_part;
  std::unique_ptr<WorkbookOutput::Spill> m_spill;
};

std::size_t SheetWriter::CellColumns() const noexcept {
  // m_columns counts the time columns as well, added by HeadingField. The result has meaning only
  // once the heading line has been read; before that the subtraction would wrap.
  return m_columns - WorkbookTimeColumns(m_options.time);
}

std::error_code WorkbookOutput::Place(Spill& spill, std::size_t part) {
  std::size_t firstColumn = 1;
  // Columns are counted across the whole table, without the time columns that each part repeats.
  // With 16000 cell columns in part 0 and 4000 in part 1, the sheets of part 1 cover 16001 to
  // 20000.
  for (std::size_t k = 0; k < part; ++k) firstColumn += m_parts[k]->CellColumns();
  const std::size_t lastColumn = firstColumn + m_parts[part]->CellColumns() - 1;
  // Sheet names hold 31 characters: the first line and bin when the ranges would not fit.
  std::string name = "L" + std::to_string(spill.first) + "-" + std::to_string(spill.last) + " B" +
                     std::to_string(firstColumn) + "-" + std::to_string(lastColumn);
  // "L104857501-105906075 B16001-20000" has 33 characters and becomes "L104857501 B16001". The
  // first line and the first column are enough to tell the sheets apart.
  if (name.size() > 31) name = "L" + std::to_string(spill.first) + " B" + std::to_string(firstColumn);
  m_sheetNames.push_back(name);
  const std::string entry = "xl/worksheets/sheet" + std::to_string(m_sheetNames.size()) + ".xml";
  // The file holds deflated data already, so it is copied as it is, and its checksum and size are
  // supplied at the end.
  if (auto ec = m_zip.BeginDeflated(entry)) return ec;
  std::error_code ec;
  platform::FileReader reader = platform::FileReader::OpenUnlocked(spill.file.Path(), ec);
  if (ec) return ec;
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    const std::size_t n = reader.Read(buffer.data(), buffer.size(), ec);
    if (ec) return ec;
    if (n == 0) break;
    if (auto put = m_zip.PutDeflated(buffer.data(), n)) return put;
  }
  (void)reader.Close();
  if (auto end = m_zip.EndDeflated(spill.crc, spill.size)) return end;
  return spill.file.Discard();
}

std::error_code WorkbookOutput::PlaceSpilled(bool all) {
  for (;;) {
    // The parts cut their sheets after the same number of rows, so the fronts of the queues form
    // one band. If part 0 has ended a sheet and part 1 has not, its queue is empty and nothing is
    // placed yet. With no queues at all this would be true forever; Complete gets here only after
    // counting cells, so at least one part exists.
    const bool bandDone = std::all_of(m_spills.begin(), m_spills.end(), [](const auto& q) { return !q.empty(); });
    const bool anyLeft = std::any_of(m_spills.begin(), m_spills.end(), [](const auto& q) { return !q.empty(); });
    if (!bandDone && !(all && anyLeft)) return {};
    for (std::size_t k = 0; k < m_spills.size(); ++k) {
      if (m_spills[k].empty()) continue;
      // Taken out of the queue first, so the spill is released after Place whether or not that
      // succeeded.
      const std::unique_ptr<Spill> spill = std::move(m_spills[k].front());
      m_spills[k].pop_front();
      if (auto ec = Place(*spill, k)) return ec;
    }
  }
}

SheetWriter::SheetWriter(const CsvOptions& options, std::uint64_t rowsPerSheet, SheetEntries& entries)
    : m_options(options),
      m_rowsPerSheet(rowsPerSheet),
      m_timeFields(options.time == TimeFormat::Raw ? 2 : 1),
      m_entries(entries),
      m_xml(std::make_unique_for_overwrite<char[]>(kDeflateAt + kSlack)) {}

WorkbookOutput::WorkbookOutput(ByteSink& out, const CsvOptions& options, std::string title, std::string spillBeside,
                               std::uint64_t rowsPerSheet)
    : m_zip(out),
      m_options(options),
      m_title(std::move(title)),
      m_spillBeside(std::move(spillBeside)),
      m_rowsPerSheet(std::clamp<std::uint64_t>(rowsPerSheet, 1, kSheetDataRows)) {}

// Defined here because Spill and SheetEntries are complete types only in this file, and the owning
// pointers need that to delete them.
WorkbookOutput::~WorkbookOutput() = default;

std::error_code WorkbookOutput::WriteEntry(const char* name, std::string_view text) {
  // One entry at a time is open in the zip, so this may run only before the first sheet begins or
  // after the last one has ended.
  if (auto ec = m_zip.Begin(name)) return ec;
  if (auto ec = m_zip.Put(kXmlHead.data(), kXmlHead.size())) return ec;
  if (auto ec = m_zip.Put(text.data(), text.size())) return ec;
  return m_zip.End();
}

std::error_code WorkbookOutput::Start(std::size_t parts) {
  for (std::size_t k = 0; k < parts; ++k) {
    if (parts == 1) {
      m_entries.push_back(std::make_unique<DirectEntries>(*this));
    } else {
      m_entries.push_back(std::make_unique<SpilledEntries>(*this, k));
    }
    // Added for a single part too; its queue stays empty, so PlaceSpilled returns at once.
    m_spills.emplace_back();
    // The writer keeps a reference to its entries object. The object is held by pointer, so it
    // stays where it is when the vector grows.
    m_parts.push_back(std::make_unique<SheetWriter>(m_options, m_rowsPerSheet, *m_entries.back()));
  }
  std::string core =
      "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">";
  // Without a title the entry is still written, because kPackageRelations names it.
  if (!m_title.empty()) core += "<dc:title>" + Escaped(DisplayPath(m_title)) + "</dc:title>";
  core += "</cp:coreProperties>";
  for (const auto& [name, text] : {std::pair<const char*, std::string_view>{"[Content_Types].xml", kContentTypes},
                                   {"_rels/.rels", kPackageRelations},
                                   {"docProps/core.xml", core},
                                   {"xl/styles.xml", kStyles}}) {
    if (auto ec = WriteEntry(name, text)) return m_error = ec;
  }
  return {};
}

std::error_code SheetWriter::Flush(bool all) {
  if (m_error || (m_used < kDeflateAt && !all)) return m_error;
  if (auto ec = m_entries.Put(m_xml.get(), m_used)) m_error = ec;
  m_used = 0;
  return m_error;
}

void SheetWriter::Append(std::string_view text) {
  while (!text.empty()) {
    // For text of any length, such as a wide heading row: it fills the buffer to the brim, slack
    // included, and flushes as often as needed. The other writers put their pieces down directly
    // and check the fill first.
    const std::size_t piece = std::min(text.size(), kDeflateAt + kSlack - m_used);
    std::memcpy(m_xml.get() + m_used, text.data(), piece);
    m_used += piece;
    text.remove_prefix(piece);
    if (m_used == kDeflateAt + kSlack) Flush(true);
  }
}

void SheetWriter::PutCell(const char* text, std::size_t size, std::size_t decimals, bool readable24) {
  char* p = m_xml.get() + m_used;
  // General shows a short number as the CSV writes it, unless the CSV keeps
  // a trailing zero (-85.3000): such a cell needs no style, and a quarter
  // fewer bytes to deflate.
  if (size <= kGeneralText && (decimals == 0 || text[size - 1] != '0')) {
    std::memcpy(p, "<c><v>", 6);
    p += 6;
  } else {
    std::memcpy(p, "<c s=\"1\"><v>", 12);
    // Offset 6 is the digit between the quotes of s="1". More than four decimals share the style
    // for four, as 6 is already the date.
    p[6] = static_cast<char>('1' + std::min<std::size_t>(decimals, 4));
    p += 12;
  }
  // One fixed-size copy where the text has 24 readable bytes (the slack after the gathered XML has room).
  if (readable24 && size <= 24) {
    // May copy bytes beyond the number; the closing tags and the next cell overwrite them, as p
    // moves on by size only.
    std::memcpy(p, text, 24);
  } else {
    std::memcpy(p, text, size);
  }
  p += size;
  std::memcpy(p, "</v></c>", 8);
  m_used = static_cast<std::size_t>(p + 8 - m_xml.get());
}

void SheetWriter::PutNumber(const char* text, std::size_t size) {
  const void* dot = std::memchr(text, '.', size);
  // For "-85.3000" the dot is at 3, so 8 - 1 - 3 = 4 decimals. The text may come from a short
  // buffer of its own, so reading 24 bytes is not allowed here.
  PutCell(text, size, dot ? size - 1 - static_cast<std::size_t>(static_cast<const char*>(dot) - text) : 0, false);
}

void SheetWriter::HeadingField(const char* text, std::size_t size) {
  const std::string_view field(text, size);
  // The CSV's own time headings are dropped, and the sheet's are put in once, at the first field.
  if (m_field == 0) {
    m_headingRow = "<row r=\"1\">";
    const auto heading = [&](std::string_view name) {
      m_headingRow += "<c s=\"" + std::string(kHeadingText) + "\" t=\"inlineStr\"><is><t>" + Escaped(name) + "</t></is></c>";
      ++m_columns;
    };
    heading("Time (UTC)");
    if (m_options.time == TimeFormat::Raw) {
      heading("Secnds since EPOCH");
      heading("Microseconds");
    } else {
      heading("Microseconds");
    }
  }
  // Ends up one past the last heading that has text. Data fields from there on, such as the empty
  // one after a closing comma, get no cell.
  if (size > 0) m_headingFields = m_field + 1;
  if (m_field < m_timeFields || size == 0) return;
  ++m_columns;
  m_widestHeading = std::max(m_widestHeading, size);
  if (AllDigits(field)) {
    m_headingRow += "<c s=\"" + std::string(kHeadingNumber) + "\"><v>" + std::string(field) + "</v></c>";
  } else {
    m_headingRow += "<c s=\"" + std::string(kHeadingText) + "\" t=\"inlineStr\"><is><t>" + Escaped(field) + "</t></is></c>";
  }
}

void SheetWriter::BeginSheet() {
  m_inSheet = true;
  m_rowsInSheet = 0;
  // m_lines counts the finished data lines of all sheets so far, so the line about to begin is one
  // more.
  m_sheetFirstLine = m_lines + 1;
  if (m_error) return;
  if (auto ec = m_entries.Begin()) {
    m_error = ec;
    return;
  }
  const std::size_t timeColumns = WorkbookTimeColumns(m_options.time);
  // ColumnName counts from 0, so the number of time columns names the first column after them:
  // with three it is "D", and "D2" is the first cell that scrolls.
  const std::string corner = ColumnName(timeColumns) + "2";
  std::string head = std::string(kXmlHead) + "<worksheet xmlns=\"" + std::string(kMain) +
                     "\"><sheetViews><sheetView workbookViewId=\"0\"><pane xSplit=\"" + std::to_string(timeColumns) +
                     "\" ySplit=\"1\" topLeftCell=\"" + corner +
                     "\" activePane=\"bottomRight\" state=\"frozen\"/><selection pane=\"topRight\"/>"
                     "<selection pane=\"bottomLeft\"/><selection pane=\"bottomRight\" activeCell=\"" + corner +
                     "\" sqref=\"" + corner + "\"/></sheetView></sheetViews><cols>";
  const auto column = [&](std::size_t first, std::size_t last, double width) {
    char text[32];
    // to_chars writes a point as the decimal mark in any locale, as XML needs.
    char* end = std::to_chars(text, text + sizeof text, width, std::chars_format::fixed, 1).ptr;
    head += "<col min=\"" + std::to_string(first) + "\" max=\"" + std::to_string(last) + "\" width=\"" +
            std::string(text, static_cast<std::size_t>(end - text)) + "\" customWidth=\"1\"/>";
  };
  column(1, 1, 23.5);  // 2010-01-01 00:00:00.000
  if (m_options.time == TimeFormat::Raw) {
    column(2, 2, 19.0);
    column(3, 3, 13.0);
  } else {
    column(2, 2, 13.0);
  }
  // Without cell columns the range would have its min above its max.
  if (m_columns > timeColumns) {
    column(timeColumns + 1, m_columns, static_cast<double>(std::max<std::size_t>(m_widestHeading, 9)) + 2.0);
  }
  head += "</cols><sheetData>";
  Append(head);
  Append(m_headingRow);
}

std::error_code SheetWriter::EndSheet() {
  Append("</sheetData></worksheet>");
  // The whole XML has to be with the entries before End closes the sheet there.
  Flush(true);
  if (!m_error) m_error = m_entries.End(m_sheetFirstLine, m_lines);
  m_inSheet = false;
  return m_error;
}

void SheetWriter::TimeCells() {
  char* p = m_xml.get() + m_used;
  const std::string_view first = m_timeText[0];
  std::uint64_t second = 0;
  std::uint64_t micro = 0;
  bool whole = true;  // the time is all there (a cut record may end inside it)
  if (m_options.time == TimeFormat::Raw) {
    // With the microseconds missing there is no moment to show, but the seconds still get their
    // cell below.
    whole = m_timeSeen == 2;
    second = Digits(first.data(), first.size());
    if (whole) micro = Digits(m_timeText[1].data(), m_timeText[1].size());
    // Microseconds of a million or more carry over: 10 s and 1500000 become 11 s and 500000. This
    // is for the date only; the number cells repeat the CSV's text.
    second += micro / 1000000;
    micro %= 1000000;
  } else {
    // 2010-01-01?00:00:00.123456[Z]: the date and time of day once per second.
    if (first.size() < 26) {
      whole = false;
    } else {
      // The first 19 characters run to the whole second, so lines within the same second reuse
      // m_lastSecond and only the six digits from position 20 are read.
      if (first.compare(0, 19, m_lastSecondText) != 0) {
        m_lastSecondText.assign(first.substr(0, 19));
        const CivilDate date{static_cast<std::int64_t>(Digits(first.data(), 4)),
                             static_cast<unsigned>(Digits(first.data() + 5, 2)),
                             static_cast<unsigned>(Digits(first.data() + 8, 2))};
        m_lastSecond = DaysFromCivil(date) * 86400 + static_cast<std::int64_t>(Digits(first.data() + 11, 2) * 3600 +
                                                                                Digits(first.data() + 14, 2) * 60 +
                                                                                Digits(first.data() + 17, 2));
      }
      second = static_cast<std::uint64_t>(m_lastSecond);
      micro = Digits(first.data() + 20, 6);
    }
  }
  if (whole) {
    p = Put(p, "<c s=\"6\"><v>");  // the date style
    // The date is cut, not rounded: 123456 microseconds show as .123, and the column next to it
    // has all six digits.
    p = PutSerial(p, second, static_cast<std::uint32_t>(micro / 1000));
    p = Put(p, "</v></c>");
  } else {
    // Cells carry no reference and take the next free column, so an empty one keeps the place of
    // the date.
    p = Put(p, "<c/>");
  }
  // PutNumber goes on at m_used, so the date cell has to be counted first.
  m_used = static_cast<std::size_t>(p - m_xml.get());
  if (m_options.time == TimeFormat::Raw) {
    for (std::size_t k = 0; k < m_timeSeen; ++k) PutNumber(m_timeText[k].data(), m_timeText[k].size());
  } else if (whole) {
    char text[8];
    const char* end = std::to_chars(text, text + sizeof text, micro).ptr;
    PutNumber(text, static_cast<std::size_t>(end - text));
  }
}

void SheetWriter::Field(const char* text, std::size_t size) {
  if (m_heading) {
    HeadingField(text, size);
    ++m_field;
    return;
  }
  if (m_field == 0) {
    // A sheet begins with its first data line, so a full sheet at the end of the table is not
    // followed by one with a heading only.
    if (!m_inSheet) BeginSheet();
    if (m_used >= kDeflateAt) Flush(true);
    char* p = Put(m_xml.get() + m_used, "<row r=\"");
    // Row 1 is the heading, so the first data line of each sheet is row 2.
    p = std::to_chars(p, p + 20, m_rowsInSheet + 2).ptr;
    p = Put(p, "\">");
    m_used = static_cast<std::size_t>(p - m_xml.get());
    m_timeSeen = 0;
  }
  if (m_field < m_timeFields) {
    m_timeText[m_field].assign(text, size);
    m_timeSeen = m_field + 1;
    // The date needs all time fields together, so they are kept until the last one has come.
    if (m_timeSeen == m_timeFields) TimeCells();
  } else if (size > 0 && m_field < m_headingFields) {
    if (m_used >= kDeflateAt) Flush(true);
    PutNumber(text, size);
    ++m_cells;
  }
  ++m_field;
}

void SheetWriter::LineEnd() {
  if (m_heading) {
    m_heading = false;
    m_headingRow += "</row>";
    m_field = 0;
    return;
  }
  // Nothing has begun on this line, so there is no row to close.
  if (m_field == 0) return;
  if (m_timeSeen < m_timeFields) TimeCells();  // a line cut inside its time
  Append("</row>");
  ++m_rowsInSheet;
  ++m_lines;
  m_field = 0;
  if (m_rowsInSheet == m_rowsPerSheet) EndSheet();
}

std::error_code SheetWriter::Write(const char* data, std::size_t size) {
  const char* p = data;
  const char* const end = data + size;
  while (p < end && !m_error) {
    // The cells of a data line straight from the chunk: the most of the text.
    if (!m_heading && m_field >= m_timeFields && m_carry.empty() && !m_afterCr) {
      for (;;) {
        const char* q = p;
        const char* dot = nullptr;
        while (q < end && *q != ',' && *q != '\r' && *q != '\n') {
          if (*q == '.') dot = q;
          ++q;
        }
        // The last field of a line and one cut by the chunk's end stay unread here; p still points
        // at their start for the scan below.
        if (q == end || *q != ',') break;
        const auto length = static_cast<std::size_t>(q - p);
        if (length > 0 && m_field < m_headingFields) {
          if (m_used >= kDeflateAt) Flush(true);
          // The flag says that 24 bytes can be read from p within this chunk, even if the number
          // is shorter.
          PutCell(p, length, dot ? static_cast<std::size_t>(q - dot) - 1 : 0, end - p >= 24);
          ++m_cells;
        }
        ++m_field;
        p = q + 1;
      }
    }
    const char* q = p;
    while (q < end && *q != ',' && *q != '\r' && *q != '\n') ++q;
    if (q == end) {
      // A field may be split between chunks: "-85." is kept here, and "30," in the next call makes
      // it "-85.30".
      m_carry.append(p, end);
      break;
    }
    const char* text = p;
    std::size_t length = static_cast<std::size_t>(q - p);
    if (!m_carry.empty()) {
      m_carry.append(p, q);
      text = m_carry.data();
      length = m_carry.size();
    }
    if (*q == '\n') {
      // After "\r" the last field has been delivered already, so the empty text before "\n" is not
      // a field. A lone "\n" still has to deliver its field.
      if (!m_afterCr || length > 0) Field(text, length);
      LineEnd();
      m_afterCr = false;
    } else {
      Field(text, length);
      // Kept between calls, as "\r" and "\n" may arrive in different chunks.
      m_afterCr = *q == '\r';
    }
    m_carry.clear();
    p = q + 1;
  }
  return m_error;
}

std::error_code SheetWriter::Finish() {
  // A record cut by the end of the input leaves its whole fields, each with its ",", and no line end.
  if (!m_carry.empty()) Field(m_carry.data(), m_carry.size());
  m_carry.clear();
  // Closes the row of a line that had no line end. The sheet itself stays open until End.
  if (m_field > 0) LineEnd();
  return m_error;
}

std::error_code SheetWriter::End() {
  if (m_inSheet) EndSheet();
  return m_error;
}

std::error_code WorkbookOutput::Write(std::size_t part, const char* data, std::size_t size) {
  if (m_error) return m_error;
  // Each part has its own field position and carry, so the parts' chunks may alternate. Start has
  // to come first: at() throws for a part that does not exist.
  if (auto ec = m_parts.at(part)->Write(data, size)) return m_error = ec;
  return {};
}

std::error_code WorkbookOutput::Finish() {
  for (const auto& part : m_parts) {
    // The remaining parts are finished even after a failure, but the first error is the one kept.
    if (auto ec = part->Finish(); ec && !m_error) m_error = ec;
  }
  return m_error;
}

std::error_code WorkbookOutput::Complete() {
  if (m_error) return m_error;
  std::uint64_t cells = 0;
  for (const auto& part : m_parts) cells += part->Cells();
  // Only cells beyond the time columns count, so a table of nothing but times ends here, before
  // the zip is completed.
  if (cells == 0) return m_error = ConversionErrc::NoCells;
  for (const auto& part : m_parts) {
    if (auto ec = part->End()) return m_error = ec;
  }
  // All parts have ended their last sheets by now, so what is still queued goes in, even where a
  // band lacks a part.
  if (auto ec = PlaceSpilled(true)) return m_error = ec;
  std::string workbook = "<workbook xmlns=\"" + std::string(kMain) +
                         "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                         "<bookViews><workbookView/></bookViews><sheets>";
  std::string relations = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  // Position k stands for the entry sheet<k+1>.xml, so the order of m_sheetNames is both the order
  // of the tabs and the link to the entries.
  for (std::size_t k = 0; k < m_sheetNames.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    workbook += "<sheet name=\"" + m_sheetNames[k] + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    relations += "<Relationship Id=\"rId" + n +
                 "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                 "Target=\"worksheets/sheet" + n + ".xml\"/>";
  }
  workbook += "</sheets></workbook>";
  // The styles take the first id after the sheets: with 3 sheets, rId4.
  relations += "<Relationship Id=\"rId" + std::to_string(m_sheetNames.size() + 1) +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
               "Target=\"styles.xml\"/></Relationships>";
  if (auto ec = WriteEntry("xl/workbook.xml", workbook)) return m_error = ec;
  if (auto ec = WriteEntry("xl/_rels/workbook.xml.rels", relations)) return m_error = ec;
  return m_error = m_zip.Finish();
}

}  // namespace vlk
