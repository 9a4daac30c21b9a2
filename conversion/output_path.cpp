#include "conversion/output_path.h"

namespace vlk {

std::string ProposeOutputPath(std::string_view inputPath, std::string_view extension) {
  // Both separators on every platform: a Windows path keeps its meaning anywhere.
  const std::size_t slash = inputPath.find_last_of("/\\");
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = inputPath.rfind('.');
  std::string proposal(inputPath);
  if (dot != std::string_view::npos && dot >= nameStart) {
    proposal.resize(dot + 1);
  } else {
    // No extension at all: a bare extension glued to the name would hide it.
    proposal += '.';
  }
  proposal += extension;
  return proposal;
}

}  // namespace vlk
