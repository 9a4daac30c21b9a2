// vlk2csv: the command-line host of the conversion.
#include "cli/vlk2csv.h"

int main(int argc, char** argv) { return vlk::cli::Main(argc, argv); }
