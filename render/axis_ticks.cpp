#include "render/axis_ticks.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "render/label_text.h"

namespace vlk::render {
namespace {

constexpr std::int64_t kSecond = 1000000;
constexpr std::int64_t kDay = 86400 * kSecond;

// Decimals that show every multiple of step (a 1, 2 or 5 times a power of ten).
int DecimalsOf(double step) noexcept {
  if (!(step > 0) || !std::isfinite(step)) return 0;
  return std::clamp(-static_cast<int>(std::floor(std::log10(step) + 1e-9)), 0, 12);
}

std::string Number(double value, int decimals) {
  if (value == 0) value = 0;  // no "-0"
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Multiples of step within [low, high], as (value, label); none when there would
// be absurdly many (a step too fine for the magnitude of the values).
std::vector<Tick> Multiples(double low, double high, double step, double unit) {
  std::vector<Tick> ticks;
  const double first = std::ceil(low / step - 1e-9), last = std::floor(high / step + 1e-9);
  if (!(last - first < 1000)) return ticks;
  const int decimals = DecimalsOf(step / unit);
  for (int i = 0; i <= static_cast<int>(last - first); ++i) {
    const double value = (first + i) * step;
    ticks.push_back({value, Number(value / unit, decimals), {}});
  }
  return ticks;
}

// Round steps of time in µs: milliseconds up to days.
constexpr std::array<std::int64_t, 27> kTimeSteps = {
    1000,          2000,          5000,          10000,         20000,        50000,
    100000,        200000,        500000,        kSecond,       2 * kSecond,  5 * kSecond,
    10 * kSecond,  15 * kSecond,  30 * kSecond,  60 * kSecond,  120 * kSecond, 300 * kSecond,
    600 * kSecond, 900 * kSecond, 1800 * kSecond, 3600 * kSecond, 7200 * kSecond,
    10800 * kSecond, 21600 * kSecond, 43200 * kSecond, kDay};

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) noexcept {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// The pixel a tick marks in the given column or row of cells, each `block` pixels.
double MiddlePixel(std::size_t cell, std::uint32_t block) noexcept {
  return static_cast<double>(cell * block + (block - 1) / 2);
}

// Keeps the first tick of each run at one position (ticks that fell on one
// block), and then only ticks whose labels keep clear of the last one kept:
// apart(previous, next) says whether they do.
template <typename Apart>
void KeepApart(Axis& axis, Apart apart) {
  std::vector<Tick> kept;
  for (Tick& t : axis.ticks) {
    if (!kept.empty() && (t.position == kept.back().position || !apart(kept.back(), t))) continue;
    kept.push_back(std::move(t));
  }
  axis.ticks = std::move(kept);
}

// Pixels between two labels side by side.
constexpr int kLabelGap = 6;

}  // namespace

double NiceStep(double least) noexcept {
  const double magnitude = std::pow(10.0, std::floor(std::log10(least)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * magnitude >= least * (1 - 1e-12)) return m * magnitude;
  }
  return 10 * magnitude;
}

Axis FrequencyAxis(double startHz, double stepHz, std::span<const std::uint32_t> columnStart,
                   std::uint32_t block, double minSpacing) {
  Axis axis;
  if (columnStart.size() < 2 || columnStart.back() == 0) return axis;
  const std::uint32_t bins = columnStart.back();
  const auto columns = static_cast<std::uint32_t>(columnStart.size() - 1);
  const double pixels = static_cast<double>(columns) * block;
  const double perPixel = stepHz * bins / pixels;
  const double low = startHz - stepHz / 2, high = startHz + (bins - 0.5) * stepHz;
  const double top = std::max(std::fabs(low), std::fabs(high));
  // Never finer than the widest column's bins: a column drawn as a wide block
  // of one bin would take several round values, each tick on the same pixel.
  std::uint32_t widestColumn = 1;
  for (std::size_t x = 0; x + 1 < columnStart.size(); ++x) {
    widestColumn = std::max(widestColumn, columnStart[x + 1] - columnStart[x]);
  }
  // Every bin at one frequency: the unit follows the frequency alone.
  const double step = perPixel > 0 ? NiceStep(std::max(minSpacing * perPixel, widestColumn * stepHz)) : top;
  const std::array<std::pair<double, const char*>, 3> units = {
      {{1e9, "GHz"}, {1e6, "MHz"}, {1e3, "kHz"}}};
  double unit = 1;
  axis.unit = "Hz";
  for (const auto& [scale, name] : units) {
    if (top >= scale && step >= scale / 1000) {
      unit = scale;
      axis.unit = name;
      break;
    }
  }
  if (perPixel <= 0) {
    // A single tick in the middle names that frequency.
    axis.ticks.push_back({std::floor(pixels / 2), Number(startHz / unit, DecimalsOf(startHz / unit) + 3), {}});
    return axis;
  }
  axis.ticks = Multiples(low, high, step, unit);
  for (Tick& t : axis.ticks) {
    const double bin = std::clamp(std::floor((t.position - low) / stepHz), 0.0, bins - 1.0);
    const auto column = std::upper_bound(columnStart.begin(), columnStart.end() - 1, static_cast<std::uint32_t>(bin)) -
                        columnStart.begin() - 1;
    t.position = MiddlePixel(static_cast<std::size_t>(column), block);
  }
  KeepApart(axis, [](const Tick&, const Tick&) { return true; });
  return axis;
}

Axis FittedFrequencyAxis(double startHz, double stepHz, std::span<const std::uint32_t> columnStart,
                         std::uint32_t block) {
  const auto width = [](const Tick& t) { return TextWidth(t.label, FontStyle::Regular); };
  double spacing = 50;
  Axis axis;
  for (int attempt = 0; attempt < 3; ++attempt) {
    axis = FrequencyAxis(startHz, stepHz, columnStart, block, spacing);
    int widest = 0;
    for (const Tick& t : axis.ticks) widest = std::max(widest, width(t));
    const double needed = widest + 20;
    if (needed <= spacing) break;
    spacing = needed;
  }
  // Labels centred on ticks that rounding to whole blocks brought closer.
  KeepApart(axis, [&](const Tick& a, const Tick& b) {
    return b.position - a.position >= (width(a) + width(b)) / 2.0 + kLabelGap;
  });
  return axis;
}

Axis AmplitudeAxis(double low, double high, double pixels, double minSpacing) {
  Axis axis;
  if (!(high > low) || pixels <= 0) return axis;
  axis.ticks = Multiples(low, high, NiceStep(minSpacing * (high - low) / pixels), 1);
  for (Tick& t : axis.ticks) t.position = (high - t.position) / (high - low) * pixels;
  return axis;
}

namespace {

// Rows whose times step forward by more than this many times their median step pause between them.
constexpr std::int64_t kPauseFactor = 5;

// The longest time a row may hold from its first sweep on, kPauseFactor times
// the median of the rows' forward steps, when some step is longer (the rows
// pause); else 0. Needs three forward steps to tell a pause from a pace.
std::int64_t PauseBetweenRows(std::span<const std::int64_t> rowTimes) {
  std::vector<std::int64_t> steps;
  for (std::size_t i = 1; i < rowTimes.size(); ++i) {
    if (rowTimes[i] > rowTimes[i - 1]) steps.push_back(rowTimes[i] - rowTimes[i - 1]);
  }
  if (steps.size() < 3) return 0;
  const std::int64_t longest = *std::max_element(steps.begin(), steps.end());
  const auto middle = steps.begin() + static_cast<std::ptrdiff_t>((steps.size() - 1) / 2);
  std::nth_element(steps.begin(), middle, steps.end());
  const std::int64_t limit = *middle * kPauseFactor;
  return longest > limit ? limit : 0;
}

}  // namespace

Axis TimeAxis(std::span<const std::int64_t> rowTimes, std::int64_t lastTime, std::uint64_t sweeps,
              std::uint32_t block, double minSpacing) {
  Axis axis;
  if (rowTimes.empty()) return axis;
  const std::int64_t first = rowTimes.front();
  const bool increasing = std::is_sorted(rowTimes.begin(), rowTimes.end()) && lastTime >= rowTimes.back();
  const auto lone = [&] {
    axis.ticks = {{MiddlePixel(0, block), FormatTimeOfDay(first, first % kSecond ? 6 : 0), FormatDate(first)}};
    return axis;
  };
  if (!increasing || lastTime == first) return lone();

  // The bottom edge lies one mean sweep interval after the last sweep.
  const double pixels = static_cast<double>(rowTimes.size()) * block;
  const std::int64_t end = lastTime + (lastTime - first) / static_cast<std::int64_t>(std::max<std::uint64_t>(sweeps - 1, 1));
  double perPixel = static_cast<double>(end - first) / pixels;
  // Rows drawn by index across a pause (a pipe's picture) jump in time: a
  // round time inside the pause belongs to no row, so it gets no tick, and the
  // ticks follow the rows' own pace. A jump is a step of more than
  // kPauseFactor times the rows' median step forward.
  const std::int64_t pause = PauseBetweenRows(rowTimes);
  if (pause > 0) perPixel = static_cast<double>(pause / kPauseFactor) / block;
  const auto stepAt = std::find_if(kTimeSteps.begin(), kTimeSteps.end(),
                                   [&](std::int64_t s) { return static_cast<double>(s) >= minSpacing * perPixel; });
  std::int64_t step = kDay;
  if (stepAt != kTimeSteps.end()) {
    step = *stepAt;
  } else {
    const double days = NiceStep(minSpacing * perPixel / static_cast<double>(kDay));
    step = static_cast<std::int64_t>(days) * kDay;
  }
  const int decimals = step >= kSecond ? 0 : step >= 100000 ? 1 : step >= 10000 ? 2 : 3;

  std::string previousDate;
  for (std::int64_t t = (FloorDiv(first - 1, step) + 1) * step; t <= lastTime; t += step) {
    // The row whose span holds t.
    const auto next = std::upper_bound(rowTimes.begin(), rowTimes.end(), t);
    if (pause > 0 && t - *(next - 1) > pause) {
      // In a pause: on from the first round time of the next row, if any.
      if (next == rowTimes.end()) break;
      t = FloorDiv(*next - 1, step) * step;
      continue;
    }
    const double position = MiddlePixel(static_cast<std::size_t>(next - rowTimes.begin()) - 1, block);
    std::string date = FormatDate(t);
    if (step >= kDay) {
      axis.ticks.push_back({position, date, {}});
      continue;
    }
    axis.ticks.push_back({position, FormatTimeOfDay(t, decimals), date != previousDate ? date : ""});
    previousDate = std::move(date);
  }
  if (axis.ticks.empty()) return lone();
  // One tick a row (a row drawn as a tall block spans many round times), and
  // none nearer the last than its label needs: a line, two with a date above.
  KeepApart(axis, [&](const Tick& a, const Tick& b) {
    return b.position - a.position >= minSpacing * (b.date.empty() ? 1 : 2) / 3;
  });
  return axis;
}

std::string FormatDate(std::int64_t microseconds) {
  using namespace std::chrono;
  const year_month_day day{floor<days>(sys_time<std::chrono::microseconds>(std::chrono::microseconds(microseconds)))};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

std::string FormatTimeOfDay(std::int64_t microseconds, int decimals) {
  const std::int64_t inDay = microseconds - FloorDiv(microseconds, kDay) * kDay;
  // Within a day: hours below 24, a fraction below a million.
  const auto seconds = static_cast<int>(inDay / kSecond);
  auto fraction = static_cast<int>(inDay % kSecond);
  std::string text;
  for (const int part : {seconds / 3600, seconds / 60 % 60, seconds % 60}) {
    if (!text.empty()) text += ':';
    text += static_cast<char>('0' + part / 10);
    text += static_cast<char>('0' + part % 10);
  }
  decimals = std::clamp(decimals, 0, 6);
  if (decimals > 0) {
    std::string digits(6, '0');
    for (int d = 5; d >= 0; --d, fraction /= 10) digits[static_cast<std::size_t>(d)] = static_cast<char>('0' + fraction % 10);
    text += '.';
    text.append(digits, 0, static_cast<std::size_t>(decimals));
  }
  return text;
}

int TickPixel(const Tick& tick, int pixels) noexcept {
  return std::clamp(static_cast<int>(std::lround(tick.position)), 0, std::max(pixels - 1, 0));
}

}  // namespace vlk::render
