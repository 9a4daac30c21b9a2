// A main window with a menu bar, keyboard accelerators and a status bar (a
// frame), around one custom-drawn view that takes the mouse and the keyboard;
// a static message map binds menu commands, timers and posted messages to
// handler methods.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "ui/framework/afx.h"
#include "ui/framework/gdi.h"
#include "ui/framework/wnd.h"

// Keys of OnKeyDown and of accelerators, as Win32 names them (defined by
// <windows.h> on Windows, with the same values).
#ifndef VK_BACK
inline constexpr unsigned VK_BACK = 0x08;
inline constexpr unsigned VK_TAB = 0x09;
inline constexpr unsigned VK_RETURN = 0x0D;
inline constexpr unsigned VK_ESCAPE = 0x1B;
inline constexpr unsigned VK_SPACE = 0x20;
inline constexpr unsigned VK_PRIOR = 0x21;  // Page Up
inline constexpr unsigned VK_NEXT = 0x22;   // Page Down
inline constexpr unsigned VK_END = 0x23;
inline constexpr unsigned VK_HOME = 0x24;
inline constexpr unsigned VK_LEFT = 0x25;
inline constexpr unsigned VK_UP = 0x26;
inline constexpr unsigned VK_RIGHT = 0x27;
inline constexpr unsigned VK_DOWN = 0x28;
inline constexpr unsigned VK_INSERT = 0x2D;
inline constexpr unsigned VK_DELETE = 0x2E;
inline constexpr unsigned VK_ADD = 0x6B;       // + (also on the main keyboard)
inline constexpr unsigned VK_SUBTRACT = 0x6D;  // - (also on the main keyboard)
inline constexpr unsigned VK_F1 = 0x70;        // F1 .. F12 follow in order
#endif
// Letters and digits are their upper-case ASCII codes ('S').

// Flags of mouse and key messages: buttons held and modifier keys down.
#ifndef MK_LBUTTON
inline constexpr unsigned MK_LBUTTON = 0x0001;
inline constexpr unsigned MK_RBUTTON = 0x0002;
inline constexpr unsigned MK_SHIFT = 0x0004;
inline constexpr unsigned MK_CONTROL = 0x0008;
#endif
#ifndef WHEEL_DELTA
// One notch of a mouse wheel.
inline constexpr int WHEEL_DELTA = 120;
#endif

namespace vlk::ui {

class CFrameWnd;
class FrameWindow;
class ViewWindow;

// How a menu item looks and behaves.
enum MenuItemStyle : unsigned {
  kMenuSeparator = 1u << 0,  // a line between groups (no id, no text)
  kMenuCheck = 1u << 1,      // shows a check mark (CheckMenuItem)
  kMenuRadio = 1u << 2,      // one of a group of choices, shown with a dot (CheckMenuRadioItem)
};

// One item of a drop-down menu.
struct MenuItemTemplate {
  int id;                       // the command it sends
  std::string_view text;        // its caption (UTF-8)
  std::string_view accelerator; // its keys, "Ctrl+O", "Home", "F1"; alternatives separated by "|"; empty for none
  unsigned style;               // MenuItemStyle bits
};

// The Alt key in the modifiers of an accelerator key (beside MK_SHIFT and MK_CONTROL).
inline constexpr unsigned kAltKey = 0x0020;

// One key combination of an accelerator.
struct AcceleratorKey {
  unsigned modifiers = 0;  // MK_SHIFT, MK_CONTROL, kAltKey
  unsigned key = 0;        // a named key, letter or digit as a virtual-key code (VK_HOME, 'S'); 0 for a character
  char character = 0;      // any other key by the character it types ('+', '='); 0 for a virtual key
  // Equal when all three are.
  friend bool operator==(const AcceleratorKey&, const AcceleratorKey&) = default;
};

// The key combinations of an accelerator text ("Ctrl+O", "Home", "+|=|Ctrl++"): modifiers
// Ctrl, Shift, Alt, then one key: a letter, a digit, F1..F12, a name (Backspace, Tab,
// Return, Esc, Space, PgUp, PgDown, End, Home, Left, Up, Right, Down, Ins, Del; any case)
// or another printable ASCII character; alternatives separated by '|'. Empty for an empty
// text or when any alternative is not one of these.
std::vector<AcceleratorKey> ParseAccelerator(std::string_view text);

// One drop-down menu of the menu bar.
struct PopupTemplate {
  std::string_view text;                      // its caption (UTF-8)
  std::span<const MenuItemTemplate> items;    // its items, top first
};

// What a frame's message-map entry reacts to.
enum class FrameEvent {
  Command,  // a menu item or its accelerator with the entry's id
  Timer,    // the timer with the entry's id elapsed (SetTimer)
  Message,  // the message with the entry's id was posted to the frame (PostMessage)
};

// A handler method of a frame, without arguments.
using FrameHandler = void (CFrameWnd::*)();

// One entry of a frame's message map.
struct FrameMapEntry {
  FrameEvent event;      // what happened
  int id;                // which command, timer or message
  FrameHandler handler;  // which method handles it
};

// Makes a handler of a derived frame into a message-map handler.
template <class Frame>
constexpr FrameHandler AfxFrameHandler(void (Frame::*handler)()) noexcept {
  return static_cast<FrameHandler>(handler);
}

// A custom-drawn child window filling a frame's client area: it paints on
// request and takes the mouse and the keyboard. Coordinates are in pixels of
// its own client area.
class CView : public CWnd {
 public:
  CView() = default;
  ~CView() override;

  // Asks for the whole view to be painted again soon.
  void Invalidate();
  // Paints the whole view now (within this call).
  void UpdateWindow();
  // The client area: (0, 0) to its size.
  CRect GetClientRect() const;
  // Sends the mouse to this view until ReleaseCapture, even outside it.
  void SetCapture();
  // Ends SetCapture.
  void ReleaseCapture();
  // The frame the view sits in.
  CFrameWnd* GetParentFrame() const noexcept { return m_pFrame; }

 protected:
  friend class ViewWindow;
  friend class FrameWindow;
  // Paints the view (the whole client area).
  virtual void OnDraw(CDC* pDC) = 0;
  // The client area has a new size.
  virtual void OnSize(int cx, int cy) { (void)cx, (void)cy; }
  // The mouse moved to point (flags: MK_ bits).
  virtual void OnMouseMove(unsigned flags, CPoint point) { (void)flags, (void)point; }
  // The mouse left the view.
  virtual void OnMouseLeave() {}
  // The left button went down or up at point.
  virtual void OnLButtonDown(unsigned flags, CPoint point) { (void)flags, (void)point; }
  virtual void OnLButtonUp(unsigned flags, CPoint point) { (void)flags, (void)point; }
  // The right button went down or up at point.
  virtual void OnRButtonDown(unsigned flags, CPoint point) { (void)flags, (void)point; }
  virtual void OnRButtonUp(unsigned flags, CPoint point) { (void)flags, (void)point; }
  // The wheel turned by delta (WHEEL_DELTA per notch, positive away from the user) over point.
  virtual void OnMouseWheel(unsigned flags, int delta, CPoint point) { (void)flags, (void)delta, (void)point; }
  // A key went down (flags: MK_SHIFT, MK_CONTROL), not one of the menu's accelerators.
  virtual void OnKeyDown(unsigned key, unsigned flags) { (void)key, (void)flags; }

 private:
  CFrameWnd* m_pFrame = nullptr;
  ViewWindow* m_pWindow = nullptr;  // the back end's part, owned by the frame's window
};

// A main window: title, menu bar with accelerators, one view and a status bar
// of panes. The program's message loop ends when the last frame closes.
class CFrameWnd : public CWnd {
 public:
  CFrameWnd();
  ~CFrameWnd() override;

  // Makes the window, width x height pixels, with the menu, the view (which must
  // outlive the window) and a status bar of `panes` panes, the first taking the
  // room the others leave; hidden until ShowWindow.
  bool Create(const CString& title, std::span<const PopupTemplate> menu, CView& view, int panes, int width,
              int height);
  // Shows the window and makes it active, or hides it.
  void ShowWindow(bool show);
  // Closes the window as its close box does (OnClose decides).
  void SendClose();
  // Sets the title bar's text.
  void SetWindowText(const CString& text);
  // The title bar's text.
  CString GetWindowText() const;
  // Sets the text of a pane of the status bar; panes after the first are as wide as their text.
  void SetPaneText(int pane, const CString& text);
  // The text of a pane of the status bar.
  CString GetPaneText(int pane) const;
  // Shows or clears the check mark of a menu item.
  void CheckMenuItem(int id, bool checked);
  // Marks item id as the chosen one of the radio items first..last.
  void CheckMenuRadioItem(int first, int last, int id);
  // True when the menu item is checked.
  bool IsMenuItemChecked(int id) const;
  // Timers, posted messages and dropped files (see CWnd).
  using CWnd::DragAcceptFiles;
  using CWnd::KillTimer;
  using CWnd::PostMessage;
  using CWnd::SetTimer;
  // A modal message box owned by the window, titled with the application's name.
  int MessageBox(const CString& text, unsigned type = MB_ICONWARNING);
  // Sets the window's icon.
  void SetIcon(HICON icon);
  // Keeps the view at least cx x cy of its own pixels however the window is resized.
  void SetMinimumViewSize(int cx, int cy);
  // Runs the command id as its menu item does (for tests and scripts).
  void SendCommand(int id);

 protected:
  friend class FrameWindow;
  // The frame's message map.
  virtual std::span<const FrameMapEntry> GetMessageMap() const;
  // The close box, Alt+F4: closes the window by default.
  virtual void OnClose();
  // Local files dropped on the window (after DragAcceptFiles), in the order given.
  virtual void OnDropFiles(const CStringArray& files) { (void)files; }

 private:
  // Runs the message map's handler of event and id; false when there is none.
  bool Dispatch(FrameEvent event, int id);

  std::unique_ptr<FrameWindow> m_pWindow;  // the back end's part
};

}  // namespace vlk::ui
