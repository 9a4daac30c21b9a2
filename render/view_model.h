// What a viewer window shows of a recording read by position: any rectangle of
// sweeps and bins folded to the cells of a plot area, exactly (by reading the
// sweeps it holds) or at once from a peak cache of the whole recording, which
// a worker thread fills in one pass after a preview of sampled sweeps.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "conversion/amplitude_scale.h"
#include "conversion/byte_stream.h"
#include "conversion/csv_options.h"
#include "conversion/power_mean.h"
#include "conversion/recording_format.h"
#include "conversion/recording_window.h"
#include "conversion/sweep_reader.h"
#include "render/sweep_grid.h"
#include "render/waterfall_image.h"

namespace vlk::render {

// What a view shows: the one window type of a recording (its top sweep first, its left bin first).
using ViewRect = RecordingWindow;

// Start of cell i of `cells` over n items: floor(i * n / cells); cell `cells` gives n.
constexpr std::uint64_t CellStart(std::uint64_t n, std::uint64_t cells, std::uint64_t i) noexcept {
  // n = q * cells + r, so i * n / cells = i * q + i * r / cells without overflow.
  return cells == 0 ? 0 : i * (n / cells) + i * (n % cells) / cells;
}

// The cell of `cells` that pixel p of `pixels` shows: floor(p * cells / pixels).
constexpr std::uint32_t CellOfPixel(std::uint32_t p, std::uint32_t pixels, std::uint32_t cells) noexcept {
  return pixels == 0 ? 0 : static_cast<std::uint32_t>(std::uint64_t{p} * cells / pixels);
}

// The items (sweeps or bins) [first, end) that pixel p of `pixels` shows of n items from `first`:
// several when items outnumber pixels, else the one item whose block of pixels holds p.
struct ItemSpan {
  std::uint64_t first = 0;  // the first item
  std::uint64_t end = 0;    // one past the last
};
// The items pixel p of `pixels` shows of n items starting at first.
ItemSpan ItemsOfPixel(std::uint64_t first, std::uint64_t n, std::uint32_t p, std::uint32_t pixels) noexcept;

// The whole sweeps and bins that the pixels of a plot of width x height showing rect
// show from corner (x0, y0) to corner (x1, y1), both included, in any order; corners
// off the plot count as its nearest pixel.
ViewRect ItemsOfPixels(const ViewRect& rect, std::uint32_t width, std::uint32_t height, int x0, int y0, int x1,
                       int y1) noexcept;

// Pixels [left, right) x [top, bottom) of a plot.
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  // True when it holds no pixel.
  bool IsEmpty() const noexcept { return right <= left || bottom <= top; }
};
// The pixels of a plot of width x height showing rect that show some item of part; empty when none.
PixelBox PixelsOfItems(const ViewRect& rect, std::uint32_t width, std::uint32_t height, const ViewRect& part) noexcept;

// The fewest sweeps and bins a view zooms in to.
inline constexpr std::uint64_t kMinViewItems = 3;

// One axis of a view: items [first, first + count) of total.
struct ViewSpan {
  std::uint64_t first = 0;  // the first item shown
  std::uint64_t count = 0;  // items shown
  // Equal when both are.
  friend bool operator==(const ViewSpan&, const ViewSpan&) = default;
};

// The span scaled by factor (below 1 zooms in) around the item at anchor (0: the first
// edge, 1: the last) so that this item stays where it is, kept inside [0, total) and at
// least kMinViewItems items (or total) long.
ViewSpan ZoomSpan(ViewSpan span, double factor, double anchor, std::uint64_t total) noexcept;
// The span moved by shift items (negative: towards the start), kept inside [0, total).
ViewSpan PanSpan(ViewSpan span, std::int64_t shift, std::uint64_t total) noexcept;

// The rectangle's time and frequency spans.
inline ViewSpan TimeSpan(const ViewRect& rect) noexcept { return {rect.firstSweep, rect.sweeps}; }
inline ViewSpan FrequencySpan(const ViewRect& rect) noexcept { return {rect.firstBin, rect.bins}; }
// A rectangle of the two spans.
inline ViewRect RectOf(ViewSpan time, ViewSpan frequency) noexcept {
  return {time.first, time.count, static_cast<std::uint32_t>(frequency.first), static_cast<std::uint32_t>(frequency.count)};
}

// A rectangle folded into cells: min(sweeps, height) rows by min(bins, width)
// columns, row r holding sweeps CellStart(sweeps, rows, r) on, column c bins
// CellStart(bins, columns, c) on, as the grids of three reductions, each the one
// vlk2png folds of the same window and size.
struct ViewGrid {
  ViewRect rect;                      // what the cells hold
  std::uint32_t rows = 0;             // cells down
  std::uint32_t columns = 0;          // cells across
  Waterfall max;                      // the highest amplitude of each cell
  Waterfall min;                      // the lowest
  Waterfall mean;                     // the mean of linear power; no rows when not folded
  bool exact = false;                 // read from the sweeps themselves, not from the peak cache
  bool preview = false;               // some cells come from sampled sweeps (the peak cache before its pass)

  // The grid of a reduction.
  const Waterfall& Plane(Reduction reduction) const noexcept {
    return reduction == Reduction::Max ? max : reduction == Reduction::Min ? min : mean;
  }
  // True when the mean was folded too.
  bool HasMean() const noexcept { return rows > 0 && mean.rows == rows; }
  // True when some sweep reached the row.
  bool RowPresent(std::uint32_t row) const noexcept { return row < max.rows && max.rowPresent[row] > 0; }

  // The amplitude of a cell by a reduction (the mean of linear power shown in the amplitude unit); NaN when absent.
  float Value(const AmplitudeScale&, Reduction reduction, std::uint32_t row, std::uint32_t column) const noexcept {
    // A view's row holds whole sweeps of its bins, or none: every cell of it is shown.
    const auto shown = [&](const Waterfall& plane) {
      return row < plane.rows && column < plane.columns && plane.rowPresent[row] != 0;
    };
    const std::size_t i = std::size_t{row} * columns + column;
    if (reduction == Reduction::Mean) return shown(mean) ? mean.means[i] : std::numeric_limits<float>::quiet_NaN();
    const Waterfall& plane = reduction == Reduction::Max ? max : min;
    return shown(plane) ? plane.rankValues[plane.ranks[i]] : std::numeric_limits<float>::quiet_NaN();
  }
};

// Folds the rectangle exactly from the sweeps it holds into at most width x height cells,
// reading whole records by position in vlk2png's own pass over a window (ScanRecording, a long
// one in parts on threads), its reductions at once; withMean also folds the mean power. stop, when set, is
// looked at between pieces and abandons the fold (std::errc::operation_canceled).
std::error_code FoldExact(RecordingIndex& index, const AmplitudeScale& scale, const ViewRect& rect,
                          std::uint32_t width, std::uint32_t height, bool withMean, ViewGrid& grid,
                          const std::atomic<bool>* stop = nullptr);

// A fixed-size summary of a whole recording for views too wide to read at once:
// the grids vlk2png folds of a recording of unknown length (SweepGrid, one a
// reduction, the mean kept as power), of at most maxRows buckets of 2^shift
// sweeps down (neighbours merge as the recording grows) by at most maxColumns
// groups of bins, which the pass fills and publishes; before it reaches them,
// one sampled sweep a bucket stands for its sweeps (a preview). Thread-safe.
class PeakCache {
 public:
  // A cache for a recording of `bins` bins and `sweeps` sweeps so far.
  PeakCache(const AmplitudeScale& scale, std::uint32_t bins, std::uint64_t sweeps, std::uint32_t maxRows = 1024,
            std::uint32_t maxColumns = 1024);

  // log2 of the sweeps per bucket.
  unsigned Shift() const;
  // Buckets down and groups across.
  std::uint32_t Rows() const;
  std::uint32_t Columns() const noexcept { return m_columns; }
  // Sweeps the buckets span (the recording's length as last told).
  std::uint64_t Sweeps() const;
  // Sweeps folded exactly from the start (the pass's progress).
  std::uint64_t ExactSweeps() const;
  // True once every bucket holds its sweeps exactly.
  bool Complete() const;
  // The recording now holds `sweeps` sweeps (never fewer than before).
  void Grow(std::uint64_t sweeps);
  // Fills the empty bucket that holds sweep s with that one sweep's ranks (bins of them), as a preview.
  void Sample(std::uint64_t s, const std::uint8_t* ranks);
  // Folds the whole sweeps of run, from sweep first on, exactly; they come in
  // order from ExactSweeps() on, from one thread.
  void AddSweeps(std::uint64_t first, const SweepRun& run);
  // The rectangle folded from the buckets into at most width x height cells (never exact); withMean
  // also gives the mean.
  ViewGrid Draw(const ViewRect& rect, std::uint32_t width, std::uint32_t height, bool withMean = true) const;

 private:
  void Publish(std::uint64_t fromRow, bool halved);

  AmplitudeScale m_scale;
  std::uint32_t m_bins;
  std::uint32_t m_maxRows;
  std::uint32_t m_columns;
  std::vector<std::uint32_t> m_columnStart;  // first bin of each group, then bins
  std::vector<std::uint16_t> m_binGroup;     // the group of each bin
  // The pass's grids, of an unknown length as a pipe's: its thread alone makes them (at its first
  // sweeps, off the first picture's way) and folds into them, unlocked.
  struct Pass {
    SweepGrid max, min, mean;
  };
  std::optional<Pass> m_pass;
  std::vector<std::uint8_t> m_passRanks;  // a sweep's ranks, for a scale whose ranks are not its bytes
  mutable std::mutex m_mutex;
  // Under m_mutex: the pass's buckets as last published, a sampled sweep in those it has not reached.
  std::uint64_t m_sweeps = 0;
  std::uint64_t m_exact = 0;                 // sweeps the published buckets hold, from the first
  unsigned m_shift = 0;                      // log2 of the sweeps of a bucket
  unsigned m_previewShift = 0;               // the buckets' first shift, the preview's
  std::vector<std::uint8_t> m_max, m_min;    // buckets x groups
  std::vector<float> m_power;                // mean power relative to the scale's highest level
  std::vector<std::uint64_t> m_rowSweeps;    // sweeps the pass folded into each bucket (0: none)
  std::vector<std::uint8_t> m_sampled;       // 1: the bucket holds a sampled sweep until the pass reaches it
};

// What the status bar says about one cell: the sweep, the bin and the amplitude as the CSV writes them.
struct CellReadout {
  std::uint64_t sweep = 0;      // its index
  std::string time;             // its UTC time with microseconds
  std::int64_t timeUs = 0;      // that time in microseconds since 1970
  std::uint32_t bin = 0;        // its index
  std::uint64_t frequencyHz = 0;  // exactly, as the CSV heading
  std::string amplitude;        // as the CSV cell
  std::int32_t thousandths = 0;  // the amplitude in thousandths, before the CSV's rounding to single precision
};

// Reads sweep `sweep` and gives the readout of its bin `bin`.
std::error_code ReadCell(RecordingIndex& index, std::uint64_t sweep, std::uint32_t bin, CellReadout& readout);

// The default colour range of a picture: vlk2png's automatic range (AutomaticRange) of the values its cells show.
AmplitudeRange DefaultViewRange(const ViewGrid& grid, const AmplitudeScale& scale, Reduction reduction);

// One pass through a recording in a worker thread that fills a peak cache,
// then waits for the recording to grow and folds the new sweeps; and, on
// request, exact folds of views too wide to read at once. notify is called
// from the worker after each step worth showing. A source whose header is no
// longer `header` holds another recording: the worker folds nothing more of it
// and Error() says ConversionErrc::HeaderChanged.
class OverviewWorker {
 public:
  // Starts the worker over source (read by position from another thread than the caller's), whose
  // header was `header` when the cache was made.
  OverviewWorker(RandomAccessSource& source, const RecordingHeader& header, std::shared_ptr<PeakCache> cache,
                 std::function<void()> notify);
  // Stops the worker and waits for it.
  ~OverviewWorker();
  OverviewWorker(const OverviewWorker&) = delete;
  OverviewWorker& operator=(const OverviewWorker&) = delete;

  // The recording now has `sweeps` sweeps: the worker folds them too.
  void Grow(std::uint64_t sweeps);
  // Asks for the exact fold of a view (the previous request, if any, is dropped).
  void RequestExact(const ViewRect& rect, std::uint32_t width, std::uint32_t height, bool withMean);
  // Drops the exact fold asked for, folded or not.
  void CancelExact();
  // The exact fold last finished, if it has not been taken yet.
  std::optional<ViewGrid> TakeExact();
  // A read error that ended the pass, if any.
  std::error_code Error() const;

 private:
  void Run();

  RandomAccessSource& m_source;
  RecordingHeader m_header;
  std::shared_ptr<PeakCache> m_cache;
  std::function<void()> m_notify;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_dropRequest{false};
  std::uint64_t m_sweeps = 0;
  struct Request {
    ViewRect rect;
    std::uint32_t width = 0, height = 0;
    bool withMean = false;
  };
  std::optional<Request> m_request;
  std::optional<ViewGrid> m_result;
  std::error_code m_error;
  std::thread m_thread;
};

}  // namespace vlk::render
