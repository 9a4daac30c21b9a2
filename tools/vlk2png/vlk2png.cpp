// vlk2png: draws VLK recordings as waterfall images (PNG) from the command line.
// Everything that touches files, streams and the terminal is here; the
// rendering itself reads a byte source and makes PNG bytes in memory.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/batch.h"
#include "app/messages.h"
#include "conversion/conversion_error.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/stop_signal.h"
#include "platform/terminal.h"
#include "render/png_encoder.h"
#include "render/waterfall.h"
#include "resources/version.h"

namespace {

namespace fs = std::filesystem;
using vlk::DisplayPath;
using vlk::platform::ErrorText;
using vlk::platform::FileReader;
using vlk::platform::FileWriter;

constexpr int kExitRendered = 0;  // every input drawn
constexpr int kExitFailed = 1;    // at least one input failed
constexpr int kExitUsage = 2;     // the command line was wrong; nothing was done

void PrintLine(const std::string& text) {
  vlk::platform::WriteStandardError("vlk2png: " + text + "\n");
}

int Fail(const std::string& path, const std::string& reason) {
  PrintLine(DisplayPath(path) + ": " + reason);
  return kExitFailed;
}

// The time and frequency windows of the CSV conversion, for when they arrive
// there; no option sets them yet, so a rendering always shows everything.
struct Window {
  std::optional<std::string> from;  // first sweep time shown (UTC)
  std::optional<std::string> to;    // last sweep time shown (UTC)
  std::optional<double> fminHz;     // lowest frequency shown
  std::optional<double> fmaxHz;     // highest frequency shown
};

// The command line, parsed.
struct Settings {
  std::vector<std::string> inputs;
  std::optional<std::string> output;
  vlk::render::RenderOptions render;
  Window window;
  bool quiet = false;
};

// A whole number or a decimal number that is all of text.
template <typename T>
bool ParseAll(std::string_view text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// "1200x800" -> 1200, 800, each side 1 .. kMaxSide.
bool ParseSize(std::string_view text, std::uint32_t& width, std::uint32_t& height) {
  const std::size_t x = text.find_first_of("xX");
  return x != std::string_view::npos && ParseAll(text.substr(0, x), width) && ParseAll(text.substr(x + 1), height) &&
         width >= 1 && height >= 1 && width <= vlk::render::kMaxSide && height <= vlk::render::kMaxSide;
}

// "-110:-40" -> a colour range with LOW below HIGH.
bool ParseRange(std::string_view text, vlk::render::AmplitudeRange& range) {
  const std::size_t colon = text.find(':');
  return colon != std::string_view::npos && ParseAll(text.substr(0, colon), range.low) &&
         ParseAll(text.substr(colon + 1), range.high) && std::isfinite(range.low) && std::isfinite(range.high) &&
         range.low < range.high;
}

// Parses the command line; a usage error has been printed when it returns nothing.
std::optional<Settings> ParseCommandLine(int argc, char** argv, int& exitNow) {
  CLI::App app{"Draws VLK spectrum recordings as waterfall images: frequency across, time down,\n"
               "colour for amplitude.", "vlk2png"};
  app.footer(
      "Without -o each image goes beside its input, with the extension replaced by \"png\".\n"
      "An INPUT of - reads standard input (it needs -o); -o - writes standard output.\n"
      "Exit status: 0 every input drawn, 1 some input failed (the others are still drawn),\n"
      "2 usage error.");
  Settings s;
  std::string size = "1200x800", range;
  const std::map<std::string, vlk::render::Reduction> reductions = {
      {"max", vlk::render::Reduction::Max}, {"mean", vlk::render::Reduction::Mean}};
  const std::map<std::string, vlk::render::Colormap> colormaps = {
      {"viridis", vlk::render::Colormap::Viridis},
      {"inferno", vlk::render::Colormap::Inferno},
      {"gray", vlk::render::Colormap::Gray}};
  std::string reduction = "max", colormap = "viridis";
  bool noLabels = false;
  app.add_option("INPUT", s.inputs, "VLK recordings to draw; - reads standard input")->required()->type_name("PATH");
  app.add_option("-o,--output", s.output, "PNG file to write (single INPUT only); - writes standard output")
      ->type_name("PATH");
  app.add_option("--size", size, "Plot area in pixels, at most; fewer bins or sweeps give one column or row each")
      ->type_name("WxH")
      ->capture_default_str();
  app.add_option("--range", range, "Colour range in the amplitude unit (default: 1st to 99.5th percentile)")
      ->type_name("LOW:HIGH");
  app.add_option("--reduce", reduction, "How a pixel combines its bins and sweeps: max (peak hold) or mean (of linear power)")
      ->check(CLI::IsMember(reductions).description(""))
      ->type_name("max|mean")
      ->capture_default_str();
  app.add_option("--colormap", colormap, "Colour table: viridis, inferno (both perceptual) or gray")
      ->check(CLI::IsMember(colormaps).description(""))
      ->type_name("NAME")
      ->capture_default_str();
  app.add_flag("--no-labels", noLabels, "Only the plot area: pixel (x, y) covers bins x*N/W.. and sweeps y*S/H..");
  app.add_flag("-q,--quiet", s.quiet, "Do not report each image (errors are still printed)");
  app.set_version_flag("--version", std::string("vlk2png ") + vlk::resources::kFileVersion);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      exitNow = app.exit(e);
      return std::nullopt;
    }
    PrintLine(e.what());
    vlk::platform::WriteStandardError("Run vlk2png --help for the usage.\n");
    exitNow = kExitUsage;
    return std::nullopt;
  }
  exitNow = kExitUsage;
  if (!ParseSize(size, s.render.width, s.render.height)) {
    PrintLine("--size " + DisplayPath(size) + ": give WIDTHxHEIGHT, each 1 to " +
              std::to_string(vlk::render::kMaxSide) + ", e.g. 1200x800");
    return std::nullopt;
  }
  if (!range.empty()) {
    vlk::render::AmplitudeRange fixed;
    if (!ParseRange(range, fixed)) {
      PrintLine("--range " + DisplayPath(range) + ": give LOW:HIGH in the amplitude unit, LOW below HIGH, e.g. -110:-40");
      return std::nullopt;
    }
    s.render.range = fixed;
  }
  s.render.reduction = reductions.at(reduction);
  s.render.colormap = colormaps.at(colormap);
  s.render.labels = !noLabels;
  return s;
}

// Reads an open file for the renderer.
class FileSource final : public vlk::ByteSource {
 public:
  explicit FileSource(FileReader& file) : m_file(file) {}
  std::size_t Read(void* data, std::size_t size, std::error_code& ec) override {
    return m_file.Read(data, size, ec);
  }

 private:
  FileReader& m_file;
};

// Whether the folder an output goes into exists, so a long rendering does not end in vain.
std::error_code CheckOutputFolder(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(vlk::platform::PathFromUtf8(path), ec)) return std::make_error_code(std::errc::is_a_directory);
  const fs::path folder = vlk::platform::PathFromUtf8(path).parent_path();
  const fs::file_status status = fs::status(folder.empty() ? fs::path(".") : folder, ec);
  if (ec) return ec;
  if (!fs::is_directory(status)) return std::make_error_code(std::errc::not_a_directory);
  return {};
}

std::error_code WriteAll(FileWriter file, const std::vector<unsigned char>& png) {
  std::error_code ec = file.Write(png.data(), png.size());
  const std::error_code closed = file.Close();
  return ec ? ec : closed;
}

// Writes the image: to standard output, into a device or pipe as it is, and in
// place of a regular file by a rename, so an old image stays whole until the
// new one is complete. A stop request cancels the writing, and the old image
// stays.
std::error_code WriteOutput(const std::string& path, const std::vector<unsigned char>& png) {
  if (path == "-") return WriteAll(FileWriter::StandardOutput(), png);
  std::error_code ec;
  // Both report a missing file as an error, which here only means a new image.
  const fs::file_status status = fs::status(vlk::platform::PathFromUtf8(path), ec);
  const bool link = fs::is_symlink(fs::symlink_status(vlk::platform::PathFromUtf8(path), ec));
  ec.clear();
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    FileWriter file = FileWriter::Create(path, ec);
    return ec ? ec : WriteAll(std::move(file), png);
  }
  // A link is followed: the file it names is replaced, the link stays.
  const fs::path target =
      link ? fs::weakly_canonical(vlk::platform::PathFromUtf8(path), ec) : vlk::platform::PathFromUtf8(path);
  if (ec) return ec;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const fs::path temporary =
      target.parent_path() / vlk::platform::PathFromUtf8("." + vlk::platform::Utf8FromPath(target.filename()) +
                                                         ".vlk2png-" + std::to_string(stamp));

  FileWriter file = FileWriter::Create(vlk::platform::Utf8FromPath(temporary), ec);
  if (!ec) ec = file.Truncate();
  if (!ec) ec = WriteAll(std::move(file), png);
  if (!ec && vlk::platform::StopSignal()) ec = std::make_error_code(std::errc::operation_canceled);
  if (!ec && fs::exists(status)) fs::permissions(temporary, status.permissions(), ec);
  if (!ec) fs::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
  }
  return ec;
}

// The name of a recording in the title: its file name, without the folders.
std::string TitleName(const std::string& input) {
  return input == "-" ? "standard input" : vlk::platform::Utf8FromPath(vlk::platform::PathFromUtf8(input).filename());
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

int Render(const vlk::OutputJob& job, const Settings& settings) {
  std::error_code ec;
  FileReader file = job.input == "-" ? FileReader::StandardInput() : FileReader::Open(job.input, ec, 64 * 1024);
  if (ec) return Fail(job.input, ErrorText(ec));
  if (job.output != "-" && file.IsSameFile(job.output)) {
    return Fail(job.output, make_error_code(vlk::ConversionErrc::SameFile).message());
  }
  if (job.output != "-") {
    if ((ec = CheckOutputFolder(job.output))) return Fail(job.output, ErrorText(ec));
  }

  vlk::render::RenderOptions options = settings.render;
  options.name = TitleName(job.input);
  if (file.IsRegular()) options.inputSize = file.Size();
  FileSource source(file);
  std::vector<unsigned char> png;
  const vlk::render::RenderResult result = vlk::render::RenderWaterfall(source, options, png);
  for (const vlk::ConversionErrc refusal : {vlk::ConversionErrc::BadVersion, vlk::ConversionErrc::ShortHeader}) {
    if (result.error == refusal) {
      return Fail(job.input, vlk::HeaderRefusalReason(refusal, result.header.header.fileVersion, result.bytesRead));
    }
  }
  if (result.error && result.error.category() == vlk::render::PngCategory()) {
    return Fail(job.output, "cannot make the PNG: " + result.error.message());
  }
  if (result.error) return Fail(job.input, ErrorText(result.error));
  file.Close();

  if ((ec = WriteOutput(job.output, png))) return Fail(job.output == "-" ? "standard output" : job.output, ErrorText(ec));
  if (!settings.quiet) {
    const std::string line = DisplayPath(job.input) + " -> " + DisplayPath(job.output) + ": " +
                             std::to_string(result.header.header.binCount) + " bins x " +
                             std::to_string(result.sweeps) + " sweeps, plot " + std::to_string(result.columns) +
                             "x" + std::to_string(result.rows) + ", image " + std::to_string(result.imageWidth) +
                             "x" + std::to_string(result.imageHeight) + ", colours " + Number(result.range.low) +
                             " to " + Number(result.range.high) + "\n";
    vlk::platform::WriteStandardError(line);
  }
  return kExitRendered;
}

}  // namespace

int main(int argc, char** argv) {
  const vlk::platform::ProgramStart start(argc, argv);
  int exitNow = kExitUsage;
  const std::optional<Settings> settings = ParseCommandLine(argc, argv, exitNow);
  if (!settings) return exitNow;
  std::string problem;
  const auto jobs = vlk::PlanOutputs(settings->inputs, settings->output, "png", problem);
  if (!jobs) {
    PrintLine(problem);
    return kExitUsage;
  }
  for (const vlk::OutputJob& job : *jobs) {
    if (job.output == "-" && vlk::platform::IsTerminal(vlk::platform::StandardStream::Output)) {
      PrintLine("standard output is a terminal, not a place for a PNG; give -o PATH or redirect it");
      return kExitUsage;
    }
  }
  int status = kExitRendered;
  for (const vlk::OutputJob& job : *jobs) {
    status = std::max(status, Render(job, *settings));
    if (vlk::platform::StopSignal()) {
      PrintLine(DisplayPath(job.output) + ": interrupted; an image not yet written is left as it was");
      vlk::platform::EndByStopSignal();
    }
  }
  return status;
}
