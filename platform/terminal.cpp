// Standard streams; the calls to the operating system are in the back ends
// included below.
#include "platform/terminal.h"

#include "platform/detail/backend.h"

#if defined(_WIN32)
#include "platform/Windows/terminal.inc"
#else
#include "platform/Unix/terminal.inc"
#endif

namespace vlk::platform {

bool IsTerminal(StandardStream stream) noexcept { return detail::IsTerminalNative(stream); }

void WriteStandardError(std::string_view text) noexcept { detail::WriteStandardErrorNative(text); }

void EnsureStandardStreams() noexcept { detail::EnsureStandardStreamsNative(); }

std::error_code CloseStandardOutput() noexcept { return detail::CloseStandardOutputNative(); }

}  // namespace vlk::platform
