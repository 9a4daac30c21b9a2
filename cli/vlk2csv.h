// vlk2csv: converts VLK recordings into CSV from the command line.
#pragma once

namespace vlk::cli {

// Exit statuses of vlk2csv (an interruption exits with 128 + the signal's number).
inline constexpr int kExitConverted = 0;   // every input converted
inline constexpr int kExitFailed = 1;      // at least one input failed
inline constexpr int kExitUsage = 2;       // the command line was wrong; nothing was done

// Runs vlk2csv on the process's standard streams; returns the exit status.
int Main(int argc, char** argv);

}  // namespace vlk::cli
