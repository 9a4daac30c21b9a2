#include "cli/csv_options_cli.h"

#include <CLI/CLI.hpp>

namespace vlk::cli {

void AddWindowOptions(CLI::App& app, TableArguments& args, const char* group) {
  app.add_option("--fmin", args.fmin, "Keep the bins at or above this frequency (Hz; k, M, G allowed: 2.4G)")
      ->type_name("F")->group(group);
  app.add_option("--fmax", args.fmax, "Keep the bins at or below this frequency")->type_name("F")->group(group);
  app.add_option("--from", args.from, "Keep the sweeps at or after this UTC time (2010-01-01T00:00:10Z, or seconds since the epoch)")
      ->type_name("T")->group(group);
  app.add_option("--to", args.to, "Keep the sweeps before this UTC time")->type_name("T")->group(group);
}

void AddTableOptions(CLI::App& app, TableArguments& args) {
  const char* group = "Table options (the default is the plain table)";
  app.add_option("--time", args.time, "Time columns: raw (seconds, microseconds), iso (2010-01-01T00:00:00.000000Z) or sheet (2010-01-01 00:00:00.000000)")
      ->type_name("raw|iso|sheet")->group(group);
  AddWindowOptions(app, args, group);
  app.add_option("--every", args.every, "One line per N kept sweeps, at the time of the first")->type_name("N")->group(group);
  app.add_option("--reduce", args.reduce, "How --every combines amplitudes: max (default), min, or mean of the linear power")
      ->type_name("max|min|mean")->group(group);
  app.add_option("--layout", args.layout, "wide (a column per bin, default) or long (a line per sweep and bin)")
      ->type_name("wide|long")->group(group);
  app.add_option("--split-rows", args.splitRows, "Write NAME-001.csv, NAME-002.csv, ... of at most N data lines each")
      ->type_name("N")->group(group);
  app.add_flag("--spreadsheet", args.spreadsheet,
               "Files that fit Excel and Calc: --split-rows 1048575, and parts NAME-b1-..., NAME-b2-... of at most 16382 bins")
      ->group(group);
  app.add_flag("--json", args.json, "With --info: one JSON object per recording and line");
}

}  // namespace vlk::cli
