#include "conversion/csv_writer.h"

namespace vlk::detail {

WriteBehind::~WriteBehind() {
  if (!m_thread.joinable()) return;
  {
    const std::lock_guard lock(m_mutex);
    m_ending = true;
  }
  m_work.notify_one();
  m_thread.join();
}

bool WriteBehind::Start() noexcept {
  if (m_thread.joinable()) return true;
  try {
    m_thread = std::thread([this] { Loop(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void WriteBehind::Hand(const Chunk& chunk) {
  {
    const std::lock_guard lock(m_mutex);
    m_queue.push_back(chunk);
    ++chunk.writer->m_inFlight;
  }
  m_work.notify_one();
}

void WriteBehind::Loop() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_work.wait(lock, [this] { return !m_queue.empty() || m_ending; });
    if (m_queue.empty()) return;
    const Chunk chunk = m_queue.front();
    m_queue.pop_front();
    lock.unlock();
    chunk.writer->WriteChunk(chunk.data, chunk.size);
    lock.lock();
    --chunk.writer->m_inFlight;
    m_written.notify_all();
  }
}

CsvWriter::CsvWriter(ByteSink& sink, std::size_t longestPiece, std::size_t chunkSize, WriteBehind* behind)
    : m_sink(sink),
      m_behind(behind),
      m_reserve(longestPiece),
      m_size(std::max(chunkSize, 2 * longestPiece)) {
  m_buffers[0] = std::make_unique_for_overwrite<char[]>(m_size);
  m_current = m_buffers[0].get();
}

CsvWriter::~CsvWriter() { (void)Drain(); }

void CsvWriter::WriteChunk(const char* data, std::size_t size) {
  if (m_failed.load(std::memory_order_relaxed)) return;
  if (const std::error_code ec = m_sink.Write(data, size)) {
    m_error = ec;
    m_failed.store(true, std::memory_order_relaxed);
    return;
  }
  m_written += size;
}

void CsvWriter::Hand() {
  if (!m_behind || !m_behind->Start()) {
    if (m_used) WriteChunk(m_current, m_used);
    m_used = 0;
    return;
  }
  if (m_used && !Failed()) m_behind->Hand({this, m_current, m_used});
  m_used = 0;
  m_fill = (m_fill + 1) % kBuffers;
  if (!m_buffers[m_fill]) m_buffers[m_fill] = std::make_unique_for_overwrite<char[]>(m_size);
  m_current = m_buffers[m_fill].get();
  // The buffer to fill next is free once fewer than all of them are being written.
  std::unique_lock lock(m_behind->m_mutex);
  m_behind->m_written.wait(lock, [this] { return m_inFlight < kBuffers; });
}

std::error_code CsvWriter::Drain() {
  if (m_behind) {
    std::unique_lock lock(m_behind->m_mutex);
    m_behind->m_written.wait(lock, [this] { return m_inFlight == 0; });
  }
  return m_error;
}

std::error_code CsvWriter::Flush() {
  // Once the thread writes, it writes everything: the sinks never see two threads.
  if (m_used && m_behind && m_behind->m_thread.joinable()) {
    m_behind->Hand({this, m_current, m_used});
  } else if (m_used) {
    WriteChunk(m_current, m_used);
  }
  m_used = 0;
  return Drain();
}

}  // namespace vlk::detail
