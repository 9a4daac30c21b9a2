// The output path proposed for a recording: beside it, with the extension of
// the output's kind ("csv" unless told otherwise).
#pragma once

#include <string>
#include <string_view>

namespace vlk {

// Replaces the last extension of the file name with extension ("a.b.vlk" -> "a.b.csv",
// "run1." -> "run1.csv"); a name without one gets "." and it. Both '/' and '\\' separate folders.
std::string ProposeOutputPath(std::string_view inputPath, std::string_view extension = "csv");

}  // namespace vlk
