// One recording's amplitude scale seen through ranks: the 256 raw amplitude
// bytes in the order of their amplitudes, so that maxima, minima, counts and
// power means work on ranks that grow with the amplitude whatever the sign of
// the scale.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vlk {

// Ranks of one recording's amplitudes: rank 0 is the lowest amplitude, 255 the highest.
class AmplitudeScale {
 public:
  // Orders the raw values by their amplitude (AmplitudeValue of ampOffset + raw * ampRes), ties by the raw value.
  AmplitudeScale(std::uint32_t ampOffset, std::uint32_t ampRes) noexcept;

  // The rank of a raw byte.
  std::uint8_t Rank(std::uint8_t raw) const noexcept { return m_rank[raw]; }
  // Rank() of all 256 raw bytes.
  const std::uint8_t* RankTable() const noexcept { return m_rank.data(); }
  // The raw byte at a rank.
  std::uint8_t RawOfRank(std::uint8_t rank) const noexcept { return m_raw[rank]; }
  // The amplitude, in the amplitude unit, of the raw byte at a rank.
  float Value(std::uint8_t rank) const noexcept { return m_value[rank]; }
  // The lowest amplitude of the scale.
  float Lowest() const noexcept { return m_value[0]; }
  // The highest amplitude of the scale.
  float Highest() const noexcept { return m_value[255]; }
  // Linear power at a rank relative to the highest amplitude: 10^((value - Highest()) / 10).
  double RelativePower(std::uint8_t rank) const noexcept { return m_power[rank]; }
  // RelativePower() of all 256 ranks.
  const double* PowerTable() const noexcept { return m_power.data(); }
  // True when every raw byte is its own rank (the amplitude grows with the raw value).
  bool RanksAreRaw() const noexcept { return m_ranksAreRaw; }
  // Writes the ranks of n raw bytes.
  void ToRanks(const std::uint8_t* raw, std::uint8_t* ranks, std::size_t n) const noexcept;

 private:
  std::array<std::uint8_t, 256> m_rank{};
  std::array<std::uint8_t, 256> m_raw{};
  std::array<float, 256> m_value{};
  std::array<double, 256> m_power{};
  bool m_ranksAreRaw = true;
};

}  // namespace vlk
