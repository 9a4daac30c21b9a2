#include "ui/app_start.h"

#include <filesystem>
#include <system_error>

#include "platform/text.h"

namespace vlk::ui {

void CFilesCommandLineInfo::ParseParam(const CString& param, bool flag, bool last) {
  (void)last;
  if (flag) {
    m_options.push_back('-' + param);
  } else {
    m_files.push_back(param);
  }
}

CString AbsolutePath(const CString& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(platform::PathFromUtf8(path), ec);
  if (ec) return path;
  return platform::Utf8FromPath(absolute.lexically_normal());
}

}  // namespace vlk::ui
