// The sweep records of a recording, read after its header: front to back from
// a stream (SweepReader), or by index from an input that can be read at any
// offset (RecordingIndex). Every pass over the sweeps reads through these.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <system_error>

#include "conversion/byte_stream.h"
#include "conversion/recording_format.h"

namespace vlk {

// Input bytes between two questions whether to go on.
inline constexpr std::uint64_t kProgressStep = 4u << 20;

// Asked now and then with the bytes read so far; false stops the reading.
using KeepGoing = std::function<bool(std::uint64_t bytesRead)>;

// How far a pass over the sweeps has come.
enum class SweepReadStatus {
  Reading,  // more sweeps may follow
  End,      // the input ended; a record it cut short is CutSweep()
  Stopped,  // keepGoing said stop, or a read gave up for a stop request (Error())
  Failed,   // the header was refused or a read failed (Error()); the bytes before it are CutSweep()
};

// What the first `bytes` bytes of a sweep record hold whole: the fields of its
// time stamp (2: seconds and microseconds, 1: seconds, 0: none) and, after a
// whole stamp, its amplitude bytes.
struct RecordPart {
  std::uint32_t timeFields = 0;  // whole fields of the time stamp
  std::uint64_t bins = 0;        // amplitude bytes, 0 unless the stamp is whole
};
// What a record's first `bytes` bytes hold whole.
constexpr RecordPart PartOfRecord(std::uint64_t bytes) noexcept {
  if (bytes >= kTimeStampSize) return {2, bytes - kTimeStampSize};
  return {bytes >= 4 ? 1u : 0u, 0};
}

// One sweep record as a reader hands it out; it points into bytes the reader
// (or the caller's buffer) holds.
struct Sweep {
  SweepTime time;                       // its time stamp; a field the record does not hold whole is 0
  std::span<const std::uint8_t> ranks;  // its raw amplitude bytes from bin 0: all N, or those a cut record holds
  std::uint64_t bytes = 0;              // bytes of the record: RecordSize(), fewer when cut
  bool cut = false;                     // the last record, cut short by the end of the input (or a failed read)

  // The whole fields of its time stamp and its amplitude bytes.
  constexpr RecordPart Part() const noexcept { return PartOfRecord(bytes); }
  // True when its time stamp is whole (a cut record may end inside it).
  constexpr bool HasTime() const noexcept { return bytes >= kTimeStampSize; }
};

// The sweep of the record at `record`, `bytes` long: whole when that is the
// header's RecordSize(), else a cut last record.
constexpr Sweep SweepOfRecord(const unsigned char* record, std::uint64_t bytes,
                              const RecordingHeader& header) noexcept {
  Sweep sweep;
  sweep.bytes = bytes;
  sweep.cut = bytes < header.RecordSize();
  if (bytes >= 4) sweep.time.seconds = ReadBigEndian(record, 4);
  if (bytes >= kTimeStampSize) {
    sweep.time.microseconds = ReadBigEndian(record + 4, 4);
    const std::uint64_t ranks = std::min<std::uint64_t>(bytes, header.RecordSize()) - kTimeStampSize;
    sweep.ranks = {record + kTimeStampSize, static_cast<std::size_t>(ranks)};
  }
  return sweep;
}

// Where sweep i of a recording starts.
constexpr std::uint64_t SweepOffset(const RecordingHeader& header, std::uint64_t i) noexcept {
  return kHeaderSize + i * header.RecordSize();
}

// The sweep records in the first `size` bytes of a recording, header included.
struct RecordsInSize {
  std::uint64_t whole = 0;     // whole sweep records
  std::uint64_t cutBytes = 0;  // bytes of a last record cut short (0: none)

  // What the cut last record holds whole.
  constexpr RecordPart Cut() const noexcept { return PartOfRecord(cutBytes); }
};
// The sweep records in a recording of `size` bytes with header.
constexpr RecordsInSize RecordsOfSize(const RecordingHeader& header, std::uint64_t size) noexcept {
  const std::uint64_t body = size > kHeaderSize ? size - kHeaderSize : 0;
  return {body / header.RecordSize(), body % header.RecordSize()};
}

// Reads a recording front to back: its header, then one whole sweep per
// Next(), served from a large buffer of its own so that a sweep costs no read
// of the source.
class SweepReader {
 public:
  // Reads source; sizeWhenOpened, when known, is where the input should end
  // (see Shrank()); keepGoing is asked every kProgressStep bytes.
  explicit SweepReader(ByteSource& source, std::optional<std::uint64_t> sizeWhenOpened = std::nullopt,
                       KeepGoing keepGoing = {});
  SweepReader(const SweepReader&) = delete;
  SweepReader& operator=(const SweepReader&) = delete;

  // Reads and checks the header (see ReadHeader); sweeps follow only when it has no error.
  const HeaderRead& ReadHeader();
  // The header as read.
  const HeaderRead& Header() const noexcept { return m_header; }
  // Takes an accepted header read elsewhere, the source standing at the start
  // of a sweep record (a later part of the recording): sweeps follow, and
  // BytesRead() counts from there.
  void StartAfterHeader(const HeaderRead& header);

  // The next whole sweep (valid until the next call), or nullptr once none
  // follows: Status() says why, and CutSweep() is a last record cut short.
  const Sweep* Next() {
    if (m_bytesRead >= m_nextProgress && !AskToGoOn()) return nullptr;
    if (static_cast<std::size_t>(m_end - m_next) >= m_recordSize) {
      const unsigned char* record = m_next;
      m_sweep.time = DecodeSweepTime(record);
      m_sweep.ranks = {record + kTimeStampSize, m_recordSize - kTimeStampSize};
      m_next += m_recordSize;
      m_bytesRead += m_recordSize;
      ++m_sweeps;
      return &m_sweep;
    }
    return Refill();
  }

  // How far the pass has come.
  SweepReadStatus Status() const noexcept { return m_status; }
  // The read error that ended the pass (std::errc::operation_canceled for a stop request), or the header's.
  const std::error_code& Error() const noexcept { return m_error; }
  // A last record cut short by the end of the input or by a read failure, or
  // nullptr (none, or the pass has not ended). Valid until the reader goes.
  const Sweep* CutSweep() const noexcept { return m_cut.bytes > 0 ? &m_cut : nullptr; }
  // Whole sweeps handed out by Next().
  std::uint64_t Sweeps() const noexcept { return m_sweeps; }
  // Bytes taken from the source: the header, the sweeps handed out and, once
  // the pass has ended at the input's end, a read failure or a stop request,
  // the bytes that came after them.
  std::uint64_t BytesRead() const noexcept { return m_bytesRead; }
  // True when the input ended before the size it had when it was opened.
  bool Shrank() const noexcept {
    return m_status == SweepReadStatus::End && m_sizeWhenOpened && m_bytesRead < *m_sizeWhenOpened;
  }

 private:
  void MakeBuffer();
  const Sweep* Refill();
  bool AskToGoOn();
  void EndPass();

  ByteSource& m_source;
  std::optional<std::uint64_t> m_sizeWhenOpened;
  KeepGoing m_keepGoing;
  HeaderRead m_header;
  std::size_t m_recordSize = SIZE_MAX;  // no sweep before the header is accepted
  std::unique_ptr<unsigned char[]> m_buffer;
  std::size_t m_capacity = 0;
  const unsigned char* m_next = nullptr;  // the first byte not handed out
  const unsigned char* m_end = nullptr;   // the end of what the buffer holds
  bool m_firstPiece = true;               // the next read is the first after the header
  bool m_inputEnded = false;              // the source has said its last
  SweepReadStatus m_status = SweepReadStatus::Reading;
  std::error_code m_error;
  Sweep m_sweep;  // the whole sweep Next() handed out last
  Sweep m_cut;    // the cut last record (no bytes: none)
  std::uint64_t m_sweeps = 0;
  std::uint64_t m_bytesRead = 0;
  std::uint64_t m_nextProgress;
};

// A random-access source served front to back from an offset.
class PositionalStream final : public ByteSource {
 public:
  explicit PositionalStream(RandomAccessSource& source, std::uint64_t start = 0) : m_source(source), m_position(start) {}
  std::size_t Read(void* data, std::size_t size, std::error_code& ec) override;

 private:
  RandomAccessSource& m_source;
  std::uint64_t m_position;
};

// Whole sweeps read in one piece by RecordingIndex::ReadSweeps, by their place in it.
class SweepRun {
 public:
  SweepRun() = default;
  // The count whole records at the start of records, of the recording with header.
  SweepRun(std::span<const unsigned char> records, std::size_t count, const RecordingHeader& header) noexcept
      : m_records(records.data()), m_count(count), m_recordSize(header.RecordSize()) {}

  // Sweeps in the run.
  std::size_t Size() const noexcept { return m_count; }
  // Sweep k of the run (k < Size()).
  Sweep operator[](std::size_t k) const noexcept {
    const unsigned char* record = m_records + k * m_recordSize;
    return {DecodeSweepTime(record), {record + kTimeStampSize, m_recordSize - kTimeStampSize}, m_recordSize, false};
  }

 private:
  const unsigned char* m_records = nullptr;
  std::size_t m_count = 0;
  std::size_t m_recordSize = kTimeStampSize;
};

// The sweeps of a recording read by index, from an input that can be read at
// any offset: sweep i is the record at SweepOffset(header, i).
class RecordingIndex {
 public:
  // Reads and checks the header of source and takes its size; Header().error says whether sweeps follow.
  explicit RecordingIndex(RandomAccessSource& source);

  // The header as read.
  const HeaderRead& Header() const noexcept { return m_header; }
  // The recording it reads.
  RandomAccessSource& Source() const noexcept { return m_source; }
  // Bytes of the recording when the index was made, header included.
  std::uint64_t Size() const noexcept { return m_size; }
  // Bytes of one sweep record.
  std::size_t RecordSize() const noexcept { return m_header.header.RecordSize(); }
  // Whole sweep records in the recording (0 until the header is accepted).
  std::uint64_t SweepCount() const noexcept { return m_sweepCount; }
  // Bytes of a last record cut short by the end of the recording (0: none).
  std::uint64_t CutBytes() const noexcept { return m_cutBytes; }
  // Reads count whole sweeps from sweep first on into records, count *
  // RecordSize() bytes. Fails with std::errc::invalid_argument for sweeps that
  // are not there or too little room, or with a read error (std::errc::io_error
  // when the input has shrunk since).
  std::error_code ReadSweeps(std::uint64_t first, std::uint64_t count, std::span<unsigned char> records);
  // Reads count whole sweeps from sweep first on into buffer (count *
  // RecordSize() bytes at least), handed out by run; fails as ReadSweeps above.
  std::error_code ReadSweeps(std::uint64_t first, std::uint64_t count, std::span<unsigned char> buffer, SweepRun& run);
  // Reads sweep i into record (RecordSize() bytes).
  std::error_code ReadSweep(std::uint64_t i, std::span<unsigned char> record) { return ReadSweeps(i, 1, record); }
  // Reads whole sweep i into buffer (RecordSize() bytes at least), handed out as sweep.
  std::error_code ReadSweep(std::uint64_t i, std::span<unsigned char> buffer, Sweep& sweep);
  // Reads the last record cut short into buffer (CutBytes() bytes at least, as
  // RecordSize() always is), handed out as sweep; std::errc::invalid_argument when there is none.
  std::error_code ReadCutSweep(std::span<unsigned char> buffer, Sweep& sweep);
  // Reads the time stamp of sweep i alone.
  std::error_code ReadTime(std::uint64_t i, SweepTime& time);

 private:
  std::uint64_t SweepOffset(std::uint64_t i) const noexcept { return vlk::SweepOffset(m_header.header, i); }
  std::error_code ReadExactly(std::uint64_t offset, std::span<unsigned char> bytes);

  RandomAccessSource& m_source;
  HeaderRead m_header;
  std::uint64_t m_size = 0;
  std::uint64_t m_sweepCount = 0;
  std::uint64_t m_cutBytes = 0;
};

}  // namespace vlk
