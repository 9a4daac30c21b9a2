// The dialog templates of vlkview's exports: the CSV export (104), the window
// of the recording, the table's options and its form (CSV or an Excel
// workbook), what the table will be, and the
// buttons; the picture's size (105), asked before the Save dialog.
#pragma once

#include <array>

#include "ui/framework/dialog_template.h"

// Dialog template id of the CSV export.
inline constexpr int IDD_EXPORT_CSV = 104;
// The band: the lowest and highest frequency kept (Hz).
inline constexpr int IDC_EXPORT_FMIN = 1020;
inline constexpr int IDC_EXPORT_FMAX = 1021;
// The span: the first time kept and the time before which sweeps are kept (UTC).
inline constexpr int IDC_EXPORT_FROM = 1022;
inline constexpr int IDC_EXPORT_TO = 1023;
// The time column: raw, iso or sheet.
inline constexpr int IDC_EXPORT_TIME = 1024;
// One line every N sweeps, and how they are combined: max, min or mean.
inline constexpr int IDC_EXPORT_EVERY = 1025;
inline constexpr int IDC_EXPORT_REDUCE = 1026;
// The layout: wide or long.
inline constexpr int IDC_EXPORT_LAYOUT = 1027;
// Cut the table into files that fit a spreadsheet.
inline constexpr int IDC_EXPORT_SPREADSHEET = 1028;
// What the CSV will be: its lines and columns, whether it fits a spreadsheet, or why nothing can be written.
inline constexpr int IDC_EXPORT_SUMMARY = 1029;
// What is written: a CSV or an Excel workbook.
inline constexpr int IDC_EXPORT_FORMAT = 1030;

// Dialog template id of the picture's size.
inline constexpr int IDD_IMAGE_SIZE = 105;
// The plot area's width and height in pixels.
inline constexpr int IDC_IMAGE_WIDTH = 1040;
inline constexpr int IDC_IMAGE_HEIGHT = 1041;
// Why the size is refused, when it is.
inline constexpr int IDC_IMAGE_SIZE_PROBLEM = 1042;

namespace vlk::resources {

using namespace ui;

inline constexpr std::array<ControlTemplate, 22> kExportCsvControls{{
    {IDC_STATIC, ControlKind::LText, 0, "周波数(Hz)", 7, 9, 50, 8},
    {IDC_EXPORT_FMIN, ControlKind::EditText, kBorder | kTabStop | kAutoHScroll, "", 60, 7, 118, 13},
    {IDC_STATIC, ControlKind::LText, 0, "～", 181, 9, 8, 8},
    {IDC_EXPORT_FMAX, ControlKind::EditText, kBorder | kTabStop | kAutoHScroll, "", 192, 7, 121, 13},
    {IDC_STATIC, ControlKind::LText, 0, "時刻(UTC)", 7, 26, 50, 8},
    {IDC_EXPORT_FROM, ControlKind::EditText, kBorder | kTabStop | kAutoHScroll, "", 60, 24, 118, 13},
    {IDC_STATIC, ControlKind::LText, 0, "～", 181, 26, 8, 8},
    {IDC_EXPORT_TO, ControlKind::EditText, kBorder | kTabStop | kAutoHScroll, "", 192, 24, 121, 13},
    {IDC_STATIC, ControlKind::LText, 0, "時刻の列", 7, 43, 50, 8},
    {IDC_EXPORT_TIME, ControlKind::ComboBox, kTabStop,
     "raw: 秒とマイクロ秒の2列\niso: 2010-01-01T00:00:00.000000Z\nsheet: 2010-01-01 00:00:00.000000(表計算ソフト向け)",
     60, 41, 253, 13},
    {IDC_STATIC, ControlKind::LText, 0, "間引き", 7, 60, 50, 8},
    {IDC_EXPORT_EVERY, ControlKind::EditText, kBorder | kTabStop | kAutoHScroll, "1", 60, 58, 30, 13},
    {IDC_STATIC, ControlKind::LText, 0, "スイープごとに1行、", 93, 60, 80, 8},
    {IDC_EXPORT_REDUCE, ControlKind::ComboBox, kTabStop, "最大\n最小\n平均(線形パワー)", 192, 58, 121, 13},
    {IDC_STATIC, ControlKind::LText, 0, "表の形", 7, 77, 50, 8},
    {IDC_EXPORT_LAYOUT, ControlKind::ComboBox, kTabStop,
     "wide: スイープごとに1行、ビンごとに1列\nlong: スイープとビンごとに1行(時刻、周波数、振幅)", 60, 75, 253, 13},
    {IDC_STATIC, ControlKind::LText, 0, "形式", 7, 94, 50, 8},
    {IDC_EXPORT_FORMAT, ControlKind::ComboBox, kTabStop, "CSV\nExcel ワークブック(.xlsx、シートごとに表計算ソフトに収まる)", 60,
     92, 253, 13},
    {IDC_EXPORT_SPREADSHEET, ControlKind::CheckBox, kTabStop,
     "表計算ソフトに収まるように分割する(1,048,575行、16,382ビンごと)", 60, 110, 253, 10},
    {IDC_EXPORT_SUMMARY, ControlKind::LText, 0, "", 7, 127, 306, 26},
    {IDOK, ControlKind::DefPushButton, kTabStop, "書き出し…", 207, 159, 50, 14},
    {IDCANCEL, ControlKind::PushButton, kTabStop, "キャンセル", 263, 159, 50, 14},
}};

// Template 104: the CSV export of vlkview.
inline constexpr DialogTemplate kExportCsvDialog{
    IDD_EXPORT_CSV,
    "CSVに書き出し",
    "ＭＳ Ｐゴシック",
    "IPAPGothic",
    9,
    kModalFrame | kPopup | kVisible | kCaption | kSysMenu | kCenter,
    0,
    0,
    320,
    180,
    kExportCsvControls,
};

inline constexpr std::array<ControlTemplate, 8> kImageSizeControls{{
    {IDC_STATIC, ControlKind::LText, 0, "幅", 7, 9, 20, 8},
    {IDC_IMAGE_WIDTH, ControlKind::EditText, kBorder | kTabStop | kAutoHScroll, "", 30, 7, 40, 13},
    {IDC_STATIC, ControlKind::LText, 0, "高さ", 78, 9, 20, 8},
    {IDC_IMAGE_HEIGHT, ControlKind::EditText, kBorder | kTabStop | kAutoHScroll, "", 101, 7, 40, 13},
    {IDC_STATIC, ControlKind::LText, 0, "ピクセル(グラフの部分、1～8192)", 147, 9, 126, 8},
    {IDC_IMAGE_SIZE_PROBLEM, ControlKind::LText, 0, "", 7, 26, 266, 18},
    {IDOK, ControlKind::DefPushButton, kTabStop, "次へ…", 167, 48, 50, 14},
    {IDCANCEL, ControlKind::PushButton, kTabStop, "キャンセル", 223, 48, 50, 14},
}};

// Template 105: the size of the picture that 画像を書き出し… writes.
inline constexpr DialogTemplate kImageSizeDialog{
    IDD_IMAGE_SIZE,
    "画像の大きさ",
    "ＭＳ Ｐゴシック",
    "IPAPGothic",
    9,
    kModalFrame | kPopup | kVisible | kCaption | kSysMenu | kCenter,
    0,
    0,
    280,
    69,
    kImageSizeControls,
};

}  // namespace vlk::resources
