// Folding a recording, sweep by sweep, into a grid of the image's size: rows
// are buckets of time, columns buckets of frequency. Memory depends on the
// image, never on the length of the recording.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "conversion/amplitude_scale.h"
#include "conversion/csv_options.h"
#include "conversion/power_mean.h"

namespace vlk::render {

// The sweeps and bins that share a pixel become one amplitude by Reduction::Max
// (peak hold: a burst of one sweep survives any reduction), Reduction::Min (the
// floor under what comes and goes) or Reduction::Mean (the mean of the linear
// power 10^(amplitude / 10), shown in the amplitude unit again).

// A recording folded to the size of its image.
struct Waterfall {
  std::uint32_t bins = 0;     // bins per sweep in the recording
  std::uint32_t columns = 0;  // columns of the grid: min(width, bins)
  std::uint32_t rows = 0;     // rows of the grid: min(height, sweeps)
  Reduction reduction = Reduction::Max;
  std::vector<std::uint8_t> ranks;          // Max, Min: rows x columns highest (lowest) ranks, top row first
  std::array<float, 256> rankValues{};      // Max, Min: the amplitude of each rank
  std::vector<float> means;                 // Mean: rows x columns, in the amplitude unit
  std::vector<std::uint32_t> columnStart;   // first bin of each column, then bins
  std::vector<std::uint32_t> rowPresent;    // bins present in the fullest sweep of each row (0: none)
  std::vector<std::int64_t> rowTimes;       // time of the first sweep of each row, µs since the epoch
  std::uint64_t sweeps = 0;                 // sweeps folded (a cut last sweep with bins included)
  std::int64_t firstTime = 0;               // time of the first sweep, µs since the epoch
  std::int64_t lastTime = 0;                // time of the last sweep, µs since the epoch

  // The amplitude of one cell; NaN where no sweep reached it.
  float At(std::uint32_t row, std::uint32_t column) const noexcept {
    if (columnStart[column] >= rowPresent[row]) return std::numeric_limits<float>::quiet_NaN();
    const std::size_t i = std::size_t{row} * columns + column;
    return reduction == Reduction::Mean ? means[i] : rankValues[ranks[i]];
  }
};

// The first bin of each of `columns` columns over `bins` bins, then bins: column x
// starts at floor(x * bins / columns).
std::vector<std::uint32_t> ColumnStarts(std::uint32_t bins, std::uint32_t columns);

// A grid of rows x min(columns, bins) cells over `bins` bins that no sweep reached yet.
Waterfall EmptyWaterfall(const AmplitudeScale& scale, Reduction reduction, std::uint32_t bins, std::uint32_t columns,
                         std::uint32_t rows);

// The nearest-rank percentiles p and q (0 .. 100) of the finite values the
// cells show: the k-th smallest, k = ceil(p / 100 * n) but at least 1, of the n
// values; cells no sweep reached are left out. NaN where no cell shows one.
std::array<double, 2> Percentiles(const Waterfall& grid, double p, double q);

// Folds sweeps into a grid of at most width x height cells, one pass, in order.
//
// Column x holds bins floor(x * bins / columns) up to the next column's first.
// With the number of sweeps S known in advance, row y holds sweeps
// floor(y * S / rows) up to the next row's first, exactly. Without it (a pipe),
// rows first hold one sweep each; whenever 2 * height rows are full, neighbours
// merge and each row holds twice as many sweeps. Finish() then spreads these
// power-of-two buckets over min(height, S) rows: a bucket that straddles two
// rows is counted in both (max) or shared by its overlap (mean), so the rows
// match the exact ones only to within one bucket.
class SweepGrid {
 public:
  // A grid for a recording of the given bins; expectedSweeps when the length is known.
  SweepGrid(const AmplitudeScale& scale, Reduction reduction, std::uint32_t bins,
            std::uint32_t width, std::uint32_t height, std::optional<std::uint64_t> expectedSweeps);

  // Folds the next sweep: its bins as ranks (present of them: fewer only in a cut last sweep).
  void Add(const std::uint8_t* ranks, std::uint32_t present, std::int64_t time);
  // Folds the next sweep into a grid of Reduction::Max and one of Reduction::Min of one shape at once,
  // as max.Add and min.Add do.
  static void AddMaxMin(SweepGrid& max, SweepGrid& min, const std::uint8_t* ranks, std::uint32_t present,
                        std::int64_t time);
  // Sweeps folded so far.
  std::uint64_t Sweeps() const noexcept { return m_grid.sweeps; }
  // Rows of the grid.
  std::uint32_t Rows() const noexcept { return m_grid.rows; }
  // The first sweep of a row, when the number of sweeps is known.
  std::uint64_t RowStart(std::uint32_t row) const noexcept {
    return m_expected && m_grid.rows > 0 ? row * *m_expected / m_grid.rows : 0;
  }

  // Without a known length, the buckets so far, for an owner that reads them between sweeps: row j
  // holds sweeps [j << Shift(), (j + 1) << Shift()), RowSweeps(j) of them (0: none yet).
  unsigned Shift() const noexcept { return m_shift; }
  std::uint64_t RowSweeps(std::size_t row) const noexcept { return m_rowSweeps[row]; }
  // Max, Min: the ranks of a row's cells.
  const std::uint8_t* RowRanks(std::size_t row) const noexcept { return m_grid.ranks.data() + row * m_grid.columns; }
  // Mean: a row's mean powers, relative to the scale's highest level.
  const double* RowPowers(std::size_t row) const noexcept { return m_rowPower.data() + row * m_grid.columns; }
  // Without a known length and before the first sweep: rows start as buckets of 2^shift sweeps, as
  // many halvings ahead as a length expected (but not promised) needs.
  void StartWithBuckets(unsigned shift) noexcept {
    if (!m_expected && m_grid.sweeps == 0) m_shift = shift;
  }
  // Folds the open row into its row, so that the rows hold every sweep so far; the row's next sweeps merge into it.
  void Flush() {
    if (m_openSweeps > 0) FlushRow();
  }

  // Splitting a known length between grids of one shape: each later part
  // holds the rows from the first sweep of its first row (Part), each folds
  // its own sweeps, and the first grid takes the parts' rows in turn (Join).
  // The result is the one grid that folded them all, to the bit.
  //
  // An empty part of this grid of a known length: room for rows [first, end) only, from sweep RowStart(first).
  SweepGrid Part(std::uint32_t first, std::uint32_t end) const;
  // Takes the rows of a part that went on from the sweep where this one stopped.
  void Join(SweepGrid& later);
  // Folds the last open row and hands over the grid.
  Waterfall Finish();

 private:
  // Add's steps before and after the fold of the ranks: false when there are no cells to fold into.
  bool Open(std::uint32_t& present, std::int64_t time);
  void Close(std::uint32_t present) noexcept;
  std::uint64_t RowOf(std::uint64_t sweep);
  void FlushRow();
  void FoldPending() noexcept;
  void Halve();
  void CopyRow(std::size_t target, std::size_t source);
  void MergeInto(std::size_t target, std::size_t source, double targetWeight, double sourceWeight);
  Waterfall Resampled() const;
  SweepGrid(const SweepGrid& whole, std::uint32_t first, std::uint32_t end);
  // Where row y is kept: a part keeps only its own rows.
  std::size_t Slot(std::uint64_t y) const noexcept { return static_cast<std::size_t>(y - m_firstRow); }

  AmplitudeScale m_scale;
  std::uint32_t m_height;

  // The grid so far, in the shape of the result; rows with no sweep have rowPresent 0.
  // m_grid.rows counts every row; a part's cells, rowPresent, rowTimes and
  // m_rowSweeps hold only its rows, from m_firstRow.
  Waterfall m_grid;
  std::uint32_t m_firstRow = 0;
  std::vector<std::uint64_t> m_rowSweeps;  // sweeps folded into each grid row
  // Mean of an unknown length: each row's mean power relative to the scale's highest level, which
  // halving merges as powers and Finish() shows as levels (m_grid holds no means).
  std::vector<double> m_rowPower;

  // Known length: rows fixed, the row m_row ends before sweep m_rowEnd.
  std::optional<std::uint64_t> m_expected;
  std::uint64_t m_row = 0;
  std::uint64_t m_rowEnd = 0;
  // Unknown length: the row of sweep s is s >> m_shift.
  unsigned m_shift = 0;

  // The open row, per bin.
  std::vector<std::uint8_t> m_binRank;  // Max, Min: the highest (lowest) rank so far
  std::vector<double> m_binPower;
  // Mean: a sweep of the open row whose power is not yet in m_binPower (FoldPending).
  static constexpr std::uint32_t kNoPending = UINT32_MAX;
  std::vector<std::uint8_t> m_pending;
  std::uint32_t m_pendingPresent = kNoPending;
  std::uint64_t m_openRow = 0;
  std::uint64_t m_openSweeps = 0;
  std::int64_t m_openTime = 0;
  std::uint32_t m_openPresent = 0;
  std::uint32_t m_shortFrom = 0;  // bins from here lack the open row's cut sweep
  std::uint32_t m_cutPresent = UINT32_MAX;  // bins of a cut last sweep (UINT32_MAX: none was cut)
};

}  // namespace vlk::render
