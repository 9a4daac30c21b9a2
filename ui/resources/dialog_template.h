// The dialog templates of vlkconv: 102, the main dialog, and 103, the progress
// window of a long conversion; each frame with its controls in tab order,
// positions and sizes in dialog units. The one source of the layouts: the Qt
// dialogs are built from them and the Windows resource script is generated
// from them.
#pragma once

#include <array>

#include "resources/string_table.h"
#include "ui/framework/dialog_template.h"

// Resource ids of vlkconv.

// Dialog template id of the main dialog.
inline constexpr int IDD_CONVERTER_DIALOG = 102;
// Icon group id of the application icon.
inline constexpr int IDI_CONVERTER = 128;
// The input path field.
inline constexpr int IDC_INPUT_PATH = 1000;
// The Browse button of the input.
inline constexpr int IDC_BROWSE_INPUT = 1001;
// The output path field.
inline constexpr int IDC_OUTPUT_PATH = 1002;
// The Browse button of the output.
inline constexpr int IDC_BROWSE_OUTPUT = 1003;
// The convert button.
inline constexpr int IDC_CONVERT = 1004;
// The read-only message log.
inline constexpr int IDC_LOG = 1005;
// Dialog template id of the progress window.
inline constexpr int IDD_PROGRESS = 103;
// The progress window's bar.
inline constexpr int IDC_PROGRESS_BAR = 1010;
// The progress window's figures: bytes done of the total, time left.
inline constexpr int IDC_PROGRESS_TEXT = 1011;

namespace vlk::resources {

// The framework's template types and style bits, as the data below spells them.
using namespace ui;

inline constexpr std::array<ControlTemplate, 10> kConverterDialogControls{{
    {IDOK, ControlKind::DefPushButton, kTabStop, "終了", 178, 210, 50, 14},
    {IDC_STATIC, ControlKind::GroupBox, 0, "vlkファイル", 7, 7, 221, 32},
    {IDC_INPUT_PATH, ControlKind::EditText, kBorder | kTabStop | kAutoHScroll, "", 13, 19, 165, 13},
    {IDC_BROWSE_INPUT, ControlKind::PushButton, kTabStop, "Browse", 183, 19, 40, 13},
    {IDC_STATIC, ControlKind::GroupBox, 0, "csvファイル", 7, 39, 221, 32},
    {IDC_OUTPUT_PATH, ControlKind::EditText, kBorder | kTabStop | kAutoHScroll, "", 13, 51, 165, 13},
    {IDC_BROWSE_OUTPUT, ControlKind::PushButton, kTabStop, "Browse", 183, 51, 40, 13},
    {IDC_CONVERT, ControlKind::PushButton, kTabStop, "VLK⇒CSV", 59, 71, 115, 21},
    {IDC_LOG, ControlKind::EditText,
     kMultiLine | kReadOnly | kBorder | kVScroll | kHScroll | kAutoVScroll | kAutoHScroll |
         kWantReturn | kTabStop,
     "", 7, 106, 221, 101},
    {IDC_STATIC, ControlKind::LText, kGroup, "出力メッセージ", 7, 96, 44, 8},
}};

// Template 102: the main dialog.
inline constexpr DialogTemplate kConverterDialog{
    IDD_CONVERTER_DIALOG,
    "vlkconv",
    "ＭＳ Ｐゴシック",
    "IPAPGothic",
    9,
    kModalFrame | kPopup | kVisible | kCaption | kSysMenu | kAppWindow,
    0,
    0,
    235,
    231,
    kConverterDialogControls,
};

inline constexpr std::array<ControlTemplate, 4> kProgressDialogControls{{
    {IDC_STATIC, ControlKind::LText, 0, LoadString(IDS_PROGRESS_CONVERTING), 7, 7, 186, 8},
    {IDC_PROGRESS_BAR, ControlKind::Progress, kBorder, "", 7, 19, 186, 10},
    {IDC_PROGRESS_TEXT, ControlKind::LText, 0, "", 7, 33, 186, 8},
    {IDCANCEL, ControlKind::PushButton, kTabStop, LoadString(IDS_PROGRESS_CANCEL), 75, 47, 50, 14},
}};

// Template 103: the progress window. Not visible when created: it runs
// modally, hidden, and is shown only when a conversion takes a while.
inline constexpr DialogTemplate kProgressDialog{
    IDD_PROGRESS,
    "vlkconv",
    "ＭＳ Ｐゴシック",
    "IPAPGothic",
    9,
    kModalFrame | kPopup | kCaption | kSysMenu | kCenter,
    0,
    0,
    200,
    68,
    kProgressDialogControls,
};

}  // namespace vlk::resources
