#include "conversion/amplitude_scale.h"

#include <algorithm>

#include "conversion/amplitude_text.h"
#include "conversion/power_mean.h"

namespace vlk {

AmplitudeScale::AmplitudeScale(std::uint32_t ampOffset, std::uint32_t ampRes) noexcept {
  std::array<std::uint8_t, 256> byRank{};
  std::array<float, 256> valueOfRaw{};
  for (int raw = 0; raw < 256; ++raw) {
    const auto r = static_cast<std::uint8_t>(raw);
    byRank[r] = r;
    valueOfRaw[r] = AmplitudeValue(ScaledAmplitude(ampOffset, ampRes, r));
  }
  // Stable: equal amplitudes (ampRes 0) keep the order of their raw values.
  std::stable_sort(byRank.begin(), byRank.end(),
                   [&](std::uint8_t a, std::uint8_t b) { return valueOfRaw[a] < valueOfRaw[b]; });
  for (std::size_t rank = 0; rank < 256; ++rank) {
    const std::uint8_t raw = byRank[rank];
    m_rank[raw] = static_cast<std::uint8_t>(rank);
    m_raw[rank] = raw;
    m_value[rank] = valueOfRaw[raw];
    m_ranksAreRaw = m_ranksAreRaw && raw == rank;
  }
  for (std::size_t rank = 0; rank < 256; ++rank) {
    m_power[rank] = vlk::RelativePower(m_value[rank], Highest());
  }
}

void AmplitudeScale::ToRanks(const std::uint8_t* raw, std::uint8_t* ranks, std::size_t n) const noexcept {
  for (std::size_t i = 0; i < n; ++i) ranks[i] = m_rank[raw[i]];
}

}  // namespace vlk
