/*
 * Builds the main window out of Win32 parts: a frame with menu, accelerators and status bar, and
 * one child window that shows a view. Each window object is passed to CreateWindowExW, stored in
 * the window's user data at WM_NCCREATE and looked up there for later messages, which the handlers
 * turn into calls on the CFrameWnd or CView. A view works in its own pixels, each a whole number
 * of screen pixels wide; sizes, mouse points and drawing are converted at this border. Create must
 * succeed before calls that need a handle do anything, and when the last frame is destroyed the
 * message loop is told to quit.
 */
#include "ui/framework/Win32/win32.h"
// (first: the Windows headers come before the framework's fallback constants)

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/framework/dialog.h"
#include "ui/framework/frame_wnd.h"

namespace vlk::ui {
namespace {

constexpr wchar_t kFrameClass[] = L"VlkFrameWnd";
constexpr wchar_t kViewClass[] = L"VlkView";

// The back end's own message: files dropped on the frame are handed on after
// the drop has returned (as in the dialogs). Below WM_APP, so never the application's.
constexpr UINT kDeliverDroppedFiles = WM_USER + 0x100;

#ifndef WM_DPICHANGED
constexpr UINT WM_DPICHANGED = 0x02E0;
#endif

// The frames that exist: the message loop ends when the last one is gone.
int g_frames = 0;

// The dots per inch a window is shown at: its monitor's where Windows tells it
// (Windows 10 and later), else the screen's.
UINT WindowDpi(HWND hwnd) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  // Looked up at run time and once, because a direct import would keep the program from starting
  // on a Windows whose user32.dll lacks the function. On such a system the pointer is null and the
  // screen's value below is used.
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  // A null hwnd asks for the screen's value; Create does so before its window exists.
  if (getDpiForWindow != nullptr && hwnd != nullptr) {
    if (const UINT dpi = getDpiForWindow(hwnd); dpi != 0) return dpi;
  }
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

// Screen pixels per pixel of a view at dpi: whole numbers, so that the
// picture's one-pixel lines and labels stay sharp (150 % and up: 2).
int PixelScale(UINT dpi) {
  // Adding half of 96 before dividing rounds to the nearest whole: 120 dpi gives 168 / 96 = 1, 144
  // gives 192 / 96 = 2, 240 gives 288 / 96 = 3. The result is at least 1, so dividing by it is
  // defined.
  return std::max(1, static_cast<int>((dpi + USER_DEFAULT_SCREEN_DPI / 2) / USER_DEFAULT_SCREEN_DPI));
}

// WM_KEYDOWN does not carry Shift and Ctrl as the mouse messages do, so they are asked for here
// and returned in the same MK_ bits. GetKeyState sets the top bit of its SHORT for a key that is
// down, which makes the value negative.
unsigned KeyModifiers() {
  unsigned flags = 0;
  if (::GetKeyState(VK_SHIFT) < 0) flags |= MK_SHIFT;
  if (::GetKeyState(VK_CONTROL) < 0) flags |= MK_CONTROL;
  return flags;
}

// The framework's key of a virtual key; 0 for keys the views do not take.
unsigned ViewKey(WPARAM key) {
  switch (key) {
    case VK_BACK:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_ADD:
    case VK_SUBTRACT: return static_cast<unsigned>(key);
    // The main keyboard's plus and minus are reported as the number pad's, so a view has one code
    // to test for each.
    case VK_OEM_PLUS: return VK_ADD;
    case VK_OEM_MINUS: return VK_SUBTRACT;
    default:
      // The virtual keys of letters and digits equal their ASCII codes, with letters in upper case
      // whatever Shift is.
      if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return static_cast<unsigned>(key);
      return 0;
  }
}

// The accelerator-table entries of one key combination sending command id:
// a character key as the keyboard layout types it, and + - also from the number pad.
void AddAccelerators(const AcceleratorKey& key, int id, std::vector<ACCEL>& table) {
  BYTE modifiers = FVIRTKEY;
  if (key.modifiers & MK_SHIFT) modifiers |= FSHIFT;
  if (key.modifiers & MK_CONTROL) modifiers |= FCONTROL;
  if (key.modifiers & kAltKey) modifiers |= FALT;
  const auto command = static_cast<WORD>(id);
  // A key given by its virtual code does not depend on the layout, so one entry is enough.
  if (key.key != 0) {
    table.push_back({modifiers, static_cast<WORD>(key.key), command});
    return;
  }
  // VkKeyScanW returns the virtual key in the low byte and the needed Shift, Ctrl and Alt in bits
  // 0 to 2 of the high byte, or -1 if the layout cannot type the character. On a US layout '+'
  // gives 0x01BB: key 0xBB with Shift, so FSHIFT joins the modifiers asked for.
  const SHORT typed = ::VkKeyScanW(static_cast<WCHAR>(key.character));
  if (typed != -1) {
    BYTE shifts = modifiers;
    const unsigned state = static_cast<unsigned>(typed) >> 8;
    if (state & 1) shifts |= FSHIFT;
    if (state & 2) shifts |= FCONTROL;
    if (state & 4) shifts |= FALT;
    table.push_back({shifts, static_cast<WORD>(typed & 0xFF), command});
  }
  // The number pad's keys need no Shift to type their sign, so these entries take the modifiers
  // without those of the layout. They are added even when the layout has no key for the character.
  if (key.character == '+') table.push_back({modifiers, VK_ADD, command});
  if (key.character == '-') table.push_back({modifiers, VK_SUBTRACT, command});
}

// The text a menu shows for an accelerator: its first alternative.
std::wstring AcceleratorLabel(std::string_view accelerator) {
  // Without a '|' find returns npos and substr takes the whole text; "A|B" gives "A".
  return win32::WideFromUtf8(accelerator.substr(0, accelerator.find('|')));
}

// Returns null before Proc has stored the object at WM_NCCREATE and again after WM_NCDESTROY.
// Window must be the type that the window's own procedure stored, as the cast cannot check it.
template <class Window>
Window* WindowOf(HWND hwnd) {
  return reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

}  // namespace

// The painter of a CDC while a paint lasts: a memory DC the size of the view,
// in screen pixels, `scale` of them to a pixel of the view.
class DeviceContext {
 public:
  DeviceContext(HDC dc, int scale) : m_dc(dc), m_scale(scale) {}
  HDC Dc() const noexcept { return m_dc; }
  // Scales the edges rather than the size, so rectangles that touch in view pixels also touch on
  // the screen. At scale 2, (3, 4, 10, 12) becomes (6, 8, 20, 24).
  RECT Scaled(const CRect& rect) const noexcept {
    return {rect.left * m_scale, rect.top * m_scale, rect.right * m_scale, rect.bottom * m_scale};
  }
  int Scale() const noexcept { return m_scale; }

 private:
  HDC m_dc;
  int m_scale;
};

// Draws an 8-bit picture whose rows lie in indices from the top down, width bytes each with no gap
// between them. Each byte picks a palette entry, and each picture pixel becomes a block of scale
// by scale screen pixels.
void CDC::SetDIBitsToDevice(int x, int y, int width, int height, const std::uint8_t* indices,
                            const COLORREF* palette, int paletteSize) {
  // m_pImpl is set by ViewWindow::Paint for the length of a draw. An empty palette must stop here,
  // since a biClrUsed of 0 would mean the full 256 colours.
  if (m_pImpl == nullptr || width <= 0 || height <= 0 || paletteSize <= 0) return;
  struct PaletteInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = -height;  // rows top first
  info.header.biPlanes = 1;
  info.header.biBitCount = 8;
  info.header.biCompression = BI_RGB;
  // An 8-bit index reaches 256 colours at most, which is also the size of the table; further
  // palette entries are ignored.
  const int colours = std::min(paletteSize, 256);
  info.header.biClrUsed = static_cast<DWORD>(colours);
  for (int i = 0; i < colours; ++i) {
    const COLORREF colour = palette[i];
    // A COLORREF holds red in its lowest byte, while an RGBQUAD starts with blue, so the bytes
    // change order: 0x00332211 becomes {0x33, 0x22, 0x11, 0}.
    info.colours[i] = {static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour), 0};
  }
  // A DIB's rows start at multiples of four bytes.
  const auto rowBytes = static_cast<std::size_t>(width);
  // Rounds up to a multiple of four: a width of 5 gives (5 + 3) & ~3 = 8, a width of 8 stays 8.
  const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
  std::vector<std::uint8_t> padded;
  const void* bits = indices;
  // The rows are copied when padding is needed; otherwise the caller's memory is passed on
  // directly. padded has to live until StretchDIBits has returned, as bits may point into it.
  if (stride != rowBytes) {
    padded.resize(stride * static_cast<std::size_t>(height));
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
      std::copy_n(indices + row * rowBytes, rowBytes, padded.data() + row * stride);
    }
    bits = padded.data();
  }
  const int scale = m_pImpl->Scale();
  ::SetStretchBltMode(m_pImpl->Dc(), COLORONCOLOR);
  ::StretchDIBits(m_pImpl->Dc(), x * scale, y * scale, width * scale, height * scale, 0, 0, width, height, bits,
                  reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
}

// Fills by drawing an empty text with an opaque background, which needs no brush to be created and
// freed. The DC keeps the colour as its background colour afterwards.
void CDC::FillSolidRect(const CRect& rect, COLORREF colour) {
  if (m_pImpl == nullptr) return;
  const RECT area = m_pImpl->Scaled(rect);
  ::SetBkColor(m_pImpl->Dc(), colour);
  ::ExtTextOutW(m_pImpl->Dc(), 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
}

// Windows draws this rectangle by XOR, so a second call with the same rectangle removes it.
void CDC::DrawFocusRect(const CRect& rect) {
  if (m_pImpl == nullptr) return;
  const RECT area = m_pImpl->Scaled(rect);
  ::DrawFocusRect(m_pImpl->Dc(), &area);
}

// The Win32 window of a CView: a child of the frame filling the room between
// the menu and the status bar.
class ViewWindow {
 public:
  explicit ViewWindow(CView& view) noexcept : m_view(&view) {}
  ~ViewWindow() {
    // Paint deselects the bitmap before it returns, so it can be deleted here. The HWND is not
    // destroyed by this object; as a child window it goes with the frame's.
    if (m_buffer != nullptr) ::DeleteObject(m_buffer);
  }
  ViewWindow(const ViewWindow&) = delete;
  ViewWindow& operator=(const ViewWindow&) = delete;

  // Forgets the view object, which is going before its window.
  void Detach() noexcept { m_view = nullptr; }
  // Screen pixels per pixel of the view.
  void SetScale(int scale) {
    if (scale == m_scale) return;
    m_scale = scale;
    // The window keeps its size in screen pixels and so gets no WM_SIZE, but its size in view
    // pixels has changed, and the view has to be told.
    if (m_view != nullptr) {
      const CRect client = ClientRect();
      m_view->OnSize(client.right, client.bottom);
    }
    ::InvalidateRect(m_hwnd, nullptr, FALSE);
  }
  // The client area in pixels of the view.
  CRect ClientRect() const {
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    // Rounds up, so that a screen pixel left over at the right or bottom still belongs to a view
    // pixel and gets painted: 801 screen pixels at scale 2 are 401 view pixels.
    return {0, 0, (client.right + m_scale - 1) / m_scale, (client.bottom + m_scale - 1) / m_scale};
  }
  // The coordinates are signed: while the mouse is captured it can be left of or above the window.
  // A low word of 0xFFFC is -4, which at scale 2 is view pixel -2.
  CPoint ViewPoint(LPARAM lParam) const {
    return {static_cast<int>(static_cast<short>(LOWORD(lParam))) / m_scale,
            static_cast<int>(static_cast<short>(HIWORD(lParam))) / m_scale};
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hwnd = nullptr;

 private:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();

  CView* m_view;  // null once the view object is gone before its window
  int m_scale = 1;
  // True while a WM_MOUSELEAVE is on order; see WM_MOUSEMOVE in Handle.
  bool m_trackingLeave = false;
  HBITMAP m_buffer = nullptr;  // what a paint draws into before it reaches the screen
  // The size of m_buffer in screen pixels; it may exceed the client area after the window has
  // shrunk.
  SIZE m_bufferSize{};
};

LRESULT CALLBACK ViewWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The pointer given to CreateWindowExW arrives here. Storing it and m_hwnd at once lets the
  // later creation messages, such as WM_SIZE, reach Handle before CreateWindowExW has returned.
  if (message == WM_NCCREATE) {
    auto* window = static_cast<ViewWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    window->m_hwnd = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  ViewWindow* window = WindowOf<ViewWindow>(hwnd);
  if (window == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    window->m_hwnd = nullptr;
    // With its handle cleared, the view's own calls such as Invalidate and SetCapture do nothing
    // from now on.
    if (window->m_view != nullptr) window->m_view->m_hWnd = nullptr;
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return window->Handle(message, wParam, lParam);
}

LRESULT ViewWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_view == nullptr) return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
  // Keeps the buttons and keys the views know and drops other bits, such as the middle button's.
  const auto mouseFlags = static_cast<unsigned>(wParam) & (MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SIZE: {
      const CRect client = ClientRect();
      m_view->OnSize(client.right, client.bottom);
      return 0;
    }
    case WM_MOUSEMOVE:
      // Windows sends WM_MOUSELEAVE once per request, so one is made at the first move after each
      // entry. If the request fails the flag stays false and the next move tries again.
      if (!m_trackingLeave) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hwnd, 0};
        m_trackingLeave = ::TrackMouseEvent(&track) != FALSE;
      }
      m_view->OnMouseMove(mouseFlags, ViewPoint(lParam));
      return 0;
    case WM_MOUSELEAVE:
      m_trackingLeave = false;
      m_view->OnMouseLeave();
      return 0;
    // A click does not give a child window the focus by itself; without the SetFocus the keys
    // would not come to the view.
    case WM_LBUTTONDOWN:
      ::SetFocus(m_hwnd);
      m_view->OnLButtonDown(mouseFlags, ViewPoint(lParam));
      return 0;
    case WM_LBUTTONUP:
      m_view->OnLButtonUp(mouseFlags, ViewPoint(lParam));
      return 0;
    case WM_RBUTTONDOWN:
      ::SetFocus(m_hwnd);
      m_view->OnRButtonDown(mouseFlags, ViewPoint(lParam));
      return 0;
    case WM_RBUTTONUP:
      m_view->OnRButtonUp(mouseFlags, ViewPoint(lParam));
      return 0;
    case WM_MOUSEWHEEL: {
      // It comes to the focus window, at a point of the screen.
      POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ::ScreenToClient(m_hwnd, &point);
      RECT client{};
      ::GetClientRect(m_hwnd, &client);
      // A wheel turn outside the view is swallowed: nothing is called, yet the message counts as
      // handled.
      if (::PtInRect(&client, point)) {
        // The wheel message has the keys in the low word of wParam and the signed turn in the high
        // word, 120 to a notch, positive away from the user.
        const auto flags = static_cast<unsigned>(GET_KEYSTATE_WPARAM(wParam)) &
                           (MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL);
        m_view->OnMouseWheel(flags, GET_WHEEL_DELTA_WPARAM(wParam), {point.x / m_scale, point.y / m_scale});
      }
      return 0;
    }
    case WM_KEYDOWN:
      // Keys that ViewKey does not take go on to the default handling.
      if (const unsigned key = ViewKey(wParam); key != 0) {
        m_view->OnKeyDown(key, KeyModifiers());
        return 0;
      }
      break;
    default:
      break;
  }
  return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
}

// The view draws all of itself into the buffer at each paint, and the whole client area is then
// copied. BeginPaint and EndPaint must stay paired even if nothing is drawn: they mark the window
// as painted, and otherwise WM_PAINT would keep coming.
void ViewWindow::Paint() {
  PAINTSTRUCT paint;
  HDC screen = ::BeginPaint(m_hwnd, &paint);
  RECT client{};
  ::GetClientRect(m_hwnd, &client);
  // Drawn off screen first and shown in one copy: no flicker.
  if (m_buffer == nullptr || m_bufferSize.cx < client.right || m_bufferSize.cy < client.bottom) {
    if (m_buffer != nullptr) ::DeleteObject(m_buffer);
    // The buffer is replaced when either side is too small and kept when the window shrinks: 800
    // by 600 serves a client area of 700 by 500, while 700 by 700 gets a new one. The least side
    // of 1 avoids the monochrome bitmap Windows returns for a size of zero.
    m_bufferSize = {std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)};
    m_buffer = ::CreateCompatibleBitmap(screen, m_bufferSize.cx, m_bufferSize.cy);
  }
  HDC memory = ::CreateCompatibleDC(screen);
  // The old bitmap has to be selected back after the copy, because a bitmap still selected into a
  // DC cannot be deleted, and a later Paint or the destructor may delete m_buffer.
  HGDIOBJ previous = ::SelectObject(memory, m_buffer);
  DeviceContext context(memory, m_scale);
  CDC dc;
  // context lives on this stack frame, so the CDC is valid during OnDraw and the view must not
  // keep its address.
  dc.m_pImpl = &context;
  m_view->OnDraw(&dc);
  ::BitBlt(screen, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, previous);
  ::DeleteDC(memory);
  ::EndPaint(m_hwnd, &paint);
}

// The Win32 window of a CFrameWnd: menu bar, accelerators, the view and a status bar.
class FrameWindow {
 public:
  explicit FrameWindow(CFrameWnd& frame) noexcept : m_frame(frame) {}
  ~FrameWindow() {
    // Destroying the window sends messages that come back through Proc and use m_view and m_frame,
    // so it happens here in the body, while the members still exist. If the window is already
    // gone, WM_NCDESTROY has set m_hwnd to null.
    if (m_hwnd != nullptr) ::DestroyWindow(m_hwnd);
    if (m_accelerators != nullptr) ::DestroyAcceleratorTable(m_accelerators);
  }
  FrameWindow(const FrameWindow&) = delete;
  FrameWindow& operator=(const FrameWindow&) = delete;

  bool Create(const CString& title, std::span<const PopupTemplate> menu, CView& view, int panes, int width,
              int height);
  void SetPaneText(int pane, const CString& text);
  CString PaneText(int pane) const {
    return pane >= 0 && static_cast<std::size_t>(pane) < m_paneTexts.size()
               ? m_paneTexts[static_cast<std::size_t>(pane)]
               : CString{};
  }
  // Stored for WM_GETMINMAXINFO, so it limits later sizing and does not resize the window now. A
  // width of 0 means no limit of its own.
  void SetMinimumViewSize(int cx, int cy) { m_minimumView = {cx, cy}; }
  void CheckItem(int id, bool checked) {
    if (m_menu != nullptr) {
      const UINT state = checked ? MF_CHECKED : MF_UNCHECKED;
      ::CheckMenuItem(m_menu, static_cast<UINT>(id), MF_BYCOMMAND | state);
    }
  }
  bool IsItemChecked(int id) const {
    if (m_menu == nullptr) return false;
    const UINT state = ::GetMenuState(m_menu, static_cast<UINT>(id), MF_BYCOMMAND);
    // GetMenuState returns -1 for an id not in the menu. All its bits are set, so without the
    // first test such an item would seem checked.
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED) != 0;
  }
  // Runs the accelerators on a message for this window or one inside it; true when one took it.
  bool TranslateAccelerator(MSG& msg) {
    // A match sends WM_COMMAND to the frame, so an accelerator and its menu item end in the same
    // Dispatch call.
    return m_accelerators != nullptr && ::TranslateAcceleratorW(m_hwnd, m_accelerators, &msg) != 0;
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hwnd = nullptr;

 private:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void BuildMenu(std::span<const PopupTemplate> menu);
  // Places the status bar at the bottom and the view above it.
  void Layout();
  // The parts of the status bar: the first takes the room the others leave.
  void LayOutPanes();
  void OnDrop(HDROP drop);
  void OnDpiChanged(UINT dpi, const RECT& suggested);

  CFrameWnd& m_frame;
  HMENU m_menu = nullptr;
  HACCEL m_accelerators = nullptr;
  HWND m_status = nullptr;
  std::unique_ptr<ViewWindow> m_view;
  std::vector<CString> m_paneTexts;
  // Kept as long as m_paneTexts, with the same index. SetPaneText measures the entries and
  // LayOutPanes turns them into edges.
  std::vector<int> m_paneWidths;  // in pixels of the status bar's font, the first unused
  CStringArray m_droppedFiles;
  UINT m_dpi = USER_DEFAULT_SCREEN_DPI;
  SIZE m_minimumView{0, 0};  // in pixels of the view
};

// The order matters: the menu goes into CreateWindowExW, the children need the frame's handle, and
// Layout needs both children. Returns false if the classes cannot be registered, a window exists
// already, or one of the three windows cannot be made.
bool FrameWindow::Create(const CString& title, std::span<const PopupTemplate> menu, CView& view, int panes, int width,
                         int height) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // Window classes belong to the process, so they are registered at the first call and the result,
  // even a failure, is kept for later frames.
  static const bool registered = [instance] {
    WNDCLASSEXW frameClass{};
    frameClass.cbSize = sizeof(frameClass);
    frameClass.lpfnWndProc = &FrameWindow::Proc;
    frameClass.hInstance = instance;
    frameClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    frameClass.lpszClassName = kFrameClass;
    WNDCLASSEXW viewClass = frameClass;
    // The view is repainted whole whenever its width or height changes.
    viewClass.style = CS_HREDRAW | CS_VREDRAW;
    viewClass.lpfnWndProc = &ViewWindow::Proc;
    // Without a background brush Windows does not clear the view before a paint, which would
    // flicker.
    viewClass.hbrBackground = nullptr;
    viewClass.lpszClassName = kViewClass;
    return ::RegisterClassExW(&frameClass) != 0 && ::RegisterClassExW(&viewClass) != 0;
  }();
  if (!registered || m_hwnd != nullptr) return false;

  BuildMenu(menu);
  m_paneTexts.assign(static_cast<std::size_t>(std::max(panes, 0)), CString{});
  m_paneWidths.assign(m_paneTexts.size(), 0);
  m_view = std::make_unique<ViewWindow>(view);
  // Linked before the windows are made, because creating the child can already call the view's
  // OnSize.
  view.m_pWindow = m_view.get();
  view.m_pFrame = &m_frame;

  // The size asked for is that of the client area at 96 dpi.
  m_dpi = WindowDpi(nullptr);
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  // At 144 dpi, 800 by 600 becomes 1200 by 900. The frame and a one-line menu bar are added next,
  // then the whole is cut to the work area, the part of the screen the taskbar leaves free.
  RECT outer{0, 0, ::MulDiv(width, static_cast<int>(m_dpi), USER_DEFAULT_SCREEN_DPI),
             ::MulDiv(height, static_cast<int>(m_dpi), USER_DEFAULT_SCREEN_DPI)};
  ::AdjustWindowRectEx(&outer, style, TRUE, 0);
  int outerWidth = outer.right - outer.left;
  int outerHeight = outer.bottom - outer.top;
  RECT work{};
  if (::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    outerWidth = std::min<int>(outerWidth, work.right - work.left);
    outerHeight = std::min<int>(outerHeight, work.bottom - work.top);
  }
  // Proc sets m_hwnd during this call, from the pointer passed last.
  if (::CreateWindowExW(0, kFrameClass, win32::WideFromUtf8(title).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                        outerWidth, outerHeight, nullptr, m_menu, instance, this) == nullptr) {
    return false;
  }
  m_frame.m_hWnd = m_hwnd;
  m_status = ::CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                               m_hwnd, nullptr, instance, nullptr);
  ::CreateWindowExW(0, kViewClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, m_hwnd, nullptr,
                    instance, m_view.get());
  // Set before SetScale and Layout, whose OnSize calls should find the view with its handle.
  view.m_hWnd = m_view->m_hwnd;
  // Asked again now that the window is on a monitor, which may differ in density from the screen's
  // value used for the size.
  m_dpi = WindowDpi(m_hwnd);
  m_view->SetScale(PixelScale(m_dpi));
  Layout();
  return m_status != nullptr && m_view->m_hwnd != nullptr;
}

// Builds the menu and the accelerator table in one pass, so both send the same command ids. Each
// alternative of an accelerator gets its entries, while the menu text shows the first.
void FrameWindow::BuildMenu(std::span<const PopupTemplate> menu) {
  m_menu = ::CreateMenu();
  std::vector<ACCEL> table;
  for (const PopupTemplate& popup : menu) {
    HMENU dropDown = ::CreatePopupMenu();
    for (const MenuItemTemplate& item : popup.items) {
      if (item.style & kMenuSeparator) {
        ::AppendMenuW(dropDown, MF_SEPARATOR, 0, nullptr);
        continue;
      }
      std::wstring text = win32::WideFromUtf8(item.text);
      // Windows puts the text after a tab into a column of its own at the right of the menu.
      if (!item.accelerator.empty()) text += L'\t' + AcceleratorLabel(item.accelerator);
      MENUITEMINFOW info{};
      info.cbSize = sizeof(info);
      info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
      // A radio item shows a bullet instead of a tick when checked; the check state itself works
      // the same way.
      info.fType = (item.style & kMenuRadio) ? MFT_RADIOCHECK : MFT_STRING;
      info.wID = static_cast<UINT>(item.id);
      info.dwTypeData = text.data();
      ::InsertMenuItemW(dropDown, static_cast<UINT>(::GetMenuItemCount(dropDown)), TRUE, &info);
      for (const AcceleratorKey& key : ParseAccelerator(item.accelerator)) AddAccelerators(key, item.id, table);
    }
    ::AppendMenuW(m_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(dropDown), win32::WideFromUtf8(popup.text).c_str());
  }
  // With no accelerators the handle stays null, which TranslateAccelerator takes as nothing to
  // translate.
  if (!table.empty()) m_accelerators = ::CreateAcceleratorTableW(table.data(), static_cast<int>(table.size()));
}

void FrameWindow::Layout() {
  // The frame can get WM_SIZE while it is being created, before its children exist. Create calls
  // Layout itself once they do.
  if (m_hwnd == nullptr || m_status == nullptr || m_view == nullptr || m_view->m_hwnd == nullptr) return;
  ::SendMessageW(m_status, WM_SIZE, 0, 0);  // the status bar places itself at the bottom
  RECT client{}, status{};
  ::GetClientRect(m_hwnd, &client);
  ::GetWindowRect(m_status, &status);
  // A status bar that is not visible takes no room. With a client height of 600 and a bar of 22
  // the view gets 578; in a window lower than the bar it gets 0. Moving the view sends it WM_SIZE,
  // and so reaches the view's OnSize.
  const int statusHeight = ::IsWindowVisible(m_status) ? status.bottom - status.top : 0;
  ::MoveWindow(m_view->m_hwnd, 0, 0, client.right, std::max<int>(client.bottom - statusHeight, 0), TRUE);
  LayOutPanes();
}

void FrameWindow::LayOutPanes() {
  // The loop below counts down from size() - 1 and needs at least one pane.
  if (m_status == nullptr || m_paneTexts.empty()) return;
  RECT client{};
  ::GetClientRect(m_status, &client);
  // Each edge from the right: the last part also holds the size grip.
  std::vector<int> edges(m_paneTexts.size());
  int edge = client.right;
  const int grip = ::GetSystemMetrics(SM_CXVSCROLL);
  for (std::size_t i = edges.size() - 1; i > 0; --i) {
    // The status bar takes right edges, with -1 for the end of the bar. For a bar 800 wide, widths
    // of 100 and 60 after the first pane and a grip of 17: the last edge is -1, edge falls to 723,
    // pane 1 ends there, edge falls to 623, and pane 0 ends at 623.
    edges[i] = i + 1 == edges.size() ? -1 : edge;
    edge -= m_paneWidths[i] + (i + 1 == edges.size() ? grip : 0);
  }
  edges[0] = edges.size() == 1 ? -1 : std::max(edge, 0);
  ::SendMessageW(m_status, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  // Sends all the texts again; SetPaneText relies on this when it returns right after calling
  // here.
  for (std::size_t i = 0; i < m_paneTexts.size(); ++i) {
    ::SendMessageW(m_status, SB_SETTEXTW, i, reinterpret_cast<LPARAM>(win32::WideFromUtf8(m_paneTexts[i]).c_str()));
  }
}

void FrameWindow::SetPaneText(int pane, const CString& text) {
  // The text is refused while there is no status bar, so panes can be set once Create has made it,
  // and not after the window is gone.
  if (pane < 0 || static_cast<std::size_t>(pane) >= m_paneTexts.size() || m_status == nullptr) return;
  const auto index = static_cast<std::size_t>(pane);
  m_paneTexts[index] = text;
  const std::wstring wide = win32::WideFromUtf8(text);
  if (index > 0) {
    // Panes after the first are as wide as their text (and the part's borders).
    HDC dc = ::GetDC(m_status);
    // The text must be measured in the status bar's own font, not the DC's default one.
    HGDIOBJ previous = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(m_status, WM_GETFONT, 0, 0)));
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    ::SelectObject(dc, previous);
    ::ReleaseDC(m_status, dc);
    // An empty text closes its pane. Otherwise room is added for borders and margin: a text 50
    // wide with an edge of 2 gives 50 + 8 + 8 = 66.
    const int width = wide.empty() ? 0 : extent.cx + 4 * ::GetSystemMetrics(SM_CXEDGE) + 8;
    // Only a changed width moves the other panes; with the same width just this text is sent,
    // which spares the bar a full update.
    if (width != m_paneWidths[index]) {
      m_paneWidths[index] = width;
      LayOutPanes();
      return;
    }
  }
  ::SendMessageW(m_status, SB_SETTEXTW, index, reinterpret_cast<LPARAM>(wide.c_str()));
}

LRESULT CALLBACK FrameWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* window = static_cast<FrameWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    window->m_hwnd = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    // Counted here and taken back at WM_NCDESTROY, the first and last messages that both use the
    // stored object.
    ++g_frames;
  }
  FrameWindow* window = WindowOf<FrameWindow>(hwnd);
  // A window gets a few messages, WM_GETMINMAXINFO among them, before WM_NCCREATE has stored the
  // object.
  if (window == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    window->m_hwnd = nullptr;
    // The status bar is a child and already destroyed by now; the null handles turn later calls
    // into no-ops.
    window->m_status = nullptr;
    window->m_frame.m_hWnd = nullptr;
    if (--g_frames == 0) ::PostQuitMessage(0);
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return window->Handle(message, wParam, lParam);
}

LRESULT FrameWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // A menu item (0) or an accelerator (1), not a control's notification.
      if (HIWORD(wParam) > 1) break;
      m_frame.Dispatch(FrameEvent::Command, static_cast<int>(LOWORD(wParam)));
      return 0;
    case WM_CLOSE:
      // Not passed to the default procedure, which would destroy the window itself; whether it
      // closes is up to OnClose.
      m_frame.OnClose();
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_GETMINMAXINFO:
      if (m_minimumView.cx > 0 && m_status != nullptr) {
        // The view's least size at this dpi, with the status bar, the menu bar and the frame around it.
        RECT status{};
        ::GetWindowRect(m_status, &status);
        const int scale = PixelScale(m_dpi);
        // A least view of 320 by 200 at scale 2 with a status bar 22 high asks for a client area
        // of 640 by 422; menu bar and borders are added next.
        RECT outer{0, 0, m_minimumView.cx * scale, m_minimumView.cy * scale + status.bottom - status.top};
        ::AdjustWindowRectEx(&outer, static_cast<DWORD>(::GetWindowLongPtrW(m_hwnd, GWL_STYLE)), TRUE, 0);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // The larger value wins, so the limit never goes below what Windows proposes.
        info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, outer.right - outer.left);
        info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, outer.bottom - outer.top);
        return 0;
      }
      break;
    case WM_SETFOCUS:
      // The frame takes no keys itself and passes the focus to the view, for instance when the
      // window is activated.
      if (m_view != nullptr && m_view->m_hwnd != nullptr) ::SetFocus(m_view->m_hwnd);
      return 0;
    case WM_MOUSEWHEEL:
      if (m_view != nullptr && m_view->m_hwnd != nullptr) {
        // The wheel message goes to the window with the focus; if that is the frame, the view
        // handles it instead. Its point is in screen coordinates, so it needs no conversion.
        return ::SendMessageW(m_view->m_hwnd, message, wParam, lParam);
      }
      break;
    case WM_TIMER:
      if (m_frame.Dispatch(FrameEvent::Timer, static_cast<int>(wParam))) return 0;
      break;
    case WM_DROPFILES:
      OnDrop(reinterpret_cast<HDROP>(wParam));
      return 0;
    case kDeliverDroppedFiles: {
      // The member is emptied before the call, so a handler that runs a message loop of its own,
      // such as a message box, leaves it free for the next drop.
      const CStringArray files = std::exchange(m_droppedFiles, {});
      m_frame.OnDropFiles(files);
      return 0;
    }
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    default:
      // WM_APP to 0xBFFF is the range Windows leaves to applications. A message that Dispatch does
      // not take goes to the default procedure.
      if (message >= WM_APP && message <= 0xBFFF && m_frame.Dispatch(FrameEvent::Message, static_cast<int>(message))) {
        return 0;
      }
      break;
  }
  return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
}

void FrameWindow::OnDrop(HDROP drop) {
  CStringArray files;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // Without a buffer the call returns the length without the closing NUL, so one is added for
    // the copy; the resize then cuts the name to what was copied.
    std::wstring name(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    name.resize(::DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
    files.push_back(win32::Utf8FromWide(name));
  }
  ::DragFinish(drop);
  m_droppedFiles = std::move(files);
  ::PostMessageW(m_hwnd, kDeliverDroppedFiles, 0, 0);
}

// m_dpi has to change before SetWindowPos, which can make Windows ask for the least size, and the
// answer uses m_dpi. The panes and the view's scale follow, and Layout comes last because the
// status bar's height and pane widths may have changed.
void FrameWindow::OnDpiChanged(UINT dpi, const RECT& suggested) {
  // Moved to a monitor of another density: the size Windows proposes, and the
  // view's pixels follow.
  m_dpi = dpi;
  ::SetWindowPos(m_hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  for (std::size_t i = 1; i < m_paneTexts.size(); ++i) {
    // No measured width is negative, so SetPaneText always sees a change and lays the panes out
    // again.
    m_paneWidths[i] = -1;  // measured again in the status bar's font
    SetPaneText(static_cast<int>(i), m_paneTexts[i]);
  }
  if (m_view != nullptr) m_view->SetScale(PixelScale(dpi));
  Layout();
}

namespace win32 {

bool TranslateFrameAccelerator(MSG& msg) {
  if (msg.hwnd == nullptr) return false;
  // Climbs from a control to its top-level window through parents but not owners. A dialog owned
  // by the frame is thus its own root, and its keys do not set off the frame's accelerators.
  HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
  // The user data of other windows may hold anything, so the window procedure is compared before
  // the value is treated as a FrameWindow.
  if (root == nullptr || ::GetWindowLongPtrW(root, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&FrameWindow::Proc)) {
    return false;
  }
  FrameWindow* window = WindowOf<FrameWindow>(root);
  return window != nullptr && window->TranslateAccelerator(msg);
}

}  // namespace win32

CView::~CView() {
  if (m_pWindow != nullptr) m_pWindow->Detach();
}

void CView::Invalidate() {
  if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// UpdateWindow sends WM_PAINT at once, but only if some area is marked as invalid; hence the
// InvalidateRect before it. The view is drawn when this returns.
void CView::UpdateWindow() {
  if (m_hWnd == nullptr) return;
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  ::UpdateWindow(m_hWnd);
}

CRect CView::GetClientRect() const {
  if (m_pWindow == nullptr || m_hWnd == nullptr) return {};
  return m_pWindow->ClientRect();
}

void CView::SetCapture() {
  if (m_hWnd != nullptr) ::SetCapture(m_hWnd);
}

void CView::ReleaseCapture() {
  // Releases the capture only if this view holds it, so that another window's capture is not
  // ended.
  if (m_hWnd != nullptr && ::GetCapture() == m_hWnd) ::ReleaseCapture();
}

CFrameWnd::CFrameWnd() : m_pWindow(std::make_unique<FrameWindow>(*this)) {}

CFrameWnd::~CFrameWnd() {
  // Done in the body while this object is still whole: destroying the window sends messages that
  // use the frame through m_frame.
  m_pWindow.reset();
  m_hWnd = nullptr;
}

bool CFrameWnd::Create(const CString& title, std::span<const PopupTemplate> menu, CView& view, int panes, int width,
                       int height) {
  return m_pWindow->Create(title, menu, view, panes, width, height);
}

void CFrameWnd::ShowWindow(bool show) {
  if (m_hWnd == nullptr) return;
  ::ShowWindow(m_hWnd, show ? SW_SHOW : SW_HIDE);
  if (show) {
    ::SetForegroundWindow(m_hWnd);
    ::UpdateWindow(m_hWnd);
  }
}

void CFrameWnd::SendClose() {
  // SendMessageW returns after OnClose has run, so the window, and with it m_hWnd, may be gone
  // afterwards.
  if (m_hWnd != nullptr) ::SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

void CFrameWnd::OnClose() {
  // Leads to WM_NCDESTROY in FrameWindow::Proc, which clears m_hWnd and ends the message loop if
  // this was the last frame.
  if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
}

void CFrameWnd::SetWindowText(const CString& text) {
  if (m_hWnd != nullptr) ::SetWindowTextW(m_hWnd, win32::WideFromUtf8(text).c_str());
}

CString CFrameWnd::GetWindowText() const {
  if (m_hWnd == nullptr) return {};
  // One unit more than the length, for the closing NUL; the resize then keeps the number of units
  // actually copied.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(m_hWnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(m_hWnd, text.data(), static_cast<int>(text.size()))));
  return win32::Utf8FromWide(text);
}

void CFrameWnd::SetPaneText(int pane, const CString& text) { m_pWindow->SetPaneText(pane, text); }

CString CFrameWnd::GetPaneText(int pane) const { return m_pWindow->PaneText(pane); }

void CFrameWnd::CheckMenuItem(int id, bool checked) { m_pWindow->CheckItem(id, checked); }

void CFrameWnd::CheckMenuRadioItem(int first, int last, int id) {
  // Both ends are included. Items in the range other than id are unchecked, so an id outside it
  // leaves none of them checked.
  for (int i = first; i <= last; ++i) CheckMenuItem(i, i == id);
}

bool CFrameWnd::IsMenuItemChecked(int id) const { return m_pWindow->IsItemChecked(id); }


int CFrameWnd::MessageBox(const CString& text, unsigned type) { return AfxMessageBox(text, type, m_hWnd); }

void CFrameWnd::SetMinimumViewSize(int cx, int cy) { m_pWindow->SetMinimumViewSize(cx, cy); }

void CFrameWnd::SetIcon(HICON icon) {
  // Nothing is remembered for later, so the icon has to be set after Create.
  if (m_hWnd == nullptr || icon == nullptr) return;
  ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(win32::SmallIcon(icon)));
}

}  // namespace vlk::ui
