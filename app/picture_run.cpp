#include "app/picture_run.h"

#include <optional>
#include <system_error>
#include <utility>
#include <variant>

#include "app/file_streams.h"
#include "app/messages.h"
#include "app/output_policy.h"
#include "conversion/conversion_error.h"
#include "conversion/sweep_reader.h"
#include "platform/file.h"
#include "platform/stop_signal.h"
#include "render/png_encoder.h"
#include "render/recording_scan.h"

namespace vlk {

PictureResult RunPicture(const std::string& inputPath, const std::string& outputPath, render::RenderOptions options,
                         const PictureRunOptions& run, ConversionHost* host) {
  PictureResult result;
  const auto fail = [&](const std::string& path, const std::string& reason, const std::error_code& why) {
    result.status = why == std::errc::operation_canceled ? PictureStatus::Stopped : PictureStatus::Failed;
    result.failure = DisplayPath(path) + ": " + reason;
    return std::move(result);
  };
  // Standard output is named so; any other output by its path.
  const std::string outputName = run.dashIsStandardStream && outputPath == "-" ? "standard output" : outputPath;

  std::error_code ec;
  platform::FileReader file = run.dashIsStandardStream && inputPath == "-"
                                  ? platform::FileReader::StandardInput()
                                  : platform::FileReader::Open(inputPath, ec, 64 * 1024);
  // The path opened again must still name the file shown.
  if (!ec && run.sameInputAs && !file.IsSameFile(*run.sameInputAs)) ec = ConversionErrc::InputReplaced;
  if (ec) return fail(inputPath, ErrorText(ec), ec);
  // Every check before a single sweep is drawn: a long rendering must not end in vain.
  std::variant<Output, OutputRefusal> opened =
      OpenOutput(outputPath, file,
                 {.kind = OutputKind::Whole, .dashIsStandardStream = run.dashIsStandardStream, .sync = run.sync});
  if (const auto* refusal = std::get_if<OutputRefusal>(&opened)) {
    const bool named = refusal->path == outputPath;
    return fail(named ? outputName : refusal->path, ErrorText(refusal->error), refusal->error);
  }
  Output& output = std::get<Output>(opened);

  std::optional<PositionalFileSource> positions;
  if (file.IsRegular()) {
    options.inputSize = file.Size();
    positions.emplace(file, *options.inputSize);
    options.positions = &*positions;
    // Rows of whole, equal numbers of sweeps need the number of sweeps in the span before the pass.
    if (options.span && !options.windowSweeps) {
      RecordingIndex index(*positions);
      const RecordingHeader& header = index.Header().header;
      const RecordingWindow bins = BinsOfBand(header, options.band);
      std::uint64_t sweeps = 0;
      if (!index.Header().error && !(ec = render::CountSweepsInSpan(index, *options.span, bins, sweeps,
                                                                    host ? host->StopFlag() : nullptr))) {
        options.windowSweeps = sweeps;
      }
      if (ec) return fail(inputPath, ErrorText(ec), ec);
    }
  }
  if (host) host->FilesOpened({.inputSize = options.inputSize, .outputOnErrorTerminal = false});
  // A window's Cancel does not end positioned reads: the pass looks for it between its pieces.
  options.keepGoing = [host](std::uint64_t bytesRead) {
    return !platform::StopRequested() && (host == nullptr || host->Continue(bytesRead));
  };

  FileSource source(file);
  bool drawn = false;
  ec = WriteToOutput(output, [&](platform::FileWriter& writer) {
    std::vector<unsigned char> png;
    result.drawing = render::RenderWaterfall(source, options, png);
    if (result.drawing.error) return result.drawing.error;
    drawn = true;
    (void)file.Close();  // nothing was written to it, so nothing can be lost here
    return writer.Write(png.data(), png.size());
  });
  const render::RenderResult& drawing = result.drawing;
  if (!drawn && drawing.error.category() == render::PngCategory()) {
    return fail(outputPath, "cannot make the PNG: " + drawing.error.message(), drawing.error);
  }
  if (!drawn) {
    return fail(inputPath, ReadFailureReason(drawing.error, drawing.header.header.fileVersion, drawing.bytesRead),
                drawing.error);
  }
  if (ec) return fail(outputName, ErrorText(ec), ec);
  result.status = PictureStatus::Drawn;
  // The picture is of less than the file held when it was opened.
  if (drawing.inputShrank && options.inputSize) {
    result.warnings.push_back(ShrunkInputLogText(inputPath, drawing.bytesRead, *options.inputSize));
  }
  return result;
}

}  // namespace vlk
