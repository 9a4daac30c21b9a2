// The dialog template of vlkview's colour levels (106): the amplitudes of the
// lowest and the highest colour, typed.
#pragma once

#include <array>

#include "ui/framework/dialog_template.h"

// Dialog template id of the colour levels.
inline constexpr int IDD_LEVELS = 106;
// The amplitude the lowest colour and the highest colour stand for.
inline constexpr int IDC_LEVELS_LOW = 1060;
inline constexpr int IDC_LEVELS_HIGH = 1061;
// What the values must be, or why those typed cannot be taken.
inline constexpr int IDC_LEVELS_NOTE = 1062;

namespace vlk::resources {

using namespace ui;

inline constexpr std::array<ControlTemplate, 7> kLevelsControls{{
    {IDC_STATIC, ControlKind::LText, 0, "下端(振幅)", 7, 9, 50, 8},
    {IDC_LEVELS_LOW, ControlKind::EditText, kBorder | kTabStop | kAutoHScroll, "", 60, 7, 80, 13},
    {IDC_STATIC, ControlKind::LText, 0, "上端(振幅)", 7, 26, 50, 8},
    {IDC_LEVELS_HIGH, ControlKind::EditText, kBorder | kTabStop | kAutoHScroll, "", 60, 24, 80, 13},
    {IDC_LEVELS_NOTE, ControlKind::LText, 0, "", 7, 43, 186, 18},
    {IDOK, ControlKind::DefPushButton, kTabStop, "OK", 87, 66, 50, 14},
    {IDCANCEL, ControlKind::PushButton, kTabStop, "キャンセル", 143, 66, 50, 14},
}};

// Template 106: the colour levels of vlkview.
inline constexpr DialogTemplate kLevelsDialog{
    IDD_LEVELS,
    "表示レベル",
    "ＭＳ Ｐゴシック",
    "IPAPGothic",
    9,
    kModalFrame | kPopup | kVisible | kCaption | kSysMenu | kCenter,
    0,
    0,
    200,
    87,
    kLevelsControls,
};

}  // namespace vlk::resources
