// The one way every program writes a file (a CSV, the files of a split table,
// an image, an export): an output is checked before the recording is read,
// and nothing a refused or failed run made is left behind.
//
// Every output is refused when it is the input (also through links, the
// names of standard output, /dev/fd/N and /proc/self/fd/N, or standard output
// redirected onto it) or holds a recording. A path naming a stream the
// process was given (standard output or error in any spelling, /dev/fd/N) is
// written through that stream, never opened again; one that was closed at the
// start is refused ("Bad file descriptor"), as "-" then is. Links are followed and kept: the
// file a link names is written, and a dangling link gets its target. A file
// that may not be written is refused ("Permission denied"), one that may keeps
// its permissions and owner. A missing folder, or one that may not be
// written, is named instead of the file.
//
// A table is written in place: created under an exclusive lock, emptied only
// once its header is accepted. An image or a workbook is written whole into a
// temporary file beside its target and renamed over it, so an old file stays
// until the new one is complete. Devices and pipes are written as they are.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "platform/file.h"

namespace vlk {

// How an output is written.
enum class OutputKind {
  Table,  // in place, emptied once the header is accepted
  Whole,  // an image or a workbook: through a temporary file renamed over the target
};

// What a program asks of the policy.
struct OutputRequest {
  OutputKind kind = OutputKind::Table;
  bool dashIsStandardStream = false;                    // "-" names standard output
  std::size_t bufferSize = platform::kDefaultBufferSize;  // of the file's buffer
  bool sync = false;  // Commit() makes sure the bytes reached the disk (platform::FileWriter::SyncOnClose)
};

// True when the file at path exists, is a regular file and starts with the
// header bytes of a version 3 recording (00 00 00 03): no output replaces it.
bool HoldsRecording(const std::string& path);

// True when path is standard output: "-" (when it names the standard streams),
// or any path naming the very file open on it (platform::StreamNamedBy).
bool NamesStandardOutput(const std::string& path, bool dashIsStandardStream);

// An output the policy let through, open for writing.
class Output {
 public:
  Output() noexcept = default;
  Output(Output&&) noexcept = default;
  Output& operator=(Output&&) noexcept = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  // An image not committed is taken back; a table is closed as it stands.
  ~Output() = default;

  // Where the bytes go (for a table, FileWriter::Truncate() empties it once the header is accepted).
  platform::FileWriter& Writer() noexcept;
  // True when the bytes go to the process's standard output.
  bool IsStandardOutput() const noexcept { return m_standardOutput; }
  // True when the file system had no locks, so the file is open without one.
  bool LockUnsupported() const noexcept { return m_file.LockUnsupported(); }
  // True when this is the terminal standard error shows.
  bool IsStandardErrorTerminal() const noexcept { return m_file.IsStandardErrorTerminal(); }

  // Finishes the output: flushes (syncs, when asked) and closes; an image now takes its target's place.
  std::error_code Commit() noexcept;
  // Takes back what this output made: a file or a link's target it created,
  // and a temporary file; an existing file keeps what it held (a table that
  // was already emptied stays so).
  std::error_code Discard() noexcept;

 private:
  friend struct OutputOpener;

  platform::FileWriter m_file;   // a table, a device, standard output; for an image the held target
  std::optional<platform::TempFile> m_image;  // the image being written, until it is kept or discarded
  bool m_standardOutput = false;
  std::string m_target;          // the path as given
  std::string m_createdTarget;   // a dangling link's target this output created
};

// An output the policy refused or could not open.
struct OutputRefusal {
  std::error_code error;  // ConversionErrc::SameFile, OutputIsRecording, or the system's reason
  std::string path;       // what to name: the output, or its folder when that is missing or not writable
};

// Opens path as an output of a run that reads input, after every check of the
// policy; a wait on a FIFO that a stop request ended is refused with
// std::errc::operation_canceled.
std::variant<Output, OutputRefusal> OpenOutput(const std::string& path, const platform::FileReader& input,
                                               const OutputRequest& request);

// Writes the bytes of an output, and only that: the policy commits or discards them.
using OutputWrite = std::function<std::error_code(platform::FileWriter& writer)>;

// Writes output through write, in the manner of LLVM's writeToOutput: write is
// handed the output's writer; then the output is committed (synced when its
// request asked so) when write returned no error and no stop is requested
// (platform::StopRequested), else discarded, so that an image's or a
// workbook's old file stays as it was. Returns write's error,
// std::errc::operation_canceled for a stop, or the commit's error.
std::error_code WriteToOutput(Output& output, const OutputWrite& write);

}  // namespace vlk
