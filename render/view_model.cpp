#include "render/view_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "conversion/amplitude_text.h"
#include "conversion/conversion_error.h"
#include "conversion/power_mean.h"
#include "conversion/utc_time.h"
#include "render/recording_scan.h"
#include "render/waterfall.h"

namespace vlk::render {
namespace {

constexpr std::size_t kPieceBytes = 1u << 20;  // bytes read by position at a time

// An empty grid of the rectangle at most width x height cells, with its planes when asked for (the mean's with withMean).
void ShapeGrid(ViewGrid& grid, const AmplitudeScale& scale, const ViewRect& rect, std::uint32_t width,
               std::uint32_t height, bool withPlanes, bool withMean) {
  grid = {};
  grid.rect = rect;
  grid.rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(rect.sweeps, height));
  grid.columns = std::min(rect.bins, width);
  if (grid.rows == 0 || grid.columns == 0 || !withPlanes) return;
  grid.max = EmptyWaterfall(scale, Reduction::Max, rect.bins, grid.columns, grid.rows);
  grid.min = EmptyWaterfall(scale, Reduction::Min, rect.bins, grid.columns, grid.rows);
  if (withMean) grid.mean = EmptyWaterfall(scale, Reduction::Mean, rect.bins, grid.columns, grid.rows);
}

// Bytes of sweeps a thread's part of an exact fold has at least, for the thread to be worth its cost.
constexpr std::uint64_t kFoldPartBytes = std::uint64_t{4} << 20;

}  // namespace

// A pixel shows at least one item, hence a + 1: with 3 items on 9 pixels, pixel 4 starts and ends
// at item 1 by CellStart and still gets [1, 2). p must be below pixels; no items or no pixels give
// an empty span.
ItemSpan ItemsOfPixel(std::uint64_t first, std::uint64_t n, std::uint32_t p, std::uint32_t pixels) noexcept {
  if (n == 0 || pixels == 0) return {first, first};
  const std::uint64_t a = CellStart(n, pixels, p);
  const std::uint64_t b = std::max(CellStart(n, pixels, p + 1), a + 1);
  return {first + a, first + std::min(b, n)};
}

// Corners may come in either order and may lie outside the picture: they are sorted and clamped to
// the edge pixels. Both corner pixels count in full, so with 1000 bins on 500 pixels, x from 10 to
// 20 selects bins 20 to 41.
ViewRect ItemsOfPixels(const ViewRect& rect, std::uint32_t width, std::uint32_t height, int x0, int y0, int x1,
                       int y1) noexcept {
  // A size of 0 would give the clamp below an upper bound of -1 under its lower bound of 0, which
  // std::clamp does not allow.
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
  // With 3 items on 9 pixels, item 1 starts on pixel up(1) = 3 and ends before up(2) = 6. With 10
  // items on 4 pixels, item 4 is on pixel up(5) - 1 = 1, which shows items 2 to 4.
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

// A factor below 1 zooms in; anchor is the place in the span, 0 to 1, that keeps its item. From
// first 100 and count 200, factor 0.5 and anchor 0.25 hold item 150: the count becomes 100 and the
// first item 150 - 25 = 125, if kMinViewItems allows so few.
ViewSpan ZoomSpan(ViewSpan span, double factor, double anchor, std::uint64_t total) noexcept {
  if (total == 0) return {};
  // The lower bound is capped by total, so a recording shorter than kMinViewItems is shown whole
  // and the bounds stay in order.
  const double count = std::clamp(static_cast<double>(span.count) * factor,
                                  static_cast<double>(std::min(kMinViewItems, total)), static_cast<double>(total));
  const auto n = static_cast<std::uint64_t>(std::llround(count));
  const double at = static_cast<double>(span.first) + anchor * static_cast<double>(span.count);
  const double first = std::clamp(at - anchor * static_cast<double>(n), 0.0, static_cast<double>(total - n));
  return {static_cast<std::uint64_t>(std::llround(first)), n};
}

// Moves the span and stops it at either end of the recording: first 700 and count 200 of 1000
// items, shifted by 150, end up at 800 instead of 850.
ViewSpan PanSpan(ViewSpan span, std::int64_t shift, std::uint64_t total) noexcept {
  const std::uint64_t n = std::min(span.count, total);
  const std::uint64_t last = total - n;
  std::uint64_t first = span.first;
  if (shift < 0) {
    // Adding 1 before negating keeps the lowest 64-bit value in range, whose plain negation would
    // overflow.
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
  ShapeGrid(grid, scale, rect, width, height, false, false);  // the planes are the folds' own
  grid.exact = true;
  if (grid.rows == 0 || grid.columns == 0) return {};
  if (rect.firstSweep + rect.sweeps > index.SweepCount() || rect.firstBin + rect.bins > index.Header().header.binCount) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  // The pass vlk2png makes of a window read by position, in parts on threads when it is long,
  // folding max, min and mean at once.
  ScanOptions options;
  options.reduction = Reduction::Max;
  options.also = {Reduction::Min};
  if (withMean) options.also.push_back(Reduction::Mean);
  options.width = width;
  options.height = height;
  options.window = rect;
  options.positions = &index.Source();
  options.splitFrom = kFoldPartBytes;
  if (stop != nullptr) {
    options.keepGoing = [stop](std::uint64_t) { return !stop->load(std::memory_order_relaxed); };
  }
  PositionalStream unused(index.Source());
  RecordingScan scan = ScanRecording(unused, options);
  if (scan.error) return scan.error;
  // Fewer sweeps than the index holds: the recording shrank since it was indexed.
  if (scan.shrank || scan.waterfall.sweeps != rect.sweeps) return std::make_error_code(std::errc::io_error);
  grid.max = std::move(scan.waterfall);
  grid.min = std::move(scan.also[0]);
  if (withMean) grid.mean = std::move(scan.also[1]);
  return {};
}

// --- PeakCache ---------------------------------------------------------------

namespace {

// Buckets of 2^shift sweeps that `sweeps` sweeps fill, at most limit.
std::uint64_t BucketsFor(std::uint64_t sweeps, unsigned shift, std::uint64_t limit) noexcept {
  return std::min((sweeps + (std::uint64_t{1} << shift) - 1) >> shift, limit);
}

}  // namespace

PeakCache::PeakCache(const AmplitudeScale& scale, std::uint32_t bins, std::uint64_t sweeps, std::uint32_t maxRows,
                     std::uint32_t maxColumns)
    : m_scale(scale),
      m_bins(bins),
      m_maxRows(std::max<std::uint32_t>(maxRows, 2) / 2 * 2),
      m_columns(std::min(bins, maxColumns)),
      m_columnStart(ColumnStarts(bins, m_columns)),
      m_passRanks(scale.RanksAreRaw() ? 0 : bins) {
  m_binGroup.resize(bins);
  for (std::uint32_t c = 0; c < m_columns; ++c) {
    std::fill(m_binGroup.data() + m_columnStart[c], m_binGroup.data() + m_columnStart[c + 1], static_cast<std::uint16_t>(c));
  }
  while (BucketsFor(sweeps, m_previewShift, UINT64_MAX) > m_maxRows) ++m_previewShift;
  // The buckets the preview samples; the pass's publish their sweeps in their place.
  const std::size_t rows = static_cast<std::size_t>(BucketsFor(sweeps, m_previewShift, m_maxRows));
  m_max.assign(rows * m_columns, 0);
  m_min.assign(rows * m_columns, 255);
  m_power.assign(rows * m_columns, 0.0f);
  m_rowSweeps.assign(rows, 0);
  m_sampled.assign(rows, 0);
  std::lock_guard lock(m_mutex);
  m_sweeps = sweeps;
  m_shift = m_previewShift;
}

unsigned PeakCache::Shift() const {
  std::lock_guard lock(m_mutex);
  // The pass's buckets once it has reached as far as the preview's, the preview's before.
  return std::max(m_previewShift, m_shift);
}

std::uint32_t PeakCache::Rows() const {
  std::lock_guard lock(m_mutex);
  return static_cast<std::uint32_t>(BucketsFor(m_sweeps, std::max(m_previewShift, m_shift), m_maxRows));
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
  // Sweeps past the preview's buckets wait for the pass, whose grids merge neighbours to make room.
  m_sweeps = std::max(m_sweeps, sweeps);
}

void PeakCache::Sample(std::uint64_t s, const std::uint8_t* ranks) {
  std::lock_guard lock(m_mutex);
  const std::uint64_t p = s >> m_previewShift;
  // Only a bucket the pass has not reached, of the preview's size (the pass halves only past every sample).
  if (m_shift != m_previewShift || p >= m_sampled.size() || m_sampled[static_cast<std::size_t>(p)] != 0 ||
      m_rowSweeps[static_cast<std::size_t>(p)] != 0 || m_columns == 0) {
    return;
  }
  const std::size_t cells = static_cast<std::size_t>(p) * m_columns;
  const double* table = m_scale.PowerTable();
  for (std::uint32_t c = 0; c < m_columns; ++c) {
    const std::uint32_t first = m_columnStart[c], end = m_columnStart[c + 1];
    double sum = 0;
    for (std::uint32_t b = first; b < end; ++b) sum += table[ranks[b]];
    m_max[cells + c] = *std::max_element(ranks + first, ranks + end);
    m_min[cells + c] = *std::min_element(ranks + first, ranks + end);
    m_power[cells + c] = static_cast<float>(sum / (end - first));
  }
  m_sampled[static_cast<std::size_t>(p)] = 1;
}

void PeakCache::AddSweeps(std::uint64_t first, const SweepRun& run) {
  if (!m_pass) {
    // Without a length a grid keeps 2 x height rows of buckets, halving as they fill; they start
    // as the preview's, so that they halve only as the recording grows.
    const auto grid = [&](Reduction reduction) {
      SweepGrid g(m_scale, reduction, m_bins, m_columns, m_maxRows / 2, std::nullopt);
      g.StartWithBuckets(m_previewShift);
      return g;
    };
    m_pass.emplace(Pass{grid(Reduction::Max), grid(Reduction::Min), grid(Reduction::Mean)});
  }
  // Folded unlocked: only the pass's thread touches the grids; a view reads what was published.
  SweepGrid &max = m_pass->max, &min = m_pass->min, &mean = m_pass->mean;
  const std::uint64_t held = max.Sweeps();
  const unsigned shift = max.Shift();
  for (std::size_t k = held > first ? static_cast<std::size_t>(held - first) : 0; k < run.Size() && m_columns > 0; ++k) {
    const Sweep sweep = run[k];
    const std::uint8_t* r = sweep.ranks.data();
    if (!m_passRanks.empty()) {
      m_scale.ToRanks(r, m_passRanks.data(), m_bins);
      r = m_passRanks.data();
    }
    const std::int64_t time = SweepTimeUs(sweep.time);
    SweepGrid::AddMaxMin(max, min, r, m_bins, time);
    mean.Add(r, m_bins, time);
  }
  max.Flush();
  min.Flush();
  mean.Flush();
  std::lock_guard lock(m_mutex);
  // Halved since the last time: every bucket moved.
  Publish(held >> shift, max.Shift() != shift);
  m_exact = std::max({m_exact, max.Sweeps(), first + run.Size()});
}

void PeakCache::Publish(std::uint64_t fromRow, bool halved) {
  const SweepGrid &max = m_pass->max, &min = m_pass->min, &mean = m_pass->mean;
  const std::uint64_t sweeps = max.Sweeps();
  m_shift = max.Shift();
  const std::size_t rows = m_columns == 0 ? 0 : static_cast<std::size_t>(BucketsFor(sweeps, m_shift, m_maxRows));
  if (halved) {
    // Every bucket moved, and the pass is past every sample: only its own buckets remain.
    fromRow = 0;
    m_rowSweeps.assign(rows, 0);
    m_sampled.assign(rows, 0);
  } else if (rows > m_rowSweeps.size()) {
    m_rowSweeps.resize(rows, 0);
    m_sampled.resize(rows, 0);
  }
  const std::size_t kept = m_rowSweeps.size();
  m_max.resize(kept * m_columns, 0);
  m_min.resize(kept * m_columns, 255);
  m_power.resize(kept * m_columns, 0.0f);
  for (auto row = static_cast<std::size_t>(std::min<std::uint64_t>(fromRow, rows)); row < rows; ++row) {
    const std::size_t cells = row * m_columns;
    m_rowSweeps[row] = max.RowSweeps(row);
    std::copy_n(max.RowRanks(row), m_columns, m_max.begin() + static_cast<std::ptrdiff_t>(cells));
    std::copy_n(min.RowRanks(row), m_columns, m_min.begin() + static_cast<std::ptrdiff_t>(cells));
    const double* power = mean.RowPowers(row);
    for (std::uint32_t g = 0; g < m_columns; ++g) m_power[cells + g] = static_cast<float>(power[g]);
  }
}

ViewGrid PeakCache::Draw(const ViewRect& rect, std::uint32_t width, std::uint32_t height, bool withMean) const {
  ViewGrid grid;
  ShapeGrid(grid, m_scale, rect, width, height, true, withMean);
  if (grid.rows == 0 || grid.columns == 0) return grid;
  std::vector<std::uint8_t> groupMax(m_columns), groupMin(m_columns);
  std::vector<double> groupPower(m_columns);
  std::lock_guard lock(m_mutex);
  const std::uint64_t rows = m_rowSweeps.size();
  for (std::uint32_t r = 0; r < grid.rows; ++r) {
    const ItemSpan span = ItemsOfPixel(rect.firstSweep, rect.sweeps, r, grid.rows);
    std::fill(groupMax.begin(), groupMax.end(), std::uint8_t{0});
    std::fill(groupMin.begin(), groupMin.end(), std::uint8_t{255});
    std::fill(groupPower.begin(), groupPower.end(), 0.0);
    double weight = 0;
    const std::uint64_t last = std::min((span.end - 1) >> m_shift, rows == 0 ? 0 : rows - 1);
    for (std::uint64_t bucket = span.first >> m_shift; bucket <= last && bucket < rows; ++bucket) {
      // Below rows, the size of a vector, so it fits a size_t.
      const auto row = static_cast<std::size_t>(bucket);
      // The pass's sweeps where it has reached, else a sampled sweep.
      const bool folded = m_rowSweeps[row] > 0;
      if (!folded && m_sampled[row] == 0) continue;
      // A bucket is exact once it holds all its sweeps or the recording's last.
      if (!folded || (((bucket + 1) << m_shift) > m_exact && m_exact < m_sweeps)) grid.preview = true;
      const double w = folded ? static_cast<double>(m_rowSweeps[row]) : 1.0;
      const std::size_t cells = row * m_columns;
      for (std::uint32_t g = 0; g < m_columns; ++g) {
        groupMax[g] = std::max(groupMax[g], m_max[cells + g]);
        groupMin[g] = std::min(groupMin[g], m_min[cells + g]);
        groupPower[g] += m_power[cells + g] * w;
      }
      weight += w;
    }
    if (weight == 0) continue;
    grid.max.rowPresent[r] = grid.min.rowPresent[r] = rect.bins;
    if (withMean) grid.mean.rowPresent[r] = rect.bins;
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
      grid.max.ranks[cells + c] = mx;
      grid.min.ranks[cells + c] = mn;
      if (withMean) grid.mean.means[cells + c] = MeanPowerValue(m_scale.Highest(), power / (binsIn * weight));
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

AmplitudeRange DefaultViewRange(const ViewGrid& grid, const AmplitudeScale&, Reduction reduction) {
  // The cells are the grid vlk2png folds, so that both pick their range by one rule.
  const RenderOptions defaults;
  return AutomaticRange(grid.Plane(reduction), defaults.lowPercentile, defaults.highPercentile);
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

// m_dropRequest cuts short an exact fold under way, so the join does not wait for a whole view to
// be read.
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

// The newest request replaces one still waiting, and m_dropRequest cancels the fold under way. A
// result not yet fetched is discarded, as it belongs to an earlier request.
void OverviewWorker::RequestExact(const ViewRect& rect, std::uint32_t width, std::uint32_t height, bool withMean) {
  {
    std::lock_guard lock(m_mutex);
    m_request = Request{rect, width, height, withMean};
    m_result.reset();
    m_dropRequest = true;
  }
  m_wake.notify_all();
}

void OverviewWorker::CancelExact() {
  {
    std::lock_guard lock(m_mutex);
    m_request.reset();
    m_result.reset();
    m_dropRequest = true;
  }
  m_wake.notify_all();
}

// Empty when there is nothing new. A moved-from optional still counts as holding a value, so it is
// reset to hand a result out once.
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
        // Dropped once it was folded (asked again or cancelled): it is no longer wanted.
        if (!m_dropRequest) m_result = std::move(grid);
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
