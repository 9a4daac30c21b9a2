// Dialog template 102, the main dialog: its frame and its controls in tab order,
// positions and sizes in dialog units. The one source of the layout: the Qt
// dialog is built from it and the Windows resource script is generated from it.
#pragma once

#include <array>
#include <span>
#include <string_view>

// Dialog template id of the main dialog.
inline constexpr int IDD_CONVERTER_DIALOG = 102;
// Icon group id of the application icon.
inline constexpr int IDI_CONVERTER = 128;
#ifndef IDOK
// The exit button: the standard OK button.
inline constexpr int IDOK = 1;
#endif
// Id of the controls that no command refers to (group boxes, labels).
inline constexpr int IDC_STATIC = -1;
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

namespace vlk::resources {

// What a control is; each kind is one statement of a resource script.
enum class ControlKind {
  DefPushButton,  // the default push button
  PushButton,     // a push button
  GroupBox,       // a frame with a title, takes no focus
  EditText,       // an edit control (single- or multi-line by its style)
  LText,          // left-aligned static text, takes no focus
};

// Style bits of a control beyond those its kind implies.
enum ControlStyle : unsigned {
  kTabStop = 1u << 0,      // reached with Tab
  kGroup = 1u << 1,        // starts a group
  kBorder = 1u << 2,       // thin border
  kAutoHScroll = 1u << 3,  // edit: scrolls sideways instead of wrapping
  kAutoVScroll = 1u << 4,  // edit: scrolls up and down
  kMultiLine = 1u << 5,    // edit: several lines
  kReadOnly = 1u << 6,     // edit: the user cannot change the text
  kWantReturn = 1u << 7,   // edit: Return belongs to the control, not to the default button
  kVScroll = 1u << 8,      // vertical scroll bar
  kHScroll = 1u << 9,      // horizontal scroll bar
};

// Style bits of the dialog frame.
enum DialogStyle : unsigned {
  kModalFrame = 1u << 0,   // dialog frame
  kPopup = 1u << 1,        // top-level window
  kVisible = 1u << 2,      // shown when created
  kCaption = 1u << 3,      // title bar
  kSysMenu = 1u << 4,      // window menu and close box
  kMinimizeBox = 1u << 5,  // minimize box
  kMaximizeBox = 1u << 6,  // maximize box
  kThickFrame = 1u << 7,   // resizable
  kCenter = 1u << 8,       // centred on its owner
  kAppWindow = 1u << 9,    // extended: shown in the task bar
};

// One control of a dialog template.
struct ControlTemplate {
  int id;                 // control id, IDC_STATIC for none
  ControlKind kind;       // what it is
  unsigned style;         // ControlStyle bits
  std::string_view text;  // caption (UTF-8)
  int x, y, cx, cy;       // position and size in dialog units
};

// A dialog template: the frame, its font and the controls in tab order.
struct DialogTemplate {
  int id;                                      // template id
  std::string_view caption;                    // title (UTF-8)
  std::string_view fontFace;                   // dialog font (UTF-8)
  std::string_view fallbackFontFace;           // used where fontFace is not installed
  int fontPointSize;                           // dialog font size in points
  unsigned style;                              // DialogStyle bits
  int x, y, cx, cy;                            // position and client size in dialog units
  std::span<const ControlTemplate> controls;   // in tab order
};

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

}  // namespace vlk::resources
