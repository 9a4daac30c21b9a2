// Pieces the conversions share: a chunked CSV writer and the steps of a run
// before and after its table. Internal to the core.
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
  for (const unsigned char* end = raw + count; raw != end; ++raw) {
    // One fixed-size copy of the slot (text and ",") beats copying exactly the text.
    std::memcpy(p, table.Slot(*raw), AmplitudeTable::kSlot);
    p += table.Length(*raw) + 1;
  }
  return p;
}

// True for a read or write that gave up because a stop was requested.
inline bool IsStop(const std::error_code& ec) noexcept { return ec == std::errc::operation_canceled; }

// Reads and checks the header into result; a refused or unreadable one ends
// the run (reported) and gives false.
bool ReadAcceptedHeader(ByteSource& in, ConversionEvents& events, ConversionResult& result);

// Ends a run that failed: one event, then the result.
ConversionResult Fail(ConversionEvents& events, ConversionResult result, ConversionStatus status,
                      std::error_code error);

// Ends a run whose table has been written: reports a read error, else a write
// error (writeError, or one of finishing the output), else the end.
ConversionResult EndRun(ConversionEvents& events, ConversionResult result, std::error_code readError,
                        std::error_code writeError, bool stopped);

// Writes the plain table (the heading, one line per record) into an output
// already started, finishes it and reports how the run ended.
ConversionResult WritePlainTable(ByteSource& in, ByteSink& out, ConversionEvents& events,
                                 ConversionResult result);

}  // namespace vlk::detail
