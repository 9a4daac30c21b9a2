// The two ends of a conversion, as the core sees them: bytes in, bytes out.
// Files, pipes and memory all come in through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <system_error>

namespace vlk {

// Where a recording is read from, front to back.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to size bytes; fewer only at the end of the input or on an error (ec set).
  virtual std::size_t Read(void* data, std::size_t size, std::error_code& ec) = 0;
  // The size the input had when it was opened, when that says where it ends (a regular file).
  virtual std::optional<std::uint64_t> SizeWhenOpened() const { return std::nullopt; }
};

// A recording that can also be read at any offset (a regular file, memory).
class RandomAccessSource {
 public:
  virtual ~RandomAccessSource() = default;
  // Size of the whole input in bytes.
  virtual std::uint64_t Size() const = 0;
  // Reads up to size bytes at offset; fewer only at the end or on an error (ec set).
  virtual std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size,
                             std::error_code& ec) = 0;
};

// Where the CSV goes.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // The header has been accepted: the output may now lose its old content.
  virtual std::error_code Start() = 0;
  // Writes all size bytes.
  virtual std::error_code Write(const char* data, std::size_t size) = 0;
  // Everything is written: flush and close, reporting any failure.
  virtual std::error_code Finish() = 0;
  // True when Write may be called on a thread of the run's own, so that one
  // chunk is written while the next is formatted: never two calls at once,
  // all of them after Start() and before Finish(), which stay on the caller's
  // thread. False for an output whose writes must stay on the caller's thread.
  virtual bool WritesMayRunBehind() const noexcept { return true; }
};

}  // namespace vlk
