// The start of a command-line program, the same on every platform: its
// arguments as UTF-8 and its standard streams carrying bytes unchanged.
#pragma once

#include <string>
#include <vector>

namespace vlk::platform {

// The command-line arguments in UTF-8, in the argc/argv form main() receives:
// on Windows read from the wide command line (so any path survives whatever
// the code page), elsewhere the arguments as given.
class Utf8Arguments {
 public:
  // Takes the arguments of main().
  Utf8Arguments(int argc, char** argv);
  Utf8Arguments(const Utf8Arguments&) = delete;
  Utf8Arguments& operator=(const Utf8Arguments&) = delete;

  // The number of arguments, the program's name included.
  int Count() const noexcept { return static_cast<int>(m_texts.size()); }
  // The arguments, followed by a null pointer; valid while this object lives.
  char** Values() noexcept { return m_values.data(); }

 private:
  std::vector<std::string> m_texts;
  std::vector<char*> m_values;
};

// Makes the standard streams carry bytes as they are: no line-end translation
// (Windows text mode), a console that shows UTF-8 text as such, and a console
// that understands the terminal controls of the progress line.
void UseBinaryStandardStreams() noexcept;

}  // namespace vlk::platform
