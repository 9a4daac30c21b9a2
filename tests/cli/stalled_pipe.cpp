// Runs a program on the console with one standard stream on a pipe between
// Windows programs that never moves, for cli.console_under_wine:
//   stalled_pipe input|output PROGRAM [ARGS...]
// Exits with the program's status, or 99 when it was still there after 60 s.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/process.h"

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[1], "input") != 0 && std::strcmp(argv[1], "output") != 0)) {
    std::fputs("usage: stalled_pipe input|output PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
  const std::vector<std::string> args(argv + 3, argv + argc);
  const int status = vlk::test::RunOnStalledPipe(argv[2], args, std::strcmp(argv[1], "input") == 0, 60000);
  if (status < 0) {
    std::fprintf(stderr, "stalled_pipe: %s did not end\n", argv[2]);
    return 99;
  }
  return status;
}
