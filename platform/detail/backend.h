// The one set of functions a back end of the platform layer implements:
// Unix/*.inc and Windows/*.inc define exactly these, and the portable .cpp
// files reach the operating system only through them. Private to platform/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file.h"
#include "platform/stop_signal.h"
#include "platform/terminal.h"
#include "platform/text.h"

namespace vlk::platform::detail {

// --- Given to the back ends by the portable half (file.cpp) -----------------

// Asks the fault hook, if any, what to make of the next call.
std::optional<IoFault> AskHook(IoCall call, std::size_t size) noexcept;
// A wait given up because a stop was requested.
std::error_code Canceled() noexcept;
// True when a lock's errno value says the file system has no locks at all.
bool MeansNoLocks(int err) noexcept;

// --- Files (file.inc) -------------------------------------------------------

// How a file is opened by path.
enum class OpenMode {
  Read,       // an existing file, shared lock
  ReadUnlocked,  // an existing file, no lock: writers may go on
  Write,      // an existing or a new file, exclusive lock
  CreateNew,  // a new, hidden file only, exclusive lock; a second stop request may remove it
};

// What opening a file by path gave.
struct OpenedNative {
  NativeHandle handle{};
  bool created = false;          // nothing was at the path before
  bool lockUnsupported = false;  // opened without a lock: the file system has none
};

// Opens path with the lock of mode (FileErrc::InUse when another holds it).
OpenedNative OpenNative(const std::string& path, OpenMode mode, std::error_code& ec) noexcept;
// Standard output (output) or standard input, borrowed.
NativeHandle StandardNative(bool output) noexcept;
// Closes an owned handle.
std::error_code CloseNative(NativeHandle handle) noexcept;
// True for a regular file on disk.
bool QueryRegular(NativeHandle handle) noexcept;
// Size of a regular file; empty for anything else.
std::optional<std::uint64_t> QuerySize(NativeHandle handle) noexcept;
// Lets a pipe hold at least bytes where the system allows it; anything else is left alone.
void WidenPipe(NativeHandle handle, std::size_t bytes) noexcept;
// The read position of a regular file; 0 for anything else.
std::uint64_t QueryPosition(NativeHandle handle) noexcept;
// True when both handles are the same file.
bool SameFileNative(NativeHandle a, NativeHandle b) noexcept;
// True when path (links followed) is the file of handle.
bool SameFileAsPath(NativeHandle handle, const std::string& path) noexcept;
// The stream of StreamNamedBy(): a handle this process was given at its start
// that path names; closed is set when path names a standard stream that was
// closed then (the null device stands in for it).
std::optional<NativeHandle> StreamNamedByNative(const std::string& path, bool& closed) noexcept;
// Makes what was written to the file reach the disk.
std::error_code SyncNative(NativeHandle handle) noexcept;
// Makes the names in the folder of path (a rename into it) reach the disk; nothing where that is not needed.
std::error_code SyncFolderNative(const std::string& path) noexcept;
// Empties the file and puts its position at 0.
std::error_code TruncateNative(NativeHandle handle) noexcept;
// Reads at offset without moving the read position.
std::size_t ReadAtNative(NativeHandle handle, std::uint64_t offset, char* data, std::size_t size,
                         std::error_code& ec) noexcept;
// Reads up to size bytes; 0 at the end. Gives up its wait once a stop is requested.
std::size_t ReadNative(NativeHandle handle, char* data, std::size_t size, std::error_code& ec) noexcept;
// Writes all size bytes, counting in written those the system took. Once a
// stop is requested a reader is waited for a second at most (POSIX: a line in
// flight reaches a reader that still reads), then the write gives up.
std::error_code WriteNative(NativeHandle handle, const char* data, std::size_t size, std::size_t& written) noexcept;
// Removes the file of handle, opened at path, unless path now names another file.
std::error_code RemoveNative(NativeHandle handle, const std::string& path) noexcept;
// True when handle is the terminal standard error shows.
bool SameTerminalAsStandardError(NativeHandle handle) noexcept;
// Reads the first size bytes of a regular file without a lock and without waiting.
std::optional<std::size_t> ReadStartNative(const std::string& path, char* data, std::size_t size) noexcept;
// The identity key of FileIdentity(), given the path's resolved absolute form.
std::string IdentityKey(const std::string& path, const std::string& resolved);
// Size of the regular file at path.
std::optional<std::uint64_t> PathSize(const std::string& path) noexcept;
// Where the last component of path starts (after its last separator).
std::size_t FileNameStart(const std::string& path) noexcept;
// The path a chain of symbolic links ends at (path itself when it is none),
// whether or not that file exists.
std::string FinalPathNative(const std::string& path, std::error_code& ec);
// Whether a file may be put in place of path: fine when nothing is there, an
// error when it is a folder, another kind of file or one we may not write.
std::error_code CheckReplaceableNative(const std::string& path) noexcept;
// Gives the file of handle the permissions (and, where allowed, owner) of target, if it exists.
std::error_code AdoptAttributesNative(NativeHandle handle, const std::string& target) noexcept;
// Renames from to to, atomically replacing what is there.
std::error_code ReplaceNative(const std::string& from, const std::string& to) noexcept;
// Removes the file at path.
std::error_code RemovePathNative(const std::string& path) noexcept;

// --- Standard streams (terminal.inc) ----------------------------------------

// True when the stream was closed when the program started (terminal.cpp).
bool ClosedAtStart(StandardStream stream) noexcept;

bool IsTerminalNative(StandardStream stream) noexcept;
void WriteStandardErrorNative(std::string_view text) noexcept;
// Returns which were closed: bit 0 standard input, 1 output, 2 error.
unsigned EnsureStandardStreamsNative() noexcept;
std::error_code CloseStandardOutputNative() noexcept;

// --- Stop requests (stop_signal.inc) ----------------------------------------

void InstallStopHandlersNative() noexcept;
int StopSignalNative() noexcept;
void InstallWindowStopRequestsNative() noexcept;
void SetRunGoingNative(bool going) noexcept;
void RequestStopNative() noexcept;
void ClearStopRequestNative() noexcept;
// True while RequestStop() holds.
bool InProcessStopNative() noexcept;
// Counts the stops requested from inside the process, so that a wait can tell a new one from the last.
unsigned StopGeneration() noexcept;
[[noreturn]] void EndByStopSignalNative() noexcept;
// What a wait of the file layer watches besides its file: the read end of a
// pipe that turns readable with the first stop request on POSIX, an event on
// Windows; no handle before InstallStopHandlers().
NativeHandle StopWakeHandle() noexcept;
// Marks the calling thread, from now until the matching LeaveStopWait(), as
// one whose read, write or open a stop request interrupts (a signal on POSIX,
// CancelSynchronousIo on Windows), whichever thread it is. Returns a slot for
// LeaveStopWait(), -1 when every slot is taken (the call is then not woken).
int EnterStopWait() noexcept;
// Ends what EnterStopWait() began (the slot may be -1).
void LeaveStopWait(int slot) noexcept;
// EnterStopWait() for the life of a scope.
class StopWaitScope {
 public:
  StopWaitScope() noexcept : m_slot(EnterStopWait()) {}
  ~StopWaitScope() { LeaveStopWait(m_slot); }
  StopWaitScope(const StopWaitScope&) = delete;
  StopWaitScope& operator=(const StopWaitScope&) = delete;

 private:
  int m_slot;
};
// Registers a file that a second stop request removes before it ends the
// process; returns its slot, or -1 when the path cannot be registered.
int RegisterTempPath(const std::string& path) noexcept;
// Lets the file of a slot be (the slot may be -1).
void UnregisterTempPath(int slot) noexcept;

// --- Program start (process.inc) --------------------------------------------

// The command-line arguments as UTF-8 texts.
std::vector<std::string> ArgumentTexts(int argc, char** argv);
// Makes the standard streams carry bytes as they are (StartOptions::binaryStandardStreams).
void UseBinaryStandardStreamsNative() noexcept;

}  // namespace vlk::platform::detail
