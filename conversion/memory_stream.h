// In-memory ends of a conversion, for tests, fuzzing and benchmarks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "conversion/byte_stream.h"
#include "conversion/csv_table.h"

namespace vlk {

// Reads a recording from memory, front to back or at any offset.
class MemorySource final : public ByteSource, public RandomAccessSource {
 public:
  // Serves the given bytes; they must outlive the source.
  explicit MemorySource(std::span<const unsigned char> bytes) : m_bytes(bytes) {}
  // Copies up to size bytes from the current position.
  std::size_t Read(void* data, std::size_t size, std::error_code& ec) override {
    const std::size_t n = ReadAt(m_position, data, size, ec);
    m_position += n;
    return n;
  }
  // The number of bytes.
  std::uint64_t Size() const override { return m_bytes.size(); }
  // Copies up to size bytes from offset.
  std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size, std::error_code& ec) override {
    ec.clear();
    const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(offset, m_bytes.size()));
    const std::size_t n = std::min(size, m_bytes.size() - from);
    if (n) std::memcpy(data, m_bytes.data() + from, n);
    return n;
  }

 private:
  std::span<const unsigned char> m_bytes;
  std::size_t m_position = 0;
};

// Collects the CSV in a string that starts with the output's old content.
class MemorySink final : public ByteSink {
 public:
  // Starts with old as the output's content before the run.
  explicit MemorySink(std::string old = {}) : m_text(std::move(old)) {}
  // Drops the old content.
  std::error_code Start() override {
    m_text.clear();
    m_started = true;
    return {};
  }
  // Appends the bytes.
  std::error_code Write(const char* data, std::size_t size) override {
    m_text.append(data, size);
    return {};
  }
  // Marks the output finished.
  std::error_code Finish() override {
    m_finished = true;
    return {};
  }
  // The output's content.
  const std::string& Text() const noexcept { return m_text; }
  // True once the run emptied the output.
  bool Started() const noexcept { return m_started; }
  // True once the run finished the output.
  bool Finished() const noexcept { return m_finished; }

 private:
  std::string m_text;
  bool m_started = false;
  bool m_finished = false;
};

// Collects each column part of a table in a string of its own.
class MemoryTableSink final : public TableSink {
 public:
  // Starts with one empty part per column part.
  std::error_code Start(std::size_t parts) override {
    m_parts.assign(parts, std::string());
    return {};
  }
  // Appends the bytes to the part.
  std::error_code Write(std::size_t part, const char* data, std::size_t size) override {
    m_parts.at(part).append(data, size);
    return {};
  }
  // Marks the table finished.
  std::error_code Finish() override {
    m_finished = true;
    return {};
  }
  // The text of each part.
  const std::vector<std::string>& Parts() const noexcept { return m_parts; }
  // True once the run finished the table.
  bool Finished() const noexcept { return m_finished; }

 private:
  std::vector<std::string> m_parts;
  bool m_finished = false;
};

}  // namespace vlk
