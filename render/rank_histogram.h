// How often each amplitude rank occurs in a recording, counted as the bytes
// pass, and the exact percentiles that follow from the counts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vlk::render {

// Counts of the 256 ranks over a whole recording.
class RankHistogram {
 public:
  // Counts n ranks.
  void Add(const std::uint8_t* ranks, std::size_t n) noexcept;
  // How many ranks have been counted.
  std::uint64_t Total() const noexcept { return m_total; }
  // How often one rank has been counted.
  std::uint64_t Count(std::uint8_t rank) const noexcept;
  // The nearest-rank percentile: the least rank r with at least p % of the counts at or
  // below r (p in 0..100, to a thousandth; p = 0 gives the lowest rank counted). Needs Total() > 0.
  std::uint8_t Percentile(double p) const noexcept;

 private:
  std::array<std::uint64_t, 256> Counts() const noexcept;
  void Flush() noexcept;

  // Eight tables of 32-bit counters take turns so consecutive bytes do not wait
  // on the same counter; they are folded into the 64-bit totals well before
  // they could overflow.
  std::array<std::array<std::uint32_t, 256>, 8> m_partial{};
  std::array<std::uint64_t, 256> m_counts{};
  std::uint64_t m_pending = 0;
  std::uint64_t m_total = 0;
};

}  // namespace vlk::render
