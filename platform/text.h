// Text at the boundary of the operating system: UTF-8, the programs' own
// encoding, to and from UTF-16 (the wide Win32 calls, Qt) and file-system
// paths, the same on every platform.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vlk::platform {

// The UTF-16 form of UTF-8 text; each malformed byte becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view utf8);
// The UTF-8 form of UTF-16 text; each unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view utf16);

#if defined(_WIN32)
// The UTF-16 form of UTF-8 text for the wide Win32 calls.
std::wstring WideFromUtf8(std::string_view utf8);
// The UTF-8 form of a wide Win32 text.
std::string Utf8FromWide(std::wstring_view wide);
#endif

// The path a UTF-8 text names; never read in the ANSI code page, as a narrow
// std::filesystem::path would be on Windows.
std::filesystem::path PathFromUtf8(std::string_view utf8);
// The UTF-8 text of a path.
std::string Utf8FromPath(const std::filesystem::path& path);

// text as one word of a POSIX shell's command line: as it is when every character is one no
// shell reads specially, else between single quotes (a quote inside as '\'').
std::string PosixShellWord(std::string_view text);
// text as one argument of a program's command line typed into Windows' cmd.exe (split by the
// C runtime's rules): as it is when safe, else between double quotes, where cmd reads no
// & | < > ^ ( ); each % and " stand outside them, so that no %NAME% is expanded.
std::string CmdWord(std::string_view text);
// text as one word of the command line of the platform's shell: CmdWord on Windows, else PosixShellWord.
std::string ShellWord(std::string_view text);

}  // namespace vlk::platform
