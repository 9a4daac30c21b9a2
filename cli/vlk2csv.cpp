#include "cli/vlk2csv.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli/progress.h"
#include "conversion/conversion_run.h"
#include "conversion/output_path.h"
#include "conversion/recording_info.h"
#include "platform/file.h"
#include "ui/resources/string_table.h"
#include "ui/resources/version.h"

namespace vlk::cli {
namespace {

// The signal that asked us to stop, 0 while none has.
volatile std::sig_atomic_t g_signal = 0;

extern "C" void OnStopSignal(int signal) { g_signal = signal; }

// Without SA_RESTART, so a blocked call returns and the run sees the request
// at its next progress check. SA_RESETHAND: a second signal ends the process at
// once, for a run blocked on an input that sends nothing more. A signal the
// caller had ignored stays ignored.
void InstallStopHandlers() {
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    ::sigaction(signal, &action, nullptr);
  }
}

int InterruptedStatus() { return 128 + static_cast<int>(g_signal); }

void PrintLine(const std::string& text) {
  const std::string line = "vlk2csv: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Reports to standard error: the log texts as the core makes them, alerts as
// one line, and a progress line while a long run lasts on a terminal.
class CliHost final : public ConversionHost {
 public:
  CliHost(bool quiet, bool showProgress, std::optional<std::uint64_t> total)
      : m_quiet(quiet), m_showProgress(showProgress), m_total(total),
        m_start(std::chrono::steady_clock::now()) {}
  ~CliHost() override { ClearProgress(); }
  CliHost(const CliHost&) = delete;
  CliHost& operator=(const CliHost&) = delete;

  void AppendLog(const std::string& text) override {
    if (m_quiet) return;
    ClearProgress();
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
  void Alert(const std::string& text) override {
    ClearProgress();
    PrintLine(text);
  }
  bool Continue(std::uint64_t bytesRead) override {
    if (g_signal) return false;
    if (m_showProgress) ShowProgress(bytesRead);
    return true;
  }

 private:
  void ShowProgress(std::uint64_t bytesRead) {
    using namespace std::chrono;
    const auto now = steady_clock::now();
    // Short runs show nothing, and a line redrawn more often than this only flickers.
    if (now - m_start < seconds(1) || now - m_lastShown < milliseconds(200)) return;
    m_lastShown = now;
    const double elapsed = duration<double>(now - m_start).count();
    const std::string line = "\r" + ProgressLine(bytesRead, m_total, elapsed) + "\x1b[K";
    std::fwrite(line.data(), 1, line.size(), stderr);
    m_lineShown = true;
  }
  void ClearProgress() {
    if (!m_lineShown) return;
    std::fputs("\r\x1b[K", stderr);
    m_lineShown = false;
  }

  bool m_quiet;
  bool m_showProgress;
  std::optional<std::uint64_t> m_total;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_lastShown{};
  bool m_lineShown = false;
};

// The size of the input when it is a regular file (also standard input redirected from one).
std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
  struct stat st {};
  const int failed = path == "-" ? ::fstat(STDIN_FILENO, &st) : ::stat(path.c_str(), &st);
  if (failed != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

int Convert(const std::vector<OutputJob>& jobs, bool quiet) {
  int status = kExitConverted;
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    const OutputJob& job = jobs[k];
    // CSV on the very terminal that would show the progress: the line would land amid the CSV.
    const bool showProgress = !quiet && ::isatty(STDERR_FILENO) == 1 &&
                              !(job.output == "-" && ::isatty(STDOUT_FILENO) == 1);
    const std::optional<std::uint64_t> inputSize = RegularFileSize(job.input);
    ConversionResult result;
    {
      CliHost host(quiet, showProgress, inputSize);
      result = RunConversion(job.input, job.output, host, {.dashIsStandardStream = true});
    }
    // A pipe that ends while we are interrupted was most likely cut by the same
    // interruption (Ctrl-C reaches the whole pipeline): its end proves nothing.
    if (result.status == ConversionStatus::Stopped || (g_signal && !inputSize)) {
      PrintLine(DisplayPath(job.output) + ": interrupted, the output is incomplete");
      return InterruptedStatus();
    }
    if (!result.Succeeded()) status = kExitFailed;
    if (g_signal && k + 1 < jobs.size()) {
      PrintLine("interrupted; " + std::to_string(jobs.size() - k - 1) + " of " +
                std::to_string(jobs.size()) + " inputs not converted");
      return InterruptedStatus();
    }
  }
  return status;
}

std::string InfoFailure(const std::string& input, const std::error_code& ec, const RecordingInfo& info) {
  for (const ConversionErrc refusal : {ConversionErrc::BadVersion, ConversionErrc::ShortHeader}) {
    if (ec == refusal) {
      return AlertText(IDS_BAD_VERSION, input,
                       HeaderRefusalReason(refusal, info.header.fileVersion, info.fileSize));
    }
  }
  return AlertText(IDS_OPEN_FAILED, input, platform::ErrorText(ec));
}

void PrintInfo(const std::string& input, const RecordingInfo& info) {
  const RecordingHeader& h = info.header;
  std::printf("file: %s\n", DisplayPath(input).c_str());
  std::printf("fileVersion: %u\n", h.fileVersion);
  std::printf("deviceVersion: %u\n", h.deviceVersion);
  std::printf("frequencyOffsetKHz: %u\n", h.frequencyOffsetKHz);
  std::printf("frequencyResHz: %u\n", h.frequencyResHz);
  std::printf("binCount: %u\n", h.binCount);
  std::printf("ampOffset: %d\n", static_cast<std::int32_t>(h.ampOffset));
  std::printf("ampRes: %d\n", static_cast<std::int32_t>(h.ampRes));
  std::printf("fileSize: %llu\n", static_cast<unsigned long long>(info.fileSize));
  std::printf("sweeps: %llu\n", static_cast<unsigned long long>(info.sweeps));
  std::printf("firstSweep: %s\n", info.firstSweep ? FormatUtcTime(*info.firstSweep).c_str() : "none");
  std::printf("lastSweep: %s\n", info.lastSweep ? FormatUtcTime(*info.lastSweep).c_str() : "none");
  if (info.lastRecordCut) {
    std::printf("lastRecordCut: yes, %llu of %llu bytes\n",
                static_cast<unsigned long long>(info.cutBytes),
                static_cast<unsigned long long>(h.RecordSize()));
  } else {
    std::printf("lastRecordCut: no\n");
  }
}

int Info(const std::vector<std::string>& inputs) {
  int status = kExitConverted;
  bool first = true;
  for (const std::string& input : inputs) {
    std::error_code ec;
    platform::File file = input == "-" ? platform::File::StandardInput()
                                       : platform::File::OpenForReading(input, ec);
    RecordingInfo info;
    if (!ec) {
      CliHost host(true, false, std::nullopt);
      ec = ReadRecordingInfo(file, info, &host);
    }
    if (ec == std::errc::interrupted && g_signal) {
      PrintLine(DisplayPath(input) + ": interrupted");
      return InterruptedStatus();
    }
    if (ec) {
      PrintLine(InfoFailure(input, ec, info));
      status = kExitFailed;
    } else {
      if (!first) std::printf("\n");
      first = false;
      PrintInfo(input, info);
    }
    if (g_signal) return InterruptedStatus();
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    PrintLine("standard output: " + platform::ErrorText({errno, std::system_category()}));
    return kExitFailed;
  }
  return status;
}

}  // namespace

int Main(int argc, char** argv) {
  InstallStopHandlers();

  CLI::App app{"Converts VLK spectrum recordings into CSV tables.", "vlk2csv"};
  app.footer(
      "Without -o each output goes beside its input, with the extension replaced by \"csv\".\n"
      "An INPUT of - reads standard input (it needs -o); -o - writes standard output.\n"
      "Exit status: 0 every input converted, 1 some input failed (the others are still\n"
      "converted), 2 usage error, 130/143 interrupted by SIGINT/SIGTERM.");
  std::vector<std::string> inputs;
  std::optional<std::string> output;
  bool quiet = false;
  bool info = false;
  app.add_option("INPUT", inputs, "VLK recordings to convert; - reads standard input")
      ->required()
      ->type_name("PATH");
  app.add_option("-o,--output", output, "CSV file to write (single INPUT only); - writes standard output")
      ->type_name("PATH");
  app.add_flag("-q,--quiet", quiet, "Do not print the log texts (errors are still printed)");
  app.add_flag("--info", info, "Print the header, sweep count and time span of each recording; convert nothing");
  app.set_version_flag("--version", std::string("vlk2csv ") + resources::kFileVersion);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    PrintLine(e.what());
    std::fputs("Run vlk2csv --help for the usage.\n", stderr);
    return kExitUsage;
  }

  if (info) {
    if (output) {
      PrintLine("--info converts nothing and takes no -o/--output");
      return kExitUsage;
    }
    return Info(inputs);
  }
  std::string problem;
  const auto jobs = PlanOutputs(inputs, output, "csv", problem);
  if (!jobs) {
    PrintLine(problem);
    return kExitUsage;
  }
  return Convert(*jobs, quiet);
}

}  // namespace vlk::cli
