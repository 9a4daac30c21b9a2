// Markers on a viewer's waterfall: cells a user pins to measure the gaps between
// signals, and the table of their times, frequencies and amplitudes, each
// against the first marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "conversion/sweep_reader.h"
#include "render/view_model.h"

namespace vlk::render {

// The most markers a view holds.
inline constexpr std::size_t kMaxMarkers = 8;

// A marked cell of a recording.
struct Marker {
  std::uint64_t sweep = 0;  // its sweep
  std::uint32_t bin = 0;    // its bin
  // Equal when both are.
  friend bool operator==(const Marker&, const Marker&) = default;
};

// Adds a marker after the others; false (and nothing added) when kMaxMarkers are there.
bool AddMarker(std::vector<Marker>& markers, const Marker& marker);

// The pixel of a plot of width x height showing rect at the middle of a marker's cell; empty when the view does not show it.
std::optional<std::pair<int, int>> MarkerPixel(const ViewRect& rect, std::uint32_t width, std::uint32_t height,
                                               const Marker& marker) noexcept;

// The marker whose pixel lies nearest to pixel (x, y) of the plot, at most radius pixels away
// across and down; empty when none does.
std::optional<std::size_t> MarkerNear(const std::vector<Marker>& markers, const ViewRect& rect, std::uint32_t width,
                                      std::uint32_t height, int x, int y, int radius) noexcept;

// One line of the marker table: the marker's cell as the CSV writes it, and its difference from marker 1.
struct MarkerRow {
  std::size_t number = 0;          // 1 for the first marker
  std::string time;                // UTC with microseconds
  std::uint64_t frequencyHz = 0;   // exactly, as the CSV heading
  std::string amplitude;           // as the CSV cell
  std::string deltaSeconds;        // time minus marker 1's, in seconds ("+1.500000"); empty on marker 1
  std::string deltaHz;             // frequency minus marker 1's, in Hz ("-250000"); empty on marker 1
  std::string deltaAmplitude;      // amplitude minus marker 1's ("+25.5"); empty on marker 1
};

// Reads the markers' cells and gives their table, in the markers' order.
std::error_code MarkerTable(RecordingIndex& index, const std::vector<Marker>& markers, std::vector<MarkerRow>& rows);

}  // namespace vlk::render
