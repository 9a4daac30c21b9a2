#include "cli/vlk2csv.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/converter.h"
#include "app/messages.h"
#include "app/output_policy.h"
#include "app/table_options.h"
#include "cli/csv_options_cli.h"
#include "cli/info_json.h"
#include "cli/progress.h"
#include "conversion/output_path.h"
#include "platform/file.h"
#include "platform/stop_signal.h"
#include "platform/terminal.h"
#include "resources/version.h"

namespace vlk::cli {
namespace {

int InterruptedStatus() { return 128 + platform::StopSignal(); }

void PrintLine(const std::string& text) {
  platform::WriteStandardError("vlk2csv: " + text + "\n");
}

// Reports to standard error: the log texts as the core makes them, alerts as
// one line, and a progress line while a long run lasts on a terminal that is
// not also where the CSV goes. Warnings are shown even when quiet.
class CliHost final : public ConversionHost {
 public:
  CliHost(bool quiet, bool errorIsTerminal)
      : m_quiet(quiet), m_errorIsTerminal(errorIsTerminal), m_start(std::chrono::steady_clock::now()) {}
  ~CliHost() override { ClearProgress(); }
  CliHost(const CliHost&) = delete;
  CliHost& operator=(const CliHost&) = delete;

  void AppendLog(const std::string& text) override {
    if (m_quiet) return;
    ClearProgress();
    platform::WriteStandardError(text);
  }
  void Alert(const std::string& text) override {
    ClearProgress();
    PrintLine(text);
  }
  void Warn(const std::string& text) override {
    ClearProgress();
    platform::WriteStandardError(text);
  }
  void FilesOpened(const OpenedFiles& files) override {
    m_total = files.inputSize;
    m_showProgress = !m_quiet && m_errorIsTerminal && !files.outputOnErrorTerminal;
  }
  void SplitFilesWritten(const std::string& first, const std::string& last) override {
    m_files = first == last ? DisplayPath(first) : DisplayPath(first) + " to " + DisplayPath(last);
  }
  bool Continue(std::uint64_t bytesRead) override {
    if (platform::StopSignal()) return false;
    if (m_showProgress) ShowProgress(bytesRead);
    return true;
  }
  // Size of the input when it is a regular file, once it is open.
  const std::optional<std::uint64_t>& InputSize() const noexcept { return m_total; }
  // The files a split table was written into, as the interruption line names them; empty for one output.
  const std::string& SplitFiles() const noexcept { return m_files; }

 private:
  void ShowProgress(std::uint64_t bytesRead) {
    using namespace std::chrono;
    const auto now = steady_clock::now();
    // Short runs show nothing, and a line redrawn more often than this only flickers.
    if (now - m_start < seconds(1) || now - m_lastShown < milliseconds(200)) return;
    m_lastShown = now;
    const double elapsed = duration<double>(now - m_start).count();
    const std::string line = "\r" + ProgressLine(bytesRead, m_total, elapsed) + "\x1b[K";
    platform::WriteStandardError(line);
    m_lineShown = true;
  }
  void ClearProgress() {
    if (!m_lineShown) return;
    platform::WriteStandardError("\r\x1b[K");
    m_lineShown = false;
  }

  bool m_quiet;
  bool m_errorIsTerminal;
  bool m_showProgress = false;
  std::optional<std::uint64_t> m_total;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_lastShown{};
  bool m_lineShown = false;
  std::string m_files;
};

// What an interrupted run left: the output as far as it got (splitFiles: the
// files of a split table, shown), or nothing at all (a workbook written to a file).
std::string InterruptedText(const OutputJob& job, const ConversionResult& result, const std::string& splitFiles,
                            bool workbookFile) {
  if (result.status == ConversionStatus::Stopped && !result.outputStarted) {
    return DisplayPath(job.input) + ": interrupted before its header was read; nothing was written";
  }
  // A workbook takes its file's place only once it is whole.
  if (workbookFile) return DisplayPath(job.output) + ": interrupted; no workbook was written";
  return (splitFiles.empty() ? DisplayPath(job.output) : splitFiles) + ": interrupted, the output is incomplete" +
         (result.outputLineCut ? " and its last line is cut" : "");
}

int Convert(const std::vector<OutputJob>& jobs, bool quiet, const RunOptions& options) {
  int status = kExitConverted;
  const bool errorIsTerminal = platform::IsTerminal(platform::StandardStream::Error);
  bool wroteStandardOutput = false;
  RunSession session;
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    const OutputJob& job = jobs[k];
    ConversionResult result;
    bool inputSized = false;
    std::string splitFiles;
    {
      CliHost host(quiet, errorIsTerminal);
      result = RunConversion(job.input, job.output, host, options, &session);
      inputSized = host.InputSize().has_value();
      splitFiles = host.SplitFiles();
    }
    wroteStandardOutput = wroteStandardOutput || NamesStandardOutput(job.output, options.dashIsStandardStream);
    // A pipe that ends while we are interrupted was most likely cut by the same
    // interruption (Ctrl-C reaches the whole pipeline): its end proves nothing.
    if (result.status == ConversionStatus::Stopped || (platform::StopSignal() && !inputSized)) {
      PrintLine(InterruptedText(job, result, splitFiles,
                                options.workbook && !NamesStandardOutput(job.output, options.dashIsStandardStream)));
      status = InterruptedStatus();
      break;
    }
    if (!result.Succeeded()) status = kExitFailed;
    if (platform::StopSignal() && k + 1 < jobs.size()) {
      PrintLine("interrupted; " + std::to_string(jobs.size() - k - 1) + " of " +
                std::to_string(jobs.size()) + " inputs not converted");
      status = InterruptedStatus();
      break;
    }
  }
  // Only the close tells of a write the file system could not complete (NFS, a full quota).
  if (wroteStandardOutput) {
    if (const std::error_code ec = platform::CloseStandardOutput()) {
      PrintLine("standard output: " + ErrorText(ec));
      if (status == kExitConverted) status = kExitFailed;
    }
  }
  return status;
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
  const CsvExtent extent = PlainCsvExtent(info);
  std::printf("csvLines: %llu\ncsvColumns: %llu\nfitsSpreadsheet: %s\n",
              static_cast<unsigned long long>(extent.lines), static_cast<unsigned long long>(extent.columns),
              ExceedsSpreadsheet(extent.lines, extent.columns) ? "no" : "yes");
  if (!info.timeline) return;
  const TimelineSummary& t = *info.timeline;
  const auto us = [](const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : std::string("none");
  };
  std::printf("timeBreaks: %llu\ngapThresholdUs: %s\nlongestGapUs: %s\nstepsBack: %llu\nlargestStepBackUs: %s\n",
              static_cast<unsigned long long>(t.breaks), us(t.gapThresholdUs).c_str(), us(t.longestGapUs).c_str(),
              static_cast<unsigned long long>(t.stepsBack), us(t.largestStepBackUs).c_str());
}

int Info(const std::vector<std::string>& inputs, bool json) {
  int status = kExitConverted;
  bool first = true;
  for (const std::string& input : inputs) {
    std::error_code ec;
    platform::FileReader file = input == "-" ? platform::FileReader::StandardInput()
                                             : platform::FileReader::Open(input, ec);
    RecordingInfo info;
    if (!ec) {
      CliHost host(true, false);
      ec = ReadRecordingInfo(file, info, &host, true);
    }
    const bool stopped = ec == std::errc::interrupted || ec == std::errc::operation_canceled;
    if (stopped && platform::StopSignal()) {
      PrintLine(DisplayPath(input) + ": interrupted");
      return InterruptedStatus();
    }
    if (ec) {
      PrintLine(InfoFailureText(input, ec, info));
      status = kExitFailed;
    } else if (json) {
      std::fputs(InfoJsonLine(input, info).c_str(), stdout);
    } else {
      if (!first) std::printf("\n");
      first = false;
      PrintInfo(input, info);
    }
    if (platform::StopSignal()) return InterruptedStatus();
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    PrintLine("standard output: " + ErrorText({errno, std::system_category()}));
    return kExitFailed;
  }
  return status;
}

int Run(int argc, char** argv) {
  CLI::App app{"Converts VLK spectrum recordings into CSV tables or Excel workbooks.", "vlk2csv"};
  app.footer(
      "Without -o each output goes beside its input, with the extension replaced by \"csv\"\n"
      "(\"xlsx\" with --format xlsx). An output ending in .xlsx is an Excel workbook.\n"
      "An INPUT of - reads standard input (it needs -o); -o - writes standard output.\n"
      "Exit status: 0 every input converted, 1 some input failed (the others are still\n"
      "converted), 2 usage error; stopped by SIGINT, SIGTERM or SIGHUP it ends by that signal\n"
      "(a shell shows 130, 143 or 129). Put -- before names that begin with -.");
  std::vector<std::string> inputs;
  std::optional<std::string> output;
  bool quiet = false;
  bool info = false;
  app.add_option("INPUT", inputs, "VLK recordings to convert; - reads standard input")
      ->required()
      ->type_name("PATH");
  app.add_option("-o,--output", output, "CSV file (or .xlsx workbook) to write (single INPUT only); - writes standard output")
      ->type_name("PATH");
  app.add_flag("-q,--quiet", quiet, "Do not print the log texts (errors are still printed)");
  app.add_flag("--info", info, "Print the header, sweep count, time span and breaks in time of each recording; convert nothing");
  bool sync = false;
  app.add_flag("--sync", sync,
               "Make sure each CSV reached the disk before it counts as converted (slower; see the manual)");
  std::optional<std::string> format;
  app.add_option("--format", format,
                 "csv, or xlsx for an Excel workbook (the default for an -o ending in .xlsx, else csv)")
      ->type_name("csv|xlsx");
  TableArguments tableArguments;
  AddTableOptions(app, tableArguments);
  app.set_version_flag("--version", std::string("vlk2csv ") + resources::kFileVersion);
  // "/o" is a path here, whatever the platform; "--" ends the options (for names like "-o.vlk").
  app.allow_windows_style_options(false);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    PrintLine(DisplayPath(e.what()));
    platform::WriteStandardError("Run vlk2csv --help for the usage.\n");
    return kExitUsage;
  }

  if (format && *format != "csv" && *format != "xlsx") {
    PrintLine("--format " + DisplayPath(*format) + ": give one of csv, xlsx");
    return kExitUsage;
  }
  if (format && info) {
    PrintLine("--info converts nothing and takes no --format");
    return kExitUsage;
  }
  tableArguments.workbook = format ? *format == "xlsx" : output && IsWorkbookPath(*output);
  const auto table = ParseTableArguments(tableArguments, info, output == "-");
  if (const auto* refusal = std::get_if<std::string>(&table)) {
    PrintLine(*refusal);
    return kExitUsage;
  }
  const TableChoice& choice = std::get<TableChoice>(table);
  if (info) {
    if (output) {
      PrintLine("--info converts nothing and takes no -o/--output");
      return kExitUsage;
    }
    return Info(inputs, choice.json);
  }
  std::string problem;
  const auto jobs = PlanOutputs(inputs, output, choice.workbook ? "xlsx" : "csv", problem);
  if (!jobs) {
    PrintLine(problem);
    return kExitUsage;
  }
  if (std::string refusal = SplitOverlap(*jobs, choice); !refusal.empty()) {
    PrintLine(refusal);
    return kExitUsage;
  }
  return Convert(*jobs, quiet,
                 {.dashIsStandardStream = true,
                  .table = choice.table,
                  .rowsPerFile = choice.rowsPerFile,
                  .sync = sync,
                  .workbook = choice.workbook});
}

}  // namespace

int Main(int argc, char** argv) {
  const int status = Run(argc, argv);
  // Stopped from outside: end by the same signal, so that a calling shell
  // loop ends too (as it does for cp or gzip) and sees 130, 143 or 129.
  if (platform::StopSignal()) {
    std::fflush(stdout);
    platform::EndByStopSignal();
  }
  return status;
}

}  // namespace vlk::cli
