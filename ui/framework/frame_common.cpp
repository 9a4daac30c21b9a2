// The parts of the frame classes that both back ends share: the message map
// and the accelerator texts.
#include "ui/framework/frame_wnd.h"

#include <array>
#include <cctype>
#include <cstddef>

namespace vlk::ui {
namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

struct KeyName {
  std::string_view name;
  unsigned key;
};

constexpr std::array<KeyName, 19> kKeyNames{{
    {"Backspace", VK_BACK}, {"Tab", VK_TAB},       {"Return", VK_RETURN},  {"Enter", VK_RETURN},
    {"Esc", VK_ESCAPE},     {"Escape", VK_ESCAPE}, {"Space", VK_SPACE},    {"PgUp", VK_PRIOR},
    {"PgDown", VK_NEXT},    {"End", VK_END},       {"Home", VK_HOME},      {"Left", VK_LEFT},
    {"Up", VK_UP},          {"Right", VK_RIGHT},   {"Down", VK_DOWN},      {"Ins", VK_INSERT},
    {"Insert", VK_INSERT},  {"Del", VK_DELETE},    {"Delete", VK_DELETE},
}};

constexpr std::array<KeyName, 3> kModifierNames{{{"Ctrl", MK_CONTROL}, {"Shift", MK_SHIFT}, {"Alt", kAltKey}}};

// One alternative ("Ctrl++"); false when it is not understood.
bool ParseKey(std::string_view text, AcceleratorKey& parsed) {
  parsed = {};
  // Modifiers end at a '+' that is not the key itself.
  for (std::size_t plus = text.find('+', 1); plus != std::string_view::npos; plus = text.find('+', 1)) {
    const std::string_view name = text.substr(0, plus);
    bool known = false;
    for (const KeyName& modifier : kModifierNames) {
      if (SameLetters(name, modifier.name)) {
        parsed.modifiers |= modifier.key;
        known = true;
      }
    }
    if (!known) return false;
    text.remove_prefix(plus + 1);
  }
  if (text.size() == 1) {
    const auto c = static_cast<unsigned char>(text.front());
    if (std::isalnum(c)) {
      parsed.key = static_cast<unsigned>(std::toupper(c));
    } else if (c > ' ' && c < 0x7F && c != '|') {
      parsed.character = static_cast<char>(c);
    } else {
      return false;
    }
    return true;
  }
  if (text.size() >= 2 && (text[0] == 'F' || text[0] == 'f')) {
    unsigned number = 0;
    for (const char c : text.substr(1)) {
      if (c < '0' || c > '9' || number > 2) return false;
      number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number < 1 || number > 12) return false;
    parsed.key = VK_F1 + number - 1;
    return true;
  }
  for (const KeyName& name : kKeyNames) {
    if (SameLetters(text, name.name)) {
      parsed.key = name.key;
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<AcceleratorKey> ParseAccelerator(std::string_view text) {
  std::vector<AcceleratorKey> keys;
  // '|' separates alternatives (and is never a key itself).
  for (;;) {
    const std::size_t bar = text.find('|');
    AcceleratorKey key;
    if (!ParseKey(text.substr(0, bar), key)) return {};
    keys.push_back(key);
    if (bar == std::string_view::npos) break;
    text.remove_prefix(bar + 1);
  }
  return keys;
}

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
