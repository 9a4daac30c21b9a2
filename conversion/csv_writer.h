// Pieces of a table conversion: a chunked CSV writer, the cells of a run of
// amplitudes and the steps of a run before and after its table. Internal to the core.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>

#include "conversion/amplitude_text.h"
#include "conversion/byte_stream.h"
#include "conversion/conversion_run.h"
#include "conversion/sweep_reader.h"

namespace vlk::detail {

// Gathers CSV text into large chunks, so the sink sees few, big writes.
class CsvWriter {
 public:
  // Writes into sink in chunks of about chunkSize bytes; no piece is longer than longestPiece bytes.
  CsvWriter(ByteSink& sink, std::size_t longestPiece, std::size_t chunkSize = 1u << 20)
      : m_sink(sink),
        m_reserve(longestPiece),
        m_size(std::max(chunkSize, 2 * longestPiece)),
        // Not zeroed: a small conversion touches only the pages it fills.
        m_buffer(std::make_unique_for_overwrite<char[]>(m_size)) {}

  // Room for one piece of at most longestPiece bytes.
  char* Reserve() {
    if (m_size - m_used < m_reserve) Flush();
    return m_buffer.get() + m_used;
  }
  // The piece ends at end.
  void Commit(char* end) { m_used = static_cast<std::size_t>(end - m_buffer.get()); }

  // Hands what is gathered to the sink; returns the first write error.
  std::error_code Flush() {
    if (m_used && !m_error) {
      m_error = m_sink.Write(m_buffer.get(), m_used);
      if (!m_error) m_written += m_used;
    }
    m_used = 0;
    return m_error;
  }
  // The first write error, if any.
  const std::error_code& Error() const noexcept { return m_error; }
  // Bytes the sink has taken.
  std::uint64_t Written() const noexcept { return m_written; }

 private:
  ByteSink& m_sink;
  std::size_t m_reserve;
  std::size_t m_size;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_used = 0;
  std::error_code m_error;
  std::uint64_t m_written = 0;
};

// Writes the cells of count raw bytes that follow one another, each with its ",".
inline char* PutCells(char* p, const unsigned char* raw, std::size_t count, const AmplitudeTable& table) {
  for (const unsigned char* end = raw + count; raw != end; ++raw) p = table.PutCell(p, *raw);
  return p;
}

// Reads and checks the header into result; a refused or unreadable one ends
// the run (reported) and gives false.
bool ReadAcceptedHeader(SweepReader& reader, ConversionEvents& events, ConversionResult& result);

// Ends a run that failed: one event, then the result.
ConversionResult Fail(ConversionEvents& events, ConversionResult result, ConversionStatus status,
                      std::error_code error);

// Ends a run whose table has been written: takes what the reader read into
// the result and reports a read error, else a write error (writeError, or
// one of finishing the output), else the end.
ConversionResult EndRun(ConversionEvents& events, ConversionResult result, const SweepReader& reader,
                        std::error_code writeError);

}  // namespace vlk::detail
