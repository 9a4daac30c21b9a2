#include "compress/deflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace vlk::compress {

Deflater::Deflater(bool longMatches) noexcept : m_stream(new (std::nothrow) z_stream_s{}), m_status(Z_MEM_ERROR) {
  if (m_stream) m_status = deflateInit2(m_stream.get(), 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The fastest level's own figures (good 4, lazy 4, chain 4) but for the length of a match that is taken at once.
  if (m_status == Z_OK && longMatches) m_status = deflateTune(m_stream.get(), 4, 4, 32, 4);
  if (m_status != Z_OK) m_stream.reset();
}

Deflater::~Deflater() {
  if (m_stream) deflateEnd(m_stream.get());
}

int Deflater::SetDictionary(const unsigned char* data, std::size_t size) noexcept {
  if (m_status != Z_OK) return m_status;
  const std::size_t window = std::size_t{1} << MAX_WBITS;
  const std::size_t skip = size > window ? size - window : 0;
  return m_status = deflateSetDictionary(m_stream.get(), data + skip, static_cast<uInt>(size - skip));
}

int Deflater::Put(const unsigned char* data, std::size_t size, Flush flush, std::vector<unsigned char>& out) noexcept {
  if (m_status != Z_OK) return m_status;
  z_stream& stream = *m_stream;
  constexpr std::size_t kMostIn = std::numeric_limits<uInt>::max();
  const int zflush = flush == Flush::Finish ? Z_FINISH : flush == Flush::Sync ? Z_SYNC_FLUSH : Z_NO_FLUSH;
  std::size_t used = out.size();
  for (;;) {
    const std::size_t piece = std::min(size, kMostIn);
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(piece);
    const int pieceFlush = piece == size ? zflush : Z_NO_FLUSH;
    for (;;) {
      if (out.size() == used) {
        // Room for this piece's output, not for all so far: what resize fills
        // with zeros is paid on every call, and callers put a row at a time.
        // The vector's own growth keeps the reallocations geometric.
        const std::size_t more = std::max<std::size_t>(deflateBound(&stream, static_cast<uLong>(piece)), 4096);
        try {
          out.resize(used + more);
        } catch (const std::bad_alloc&) {
          out.resize(used);
          return m_status = Z_MEM_ERROR;  // as zlib says of its own memory
        }
      }
      stream.next_out = out.data() + used;
      stream.avail_out = static_cast<uInt>(std::min(out.size() - used, kMostIn));
      const uInt room = stream.avail_out;
      const int status = deflate(&stream, pieceFlush);
      used += room - stream.avail_out;
      if (status == Z_STREAM_ERROR) {
        out.resize(used);
        return m_status = status;
      }
      if (pieceFlush == Z_FINISH ? status == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out != 0) break;
    }
    data += piece;
    size -= piece;
    if (size == 0) break;
  }
  out.resize(used);
  return Z_OK;
}

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) noexcept {
  if (size == 0) return crc;  // a null pointer would restart the sum
  return static_cast<std::uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), size));
}

std::uint32_t Adler32(std::uint32_t adler, const void* data, std::size_t size) noexcept {
  if (size == 0) return adler;
  return static_cast<std::uint32_t>(adler32_z(adler, static_cast<const Bytef*>(data), size));
}

std::uint32_t Adler32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize) noexcept {
  return static_cast<std::uint32_t>(adler32_combine(first, second, static_cast<z_off_t>(secondSize)));
}

const char* ZlibStatusText(int status) noexcept { return zError(status); }

}  // namespace vlk::compress
