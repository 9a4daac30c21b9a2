// The portable half of the file layer: buffering, moves and the fault seam.
// The calls to the operating system are in the back end included below.
#include "platform/file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace vlk::platform {
namespace {

IoFaultHook* g_faultHook = nullptr;

// Asks the hook, if any, what to make of the next call.
std::optional<IoFault> AskHook(IoCall call, std::size_t size) noexcept {
  return g_faultHook ? g_faultHook->Before(call, size) : std::nullopt;
}

}  // namespace

IoFaultHook* SetIoFaultHook(IoFaultHook* hook) noexcept {
  return std::exchange(g_faultHook, hook);
}

namespace {

class FileCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "vlk.file"; }
  std::string message(int value) const override {
    switch (static_cast<FileErrc>(value)) {
      case FileErrc::InUse:
        return "The file is in use by another program";
    }
    return "Unknown file error";
  }
};

}  // namespace

std::error_code make_error_code(FileErrc e) noexcept {
  static const FileCategory category;
  return {static_cast<int>(e), category};
}

std::string ErrorText(const std::error_code& ec) { return ec.message(); }

}  // namespace vlk::platform

#if defined(_WIN32)
#include "Windows/file.inc"
#else
#include "Unix/file.inc"
#endif

namespace vlk::platform {

File::File(NativeHandle handle, bool owned, bool writing, std::size_t bufferSize) noexcept
    : m_handle(handle), m_owned(owned), m_writing(writing), m_bufferSize(std::max<std::size_t>(bufferSize, 1)) {
  m_buffer = new (std::nothrow) char[m_bufferSize];
  if (!m_buffer) m_bufferSize = 0;
  m_regular = QueryRegular(m_handle);
}

File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Reset();
    m_handle = std::exchange(other.m_handle, kNoHandle);
    m_owned = std::exchange(other.m_owned, false);
    m_writing = std::exchange(other.m_writing, false);
    m_regular = std::exchange(other.m_regular, false);
    m_buffer = std::exchange(other.m_buffer, nullptr);
    m_bufferSize = std::exchange(other.m_bufferSize, 0);
    m_begin = std::exchange(other.m_begin, 0);
    m_end = std::exchange(other.m_end, 0);
    m_eof = std::exchange(other.m_eof, false);
  }
  return *this;
}

File::~File() { Reset(); }

void File::Reset() noexcept {
  (void)Close();
  delete[] m_buffer;
  m_buffer = nullptr;
  m_bufferSize = 0;
}

bool File::IsOpen() const noexcept { return m_handle != kNoHandle; }

std::size_t File::Read(void* data, std::size_t size, std::error_code& ec) noexcept {
  ec.clear();
  char* out = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    if (m_begin < m_end) {
      const std::size_t n = std::min(m_end - m_begin, size - done);
      std::memcpy(out + done, m_buffer + m_begin, n);
      m_begin += n;
      done += n;
      continue;
    }
    if (m_eof || !IsOpen()) break;
    if (!m_buffer) {
      ec = std::make_error_code(std::errc::not_enough_memory);
      break;
    }
    // A large request goes straight to the caller's memory: no point copying it twice.
    const bool direct = size - done >= m_bufferSize;
    char* target = direct ? out + done : m_buffer;
    const std::size_t got = ReadDirect(target, direct ? size - done : m_bufferSize, ec);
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

std::error_code File::Write(const void* data, std::size_t size) noexcept {
  if (!IsOpen()) return std::make_error_code(std::errc::bad_file_descriptor);
  if (!m_buffer) return std::make_error_code(std::errc::not_enough_memory);
  if (size == 0) return {};  // data may be null then, and memcpy must not see a null pointer
  const char* in = static_cast<const char*>(data);
  if (size <= m_bufferSize - m_end) {
    std::memcpy(m_buffer + m_end, in, size);
    m_end += size;
    return {};
  }
  if (auto ec = Flush()) return ec;
  if (size >= m_bufferSize) return WriteDirect(in, size);
  std::memcpy(m_buffer, in, size);
  m_end = size;
  return {};
}

std::error_code File::Flush() noexcept {
  if (!m_writing || m_end == 0) return {};
  // Pending bytes are dropped even when the write fails: retrying them later
  // would only repeat the failure and write them out of order.
  const std::size_t pending = std::exchange(m_end, 0);
  return WriteDirect(m_buffer, pending);
}

std::error_code File::Close() noexcept {
  if (!IsOpen()) return {};
  std::error_code ec = Flush();
  if (m_owned) {
    std::error_code closeError = CloseNative(m_handle);
    if (!ec) ec = closeError;
  }
  m_handle = kNoHandle;
  m_owned = false;
  m_begin = m_end = 0;
  return ec;
}

}  // namespace vlk::platform
