// The start of a command-line program; the calls to the operating system are
// in the back ends included below.
#include "platform/process.h"

#include "platform/detail/backend.h"

#if defined(_WIN32)
#include "platform/Windows/process.inc"
#else
#include "platform/Unix/process.inc"
#endif

namespace vlk::platform {

Utf8Arguments::Utf8Arguments(int argc, char** argv) : m_texts(detail::ArgumentTexts(argc, argv)) {
  m_values.reserve(m_texts.size() + 1);
  for (std::string& text : m_texts) m_values.push_back(text.data());
  m_values.push_back(nullptr);
}

void UseBinaryStandardStreams() noexcept { detail::UseBinaryStandardStreamsNative(); }

}  // namespace vlk::platform
