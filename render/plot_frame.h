// What every picture draws around its plot alike, the exported one and the
// viewer's window: the layout's constants, the time and frequency ticks with
// their labels, and the colour bar with its ticks.
#pragma once

#include "render/axis_ticks.h"
#include "render/indexed_image.h"
#include "render/palette.h"

namespace vlk::render {

inline constexpr int kMargin = 12;    // paper around everything
inline constexpr int kTick = 5;       // length of a tick mark
inline constexpr int kGap = 4;        // between a tick mark and its label
inline constexpr int kBarWidth = 18;  // the colour bar

// Time ticks left of a plot, each label right-aligned and centred on its tick, its date (if any)
// on the line above.
void DrawTimeTicks(IndexedImage& image, const Axis& time, int plotLeft, int plotTop, int plotHeight);

// Frequency ticks below the line at axisY (the plot's or a side plot's bottom edge), each label
// centred under its tick on the baseline given.
void DrawFrequencyTicks(IndexedImage& image, const Axis& frequency, int plotLeft, int plotWidth, int axisY,
                        int baseline);

// The colour bar of kBarWidth at (left, top), the top level at the top and each row the level of
// its amplitude, outlined, with its ticks and labels on the right.
void DrawColourBar(IndexedImage& image, const AmplitudeRange& range, const Axis& amplitude, int left, int top,
                   int height);

}  // namespace vlk::render
