#include "conversion/sweep_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace vlk {
namespace {

// The stream is read in pieces of at least this size, whatever part of a
// record is left over. A buffered file (256 KiB by default) hands a piece of
// its buffer's size straight over, without copying it, once its buffer is
// empty: the first piece, twice as large, takes what the header left in it.
constexpr std::size_t kChunkBytes = std::size_t{1} << 18;

}  // namespace

std::size_t PositionalStream::Read(void* data, std::size_t size, std::error_code& ec) {
  const std::size_t got = m_source.ReadAt(m_position, data, size, ec);
  m_position += got;
  return got;
}

SweepReader::SweepReader(ByteSource& source, std::optional<std::uint64_t> sizeWhenOpened, KeepGoing keepGoing)
    : m_source(source),
      m_sizeWhenOpened(sizeWhenOpened),
      m_keepGoing(std::move(keepGoing)),
      m_nextProgress(m_keepGoing ? kProgressStep : std::numeric_limits<std::uint64_t>::max()) {}

const HeaderRead& SweepReader::ReadHeader() {
  m_header = vlk::ReadHeader(m_source);
  m_bytesRead = m_header.bytes;
  if (m_header.error) {
    m_error = m_header.error;
    m_status = detail::IsStop(m_error) ? SweepReadStatus::Stopped : SweepReadStatus::Failed;
    return m_header;
  }
  MakeBuffer();
  return m_header;
}

void SweepReader::StartAfterHeader(const HeaderRead& header) {
  m_header = header;
  m_bytesRead = 0;
  MakeBuffer();
}

void SweepReader::MakeBuffer() {
  m_recordSize = m_header.header.RecordSize();
  m_sweep.bytes = m_recordSize;
  // Whole records, and room for the first piece beside a record begun in the last one.
  m_capacity = ((2 * kChunkBytes + m_recordSize - 1) / m_recordSize + 1) * m_recordSize;
  // Not zeroed: a small recording touches only the pages it fills.
  m_buffer = std::make_unique_for_overwrite<unsigned char[]>(m_capacity);
  m_next = m_end = m_buffer.get();
}

bool SweepReader::AskToGoOn() {
  m_nextProgress = m_bytesRead + kProgressStep;
  if (m_keepGoing(m_bytesRead)) return true;
  // What the buffer still holds is never handed out.
  m_status = SweepReadStatus::Stopped;
  m_end = m_next;
  m_nextProgress = std::numeric_limits<std::uint64_t>::max();
  return false;
}

const Sweep* SweepReader::Refill() {
  if (m_status != SweepReadStatus::Reading || !m_buffer) return nullptr;
  if (!m_inputEnded) {
    // A record begun in the last piece moves to the front; the rest of the buffer is filled.
    const std::size_t held = static_cast<std::size_t>(m_end - m_next);
    unsigned char* buffer = m_buffer.get();
    if (held > 0) std::memmove(buffer, m_next, held);
    const std::size_t wanted =
        m_firstPiece ? m_capacity - held
                     : (kChunkBytes + held + m_recordSize - 1) / m_recordSize * m_recordSize - held;
    m_firstPiece = false;
    std::error_code ec;
    const std::size_t got = m_source.Read(buffer + held, wanted, ec);
    m_next = buffer;
    m_end = buffer + held + got;
    // A short read is the end of the input (or its failure): it is not asked again.
    if (ec || got < wanted) {
      m_inputEnded = true;
      m_error = ec;
    }
    if (held + got >= m_recordSize) return Next();
  }
  EndPass();
  return nullptr;
}

void SweepReader::EndPass() {
  const auto tail = static_cast<std::size_t>(m_end - m_next);
  m_bytesRead += tail;
  // An input that ends inside a record just as a stop is requested (a whole
  // pipeline stopped at once) was cut by the stop, not by the recorder: the
  // host is asked before the cut record counts.
  const bool stoppedAtCut = !m_error && tail > 0 && m_keepGoing && !m_keepGoing(m_bytesRead);
  if (detail::IsStop(m_error) || stoppedAtCut) {
    // A record left unread for a stop is not cut short: it is dropped.
    m_status = SweepReadStatus::Stopped;
  } else {
    if (tail > 0) m_cut = SweepOfRecord(m_next, tail, m_header.header);
    m_status = m_error ? SweepReadStatus::Failed : SweepReadStatus::End;
  }
  m_next = m_end;
}

RecordingIndex::RecordingIndex(RandomAccessSource& source) : m_source(source) {
  PositionalStream start(source);
  m_header = ReadHeader(start);
  m_size = source.Size();
  if (m_header.error) return;
  const RecordsInSize records = RecordsOfSize(m_header.header, m_size);
  m_sweepCount = records.whole;
  m_cutBytes = records.cutBytes;
}

std::error_code RecordingIndex::ReadExactly(std::uint64_t offset, std::span<unsigned char> bytes) {
  std::error_code ec;
  if (m_source.ReadAt(offset, bytes.data(), bytes.size(), ec) == bytes.size()) return {};
  // The input shrank since the index was made: say so rather than guess.
  return ec ? ec : std::make_error_code(std::errc::io_error);
}

std::error_code RecordingIndex::ReadSweeps(std::uint64_t first, std::uint64_t count,
                                           std::span<unsigned char> records) {
  if (first > m_sweepCount || count > m_sweepCount - first || records.size() / RecordSize() < count) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  return ReadExactly(SweepOffset(first), records.first(static_cast<std::size_t>(count * RecordSize())));
}

std::error_code RecordingIndex::ReadSweeps(std::uint64_t first, std::uint64_t count, std::span<unsigned char> buffer,
                                           SweepRun& run) {
  run = {};
  if (auto ec = ReadSweeps(first, count, buffer)) return ec;
  run = SweepRun(buffer, static_cast<std::size_t>(count), m_header.header);
  return {};
}

std::error_code RecordingIndex::ReadSweep(std::uint64_t i, std::span<unsigned char> buffer, Sweep& sweep) {
  SweepRun run;
  if (auto ec = ReadSweeps(i, 1, buffer, run)) return ec;
  sweep = run[0];
  return {};
}

std::error_code RecordingIndex::ReadCutSweep(std::span<unsigned char> buffer, Sweep& sweep) {
  if (m_cutBytes == 0 || buffer.size() < m_cutBytes) return std::make_error_code(std::errc::invalid_argument);
  if (auto ec = ReadExactly(SweepOffset(m_sweepCount), buffer.first(static_cast<std::size_t>(m_cutBytes)))) return ec;
  sweep = SweepOfRecord(buffer.data(), m_cutBytes, m_header.header);
  return {};
}

std::error_code RecordingIndex::ReadTime(std::uint64_t i, SweepTime& time) {
  if (i >= m_sweepCount) return std::make_error_code(std::errc::invalid_argument);
  unsigned char stamp[kTimeStampSize];
  if (auto ec = ReadExactly(SweepOffset(i), stamp)) return ec;
  time = DecodeSweepTime(stamp);
  return {};
}

}  // namespace vlk
