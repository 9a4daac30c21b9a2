// What a recording holds, without converting it: its header, how many whole
// sweeps follow, when the first and the last of them was taken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "conversion/conversion_run.h"
#include "conversion/recording_format.h"

namespace vlk {

namespace platform {
class File;
}

// The time stamp of one sweep, as stored.
struct SweepTime {
  std::uint32_t seconds = 0;       // since the epoch
  std::uint32_t microseconds = 0;  // not range-checked in the file
};

// The facts --info reports about a recording.
struct RecordingInfo {
  RecordingHeader header;               // as decoded (valid once the version has been read)
  std::uint64_t fileSize = 0;           // bytes in the recording, header included
  std::uint64_t sweeps = 0;             // whole sweep records
  std::optional<SweepTime> firstSweep;  // time of the first whole sweep, if any
  std::optional<SweepTime> lastSweep;   // time of the last whole sweep, if any
  bool lastRecordCut = false;           // the file ends inside a record
  std::uint64_t cutBytes = 0;           // bytes of that last, partial record
};

// Reads the header and walks the records: a regular file by position (a few
// reads, whatever its size), anything else by reading it through. Fails with
// ConversionErrc::BadVersion or ShortHeader, a read error, or std::errc::interrupted
// when host.Continue() (asked every few megabytes) says stop.
std::error_code ReadRecordingInfo(platform::File& file, RecordingInfo& info, ConversionHost* host = nullptr);

// A time stamp as ISO 8601 UTC with microseconds, e.g. 2010-01-01T00:00:00.123456Z;
// microseconds of a million or more carry into the seconds.
std::string FormatUtcTime(const SweepTime& time);

}  // namespace vlk
