// The start of a program, the same on every platform: one object at the top of
// main() sets up its arguments, standard streams and stop requests.
#pragma once

#include <string>
#include <vector>

namespace vlk::platform {

// What a program wants of its start.
struct StartOptions {
  // Standard streams carry bytes as they are: no line-end translation (Windows
  // text mode), a console that shows UTF-8 text as such and understands the
  // terminal controls of the progress line. For programs run from a console.
  bool binaryStandardStreams = true;
  // Stop requests are caught (InstallStopHandlers, stop_signal.h).
  bool catchStopRequests = true;
  // Instead, stop requests for a program with windows (InstallWindowStopRequests).
  bool windowStopRequests = false;
};

// Sets up a program at the start of main(): opens the null device on each
// closed standard stream (so that no file opened later takes its place),
// makes argc and argv the command line in UTF-8 (on Windows read from the
// wide command line, so any path survives whatever the code page), and does
// what options ask.
class ProgramStart {
 public:
  // Replaces argc and argv by the UTF-8 arguments, valid while this object lives.
  ProgramStart(int& argc, char**& argv, StartOptions options = {});
  ProgramStart(const ProgramStart&) = delete;
  ProgramStart& operator=(const ProgramStart&) = delete;

 private:
  std::vector<std::string> m_texts;
  std::vector<char*> m_values;
};

}  // namespace vlk::platform
