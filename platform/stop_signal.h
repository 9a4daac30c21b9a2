// Stop requests from outside the process: SIGINT, SIGTERM and SIGHUP on POSIX;
// Ctrl-C, Ctrl-Break and closing the console (or logging off) on Windows.
//
// Once a stop is requested, every wait of the file layer, on any thread (a
// read from a pipe or terminal, a write to a full pipe, opening a FIFO), gives up within a
// fraction of a second with std::errc::operation_canceled, so the run can
// close its files and end.
#pragma once


namespace vlk::platform {

// Catches the stop requests from now on; a second request ends the process at
// once, removing the temporary files (TempFile) first. Signals that arrive
// together are one request: within 20 ms of each other, or within half a
// second from one sending process (`timeout` signals the process, then its
// group). Requests the caller's parent had ignored stay ignored.
void InstallStopHandlers() noexcept;

// The signal number of the first stop request (SIGINT 2, SIGTERM 15, SIGHUP 1), 0 while there is none.
int StopSignal() noexcept;

// Ends the process by the request that stopped it, as if it had not been
// caught: the signal itself on POSIX (the shell sees 130, 143 or 129 and ends
// its loops); on Windows the exit status 128 + the signal's number, 130 after
// Ctrl-C, 143 after closing the console. Without a request, exits with 1.
[[noreturn]] void EndByStopSignal() noexcept;

}  // namespace vlk::platform
