// The start of a program; the calls to the operating system are in the back
// ends included below.
#include "platform/process.h"

#include "platform/detail/backend.h"

#if defined(_WIN32)
#include "platform/Windows/process.inc"
#else
#include "platform/Unix/process.inc"
#endif

namespace vlk::platform {

ProgramStart::ProgramStart(int& argc, char**& argv, StartOptions options) {
  // Before anything opens a file: a closed descriptor 2 must not become an output.
  EnsureStandardStreams();
  if (options.binaryStandardStreams) detail::UseBinaryStandardStreamsNative();
  m_texts = detail::ArgumentTexts(argc, argv);
  m_values.reserve(m_texts.size() + 1);
  for (std::string& text : m_texts) m_values.push_back(text.data());
  m_values.push_back(nullptr);
  argc = static_cast<int>(m_texts.size());
  argv = m_values.data();
  if (options.catchStopRequests) InstallStopHandlers();
  if (options.windowStopRequests) InstallWindowStopRequests();
}

}  // namespace vlk::platform
