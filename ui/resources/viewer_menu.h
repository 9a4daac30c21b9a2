// The menu of vlkview: its commands, their keys and the texts of the string table.
#pragma once

#include <array>

#include "resources/string_table.h"
#include "ui/framework/frame_wnd.h"

// Commands of the viewer's menu.
inline constexpr int ID_FILE_OPEN = 0xE101;
inline constexpr int ID_FILE_CLOSE = 0xE102;
inline constexpr int ID_FILE_EXPORT_CSV = 0x8030;
inline constexpr int ID_FILE_EXPORT_PNG = 0x8031;
inline constexpr int ID_APP_EXIT = 0xE141;
inline constexpr int ID_VIEW_WHOLE = 0x8001;
inline constexpr int ID_VIEW_ZOOM_IN = 0x8002;
inline constexpr int ID_VIEW_ZOOM_OUT = 0x8003;
inline constexpr int ID_VIEW_BACK = 0x8004;
inline constexpr int ID_VIEW_FOLLOW_END = 0x8005;
inline constexpr int ID_VIEW_AUTO_LEVELS = 0x8006;
inline constexpr int ID_VIEW_LEVELS = 0x8008;
inline constexpr int ID_VIEW_SIDE_PLOTS = 0x8007;
inline constexpr int ID_VIEW_VIRIDIS = 0x8010;  // the three colour tables, in this order
inline constexpr int ID_VIEW_INFERNO = 0x8011;
inline constexpr int ID_VIEW_GRAY = 0x8012;
inline constexpr int ID_VIEW_MAX = 0x8020;      // the three reductions, in this order
inline constexpr int ID_VIEW_MEAN = 0x8021;
inline constexpr int ID_VIEW_MIN = 0x8022;
inline constexpr int ID_HELP_USAGE = 0xE146;
inline constexpr int ID_EDIT_COPY = 0xE122;
inline constexpr int ID_EDIT_SELECT_VIEW = 0xE12A;
inline constexpr int ID_EDIT_CLEAR_SELECTION = 0xE120;
inline constexpr int ID_EDIT_ADD_MARKER = 0x8040;
inline constexpr int ID_EDIT_DELETE_MARKER = 0x8041;
inline constexpr int ID_EDIT_CLEAR_MARKERS = 0x8042;

namespace vlk::ui::resources {

using vlk::resources::LoadString;

inline constexpr std::array<MenuItemTemplate, 7> kViewerFileMenu{{
    {ID_FILE_OPEN, LoadString(IDS_VIEW_OPEN), "Ctrl+O", 0},
    {ID_FILE_CLOSE, LoadString(IDS_VIEW_CLOSE), "Ctrl+W", 0},
    {0, {}, {}, kMenuSeparator},
    {ID_FILE_EXPORT_CSV, LoadString(IDS_VIEW_EXPORT_CSV), "Ctrl+E", 0},
    {ID_FILE_EXPORT_PNG, LoadString(IDS_VIEW_EXPORT_PNG), "Ctrl+S", 0},
    {0, {}, {}, kMenuSeparator},
    {ID_APP_EXIT, LoadString(IDS_VIEW_EXIT), "Ctrl+Q", 0},
}};

inline constexpr std::array<MenuItemTemplate, 17> kViewerViewMenu{{
    {ID_VIEW_WHOLE, LoadString(IDS_VIEW_WHOLE), "Home", 0},
    {ID_VIEW_ZOOM_IN, LoadString(IDS_VIEW_ZOOM_IN), "+|=|Ctrl++", 0},
    {ID_VIEW_ZOOM_OUT, LoadString(IDS_VIEW_ZOOM_OUT), "-|Ctrl+-", 0},
    {ID_VIEW_BACK, LoadString(IDS_VIEW_BACK), "Backspace", 0},
    {ID_VIEW_FOLLOW_END, LoadString(IDS_VIEW_FOLLOW_END), "End", kMenuCheck},
    {ID_VIEW_SIDE_PLOTS, LoadString(IDS_VIEW_SIDE_PLOTS), "S", kMenuCheck},
    {0, {}, {}, kMenuSeparator},
    {ID_VIEW_VIRIDIS, LoadString(IDS_VIEW_VIRIDIS), "", kMenuRadio},
    {ID_VIEW_INFERNO, LoadString(IDS_VIEW_INFERNO), "", kMenuRadio},
    {ID_VIEW_GRAY, LoadString(IDS_VIEW_GRAY), "", kMenuRadio},
    {0, {}, {}, kMenuSeparator},
    {ID_VIEW_MAX, LoadString(IDS_VIEW_MAX), "", kMenuRadio},
    {ID_VIEW_MEAN, LoadString(IDS_VIEW_MEAN), "", kMenuRadio},
    {ID_VIEW_MIN, LoadString(IDS_VIEW_MIN), "", kMenuRadio},
    {0, {}, {}, kMenuSeparator},
    {ID_VIEW_LEVELS, LoadString(IDS_VIEW_LEVELS), "L", 0},
    {ID_VIEW_AUTO_LEVELS, LoadString(IDS_VIEW_AUTO_LEVELS), "A", 0},
}};

inline constexpr std::array<MenuItemTemplate, 7> kViewerEditMenu{{
    {ID_EDIT_COPY, LoadString(IDS_VIEW_COPY), "Ctrl+C", 0},
    {ID_EDIT_SELECT_VIEW, LoadString(IDS_VIEW_SELECT_VIEW), "Ctrl+A", 0},
    {ID_EDIT_CLEAR_SELECTION, LoadString(IDS_VIEW_CLEAR_SELECTION), "Esc", 0},
    {0, {}, {}, kMenuSeparator},
    {ID_EDIT_ADD_MARKER, LoadString(IDS_VIEW_ADD_MARKER), "M", 0},
    {ID_EDIT_DELETE_MARKER, LoadString(IDS_VIEW_DELETE_MARKER), "Delete", 0},
    {ID_EDIT_CLEAR_MARKERS, LoadString(IDS_VIEW_CLEAR_MARKERS), "", 0},
}};

inline constexpr std::array<MenuItemTemplate, 1> kViewerHelpMenu{{
    {ID_HELP_USAGE, LoadString(IDS_VIEW_HELP), "F1", 0},
}};

// The menu bar of the viewer's frame.
inline constexpr std::array<PopupTemplate, 4> kViewerMenu{{
    {LoadString(IDS_VIEW_MENU_FILE), kViewerFileMenu},
    {LoadString(IDS_VIEW_MENU_EDIT), kViewerEditMenu},
    {LoadString(IDS_VIEW_MENU_VIEW), kViewerViewMenu},
    {LoadString(IDS_VIEW_MENU_HELP), kViewerHelpMenu},
}};

}  // namespace vlk::ui::resources
