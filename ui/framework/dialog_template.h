// Resource types of the framework: dialog templates in dialog units, the
// styles their frames and controls take, and the standard control ids.
#pragma once

#include <span>
#include <string_view>

#ifndef IDOK
// The standard OK button.
inline constexpr int IDOK = 1;
#endif
#ifndef IDCANCEL
// The standard Cancel button.
inline constexpr int IDCANCEL = 2;
#endif
// Id of the controls that no command refers to (group boxes, labels).
inline constexpr int IDC_STATIC = -1;

namespace vlk::ui {

// What a control is; each kind is one statement of a resource script.
enum class ControlKind {
  DefPushButton,  // the default push button
  PushButton,     // a push button
  GroupBox,       // a frame with a title, takes no focus
  EditText,       // an edit control (single- or multi-line by its style)
  LText,          // left-aligned static text, takes no focus
  Progress,       // a progress bar, takes no focus
  ComboBox,       // a drop-down list to choose one of its items (its text: the items, separated by '\n')
  CheckBox,       // a check box that changes when clicked (its text: the caption)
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
  kVisible = 1u << 2,      // shown when created (a modal dialog without it waits for ShowWindow)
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

}  // namespace vlk::ui
