#include "render/plot_frame.h"

#include <algorithm>

#include "render/label_text.h"

namespace vlk::render {

void DrawTimeTicks(IndexedImage& image, const Axis& time, int plotLeft, int plotTop, int plotHeight) {
  const FontMetrics text = Metrics(FontStyle::Regular);
  const int right = plotLeft - 1 - kTick - kGap;
  for (const Tick& t : time.ticks) {
    const int y = plotTop + TickPixel(t, plotHeight);
    image.Fill(plotLeft - 1 - kTick, y, plotLeft - 1, y + 1, kBlack);
    const int baseline = y + text.capHeight / 2;
    DrawText(image, right - TextWidth(t.label, FontStyle::Regular), baseline, t.label, FontStyle::Regular);
    if (!t.date.empty()) {
      DrawText(image, right - TextWidth(t.date, FontStyle::Regular), baseline - text.lineHeight, t.date,
               FontStyle::Regular);
    }
  }
}

void DrawFrequencyTicks(IndexedImage& image, const Axis& frequency, int plotLeft, int plotWidth, int axisY,
                        int baseline) {
  for (const Tick& t : frequency.ticks) {
    const int x = plotLeft + TickPixel(t, plotWidth);
    image.Fill(x, axisY + 1, x + 1, axisY + 1 + kTick, kBlack);
    const int labelWidth = TextWidth(t.label, FontStyle::Regular);
    DrawText(image, std::max(x - labelWidth / 2, 0), baseline, t.label, FontStyle::Regular);
  }
}

void DrawColourBar(IndexedImage& image, const AmplitudeRange& range, const Axis& amplitude, int left, int top,
                   int height) {
  const int right = left + kBarWidth;
  for (int y = 0; y < height; ++y) {
    const double value = range.high - (y + 0.5) / height * (range.high - range.low);
    image.Fill(left, top + y, right, top + y + 1, LevelOf(value, range.low, range.high));
  }
  image.Outline(left, top, right, top + height, kBlack);
  const int capHeight = Metrics(FontStyle::Regular).capHeight;
  for (const Tick& t : amplitude.ticks) {
    const int y = top + TickPixel(t, height);
    image.Fill(right + 1, y, right + 1 + kTick, y + 1, kBlack);
    DrawText(image, right + 1 + kTick + kGap, y + capHeight / 2, t.label, FontStyle::Regular);
  }
}

}  // namespace vlk::render
