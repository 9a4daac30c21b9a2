#include "conversion/recording_format.h"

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

}  // namespace vlk
