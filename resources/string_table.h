// The program's string table: the texts that open the alerts (entries 1 to 3),
// the texts of the progress window (entries 201 to 205), vlkconv's questions
// (206 to 209) and those of the
// viewer vlkview (entries 301 on). "%1", "%2" mark where a formatted value goes.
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
// vlkconv's questions before a large conversion and after a cancelled one.
inline constexpr int IDS_CONVERT_BEYOND_SHEET = 206;  // lines %1, columns %2, bytes %3, a sheet's %4 × %5
inline constexpr int IDS_CONVERT_LARGE = 207;         // lines %1, columns %2, bytes %3
inline constexpr int IDS_CANCELLED_PARTIAL = 208;     // the partial CSV (%1) and its size (%2)
inline constexpr int IDS_PARTIAL_REMOVED = 209;       // the log line once the partial CSV (%1) is removed
// The viewer's menus.
inline constexpr int IDS_VIEW_MENU_FILE = 301;      // ファイル
inline constexpr int IDS_VIEW_OPEN = 302;           // 開く…
inline constexpr int IDS_VIEW_CLOSE = 303;          // 閉じる
inline constexpr int IDS_VIEW_EXIT = 304;           // 終了
inline constexpr int IDS_VIEW_MENU_VIEW = 305;      // 表示
inline constexpr int IDS_VIEW_WHOLE = 306;          // 全体
inline constexpr int IDS_VIEW_ZOOM_IN = 307;        // 拡大
inline constexpr int IDS_VIEW_ZOOM_OUT = 308;       // 縮小
inline constexpr int IDS_VIEW_BACK = 309;           // 戻る
inline constexpr int IDS_VIEW_FOLLOW_END = 310;     // 末尾を追う
inline constexpr int IDS_VIEW_AUTO_LEVELS = 311;    // 自動レベル
inline constexpr int IDS_VIEW_VIRIDIS = 312;        // 配色 viridis
inline constexpr int IDS_VIEW_INFERNO = 313;        // 配色 inferno
inline constexpr int IDS_VIEW_GRAY = 314;           // 配色 gray
inline constexpr int IDS_VIEW_MAX = 315;            // 最大
inline constexpr int IDS_VIEW_MEAN = 316;           // 平均
inline constexpr int IDS_VIEW_MIN = 317;            // 最小
inline constexpr int IDS_VIEW_MENU_HELP = 318;      // ヘルプ
inline constexpr int IDS_VIEW_HELP = 319;           // 使い方
inline constexpr int IDS_VIEW_SIDE_PLOTS = 320;     // スペクトルと時間変化
inline constexpr int IDS_VIEW_MENU_EDIT = 321;      // 編集
inline constexpr int IDS_VIEW_COPY = 322;           // コピー
inline constexpr int IDS_VIEW_SELECT_VIEW = 323;    // 表示範囲を選択
inline constexpr int IDS_VIEW_CLEAR_SELECTION = 324;  // 選択を解除
inline constexpr int IDS_VIEW_EXPORT_CSV = 325;     // CSVに書き出し…
inline constexpr int IDS_VIEW_EXPORT_PNG = 326;     // 画像を書き出し…
inline constexpr int IDS_VIEW_ADD_MARKER = 327;     // マーカーを追加
inline constexpr int IDS_VIEW_DELETE_MARKER = 328;  // マーカーを削除
inline constexpr int IDS_VIEW_CLEAR_MARKERS = 329;  // マーカーをすべて削除
// The viewer's status bar and help.
inline constexpr int IDS_VIEW_PREVIEW = 330;        // the picture is from sampled sweeps
inline constexpr int IDS_VIEW_READING = 331;        // the pass over the file, %1 percent
inline constexpr int IDS_VIEW_REFINING = 332;       // a wide view being read exactly
inline constexpr int IDS_VIEW_EXTENT = 333;         // %1 sweeps x %2 bins of %3 x %4
inline constexpr int IDS_VIEW_NO_FILE = 334;        // no recording open
inline constexpr int IDS_VIEW_HELP_TEXT = 335;      // F1's text (%1: the version)
inline constexpr int IDS_VIEW_MANY_FILES = 336;     // more than one file given (%1: how many)
inline constexpr int IDS_VIEW_USAGE = 337;          // unknown options (%1: them)
inline constexpr int IDS_VIEW_FOLLOWING = 338;      // the view follows the end of a growing file
inline constexpr int IDS_VIEW_READ_FAILED = 339;    // the pass stopped at a read error (%1: the reason)
inline constexpr int IDS_VIEW_SELECTION = 340;      // the selection: %1 - %2 Hz, %3 - %4 UTC, %5 bins x %6 sweeps
inline constexpr int IDS_VIEW_COPY_TOO_MANY = 341;  // a selection too large to copy, the export offered (%1 cells, %2 at most, %3 the command)
inline constexpr int IDS_VIEW_COPY_NOTHING = 342;   // nothing selected and no sweep under the cursor
inline constexpr int IDS_VIEW_COPY_FAILED = 343;    // the clipboard did not take the text
inline constexpr int IDS_VIEW_PNG_WRITTEN = 345;    // the picture written (%1 the file, %2 x %3 its pixels)
inline constexpr int IDS_VIEW_MARKERS_FULL = 346;   // a marker past the most a view holds (%1 the most)
inline constexpr int IDS_VIEW_REPLACED = 347;       // the file shown holds another recording now, shown anew (%1 the file)
inline constexpr int IDS_VIEW_REPLACED_UNREADABLE = 348;  // the same, but that one cannot be shown (%1 the file, %2 why)
inline constexpr int IDS_VIEW_SHRUNK = 349;         // the file shown lost sweeps, what remains shown anew (%1 the file, %2 sweeps before, %3 now)
inline constexpr int IDS_VIEW_LEVELS = 360;         // 表示レベル…

namespace vlk::resources {

// Every string resource id, in the order of the table.
inline constexpr std::array<int, 8> kStringIds{
    IDS_OPEN_FAILED,         IDS_CREATE_FAILED,   IDS_BAD_VERSION,        IDS_PROGRESS_CONVERTING,
    IDS_PROGRESS_CANCEL,     IDS_PROGRESS_OF_TOTAL, IDS_PROGRESS_TIME_LEFT, IDS_PROGRESS_STOPPING,
};

// Every string resource id of the viewer, in the order of the table.
inline constexpr std::array<int, 50> kViewerStringIds{
    IDS_VIEW_MENU_FILE, IDS_VIEW_OPEN,      IDS_VIEW_CLOSE,      IDS_VIEW_EXIT,       IDS_VIEW_MENU_VIEW,
    IDS_VIEW_WHOLE,     IDS_VIEW_ZOOM_IN,   IDS_VIEW_ZOOM_OUT,   IDS_VIEW_BACK,       IDS_VIEW_FOLLOW_END,
    IDS_VIEW_AUTO_LEVELS, IDS_VIEW_VIRIDIS, IDS_VIEW_INFERNO,    IDS_VIEW_GRAY,       IDS_VIEW_MAX,
    IDS_VIEW_MEAN,      IDS_VIEW_MIN,       IDS_VIEW_MENU_HELP,  IDS_VIEW_HELP,       IDS_VIEW_PREVIEW,
    IDS_VIEW_READING,   IDS_VIEW_REFINING,  IDS_VIEW_EXTENT,     IDS_VIEW_NO_FILE,    IDS_VIEW_HELP_TEXT,
    IDS_VIEW_MANY_FILES, IDS_VIEW_USAGE,    IDS_VIEW_FOLLOWING,  IDS_VIEW_READ_FAILED, IDS_VIEW_SIDE_PLOTS,
    IDS_VIEW_MENU_EDIT, IDS_VIEW_COPY,      IDS_VIEW_SELECT_VIEW, IDS_VIEW_CLEAR_SELECTION, IDS_VIEW_SELECTION,
    IDS_VIEW_COPY_TOO_MANY, IDS_VIEW_COPY_NOTHING, IDS_VIEW_COPY_FAILED, IDS_VIEW_EXPORT_CSV,
    IDS_VIEW_EXPORT_PNG, IDS_VIEW_PNG_WRITTEN, IDS_VIEW_LEVELS, IDS_VIEW_ADD_MARKER,
    IDS_VIEW_DELETE_MARKER, IDS_VIEW_CLEAR_MARKERS, IDS_VIEW_MARKERS_FULL, IDS_VIEW_REPLACED,
    IDS_VIEW_REPLACED_UNREADABLE, IDS_VIEW_SHRUNK,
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
    case IDS_CONVERT_BEYOND_SHEET:
      return "このVLKファイルを変換すると、CSVは %1 行 × %2 列、およそ %3 になります。\n"
             "Excel や LibreOffice Calc が読み込むのは最初の %4 行 × %5 列までで、"
             "このCSVを丸ごと開ける表計算ソフトはありません。\n\n"
             "変換を続けますか?";
    case IDS_CONVERT_LARGE:
      return "このVLKファイルを変換すると、CSVは %1 行 × %2 列、およそ %3 になります。\n"
             "書き出しには時間とディスクの空きが要り、表計算ソフトで開くのも重くなります。\n\n"
             "変換を続けますか?";
    case IDS_CANCELLED_PARTIAL:
      return "途中までの不完全なCSVが残っています: %1 (%2)\n\n削除しますか?";
    case IDS_PARTIAL_REMOVED:
      return "途中までのCSVを削除しました: %1\r\n";
    case IDS_VIEW_MENU_FILE:
      return "ファイル";
    case IDS_VIEW_OPEN:
      return "開く…";
    case IDS_VIEW_CLOSE:
      return "閉じる";
    case IDS_VIEW_EXIT:
      return "終了";
    case IDS_VIEW_MENU_VIEW:
      return "表示";
    case IDS_VIEW_WHOLE:
      return "全体";
    case IDS_VIEW_ZOOM_IN:
      return "拡大";
    case IDS_VIEW_ZOOM_OUT:
      return "縮小";
    case IDS_VIEW_BACK:
      return "戻る";
    case IDS_VIEW_FOLLOW_END:
      return "末尾を追う";
    case IDS_VIEW_AUTO_LEVELS:
      return "自動レベル";
    case IDS_VIEW_VIRIDIS:
      return "配色 viridis";
    case IDS_VIEW_INFERNO:
      return "配色 inferno";
    case IDS_VIEW_GRAY:
      return "配色 gray";
    case IDS_VIEW_MAX:
      return "最大";
    case IDS_VIEW_MEAN:
      return "平均";
    case IDS_VIEW_MIN:
      return "最小";
    case IDS_VIEW_MENU_HELP:
      return "ヘルプ";
    case IDS_VIEW_HELP:
      return "使い方";
    case IDS_VIEW_SIDE_PLOTS:
      return "スペクトルと時間変化";
    case IDS_VIEW_MENU_EDIT:
      return "編集";
    case IDS_VIEW_COPY:
      return "コピー";
    case IDS_VIEW_SELECT_VIEW:
      return "表示範囲を選択";
    case IDS_VIEW_CLEAR_SELECTION:
      return "選択を解除";
    case IDS_VIEW_EXPORT_CSV:
      return "CSVに書き出し…";
    case IDS_VIEW_EXPORT_PNG:
      return "画像を書き出し…";
    case IDS_VIEW_PREVIEW:
      return "プレビュー(間引き)";
    case IDS_VIEW_READING:
      return "全体を読込中 %1%";
    case IDS_VIEW_REFINING:
      return "詳細を読込中…";
    case IDS_VIEW_EXTENT:
      return "%1 スイープ × %2 ビン / 全 %3 × %4";
    case IDS_VIEW_NO_FILE:
      return "ファイルを開いてください(ファイル → 開く…、またはドロップ)";
    case IDS_VIEW_HELP_TEXT:
      return "vlkview %1\n\n"
             "VLK形式のスペクトル記録(.vlk)を、時間を縦・周波数を横にした画像で表示します。\n\n"
             "ホイール: 時間方向の拡大・縮小(カーソルの位置を中心に)\n"
             "Ctrl+ホイール: 周波数方向の拡大・縮小\n"
             "左ドラッグ: 囲んだ範囲を拡大　右ドラッグ・矢印キー: 移動\n"
             "Shift+ドラッグ: 範囲を選択(Ctrl+A: 表示範囲、Esc: 解除)　Ctrl+C: 選択範囲(またはカーソルのスイープ)をコピー\n"
             "Ctrl+E: 選択範囲(なければ表示範囲)をCSVに書き出し　Ctrl+S: 表示範囲を画像(PNG)に書き出し\n"
             "Home: 全体　Backspace: 戻る　End: 末尾を追う\n"
             "S: カーソルの行のスペクトル(下)と列の時間変化(右)\n"
             "M: カーソルのセルにマーカー(8個まで、表に1番との差)　Delete: カーソルの下のマーカーを削除\n"
             "カラーバーの上端・下端をドラッグ: 表示レベルの変更(L: 数値で入力、A: 自動に戻す)\n\n"
             "ファイルは読むだけで、書き換えません。";
    case IDS_VIEW_MANY_FILES:
      return "vlkview で一度に開けるVLKファイルは1つだけです(%1 個のファイルが渡されました)。";
    case IDS_VIEW_USAGE:
      return "vlkview が受け取るのは表示するVLKファイル1つだけです。分からないオプション: %1\n"
             "使い方: vlkview [VLKファイル]";
    case IDS_VIEW_FOLLOWING:
      return "末尾を追跡中";
    case IDS_VIEW_READ_FAILED:
      return "読み込みエラー: %1";
    case IDS_VIEW_SELECTION:
      return "選択 %1 – %2 Hz  %3 – %4  %5 ビン × %6 スイープ";
    case IDS_VIEW_COPY_TOO_MANY:
      return "選択範囲は %1 セルあります。クリップボードにコピーできるのは %2 セルまでです。\n"
             "CSVに書き出しますか(Ctrl+E と同じ)?\n\n"
             "コマンドで書き出すときは:\n%3";
    case IDS_VIEW_COPY_NOTHING:
      return "コピーする範囲がありません。Shift+ドラッグで範囲を選択するか、カーソルをスイープの上に置いてください。";
    case IDS_VIEW_COPY_FAILED:
      return "クリップボードにコピー出来ませんでした。";
    case IDS_VIEW_PNG_WRITTEN:
      return "%1 に書き出しました(%2 × %3 ピクセル)。";
    case IDS_VIEW_LEVELS:
      return "表示レベル…";
    case IDS_VIEW_ADD_MARKER:
      return "マーカーを追加";
    case IDS_VIEW_DELETE_MARKER:
      return "マーカーを削除";
    case IDS_VIEW_CLEAR_MARKERS:
      return "マーカーをすべて削除";
    case IDS_VIEW_MARKERS_FULL:
      return "マーカーは %1 個までです。Delete でカーソルの下のマーカーを削除できます。";
    case IDS_VIEW_REPLACED:
      return "%1 は別の記録に書き換えられました(ヘッダーが変わりました)。\n"
             "前の記録の表示・選択・マーカーは消え、新しい記録を最初から表示します。";
    case IDS_VIEW_REPLACED_UNREADABLE:
      return "%1 は別の内容に書き換えられたため、前の記録は閉じました。新しい内容は表示できません:\n%2";
    case IDS_VIEW_SHRUNK:
      return "注意: %1 は表示中に短くなりました(%2 スイープ中 %3 スイープが残っています)。\n"
             "残ったスイープを最初から表示します。";
    default:
      return {};
  }
}

}  // namespace vlk::resources
