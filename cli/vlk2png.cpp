#include "cli/vlk2png.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/messages.h"
#include "app/output_policy.h"
#include "app/picture_run.h"
#include "app/table_options.h"
#include "cli/csv_options_cli.h"
#include "platform/text.h"
#include "platform/stop_signal.h"
#include "platform/terminal.h"
#include "render/picture_options.h"
#include "render/waterfall.h"
#include "resources/version.h"

namespace vlk::cli::png {
namespace {

void PrintLine(const std::string& text) {
  platform::WriteStandardError("vlk2png: " + text + "\n");
}

// The command line, parsed.
struct Settings {
  std::vector<std::string> inputs;
  std::optional<std::string> output;
  render::RenderOptions render;
  bool quiet = false;
  bool sync = false;  // each image reaches the disk before it counts as drawn
};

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
  const std::map<std::string, Reduction> reductions = {
      {"max", Reduction::Max}, {"min", Reduction::Min}, {"mean", Reduction::Mean}};
  const std::map<std::string, render::Colormap> colormaps = {
      {"viridis", render::Colormap::Viridis},
      {"inferno", render::Colormap::Inferno},
      {"gray", render::Colormap::Gray}};
  std::string reduction = "max", colormap = "viridis";
  bool noLabels = false;
  TableArguments window;
  app.add_option("INPUT", s.inputs, "VLK recordings to draw; - reads standard input")->required()->type_name("PATH");
  app.add_option("-o,--output", s.output, "PNG file to write (single INPUT only); - writes standard output")
      ->type_name("PATH");
  CLI::Option* sizeOption =
      app.add_option("--size", size,
                     "Plot area in pixels, at most; fewer bins or sweeps are drawn as blocks of whole pixels "
                     "that fill more than half of it")
          ->type_name("WxH")
          ->capture_default_str();
  app.add_option("--range", range,
                 "Colour range in the amplitude unit (default: 1st to 99.99th percentile of the values the "
                 "pixels show)")
      ->type_name("LOW:HIGH");
  app.add_option("--reduce", reduction,
                 "How a pixel combines its bins and sweeps: max (peak hold), min (the floor) or mean (of linear "
                 "power)")
      ->check(CLI::IsMember(reductions).description(""))
      ->type_name("max|min|mean")
      ->capture_default_str();
  app.add_option("--colormap", colormap, "Colour table: viridis, inferno (both perceptual) or gray")
      ->check(CLI::IsMember(colormaps).description(""))
      ->type_name("NAME")
      ->capture_default_str();
  app.add_flag("--no-labels", noLabels,
               "Only the plot area: pixel (x, y) covers bins x*N/W.. and sweeps y*S/H..; fewer bins or sweeps "
               "give one pixel each unless --size is given");
  AddWindowOptions(app, window, "Window (as vlk2csv cuts its table; the default is the whole recording)");
  app.add_flag("-q,--quiet", s.quiet, "Do not report each image (errors are still printed)");
  app.add_flag("--sync", s.sync,
               "Make sure each image reached the disk before it counts as drawn (slower; see the manual)");
  app.set_version_flag("--version", std::string("vlk2png ") + resources::kFileVersion);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      exitNow = app.exit(e);
      return std::nullopt;
    }
    PrintLine(e.what());
    platform::WriteStandardError("Run vlk2png --help for the usage.\n");
    exitNow = kExitUsage;
    return std::nullopt;
  }
  exitNow = kExitUsage;
  if (!render::ParseSize(size, s.render.width, s.render.height)) {
    PrintLine(SizeRefusalText(size, render::kMaxSide));
    return std::nullopt;
  }
  if (!range.empty()) {
    render::AmplitudeRange fixed;
    if (!render::ParseRange(range, fixed)) {
      PrintLine("--range " + DisplayPath(range) + ": give LOW:HIGH in the amplitude unit, LOW below HIGH, e.g. -110:-40");
      return std::nullopt;
    }
    s.render.range = fixed;
  }
  const auto choice = ParseTableArguments(window, false, false);
  if (const auto* refusal = std::get_if<std::string>(&choice)) {
    PrintLine(*refusal);
    return std::nullopt;
  }
  const CsvOptions& table = std::get<TableChoice>(choice).table;
  if (table.HasFrequencyWindow()) s.render.band = FrequencyBand{table.minHz, table.maxHz};
  if (table.HasTimeWindow()) s.render.span = TimeSpan{table.fromUs, table.toUs};
  s.render.reduction = reductions.at(reduction);
  s.render.colormap = colormaps.at(colormap);
  s.render.labels = !noLabels;
  s.render.blocks = !noLabels || sizeOption->count() > 0;
  return s;
}

// The name of a recording in the title: its file name, without the folders.
std::string TitleName(const std::string& input) {
  return input == "-" ? "standard input" : platform::Utf8FromPath(platform::PathFromUtf8(input).filename());
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

int Render(const OutputJob& job, const Settings& settings) {
  render::RenderOptions options = settings.render;
  options.name = TitleName(job.input);
  const PictureResult result =
      RunPicture(job.input, job.output, options, {.dashIsStandardStream = true, .sync = settings.sync});
  if (result.status != PictureStatus::Drawn) {
    PrintLine(result.failure);
    return kExitFailed;
  }
  const render::RenderResult& drawing = result.drawing;
  if (!settings.quiet) {
    const std::string line = DisplayPath(job.input) + " -> " + DisplayPath(job.output) + ": " +
                             std::to_string(drawing.bins) + " bins x " +
                             std::to_string(drawing.sweeps) + " sweeps, plot " + std::to_string(drawing.columns) +
                             "x" + std::to_string(drawing.rows) + ", image " + std::to_string(drawing.imageWidth) +
                             "x" + std::to_string(drawing.imageHeight) + ", colours " + Number(drawing.range.low) +
                             " to " + Number(drawing.range.high) + "\n";
    platform::WriteStandardError(line);
  }
  // Warned even when quiet, as vlk2csv warns: the picture is of less than the file held when it was opened.
  for (const std::string& warning : result.warnings) platform::WriteStandardError(warning);
  return kExitRendered;
}

}  // namespace

int Main(int argc, char** argv) {
  int exitNow = kExitUsage;
  const std::optional<Settings> settings = ParseCommandLine(argc, argv, exitNow);
  if (!settings) return exitNow;
  std::string problem;
  const auto jobs = PlanOutputs(settings->inputs, settings->output, "png", problem);
  if (!jobs) {
    PrintLine(problem);
    return kExitUsage;
  }
  for (const OutputJob& job : *jobs) {
    if (NamesStandardOutput(job.output, true) && platform::IsTerminal(platform::StandardStream::Output)) {
      PrintLine("standard output is a terminal, not a place for a PNG; give -o PATH or redirect it");
      return kExitUsage;
    }
  }
  int status = kExitRendered;
  for (const OutputJob& job : *jobs) {
    status = std::max(status, Render(job, *settings));
    if (platform::StopSignal()) {
      PrintLine(DisplayPath(job.output) + ": interrupted; an image not yet written is left as it was");
      platform::EndByStopSignal();
    }
  }
  return status;
}

}  // namespace vlk::cli::png
