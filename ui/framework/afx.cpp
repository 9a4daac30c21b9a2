/*
 * Expands numbered inserts in one pass; inserted text is not scanned again, so a "%2" inside an
 * argument stays as it is.
 */
#include "ui/framework/afx.h"

#include <cstddef>

namespace vlk::ui {

CString AfxFormatString(std::string_view format, std::initializer_list<std::string_view> args) {
  CString text;
  text.reserve(format.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '%' && i + 1 < format.size()) {
      const char next = format[i + 1];
      if (next == '%') {
        text += '%';
        ++i;
        continue;
      }
      if (next >= '1' && next <= '9') {
        const auto index = static_cast<std::size_t>(next - '1');
        // With two arguments, "%3" gives index 2 and is dropped without text.
        if (index < args.size()) text += *(args.begin() + index);
        ++i;
        continue;
      }
    }
    // A "%" that starts no insert is kept, as in "5% off".
    text += c;
  }
  return text;
}

}  // namespace vlk::ui
