#include "render/markers.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vlk::render {
namespace {

// "+1.500000": signed microseconds as seconds.
std::string SignedSeconds(std::int64_t us) {
  const std::uint64_t magnitude = us < 0 ? 0 - static_cast<std::uint64_t>(us) : static_cast<std::uint64_t>(us);
  char text[48];
  std::snprintf(text, sizeof text, "%c%llu.%06llu", us < 0 ? '-' : '+',
                static_cast<unsigned long long>(magnitude / 1000000), static_cast<unsigned long long>(magnitude % 1000000));
  return text;
}

// "+25.5", "-0.125", "0": signed thousandths with as few decimals as show them exactly.
std::string SignedThousandths(std::int64_t thousandths) {
  if (thousandths == 0) return "0";
  const std::uint64_t magnitude =
      thousandths < 0 ? 0 - static_cast<std::uint64_t>(thousandths) : static_cast<std::uint64_t>(thousandths);
  std::string text = (thousandths < 0 ? "-" : "+") + std::to_string(magnitude / 1000);
  if (std::uint64_t fraction = magnitude % 1000) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03llu", static_cast<unsigned long long>(fraction));
    std::string decimals = digits;
    while (decimals.back() == '0') decimals.pop_back();
    text += "." + decimals;
  }
  return text;
}

std::string SignedInteger(std::int64_t n) { return (n > 0 ? "+" : "") + std::to_string(n); }

}  // namespace

bool AddMarker(std::vector<Marker>& markers, const Marker& marker) {
  if (markers.size() >= kMaxMarkers) return false;
  markers.push_back(marker);
  return true;
}

std::optional<std::pair<int, int>> MarkerPixel(const ViewRect& rect, std::uint32_t width, std::uint32_t height,
                                               const Marker& marker) noexcept {
  const PixelBox box = PixelsOfItems(rect, width, height, {marker.sweep, 1, marker.bin, 1});
  if (box.IsEmpty()) return std::nullopt;
  return std::pair{(box.left + box.right - 1) / 2, (box.top + box.bottom - 1) / 2};
}

std::optional<std::size_t> MarkerNear(const std::vector<Marker>& markers, const ViewRect& rect, std::uint32_t width,
                                      std::uint32_t height, int x, int y, int radius) noexcept {
  std::optional<std::size_t> nearest;
  int best = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const auto pixel = MarkerPixel(rect, width, height, markers[i]);
    if (!pixel) continue;
    const int dx = std::abs(pixel->first - x), dy = std::abs(pixel->second - y);
    if (dx > radius || dy > radius || dx + dy >= best) continue;
    best = dx + dy;
    nearest = i;
  }
  return nearest;
}

std::error_code MarkerTable(RecordingIndex& index, const std::vector<Marker>& markers, std::vector<MarkerRow>& rows) {
  rows.clear();
  CellReadout first;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    CellReadout cell;
    if (auto ec = ReadCell(index, markers[i].sweep, markers[i].bin, cell)) {
      rows.clear();
      return ec;
    }
    MarkerRow row{i + 1, cell.time, cell.frequencyHz, cell.amplitude, {}, {}, {}};
    if (i == 0) {
      first = cell;
    } else {
      row.deltaSeconds = SignedSeconds(cell.timeUs - first.timeUs);
      row.deltaHz = SignedInteger(static_cast<std::int64_t>(cell.frequencyHz - first.frequencyHz));
      row.deltaAmplitude = SignedThousandths(std::int64_t{cell.thousandths} - first.thousandths);
    }
    rows.push_back(std::move(row));
  }
  return {};
}

}  // namespace vlk::render
