// A table written into numbered files: at most a given number of data lines
// each (NAME-001.csv, NAME-002.csv, ...), and one series of files per column
// part (NAME-b1-001.csv, NAME-b2-001.csv, ...). Every file starts with the
// table's heading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "app/output_policy.h"
#include "conversion/csv_table.h"
#include "platform/file.h"

namespace vlk {

// The name of one file of a split table: NAME-b<part>-<number> with the
// extension of outputPath (".csv" when it has none). A part of 0 (a table not
// cut by columns) or a number of 0 (rows not split) leaves its tag out.
std::string SplitFileName(const std::string& outputPath, std::size_t part, std::uint64_t number);

// The kinds of file a table is split into.
struct SplitShape {
  bool rows = false;     // numbered files of at most so many data lines
  bool columns = false;  // column parts (a table of a single part takes no part tag)
};

// True when path is a name SplitFileName could give for outputPath in a table
// of that shape (for columns alone, a single part keeps outputPath's own name).
bool IsSplitFileName(const std::string& path, const std::string& outputPath, SplitShape shape);

// A file a split run wrote.
struct WrittenFile {
  std::string path;         // as SplitFileName made it
  std::uint64_t lines = 0;  // the heading included
};

// The files of a table cut by rows and columns, written through the file layer.
class SplitFileOutput final : public TableSink {
 public:
  // Writes the table named outputPath in files of at most rowsPerFile data
  // lines (0: one file per part), each opened through the output policy;
  // noLock hears of each file its file system let go unlocked; sync: each
  // file is synced to the disk before it is closed.
  SplitFileOutput(std::string outputPath, std::uint64_t rowsPerFile, const platform::FileReader& input,
                  std::size_t bufferSize = platform::kDefaultBufferSize,
                  std::function<void(const std::string&)> noLock = {}, bool sync = false);
  SplitFileOutput(const SplitFileOutput&) = delete;
  SplitFileOutput& operator=(const SplitFileOutput&) = delete;

  // Creates the first file of each part.
  std::error_code Start(std::size_t parts) override;
  // Writes into the part's current file, starting the next one after rowsPerFile lines.
  std::error_code Write(std::size_t part, const char* data, std::size_t size) override;
  // Closes every file.
  std::error_code Finish() override;
  // Opening the next file may tell the host of a missing lock: on the run's own thread only.
  bool WritesMayRunBehind() const noexcept override { return false; }

  // Calls visit with each file written so far, part by part, each in order
  // (worked out from the counts: memory does not grow with the files).
  void ForEachFile(const std::function<void(const WrittenFile&)>& visit) const;
  // The file the last failure concerns (empty before any).
  const std::string& FailedPath() const noexcept { return m_failedPath; }
  // Files with the names that would follow those written, left by an earlier run.
  std::vector<std::string> LeftOverFiles() const;

 private:
  struct Part {
    std::string heading;      // the heading line with its CR LF, once it is complete
    bool headingDone = false;
    bool inLine = false;      // a data line has begun and not yet ended
    std::uint64_t lines = 0;  // data lines begun in the current file
    std::uint64_t number = 0;  // number of the current file
    Output file;
    std::string path;          // of the current file
  };

  std::error_code OpenNext(std::size_t index);
  std::error_code WriteTo(Part& part, const char* data, std::size_t size);
  std::string NameOf(std::size_t index, std::uint64_t number) const;

  std::string m_outputPath;
  std::uint64_t m_rowsPerFile;
  const platform::FileReader& m_input;
  std::size_t m_bufferSize;
  std::function<void(const std::string&)> m_noLock;
  bool m_sync;
  std::vector<Part> m_parts;
  std::string m_failedPath;
};

}  // namespace vlk
