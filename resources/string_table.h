// The program's string table (entries 1 to 3): the texts that open the alerts.
#pragma once

#include <string_view>

// String resource ids.
inline constexpr int IDS_OPEN_FAILED = 1;    // the input could not be opened or read
inline constexpr int IDS_CREATE_FAILED = 2;  // the output could not be created or written
inline constexpr int IDS_BAD_VERSION = 3;    // the recording is not of version 3

namespace vlk::resources {

// The text of a string resource; empty for an unknown id.
constexpr std::string_view LoadString(int id) noexcept {
  switch (id) {
    case IDS_OPEN_FAILED:
      return "ファイルをオープン出来ませんでした。";
    case IDS_CREATE_FAILED:
      return "ファイルを作成出来ませんでした。";
    case IDS_BAD_VERSION:
      return "VLKのファイルバージョンが間違っております。";
    default:
      return {};
  }
}

}  // namespace vlk::resources
