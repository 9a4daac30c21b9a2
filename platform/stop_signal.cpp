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

void InstallWindowStopRequests() noexcept { detail::InstallWindowStopRequestsNative(); }

void SetRunGoing(bool going) noexcept { detail::SetRunGoingNative(going); }

void RequestStop() noexcept { detail::RequestStopNative(); }

void ClearStopRequest() noexcept { detail::ClearStopRequestNative(); }

bool StopRequested() noexcept { return detail::StopSignalNative() != 0 || detail::InProcessStopNative(); }

int StopSignal() noexcept { return detail::StopSignalNative(); }

void EndByStopSignal() noexcept { detail::EndByStopSignalNative(); }

}  // namespace vlk::platform
