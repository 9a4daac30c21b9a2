/*
 * Writes a zip archive front to back into a ByteSink without ever seeking. An entry's CRC and
 * sizes are known only after its data, so they follow it in a descriptor and are kept in m_entries
 * for the directory that Finish writes last. Entries are deflated here through Begin, Put and End,
 * or arrive already deflated through BeginDeflated, PutDeflated and EndDeflated. Output passes
 * through Emit, whose m_offset supplies the positions the directory needs. The first failure stays
 * in m_error, and later calls return it without writing.
 */
#include "compress/zip_writer.h"

#include <zlib.h>

#include <limits>

namespace vlk::compress {
namespace {

// Its values are zlib statuses, so that a failed Deflater call can travel as a std::error_code
// beside the sink's own errors.
class ZipErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "vlk.zip"; }
  std::string message(int value) const override { return ZlibStatusText(value); }
};

// Record signatures. Put32 writes the low byte first, so this one appears in the file as 50 4B 03
// 04, "PK" and two more bytes.
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kDataDescriptor = 0x08074b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kZip64End = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kEnd = 0x06054b50;
// Bit 3: sizes and CRC follow the data; bit 11: names are UTF-8.
constexpr std::uint16_t kFlags = (1u << 3) | (1u << 11);
constexpr std::uint16_t kDeflated = 8;
// 1980-01-01 00:00:00, the first moment a zip's DOS date holds.
constexpr std::uint16_t kDosTime = 0;
// Years since 1980 from bit 9, the month from bit 5, the day in the low five bits: 0, 1 and 1 give
// 0x0021.
constexpr std::uint16_t kDosDate = (0u << 9) | (1u << 5) | 1u;
constexpr std::uint16_t kVersion20 = 20;
constexpr std::uint16_t kVersion45 = 45;  // Zip64
// Both the largest 32-bit value and the mark for "see the Zip64 field", so a real value equal to
// it must move to Zip64 too; hence the >= in the tests.
constexpr std::uint32_t kMost32 = 0xFFFFFFFFu;
// Deflated bytes gathered before they are written.
constexpr std::size_t kWriteAt = std::size_t{1} << 18;

// Zip numbers are little-endian whatever the host. Bits above the low 16 are dropped.
void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
void Put64(std::string& out, std::uint64_t value) {
  Put32(out, static_cast<std::uint32_t>(value));
  Put32(out, static_cast<std::uint32_t>(value >> 32));
}

}  // namespace

// One shared instance, because std::error_code compares categories by address.
const std::error_category& ZipCategory() noexcept {
  static const ZipErrorCategory category;
  return category;
}

ZipWriter::ZipWriter(ByteSink& out) : m_out(out) {}

// Keeps the first error and returns that one, even when a later call fails for another reason.
std::error_code ZipWriter::Fail(std::error_code ec) {
  if (!m_error) m_error = ec;
  return m_error;
}

std::error_code ZipWriter::Emit(const void* data, std::size_t size) {
  if (m_error) return m_error;
  if (size == 0) return {};
  if (auto ec = m_out.Write(static_cast<const char*>(data), size)) return Fail(ec);
  m_offset += size;
  return {};
}

// Passes the gathered output on once it reaches 256 KiB, or whatever there is when all is set.
// Until then the entry's packed size lags behind what was deflated.
std::error_code ZipWriter::EmitPacked(bool all) {
  if (m_packed.size() < kWriteAt && !all) return {};
  const std::error_code ec = Emit(m_packed.data(), m_packed.size());
  m_entries.back().packed += m_packed.size();
  m_packed.clear();
  return ec;
}

// Closes an entry left open by Begin. One left open by BeginDeflated is an error instead, since
// only the caller knows its CRC and size.
std::error_code ZipWriter::WriteLocalHeader(std::string_view name) {
  if (m_open) End();
  if (m_deflatedOpen) return Fail(std::make_error_code(std::errc::invalid_argument));
  if (m_error) return m_error;
  Entry entry;
  entry.name = name;
  // Taken before the header is emitted: the directory must point at the header, not at the data.
  entry.offset = m_offset;
  std::string header;
  Put32(header, kLocalHeader);
  Put16(header, kVersion20);
  Put16(header, kFlags);
  Put16(header, kDeflated);
  Put16(header, kDosTime);
  Put16(header, kDosDate);
  Put32(header, 0);  // CRC, sizes: in the data descriptor
  Put32(header, 0);
  Put32(header, 0);
  Put16(header, static_cast<std::uint32_t>(name.size()));
  Put16(header, 0);
  header += name;
  m_entries.push_back(std::move(entry));
  return Emit(header.data(), header.size());
}

std::error_code ZipWriter::Begin(std::string_view name) {
  if (auto ec = WriteLocalHeader(name)) return ec;
  m_deflater = std::make_unique<Deflater>(true);
  if (m_deflater->Status() != Z_OK) return Fail({m_deflater->Status(), ZipCategory()});
  m_open = true;
  return {};
}

// The data must be a complete raw deflate stream, as the header already declares the deflate
// method.
std::error_code ZipWriter::BeginDeflated(std::string_view name) {
  if (auto ec = WriteLocalHeader(name)) return ec;
  m_deflatedOpen = true;
  return {};
}

std::error_code ZipWriter::PutDeflated(const void* data, std::size_t size) {
  if (auto ec = Emit(data, size)) return ec;
  m_entries.back().packed += size;
  return {};
}

// crc and size describe the data before deflating; the packed size was counted by PutDeflated.
std::error_code ZipWriter::EndDeflated(std::uint32_t crc, std::uint64_t size) {
  if (!m_deflatedOpen || m_error) return m_error;
  m_deflatedOpen = false;
  m_entries.back().crc = crc;
  m_entries.back().size = size;
  return WriteDescriptor();
}

// Needs an entry opened by Begin, as End resets m_deflater. The CRC and size are taken from the
// input, before deflating.
std::error_code ZipWriter::Put(const void* data, std::size_t size) {
  if (m_error) return m_error;
  Entry& entry = m_entries.back();
  entry.crc = Crc32(entry.crc, data, size);
  entry.size += size;
  if (const int status = m_deflater->Put(static_cast<const unsigned char*>(data), size, Flush::None, m_packed);
      status != Z_OK) {
    return Fail({status, ZipCategory()});
  }
  return EmitPacked(false);
}

// Does nothing when no entry is open, so a second call is harmless.
std::error_code ZipWriter::End() {
  if (!m_open || m_error) return m_error;
  m_open = false;
  // Finishing without input still emits the last block, so an entry that got no data holds a valid
  // stream.
  if (const int status = m_deflater->Put(nullptr, 0, Flush::Finish, m_packed); status != Z_OK) {
    return Fail({status, ZipCategory()});
  }
  m_deflater.reset();
  if (auto ec = EmitPacked(true)) return ec;
  return WriteDescriptor();
}

std::error_code ZipWriter::WriteDescriptor() {
  const Entry& entry = m_entries.back();
  // Sizes of 8 bytes where either passes 32 bits, as the central directory's Zip64 field says.
  const bool zip64 = entry.packed >= kMost32 || entry.size >= kMost32;
  std::string descriptor;
  Put32(descriptor, kDataDescriptor);
  Put32(descriptor, entry.crc);
  if (zip64) {
    // The packed size comes first here, while the directory's Zip64 field puts the unpacked size
    // first.
    Put64(descriptor, entry.packed);
    Put64(descriptor, entry.size);
  } else {
    Put32(descriptor, static_cast<std::uint32_t>(entry.packed));
    Put32(descriptor, static_cast<std::uint32_t>(entry.size));
  }
  return Emit(descriptor.data(), descriptor.size());
}

// Ends the archive: directory, Zip64 records if needed, then the end record. An entry still open
// from BeginDeflated makes it fail.
std::error_code ZipWriter::Finish() {
  if (m_open) End();
  if (m_deflatedOpen) return Fail(std::make_error_code(std::errc::invalid_argument));
  if (m_error) return m_error;
  const std::uint64_t directoryStart = m_offset;
  std::string directory;
  for (const Entry& entry : m_entries) {
    const bool bigSizes = entry.packed >= kMost32 || entry.size >= kMost32;
    const bool bigOffset = entry.offset >= kMost32;
    std::string extra;
    if (bigSizes || bigOffset) {
      // Zip64: the fields set to 0xFFFFFFFF, in this order.
      std::string values;
      if (bigSizes) {
        Put64(values, entry.size);
        Put64(values, entry.packed);
      }
      if (bigOffset) Put64(values, entry.offset);
      // With sizes and offset the values take 24 bytes and extra 28; with the offset alone, 8 and
      // 12.
      Put16(extra, 0x0001);
      Put16(extra, static_cast<std::uint32_t>(values.size()));
      extra += values;
    }
    Put32(directory, kCentralHeader);
    Put16(directory, bigSizes || bigOffset ? kVersion45 : kVersion20);  // made by: MS-DOS
    Put16(directory, bigSizes || bigOffset ? kVersion45 : kVersion20);
    Put16(directory, kFlags);
    Put16(directory, kDeflated);
    Put16(directory, kDosTime);
    Put16(directory, kDosDate);
    Put32(directory, entry.crc);
    Put32(directory, bigSizes ? kMost32 : static_cast<std::uint32_t>(entry.packed));
    Put32(directory, bigSizes ? kMost32 : static_cast<std::uint32_t>(entry.size));
    Put16(directory, static_cast<std::uint32_t>(entry.name.size()));
    Put16(directory, static_cast<std::uint32_t>(extra.size()));
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, bigOffset ? kMost32 : static_cast<std::uint32_t>(entry.offset));
    directory += entry.name;
    directory += extra;
    // Written in pieces to bound the memory for many entries, so the directory's size is later
    // taken from m_offset, not from this string.
    if (directory.size() >= kWriteAt) {
      if (auto ec = Emit(directory.data(), directory.size())) return ec;
      directory.clear();
    }
  }
  if (auto ec = Emit(directory.data(), directory.size())) return ec;
  const std::uint64_t directorySize = m_offset - directoryStart;
  const std::uint64_t count = m_entries.size();
  const bool zip64 = count >= 0xFFFF || directorySize >= kMost32 || directoryStart >= kMost32;
  std::string end;
  if (zip64) {
    // Nothing of end has been emitted yet, so m_offset is where this record will start, which the
    // locator has to give.
    const std::uint64_t zip64End = m_offset;
    Put32(end, kZip64End);
    // Counted after the signature and this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    Put64(end, 44);  // the size of the rest of this record
    Put16(end, kVersion45);
    Put16(end, kVersion45);
    Put32(end, 0);
    Put32(end, 0);
    Put64(end, count);
    Put64(end, count);
    Put64(end, directorySize);
    Put64(end, directoryStart);
    Put32(end, kZip64Locator);
    Put32(end, 0);
    Put64(end, zip64End);
    Put32(end, 1);
  }
  Put32(end, kEnd);
  Put16(end, 0);
  Put16(end, 0);
  // In a Zip64 archive all four figures are replaced by the marks, even those that would fit, and
  // readers take them from the record above.
  Put16(end, zip64 ? 0xFFFF : static_cast<std::uint32_t>(count));
  Put16(end, zip64 ? 0xFFFF : static_cast<std::uint32_t>(count));
  Put32(end, zip64 ? kMost32 : static_cast<std::uint32_t>(directorySize));
  Put32(end, zip64 ? kMost32 : static_cast<std::uint32_t>(directoryStart));
  Put16(end, 0);
  return Emit(end.data(), end.size());
}

}  // namespace vlk::compress
