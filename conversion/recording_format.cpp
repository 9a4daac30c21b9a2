#include "conversion/recording_format.h"

#include <array>
#include <string>

namespace vlk {
namespace {

// Offset and size of each interpreted field, in file order.
struct Field {
  std::uint32_t RecordingHeader::*member;
  std::size_t offset;
  std::size_t size;
};

constexpr Field kFields[] = {
    {&RecordingHeader::fileVersion, 0, 4},         {&RecordingHeader::deviceVersion, 4, 2},
    {&RecordingHeader::frequencyOffsetKHz, 6, 4},  {&RecordingHeader::frequencyResHz, 10, 4},
    {&RecordingHeader::binCount, 14, 2},           {&RecordingHeader::ampOffset, 16, 4},
    {&RecordingHeader::ampRes, 20, 4},
};

}  // namespace

RecordingHeader DecodeHeader(std::span<const unsigned char, kHeaderSize> bytes) noexcept {
  RecordingHeader header;
  for (const Field& f : kFields) header.*f.member = ReadBigEndian(bytes.data() + f.offset, f.size);
  return header;
}

void EncodeHeader(const RecordingHeader& header,
                  std::span<unsigned char, kHeaderSize> bytes) noexcept {
  for (unsigned char& b : bytes) b = 0;
  for (const Field& f : kFields) WriteBigEndian(bytes.data() + f.offset, header.*f.member, f.size);
}

HeaderRead ReadHeader(ByteSource& source) {
  HeaderRead read;
  std::array<unsigned char, kHeaderSize> bytes{};
  std::size_t got = source.Read(bytes.data(), 4, read.error);
  read.bytes = got;
  if (read.error) return read;
  if (got < 4) {
    read.error = ConversionErrc::ShortHeader;
    return read;
  }
  read.header.fileVersion = ReadBigEndian(bytes.data(), 4);
  if (read.header.fileVersion != kSupportedVersion) {
    read.error = ConversionErrc::BadVersion;
    return read;
  }
  got = source.Read(bytes.data() + 4, kHeaderSize - 4, read.error);
  read.bytes += got;
  if (read.error) return read;
  if (got < kHeaderSize - 4) {
    read.error = ConversionErrc::ShortHeader;
    return read;
  }
  read.header = DecodeHeader(bytes);
  return read;
}

namespace {

class ConversionErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "vlk.conversion"; }
  std::string message(int value) const override {
    switch (static_cast<ConversionErrc>(value)) {
      case ConversionErrc::BadVersion:
        return "The file version is not 3";
      case ConversionErrc::ShortHeader:
        return "The file ends inside the 34-byte header";
      case ConversionErrc::SameFile:
        return "The output is the same file as the input";
      case ConversionErrc::OutputIsRecording:
        return "The file is a VLK recording, which a CSV never replaces";
      case ConversionErrc::InputReplaced:
        return "The path names another file than the recording shown: it was replaced or relinked since";
      case ConversionErrc::HeaderChanged:
        return "The file's header changed since it was opened: another recording was written in its place";
      case ConversionErrc::SameFileAsPart:
        return "The file is another file of this table (through a link), which it would overwrite";
      case ConversionErrc::NoCells:
        return "The table has no cells, so no workbook was written";
    }
    return "Unknown conversion error";
  }
};

}  // namespace

const std::error_category& ConversionCategory() noexcept {
  static const ConversionErrorCategory category;
  return category;
}

std::error_code make_error_code(ConversionErrc e) noexcept {
  return {static_cast<int>(e), ConversionCategory()};
}

}  // namespace vlk
