// One streaming pass over a recording: the header, then every sweep folded
// into the image grid as it passes.
#pragma once

#include <cstdint>
#include <optional>
#include <system_error>

#include "conversion/byte_stream.h"
#include "conversion/recording_format.h"
#include "conversion/amplitude_scale.h"
#include "render/sweep_grid.h"

namespace vlk::render {

// What the pass needs besides the recording.
struct ScanOptions {
  Reduction reduction = Reduction::Max;  // how cells fold their sweeps and bins (Max or Mean)
  std::uint32_t width = 1200;            // columns at most
  std::uint32_t height = 800;            // rows at most
  std::optional<std::uint64_t> inputSize;  // bytes of the whole recording, when known in advance
};

// What the pass found.
struct RecordingScan {
  HeaderRead header;                     // the header; its error is the refusal or a read error
  std::error_code error;                 // why the pass failed: the header's error or a later read error
                                         // (std::errc::invalid_argument for a reduction a picture has not)
  std::uint64_t bytesRead = 0;           // bytes taken from the source
  AmplitudeScale scale{0, 0};            // the recording's amplitude scale (once the header is read)
  Waterfall waterfall;                   // the grid
  std::uint64_t cutBytes = 0;            // bytes of a last record cut short (0: none)
};

// Whole sweeps plus a cut last sweep that holds at least one bin, from the size of the recording.
std::uint64_t SweepsInSize(const RecordingHeader& header, std::uint64_t size) noexcept;

// Reads the recording front to back once (SweepReader), in memory independent of its length.
RecordingScan ScanRecording(ByteSource& source, const ScanOptions& options);

}  // namespace vlk::render
