// Round tick values for the three scales of a waterfall: frequency across,
// time down, amplitude along the colour bar.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vlk::render {

// A tick: where on its axis, in pixels from the axis' start, and its label.
struct Tick {
  double position = 0;  // pixels from the start of the axis
  std::string label;    // the value as shown
  std::string date;     // time ticks only: the UTC date, on the first tick and where the day changes
};

// The ticks of an axis and the unit of their labels.
struct Axis {
  std::string unit;         // "GHz", "MHz", "kHz" or "Hz" for frequencies; empty otherwise
  std::vector<Tick> ticks;  // in the order of their positions
};

// The smallest of 1, 2, 5 times a power of ten that is at least least (> 0).
double NiceStep(double least) noexcept;

// Frequency ticks over `pixels` columns showing `bins` bins, bin i at startHz + i * stepHz
// and centred in its share of the columns; ticks at least minSpacing pixels apart.
Axis FrequencyAxis(double startHz, double stepHz, std::uint32_t bins, double pixels, double minSpacing);

// Amplitude ticks over `pixels`, high at position 0 and low at `pixels`; at least minSpacing apart.
Axis AmplitudeAxis(double low, double high, double pixels, double minSpacing);

// UTC time ticks down rows that start at rowTimes (µs since the epoch) and end with the sweep
// at lastTime, one row per pixel; at least minSpacing pixels apart. The first row always
// gets a tick when no round time falls on the rows, and non-increasing times get only that.
Axis TimeAxis(const std::vector<std::int64_t>& rowTimes, std::int64_t lastTime, std::uint64_t sweeps,
              double minSpacing);

// A time as "YYYY-MM-DD" (UTC).
std::string FormatDate(std::int64_t microseconds);

// A time of day as "HH:MM:SS" with `decimals` digits of the second (0 to 6), UTC.
std::string FormatTimeOfDay(std::int64_t microseconds, int decimals);

}  // namespace vlk::render
