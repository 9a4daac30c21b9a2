// One streaming pass over a recording: the header, then every sweep folded
// into the image grid as it passes.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <system_error>
#include <vector>

#include "conversion/byte_stream.h"
#include "conversion/csv_options.h"
#include "conversion/recording_format.h"
#include "conversion/recording_window.h"
#include "conversion/sweep_reader.h"
#include "conversion/amplitude_scale.h"
#include "render/sweep_grid.h"

namespace vlk::render {

// What the pass needs besides the recording.
struct ScanOptions {
  Reduction reduction = Reduction::Max;  // how cells fold their sweeps and bins
  std::uint32_t width = 1200;            // columns at most
  std::uint32_t height = 800;            // rows at most
  std::optional<std::uint64_t> inputSize;  // bytes of the whole recording, when known in advance
  std::optional<FrequencyBand> band;     // only the bins of this band (WindowOfBand), as a table keeps them
  std::optional<vlk::TimeSpan> span;     // only the sweeps of this span, as a table keeps them
  std::optional<RecordingWindow> window;  // or only these sweeps and bins by index (with neither band nor span)
  std::optional<std::uint64_t> windowSweeps;  // sweeps in the span, when counted in advance (CountSweepsInSpan)
  RandomAccessSource* positions = nullptr;  // the same recording by position: read through this instead,
                                            // by several threads when it is long and its length known
  std::uint64_t splitFrom = std::uint64_t{16} << 20;  // bytes of sweeps a thread's part has at least,
                                                      // for the thread to be worth its cost
  std::uint32_t threads = 0;  // threads at most, never above kMaxScanThreads (0: the machine's cores)
  // Asked every kProgressStep bytes with the bytes all parts have read, from the parts' threads at
  // once; false stops the pass (std::errc::operation_canceled).
  KeepGoing keepGoing = {};
  std::vector<Reduction> also = {};  // further reductions the same pass folds, each into a grid of its own
};

// Threads a pass takes at most, each with a part of the rows, its reads and its open row: beyond it the
// picture's own steps, not the fold, take most of the time.
inline constexpr std::uint32_t kMaxScanThreads = 8;

// The intervals between the stamps of the sweeps a pass folded, noted as
// they pass: enough to tell that a run has no break (conversion/time_segments.h)
// without reading its stamps again.
struct StampSteps {
  bool any = false;                  // a stamp was taken
  std::int64_t firstUs = 0;          // the first and the last stamp
  std::int64_t lastUs = 0;
  std::int64_t shortestForwardUs = INT64_MAX;  // the shortest and longest interval longer than zero
  std::int64_t longestForwardUs = 0;
  bool stepBack = false;             // a stamp earlier than the one before it

  // Takes the next stamp.
  void Add(std::int64_t us) noexcept {
    if (any) Step(us - lastUs);
    else firstUs = us;
    any = true;
    lastUs = us;
  }
  // Takes the stamps of a run that follows these.
  void Join(const StampSteps& later) noexcept;
  // False when no threshold of the rule can find a break: no step back and
  // no interval above kGapFactor times the shortest (no median is shorter) or above kMinGapThresholdUs.
  bool MayBreak() const noexcept;

 private:
  void Step(std::int64_t us) noexcept {
    if (us < 0) {
      stepBack = true;
    } else if (us > 0) {
      shortestForwardUs = std::min(shortestForwardUs, us);
      longestForwardUs = std::max(longestForwardUs, us);
    }
  }
};

// What the pass found.
struct RecordingScan {
  HeaderRead header;                     // the header; its error is the refusal or a read error
  std::error_code error;                 // why the pass failed: the header's error or a later read error
  std::uint64_t bytesRead = 0;           // bytes taken from the source
  AmplitudeScale scale{0, 0};            // the recording's amplitude scale (once the header is read)
  Waterfall waterfall;                   // the grid
  std::vector<Waterfall> also;           // the grid of each of ScanOptions::also, in its order
  std::uint64_t cutBytes = 0;            // bytes of a last record cut short (0: none)
  std::uint32_t firstBin = 0;            // the first bin of the band (the grid's bins follow it)
  bool lastSweepCut = false;             // the last sweep drawn lacks bins of the band
  bool shrank = false;                   // fewer sweeps than its size promised: drawn again from what remained
  StampSteps steps;                      // of the sweeps folded, in their order
  std::optional<std::uint64_t> consecutiveFrom;  // in one pass: the first sweep folded, when the others follow it
};

// Counts the sweeps whose time t has fromUs <= t < toUs, a cut last sweep with at least one bin
// of `bins` (a band's, WindowOfBand) included, reading their time stamps by position; gives up with
// std::errc::operation_canceled once stop (when given) is set, looked at every MiB read.
std::error_code CountSweepsInSpan(RecordingIndex& index, const vlk::TimeSpan& span, const RecordingWindow& bins,
                                  std::uint64_t& count, const std::atomic<bool>* stop = nullptr);

// Bytes of pages CountSweepsInSpan() reads of index for a span; a window
// counts up to kQuickCountBytes of them itself (a moment), more on a worker.
std::uint64_t SpanCountBytes(const RecordingIndex& index) noexcept;
inline constexpr std::uint64_t kQuickCountBytes = std::uint64_t{8} << 20;

// Whole sweeps plus a cut last sweep that holds at least one bin, from the size of the recording.
std::uint64_t SweepsInSize(const RecordingHeader& header, std::uint64_t size) noexcept;

// Reads the recording front to back once (SweepReader), in memory independent of its length,
// folding the bins of the band (or the window) of the sweeps in the span (or the window): the grid
// of the recording cut to them.
// Through options.positions a long recording of known length is read as parts at once, a thread each;
// one that turns out shorter than its size (it shrank while it was read) is read again and drawn as
// what remained (RecordingScan::shrank).
RecordingScan ScanRecording(ByteSource& source, const ScanOptions& options);

}  // namespace vlk::render
