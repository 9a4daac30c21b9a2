// vlk2csv: the command-line host of the conversion.
#include "cli/vlk2csv.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  const vlk::platform::ProgramStart start(argc, argv);
  return vlk::cli::Main(argc, argv);
}
