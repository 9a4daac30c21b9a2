// A program stuck in writing a temporary file, for the tests of what a second
// stop request leaves behind: vlk_temp_file_writer TARGET creates a TempFile
// beside TARGET, prints its path on a line of its own, then writes to it for
// at most a minute; it says "stopping" on the next line when the first stop
// request comes, and pays it no further heed.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/file.h"
#include "platform/process.h"
#include "platform/stop_signal.h"

int main(int argc, char** argv) {
  const vlk::platform::ProgramStart start(argc, argv);
  if (argc != 2) return 2;
  std::error_code ec;
  vlk::platform::TempFile temp = vlk::platform::TempFile::CreateBeside(argv[1], ec);
  if (ec) {
    std::fprintf(stderr, "%s\n", ec.message().c_str());
    return 1;
  }
  std::printf("%s\n", temp.Path().c_str());
  std::fflush(stdout);
  const std::string chunk(4096, 'x');
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  bool told = false;
  while (std::chrono::steady_clock::now() < end) {
    if (!told && vlk::platform::StopSignal() != 0) {
      std::printf("stopping\n");
      std::fflush(stdout);
      told = true;
    }
    if (const std::error_code writeError = temp.Writer().Write(chunk.data(), chunk.size())) {
      std::fprintf(stderr, "%s\n", writeError.message().c_str());
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}
