// The VLK recording: a 34-byte big-endian header, then sweep records of a time
// stamp and one raw amplitude byte per frequency bin, up to the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <system_error>

#include "conversion/byte_stream.h"
#include "conversion/conversion_error.h"

namespace vlk {

// Size of the header in bytes.
inline constexpr std::size_t kHeaderSize = 34;
// The only file format version that is converted.
inline constexpr std::uint32_t kSupportedVersion = 3;
// Size of a record's time stamp (seconds, microseconds) in bytes.
inline constexpr std::size_t kTimeStampSize = 8;

// Decodes n = 1, 2 or 4 bytes, most significant first, zero-extended.
constexpr std::uint32_t ReadBigEndian(const unsigned char* bytes, std::size_t n) noexcept {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < n; ++i) value = (value << 8) | bytes[i];
  return value;
}

// The seven interpreted fields of the header, each as decoded (unsigned 32 bits).
struct RecordingHeader {
  std::uint32_t fileVersion = 0;         // offset 0, 4 bytes; must be 3
  std::uint32_t deviceVersion = 0;       // offset 4, 2 bytes
  std::uint32_t frequencyOffsetKHz = 0;  // offset 6, 4 bytes: frequency of bin 0
  std::uint32_t frequencyResHz = 0;      // offset 10, 4 bytes: spacing of the bins
  std::uint32_t binCount = 0;            // offset 14, 2 bytes: N
  std::uint32_t ampOffset = 0;           // offset 16, 4 bytes: signed, thousandths at raw 0
  std::uint32_t ampRes = 0;              // offset 20, 4 bytes: signed, thousandths per raw step
  // Bytes 24..33 are not interpreted.

  // Equal when all seven fields are.
  friend bool operator==(const RecordingHeader&, const RecordingHeader&) = default;

  // Size of one sweep record in bytes: the time stamp and N amplitude bytes.
  constexpr std::size_t RecordSize() const noexcept { return kTimeStampSize + binCount; }
  // Frequency of bin i in Hz, exactly: at most about 2.8e14, far inside 64 bits.
  constexpr std::uint64_t ColumnFrequency(std::uint32_t i) const noexcept {
    return std::uint64_t{frequencyOffsetKHz} * 1000u + std::uint64_t{frequencyResHz} * i;
  }
};

// The time stamp of one sweep, as stored.
struct SweepTime {
  std::uint32_t seconds = 0;       // since the epoch
  std::uint32_t microseconds = 0;  // not range-checked in the file
};

// The time stamp at the start of a sweep record.
constexpr SweepTime DecodeSweepTime(const unsigned char* record) noexcept {
  return {ReadBigEndian(record, 4), ReadBigEndian(record + 4, 4)};
}

// A time stamp in microseconds since the epoch; microseconds of a million or more carry.
constexpr std::int64_t SweepTimeUs(const SweepTime& time) noexcept {
  return std::int64_t{time.seconds} * 1000000 + time.microseconds;
}

// Decodes the header from its 34 bytes.
RecordingHeader DecodeHeader(std::span<const unsigned char, kHeaderSize> bytes) noexcept;

// Encodes a header into 34 bytes (the ten uninterpreted bytes are zero); for writers and tests.
void EncodeHeader(const RecordingHeader& header,
                  std::span<unsigned char, kHeaderSize> bytes) noexcept;

// Stores value as n = 1, 2 or 4 big-endian bytes.
constexpr void WriteBigEndian(unsigned char* bytes, std::uint32_t value, std::size_t n) noexcept {
  for (std::size_t i = n; i-- > 0; value >>= 8) bytes[i] = static_cast<unsigned char>(value & 0xFF);
}

// What reading a header found.
struct HeaderRead {
  RecordingHeader header;    // the fields; only fileVersion when the version is refused
  std::uint64_t bytes = 0;   // bytes taken from the source
  std::error_code error;     // a read error, or ConversionErrc::BadVersion or ShortHeader
};

// Reads and checks a header: the version on its own first four bytes, before
// anything else is read, then the rest of the 34 bytes.
HeaderRead ReadHeader(ByteSource& source);

}  // namespace vlk
