// Pieces of a table conversion: a chunked CSV writer that writes behind the
// formatting, the cells of a run of amplitudes and the steps of a run before
// and after its table. Internal to the core.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "conversion/amplitude_text.h"
#include "conversion/byte_stream.h"
#include "conversion/conversion_run.h"
#include "conversion/sweep_reader.h"

namespace vlk::detail {

class CsvWriter;

// The thread of a run that writes the chunks its CSV writers hand over, one
// after the other in the order they came, while the next ones are formatted.
// Started by the first chunk handed over, so a run whose CSV fits in one
// chunk never starts it; every write of a sink goes through it from then on.
class WriteBehind {
 public:
  WriteBehind() = default;
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  // Writes what is still queued, then ends the thread.
  ~WriteBehind();

 private:
  friend class CsvWriter;
  struct Chunk {
    CsvWriter* writer;
    const char* data;
    std::size_t size;
  };

  // Starts the thread unless it runs; false when the system gives none (then nothing goes behind).
  bool Start() noexcept;
  // Queues a chunk for the running thread.
  void Hand(const Chunk& chunk);
  void Loop();

  std::mutex m_mutex;
  std::condition_variable m_work;     // a chunk is queued, or the end has come
  std::condition_variable m_written;  // a chunk has been written (or dropped after a failure)
  std::deque<Chunk> m_queue;          // guarded by m_mutex
  bool m_ending = false;              // guarded by m_mutex
  std::thread m_thread;
};

// Gathers CSV text into large chunks, so the sink sees few, big writes. With
// a WriteBehind, a full chunk is written on its thread while the next one
// fills; the sink sees the same bytes in the same order either way, and
// nothing more once a write has failed.
class CsvWriter {
 public:
  // Writes into sink in chunks of about chunkSize bytes; no piece is longer
  // than longestPiece bytes. behind, when given, must outlive this.
  CsvWriter(ByteSink& sink, std::size_t longestPiece, std::size_t chunkSize = 1u << 20,
            WriteBehind* behind = nullptr);
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;
  // Waits for the chunks still being written from its buffers.
  ~CsvWriter();

  // Room for one piece of at most longestPiece bytes.
  char* Reserve() {
    if (m_size - m_used < m_reserve) Hand();
    return m_current + m_used;
  }
  // The piece ends at end.
  void Commit(char* end) { m_used = static_cast<std::size_t>(end - m_current); }

  // True once a write has failed (possibly on the write-behind thread, then
  // seen a chunk or two later): nothing more reaches the sink.
  bool Failed() const noexcept { return m_failed.load(std::memory_order_relaxed); }
  // Waits until every chunk handed over has been written; returns the first write error.
  std::error_code Drain();
  // Hands what is gathered to the sink and waits until all of it is written; returns the first write error.
  std::error_code Flush();
  // Bytes the sink has taken (complete once Flush() has returned).
  std::uint64_t Written() const noexcept { return m_written; }

 private:
  friend class WriteBehind;
  // Buffers of a writer that writes behind: one fills while the others are written.
  static constexpr std::size_t kBuffers = 3;

  // Hands the gathered bytes over (or writes them, without a WriteBehind) and takes a free buffer.
  void Hand();
  // Writes one chunk into the sink unless a write has failed; on the write-behind thread once that runs.
  void WriteChunk(const char* data, std::size_t size);

  ByteSink& m_sink;
  WriteBehind* m_behind;
  std::size_t m_reserve;
  std::size_t m_size;
  // Not zeroed: a small conversion touches only the pages it fills. The
  // others are made when the first chunk goes behind.
  std::unique_ptr<char[]> m_buffers[kBuffers];
  std::size_t m_fill = 0;    // index of the buffer being filled
  char* m_current;           // that buffer
  std::size_t m_used = 0;
  std::size_t m_inFlight = 0;  // chunks handed over and not yet written; guarded by the WriteBehind's mutex
  // Written by whichever thread writes, before it lets the chunk go; read by
  // the formatting thread once the chunks are drained.
  std::error_code m_error;
  std::uint64_t m_written = 0;
  std::atomic<bool> m_failed{false};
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
// one of finishing the output), else the end. A write that failed before the
// reading ended (writeFailedFirst) is reported before a read error, as the
// reading would have stopped there.
ConversionResult EndRun(ConversionEvents& events, ConversionResult result, const SweepReader& reader,
                        std::error_code writeError, bool writeFailedFirst = false);

}  // namespace vlk::detail
