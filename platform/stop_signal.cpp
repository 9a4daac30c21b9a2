// Stop requests; the calls to the operating system are in the back ends
// included below.
#include "platform/stop_signal.h"

#include "platform/detail/backend.h"

#if defined(_WIN32)
#include "platform/Windows/stop_signal.inc"
#else
#include "platform/Unix/stop_signal.inc"
#endif

namespace vlk::platform {

void InstallStopHandlers() noexcept { detail::InstallStopHandlersNative(); }

int StopSignal() noexcept { return detail::StopSignalNative(); }

void EndByStopSignal() noexcept { detail::EndByStopSignalNative(); }

}  // namespace vlk::platform
