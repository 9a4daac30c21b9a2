// The timers of a window by the application's ids (SetTimer), over Qt's own
// timers: shared by the dialogs and the frame windows of the Qt back end.
#pragma once

#include <QObject>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace vlk::ui::qt {

// The timers one window has started.
class WindowTimers {
 public:
  // Starts timer id on owner every elapseMs, in place of one of the same id.
  void Set(QObject& owner, int id, int elapseMs) {
    Kill(owner, id);
    m_timers.emplace_back(id, owner.startTimer(elapseMs));
  }
  // Stops timer id, if it runs.
  void Kill(QObject& owner, int id) {
    std::erase_if(m_timers, [&owner, id](const std::pair<int, int>& timer) {
      if (timer.first != id) return false;
      owner.killTimer(timer.second);
      return true;
    });
  }
  // The application's id of one of Qt's timers, if it is one of these.
  std::optional<int> IdOf(int qtId) const {
    for (const auto& [id, started] : m_timers) {
      if (started == qtId) return id;
    }
    return std::nullopt;
  }

 private:
  std::vector<std::pair<int, int>> m_timers;  // (timer id, Qt's timer id)
};

}  // namespace vlk::ui::qt
