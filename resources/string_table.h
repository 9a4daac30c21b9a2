// The program's string table: the texts that open the alerts (entries 1 to 3)
// and the texts of the progress window (entries 201 to 205). "%1", "%2" mark
// where a formatted value goes.
#pragma once

#include <array>
#include <string_view>

// String resource ids.
inline constexpr int IDS_OPEN_FAILED = 1;    // the input could not be opened or read
inline constexpr int IDS_CREATE_FAILED = 2;  // the output could not be created or written
inline constexpr int IDS_BAD_VERSION = 3;    // the recording is not of version 3
inline constexpr int IDS_PROGRESS_CONVERTING = 201;  // the progress window's label
inline constexpr int IDS_PROGRESS_CANCEL = 202;      // its cancel button
inline constexpr int IDS_PROGRESS_OF_TOTAL = 203;    // bytes read (%1) of the recording's size (%2)
inline constexpr int IDS_PROGRESS_TIME_LEFT = 204;   // the time left (%1, h:mm:ss)
inline constexpr int IDS_PROGRESS_STOPPING = 205;    // shown once the run was asked to stop

namespace vlk::resources {

// Every string resource id, in the order of the table.
inline constexpr std::array<int, 8> kStringIds{
    IDS_OPEN_FAILED,         IDS_CREATE_FAILED,   IDS_BAD_VERSION,        IDS_PROGRESS_CONVERTING,
    IDS_PROGRESS_CANCEL,     IDS_PROGRESS_OF_TOTAL, IDS_PROGRESS_TIME_LEFT, IDS_PROGRESS_STOPPING,
};

// The text of a string resource; empty for an unknown id.
constexpr std::string_view LoadString(int id) noexcept {
  switch (id) {
    case IDS_OPEN_FAILED:
      return "ファイルをオープン出来ませんでした。";
    case IDS_CREATE_FAILED:
      return "ファイルを作成出来ませんでした。";
    case IDS_BAD_VERSION:
      return "VLKのファイルバージョンが間違っております。";
    case IDS_PROGRESS_CONVERTING:
      return "変換中…";
    case IDS_PROGRESS_CANCEL:
      return "キャンセル";
    case IDS_PROGRESS_OF_TOTAL:
      return "%1 / %2";
    case IDS_PROGRESS_TIME_LEFT:
      return "残り時間 %1";
    case IDS_PROGRESS_STOPPING:
      return "キャンセルしています…";
    default:
      return {};
  }
}

}  // namespace vlk::resources
