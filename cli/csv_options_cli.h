// The table options of vlk2csv on its command line (CLI11); app/table_options.h
// checks what they were given.
#pragma once

#include "app/table_options.h"

namespace CLI {
class App;
}

namespace vlk::cli {

// Declares the window options (--fmin, --fmax, --from, --to) on app in group, to be parsed into args.
void AddWindowOptions(CLI::App& app, TableArguments& args, const char* group);

// Declares the table options and --json on app, to be parsed into args.
void AddTableOptions(CLI::App& app, TableArguments& args);

}  // namespace vlk::cli
