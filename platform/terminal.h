// The process's standard streams as a person sees them: whether one is a
// terminal, and text for the person on standard error.
#pragma once

#include <string_view>

namespace vlk::platform {

// The three standard streams.
enum class StandardStream { Input, Output, Error };

// True when the stream is a terminal (a console on Windows).
bool IsTerminal(StandardStream stream) noexcept;

// Writes UTF-8 text to standard error as it is (no line end added); errors are ignored.
void WriteStandardError(std::string_view text) noexcept;

}  // namespace vlk::platform
