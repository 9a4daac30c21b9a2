// The process runner on Windows: CreateProcessW with pipes for the three
// standard streams, a thread per stream so that no pipe fills up and stalls.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/support/process.h"

namespace vlk::test {
namespace {

std::wstring Wide(const std::string& utf8) { return std::filesystem::path(Utf8Path(utf8)).wstring(); }

// One argument as the C runtime's command-line parser (and CommandLineToArgvW) reads it back.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes double only before a quote, which is escaped itself.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L'"';
}

// The folder of the running test program.
std::filesystem::path OwnFolder() {
  std::wstring name(32768, L'\0');
  const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
  name.resize(n);
  return std::filesystem::path(name).parent_path();
}

// A pipe whose one end the child inherits.
struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

Pipe MakePipe(bool childReads) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Pipe p;
  if (!::CreatePipe(&p.read, &p.write, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
  ::SetHandleInformation(childReads ? p.write : p.read, HANDLE_FLAG_INHERIT, 0);
  return p;
}

void Drain(HANDLE from, std::string& into) {
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) into.append(buffer, got);
}

// The command line of program with args.
std::wstring CommandLine(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::wstring commandLine = Quoted(program.wstring());
  for (const std::string& arg : args) commandLine += L" " + Quoted(Wide(arg));
  return commandLine;
}

// A copy of one of this program's standard handles that a child inherits.
HANDLE Inheritable(DWORD which) {
  HANDLE copy = nullptr;
  ::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(which), ::GetCurrentProcess(), &copy, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
  return copy;
}

}  // namespace

int RunOnStalledPipe(const std::string& program, const std::vector<std::string>& args, bool stalledInput,
                     int limitMs) {
  // The stop request is for the program: this one stays to report on it.
  ::SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE);
  std::filesystem::path path = Utf8Path(program);
  if (!path.has_parent_path()) path = OwnFolder() / path;
  std::wstring commandLine = CommandLine(path, args);
  const Pipe stalled = MakePipe(stalledInput);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = stalledInput ? stalled.read : Inheritable(STD_INPUT_HANDLE);
  startup.hStdOutput = stalledInput ? Inheritable(STD_OUTPUT_HANDLE) : stalled.write;
  startup.hStdError = Inheritable(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(path.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
  // Our own ends stay open, unused, until the program has ended.
  ::CloseHandle(stalledInput ? stalled.read : stalled.write);
  ::CloseHandle(stalledInput ? startup.hStdOutput : startup.hStdInput);
  ::CloseHandle(startup.hStdError);
  if (!started) return -1;
  int status = -1;
  if (::WaitForSingleObject(process.hProcess, static_cast<DWORD>(limitMs)) == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    status = static_cast<int>(code);
  } else {
    ::TerminateProcess(process.hProcess, 99);
    ::WaitForSingleObject(process.hProcess, INFINITE);
  }
  ::CloseHandle(stalledInput ? stalled.write : stalled.read);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  return status;
}

Outcome Run(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
            const std::string& input) {
  std::filesystem::path path = Utf8Path(program);
  if (!path.has_parent_path()) path = OwnFolder() / path;
  std::wstring commandLine = CommandLine(path, args);

  const Pipe in = MakePipe(true), out = MakePipe(false), err = MakePipe(false);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.read;
  startup.hStdOutput = out.write;
  startup.hStdError = err.write;
  PROCESS_INFORMATION process{};
  const std::wstring folder = cwd.empty() ? std::wstring() : Wide(cwd);
  const BOOL started = ::CreateProcessW(path.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, folder.empty() ? nullptr : folder.c_str(),
                                        &startup, &process);
  ::CloseHandle(in.read);
  ::CloseHandle(out.write);
  ::CloseHandle(err.write);
  Outcome outcome;
  if (!started) {
    ::CloseHandle(in.write);
    ::CloseHandle(out.read);
    ::CloseHandle(err.read);
    outcome.err = "cannot start " + program;
    return outcome;
  }
  std::thread feeder([&] {
    std::size_t fed = 0;
    DWORD n = 0;
    while (fed < input.size() &&
           ::WriteFile(in.write, input.data() + fed,
                       static_cast<DWORD>(std::min<std::size_t>(input.size() - fed, 1u << 20)), &n, nullptr)) {
      fed += n;
    }
    ::CloseHandle(in.write);
  });
  std::thread errReader([&] { Drain(err.read, outcome.err); });
  Drain(out.read, outcome.out);
  errReader.join();
  feeder.join();
  ::CloseHandle(out.read);
  ::CloseHandle(err.read);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  outcome.status = static_cast<int>(status);
  return outcome;
}

}  // namespace vlk::test
