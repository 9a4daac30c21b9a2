// vlk2png: draws VLK recordings as waterfall images (PNG) from the command line.
#pragma once

namespace vlk::cli::png {

// Exit statuses of vlk2png (an interruption ends the process by its signal).
inline constexpr int kExitRendered = 0;  // every input drawn
inline constexpr int kExitFailed = 1;    // at least one input failed
inline constexpr int kExitUsage = 2;     // the command line was wrong; nothing was done

// Runs vlk2png on the process's standard streams; returns the exit status.
int Main(int argc, char** argv);

}  // namespace vlk::cli::png
