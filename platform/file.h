// The file layer: the few file operations the programs need, the same on every
// platform. Back ends live in Unix/file.inc and Windows/file.inc; errors of the
// operating system come out as std::error_code and nothing here throws.
//
// Reading and writing are separate types: a FileReader cannot write and a
// FileWriter cannot read. Both are move-only, buffered and closed by their
// destructor. Files opened by path are locked against writers: a reader takes
// a shared lock (other readers may read along), a writer an exclusive one that
// every other opener, in this process or another, fails to get; the writer's
// lock is taken before anything in the file changes. Where the file system has
// no locks (some network file systems) a file is opened without one and says
// so. Standard streams are neither locked nor closed.
//
// Once a stop is requested (stop_signal.h), a read that would wait, on
// whichever thread, fails with std::errc::operation_canceled instead; a write
// to a file on disk goes on, so what was converted reaches it, and one to a
// pipe waits for its reader a second at most (on POSIX; on Windows not at all).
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

// Default size of a file's buffer.
inline constexpr std::size_t kDefaultBufferSize = 256 * 1024;
// What a pipe a reader or writer is opened on is widened to, where the system allows (Linux).
inline constexpr std::size_t kPipeSize = 1024 * 1024;

namespace detail {

// An open native handle, owned or borrowed (standard streams): unbuffered,
// move-only, closed by the destructor when owned.
class FileHandle {
 public:
  FileHandle() noexcept = default;
  FileHandle(NativeHandle handle, bool owned) noexcept;
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  bool IsOpen() const noexcept;
  bool IsOwned() const noexcept { return m_owned; }
  bool IsRegular() const noexcept { return m_regular; }
  NativeHandle Get() const noexcept { return m_handle; }
  // Closes an owned handle (a borrowed one is only let go); reports the close.
  std::error_code Close() noexcept;

 private:
  NativeHandle m_handle = NoHandle();
  bool m_owned = false;
  bool m_regular = false;

  static constexpr NativeHandle NoHandle() noexcept {
#if defined(_WIN32)
    return nullptr;
#else
    return -1;
#endif
  }
};

// A heap buffer that may fail to be allocated (then its size is 0).
class Buffer {
 public:
  Buffer() noexcept = default;
  explicit Buffer(std::size_t size) noexcept;
  Buffer(Buffer&& other) noexcept;
  Buffer& operator=(Buffer&& other) noexcept;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer();
  char* Data() const noexcept { return m_data; }
  std::size_t Size() const noexcept { return m_size; }

 private:
  char* m_data = nullptr;
  std::size_t m_size = 0;
};

}  // namespace detail

class FileWriter;

// A file open for reading, with a read-ahead buffer.
class FileReader {
 public:
  // A closed reader.
  FileReader() noexcept = default;
  // Opens an existing file with a shared lock. A directory fails (EISDIR).
  static FileReader Open(const std::string& path, std::error_code& ec,
                         std::size_t bufferSize = kDefaultBufferSize);
  // Opens an existing file without any lock, so that a writer may go on writing
  // it (a viewer of a recording in progress). A directory fails (EISDIR).
  static FileReader OpenUnlocked(const std::string& path, std::error_code& ec,
                                 std::size_t bufferSize = kDefaultBufferSize);
  // The process's standard input.
  static FileReader StandardInput(std::size_t bufferSize = kDefaultBufferSize);

  // True while the file is open.
  bool IsOpen() const noexcept { return m_handle.IsOpen(); }
  // True when the file is a regular file (not a device, pipe or terminal).
  bool IsRegular() const noexcept { return m_handle.IsRegular(); }
  // True when the file system had no locks, so the file is open without one.
  bool LockUnsupported() const noexcept { return m_lockUnsupported; }
  // Size in bytes of a regular file (of standard input: from where it stood); empty for devices and pipes.
  std::optional<std::uint64_t> Size() const noexcept;
  // True when path names this very file on disk (links followed); false if it does not exist.
  bool IsSameFile(const std::string& path) const noexcept;
  // True when both are open on this very file.
  bool IsSameFile(const FileReader& other) const noexcept;

  // Reads up to size bytes; fewer only at the end of the file or on an error (ec set).
  std::size_t Read(void* data, std::size_t size, std::error_code& ec) noexcept;
  // Reads up to size bytes at offset (counted as Size() is), bypassing the read position (regular files only).
  // Threads may call it at once, but not beside Read(): Windows moves the read position meanwhile.
  // Once a stop is requested it fails with std::errc::operation_canceled, as Read() does; the fault
  // hook sees it as a Read.
  std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size,
                     std::error_code& ec) noexcept;
  // Closes; closing twice is harmless.
  std::error_code Close() noexcept;

 private:
  friend class FileWriter;
  FileReader(NativeHandle handle, bool owned, std::size_t bufferSize) noexcept;

  detail::FileHandle m_handle;
  detail::Buffer m_buffer;
  std::size_t m_begin = 0;  // next unread byte of the buffer
  std::size_t m_end = 0;    // end of the bytes read ahead
  bool m_eof = false;
  bool m_lockUnsupported = false;
  std::uint64_t m_origin = 0;  // where the file started for this reader (standard input read part way)
};

// A file open for writing, with a write buffer.
class FileWriter {
 public:
  // A closed writer.
  FileWriter() noexcept = default;
  // Opens or creates a file with an exclusive lock; its content stays until Truncate().
  static FileWriter Create(const std::string& path, std::error_code& ec,
                           std::size_t bufferSize = kDefaultBufferSize);
  // The process's standard output; a closed writer (writes fail with EBADF) when it was closed at the start.
  static FileWriter StandardOutput(std::size_t bufferSize = kDefaultBufferSize);
  // A stream StreamNamedBy() gave, borrowed: written as it stands, never truncated nor closed.
  static FileWriter Stream(NativeHandle handle, std::size_t bufferSize = kDefaultBufferSize);
  FileWriter(FileWriter&& other) noexcept = default;
  // Closes this file, then takes over the other one.
  FileWriter& operator=(FileWriter&& other) noexcept;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  // Flushes and closes; errors are lost here, so call Close() to see them.
  ~FileWriter();

  // True while the file is open.
  bool IsOpen() const noexcept { return m_handle.IsOpen(); }
  // True when the file is a regular file (not a device, pipe or terminal).
  bool IsRegular() const noexcept { return m_handle.IsRegular(); }
  // True when Create() made the file: nothing was at its path before.
  bool IsNew() const noexcept { return m_new; }
  // True when the file system had no locks, so the file is open without one.
  bool LockUnsupported() const noexcept { return m_lockUnsupported; }
  // True when this is the terminal standard error shows (text for a person would land amid it).
  bool IsStandardErrorTerminal() const noexcept;
  // True when both are the same file on disk (also through links).
  bool IsSameFile(const FileReader& input) const noexcept;
  // True when path names this very file on disk (links followed); false if it does not exist.
  bool IsSameFile(const std::string& path) const noexcept;

  // Empties a regular file opened by path; does nothing to devices, pipes and standard streams.
  std::error_code Truncate() noexcept;
  // From now on Close() makes sure what was written reached the disk (fsync,
  // FlushFileBuffers) before it closes, and reports what the disk says; for a
  // regular file only (a pipe or device has no disk behind it). Off by default.
  void SyncOnClose(bool on) noexcept { m_sync = on; }
  // Writes all size bytes (through the buffer); short writes and interruptions are retried.
  std::error_code Write(const void* data, std::size_t size) noexcept;
  // Hands the buffered bytes to the operating system.
  std::error_code Flush() noexcept;
  // True when the last byte the system took was not a line end: a write given
  // up after a stop (a reader that did not read for a second) cut a line.
  bool EndsInsideALine() const noexcept { return m_insideLine; }
  // Flushes and closes; reports the first failure of either. Closing twice is harmless.
  std::error_code Close() noexcept;
  // Closes without writing what is pending and, when IsNew() and nothing else
  // has taken its path meanwhile, removes the file again.
  std::error_code Discard() noexcept;

 private:
  friend class TempFile;
  FileWriter(NativeHandle handle, bool owned, std::size_t bufferSize) noexcept;
  std::error_code Hand(const char* data, std::size_t size) noexcept;

  detail::FileHandle m_handle;
  detail::Buffer m_buffer;
  std::size_t m_end = 0;  // end of the pending bytes
  bool m_new = false;
  bool m_lockUnsupported = false;
  bool m_sync = false;    // Close() syncs first
  bool m_insideLine = false;  // the last byte written was no line end
  std::string m_path;     // as opened, for Discard()
};

// A new file beside a target, written whole, then put in the target's place (or removed).
// While one exists, a second stop request, which ends the process at once,
// removes its file first (stop_signal.h).
class TempFile {
 public:
  // Creates a hidden, uniquely named file in the folder of target (links followed: the folder of the link's final target), exclusive, with the lock a FileWriter takes.
  static TempFile CreateBeside(const std::string& target, std::error_code& ec,
                               std::size_t bufferSize = kDefaultBufferSize);
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // Discards the file unless it was kept.
  ~TempFile();

  // Write the content through this.
  FileWriter& Writer() noexcept { return m_writer; }
  // The temporary file's path; empty once kept or discarded.
  const std::string& Path() const noexcept { return m_path; }
  // Flushes and closes, gives the file the permissions (and, where allowed, owner and group) of an existing target (else the default for a new file), then renames it over the target's final path (a symbolic link is kept and its target replaced); on failure the temporary file is removed. A writer told to SyncOnClose() syncs the file before the rename and its folder after it.
  std::error_code Keep(const std::string& target) noexcept;
  // Closes and removes the temporary file.
  std::error_code Discard() noexcept;

 private:
  TempFile() noexcept = default;
  void Forget() noexcept;

  FileWriter m_writer;
  std::string m_path;
  int m_removalSlot = -1;  // its entry among the files a second stop request removes
};

// The stream of this process already open on the file path names, if any:
// standard output or standard error in whatever spelling (the file is
// compared, not the name: "//dev/stdout", a link to the log standard error
// appends to), and on POSIX a descriptor the process was started with named
// as /dev/fd/N or /proc/self/fd/N in any spelling. Such a path is written
// through that stream, as the shell opened it: opened again by name, an
// appended file would be emptied. ec is EBADF when path names a standard
// stream that was closed at the start.
std::optional<NativeHandle> StreamNamedBy(const std::string& path, std::error_code& ec) noexcept;
// The handle of standard output (of the null device standing in when it was closed at the start).
NativeHandle StandardOutputHandle() noexcept;

// Renames from to to, atomically replacing a file already there.
std::error_code ReplaceFile(const std::string& from, const std::string& to) noexcept;
// True where a file this process holds open for writing can be renamed over (POSIX); on Windows its handle must go first.
bool CanReplaceOpenFile() noexcept;

// Size of the regular file at path; empty for devices, pipes, folders and missing files.
std::optional<std::uint64_t> RegularFileSize(const std::string& path) noexcept;
// The first size bytes of the regular file at path (fewer when it is shorter);
// empty for anything else or when it cannot be read. Takes no lock and never
// waits on a FIFO or a device.
std::optional<std::string> ReadFileStart(const std::string& path, std::size_t size);
// A key under which every name of one file meets: two spellings of a path
// ("a.csv", "./a.csv"), symbolic and hard links. An existing file is known by
// its device and file number, a missing one by its absolute, resolved path
// (on Windows with the case folded, as its file names ignore case); a
// dangling link by that of the name at the end of its chain, which writing
// it creates.
std::string FileIdentity(const std::string& path);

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

// The calls a fault hook can see; Lock is the locking of a file opened by path,
// Sync the flushing of a file (or of its folder, once it was renamed) to the disk.
enum class IoCall { Read, Write, Close, Lock, Sync };

// A test seam: when set, asked before every read, write, close and lock the layer makes.
class IoFaultHook {
 public:
  virtual ~IoFaultHook() = default;
  // Returns the fault to inject into this call, or nothing to let it pass.
  virtual std::optional<IoFault> Before(IoCall call, std::size_t size) = 0;
};

// Installs the hook (nullptr removes it); returns the previous one. Not thread-safe.
IoFaultHook* SetIoFaultHook(IoFaultHook* hook) noexcept;

// The text of an error for a person: the system's own wording.
std::string ErrorText(const std::error_code& ec);

}  // namespace vlk::platform

template <>
struct std::is_error_code_enum<vlk::platform::FileErrc> : std::true_type {};
