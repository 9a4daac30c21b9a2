// The texts of a picture's size and colour range, as vlk2png's options and
// vlkview's dialogs take them.
#pragma once

#include <cstdint>
#include <string_view>

#include "render/waterfall_image.h"

namespace vlk::render {

// "1200x800" -> 1200, 800; false unless each side is a whole number 1 .. kMaxSide.
bool ParseSize(std::string_view text, std::uint32_t& width, std::uint32_t& height);

// "-110:-40" -> a colour range; false unless LOW and HIGH are finite numbers, LOW below HIGH.
bool ParseRange(std::string_view text, AmplitudeRange& range);

}  // namespace vlk::render
