#include "render/picture_options.h"

#include <charconv>
#include <cmath>

#include "render/waterfall.h"

namespace vlk::render {
namespace {

// A whole number or a decimal number that is all of text.
template <typename T>
bool ParseAll(std::string_view text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool ParseSize(std::string_view text, std::uint32_t& width, std::uint32_t& height) {
  const std::size_t x = text.find_first_of("xX");
  return x != std::string_view::npos && ParseAll(text.substr(0, x), width) && ParseAll(text.substr(x + 1), height) &&
         width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide;
}

bool ParseRange(std::string_view text, AmplitudeRange& range) {
  const std::size_t colon = text.find(':');
  return colon != std::string_view::npos && ParseAll(text.substr(0, colon), range.low) &&
         ParseAll(text.substr(colon + 1), range.high) && std::isfinite(range.low) && std::isfinite(range.high) &&
         range.low < range.high && std::isfinite(range.high - range.low);
}

}  // namespace vlk::render
