// Raw deflate streams (no zlib or gzip wrapper) at zlib's fastest level and
// the checksums beside them: what the PNG's image data and a zip's entries are
// both made with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct z_stream_s;

namespace vlk::compress {

// How a piece of input ends the data deflated so far.
enum class Flush {
  None,    // more follows; the output may lag behind the input
  Sync,    // all output so far, ending on a byte boundary in a block that is not the last
  Finish,  // the last block: the stream is complete
};

// One raw deflate stream at the fastest level (a third of the time of the
// default level for a sixth more bytes, on noisy spectra).
class Deflater {
 public:
  // Starts a stream; Status() says whether zlib could. longMatches lets a
  // match run on to 32 bytes before it is taken, where the fastest level
  // stops at 8: a sixth fewer bytes of XML's tags at the same speed.
  explicit Deflater(bool longMatches = false) noexcept;
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Z_OK, or the zlib status that ended the stream.
  int Status() const noexcept { return m_status; }
  // Deflates the data that follows as if data (its last 32 KiB) had come before it.
  int SetDictionary(const unsigned char* data, std::size_t size) noexcept;
  // Deflates size bytes, appending the output to out (grown as needed);
  // Z_OK, Z_MEM_ERROR when out cannot grow, or zlib's error.
  int Put(const unsigned char* data, std::size_t size, Flush flush, std::vector<unsigned char>& out) noexcept;

 private:
  std::unique_ptr<z_stream_s> m_stream;
  int m_status;
};

// CRC-32 (of zip) of size bytes, continuing crc (0 to start).
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) noexcept;
// Adler-32 (of zlib) of size bytes, continuing adler (1 to start).
std::uint32_t Adler32(std::uint32_t adler, const void* data, std::size_t size) noexcept;
// The Adler-32 of two runs of bytes one after the other, the second secondSize bytes long.
std::uint32_t Adler32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize) noexcept;
// zlib's words for one of its statuses.
const char* ZlibStatusText(int status) noexcept;

}  // namespace vlk::compress
