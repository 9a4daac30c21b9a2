// Stop requests from outside the process: SIGINT and SIGTERM on POSIX, Ctrl-C,
// Ctrl-Break and closing the console on Windows.
#pragma once

namespace vlk::platform {

// Catches the stop requests from now on; a second request ends the process at
// once. Requests the caller's parent had ignored stay ignored.
void InstallStopHandlers() noexcept;

// The signal number of the first stop request (SIGINT 2, SIGTERM 15), 0 while there is none.
int StopSignal() noexcept;

}  // namespace vlk::platform
