// What the test suites share: small VLK recordings built in memory, a host that
// records what a run reports, and temporary files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/converter.h"
#include "conversion/csv_options.h"
#include "conversion/recording_format.h"
#include "tools/vlkgen/generator.h"
#include "tools/vlkgen/samples.h"

namespace vlk::test {

// The one builder of sample recordings, and the worked example.
using gen::RecordingBuilder;
using gen::WorkedHeader;
using gen::WorkedRecording;

// Options of a synthetic recording of bins × sweeps, cut by cut bytes; the rest as vlkgen's defaults.
// The default table options with change made to them, so that a case of a
// table of options reads as one line.
CsvOptions CsvOptionsWith(void (*change)(CsvOptions&));

gen::GeneratorOptions GeneratorOptionsFor(std::uint32_t bins, std::uint64_t sweeps, std::uint64_t cut = 0);

// The CSV of the worked example.
inline constexpr char kWorkedCsv[] =
    "Secnds since EPOCH,Microseconds,2400000000,2400500000,2401000000\r\n"
    "1262304000,123456,-110,-100,-84.5\r\n"
    "1262304001,999999,-109.9000,-109.8000,-109.7000\r\n";

// A host that keeps every log text and alert.
class RecordingHost : public ConversionHost {
 public:
  void AppendLog(const std::string& text) override { log.push_back(text); }
  void Alert(const std::string& text) override { alerts.push_back(text); }

  std::vector<std::string> log;     // the log texts, in order
  std::vector<std::string> alerts;  // the alerts, in order
};

// The device that swallows everything written to it.
#if defined(_WIN32)
inline constexpr char kNullDevice[] = "NUL";
#else
inline constexpr char kNullDevice[] = "/dev/null";
#endif

// A file on which every write fails because the disk is full: /dev/full; on
// Windows one on the full drive that tools/test-windows.sh lends Wine (named
// by VLK_FULL_DRIVE), named after the running test; none where there is no such thing.
std::optional<std::string> FullDiskFile();

// A path given in UTF-8 (on Windows a plain string would be read in the code page).
std::filesystem::path Utf8Path(const std::string& path);

// Replaces the content of a file.
void WriteFile(const std::string& path, const std::string& content);
// The whole content of a file; empty if it cannot be read.
std::string ReadFile(const std::string& path);
// True when path names an existing file.
bool Exists(const std::string& path);

// A fresh temporary directory, removed with all it holds when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The directory itself.
  const std::string& Path() const noexcept { return m_path; }
  // The path of name inside the directory.
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

}  // namespace vlk::test
