// The parts of the frame classes that both back ends share: the message map.
#include "ui/framework/frame_wnd.h"

namespace vlk::ui {

std::span<const FrameMapEntry> CFrameWnd::GetMessageMap() const { return {}; }

bool CFrameWnd::Dispatch(FrameEvent event, int id) {
  for (const FrameMapEntry& entry : GetMessageMap()) {
    if (entry.event == event && entry.id == id) {
      (this->*entry.handler)();
      return true;
    }
  }
  return false;
}

void CFrameWnd::SendCommand(int id) { Dispatch(FrameEvent::Command, id); }

}  // namespace vlk::ui
