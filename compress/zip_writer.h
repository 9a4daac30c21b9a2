// A zip archive written front to back into a byte sink, as a pipe takes it:
// each entry deflated (local header, data, data descriptor), then the central
// directory; Zip64 where an entry or the archive passes 4 GiB. Every entry
// has the same fixed date, so an archive depends on its content alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "compress/deflate.h"
#include "conversion/byte_stream.h"

namespace vlk::compress {

// The category of the zip writer's own errors (zlib's statuses).
const std::error_category& ZipCategory() noexcept;

// Writes one archive into a sink (which it never starts or finishes).
class ZipWriter {
 public:
  // Writes into out, which must outlive this.
  explicit ZipWriter(ByteSink& out);

  // Starts an entry named name (UTF-8, '/' between folders); ends any entry still open.
  std::error_code Begin(std::string_view name);
  // Adds size bytes to the open entry.
  std::error_code Put(const void* data, std::size_t size);
  // Ends the open entry.
  std::error_code End();
  // Starts an entry whose data comes deflated already (raw deflate), ending any entry still open.
  std::error_code BeginDeflated(std::string_view name);
  // Adds size bytes of deflated data to it.
  std::error_code PutDeflated(const void* data, std::size_t size);
  // Ends it: crc and size are those of the data before deflating.
  std::error_code EndDeflated(std::uint32_t crc, std::uint64_t size);
  // Ends any entry still open and writes the central directory: the archive is complete.
  std::error_code Finish();

  // Bytes written into the sink so far.
  std::uint64_t Written() const noexcept { return m_offset; }
  // The first error; nothing more is written after it.
  const std::error_code& Error() const noexcept { return m_error; }

 private:
  struct Entry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint64_t packed = 0;    // compressed bytes
    std::uint64_t size = 0;      // bytes before compressing
    std::uint64_t offset = 0;    // of its local header
  };

  std::error_code Emit(const void* data, std::size_t size);
  std::error_code WriteLocalHeader(std::string_view name);
  std::error_code WriteDescriptor();
  std::error_code EmitPacked(bool all);
  std::error_code Fail(std::error_code ec);

  ByteSink& m_out;
  std::vector<Entry> m_entries;
  bool m_open = false;      // an entry this writer deflates
  bool m_deflatedOpen = false;  // an entry that comes deflated
  std::unique_ptr<Deflater> m_deflater;
  std::vector<unsigned char> m_packed;  // deflated bytes not yet written
  std::uint64_t m_offset = 0;
  std::error_code m_error;
};

}  // namespace vlk::compress
