// Amplitudes: a raw byte scaled to thousandths, held in single precision, and
// written with as few decimals as show the stored value exactly (up to three),
// or with four when three are not enough.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vlk {

// Longest amplitude text: "-2147483.6480" (|x| never exceeds 2147483.75).
inline constexpr std::size_t kMaxAmplitudeText = 13;

// v = ampOffset + raw * ampRes in 32-bit two's complement, wrapping on overflow.
constexpr std::int32_t ScaledAmplitude(std::uint32_t ampOffset, std::uint32_t ampRes,
                                       std::uint8_t raw) noexcept {
  // Unsigned arithmetic wraps by definition; C++20 converts back modulo 2^32.
  return static_cast<std::int32_t>(ampOffset + static_cast<std::uint32_t>(raw) * ampRes);
}

// x = v / 1000, computed in double precision and rounded to single precision.
float AmplitudeValue(std::int32_t thousandths) noexcept;

// The number of decimals for x: the least k in 0..3 with x * 10^k whole, else 4.
int AmplitudeDecimals(float x) noexcept;

// Replaces text with the decimal form of x ("." always, ties away from zero at 4 decimals).
void FormatAmplitude(std::string& text, float x);

// Writes the decimal form of x into out (at least kMaxAmplitudeText chars for
// amplitudes, 48 for any finite float); returns the number of chars written.
std::size_t FormatAmplitude(char* out, float x) noexcept;

// The cell texts of all 256 raw values for one recording's amplitude scale, so
// that converting a cell is a table look-up.
class AmplitudeTable {
 public:
  // Bytes reserved per entry; the text is followed by unused bytes up to this size.
  static constexpr std::size_t kSlot = 16;

  // Builds the 256 texts for the scale of one recording.
  AmplitudeTable(std::uint32_t ampOffset, std::uint32_t ampRes) noexcept;

  // The text of one raw byte.
  std::string_view Text(std::uint8_t raw) const noexcept {
    return {m_text[raw].data(), m_length[raw]};
  }
  // The slot of one raw byte: kSlot bytes, the text and then a ",".
  const char* Slot(std::uint8_t raw) const noexcept { return m_text[raw].data(); }
  // The length of the text of one raw byte.
  std::size_t Length(std::uint8_t raw) const noexcept { return m_length[raw]; }
  // Writes the cell of one raw byte and its "," at p (kSlot bytes of room); returns its end.
  char* PutCell(char* p, std::uint8_t raw) const noexcept {
    // One fixed-size copy of the slot (text and ",") beats copying exactly the text.
    std::memcpy(p, Slot(raw), kSlot);
    return p + Length(raw) + 1;
  }

 private:
  std::array<std::array<char, kSlot>, 256> m_text{};
  std::array<std::uint8_t, 256> m_length{};
};

}  // namespace vlk
