// What a recording holds, without converting it: its header, how many whole
// sweeps follow, when the first and the last of them was taken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "conversion/byte_stream.h"
#include "conversion/recording_format.h"
#include "conversion/sweep_reader.h"
#include "conversion/time_segments.h"

namespace vlk {

// The facts --info reports about a recording.
struct RecordingInfo {
  RecordingHeader header;               // as decoded (valid once the version has been read)
  std::uint64_t fileSize = 0;           // bytes in the recording, header included
  std::uint64_t sweeps = 0;             // whole sweep records
  std::optional<SweepTime> firstSweep;  // time of the first whole sweep, if any
  std::optional<SweepTime> lastSweep;   // time of the last whole sweep, if any
  bool lastRecordCut = false;           // the file ends inside a record
  std::uint64_t cutBytes = 0;           // bytes of that last, partial record
  std::optional<TimelineSummary> timeline;  // breaks of the time axis, when every stamp was read
};

// Reads the header and walks the records by reading the source through
// (pipes), every time stamp on the time axis (timeline); keepGoing is asked
// every kProgressStep bytes. Fails with
// ConversionErrc::BadVersion or ShortHeader, a read error, or
// std::errc::interrupted when keepGoing says stop.
std::error_code ReadRecordingInfo(ByteSource& source, RecordingInfo& info,
                                  const KeepGoing& keepGoing = {});

// The same by position (regular files, through RecordingIndex): the header
// and the first and last time stamps, a few reads whatever the size; no timeline.
std::error_code ReadRecordingInfoAt(RandomAccessSource& source, RecordingInfo& info);

// Lines and columns of a CSV as a spreadsheet counts them.
struct CsvExtent {
  std::uint64_t lines = 0;    // the heading and each line after it, ended or not
  std::uint64_t columns = 0;  // fields of the widest line
};

// The extent of the plain CSV of binCount bins, so many whole sweeps and the
// bytes of a cut last record (0 when there is none).
CsvExtent PlainCsvExtent(std::uint32_t binCount, std::uint64_t sweeps, std::uint64_t cutBytes) noexcept;

// The extent of the plain CSV of a recording.
CsvExtent PlainCsvExtent(const RecordingInfo& info) noexcept;

// A time stamp as ISO 8601 UTC with microseconds, e.g. 2010-01-01T00:00:00.123456Z;
// microseconds of a million or more carry into the seconds.
std::string FormatUtcTime(const SweepTime& time);

}  // namespace vlk
