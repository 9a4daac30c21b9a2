// The conversion of a recording into a table (CsvOptions): one pass over the
// recording, memory independent of its length, standard input as good as a
// file. The plain table is written by a fast path of its own.
#pragma once

#include <cstddef>
#include <system_error>

#include "conversion/byte_stream.h"
#include "conversion/conversion_run.h"
#include "conversion/csv_options.h"

namespace vlk {

// Where a table goes that may be cut into column parts: one byte stream per part.
class TableSink {
 public:
  virtual ~TableSink() = default;
  // The header has been accepted and the table has `parts` column parts (1
  // when it is not cut): the outputs may now lose their old content.
  virtual std::error_code Start(std::size_t parts) = 0;
  // Writes all size bytes to one part; each part receives a whole table
  // (its heading, then its lines).
  virtual std::error_code Write(std::size_t part, const char* data, std::size_t size) = 0;
  // Everything is written: flush and close every part, reporting any failure.
  virtual std::error_code Finish() = 0;
  // As ByteSink::WritesMayRunBehind(), for every part; also false for a
  // sink whose writes call back into the host.
  virtual bool WritesMayRunBehind() const noexcept { return true; }
};

// A single byte sink as a table sink, for a table of one part (options without binsPerPart).
class SinkAsTable final : public TableSink {
 public:
  // Writes into sink, which must outlive this.
  explicit SinkAsTable(ByteSink& sink) : m_sink(sink) {}
  // Starts the sink.
  std::error_code Start(std::size_t) override { return m_sink.Start(); }
  // Writes to the sink, whatever the part.
  std::error_code Write(std::size_t, const char* data, std::size_t size) override {
    return m_sink.Write(data, size);
  }
  // Finishes the sink.
  std::error_code Finish() override { return m_sink.Finish(); }
  // As the sink.
  bool WritesMayRunBehind() const noexcept override { return m_sink.WritesMayRunBehind(); }

 private:
  ByteSink& m_sink;
};

// Converts a recording, from its header on, into the table the options
// describe, one output per column part: checks the version, reports the
// accepted header, writes the heading(s) and the lines, closes the output and
// reports how the run ended. The plain options give exactly the plain table.
ConversionResult ConvertStream(ByteSource& in, TableSink& out, ConversionEvents& events,
                               const CsvOptions& options);

// Writes a mean level with at most 4 decimals (rounded half away from zero,
// trailing zeros dropped, no "-" for zero); out needs 24 chars. Returns the length.
std::size_t FormatLevel(char* out, double level) noexcept;

}  // namespace vlk
