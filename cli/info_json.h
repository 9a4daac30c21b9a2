// vlk2csv --info --json: each recording as one JSON object on one line.
#pragma once

#include <string>

#include "conversion/recording_info.h"

namespace vlk::cli {

// The JSON Lines record of one recording: the keys of --info, numbers as
// numbers, times as strings (null when there is no sweep), yes/no as booleans;
// a cut last record also gives its bytes (cutBytes of recordSize); the
// timeline's figures follow when every stamp was read (microseconds, null for none).
std::string InfoJsonLine(const std::string& input, const RecordingInfo& info);

}  // namespace vlk::cli
