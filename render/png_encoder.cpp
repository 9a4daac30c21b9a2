#include "render/png_encoder.h"

#include <spng.h>

#include <memory>
#include <string>

namespace vlk::render {
namespace {

class PngErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "vlk.png"; }
  std::string message(int value) const override { return spng_strerror(value); }
};

struct ContextFree {
  void operator()(spng_ctx* ctx) const noexcept { spng_ctx_free(ctx); }
};

// libspng hands over the file piece by piece.
int Append(spng_ctx*, void* user, void* data, std::size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(user);
  const auto* bytes = static_cast<const unsigned char*>(data);
  out->insert(out->end(), bytes, bytes + length);
  return 0;
}

}  // namespace

const std::error_category& PngCategory() noexcept {
  static const PngErrorCategory category;
  return category;
}

std::error_code EncodePng(const IndexedImage& image, std::vector<unsigned char>& out) {
  const std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return std::make_error_code(std::errc::not_enough_memory);
  spng_ihdr ihdr{};
  ihdr.width = image.width;
  ihdr.height = image.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
  spng_plte plte{};
  plte.n_entries = static_cast<std::uint32_t>(image.palette.size());
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    plte.entries[i] = {image.palette[i].r, image.palette[i].g, image.palette[i].b, 255};
  }
  int error = spng_set_png_stream(ctx.get(), Append, &out);
  if (!error) error = spng_set_ihdr(ctx.get(), &ihdr);
  if (!error) error = spng_set_plte(ctx.get(), &plte);
  // Filters do not help palette images; without them deflate alone does the work.
  if (!error) error = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
  // The fastest deflate level: a third of the time of the default level for a
  // file a sixth larger, on noisy waterfalls.
  if (!error) error = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
  if (!error) {
    error = spng_encode_image(ctx.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                              SPNG_ENCODE_FINALIZE);
  }
  return error ? std::error_code(error, PngCategory()) : std::error_code{};
}

}  // namespace vlk::render
