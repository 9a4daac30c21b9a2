// What a window object asks of its Qt window, whichever kind it is (a
// dialog's or a frame's): CWnd reaches it through the window it holds.
#pragma once

namespace vlk::ui::qt {

// The timers, posted messages and drops of one Qt window.
class WindowPort {
 public:
  // Starts (or restarts) the timer id every elapseMs.
  virtual void SetTimer(int id, int elapseMs) = 0;
  // Stops the timer id.
  virtual void KillTimer(int id) = 0;
  // Queues message for the window object's message map; from any thread.
  virtual void Post(int message) = 0;
  // Takes dropped files, or not.
  virtual void AcceptDrops(bool accept) = 0;

 protected:
  ~WindowPort() = default;
};

}  // namespace vlk::ui::qt
