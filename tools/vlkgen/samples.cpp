#include "tools/vlkgen/samples.h"

#include <algorithm>
#include <span>

namespace vlk::gen {

RecordingBuilder::RecordingBuilder(const RecordingHeader& header) : m_bytes(kHeaderSize) {
  EncodeHeader(header, std::span<unsigned char, kHeaderSize>(m_bytes.data(), kHeaderSize));
}

RecordingBuilder& RecordingBuilder::Field(std::uint32_t value, std::size_t n) {
  const std::size_t at = m_bytes.size();
  m_bytes.resize(at + n);
  WriteBigEndian(m_bytes.data() + at, value, n);
  return *this;
}

RecordingBuilder& RecordingBuilder::Sweep(std::uint32_t seconds, std::uint32_t microseconds,
                                          const std::vector<std::uint8_t>& raw) {
  Field(seconds, 4).Field(microseconds, 4);
  m_bytes.insert(m_bytes.end(), raw.begin(), raw.end());
  return *this;
}

RecordingBuilder& RecordingBuilder::Cut(std::size_t n) {
  m_bytes.resize(m_bytes.size() - std::min(n, m_bytes.size()));
  return *this;
}

RecordingHeader WorkedHeader() {
  RecordingHeader h;
  h.fileVersion = 3;
  h.deviceVersion = 1;
  h.frequencyOffsetKHz = 2400000;
  h.frequencyResHz = 500000;
  h.binCount = 3;
  h.ampOffset = static_cast<std::uint32_t>(-110000);
  h.ampRes = 100;
  return h;
}

std::vector<unsigned char> WorkedRecording() {
  return RecordingBuilder(WorkedHeader())
      .Sweep(1262304000, 123456, {0, 100, 255})
      .Sweep(1262304001, 999999, {1, 2, 3})
      .Bytes();
}

}  // namespace vlk::gen
