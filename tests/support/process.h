// Runs the command-line programs as a user would, for the tests: arguments,
// standard input, and what comes back on standard output and error.
#pragma once

#if !defined(_WIN32)
#include <sys/types.h>
#endif

#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vlk::test {

// What a finished program left behind.
struct Outcome {
  int status = -1;  // exit status, or 128 + the signal that ended it
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs program to its end, feeding input on standard input and collecting both
// outputs. On Windows a program named without a folder is the one beside the
// running test program (the build puts them all in bin/).
Outcome Run(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
            const std::string& input = {});

#if defined(_WIN32)
// Runs program with args, sharing this program's console, with its standard
// input (stalledInput) or output on a pipe nobody writes or reads and the
// other streams this program's own; a Ctrl-C on the console does not stop
// this program. Returns the exit status, or -1 when the program is still
// there after limitMs (it is then ended: a guard against a hang, not a timing).
int RunOnStalledPipe(const std::string& program, const std::vector<std::string>& args, bool stalledInput,
                     int limitMs);
#else
// For Spawn: leave this standard stream closed in the program.
inline constexpr int kClosedStream = -2;

// Starts program with args in cwd on the given descriptors (-1: /dev/null).
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
            int in, int out, int err);

// Waits for the program; its exit status, or 128 + the signal that ended it.
int Wait(pid_t pid);

// Waits at most limitMs for the program to end; its raw waitpid() status, or
// nothing when it is still running then (a guard against a hang, not a timing).
std::optional<int> WaitRaw(pid_t pid, int limitMs);

// Writes all of data to fd; false once the reader is gone (or on another error).
bool WriteAll(int fd, const void* data, std::size_t size);

// Reads fd to its end (or until it fails, as a pty master does when the child goes).
std::string ReadAll(int fd);
#endif

}  // namespace vlk::test
