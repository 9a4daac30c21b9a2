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

// For a program with windows, instead of InstallStopHandlers(): the file
// layer's waits can be ended from inside the process (RequestStop); SIGTERM
// and SIGHUP (a log-out) end the process as if not caught, except while a run
// goes on (SetRunGoing): then they are a stop request that StopSignal()
// reports, for the window to take as its Cancel before the process ends.
void InstallWindowStopRequests() noexcept;

// Says whether a window's run is writing files now (see InstallWindowStopRequests).
void SetRunGoing(bool going) noexcept;

// Asks the file layer's waits to give up, from inside the process (a window's
// Cancel): as a stop request from outside does, within a second on any
// thread, except that positioned reads of a file go on. Until ClearStopRequest().
void RequestStop() noexcept;

// Takes back RequestStop() once the run it stopped has ended, for the next run;
// a request from outside stays.
void ClearStopRequest() noexcept;

// True while a stop is requested, from outside (StopSignal) or inside (RequestStop).
bool StopRequested() noexcept;

// The signal number of the first stop request (SIGINT 2, SIGTERM 15, SIGHUP 1), 0 while there is none.
int StopSignal() noexcept;

// Ends the process by the request that stopped it, as if it had not been
// caught: the signal itself on POSIX (the shell sees 130, 143 or 129 and ends
// its loops); on Windows the exit status 128 + the signal's number, 130 after
// Ctrl-C, 143 after closing the console. Without a request, exits with 1.
[[noreturn]] void EndByStopSignal() noexcept;

}  // namespace vlk::platform
