// Small recordings built field by field: the worked example and whatever a
// test, a demo or a seed corpus needs. The one builder of sample recordings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/recording_format.h"

namespace vlk::gen {

// A recording under construction: a header, then whatever fields are appended.
class RecordingBuilder {
 public:
  // Starts with the encoded header.
  explicit RecordingBuilder(const RecordingHeader& header);
  // Appends one whole sweep record.
  RecordingBuilder& Sweep(std::uint32_t seconds, std::uint32_t microseconds,
                          const std::vector<std::uint8_t>& raw);
  // Appends n = 1, 2 or 4 big-endian bytes.
  RecordingBuilder& Field(std::uint32_t value, std::size_t n);
  // Drops the last n bytes (a record or header cut short).
  RecordingBuilder& Cut(std::size_t n);
  // The bytes so far.
  const std::vector<unsigned char>& Bytes() const { return m_bytes; }

 private:
  std::vector<unsigned char> m_bytes;
};

// The header of the worked example: 3 bins at 2.4 GHz, 0.5 MHz apart, -110 + 0.1 * raw.
RecordingHeader WorkedHeader();

// The worked example's recording: the header and two sweeps.
std::vector<unsigned char> WorkedRecording();

}  // namespace vlk::gen
