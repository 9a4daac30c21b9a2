// The file layer: the few file operations a conversion needs, the same on every
// platform. Back ends live in Unix/file.inc and Windows/file.inc; errors of the
// operating system come out as std::error_code and nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

namespace vlk::platform {

// The native handle of an open file (a descriptor on POSIX, a HANDLE on Windows).
#if defined(_WIN32)
using NativeHandle = void*;
#else
using NativeHandle = int;
#endif

// An open file, owned: move-only, buffered both ways, closed by the destructor.
//
// Files opened by path are held "without sharing": an exclusive lock that any
// other opener (this process or another) fails to get, taken before anything in
// the file changes. Standard input and output are neither locked nor closed.
class File {
 public:
  // Default size of the read and of the write buffer.
  static constexpr std::size_t kDefaultBufferSize = 256 * 1024;

  // A closed file.
  File() noexcept = default;
  // Takes over the other file; the other is left closed.
  File(File&& other) noexcept;
  // Closes this file, then takes over the other one.
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  // Flushes and closes; errors are lost here, so call Close() to see them.
  ~File();

  // Opens an existing file for reading, without sharing. A directory fails (EISDIR).
  static File OpenForReading(const std::string& path, std::error_code& ec,
                             std::size_t bufferSize = kDefaultBufferSize);
  // Opens or creates a file for writing, without sharing; its content stays until Truncate().
  static File CreateForWriting(const std::string& path, std::error_code& ec,
                               std::size_t bufferSize = kDefaultBufferSize);
  // The process's standard input, for reading.
  static File StandardInput(std::size_t bufferSize = kDefaultBufferSize);
  // The process's standard output, for writing.
  static File StandardOutput(std::size_t bufferSize = kDefaultBufferSize);

  // True while the file is open.
  bool IsOpen() const noexcept;
  // True when the file is a regular file (not a device, pipe or terminal).
  bool IsRegular() const noexcept { return m_regular; }
  // True when both files are the same file on disk (also through links).
  bool IsSameFile(const File& other) const noexcept;
  // True when path names this very file on disk (links followed); false if it does not exist.
  bool IsSameFile(const std::string& path) const noexcept;
  // Size in bytes of a regular file; empty for devices and pipes.
  std::optional<std::uint64_t> Size() const noexcept;
  // The native handle, for the odd query the layer does not wrap.
  NativeHandle Native() const noexcept { return m_handle; }

  // Empties a regular file opened by path; does nothing to devices, pipes and standard streams.
  std::error_code Truncate() noexcept;
  // Reads up to size bytes; fewer only at the end of the file or on an error (ec set).
  std::size_t Read(void* data, std::size_t size, std::error_code& ec) noexcept;
  // Reads up to size bytes at offset, bypassing the read position (regular files only).
  std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size,
                     std::error_code& ec) noexcept;
  // Writes all size bytes (through the buffer); short writes and interruptions are retried.
  std::error_code Write(const void* data, std::size_t size) noexcept;
  // Hands the buffered bytes to the operating system.
  std::error_code Flush() noexcept;
  // Flushes and closes; reports the first failure of either. Closing twice is harmless.
  std::error_code Close() noexcept;

 private:
  File(NativeHandle handle, bool owned, bool writing, std::size_t bufferSize) noexcept;
  void Reset() noexcept;
  std::error_code WriteDirect(const char* data, std::size_t size) noexcept;
  std::size_t ReadDirect(char* data, std::size_t size, std::error_code& ec) noexcept;

#if defined(_WIN32)
  NativeHandle m_handle = nullptr;
#else
  NativeHandle m_handle = -1;
#endif
  bool m_owned = false;    // closed by us (standard streams are not)
  bool m_writing = false;  // the buffer holds pending output, not read-ahead
  bool m_regular = false;
  char* m_buffer = nullptr;
  std::size_t m_bufferSize = 0;
  std::size_t m_begin = 0;  // read: next unread byte
  std::size_t m_end = 0;    // read: end of the bytes read ahead; write: end of pending bytes
  bool m_eof = false;
};

// Failures the layer reports beside those of the operating system.
enum class FileErrc {
  InUse = 1,  // another opener holds the file
};

// Makes FileErrc values into error codes of the layer's own category.
std::error_code make_error_code(FileErrc e) noexcept;

// What a fault hook makes of one call to the operating system.
struct IoFault {
  int error = 0;                         // fail the call with this errno value, when not 0
  std::optional<std::size_t> limit;      // else move at most this many bytes
};

// The three calls a fault hook can see.
enum class IoCall { Read, Write, Close };

// A test seam: when set, asked before every read, write and close the layer makes.
class IoFaultHook {
 public:
  virtual ~IoFaultHook() = default;
  // Returns the fault to inject into this call, or nothing to let it pass.
  virtual std::optional<IoFault> Before(IoCall call, std::size_t size) = 0;
};

// Installs the hook (nullptr removes it); returns the previous one. Not thread-safe.
IoFaultHook* SetIoFaultHook(IoFaultHook* hook) noexcept;

// Blocks asynchronous signals in the calling thread, so that they interrupt the
// thread that started the work (a helper thread calls this first).
void KeepSignalsOffThisThread() noexcept;

// The text of an error for a person: the system's own wording.
std::string ErrorText(const std::error_code& ec);

}  // namespace vlk::platform

template <>
struct std::is_error_code_enum<vlk::platform::FileErrc> : std::true_type {};
