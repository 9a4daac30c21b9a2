// Round tick values for the three scales of a waterfall: frequency across,
// time down, amplitude along the colour bar.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vlk::render {

// A tick: where on its axis and its label.
//
// A frequency or time tick marks one pixel: the middle one (the first of the two
// middle ones) of the column or row of cells whose bin holds the tick's
// frequency, or whose span of time holds its time (a row spans from its first
// sweep to the next row's first sweep). Its position is that pixel's index, the
// same pixel the cells of that bin or row are drawn in. An amplitude tick's
// position is its distance from the top of the colour bar, in pixels.
struct Tick {
  double position = 0;  // frequency, time: the pixel marked; amplitude: pixels from the top
  std::string label;    // the value as shown
  std::string date;     // time ticks only: the UTC date, on the first tick and where the day changes
};

// The one rule that places every tick of every drawer: the pixel of [0, pixels) nearest to its position.
int TickPixel(const Tick& tick, int pixels) noexcept;

// The ticks of an axis and the unit of their labels.
struct Axis {
  std::string unit;         // "GHz", "MHz", "kHz" or "Hz" for frequencies; empty otherwise
  std::vector<Tick> ticks;  // in the order of their positions
};

// The smallest of 1, 2, 5 times a power of ten that is at least least (> 0).
double NiceStep(double least) noexcept;

// Frequency ticks along a grid's columns (columnStart: the first bin of each, then the bins),
// each column drawn `block` pixels wide; bin i holds startHz + (i +- 0.5) * stepHz. Ticks
// about minSpacing pixels apart at least (a pixel less where the columns are uneven, up to a
// block less where columns are blocks), never finer than a column's bins: one tick a column at most.
Axis FrequencyAxis(double startHz, double stepHz, std::span<const std::uint32_t> columnStart,
                   std::uint32_t block, double minSpacing);

// FrequencyAxis() with ticks as far apart as their labels (of the regular face) need: every
// picture's frequency axis. Labels centred on their ticks never overlap.
Axis FittedFrequencyAxis(double startHz, double stepHz, std::span<const std::uint32_t> columnStart,
                         std::uint32_t block);

// Amplitude ticks over `pixels`, high at position 0 and low at `pixels`; at least minSpacing apart.
Axis AmplitudeAxis(double low, double high, double pixels, double minSpacing);

// UTC time ticks down rows that start at rowTimes (µs since the epoch) and end with the sweep
// at lastTime, each row drawn `block` pixels high; about minSpacing pixels apart at least. The
// first row always gets a tick when no round time falls on the rows, and non-increasing times get only that.
// One tick a row at most, and none nearer the one before than a third of minSpacing, two
// thirds when it shows a date: with minSpacing three lines of text, labels centred on their
// ticks (a date on the line above) never overlap.
Axis TimeAxis(std::span<const std::int64_t> rowTimes, std::int64_t lastTime, std::uint64_t sweeps,
              std::uint32_t block, double minSpacing);

// A time as "YYYY-MM-DD" (UTC).
std::string FormatDate(std::int64_t microseconds);

// A time of day as "HH:MM:SS" with `decimals` digits of the second (0 to 6), UTC.
std::string FormatTimeOfDay(std::int64_t microseconds, int decimals);

}  // namespace vlk::render
