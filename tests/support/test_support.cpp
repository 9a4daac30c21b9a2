#include "tests/support/test_support.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>

namespace vlk::test {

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

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vlktest.XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

}  // namespace vlk::test
