// vlk2png: waterfall images of recordings from the command line.
#include "cli/vlk2png.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  vlk::platform::UseBinaryStandardStreams();
  vlk::platform::Utf8Arguments arguments(argc, argv);
  return vlk::cli::png::Main(arguments.Count(), arguments.Values());
}
