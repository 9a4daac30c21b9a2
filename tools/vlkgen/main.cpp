// vlkgen: writes a synthetic VLK recording to a file or to standard output.
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/process.h"
#include "platform/stop_signal.h"
#include "platform/terminal.h"
#include "resources/version.h"
#include "tools/vlkgen/generator.h"

namespace {

int Fail(const std::string& path, const std::error_code& ec) {
  vlk::platform::WriteStandardError("vlkgen: " + path + ": " + vlk::platform::ErrorText(ec) + "\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const vlk::platform::ProgramStart start(argc, argv);
  vlk::gen::GeneratorOptions options;
  std::string outputPath;

  CLI::App app{"Writes a synthetic VLK recording: a noise floor and a few carriers.", "vlkgen"};
  app.allow_windows_style_options(false);  // "/data/x.vlk" is a path, never an option
  app.set_version_flag("--version", std::string("vlkgen ") + vlk::resources::kFileVersion);
  app.add_option("OUTPUT", outputPath, "Recording to write; - writes to standard output")->required();
  app.add_option("--bins", options.bins, "Bins per sweep")->capture_default_str()->check(CLI::Range(0, 65535));
  app.add_option("--sweeps", options.sweeps, "Number of sweeps")->capture_default_str();
  app.add_option("--start-khz", options.startKHz, "Frequency of the first bin, in kHz")->capture_default_str();
  app.add_option("--res-hz", options.resHz, "Distance between bins, in Hz")->capture_default_str();
  app.add_option("--amp-offset", options.ampOffset, "Amplitude at raw 0, in thousandths")->capture_default_str();
  app.add_option("--amp-step", options.ampStep, "Amplitude per raw step, in thousandths")->capture_default_str();
  app.add_option("--seed", options.seed, "Seed of the content; the same seed gives the same bytes")->capture_default_str();
  app.add_option("--interval-us", options.intervalUs, "Time between sweeps, in microseconds")->capture_default_str();
  app.add_option("--start-time", options.startTime, "Time of the first sweep, in seconds since the epoch")->capture_default_str();
  app.add_option("--cut", options.cut, "Drop this many bytes from the end (cuts the last record short)")->capture_default_str();
  app.add_option("--version-field", options.versionField, "File version to write (3 is the only one converted)")->capture_default_str();
  app.add_option("--device-version", options.deviceVersion, "Device version to write")->capture_default_str()->check(CLI::Range(0, 65535));
  CLI11_PARSE(app, argc, argv);

  std::error_code ec;
  vlk::platform::FileWriter output;
  if (outputPath == "-") {
    output = vlk::platform::FileWriter::StandardOutput();
  } else {
    output = vlk::platform::FileWriter::Create(outputPath, ec);
    if (!ec) ec = output.Truncate();
    if (ec) return Fail(outputPath, ec);
  }

  vlk::gen::RecordingGenerator generator(options);
  std::vector<char> chunk(1u << 20);
  while (generator.Remaining() > 0 && !vlk::platform::StopSignal()) {
    const std::size_t n = generator.Read(chunk.data(), chunk.size(), ec);
    ec = output.Write(chunk.data(), n);
    if (ec && !vlk::platform::StopSignal()) return Fail(outputPath, ec);
  }
  if (vlk::platform::StopSignal()) {
    // Stopped (a wait for a reader ends too): what was written stays, a
    // recording cut short as a killed run leaves it, and the process ends by
    // the signal as vlk2csv does.
    (void)output.Close();
    vlk::platform::EndByStopSignal();
  }
  if ((ec = output.Close())) return Fail(outputPath, ec);
  return 0;
}
