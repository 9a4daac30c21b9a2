// The byte streams of the conversion and the renderer over the files of the
// platform layer: what every host reads a recording through and writes a table into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <system_error>

#include "conversion/byte_stream.h"
#include "platform/file.h"

namespace vlk {

// Reads an open file from its read position; sizeWhenOpened lets the run see a file that shrank.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(platform::FileReader& file, std::optional<std::uint64_t> sizeWhenOpened = std::nullopt)
      : m_file(file), m_sizeWhenOpened(sizeWhenOpened) {}
  std::size_t Read(void* data, std::size_t size, std::error_code& ec) override {
    return m_file.Read(data, size, ec);
  }
  std::optional<std::uint64_t> SizeWhenOpened() const override { return m_sizeWhenOpened; }

 private:
  platform::FileReader& m_file;
  std::optional<std::uint64_t> m_sizeWhenOpened;
};

// Reads a regular file of a known size at any offset.
class PositionalFileSource final : public RandomAccessSource {
 public:
  PositionalFileSource(platform::FileReader& file, std::uint64_t size) : m_file(file), m_size(size) {}
  std::uint64_t Size() const override { return m_size; }
  std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size, std::error_code& ec) override {
    return m_file.ReadAt(offset, data, size, ec);
  }

 private:
  platform::FileReader& m_file;
  std::uint64_t m_size;
};

// Writes into an open file: emptied when the output starts, closed when it finishes.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(platform::FileWriter& file) : m_file(file) {}
  std::error_code Start() override { return m_file.Truncate(); }
  std::error_code Write(const char* data, std::size_t size) override { return m_file.Write(data, size); }
  std::error_code Finish() override { return m_file.Close(); }

 private:
  platform::FileWriter& m_file;
};

}  // namespace vlk
