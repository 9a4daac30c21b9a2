// The output path proposed for a recording: beside it, with the extension "csv".
#pragma once

#include <string>
#include <string_view>

namespace vlk {

// Replaces the last extension of the file name with "csv" ("a.b.vlk" -> "a.b.csv",
// "run1." -> "run1.csv"); a name without one gets ".csv". Both '/' and '\\' separate folders.
std::string ProposeOutputPath(std::string_view inputPath);

}  // namespace vlk
