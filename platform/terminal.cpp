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

namespace {

// Which standard streams were closed at the start: bit 0 input, 1 output, 2 error.
unsigned g_closedAtStart = 0;

unsigned Bit(StandardStream stream) noexcept {
  switch (stream) {
    case StandardStream::Input:
      return 1u;
    case StandardStream::Output:
      return 2u;
    case StandardStream::Error:
      break;
  }
  return 4u;
}

}  // namespace

namespace detail {

bool ClosedAtStart(StandardStream stream) noexcept { return (g_closedAtStart & Bit(stream)) != 0; }

}  // namespace detail

void EnsureStandardStreams() noexcept { g_closedAtStart |= detail::EnsureStandardStreamsNative(); }

bool WasClosedAtStart(StandardStream stream) noexcept { return detail::ClosedAtStart(stream); }

std::error_code CloseStandardOutput() noexcept { return detail::CloseStandardOutputNative(); }

}  // namespace vlk::platform
