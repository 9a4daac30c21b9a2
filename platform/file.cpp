// The portable half of the file layer: buffering, moves and the fault seam.
// The calls to the operating system are in the back end included below.
#include "platform/file.h"

#include "platform/detail/backend.h"
#include "platform/text.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <utility>

namespace vlk::platform {
namespace {

// Null when no hook is installed. The pointer is not owned, so a hook must outlive its
// installation.
IoFaultHook* g_faultHook = nullptr;

class FileCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "vlk.file"; }
  // Any int can arrive here, so a value outside the enumeration leaves the switch and gets the
  // general text.
  std::string message(int value) const override {
    switch (static_cast<FileErrc>(value)) {
      case FileErrc::InUse:
        return "The file is in use by another program";
    }
    return "Unknown file error";
  }
};

}  // namespace

namespace detail {

std::optional<IoFault> AskHook(IoCall call, std::size_t size) noexcept {
  return g_faultHook ? g_faultHook->Before(call, size) : std::nullopt;
}

std::error_code Canceled() noexcept { return std::make_error_code(std::errc::operation_canceled); }

bool MeansNoLocks(int err) noexcept {
#if defined(ENOTSUP) && ENOTSUP != EOPNOTSUPP
  // Tested only where the two macros differ. Where they are equal, as on Linux, the return below
  // covers both.
  if (err == ENOTSUP) return true;
#endif
  return err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS;
}

}  // namespace detail

IoFaultHook* SetIoFaultHook(IoFaultHook* hook) noexcept {
  // Hands back the former hook, so that a caller can reinstall it afterwards.
  return std::exchange(g_faultHook, hook);
}

std::error_code make_error_code(FileErrc e) noexcept {
  // Error codes compare their categories by address, so one object has to serve all of them. As a
  // function's static it is also ready when another file's initialiser asks first.
  static const FileCategory category;
  return {static_cast<int>(e), category};
}

std::string ErrorText(const std::error_code& ec) {
  // Windows' C library has no text of its own for ECANCELED ("Unknown error").
  if (ec == std::errc::operation_canceled) return "Operation canceled";
  return ec.message();
}

}  // namespace vlk::platform

#if defined(_WIN32)
#include "platform/Windows/file.inc"
#else
#include "platform/Unix/file.inc"
#endif

namespace vlk::platform {
namespace detail {

FileHandle::FileHandle(NativeHandle handle, bool owned) noexcept
    : m_handle(handle), m_owned(owned), m_regular(QueryRegular(handle)) {}

// The assignment starts by closing this object, so the members must already describe a closed
// handle through their default initialisers.
FileHandle::FileHandle(FileHandle&& other) noexcept { *this = std::move(other); }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    (void)Close();
    // The source is left with no handle and no ownership, so its destructor closes nothing and the
    // handle is closed once.
    m_handle = std::exchange(other.m_handle, NoHandle());
    m_owned = std::exchange(other.m_owned, false);
    m_regular = std::exchange(other.m_regular, false);
  }
  return *this;
}

FileHandle::~FileHandle() { (void)Close(); }

bool FileHandle::IsOpen() const noexcept { return m_handle != NoHandle(); }

std::error_code FileHandle::Close() noexcept {
  if (!IsOpen()) return {};
  std::error_code ec;
  // A borrowed handle, such as a standard stream, is only forgotten and stays open for the rest of
  // the process.
  if (m_owned) ec = CloseNative(m_handle);
  // Forgotten even when closing failed: a second Close() then does nothing, rather than closing a
  // handle value the system may have given out again.
  m_handle = NoHandle();
  m_owned = false;
  return ec;
}

// A failed allocation does not throw but leaves null data and size 0, which the reader and the
// writer report as not_enough_memory on use. A size of 0 becomes 1, so the buffer can hold
// something. m_size is computed from m_data, which must therefore be declared before it.
Buffer::Buffer(std::size_t size) noexcept
    : m_data(new (std::nothrow) char[std::max<std::size_t>(size, 1)]),
      m_size(m_data ? std::max<std::size_t>(size, 1) : 0) {}

Buffer::Buffer(Buffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
  if (this != &other) {
    delete[] m_data;
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
  }
  return *this;
}

Buffer::~Buffer() { delete[] m_data; }

}  // namespace detail

// --- FileReader -------------------------------------------------------------

FileReader::FileReader(NativeHandle handle, bool owned, std::size_t bufferSize) noexcept
    : m_handle(handle, owned), m_buffer(bufferSize) {
  if (m_handle.IsOpen() && !m_handle.IsRegular()) detail::WidenPipe(m_handle.Get(), kPipeSize);
}

FileReader FileReader::Open(const std::string& path, std::error_code& ec, std::size_t bufferSize) {
  const detail::OpenedNative opened = detail::OpenNative(path, detail::OpenMode::Read, ec);
  // On failure the caller gets a closed reader, and ec tells why.
  if (ec) return FileReader();
  FileReader reader(opened.handle, true, bufferSize);
  reader.m_lockUnsupported = opened.lockUnsupported;
  return reader;
}

FileReader FileReader::OpenUnlocked(const std::string& path, std::error_code& ec, std::size_t bufferSize) {
  const detail::OpenedNative opened = detail::OpenNative(path, detail::OpenMode::ReadUnlocked, ec);
  if (ec) return FileReader();
  return FileReader(opened.handle, true, bufferSize);
}

FileReader FileReader::StandardInput(std::size_t bufferSize) {
  FileReader reader(detail::StandardNative(false), false, bufferSize);
  // A file given on standard input may have been read part way already (by
  // the shell or an earlier program): it starts where it stands.
  reader.m_origin = detail::QueryPosition(reader.m_handle.Get());
  return reader;
}

std::optional<std::uint64_t> FileReader::Size() const noexcept {
  const std::optional<std::uint64_t> size = IsOpen() ? detail::QuerySize(m_handle.Get()) : std::nullopt;
  if (!size) return size;
  // Counts from where reading began: a file of 1000 bytes taken over at 200 has size 800. A
  // position past the end gives 0 instead of wrapping round.
  return *size > m_origin ? *size - m_origin : 0;
}

bool FileReader::IsSameFile(const std::string& path) const noexcept {
  return IsOpen() && detail::SameFileAsPath(m_handle.Get(), path);
}

bool FileReader::IsSameFile(const FileReader& other) const noexcept {
  return IsOpen() && other.IsOpen() && detail::SameFileNative(m_handle.Get(), other.m_handle.Get());
}

// Loops until size bytes are there, the input ends or a read fails, so a short count without an
// error means the end; SweepReader::Refill() depends on this. After a failure the count still
// covers the bytes delivered before it, so callers must look at both results.
std::size_t FileReader::Read(void* data, std::size_t size, std::error_code& ec) noexcept {
  ec.clear();
  char* out = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    if (m_begin < m_end) {
      const std::size_t n = std::min(m_end - m_begin, size - done);
      std::memcpy(out + done, m_buffer.Data() + m_begin, n);
      m_begin += n;
      done += n;
      continue;
    }
    // The end is remembered, and the source is not asked again even if it has grown since. A
    // closed reader looks like an ended input here, whereas ReadAt() reports an error for it.
    if (m_eof || !IsOpen()) break;
    if (!m_buffer.Data()) {
      ec = std::make_error_code(std::errc::not_enough_memory);
      break;
    }
    // A large request goes straight to the caller's memory: no point copying it twice.
    const bool direct = size - done >= m_buffer.Size();
    // The buffer is empty at this point, so bytes read straight into the caller's memory cannot
    // overtake buffered ones. The choice is made anew each turn: with a 256 KiB buffer, a 300 KiB
    // request that first gets 64 KiB directly fetches the other 236 KiB through the buffer.
    char* target = direct ? out + done : m_buffer.Data();
    const std::size_t got =
        detail::ReadNative(m_handle.Get(), target, direct ? size - done : m_buffer.Size(), ec);
    // m_eof stays false, so a later Read() tries the source again.
    if (ec) break;
    if (got == 0) {
      m_eof = true;
      break;
    }
    if (direct) {
      done += got;
    } else {
      m_begin = 0;
      m_end = got;
    }
  }
  return done;
}

std::size_t FileReader::ReadAt(std::uint64_t offset, void* data, std::size_t size,
                               std::error_code& ec) noexcept {
  ec.clear();
  if (!IsOpen()) {
    ec = std::make_error_code(std::errc::bad_file_descriptor);
    return 0;
  }
  // A pass of positioned reads, however long, ends at a stop request as a stream's reads do.
  if (StopSignal() != 0) {
    ec = detail::Canceled();
    return 0;
  }
  // A test's faults reach positioned reads as they reach Read(); a limit only
  // splits the read, as fewer bytes would mean the end here.
  char* out = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    std::size_t ask = size - done;
    if (auto fault = detail::AskHook(IoCall::Read, ask)) {
      if (fault->error) {
        ec = {fault->error, std::generic_category()};
        return done;
      }
      if (fault->limit) ask = std::min(ask, std::max<std::size_t>(*fault->limit, 1));
    }
    const std::size_t got = detail::ReadAtNative(m_handle.Get(), m_origin + offset + done, out + done, ask, ec);
    done += got;
    if (ec || got < ask) break;
  }
  return done;
}

std::error_code FileReader::Close() noexcept {
  // Without this, Read() would go on serving buffered bytes after the close.
  m_begin = m_end = 0;
  return m_handle.Close();
}

// --- FileWriter -------------------------------------------------------------

FileWriter::FileWriter(NativeHandle handle, bool owned, std::size_t bufferSize) noexcept
    : m_handle(handle, owned), m_buffer(bufferSize) {
  if (m_handle.IsOpen() && !m_handle.IsRegular()) detail::WidenPipe(m_handle.Get(), kPipeSize);
}

FileWriter FileWriter::Create(const std::string& path, std::error_code& ec, std::size_t bufferSize) {
  const detail::OpenedNative opened = detail::OpenNative(path, detail::OpenMode::Write, ec);
  if (ec) return FileWriter();
  FileWriter writer(opened.handle, true, bufferSize);
  // Discard() needs this and m_path: it removes only a file that this call brought into being,
  // never one that was there before.
  writer.m_new = opened.created;
  writer.m_lockUnsupported = opened.lockUnsupported;
  writer.m_path = path;
  return writer;
}

FileWriter FileWriter::StandardOutput(std::size_t bufferSize) {
  // What the null device standing in for a closed output swallows would be a loss reported as success.
  if (detail::ClosedAtStart(StandardStream::Output)) return FileWriter();
  return FileWriter(detail::StandardNative(true), false, bufferSize);
}

FileWriter FileWriter::Stream(NativeHandle handle, std::size_t bufferSize) {
  return FileWriter(handle, false, bufferSize);
}

FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
  if (this != &other) {
    (void)Close();
    m_handle = std::move(other.m_handle);
    m_buffer = std::move(other.m_buffer);
    m_end = std::exchange(other.m_end, 0);
    m_new = std::exchange(other.m_new, false);
    m_lockUnsupported = std::exchange(other.m_lockUnsupported, false);
    m_sync = std::exchange(other.m_sync, false);
    m_insideLine = std::exchange(other.m_insideLine, false);
    m_path = std::move(other.m_path);
  }
  return *this;
}

// Pending bytes are written out, but an error in doing so is lost here. Call Close() first to
// learn of it, or Discard() to give the output up.
FileWriter::~FileWriter() { (void)Close(); }

bool FileWriter::IsSameFile(const FileReader& input) const noexcept {
  return IsOpen() && input.IsOpen() && detail::SameFileNative(m_handle.Get(), input.m_handle.Get());
}

bool FileWriter::IsSameFile(const std::string& path) const noexcept {
  return IsOpen() && detail::SameFileAsPath(m_handle.Get(), path);
}

bool FileWriter::IsStandardErrorTerminal() const noexcept {
  return IsOpen() && detail::SameTerminalAsStandardError(m_handle.Get());
}

std::error_code FileWriter::Truncate() noexcept {
  if (!IsOpen()) return std::make_error_code(std::errc::bad_file_descriptor);
  if (!IsRegular() || !m_handle.IsOwned()) return {};  // the shell has chosen what a redirection keeps
  // Pending bytes belong to the content being thrown away; kept, they would turn up in the emptied
  // file.
  m_end = 0;
  return detail::TruncateNative(m_handle.Get());
}

std::error_code FileWriter::Write(const void* data, std::size_t size) noexcept {
  if (!IsOpen()) return std::make_error_code(std::errc::bad_file_descriptor);
  if (!m_buffer.Data()) return std::make_error_code(std::errc::not_enough_memory);
  if (size == 0) return {};  // data may be null then, and memcpy must not see a null pointer
  const char* in = static_cast<const char*>(data);
  if (size <= m_buffer.Size() - m_end) {
    std::memcpy(m_buffer.Data() + m_end, in, size);
    m_end += size;
    return {};
  }
  if (auto ec = Flush()) return ec;
  if (size >= m_buffer.Size()) return Hand(in, size);
  std::memcpy(m_buffer.Data(), in, size);
  m_end = size;
  return {};
}

std::error_code FileWriter::Flush() noexcept {
  if (m_end == 0 || !IsOpen()) return {};
  // Pending bytes are dropped even when the write fails: retrying them later
  // would only repeat the failure and write them out of order.
  const std::size_t pending = std::exchange(m_end, 0);
  return Hand(m_buffer.Data(), pending);
}

std::error_code FileWriter::Hand(const char* data, std::size_t size) noexcept {
  // After a stop a pipe whose last line is whole gets no more: its reader may be gone with the stop.
  if (StopRequested() && !IsRegular() && !m_insideLine) return detail::Canceled();
  std::size_t written = 0;
  const std::error_code ec = detail::WriteNative(m_handle.Get(), data, size, written);
  if (written > 0) m_insideLine = data[written - 1] != '\n';
  return ec;
}

std::error_code FileWriter::Close() noexcept {
  if (!IsOpen()) return {};
  std::error_code ec = Flush();
  // The close of a file on disk says nothing of a write the disk could not take later on.
  if (!ec && m_sync && IsRegular()) ec = detail::SyncNative(m_handle.Get());
  std::error_code closeError = m_handle.Close();
  if (!ec) ec = closeError;
  m_end = 0;
  return ec;
}

std::error_code FileWriter::Discard() noexcept {
  if (!IsOpen()) return {};
  m_end = 0;
  // Removed while the lock is still ours, so no other conversion has begun writing it.
  std::error_code ec;
  // Removal needs the open handle to check that the path still names this file, so it comes before
  // the close.
  if (m_new && m_handle.IsOwned()) ec = detail::RemoveNative(m_handle.Get(), m_path);
  const std::error_code closeError = m_handle.Close();
  m_new = false;
  return ec ? ec : closeError;
}

// --- TempFile ---------------------------------------------------------------

namespace {

// A file name cut to at most 200 bytes, at a character's start: the temporary
// name adds some, and a name may have at most 255.
std::string ShortenedName(std::string name) {
  // With two dots, the eight-character suffix and ".tmp" the longest result is 214 bytes.
  constexpr std::size_t kLongest = 200;
  if (name.size() <= kLongest) return name;
  // name[end] is the first byte dropped. If a two-byte character sits at 199 and 200, byte 200 is
  // a continuation, so end steps back to 199 and the whole character goes.
  std::size_t end = kLongest;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;  // a UTF-8 continuation
  name.resize(end);
  return name;
}

// Eight letters and digits that differ from run to run and from call to call.
std::string RandomSuffix() {
  static std::uint64_t state = [] {
    std::uint64_t seed = static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    try {
      // Two draws fill the upper and lower halves. If either throws, the seed keeps its clock
      // value.
      seed ^= (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    } catch (...) {
      // No source of randomness: the clock and the retries on a clash will do.
    }
    return seed;
  }();
  // splitmix64: cheap, and every call gives a new value.
  std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  z ^= z >> 31;
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix(8, '0');
  // Takes base-36 digits from the low end: 37 would give "11000000". There are 36^8 suffixes,
  // about 2.8 trillion, so two values of z can still share one, and CreateBeside() has to cope
  // with a clash.
  for (char& c : suffix) {
    c = kDigits[z % 36];
    z /= 36;
  }
  return suffix;
}

}  // namespace

TempFile TempFile::CreateBeside(const std::string& target, std::error_code& ec, std::size_t bufferSize) {
  ec.clear();
  TempFile temp;
  // Links are followed first, so that Keep() replaces the file a link leads to and not the link
  // itself, and the temporary file lies in that file's own folder.
  const std::string final = detail::FinalPathNative(target, ec);
  if (ec) return temp;
  const std::size_t nameStart = detail::FileNameStart(final);
  // No name follows the last separator: "out/" is reported as a directory, an empty path as a
  // missing file.
  if (nameStart == final.size()) {
    ec = std::make_error_code(final.empty() ? std::errc::no_such_file_or_directory : std::errc::is_a_directory);
    return temp;
  }
  // Refused now as the file itself would be, not found out by replacing it.
  if ((ec = detail::CheckReplaceableNative(final))) return temp;
  // For "out/run.csv" the names look like "out/.run.csv.k3x9q0ab.tmp".
  const std::string stem = final.substr(0, nameStart) + "." + ShortenedName(final.substr(nameStart)) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = stem + RandomSuffix() + ".tmp";
    const detail::OpenedNative opened = detail::OpenNative(path, detail::OpenMode::CreateNew, ec);
    // Only a name clash is worth another suffix; any other error ends the search.
    if (ec == std::errc::file_exists) continue;
    if (ec) return temp;
    temp.m_writer = FileWriter(opened.handle, true, bufferSize);
    // Makes Discard() on the writer remove the file.
    temp.m_writer.m_new = true;
    temp.m_writer.m_lockUnsupported = opened.lockUnsupported;
    temp.m_writer.m_path = path;
    temp.m_path = std::move(path);
    temp.m_removalSlot = detail::RegisterTempPath(temp.m_path);
    return temp;
  }
  // Every attempt clashed: ec still holds file_exists, and the returned object has no file.
  return temp;
}

TempFile::TempFile(TempFile&& other) noexcept
    : m_writer(std::move(other.m_writer)),
      m_path(std::move(other.m_path)),
      m_removalSlot(std::exchange(other.m_removalSlot, -1)) {
  // A moved-from string may keep its text, and a path left here would make the other object's
  // destructor remove the file.
  other.m_path.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    (void)Discard();
    m_writer = std::move(other.m_writer);
    m_path = std::move(other.m_path);
    other.m_path.clear();
    m_removalSlot = std::exchange(other.m_removalSlot, -1);
  }
  return *this;
}

// Unless Keep() has run, the file is removed, so an early return leaves nothing behind.
TempFile::~TempFile() { (void)Discard(); }

// Leaves the file itself alone. The empty path marks the object as done: Discard() then does
// nothing and Keep() refuses.
void TempFile::Forget() noexcept {
  detail::UnregisterTempPath(std::exchange(m_removalSlot, -1));
  m_path.clear();
}

std::error_code TempFile::Keep(const std::string& target) noexcept {
  if (m_path.empty() || !m_writer.IsOpen()) return std::make_error_code(std::errc::bad_file_descriptor);
  std::error_code ec;
  const std::string final = detail::FinalPathNative(target, ec);
  if (!ec) ec = m_writer.Flush();
  if (!ec) ec = detail::AdoptAttributesNative(m_writer.m_handle.Get(), final);
  if (ec) {
    (void)Discard();
    return ec;
  }
  const bool sync = m_writer.m_sync;
  ec = m_writer.Close();
  if (!ec) ec = detail::ReplaceNative(m_path, final);
  if (ec) (void)detail::RemovePathNative(m_path);
  Forget();
  // The new name, too, must reach the disk, or the old file may be back after a crash.
  if (!ec && sync) ec = detail::SyncFolderNative(final);
  return ec;
}

std::error_code TempFile::Discard() noexcept {
  if (m_path.empty()) return {};
  const std::error_code ec = m_writer.IsOpen() ? m_writer.Discard() : detail::RemovePathNative(m_path);
  Forget();
  return ec;
}

std::optional<NativeHandle> StreamNamedBy(const std::string& path, std::error_code& ec) noexcept {
  ec.clear();
  bool closed = false;
  const std::optional<NativeHandle> stream = detail::StreamNamedByNative(path, closed);
  if (closed) ec = std::make_error_code(std::errc::bad_file_descriptor);
  return stream;
}

NativeHandle StandardOutputHandle() noexcept { return detail::StandardNative(true); }

std::error_code ReplaceFile(const std::string& from, const std::string& to) noexcept {
  return detail::ReplaceNative(from, to);
}

bool CanReplaceOpenFile() noexcept { return detail::kReplacesOpenFiles; }

// --- Paths ------------------------------------------------------------------

std::optional<std::uint64_t> RegularFileSize(const std::string& path) noexcept {
  return detail::PathSize(path);
}

std::optional<std::string> ReadFileStart(const std::string& path, std::size_t size) {
  std::string bytes(size, '\0');
  const std::optional<std::size_t> got = detail::ReadStartNative(path, bytes.data(), size);
  // An empty file gives an empty string; only a file that could not be read gives nullopt.
  if (!got) return std::nullopt;
  bytes.resize(*got);
  return bytes;
}

std::string FileIdentity(const std::string& path) {
  // A dangling link is known by the name it would create: the end of its chain.
  std::error_code ec;
  std::string final = detail::FinalPathNative(path, ec);
  if (ec || final.empty()) final = path;
  std::string resolved = final;
  const auto absolute = std::filesystem::absolute(PathFromUtf8(final), ec);
  if (!ec) {
    const auto canonical = std::filesystem::weakly_canonical(absolute, ec);
    resolved = Utf8FromPath(ec ? absolute.lexically_normal() : canonical);
  }
  return detail::IdentityKey(path, resolved);
}

}  // namespace vlk::platform
