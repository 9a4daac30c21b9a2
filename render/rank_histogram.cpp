#include "render/rank_histogram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vlk::render {
namespace {

// Partial counters are folded once this many bytes are pending, far below 2^32.
constexpr std::uint64_t kFlushAt = std::uint64_t{1} << 31;

}  // namespace

void RankHistogram::Add(const std::uint8_t* ranks, std::size_t n) noexcept {
  auto& c = m_partial;
  std::size_t i = 0;
  // Eight bytes per load, each to a table of its own: the same counter is
  // rarely hit twice in a row, which is what limits counting bytes.
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, ranks + i, 8);
    ++c[0][w & 0xFF];
    ++c[1][(w >> 8) & 0xFF];
    ++c[2][(w >> 16) & 0xFF];
    ++c[3][(w >> 24) & 0xFF];
    ++c[4][(w >> 32) & 0xFF];
    ++c[5][(w >> 40) & 0xFF];
    ++c[6][(w >> 48) & 0xFF];
    ++c[7][w >> 56];
  }
  for (; i < n; ++i) ++c[0][ranks[i]];
  m_pending += n;
  m_total += n;
  if (m_pending >= kFlushAt) Flush();
}

void RankHistogram::Flush() noexcept {
  m_counts = Counts();
  for (auto& table : m_partial) table.fill(0);
  m_pending = 0;
}

std::array<std::uint64_t, 256> RankHistogram::Counts() const noexcept {
  std::array<std::uint64_t, 256> counts = m_counts;
  for (const auto& table : m_partial) {
    for (std::size_t r = 0; r < 256; ++r) counts[r] += table[r];
  }
  return counts;
}

std::uint64_t RankHistogram::Count(std::uint8_t rank) const noexcept { return Counts()[rank]; }

std::uint8_t RankHistogram::Percentile(double p) const noexcept {
  const std::array<std::uint64_t, 256> counts = Counts();
  // The k-th smallest of the counted ranks, k = ceil(p / 100 * total) but at least 1,
  // in whole numbers: p in thousandths of a percent, total split so nothing overflows.
  constexpr std::uint64_t kWhole = 100000;
  const auto milli = static_cast<std::uint64_t>(std::llround(std::clamp(p, 0.0, 100.0) * 1000.0));
  const std::uint64_t k = std::max<std::uint64_t>(
      1, m_total / kWhole * milli + (m_total % kWhole * milli + kWhole - 1) / kWhole);
  std::uint64_t seen = 0;
  for (std::size_t r = 0; r < 256; ++r) {
    seen += counts[r];
    if (seen >= k) return static_cast<std::uint8_t>(r);
  }
  return 255;
}

}  // namespace vlk::render
