// The picture of a recording file drawn into a PNG file, as every host draws
// one (vlk2png, the viewer's picture export): beside RunConversion, the run on
// files of a picture.
#pragma once

#include <string>
#include <vector>

#include "app/text_reporter.h"
#include "render/waterfall.h"

namespace vlk {

namespace platform {
class FileReader;
}

// Options of a picture run besides the picture's own.
struct PictureRunOptions {
  bool dashIsStandardStream = false;  // "-" names standard input or output
  // The PNG is synced to the disk before the run counts as done: a success then means it is on the disk.
  bool sync = false;
  // When set, the input must be this very file (the recording a viewer shows), else the run
  // is refused before any output is made (ConversionErrc::InputReplaced).
  const platform::FileReader* sameInputAs = nullptr;
};

// How a picture run ended.
enum class PictureStatus {
  Drawn,    // the PNG took its place
  Failed,   // nothing was written: failure says why
  Stopped,  // a stop request ended it (failure says where); nothing was written
};

// What a picture run did.
struct PictureResult {
  PictureStatus status = PictureStatus::Failed;
  render::RenderResult drawing;       // what the drawing made (its sizes and colours once drawn)
  std::string failure;                // "PATH: reason", naming the file as every host names it
  std::vector<std::string> warnings;  // log texts after a drawn picture: a recording that shrank while read
};

// The whole run of a picture: opens the recording (a shared lock), opens the
// PNG through the output policy before a sweep is read (OutputKind::Whole: a
// temporary file beside it), counts a span's sweeps when a time window asks
// for it, folds and draws the picture (render::RenderWaterfall; a regular file
// by position, on threads), and writes it through WriteToOutput, which
// commits it only when it is whole and no stop was asked; on any failure or
// stop the old file stays as it was. Between pieces of the pass it looks at
// the process's stop request (platform::StopRequested) and, when host is
// given, asks host->Continue with the bytes read (from the fold's threads at
// once); host also hears FilesOpened, and its StopFlag() ends a span's count.
PictureResult RunPicture(const std::string& inputPath, const std::string& outputPath, render::RenderOptions options,
                         const PictureRunOptions& run = {}, ConversionHost* host = nullptr);

}  // namespace vlk
