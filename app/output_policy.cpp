#include "app/output_policy.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "conversion/conversion_error.h"
#include "platform/stop_signal.h"
#include "platform/terminal.h"
#include "platform/text.h"

namespace vlk {
namespace {

namespace fs = std::filesystem;

using platform::PathFromUtf8;
using platform::Utf8FromPath;

bool IsLink(const fs::path& path) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec));
}

// The file the path ends at, links followed; empty when nothing is there.
std::optional<fs::file_status> FinalStatus(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return std::nullopt;
  return status;
}

// The path of the file a link ends at, whether it exists or not.
std::string LinkTarget(const fs::path& path) {
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(path, ec);
  return ec ? std::string() : Utf8FromPath(target);
}

// The folder a new file at path goes into (a link's: where its target goes), as a person names it.
std::string FolderOf(const std::string& path) {
  fs::path file = PathFromUtf8(path);
  if (IsLink(file)) {
    if (const std::string target = LinkTarget(file); !target.empty()) file = PathFromUtf8(target);
  }
  const fs::path folder = file.parent_path();
  return folder.empty() ? std::string(".") : Utf8FromPath(folder);
}

OutputRefusal Refuse(std::error_code error, std::string path) { return {error, std::move(path)}; }

}  // namespace

// Builds the outputs; a friend of Output.
struct OutputOpener {
  static std::variant<Output, OutputRefusal> Open(const std::string& path, const platform::FileReader& input,
                                                  const OutputRequest& request);
};

bool HoldsRecording(const std::string& path) {
  static constexpr char kVersion3[] = {0, 0, 0, 3};
  const std::optional<std::string> start = platform::ReadFileStart(path, sizeof kVersion3);
  return start && *start == std::string_view(kVersion3, sizeof kVersion3);
}

bool NamesStandardOutput(const std::string& path, bool dashIsStandardStream) {
  if (path == "-") return dashIsStandardStream;
  std::error_code ec;
  const std::optional<platform::NativeHandle> stream = platform::StreamNamedBy(path, ec);
  return stream && *stream == platform::StandardOutputHandle();
}

platform::FileWriter& Output::Writer() noexcept { return m_image ? m_image->Writer() : m_file; }

std::error_code Output::Commit() noexcept {
  if (!m_image) return m_file.Close();
  // The lock on the old image is let go only once the new one has its place,
  // where the platform lets a held file be replaced; elsewhere just before.
  std::error_code closed;
  if (!platform::CanReplaceOpenFile()) closed = m_file.Close();
  const std::error_code ec = m_image->Keep(m_target);
  m_image.reset();
  if (platform::CanReplaceOpenFile()) closed = m_file.Close();
  return ec ? ec : closed;
}

std::error_code Output::Discard() noexcept {
  std::error_code ec;
  if (m_image) ec = m_image->Discard();
  m_image.reset();
  // A dangling link's target is not the file the writer was opened by: removed
  // by its own name while the lock is still held, and only if it is still ours.
  if (!m_createdTarget.empty() && m_file.IsSameFile(m_createdTarget)) {
    std::error_code removed;
    fs::remove(PathFromUtf8(m_createdTarget), removed);
    if (!ec) ec = removed;
  }
  m_createdTarget.clear();
  const std::error_code discarded = m_file.Discard();
  return ec ? ec : discarded;
}

std::variant<Output, OutputRefusal> OutputOpener::Open(const std::string& path, const platform::FileReader& input,
                                                       const OutputRequest& request) {
  if (path.empty()) return Refuse(std::make_error_code(std::errc::invalid_argument), path);
  Output output;
  output.m_target = path;
  // A stream the process was given, named by any spelling, is written as the
  // shell opened it: opened again by name, an appended log would be emptied.
  bool isStream = false;
  platform::NativeHandle stream{};
  if (path == "-") {
    if (request.dashIsStandardStream) {
      if (platform::WasClosedAtStart(platform::StandardStream::Output)) {
        return Refuse(std::make_error_code(std::errc::bad_file_descriptor), path);
      }
      isStream = true;
      stream = platform::StandardOutputHandle();
    }
  } else {
    std::error_code ec;
    const std::optional<platform::NativeHandle> named = platform::StreamNamedBy(path, ec);
    if (ec) return Refuse(ec, path);
    if (named) {
      isStream = true;
      stream = *named;
    }
  }
  if (isStream) {
    output.m_file = platform::FileWriter::Stream(stream, request.bufferSize);
    output.m_file.SyncOnClose(request.sync);
    output.m_standardOutput = stream == platform::StandardOutputHandle();
    if (output.m_file.IsSameFile(input)) return Refuse(ConversionErrc::SameFile, path);  // redirected onto it
    return output;
  }
  // Checked before anything is opened: creating the output must not touch the recording.
  if (input.IsSameFile(path)) return Refuse(ConversionErrc::SameFile, path);
  if (HoldsRecording(path)) return Refuse(ConversionErrc::OutputIsRecording, path);

  const fs::path file = PathFromUtf8(path);
  const std::optional<fs::file_status> existing = FinalStatus(file);
  // Whatever cannot be made where nothing is yet is the folder's doing.
  const auto failure = [&](std::error_code ec) {
    return Refuse(ec, existing || ec == std::errc::operation_canceled ? path : FolderOf(path));
  };
  const bool wholeImage = request.kind == OutputKind::Whole && (!existing || fs::is_regular_file(*existing));
  std::error_code ec;
  if (!wholeImage || existing) {
    // A table is written here; an existing image is held locked, and one that
    // may not be written is refused as a table is, though a rename could replace it.
    output.m_file = platform::FileWriter::Create(path, ec, wholeImage ? 1 : request.bufferSize);
    if (ec) return failure(ec);
    output.m_file.SyncOnClose(request.sync && !wholeImage);
    if (output.m_file.IsSameFile(input)) {
      (void)output.Discard();
      return Refuse(ConversionErrc::SameFile, path);
    }
    if (!existing && IsLink(file)) output.m_createdTarget = LinkTarget(file);
  }
  if (wholeImage) {
    // Made beside the target before anything is drawn, so a folder that takes no file fails at once.
    platform::TempFile image = platform::TempFile::CreateBeside(path, ec, request.bufferSize);
    if (ec) {
      (void)output.Discard();
      return Refuse(ec, FolderOf(path));
    }
    image.Writer().SyncOnClose(request.sync);
    output.m_image.emplace(std::move(image));
  }
  return output;
}

std::variant<Output, OutputRefusal> OpenOutput(const std::string& path, const platform::FileReader& input,
                                               const OutputRequest& request) {
  return OutputOpener::Open(path, input, request);
}

std::error_code WriteToOutput(Output& output, const OutputWrite& write) {
  std::error_code ec = write(output.Writer());
  // A stop asked while the bytes were made leaves the old file: nothing is said to be written.
  if (!ec && platform::StopRequested()) ec = std::make_error_code(std::errc::operation_canceled);
  if (!ec) ec = output.Commit();
  if (ec) (void)output.Discard();
  return ec;
}

}  // namespace vlk
