// vlk2csv: the command-line host of the conversion.
#include "cli/vlk2csv.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  vlk::platform::UseBinaryStandardStreams();
  vlk::platform::Utf8Arguments arguments(argc, argv);
  return vlk::cli::Main(arguments.Count(), arguments.Values());
}
