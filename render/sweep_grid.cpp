#include "render/sweep_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "conversion/power_mean.h"

namespace vlk::render {
namespace {

constexpr float kNoPower = -std::numeric_limits<float>::infinity();

// acc[i] = max(acc[i], ranks[i]) in blocks of a fixed length, which the
// compiler turns into vector code (the two never overlap).
void FoldMax(std::uint8_t* __restrict acc, const std::uint8_t* __restrict ranks, std::size_t n) noexcept {
  constexpr std::size_t kBlock = 64;
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    for (std::size_t k = 0; k < kBlock; ++k) acc[i + k] = acc[i + k] < ranks[i + k] ? ranks[i + k] : acc[i + k];
  }
  for (; i < n; ++i) acc[i] = std::max(acc[i], ranks[i]);
}

// acc[i] = min(acc[i], ranks[i]), as FoldMax.
void FoldMin(std::uint8_t* __restrict acc, const std::uint8_t* __restrict ranks, std::size_t n) noexcept {
  constexpr std::size_t kBlock = 64;
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    for (std::size_t k = 0; k < kBlock; ++k) acc[i + k] = acc[i + k] > ranks[i + k] ? ranks[i + k] : acc[i + k];
  }
  for (; i < n; ++i) acc[i] = std::min(acc[i], ranks[i]);
}

// FoldMax into max and FoldMin into min in one pass over the ranks.
void FoldMaxMin(std::uint8_t* __restrict max, std::uint8_t* __restrict min, const std::uint8_t* __restrict ranks,
                std::size_t n) noexcept {
  constexpr std::size_t kBlock = 64;
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    for (std::size_t k = 0; k < kBlock; ++k) {
      max[i + k] = max[i + k] < ranks[i + k] ? ranks[i + k] : max[i + k];
      min[i + k] = min[i + k] > ranks[i + k] ? ranks[i + k] : min[i + k];
    }
  }
  for (; i < n; ++i) {
    max[i] = std::max(max[i], ranks[i]);
    min[i] = std::min(min[i], ranks[i]);
  }
}

// The highest of a rank and the ranks [first, end).
std::uint8_t FoldedMax(std::uint8_t top, const std::uint8_t* first, const std::uint8_t* end) noexcept {
  for (; first != end; ++first) top = *first > top ? *first : top;
  return top;
}

// The lowest of a rank and the ranks [first, end).
std::uint8_t FoldedMin(std::uint8_t low, const std::uint8_t* first, const std::uint8_t* end) noexcept {
  for (; first != end; ++first) low = *first < low ? *first : low;
  return low;
}

// The rank a cell of no sweep holds, which any rank folded into it replaces.
constexpr std::uint8_t NoRank(Reduction reduction) noexcept { return reduction == Reduction::Min ? 255 : 0; }

// The higher rank for Max, the lower for Min.
std::uint8_t FoldRank(Reduction reduction, std::uint8_t a, std::uint8_t b) noexcept {
  return reduction == Reduction::Min ? std::min(a, b) : std::max(a, b);
}

// acc[i] += power[ranks[i]]; four independent sums at a time.
void FoldPower(double* __restrict acc, const double* __restrict power, const std::uint8_t* __restrict ranks,
               std::size_t n) noexcept {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const double a = power[ranks[i]], b = power[ranks[i + 1]], c = power[ranks[i + 2]], d = power[ranks[i + 3]];
    acc[i] += a;
    acc[i + 1] += b;
    acc[i + 2] += c;
    acc[i + 3] += d;
  }
  for (; i < n; ++i) acc[i] += power[ranks[i]];
}

// acc[i] = (acc[i] + power[first[i]]) + power[second[i]]: the sums of two
// sweeps folded one after the other, in one pass over acc.
void FoldPowerPair(double* __restrict acc, const double* __restrict power, const std::uint8_t* __restrict first,
                   const std::uint8_t* __restrict second, std::size_t n) noexcept {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const double a = acc[i] + power[first[i]], b = acc[i + 1] + power[first[i + 1]];
    const double c = acc[i + 2] + power[first[i + 2]], d = acc[i + 3] + power[first[i + 3]];
    acc[i] = a + power[second[i]];
    acc[i + 1] = b + power[second[i + 1]];
    acc[i + 2] = c + power[second[i + 2]];
    acc[i + 3] = d + power[second[i + 3]];
  }
  for (; i < n; ++i) acc[i] = (acc[i] + power[first[i]]) + power[second[i]];
}

// An empty grid of the given rows, in the shape of another.
Waterfall EmptyLike(const Waterfall& shape, std::uint32_t rows) {
  Waterfall w;
  w.bins = shape.bins;
  w.columns = shape.columns;
  w.rows = rows;
  w.reduction = shape.reduction;
  w.rankValues = shape.rankValues;
  w.columnStart = shape.columnStart;
  const std::size_t cells = std::size_t{rows} * shape.columns;
  if (w.reduction != Reduction::Mean) {
    w.ranks.assign(cells, NoRank(w.reduction));
  } else {
    w.means.assign(cells, kNoPower);
  }
  w.rowPresent.assign(rows, 0);
  w.rowTimes.assign(rows, 0);
  return w;
}

// Shown cells of a row: the columns whose first bin its fullest sweep reached.
std::uint32_t ShownColumns(const Waterfall& grid, std::uint32_t row) noexcept {
  const auto first = grid.columnStart.begin();
  return static_cast<std::uint32_t>(
      std::lower_bound(first, first + static_cast<std::ptrdiff_t>(grid.columns), grid.rowPresent[row]) - first);
}

// The k of the nearest-rank percentile p (0 .. 100, to a thousandth) of n values, at least 1:
// ceil(p / 100 * n) in whole numbers, n split so nothing overflows.
std::uint64_t NearestRank(double p, std::uint64_t n) noexcept {
  constexpr std::uint64_t kWhole = 100000;
  const auto milli = static_cast<std::uint64_t>(std::llround(std::clamp(p, 0.0, 100.0) * 1000.0));
  return std::max<std::uint64_t>(1, n / kWhole * milli + (n % kWhole * milli + kWhole - 1) / kWhole);
}

// A key of each finite float, in the order of the values: the sign bit set for
// the positive ones, all bits turned over for the negative ones.
std::uint32_t OrderKey(float value) noexcept {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

// The float of a key.
float ValueOfKey(std::uint32_t key) noexcept {
  return std::bit_cast<float>(key & 0x80000000u ? key & 0x7fffffffu : ~key);
}

}  // namespace

std::vector<std::uint32_t> ColumnStarts(std::uint32_t bins, std::uint32_t columns) {
  std::vector<std::uint32_t> starts(std::size_t{columns} + 1, 0);
  for (std::uint32_t x = 1; x <= columns; ++x) {
    starts[x] = static_cast<std::uint32_t>(std::uint64_t{x} * bins / columns);
  }
  return starts;
}

Waterfall EmptyWaterfall(const AmplitudeScale& scale, Reduction reduction, std::uint32_t bins, std::uint32_t columns,
                         std::uint32_t rows) {
  Waterfall shape;
  shape.bins = bins;
  shape.columns = std::min(columns, bins);
  shape.reduction = reduction;
  for (std::size_t rank = 0; rank < 256; ++rank) shape.rankValues[rank] = scale.Value(static_cast<std::uint8_t>(rank));
  shape.columnStart = ColumnStarts(bins, shape.columns);
  return EmptyLike(shape, rows);
}

std::array<double, 2> Percentiles(const Waterfall& grid, double p, double q) {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  if (grid.reduction != Reduction::Mean) {
    // Peak hold and its floor show ranks: count them, then walk the counts.
    std::array<std::uint64_t, 256> counts{};
    std::uint64_t n = 0;
    for (std::uint32_t y = 0; y < grid.rows; ++y) {
      const std::uint8_t* row = grid.ranks.data() + std::size_t{y} * grid.columns;
      const std::uint32_t shown = ShownColumns(grid, y);
      for (std::uint32_t x = 0; x < shown; ++x) ++counts[row[x]];
      n += shown;
    }
    if (n == 0) return {kNone, kNone};
    const auto at = [&](double percentile) {
      const std::uint64_t k = NearestRank(percentile, n);
      std::uint64_t seen = 0;
      std::size_t rank = 0;
      while ((seen += counts[rank]) < k) ++rank;
      return static_cast<double>(grid.rankValues[rank]);
    };
    return {at(p), at(q)};
  }
  // A mean shows any value. Each finite value has a 32-bit key in the order of
  // the values; counting the keys' high halves finds the half each rank falls
  // in, and counting the low halves within those gives the key itself, without
  // a copy of the values. A mean too faint for a double (minus infinity) takes
  // the lowest colour whatever the range, so it is left out.
  const auto forEachKey = [&](const auto& use) {
    for (std::uint32_t y = 0; y < grid.rows; ++y) {
      const float* row = grid.means.data() + std::size_t{y} * grid.columns;
      const std::uint32_t shown = ShownColumns(grid, y);
      for (std::uint32_t x = 0; x < shown; ++x) {
        if (std::isfinite(row[x])) use(OrderKey(row[x]));
      }
    }
  };
  constexpr std::size_t kHalves = std::size_t{1} << 16;
  std::vector<std::uint64_t> high(kHalves, 0);
  std::uint64_t n = 0;
  forEachKey([&](std::uint32_t key) { ++high[key >> 16]; });
  for (const std::uint64_t c : high) n += c;
  if (n == 0) return {kNone, kNone};
  // The half that holds the k-th smallest key, and k counted from that half's first key.
  struct Place {
    std::uint32_t half;
    std::uint64_t k;
  };
  const auto place = [](const std::vector<std::uint64_t>& counts, std::uint64_t k) {
    std::uint32_t half = 0;
    while (k > counts[half]) k -= counts[half++];
    return Place{half, k};
  };
  const Place at[2] = {place(high, NearestRank(p, n)), place(high, NearestRank(q, n))};
  std::vector<std::uint64_t> low[2] = {std::vector<std::uint64_t>(kHalves, 0), {}};
  if (at[1].half != at[0].half) low[1].assign(kHalves, 0);
  forEachKey([&](std::uint32_t key) {
    const std::uint32_t half = key >> 16;
    if (half == at[0].half) {
      ++low[0][key & 0xffff];
    } else if (half == at[1].half) {
      ++low[1][key & 0xffff];
    }
  });
  std::array<double, 2> result{};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::vector<std::uint64_t>& counts = at[i].half == at[0].half ? low[0] : low[1];
    result[i] = ValueOfKey(at[i].half << 16 | place(counts, at[i].k).half);
  }
  return result;
}

SweepGrid::SweepGrid(const AmplitudeScale& scale, Reduction reduction, std::uint32_t bins,
                     std::uint32_t width, std::uint32_t height,
                     std::optional<std::uint64_t> expectedSweeps)
    : m_scale(scale), m_height(std::max<std::uint32_t>(height, 1)), m_shortFrom(bins) {
  const std::uint32_t columns = std::min(width, bins);
  std::uint64_t rows = std::uint64_t{2} * m_height;
  if (expectedSweeps && *expectedSweeps > 0) {
    m_expected = expectedSweeps;
    rows = std::min<std::uint64_t>(m_height, *expectedSweeps);
    m_rowEnd = *m_expected / rows;
  }
  // Without bins there are no cells: only the sweeps and their times are kept.
  const auto gridRows = columns > 0 ? static_cast<std::uint32_t>(rows) : 0;
  // A mean of an unknown length keeps its rows as powers (m_rowPower), not as levels: Resampled() makes those.
  const bool asPower = reduction == Reduction::Mean && !m_expected;
  m_grid = EmptyWaterfall(scale, reduction, bins, columns, asPower ? 0 : gridRows);
  if (asPower) {
    m_grid.rows = gridRows;
    m_grid.rowPresent.assign(gridRows, 0);
    m_grid.rowTimes.assign(gridRows, 0);
    m_rowPower.assign(std::size_t{gridRows} * m_grid.columns, 0.0);
  }
  m_rowSweeps.assign(m_grid.rows, 0);
  if (reduction != Reduction::Mean) {
    m_binRank.assign(bins, NoRank(reduction));
  } else {
    m_binPower.assign(bins, 0.0);
    m_pending.assign(bins, 0);
  }
}

std::uint64_t SweepGrid::RowOf(std::uint64_t sweep) {
  if (m_expected) {
    // Sweeps beyond the expected count (a growing file) join the last row.
    while (sweep >= m_rowEnd && m_row + 1 < m_grid.rows) {
      ++m_row;
      m_rowEnd = (m_row + 1) * *m_expected / m_grid.rows;
    }
    return m_row;
  }
  if ((sweep >> m_shift) >= m_grid.rows) {
    if (m_openSweeps > 0) FlushRow();
    Halve();
  }
  return sweep >> m_shift;
}

inline bool SweepGrid::Open(std::uint32_t& present, std::int64_t time) {
  if (m_grid.sweeps == 0) m_grid.firstTime = time;
  m_grid.lastTime = time;
  if (m_grid.columns == 0) {
    ++m_grid.sweeps;
    return false;
  }
  // Most sweeps of a known length stay in the row of the one before.
  const std::uint64_t row = m_expected && m_grid.sweeps < m_rowEnd ? m_row : RowOf(m_grid.sweeps);
  if (m_openSweeps > 0 && row != m_openRow) FlushRow();
  if (m_openSweeps == 0) {
    m_openRow = row;
    m_openTime = time;
  }
  present = std::min(present, m_grid.bins);
  return true;
}

inline void SweepGrid::Close(std::uint32_t present) noexcept {
  ++m_openSweeps;
  m_openPresent = std::max(m_openPresent, present);
  if (present < m_grid.bins) m_shortFrom = m_cutPresent = present;
  ++m_grid.sweeps;
}

void SweepGrid::Add(const std::uint8_t* ranks, std::uint32_t present, std::int64_t time) {
  if (!Open(present, time)) return;
  if (m_grid.reduction == Reduction::Max) {
    FoldMax(m_binRank.data(), ranks, present);
  } else if (m_grid.reduction == Reduction::Min) {
    FoldMin(m_binRank.data(), ranks, present);
  } else {
    // Every other sweep of a row waits for the next, and the two are folded
    // in one pass: the same sums, added in the same order, with half the
    // loads and stores of the bins' sums.
    if (m_pendingPresent == kNoPending) {
      std::memcpy(m_pending.data(), ranks, present);
      m_pendingPresent = present;
    } else {
      const std::uint32_t both = std::min(m_pendingPresent, present);
      FoldPowerPair(m_binPower.data(), m_scale.PowerTable(), m_pending.data(), ranks, both);
      if (m_pendingPresent > both) {
        FoldPower(m_binPower.data() + both, m_scale.PowerTable(), m_pending.data() + both, m_pendingPresent - both);
      }
      if (present > both) FoldPower(m_binPower.data() + both, m_scale.PowerTable(), ranks + both, present - both);
      m_pendingPresent = kNoPending;
    }
  }
  Close(present);
}

void SweepGrid::AddMaxMin(SweepGrid& max, SweepGrid& min, const std::uint8_t* ranks, std::uint32_t present,
                          std::int64_t time) {
  std::uint32_t presentMax = present, presentMin = present;
  const bool toMax = max.Open(presentMax, time), toMin = min.Open(presentMin, time);
  if (toMax && toMin && presentMax == presentMin) {
    FoldMaxMin(max.m_binRank.data(), min.m_binRank.data(), ranks, presentMax);
  } else {
    if (toMax) FoldMax(max.m_binRank.data(), ranks, presentMax);
    if (toMin) FoldMin(min.m_binRank.data(), ranks, presentMin);
  }
  if (toMax) max.Close(presentMax);
  if (toMin) min.Close(presentMin);
}

SweepGrid::SweepGrid(const SweepGrid& whole, std::uint32_t first, std::uint32_t end)
    : m_scale(whole.m_scale),
      m_height(whole.m_height),
      m_grid(EmptyLike(whole.m_grid, end - first)),
      m_firstRow(first),
      m_expected(whole.m_expected),
      m_row(first),
      m_shortFrom(whole.m_grid.bins) {
  m_grid.rows = whole.m_grid.rows;
  m_grid.sweeps = RowStart(first);
  m_rowEnd = RowStart(first + 1);
  m_rowSweeps.assign(end - first, 0);
  m_binRank.assign(whole.m_binRank.size(), NoRank(whole.m_grid.reduction));
  m_binPower.assign(whole.m_binPower.size(), 0.0);
  m_pending.assign(whole.m_pending.size(), 0);
}

SweepGrid SweepGrid::Part(std::uint32_t first, std::uint32_t end) const { return SweepGrid(*this, first, end); }

void SweepGrid::Join(SweepGrid& later) {
  if (later.m_grid.sweeps == m_grid.sweeps) return;  // it folded nothing
  if (m_openSweeps > 0) FlushRow();
  if (later.m_openSweeps > 0) later.FlushRow();
  m_grid.lastTime = later.m_grid.lastTime;
  m_grid.sweeps = later.m_grid.sweeps;
  m_row = later.m_row;
  m_rowEnd = later.m_rowEnd;
  // Rows the later part reached hold nothing here yet.
  for (std::size_t j = 0; j < later.m_rowSweeps.size(); ++j) {
    if (later.m_rowSweeps[j] == 0) continue;
    const std::size_t y = Slot(later.m_firstRow + j);
    const auto from = static_cast<std::ptrdiff_t>(j * m_grid.columns);
    const auto to = static_cast<std::ptrdiff_t>(y * m_grid.columns);
    if (m_grid.reduction != Reduction::Mean) {
      std::copy_n(later.m_grid.ranks.begin() + from, m_grid.columns, m_grid.ranks.begin() + to);
    } else {
      std::copy_n(later.m_grid.means.begin() + from, m_grid.columns, m_grid.means.begin() + to);
    }
    m_rowSweeps[y] = later.m_rowSweeps[j];
    m_grid.rowTimes[y] = later.m_grid.rowTimes[j];
    m_grid.rowPresent[y] = later.m_grid.rowPresent[j];
  }
}

void SweepGrid::FoldPending() noexcept {
  if (m_pendingPresent == kNoPending) return;
  FoldPower(m_binPower.data(), m_scale.PowerTable(), m_pending.data(), m_pendingPresent);
  m_pendingPresent = kNoPending;
}

void SweepGrid::FlushRow() {
  FoldPending();
  const std::size_t y = Slot(m_openRow);
  const std::size_t base = y * m_grid.columns;
  // One loop per reduction: the choice is made once a row, not once a cell. The cells are
  // written through a pointer of their own: a store of a byte may alias anything, and the
  // loops would load the bounds and the bins' vector again for every bin.
  if (m_grid.reduction != Reduction::Mean) {
    const std::uint32_t* start = m_grid.columnStart.data();
    const std::uint8_t* bin = m_binRank.data();
    std::uint8_t* cell = m_grid.ranks.data() + base;
    const std::uint32_t columns = m_grid.columns;
    if (columns == m_grid.bins) {
      // A bin a column: the cells fold the bins as a sweep folds into them.
      if (m_grid.reduction == Reduction::Max) {
        FoldMax(cell, bin, columns);
      } else {
        FoldMin(cell, bin, columns);
      }
    } else if (m_grid.reduction == Reduction::Max) {
      for (std::uint32_t x = 0; x < columns; ++x) cell[x] = FoldedMax(cell[x], bin + start[x], bin + start[x + 1]);
    } else {
      // Bins no sweep of the row reached (a cut last sweep) hold NoRank, which leaves a cell as it is.
      for (std::uint32_t x = 0; x < columns; ++x) cell[x] = FoldedMin(cell[x], bin + start[x], bin + start[x + 1]);
    }
  }
  for (std::uint32_t x = 0; x < m_grid.columns && m_grid.reduction == Reduction::Mean; ++x) {
    const std::uint32_t first = m_grid.columnStart[x], end = m_grid.columnStart[x + 1];
    double sum = 0;
    std::uint64_t count = 0;
    for (std::uint32_t b = first; b < end; ++b) {
      sum += m_binPower[b];
      count += m_openSweeps - (b >= m_shortFrom ? 1 : 0);
    }
    if (count == 0) continue;
    const double mean = sum / static_cast<double>(count);
    if (!m_rowPower.empty()) {
      m_rowPower[base + x] = MergeMeanPower(m_rowPower[base + x], static_cast<double>(m_rowSweeps[y]), mean,
                                            static_cast<double>(m_openSweeps));
      continue;
    }
    // Power so far below the scale's top that a double cannot hold it counts as none.
    const float value = MeanPowerValue(m_scale.Highest(), mean);
    m_grid.means[base + x] = MergeMeanLevels(m_grid.means[base + x], static_cast<double>(m_rowSweeps[y]), value,
                                             static_cast<double>(m_openSweeps));
  }
  if (m_rowSweeps[y] == 0) m_grid.rowTimes[y] = m_openTime;
  m_rowSweeps[y] += m_openSweeps;
  m_grid.rowPresent[y] = std::max(m_grid.rowPresent[y], m_openPresent);
  std::fill(m_binRank.begin(), m_binRank.end(), NoRank(m_grid.reduction));
  std::fill(m_binPower.begin(), m_binPower.end(), 0.0);
  m_openSweeps = 0;
  m_openPresent = 0;
  m_shortFrom = m_grid.bins;
}

void SweepGrid::CopyRow(std::size_t target, std::size_t source) {
  const auto from = static_cast<std::ptrdiff_t>(source * m_grid.columns);
  const auto to = static_cast<std::ptrdiff_t>(target * m_grid.columns);
  if (m_grid.reduction != Reduction::Mean) {
    std::copy_n(m_grid.ranks.begin() + from, m_grid.columns, m_grid.ranks.begin() + to);
  } else if (!m_rowPower.empty()) {
    std::copy_n(m_rowPower.begin() + from, m_grid.columns, m_rowPower.begin() + to);
  } else {
    std::copy_n(m_grid.means.begin() + from, m_grid.columns, m_grid.means.begin() + to);
  }
}

void SweepGrid::MergeInto(std::size_t target, std::size_t source, double targetWeight, double sourceWeight) {
  const std::size_t to = target * m_grid.columns, from = source * m_grid.columns;
  if (!m_rowPower.empty()) {
    // Powers merge without a level between: no pow or log a cell.
    for (std::uint32_t x = 0; x < m_grid.columns; ++x) {
      m_rowPower[to + x] = MergeMeanPower(m_rowPower[to + x], targetWeight, m_rowPower[from + x], sourceWeight);
    }
    return;
  }
  for (std::uint32_t x = 0; x < m_grid.columns; ++x) {
    if (m_grid.reduction != Reduction::Mean) {
      m_grid.ranks[to + x] = FoldRank(m_grid.reduction, m_grid.ranks[to + x], m_grid.ranks[from + x]);
    } else {
      m_grid.means[to + x] = MergeMeanLevels(m_grid.means[to + x], targetWeight, m_grid.means[from + x], sourceWeight);
    }
  }
}

void SweepGrid::Halve() {
  const std::size_t half = m_grid.rows / 2;
  for (std::size_t j = 0; j < half; ++j) {
    // Row j was read (as row 2j or 2j + 1 of an earlier j) before it is written.
    const std::uint64_t a = m_rowSweeps[2 * j], b = m_rowSweeps[2 * j + 1];
    if (j > 0) CopyRow(j, 2 * j);
    MergeInto(j, 2 * j + 1, static_cast<double>(a), static_cast<double>(b));
    m_rowSweeps[j] = a + b;
    m_grid.rowTimes[j] = m_grid.rowTimes[2 * j];
    m_grid.rowPresent[j] = std::max(m_grid.rowPresent[2 * j], m_grid.rowPresent[2 * j + 1]);
  }
  const auto rest = static_cast<std::ptrdiff_t>(half * m_grid.columns);
  if (m_grid.reduction != Reduction::Mean) {
    std::fill(m_grid.ranks.begin() + rest, m_grid.ranks.end(), NoRank(m_grid.reduction));
  } else {
    std::fill(m_rowPower.begin() + rest, m_rowPower.end(), 0.0);
  }
  std::fill(m_rowSweeps.begin() + static_cast<std::ptrdiff_t>(half), m_rowSweeps.end(), 0);
  std::fill(m_grid.rowPresent.begin() + static_cast<std::ptrdiff_t>(half), m_grid.rowPresent.end(), 0);
  ++m_shift;
}

Waterfall SweepGrid::Resampled() const {
  const std::uint64_t sweeps = m_grid.sweeps;
  Waterfall w = EmptyLike(m_grid, static_cast<std::uint32_t>(std::min<std::uint64_t>(m_height, sweeps)));
  w.sweeps = sweeps;
  w.firstTime = m_grid.firstTime;
  w.lastTime = m_grid.lastTime;
  // The sweeps each column of the row so far holds: a cell a bucket never
  // reached, or the bins a cut last sweep lacks, count none (not as no power).
  std::vector<double> weight(w.reduction == Reduction::Mean ? w.columns : 0), power(weight.size());
  for (std::uint32_t y = 0; y < w.rows; ++y) {
    const std::uint64_t first = y * sweeps / w.rows, end = (y + 1) * sweeps / w.rows;
    const std::size_t from = static_cast<std::size_t>(first >> m_shift);
    const std::size_t to = static_cast<std::size_t>((end - 1) >> m_shift);
    w.rowTimes[y] = m_grid.rowTimes[from];
    std::fill(weight.begin(), weight.end(), 0.0);
    std::fill(power.begin(), power.end(), 0.0);
    for (std::size_t j = from; j <= to; ++j) {
      if (m_grid.rowPresent[j] == 0) continue;
      // Sweeps of bucket j that fall into this row.
      const std::uint64_t lo = std::max<std::uint64_t>(first, std::uint64_t{j} << m_shift);
      const std::uint64_t hi = std::min<std::uint64_t>(end, std::uint64_t{j + 1} << m_shift);
      const double share = static_cast<double>(hi - lo);
      const bool holdsCut = m_cutPresent < m_grid.bins && hi == sweeps;
      const std::size_t out = std::size_t{y} * w.columns, in = j * w.columns;
      // The columns whose first bin the bucket reached.
      const std::uint32_t shown = ShownColumns(m_grid, static_cast<std::uint32_t>(j));
      if (w.reduction != Reduction::Mean) {
        for (std::uint32_t x = 0; x < shown; ++x) {
          w.ranks[out + x] = FoldRank(w.reduction, w.ranks[out + x], m_grid.ranks[in + x]);
        }
      }
      for (std::uint32_t x = 0; x < shown && w.reduction == Reduction::Mean; ++x) {
        const std::uint32_t firstBin = w.columnStart[x], endBin = w.columnStart[x + 1];
        // As a row of a known length counts them: per bin, the sweeps that reached it.
        double cellShare = share;
        if (holdsCut && endBin > m_cutPresent) {
          cellShare -= static_cast<double>(endBin - std::max(firstBin, m_cutPresent)) / (endBin - firstBin);
        }
        power[x] = MergeMeanPower(power[x], weight[x], m_rowPower[in + x], cellShare);
        weight[x] += cellShare;
      }
      w.rowPresent[y] = std::max(w.rowPresent[y], m_grid.rowPresent[j]);
    }
    if (w.reduction != Reduction::Mean) continue;
    // The row's mean power as a level, once.
    for (std::uint32_t x = 0; x < w.columns; ++x) {
      if (weight[x] > 0) w.means[std::size_t{y} * w.columns + x] = MeanPowerValue(m_scale.Highest(), power[x]);
    }
  }
  return w;
}

Waterfall SweepGrid::Finish() {
  if (m_openSweeps > 0) FlushRow();
  if (m_grid.sweeps == 0) m_grid.rows = 0;
  if (!m_expected && m_grid.rows > 0) return Resampled();
  // A row no sweep reached (the file shrank) keeps the time of the row before.
  for (std::uint32_t y = 1; y < m_grid.rows; ++y) {
    if (m_grid.rowPresent[y] == 0) m_grid.rowTimes[y] = m_grid.rowTimes[y - 1];
  }
  return std::move(m_grid);
}

}  // namespace vlk::render
