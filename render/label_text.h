// Label text drawn by the renderer itself from glyphs embedded in the program:
// printable ASCII in two faces, anti-aliased in 16 shades of ink on paper.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/csv_options.h"
#include "render/indexed_image.h"

namespace vlk::render {

// The two faces of the labels.
enum class FontStyle {
  Regular,  // ticks and captions
  Bold,     // the title
};

// How a face sits on its lines, in pixels.
struct FontMetrics {
  int ascent;      // baseline below the top of a line
  int lineHeight;  // distance between baselines
  int capHeight;   // height of the digits and capitals above the baseline
};

// The metrics of a face.
FontMetrics Metrics(FontStyle style) noexcept;

// The advance of a text in pixels. Characters outside printable ASCII show as '?'
// (one for each UTF-8 sequence).
int TextWidth(std::string_view text, FontStyle style) noexcept;

// "1 bin", "3 bins": a count with the word for one or for many.
std::string CountedText(std::uint64_t n, const char* one, const char* many);

// How a title names a reduction: "max of ", "min of " or "mean power of ".
const char* ReductionWord(Reduction reduction) noexcept;

// Draws a text with its first character's origin at (x, baseline), in black ink,
// clipped to the image; ink covers colours and lighter ink.
void DrawText(IndexedImage& image, int x, int baseline, std::string_view text, FontStyle style);

}  // namespace vlk::render
