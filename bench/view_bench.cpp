// The viewer's figures for one recording: the time to the first picture (the
// preview of sampled sweeps, drawn at 1200 x 800), to the exact overview (the
// worker's pass), the whole view read exactly once the pass is done (the
// cells vlk2png draws), the redraw of zoomed views read by position, and the
// peak memory. Usage: view_bench FILE...
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "render/view_image.h"
#include "render/view_model.h"
#include "ui/recording_doc.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Folds and draws one view as the window does; the milliseconds it took.
double Draw(vlk::ui::CRecordingDoc& doc, const vlk::render::ViewRect& rect, const vlk::render::ViewLayout& layout,
            bool fromCache) {
  const auto t0 = Clock::now();
  vlk::render::ViewGrid grid;
  if (fromCache) {
    grid = doc.Cache().Draw(rect, layout.plotWidth, layout.plotHeight, false);
  } else {
    vlk::render::FoldExact(doc.Index(), doc.Scale(), rect, layout.plotWidth, layout.plotHeight, false, grid);
  }
  const vlk::render::AmplitudeRange range = vlk::render::DefaultViewRange(grid, doc.Scale(), vlk::Reduction::Max);
  std::vector<std::int64_t> times;
  std::int64_t last = 0;
  vlk::render::PixelRowTimes(doc.Index(), rect, grid.rows, times, last);
  const vlk::render::ViewLabels labels{doc.GetTitle(), doc.Header(), doc.Sweeps(), vlk::Reduction::Max};
  const auto image = vlk::render::DrawView(vlk::render::FitLayoutToGrid(layout, grid), grid, doc.Scale(), range, vlk::render::Colormap::Viridis, labels,
                                           times, last);
  (void)image;
  return Ms(t0, Clock::now());
}

}  // namespace

int main(int argc, char* argv[]) {
  // The plot area of a 1200 x 800 picture area plus the labels around it.
  const vlk::render::ViewLayout layout = vlk::render::LayOutView(1200 + 260, 800 + 110);
  for (int i = 1; i < argc; ++i) {
    vlk::ui::CRecordingDoc doc;
    std::mutex mutex;
    std::condition_variable told;
    const auto t0 = Clock::now();
    const std::string problem = doc.Open(argv[i], [&] { told.notify_all(); });
    if (!problem.empty()) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return 1;
    }
    const vlk::render::ViewRect whole{0, doc.Sweeps(), 0, doc.Header().binCount};
    Draw(doc, whole, layout, whole.sweeps > 100000);
    const auto t1 = Clock::now();
    {
      std::unique_lock lock(mutex);
      told.wait(lock, [&] { return doc.Cache().Complete(); });
    }
    const auto t2 = Clock::now();
    std::printf("%s: %llu sweeps x %u bins, plot %u x %u\n", argv[i], static_cast<unsigned long long>(doc.Sweeps()),
                doc.Header().binCount, layout.plotWidth, layout.plotHeight);
    std::printf("  first picture         %8.1f ms\n", Ms(t0, t1));
    std::printf("  exact overview        %8.1f ms\n", Ms(t0, t2));
    std::printf("  whole from the cache  %8.1f ms\n", Draw(doc, whole, layout, true));
    std::printf("  whole read exactly    %8.1f ms\n", Draw(doc, whole, layout, false));
    const std::uint64_t mid = doc.Sweeps() / 2;
    const std::uint32_t bins = doc.Header().binCount;
    const struct {
      const char* name;
      vlk::render::ViewRect rect;
    } views[] = {
        {"100000 sweeps, all bins", {mid - std::min<std::uint64_t>(mid, 50000), std::min<std::uint64_t>(doc.Sweeps(), 100000), 0, bins}},
        {"100000 sweeps, 1/8 of the bins", {mid - std::min<std::uint64_t>(mid, 50000), std::min<std::uint64_t>(doc.Sweeps(), 100000), bins / 2, std::max(bins / 8, 1u)}},
        {"10000 sweeps, all bins", {mid - std::min<std::uint64_t>(mid, 5000), std::min<std::uint64_t>(doc.Sweeps(), 10000), 0, bins}},
        {"50 sweeps x 40 bins", {mid, std::min<std::uint64_t>(doc.Sweeps() - mid, 50), bins / 2, std::min(bins - bins / 2, 40u)}},
    };
    for (const auto& view : views) {
      std::vector<double> times;
      for (int k = 0; k < 5; ++k) times.push_back(Draw(doc, view.rect, layout, false));
      std::sort(times.begin(), times.end());
      std::printf("  zoomed: %-30s %8.1f ms (median of 5)\n", view.name, times[2]);
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory      %8.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
