#include "render/view_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "conversion/amplitude_text.h"
#include "conversion/conversion_error.h"
#include "conversion/power_mean.h"
#include "conversion/utc_time.h"
#include "render/waterfall.h"

namespace vlk::render {
namespace {

constexpr std::size_t kPieceBytes = 1u << 20;  // bytes read by position at a time

// Folds n ranks into running maxima and minima: the loop the compiler turns into vector instructions.
void MaxMin(const std::uint8_t* __restrict ranks, std::uint8_t* __restrict max, std::uint8_t* __restrict min,
            std::size_t n) noexcept {
  for (std::size_t b = 0; b < n; ++b) {
    max[b] = ranks[b] > max[b] ? ranks[b] : max[b];
    min[b] = ranks[b] < min[b] ? ranks[b] : min[b];
  }
}

// Per-bin maxima, minima and power sums over the sweeps of one row of cells.
class BinAccumulator {
 public:
  BinAccumulator(const AmplitudeScale& scale, std::uint32_t bins, bool withMean)
      : m_scale(scale), m_max(bins, 0), m_min(bins, 255), m_power(withMean ? bins : 0, 0.0),
        m_ranks(scale.RanksAreRaw() ? 0 : bins) {}

  void Add(const std::uint8_t* raw) {
    const std::uint8_t* r = raw;
    const std::size_t n = m_max.size();
    if (!m_ranks.empty()) {
      m_scale.ToRanks(raw, m_ranks.data(), n);
      r = m_ranks.data();
    }
    MaxMin(r, m_max.data(), m_min.data(), n);
    if (!m_power.empty()) {
      const double* table = m_scale.PowerTable();
      double* p = m_power.data();
      for (std::size_t b = 0; b < n; ++b) p[b] += table[r[b]];
    }
    ++m_sweeps;
  }

  std::uint64_t Sweeps() const noexcept { return m_sweeps; }

  // Reduces bins [first, end) into one cell.
  void Reduce(std::uint32_t first, std::uint32_t end, std::uint8_t& max, std::uint8_t& min, float* mean) const {
    max = *std::max_element(m_max.data() + first, m_max.data() + end);
    min = *std::min_element(m_min.data() + first, m_min.data() + end);
    if (mean != nullptr) {
      double sum = 0;
      for (std::uint32_t b = first; b < end; ++b) sum += m_power[b];
      *mean = static_cast<float>(sum / (static_cast<double>(m_sweeps) * (end - first)));
    }
  }

  void Clear() {
    std::fill(m_max.begin(), m_max.end(), std::uint8_t{0});
    std::fill(m_min.begin(), m_min.end(), std::uint8_t{255});
    std::fill(m_power.begin(), m_power.end(), 0.0);
    m_sweeps = 0;
  }

 private:
  const AmplitudeScale& m_scale;
  std::vector<std::uint8_t> m_max, m_min;
  std::vector<double> m_power;
  std::vector<std::uint8_t> m_ranks;
  std::uint64_t m_sweeps = 0;
};

void ShapeGrid(ViewGrid& grid, const ViewRect& rect, std::uint32_t width, std::uint32_t height, bool withMean) {
  grid.rect = rect;
  grid.rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(rect.sweeps, height));
  grid.columns = std::min(rect.bins, width);
  const std::size_t cells = std::size_t{grid.rows} * grid.columns;
  grid.maxRank.assign(cells, 0);
  grid.minRank.assign(cells, 255);
  grid.meanPower.assign(withMean ? cells : 0, 0.0f);
  grid.rowPresent.assign(grid.rows, 0);
}

}  // namespace

ItemSpan ItemsOfPixel(std::uint64_t first, std::uint64_t n, std::uint32_t p, std::uint32_t pixels) noexcept {
  if (n == 0 || pixels == 0) return {first, first};
  const std::uint64_t a = CellStart(n, pixels, p);
  const std::uint64_t b = std::max(CellStart(n, pixels, p + 1), a + 1);
  return {first + a, first + std::min(b, n)};
}

ViewRect ItemsOfPixels(const ViewRect& rect, std::uint32_t width, std::uint32_t height, int x0, int y0, int x1,
                       int y1) noexcept {
  if (width == 0 || height == 0) return {rect.firstSweep, 0, rect.firstBin, 0};
  const auto clamp = [](int p, std::uint32_t pixels) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(p, 0, std::int64_t{pixels} - 1));
  };
  const ItemSpan top = ItemsOfPixel(rect.firstSweep, rect.sweeps, clamp(std::min(y0, y1), height), height);
  const ItemSpan bottom = ItemsOfPixel(rect.firstSweep, rect.sweeps, clamp(std::max(y0, y1), height), height);
  const ItemSpan left = ItemsOfPixel(rect.firstBin, rect.bins, clamp(std::min(x0, x1), width), width);
  const ItemSpan right = ItemsOfPixel(rect.firstBin, rect.bins, clamp(std::max(x0, x1), width), width);
  return {top.first, bottom.end - top.first, static_cast<std::uint32_t>(left.first),
          static_cast<std::uint32_t>(right.end - left.first)};
}

namespace {

// Pixels [a, b) of `pixels` showing n items from first that show some of the items [from, to).
std::pair<int, int> PixelsOfSpan(std::uint64_t first, std::uint64_t n, std::uint32_t pixels, std::uint64_t from,
                                 std::uint64_t to) noexcept {
  from = std::max(from, first);
  to = std::min(to, first + n);
  if (n == 0 || from >= to) return {0, 0};
  // Pixel p shows items from CellStart(n, pixels, p) on (one item, as a block of pixels, when
  // items are fewer): item i first shows on pixel ceil(i * pixels / n) of a block, or on the pixel
  // whose items run past it, ceil((i + 1) * pixels / n) - 1; its last pixel ends at ceil((i + 1) * pixels / n).
  const auto up = [&](std::uint64_t items) { return static_cast<int>((items * pixels + n - 1) / n); };
  const std::uint64_t i = from - first, j = to - first;
  const int a = n <= pixels ? up(i) : up(i + 1) - 1;
  const int b = up(j);
  return {a, std::max(b, a + 1)};
}

}  // namespace

PixelBox PixelsOfItems(const ViewRect& rect, std::uint32_t width, std::uint32_t height, const ViewRect& part) noexcept {
  const auto [left, right] = PixelsOfSpan(rect.firstBin, rect.bins, width, part.firstBin, std::uint64_t{part.firstBin} + part.bins);
  const auto [top, bottom] = PixelsOfSpan(rect.firstSweep, rect.sweeps, height, part.firstSweep, part.firstSweep + part.sweeps);
  if (right <= left || bottom <= top) return {};
  return {left, top, right, bottom};
}

ViewSpan ZoomSpan(ViewSpan span, double factor, double anchor, std::uint64_t total) noexcept {
  if (total == 0) return {};
  const double count = std::clamp(static_cast<double>(span.count) * factor,
                                  static_cast<double>(std::min(kMinViewItems, total)), static_cast<double>(total));
  const auto n = static_cast<std::uint64_t>(std::llround(count));
  const double at = static_cast<double>(span.first) + anchor * static_cast<double>(span.count);
  const double first = std::clamp(at - anchor * static_cast<double>(n), 0.0, static_cast<double>(total - n));
  return {static_cast<std::uint64_t>(std::llround(first)), n};
}

ViewSpan PanSpan(ViewSpan span, std::int64_t shift, std::uint64_t total) noexcept {
  const std::uint64_t n = std::min(span.count, total);
  const std::uint64_t last = total - n;
  std::uint64_t first = span.first;
  if (shift < 0) {
    const auto back = static_cast<std::uint64_t>(-(shift + 1)) + 1;
    first = first > back ? first - back : 0;
  } else {
    first += static_cast<std::uint64_t>(shift);
  }
  return {std::min(first, last), n};
}

std::error_code FoldExact(RecordingIndex& index, const AmplitudeScale& scale, const ViewRect& rect,
                          std::uint32_t width, std::uint32_t height, bool withMean, ViewGrid& grid,
                          const std::atomic<bool>* stop) {
  ShapeGrid(grid, rect, width, height, withMean);
  grid.exact = true;
  grid.preview = false;
  if (grid.rows == 0 || grid.columns == 0) return {};
  if (rect.firstSweep + rect.sweeps > index.SweepCount() || rect.firstBin + rect.bins > index.Header().header.binCount) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  const std::size_t record = index.RecordSize();
  const std::uint64_t piece = std::max<std::uint64_t>(1, kPieceBytes / record);
  std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min(piece, rect.sweeps)) * record);
  std::vector<std::uint32_t> columnStart(grid.columns + 1);
  for (std::uint32_t c = 0; c <= grid.columns; ++c) {
    columnStart[c] = static_cast<std::uint32_t>(CellStart(rect.bins, grid.columns, c));
  }
  BinAccumulator bins(scale, rect.bins, withMean);
  std::uint32_t row = 0;
  std::uint64_t rowEnd = CellStart(rect.sweeps, grid.rows, 1);
  for (std::uint64_t done = 0; done < rect.sweeps;) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return std::make_error_code(std::errc::operation_canceled);
    const std::uint64_t count = std::min(piece, rect.sweeps - done);
    SweepRun run;
    if (auto ec = index.ReadSweeps(rect.firstSweep + done, count, buffer, run)) return ec;
    for (std::uint64_t k = 0; k < count; ++k) {
      bins.Add(run[static_cast<std::size_t>(k)].ranks.data() + rect.firstBin);
      if (done + k + 1 < rowEnd) continue;
      const std::size_t cells = std::size_t{row} * grid.columns;
      for (std::uint32_t c = 0; c < grid.columns; ++c) {
        bins.Reduce(columnStart[c], columnStart[c + 1], grid.maxRank[cells + c], grid.minRank[cells + c],
                    withMean ? &grid.meanPower[cells + c] : nullptr);
      }
      grid.rowPresent[row] = 1;
      bins.Clear();
      ++row;
      rowEnd = CellStart(rect.sweeps, grid.rows, row + 1);
    }
    done += count;
  }
  return {};
}

// --- PeakCache ---------------------------------------------------------------

PeakCache::PeakCache(const AmplitudeScale& scale, std::uint32_t bins, std::uint64_t sweeps, std::uint32_t maxRows,
                     std::uint32_t maxColumns)
    : m_scale(scale), m_bins(bins), m_maxRows(std::max<std::uint32_t>(maxRows, 2)),
      m_columns(std::min(bins, maxColumns)) {
  m_columnStart.resize(m_columns + 1);
  for (std::uint32_t c = 0; c <= m_columns; ++c) m_columnStart[c] = static_cast<std::uint32_t>(CellStart(bins, m_columns, c));
  m_binGroup.resize(bins);
  for (std::uint32_t c = 0; c < m_columns; ++c) {
    std::fill(m_binGroup.data() + m_columnStart[c], m_binGroup.data() + m_columnStart[c + 1], static_cast<std::uint16_t>(c));
  }
  while (BucketsFor(sweeps, m_shift) > m_maxRows) ++m_shift;
  m_openMax.assign(bins, 0);
  m_openMin.assign(bins, 255);
  m_openPower.assign(bins, 0.0);
  std::lock_guard lock(m_mutex);
  m_sweeps = sweeps;
  Resize();
}

std::uint32_t PeakCache::BucketsFor(std::uint64_t sweeps, unsigned shift) const noexcept {
  const std::uint64_t buckets = (sweeps + (std::uint64_t{1} << shift) - 1) >> shift;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(buckets, std::uint64_t{m_maxRows} + 1));
}

void PeakCache::Resize() {
  const std::uint32_t rows = std::min(BucketsFor(m_sweeps, m_shift), m_maxRows);
  const std::size_t cells = std::size_t{rows} * m_columns;
  m_max.resize(cells, 0);
  m_min.resize(cells, 255);
  m_mean.resize(cells, 0.0f);
  m_rowSweeps.resize(rows, 0);
  m_rowState.resize(rows, 0);
}

unsigned PeakCache::Shift() const {
  std::lock_guard lock(m_mutex);
  return m_shift;
}

std::uint32_t PeakCache::Rows() const {
  std::lock_guard lock(m_mutex);
  return static_cast<std::uint32_t>(m_rowState.size());
}

std::uint64_t PeakCache::Sweeps() const {
  std::lock_guard lock(m_mutex);
  return m_sweeps;
}

std::uint64_t PeakCache::ExactSweeps() const {
  std::lock_guard lock(m_mutex);
  return m_exact;
}

bool PeakCache::Complete() const {
  std::lock_guard lock(m_mutex);
  return m_exact >= m_sweeps;
}

void PeakCache::Grow(std::uint64_t sweeps) {
  std::lock_guard lock(m_mutex);
  if (sweeps <= m_sweeps) return;
  m_sweeps = sweeps;
  // Buckets past the last row wait for the pass, which merges neighbours to make room.
  Resize();
}

void PeakCache::StoreRow(std::uint32_t row, const std::uint8_t* binMax, const std::uint8_t* binMin,
                         const double* binPower, std::uint64_t sweeps, std::uint8_t state) {
  const std::size_t cells = std::size_t{row} * m_columns;
  for (std::uint32_t c = 0; c < m_columns; ++c) {
    const std::uint32_t first = m_columnStart[c], end = m_columnStart[c + 1];
    m_max[cells + c] = *std::max_element(binMax + first, binMax + end);
    m_min[cells + c] = *std::min_element(binMin + first, binMin + end);
    double sum = 0;
    for (std::uint32_t b = first; b < end; ++b) sum += binPower[b];
    m_mean[cells + c] = static_cast<float>(sum / (static_cast<double>(sweeps) * (end - first)));
  }
  m_rowSweeps[row] = sweeps;
  m_rowState[row] = state;
}

void PeakCache::Sample(std::uint64_t s, const std::uint8_t* ranks) {
  std::vector<double> power(m_bins);
  for (std::uint32_t b = 0; b < m_bins; ++b) power[b] = m_scale.RelativePower(ranks[b]);
  std::lock_guard lock(m_mutex);
  const std::uint64_t row = s >> m_shift;
  if (row >= m_rowState.size() || m_rowState[static_cast<std::size_t>(row)] != 0 || m_columns == 0) return;
  StoreRow(static_cast<std::uint32_t>(row), ranks, ranks, power.data(), 1, kPreview);
}

void PeakCache::MergeRows(std::size_t target, std::size_t a, std::size_t b) {
  const std::size_t ta = a * m_columns, tb = b * m_columns, tt = target * m_columns;
  const double wa = static_cast<double>(m_rowSweeps[a]), wb = static_cast<double>(m_rowSweeps[b]);
  for (std::uint32_t c = 0; c < m_columns; ++c) {
    const std::uint8_t mx = std::max(m_max[ta + c], m_max[tb + c]);
    const std::uint8_t mn = std::min(m_min[ta + c], m_min[tb + c]);
    m_max[tt + c] = mx;
    m_min[tt + c] = mn;
    m_mean[tt + c] = static_cast<float>(MergeMeanPower(m_mean[ta + c], wa, m_mean[tb + c], wb));
  }
  m_rowSweeps[target] = m_rowSweeps[a] + m_rowSweeps[b];
  // A merged bucket is exact only when both halves are; empty halves leave the other's state.
  const std::uint8_t sa = m_rowState[a], sb = m_rowState[b];
  m_rowState[target] = sa == 0 ? sb : sb == 0 ? sa : std::min(sa, sb);
}

void PeakCache::Halve() {
  const std::size_t rows = m_rowState.size();
  for (std::size_t r = 0; r < rows / 2; ++r) MergeRows(r, 2 * r, 2 * r + 1);
  if (rows % 2 == 1) {
    const std::size_t last = rows / 2;
    const std::size_t from = rows - 1;
    std::copy_n(m_max.begin() + static_cast<std::ptrdiff_t>(from * m_columns), m_columns,
                m_max.begin() + static_cast<std::ptrdiff_t>(last * m_columns));
    std::copy_n(m_min.begin() + static_cast<std::ptrdiff_t>(from * m_columns), m_columns,
                m_min.begin() + static_cast<std::ptrdiff_t>(last * m_columns));
    std::copy_n(m_mean.begin() + static_cast<std::ptrdiff_t>(from * m_columns), m_columns,
                m_mean.begin() + static_cast<std::ptrdiff_t>(last * m_columns));
    m_rowSweeps[last] = m_rowSweeps[from];
    m_rowState[last] = m_rowState[from];
  }
  ++m_shift;
  const std::size_t keep = (rows + 1) / 2;
  m_max.resize(keep * m_columns);
  m_min.resize(keep * m_columns);
  m_mean.resize(keep * m_columns);
  m_rowSweeps.resize(keep);
  m_rowState.resize(keep);
  Resize();
}

void PeakCache::AddSweeps(std::uint64_t first, const SweepRun& run) {
  std::vector<std::uint8_t> ranks(m_scale.RanksAreRaw() ? 0 : m_bins);
  const double* table = m_scale.PowerTable();
  for (std::size_t k = 0; k < run.Size() && m_columns > 0; ++k) {
    const std::uint64_t s = first + k;
    const std::uint8_t* r = run[k].ranks.data();
    if (!ranks.empty()) {
      m_scale.ToRanks(r, ranks.data(), m_bins);
      r = ranks.data();
    }
    if (m_openSweeps == 0 || (s >> m_openShift) != m_openRow) {
      std::lock_guard lock(m_mutex);
      if (m_openSweeps > 0) StoreOpen(kExact);
      ClearOpen();
      // Only here does a sweep fall past the last row, with every bucket before it finished.
      while ((s >> m_shift) >= m_maxRows) Halve();
      m_openShift = m_shift;
      m_openRow = s >> m_shift;
    }
    MaxMin(r, m_openMax.data(), m_openMin.data(), m_bins);
    double* power = m_openPower.data();
    for (std::uint32_t b = 0; b < m_bins; ++b) power[b] += table[r[b]];
    ++m_openSweeps;
  }
  std::lock_guard lock(m_mutex);
  m_exact = std::max(m_exact, first + run.Size());
  // The bucket so far; it is exact once it holds all its sweeps or the recording's last.
  if (m_openSweeps > 0) {
    const bool whole = m_openSweeps == (std::uint64_t{1} << m_openShift) || m_exact >= m_sweeps;
    StoreOpen(whole ? kExact : kPreview);
  }
}

void PeakCache::StoreOpen(std::uint8_t state) {
  if (m_openRow >= m_rowState.size()) Resize();
  if (m_openRow >= m_rowState.size()) return;
  StoreRow(static_cast<std::uint32_t>(m_openRow), m_openMax.data(), m_openMin.data(), m_openPower.data(),
           m_openSweeps, state);
}

void PeakCache::ClearOpen() {
  std::fill(m_openMax.begin(), m_openMax.end(), std::uint8_t{0});
  std::fill(m_openMin.begin(), m_openMin.end(), std::uint8_t{255});
  std::fill(m_openPower.begin(), m_openPower.end(), 0.0);
  m_openSweeps = 0;
}

ViewGrid PeakCache::Draw(const ViewRect& rect, std::uint32_t width, std::uint32_t height) const {
  ViewGrid grid;
  ShapeGrid(grid, rect, width, height, true);
  if (grid.rows == 0 || grid.columns == 0) return grid;
  std::vector<std::uint8_t> groupMax(m_columns), groupMin(m_columns);
  std::vector<double> groupPower(m_columns);
  std::lock_guard lock(m_mutex);
  const std::uint64_t rows = m_rowState.size();
  for (std::uint32_t r = 0; r < grid.rows; ++r) {
    const ItemSpan span = ItemsOfPixel(rect.firstSweep, rect.sweeps, r, grid.rows);
    const std::uint64_t last = std::min((span.end - 1) >> m_shift, rows == 0 ? 0 : rows - 1);
    std::fill(groupMax.begin(), groupMax.end(), std::uint8_t{0});
    std::fill(groupMin.begin(), groupMin.end(), std::uint8_t{255});
    std::fill(groupPower.begin(), groupPower.end(), 0.0);
    double weight = 0;
    for (std::uint64_t bucket = span.first >> m_shift; bucket <= last && bucket < rows; ++bucket) {
      // Below rows, the size of a vector, so it fits a size_t.
      const auto row = static_cast<std::size_t>(bucket);
      if (m_rowState[row] == 0) continue;
      if (m_rowState[row] == kPreview) grid.preview = true;
      const double w = static_cast<double>(m_rowSweeps[row]);
      const std::size_t cells = row * m_columns;
      for (std::uint32_t g = 0; g < m_columns; ++g) {
        groupMax[g] = std::max(groupMax[g], m_max[cells + g]);
        groupMin[g] = std::min(groupMin[g], m_min[cells + g]);
        groupPower[g] += m_mean[cells + g] * w;
      }
      weight += w;
    }
    if (weight == 0) continue;
    grid.rowPresent[r] = 1;
    const std::size_t cells = std::size_t{r} * grid.columns;
    for (std::uint32_t c = 0; c < grid.columns; ++c) {
      const ItemSpan bins = ItemsOfPixel(rect.firstBin, rect.bins, c, grid.columns);
      // Bins of the recording, below m_bins, so they fit a size_t.
      const std::uint32_t g0 = m_binGroup[static_cast<std::size_t>(bins.first)];
      const std::uint32_t g1 = m_binGroup[static_cast<std::size_t>(bins.end - 1)];
      std::uint8_t mx = 0, mn = 255;
      double power = 0, binsIn = 0;
      for (std::uint32_t g = g0; g <= g1; ++g) {
        mx = std::max(mx, groupMax[g]);
        mn = std::min(mn, groupMin[g]);
        const double n = m_columnStart[g + 1] - m_columnStart[g];
        power += groupPower[g] * n;
        binsIn += n;
      }
      grid.maxRank[cells + c] = mx;
      grid.minRank[cells + c] = mn;
      grid.meanPower[cells + c] = static_cast<float>(power / (binsIn * weight));
    }
  }
  return grid;
}

// --- Readout, range ----------------------------------------------------------

std::error_code ReadCell(RecordingIndex& index, std::uint64_t sweep, std::uint32_t bin, CellReadout& readout) {
  const RecordingHeader& header = index.Header().header;
  if (bin >= header.binCount) return std::make_error_code(std::errc::invalid_argument);
  std::vector<unsigned char> record(index.RecordSize());
  Sweep read;
  if (auto ec = index.ReadSweep(sweep, record, read)) return ec;
  readout.sweep = sweep;
  readout.timeUs = SweepTimeUs(read.time);
  readout.time = UtcText(readout.timeUs);
  readout.bin = bin;
  readout.frequencyHz = header.ColumnFrequency(bin);
  const std::uint8_t raw = read.ranks[bin];
  readout.thousandths = ScaledAmplitude(header.ampOffset, header.ampRes, raw);
  FormatAmplitude(readout.amplitude, AmplitudeValue(readout.thousandths));
  return {};
}

AmplitudeRange DefaultViewRange(const ViewGrid& grid, const AmplitudeScale& scale, Reduction reduction) {
  // The cells as the picture of vlk2png holds them, so that both pick their range by one rule.
  Waterfall shown;
  shown.bins = grid.rect.bins;
  shown.columns = grid.columns;
  shown.rows = grid.rows;
  shown.reduction = reduction == Reduction::Mean ? Reduction::Mean : Reduction::Max;
  if (reduction == Reduction::Mean) {
    shown.means.resize(std::size_t{grid.rows} * grid.columns);
    for (std::uint32_t r = 0; r < grid.rows; ++r) {
      for (std::uint32_t c = 0; c < grid.columns; ++c) {
        shown.means[std::size_t{r} * grid.columns + c] = grid.Value(scale, reduction, r, c);
      }
    }
  } else {
    shown.ranks = reduction == Reduction::Max ? grid.maxRank : grid.minRank;
    for (std::size_t rank = 0; rank < 256; ++rank) shown.rankValues[rank] = scale.Value(static_cast<std::uint8_t>(rank));
  }
  shown.columnStart.resize(std::size_t{grid.columns} + 1);
  for (std::uint32_t c = 0; c <= grid.columns; ++c) {
    shown.columnStart[c] = static_cast<std::uint32_t>(CellStart(grid.rect.bins, grid.columns, c));
  }
  shown.rowPresent.resize(grid.rows);
  for (std::uint32_t r = 0; r < grid.rows; ++r) shown.rowPresent[r] = grid.rowPresent[r] ? grid.rect.bins : 0;
  const RenderOptions defaults;
  return AutomaticRange(shown, defaults.lowPercentile, defaults.highPercentile);
}

// --- OverviewWorker ----------------------------------------------------------

OverviewWorker::OverviewWorker(RandomAccessSource& source, const RecordingHeader& header,
                               std::shared_ptr<PeakCache> cache, std::function<void()> notify)
    : m_source(source),
      m_header(header),
      m_cache(std::move(cache)),
      m_notify(std::move(notify)),
      m_sweeps(m_cache->Sweeps()) {
  m_thread = std::thread([this] { Run(); });
}

OverviewWorker::~OverviewWorker() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
    m_dropRequest = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void OverviewWorker::Grow(std::uint64_t sweeps) {
  m_cache->Grow(sweeps);
  {
    std::lock_guard lock(m_mutex);
    m_sweeps = std::max(m_sweeps, sweeps);
  }
  m_wake.notify_all();
}

void OverviewWorker::RequestExact(const ViewRect& rect, std::uint32_t width, std::uint32_t height, bool withMean) {
  {
    std::lock_guard lock(m_mutex);
    m_request = Request{rect, width, height, withMean};
    m_result.reset();
    m_dropRequest = true;
  }
  m_wake.notify_all();
}

std::optional<ViewGrid> OverviewWorker::TakeExact() {
  std::lock_guard lock(m_mutex);
  std::optional<ViewGrid> result = std::move(m_result);
  m_result.reset();
  return result;
}

std::error_code OverviewWorker::Error() const {
  std::lock_guard lock(m_mutex);
  return m_error;
}

void OverviewWorker::Run() {
  using Clock = std::chrono::steady_clock;
  auto lastNotice = Clock::now();
  std::vector<unsigned char> buffer;
  for (;;) {
    std::optional<Request> request;
    std::uint64_t target = 0;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [&] {
        return m_stop || m_request || (!m_error && m_cache->ExactSweeps() < m_sweeps);
      });
      if (m_stop) return;
      request = std::move(m_request);
      m_request.reset();
      m_dropRequest = false;
      target = m_sweeps;
    }
    RecordingIndex index(m_source);
    if (index.Header().error) {
      std::lock_guard lock(m_mutex);
      m_error = index.Header().error;
      continue;
    }
    // Rewritten in place: its records are not those the cache folds, nor of their size.
    if (!(index.Header().header == m_header)) {
      {
        std::lock_guard lock(m_mutex);
        m_error = ConversionErrc::HeaderChanged;
      }
      if (m_notify) m_notify();
      continue;
    }
    if (request) {
      ViewGrid grid;
      const AmplitudeScale scale(index.Header().header.ampOffset, index.Header().header.ampRes);
      const std::error_code ec =
          FoldExact(index, scale, request->rect, request->width, request->height, request->withMean, grid, &m_dropRequest);
      if (!ec) {
        std::lock_guard lock(m_mutex);
        m_result = std::move(grid);
      }
      if (!ec && m_notify) m_notify();
      continue;
    }
    // One piece of the pass, then a look at the requests.
    const std::uint64_t first = m_cache->ExactSweeps();
    const std::size_t record = index.RecordSize();
    const std::uint64_t available = std::min(target, index.SweepCount());
    if (first >= available) {
      // The file is shorter than it was said to be; wait to be told again.
      std::lock_guard lock(m_mutex);
      m_sweeps = first;
      continue;
    }
    const std::uint64_t count = std::min<std::uint64_t>(std::max<std::uint64_t>(1, kPieceBytes / record), available - first);
    buffer.resize(static_cast<std::size_t>(count) * record);
    SweepRun run;
    if (const std::error_code ec = index.ReadSweeps(first, count, buffer, run)) {
      std::lock_guard lock(m_mutex);
      m_error = ec;
    } else {
      m_cache->AddSweeps(first, run);
    }
    const auto now = Clock::now();
    if (now - lastNotice >= std::chrono::milliseconds(100) || m_cache->ExactSweeps() >= target || Error()) {
      lastNotice = now;
      if (m_notify) m_notify();
    }
  }
}

}  // namespace vlk::render
