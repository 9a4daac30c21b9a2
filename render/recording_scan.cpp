#include "render/recording_scan.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "conversion/recording_window.h"
#include "conversion/sweep_reader.h"
#include "conversion/time_segments.h"
#include "render/parts_on_threads.h"

namespace vlk::render {

void StampSteps::Join(const StampSteps& later) noexcept {
  if (!later.any) return;
  if (!any) {
    *this = later;
    return;
  }
  Step(later.firstUs - lastUs);
  if (later.shortestForwardUs != INT64_MAX) Step(later.shortestForwardUs);
  if (later.longestForwardUs > 0) Step(later.longestForwardUs);
  stepBack = stepBack || later.stepBack;
  lastUs = later.lastUs;
}

bool StampSteps::MayBreak() const noexcept {
  if (stepBack) return true;
  if (longestForwardUs <= kMinGapThresholdUs) return false;
  return (longestForwardUs - 1) / kGapFactor >= shortestForwardUs;  // longest > kGapFactor * shortest, without overflow
}

std::uint64_t SweepsInSize(const RecordingHeader& header, std::uint64_t size) noexcept {
  const RecordsInSize records = RecordsOfSize(header, size);
  return records.whole + (records.Cut().bins > 0 ? 1 : 0);
}

namespace {

bool InSpan(std::int64_t t, const vlk::TimeSpan& span) noexcept { return t >= span.fromUs && t < span.toUs; }

// Every time.
constexpr vlk::TimeSpan kAllTime{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};

// Bins of the window among the first `present` bins of a sweep.
std::uint32_t PresentInBand(const RecordingWindow& bins, std::size_t present) noexcept {
  return present <= bins.firstBin ? 0
                                  : static_cast<std::uint32_t>(std::min<std::size_t>(present - bins.firstBin, bins.bins));
}

// The bins a scan folds: the window's (within the header's), the band's, or all.
RecordingWindow ScanBins(const RecordingHeader& header, const ScanOptions& options) noexcept {
  if (options.window) {
    RecordingWindow bins;
    bins.firstBin = std::min(options.window->firstBin, header.binCount);
    bins.bins = std::min(options.window->bins, header.binCount - bins.firstBin);
    return bins;
  }
  return BinsOfBand(header, options.band);
}

}  // namespace

namespace {

// Records no longer than a page are read whole, a piece of many at a time:
// their stamps share the pages anyway, and a read per stamp costs a system
// call each. Longer records are read by their stamps alone.
constexpr std::size_t kPageBytes = 4096, kPieceBytes = std::size_t{1} << 20;

}  // namespace

std::uint64_t SpanCountBytes(const RecordingIndex& index) noexcept {
  const std::size_t record = index.RecordSize();
  return index.SweepCount() * std::min(record, kPageBytes);  // the pages a count touches
}

std::error_code CountSweepsInSpan(RecordingIndex& index, const vlk::TimeSpan& window, const RecordingWindow& bins,
                                  std::uint64_t& count, const std::atomic<bool>* stop) {
  count = 0;
  if (index.Header().error) return index.Header().error;
  const std::size_t record = index.RecordSize();
  const std::uint64_t perRead = record <= kPageBytes ? std::max<std::size_t>(1, kPieceBytes / record) : 1;
  const std::uint64_t perLook = record <= kPageBytes ? perRead : kPieceBytes / kPageBytes;
  std::vector<unsigned char> piece(perRead > 1 ? static_cast<std::size_t>(std::min(perRead, index.SweepCount())) * record : 0);
  SweepTime time;
  SweepRun run;
  for (std::uint64_t first = 0; first < index.SweepCount();) {
    if (stop != nullptr && first % perLook == 0 && stop->load(std::memory_order_relaxed)) {
      return std::make_error_code(std::errc::operation_canceled);
    }
    const std::uint64_t n = std::min(perRead, index.SweepCount() - first);
    if (perRead == 1) {
      if (const std::error_code ec = index.ReadTime(first, time)) return ec;
      if (InSpan(SweepTimeUs(time), window)) ++count;
    } else {
      if (const std::error_code ec = index.ReadSweeps(first, n, piece, run)) return ec;
      for (std::size_t k = 0; k < n; ++k) {
        if (InSpan(SweepTimeUs(run[k].time), window)) ++count;
      }
    }
    first += n;
  }
  if (index.CutBytes() > 0) {
    std::vector<unsigned char> buffer(record);
    Sweep cut;
    if (const std::error_code ec = index.ReadCutSweep(buffer, cut)) return ec;
    if (InSpan(SweepTimeUs(cut.time), window) && PresentInBand(bins, cut.ranks.size()) > 0) ++count;
  }
  return {};
}

namespace {

// Folds the band of a sweep in the span (or the window) into the grids of one shape of the pass's reductions.
class Folder {
 public:
  // A fold of the records from sweep `next` on.
  Folder(const RecordingScan& scan, const RecordingWindow& band, const ScanOptions& options,
         std::vector<SweepGrid>& grids, std::uint64_t next = 0)
      : m_scale(scan.scale),
        m_band(band),
        m_span(options.span.value_or(kAllTime)),
        m_allTime(!options.span),
        m_first(options.window ? options.window->firstSweep : 0),
        m_end(options.window ? options.window->firstSweep + options.window->sweeps : UINT64_MAX),
        m_next(next),
        m_grids(grids),
        m_maxMin(options.reduction == Reduction::Max && !options.also.empty() && options.also[0] == Reduction::Min),
        m_ranks(scan.scale.RanksAreRaw() ? 0 : band.bins),
        m_grid(grids.data()),
        m_gridCount(grids.size()),
        m_toRanks(m_ranks.empty() ? nullptr : m_ranks.data()) {}

  // Folds a sweep, whole or cut after its time stamp; false when it is left out.
  bool operator()(const Sweep& sweep) {
    const std::uint64_t index = m_next++;
    if (index < m_first || index >= m_end) return false;
    const std::int64_t time = SweepTimeUs(sweep.time);
    const std::uint32_t inBand = PresentInBand(m_band, sweep.ranks.size());
    // A cut sweep without a bin of the band is not in the cut recording.
    if (!InSpan(time, m_span) || (sweep.cut && inBand == 0)) return false;
    Fold(index, sweep.ranks.data() + m_band.firstBin, inBand, time);
    return true;
  }

  // The stamps folded.
  const StampSteps& Steps() const noexcept { return m_steps; }
  // The index of the first sweep folded, when the sweeps folded follow each other.
  std::optional<std::uint64_t> ConsecutiveFrom() const noexcept {
    if (m_firstFolded == UINT64_MAX || m_lastFolded - m_firstFolded + 1 != m_grids[0].Sweeps()) return std::nullopt;
    return m_firstFolded;
  }

  // Folds the whole records the reader hands out until the grid holds `until` sweeps.
  void Records(SweepReader& reader, std::uint64_t until = UINT64_MAX) {
    // The per-sweep steps of operator() for a whole record: it holds every bin of the band.
    for (; m_next < m_first && m_next < m_end; ++m_next) {
      if (!reader.Next()) return;
    }
    if (m_allTime) {
      // Every record is folded: the grid holds `until` sweeps once record `end` is reached.
      const std::uint64_t folded = m_grids[0].Sweeps();
      const std::uint64_t more = until > folded ? until - folded : 0;
      const std::uint64_t end = m_end - m_next <= more ? m_end : m_next + more;
      for (; m_next < end; ++m_next) {
        const Sweep* sweep = reader.Next();
        if (!sweep) return;
        Fold(m_next, sweep->ranks.data() + m_band.firstBin, m_band.bins, SweepTimeUs(sweep->time));
      }
      return;
    }
    while (m_grids[0].Sweeps() < until && m_next < m_end) {
      const Sweep* sweep = reader.Next();
      if (!sweep) break;
      ++m_next;
      const std::int64_t time = SweepTimeUs(sweep->time);
      if (InSpan(time, m_span)) Fold(m_next - 1, sweep->ranks.data() + m_band.firstBin, m_band.bins, time);
    }
  }

  // Ends the pass of reader: its error, or its cut last record folded.
  void End(const SweepReader& reader, RecordingScan& scan) {
    if (m_next >= m_end) return;  // the window ended before the recording
    if (reader.Status() != SweepReadStatus::End) {
      scan.error = reader.Error();
      // Stopped by keepGoing: a part of the recording is no picture of it.
      if (!scan.error) scan.error = std::make_error_code(std::errc::operation_canceled);
      return;
    }
    // A cut last record: its whole bins are drawn once its time stamp is complete.
    const Sweep* cut = reader.CutSweep();
    scan.cutBytes = cut ? cut->bytes : 0;
    if (cut && !cut->ranks.empty()) {
      if ((*this)(*cut)) scan.lastSweepCut = PresentInBand(m_band, cut->ranks.size()) < m_band.bins;
    } else {
      scan.lastSweepCut = cut != nullptr;
    }
  }

 private:
  // Folds the first `present` ranks of the band of a sweep into every grid.
  void Fold(std::uint64_t index, const std::uint8_t* r, std::uint32_t present, std::int64_t time) {
    m_steps.Add(time);
    if (m_firstFolded == UINT64_MAX) m_firstFolded = index;
    m_lastFolded = index;
    if (m_toRanks != nullptr) {
      m_scale.ToRanks(r, m_toRanks, present);
      r = m_toRanks;
    }
    std::size_t k = 0;
    if (m_maxMin) {
      // One loop over the ranks for both.
      SweepGrid::AddMaxMin(m_grid[0], m_grid[1], r, present, time);
      k = 2;
    }
    for (; k < m_gridCount; ++k) m_grid[k].Add(r, present, time);
  }

  const AmplitudeScale& m_scale;
  const RecordingWindow& m_band;
  vlk::TimeSpan m_span;
  bool m_allTime;                // no span: every sweep of the window is folded
  std::uint64_t m_first, m_end;  // the window's sweeps by index
  std::uint64_t m_next;          // the index of the next record
  std::vector<SweepGrid>& m_grids;  // the reduction's, then those of ScanOptions::also
  bool m_maxMin;                    // the first two are Max and Min
  std::vector<std::uint8_t> m_ranks;
  StampSteps m_steps;
  std::uint64_t m_firstFolded = UINT64_MAX, m_lastFolded = 0;  // indexes of the first and last sweep folded
  // m_grids and m_ranks as Fold takes them, sweep after sweep.
  SweepGrid* m_grid;
  std::size_t m_gridCount;
  std::uint8_t* m_toRanks;  // nullptr: the ranks are the bytes themselves
};

// Into how many parts, one thread each, a pass is split: as many as the
// machine has cores, up to kMaxScanThreads, each of at least splitFrom bytes
// and a row; 1 unless the recording is read by position, without a time window
// (its sweeps are not known by index), and its length is known.
std::uint32_t PartsOfScan(const ScanOptions& options, const RecordingHeader& header,
                          const std::optional<std::uint64_t>& expected, std::uint32_t rows) {
  if (!options.positions || options.span || !expected || rows < 2) return 1;
  std::uint64_t parts = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  parts = std::min<std::uint64_t>({parts, kMaxScanThreads, rows});
  const std::uint64_t bytes = *expected * header.RecordSize();
  parts = std::min<std::uint64_t>(parts, bytes / std::max<std::uint64_t>(options.splitFrom, 1));
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(parts, 1));
}

}  // namespace

namespace {

// One pass; expected is the number of sweeps the grid's rows were laid out for, when known.
RecordingScan ScanOnce(ByteSource& stream, const ScanOptions& options, std::optional<std::uint64_t>& expected) {
  RecordingScan scan;
  std::optional<PositionalStream> fromStart;
  if (options.positions) fromStart.emplace(*options.positions);
  ByteSource& source = fromStart ? static_cast<ByteSource&>(*fromStart) : stream;
  // The parts' readers each count their own bytes: the host hears them together.
  std::atomic<std::uint64_t> readByParts{0};
  const auto partKeepGoing = [&]() -> KeepGoing {
    if (!options.keepGoing) return {};
    return [&, last = std::uint64_t{0}](std::uint64_t bytes) mutable {
      const std::uint64_t total = readByParts.fetch_add(bytes - last, std::memory_order_relaxed) + (bytes - last);
      last = bytes;
      return options.keepGoing(total);
    };
  };
  SweepReader headerReader(source, options.inputSize, partKeepGoing());
  scan.header = headerReader.ReadHeader();
  scan.bytesRead = scan.header.bytes;
  if ((scan.error = scan.header.error)) return scan;
  const RecordingHeader& header = scan.header.header;
  scan.scale = AmplitudeScale(header.ampOffset, header.ampRes);

  const RecordingWindow band = ScanBins(header, options);
  scan.firstBin = band.firstBin;
  if (options.span) {
    expected = options.windowSweeps;
  } else if (options.inputSize) {
    expected = SweepsInSize(header, *options.inputSize);
    // A cut last sweep without a bin of the band is left out.
    const RecordPart cut = RecordsOfSize(header, *options.inputSize).Cut();
    if (cut.bins > 0 && PresentInBand(band, static_cast<std::size_t>(cut.bins)) == 0) --*expected;
  }
  const std::uint64_t firstSweep = options.window ? options.window->firstSweep : 0;
  if (options.window) {
    const std::uint64_t sweeps = options.window->sweeps;
    expected = expected ? std::min(sweeps, *expected - std::min(*expected, firstSweep)) : sweeps;
  }
  // A window read by position starts at its first sweep; a stream's sweeps before it are read past.
  std::optional<PositionalStream> fromFirst;
  std::optional<SweepReader> firstReader;
  if (options.positions && firstSweep > 0) {
    fromFirst.emplace(*options.positions, SweepOffset(header, firstSweep));
    firstReader.emplace(*fromFirst, std::nullopt, partKeepGoing());
    firstReader->StartAfterHeader(scan.header);
  }
  SweepReader& reader = firstReader ? *firstReader : headerReader;
  std::vector<SweepGrid> grids;
  grids.emplace_back(scan.scale, options.reduction, band.bins, options.width, options.height, expected);
  for (const Reduction also : options.also) {
    grids.emplace_back(scan.scale, also, band.bins, options.width, options.height, expected);
  }
  SweepGrid& grid = grids[0];
  Folder fold(scan, band, options, grids, firstReader ? firstSweep : 0);
  // Hands over the grids once the pass is complete.
  const auto finish = [&] {
    scan.waterfall = grid.Finish();
    for (std::size_t p = 1; p < grids.size(); ++p) scan.also.push_back(grids[p].Finish());
  };

  // A long recording read by position is split at the starts of rows: each
  // further thread folds the rows from its start to the next part's, as a pass
  // of its own from its own reads, while this one folds the first part. Each
  // row is folded by one thread in the order of its sweeps, so the grid is the
  // one a single pass makes.
  const std::uint32_t parts = PartsOfScan(options, header, expected, grid.Rows());
  if (parts > 1) {
    // Part k holds rows [firstRows[k], firstRows[k + 1]) and stops before sweep ends[k].
    std::vector<std::uint32_t> firstRows(parts + 1);
    std::vector<std::uint64_t> ends(parts, UINT64_MAX);
    for (std::uint32_t k = 0; k <= parts; ++k) {
      firstRows[k] = static_cast<std::uint32_t>(std::uint64_t{k} * grid.Rows() / parts);
      if (k > 0 && k < parts) ends[k - 1] = grid.RowStart(firstRows[k]);
    }
    struct Part {
      PositionalStream bytes;
      SweepReader reader;
      std::vector<SweepGrid> grids;
      Folder fold;
      Part(const ScanOptions& o, const RecordingScan& s, const RecordingWindow& b, std::uint64_t first,
           std::vector<SweepGrid> g, KeepGoing keepGoing)
          : bytes(*o.positions, SweepOffset(s.header.header, first + g[0].Sweeps())),
            reader(bytes, std::nullopt, std::move(keepGoing)),
            grids(std::move(g)),
            fold(s, b, o, grids, first + grids[0].Sweeps()) {
        reader.StartAfterHeader(s.header);
      }
    };
    std::vector<std::unique_ptr<Part>> later;  // parts 1 .. parts-1
    for (std::uint32_t k = 1; k < parts; ++k) {
      std::vector<SweepGrid> rows;
      for (const SweepGrid& g : grids) rows.push_back(g.Part(firstRows[k], firstRows[k + 1]));
      later.push_back(std::make_unique<Part>(options, scan, band, firstSweep, std::move(rows), partKeepGoing()));
    }
    RunPartsOnThreads(parts, [&](std::size_t k) {
      if (k == 0) {
        fold.Records(reader, ends[0]);
      } else {
        later[k - 1]->fold.Records(later[k - 1]->reader, ends[k]);
      }
    });
    // The parts go on from each other up to the first that stopped short of the
    // next one's start (the recording ended there, shrank or failed): that
    // part's reader says how the whole pass ended.
    if (grid.Sweeps() == ends[0]) {
      scan.bytesRead = reader.BytesRead() + (firstReader ? scan.header.bytes : 0);
      scan.steps = fold.Steps();
      for (std::uint32_t k = 1; k < parts; ++k) {
        Part& part = *later[k - 1];
        scan.bytesRead += part.reader.BytesRead();
        const bool last = k + 1 == parts || part.grids[0].Sweeps() != ends[k];
        if (last) {
          part.fold.End(part.reader, scan);  // its cut last record is its grid's
          if (scan.error) return scan;
        }
        scan.steps.Join(part.fold.Steps());
        for (std::size_t p = 0; p < grids.size(); ++p) grids[p].Join(part.grids[p]);
        if (last) {
          finish();
          return scan;
        }
      }
    }
    // The recording ended (it shrank) or failed in the first part: its pass says how.
  }
  fold.Records(reader);
  scan.bytesRead = reader.BytesRead() + (firstReader ? scan.header.bytes : 0);
  fold.End(reader, scan);
  if (scan.error) return scan;
  scan.steps = fold.Steps();
  scan.consecutiveFrom = fold.ConsecutiveFrom();
  finish();
  return scan;
}

}  // namespace

RecordingScan ScanRecording(ByteSource& stream, const ScanOptions& options) {
  std::optional<std::uint64_t> expected;
  RecordingScan scan = ScanOnce(stream, options, expected);
  // Rows laid out for sweeps that are no longer there would stay empty: what
  // remains is drawn again, as a recording of that length.
  if (scan.error || !options.positions || !expected || scan.waterfall.sweeps >= *expected) return scan;
  ScanOptions again = options;
  if (options.span) {
    again.windowSweeps = scan.waterfall.sweeps;
  } else if (again.window) {
    again.window->sweeps = scan.waterfall.sweeps;
  } else {
    again.inputSize = scan.bytesRead;
  }
  RecordingScan remains = ScanOnce(stream, again, expected);
  remains.shrank = true;
  return remains;
}

}  // namespace vlk::render
