// The process's standard streams as a person sees them: whether one is a
// terminal, and text for the person on standard error.
#pragma once

#include <string_view>
#include <system_error>

namespace vlk::platform {

// The three standard streams.
enum class StandardStream { Input, Output, Error };

// True when the stream is a terminal (a console on Windows).
bool IsTerminal(StandardStream stream) noexcept;

// Writes UTF-8 text to standard error as it is (no line end added); errors are
// ignored, and once a stop is requested a stalled standard error is given up.
void WriteStandardError(std::string_view text) noexcept;

// Opens the null device on each standard stream that is closed, so that no
// file opened later takes its place and receives text meant for a person.
void EnsureStandardStreams() noexcept;

// True when the stream was closed before EnsureStandardStreams() put the null
// device in its place: nothing written to it reaches anyone.
bool WasClosedAtStart(StandardStream stream) noexcept;

// Closes standard output and reports what the close says (a late write error
// of the file system); the null device takes its place.
std::error_code CloseStandardOutput() noexcept;

}  // namespace vlk::platform
