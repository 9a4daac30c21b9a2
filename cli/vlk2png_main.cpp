// vlk2png: waterfall images of recordings from the command line.
#include "cli/vlk2png.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  const vlk::platform::ProgramStart start(argc, argv);
  return vlk::cli::png::Main(argc, argv);
}
