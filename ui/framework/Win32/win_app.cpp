#include "ui/framework/Win32/win32.h"
// (first: the Windows headers come before the framework's fallback constants)

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "ui/framework/win_app.h"

namespace vlk::ui {
namespace {

// An icon resource in the two sizes a window shows it at.
struct IconSizes {
  HICON large = nullptr;   // title bar, task switcher
  HICON little = nullptr;  // minimized window, task bar (loaded when first asked for)
};

// The icons AfxLoadIcon has handed out, by resource id; they live as long as the process.
std::mutex g_iconsMutex;
std::map<int, IconSizes> g_icons;

HICON LoadIconSized(int id, int widthMetric, int heightMetric) {
  return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                         ::GetSystemMetrics(widthMetric), ::GetSystemMetrics(heightMetric), 0));
}

// The executable's file name without folder and extension.
CString ModuleBaseName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos && dot > 0) name.resize(dot);
  return win32::Utf8FromWide(name);
}

}  // namespace

namespace win32 {

HICON SmallIcon(HICON icon) {
  const std::lock_guard lock(g_iconsMutex);
  for (auto& [id, sizes] : g_icons) {
    if (sizes.large != icon) continue;
    if (sizes.little == nullptr) sizes.little = LoadIconSized(id, SM_CXSMICON, SM_CYSMICON);
    return sizes.little != nullptr ? sizes.little : icon;
  }
  return icon;
}

}  // namespace win32

void CWinApp::SetAppVersion(const CString& version) {
  (void)version;  // Windows shows the version resource of the executable
}

HICON AfxLoadIcon(int id) {
  const std::lock_guard lock(g_iconsMutex);
  IconSizes& sizes = g_icons[id];
  if (sizes.large == nullptr) sizes.large = LoadIconSized(id, SM_CXICON, SM_CYICON);
  return sizes.large;
}

CString AfxGetAppName() {
  if (const CWinApp* app = AfxGetApp(); app != nullptr && !app->m_appName.empty()) return app->m_appName;
  return ModuleBaseName();
}

bool AfxHasDisplay() {
  // A session without a screen to draw on (Wine without an X display, a
  // service) makes no windows at all: try one.
  HWND probe = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
  if (probe == nullptr) return false;
  ::DestroyWindow(probe);
  return true;
}

int AfxWinMain(int argc, char* argv[]) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return 1;
  app->m_arguments.assign(argv + std::min(argc, 1), argv + argc);
  app->m_appName = ModuleBaseName();
  if (!AfxHasDisplay()) {
    std::fprintf(stderr, "%s: %s\n", app->m_appName.c_str(), app->m_noDisplayText.c_str());
    return 1;
  }

  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  ::InitCommonControlsEx(&controls);
  // A dialog program's start-up routine runs the dialog and reports false, so
  // no message loop follows; a frame's loop ends when the last frame closes.
  if (!app->InitInstance()) return 0;
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (win32::TranslateFrameAccelerator(msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  app->m_exitCode = static_cast<int>(msg.wParam);
  return app->ExitInstance();
}

}  // namespace vlk::ui
