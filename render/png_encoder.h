// PNG files of indexed images: the chunks written here, the image data deflated by zlib.
#pragma once

#include <system_error>
#include <vector>

#include "render/indexed_image.h"

namespace vlk::render {

// Encodes an indexed image as an 8-bit palette PNG and appends the file's bytes to out.
std::error_code EncodePng(const IndexedImage& image, std::vector<unsigned char>& out);

// The category of the PNG writer's own errors.
const std::error_category& PngCategory() noexcept;

}  // namespace vlk::render
