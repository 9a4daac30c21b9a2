// Writes the Windows resource script of vlkconv (dialog templates 102 and 103,
// string table, icon 128, version record) from the C++ resource data, so that
// the layouts and the texts have one source; for a command-line program of the
// product, the script of its icon and version record alone, and for the viewer
// also the manifest.
// Usage: vlkconv-rcgen <output .rc> <icon .ico> [vlk2csv|vlk2png|vlkgen|vlkview]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

#include "ui/resources/dialog_template.h"
#include "ui/resources/export_dialog.h"
#include "ui/resources/levels_dialog.h"
#include "resources/string_table.h"
#include "resources/version.h"

namespace {

using namespace vlk::resources;

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

const std::pair<const char*, int> kIds[] = {
    {"IDD_CONVERTER_DIALOG", IDD_CONVERTER_DIALOG},
    {"IDD_PROGRESS", IDD_PROGRESS},
    {"IDI_CONVERTER", IDI_CONVERTER},
    {"IDC_INPUT_PATH", IDC_INPUT_PATH},
    {"IDC_BROWSE_INPUT", IDC_BROWSE_INPUT},
    {"IDC_OUTPUT_PATH", IDC_OUTPUT_PATH},
    {"IDC_BROWSE_OUTPUT", IDC_BROWSE_OUTPUT},
    {"IDC_CONVERT", IDC_CONVERT},
    {"IDC_LOG", IDC_LOG},
    {"IDC_PROGRESS_BAR", IDC_PROGRESS_BAR},
    {"IDC_PROGRESS_TEXT", IDC_PROGRESS_TEXT},
    {"IDS_OPEN_FAILED", IDS_OPEN_FAILED},
    {"IDS_CREATE_FAILED", IDS_CREATE_FAILED},
    {"IDS_BAD_VERSION", IDS_BAD_VERSION},
    {"IDS_PROGRESS_CONVERTING", IDS_PROGRESS_CONVERTING},
    {"IDS_PROGRESS_CANCEL", IDS_PROGRESS_CANCEL},
    {"IDS_PROGRESS_OF_TOTAL", IDS_PROGRESS_OF_TOTAL},
    {"IDS_PROGRESS_TIME_LEFT", IDS_PROGRESS_TIME_LEFT},
    {"IDS_PROGRESS_STOPPING", IDS_PROGRESS_STOPPING},
};

// The name of a string resource id.
std::string StringName(int id) {
  for (const auto& [name, value] : kIds) {
    if (value == id && std::string_view(name).starts_with("IDS_")) return name;
  }
  return std::to_string(id);
}

std::string IdName(int id) {
  if (id == IDOK) return "IDOK";
  if (id == IDCANCEL) return "IDCANCEL";
  if (id == IDC_STATIC) return "IDC_STATIC";
  for (const auto& [name, value] : kIds) {
    if (value == id && std::string_view(name).starts_with("IDC_")) return name;
  }
  return std::to_string(id);
}

std::string Flags(unsigned bits, std::initializer_list<std::pair<unsigned, const char*>> names) {
  std::string text;
  for (const auto& [bit, name] : names) {
    if (bits & bit) text += (text.empty() ? "" : " | ") + std::string(name);
  }
  return text;
}

std::string ControlStyle(const ControlTemplate& c) {
  return Flags(c.style, {{kMultiLine, "ES_MULTILINE"},
                         {kAutoVScroll, "ES_AUTOVSCROLL"},
                         {kAutoHScroll, "ES_AUTOHSCROLL"},
                         {kReadOnly, "ES_READONLY"},
                         {kWantReturn, "ES_WANTRETURN"},
                         {kBorder, "WS_BORDER"},
                         {kVScroll, "WS_VSCROLL"},
                         {kHScroll, "WS_HSCROLL"},
                         {kGroup, "WS_GROUP"},
                         {kTabStop, "WS_TABSTOP"}});
}

std::string ControlLine(const ControlTemplate& c) {
  const std::string where = std::to_string(c.x) + "," + std::to_string(c.y) + "," +
                            std::to_string(c.cx) + "," + std::to_string(c.cy);
  std::string style = ControlStyle(c);
  std::string line;
  switch (c.kind) {
    case ControlKind::DefPushButton: line = "DEFPUSHBUTTON   " + Quoted(c.text) + ","; break;
    case ControlKind::PushButton: line = "PUSHBUTTON      " + Quoted(c.text) + ","; break;
    case ControlKind::GroupBox: line = "GROUPBOX        " + Quoted(c.text) + ","; break;
    case ControlKind::LText: line = "LTEXT           " + Quoted(c.text) + ","; break;
    case ControlKind::EditText:
      line = "EDITTEXT        ";
      // The script's EDITTEXT is bordered by default; a borderless one says so.
      if (!(c.style & kBorder)) style += (style.empty() ? "" : " | ") + std::string("NOT WS_BORDER");
      break;
    case ControlKind::ComboBox:
      // A drop-down list; its height is that of the list when open. The items are added at run time.
      return "    COMBOBOX        " + IdName(c.id) + "," + std::to_string(c.x) + "," + std::to_string(c.y) + "," +
             std::to_string(c.cx) + "," + std::to_string(c.cy * 6) + ",CBS_DROPDOWNLIST | WS_VSCROLL" +
             (style.empty() ? std::string() : " | " + style) + "\n";
    case ControlKind::CheckBox: line = "AUTOCHECKBOX    " + Quoted(c.text) + ","; break;
    case ControlKind::Progress:
      // The common progress bar has no statement of its own: CONTROL text, id, class, style, place.
      return "    CONTROL         " + Quoted(c.text) + "," + IdName(c.id) + ",\"msctls_progress32\"," +
             (style.empty() ? std::string("0") : style) + "," + where + "\n";
  }
  line += IdName(c.id) + "," + where;
  if (!style.empty()) line += "," + style;
  return "    " + line + "\n";
}

std::string DialogScript(const char* name, const DialogTemplate& d) {
  std::string rc = std::string(name) + " DIALOGEX " + std::to_string(d.x) + ", " + std::to_string(d.y) + ", " +
                   std::to_string(d.cx) + ", " + std::to_string(d.cy) + "\n";
  rc += "STYLE " + Flags(d.style, {{kModalFrame, "DS_MODALFRAME"},
                                   {kCenter, "DS_CENTER"},
                                   {kPopup, "WS_POPUP"},
                                   {kVisible, "WS_VISIBLE"},
                                   {kCaption, "WS_CAPTION"},
                                   {kSysMenu, "WS_SYSMENU"},
                                   {kMinimizeBox, "WS_MINIMIZEBOX"},
                                   {kMaximizeBox, "WS_MAXIMIZEBOX"},
                                   {kThickFrame, "WS_THICKFRAME"}}) + "\n";
  if (d.style & kAppWindow) rc += "EXSTYLE WS_EX_APPWINDOW\n";
  rc += "CAPTION " + Quoted(d.caption) + "\n";
  rc += "FONT " + std::to_string(d.fontPointSize) + ", " + Quoted(d.fontFace) + "\n";
  rc += "BEGIN\n";
  for (const ControlTemplate& c : d.controls) rc += ControlLine(c);
  rc += "END\n\n";
  return rc;
}

std::string VersionNumbers() {
  std::string numbers = kFileVersion;
  for (char& c : numbers) {
    if (c == '.') c = ',';
  }
  return numbers;
}

// The texts of a version record that differ between the programs.
struct ProgramNames {
  std::string_view internalName;
  std::string_view originalFilename;
  std::string_view fileDescription;
};

constexpr ProgramNames kDialogNames{kInternalName, kOriginalFilename, kFileDescription};
constexpr ProgramNames kCommandLineNames[] = {
    {"vlk2csv", "vlk2csv.exe", "vlk2csv: VLK recordings to CSV from the command line"},
    {"vlkgen", "vlkgen.exe", "vlkgen: synthetic VLK recordings"},
    {"vlk2png", "vlk2png.exe", "vlk2png: waterfall pictures of VLK recordings"},
};
constexpr ProgramNames kViewerNames{"vlkview", "vlkview.exe", "vlkview: VLK recordings as a waterfall"};

std::string IconScript(std::string icon) {
  for (char& c : icon) {
    if (c == '\\') c = '/';  // the resource compiler takes forward slashes, unescaped
  }
  return "IDI_CONVERTER ICON " + Quoted(icon) + "\n\n";
}

std::string VersionScript(const ProgramNames& names) {
  const std::string numbers = VersionNumbers();
  std::string rc = "VS_VERSION_INFO VERSIONINFO\n";
  rc += " FILEVERSION " + numbers + "\n PRODUCTVERSION " + numbers + "\n";
  rc += " FILEFLAGSMASK 0x3fL\n FILEFLAGS 0x0L\n FILEOS VOS__WINDOWS32\n FILETYPE VFT_APP\n FILESUBTYPE 0x0L\n";
  rc += "BEGIN\n    BLOCK \"StringFileInfo\"\n    BEGIN\n        BLOCK \"041104B0\"\n        BEGIN\n";
  const std::pair<std::string_view, std::string_view> values[] = {
      {"CompanyName", kCompanyName},           {"FileDescription", names.fileDescription},
      {"FileVersion", kFileVersionText},       {"InternalName", names.internalName},
      {"LegalTrademarks", kLegalTrademarks},   {"OriginalFilename", names.originalFilename},
      {"ProductName", kProductName},           {"ProductVersion", kFileVersionText},
  };
  for (const auto& [key, value] : values) {
    rc += "            VALUE " + Quoted(key) + ", " + Quoted(std::string(value) + "\\0") + "\n";
  }
  rc += "        END\n    END\n    BLOCK \"VarFileInfo\"\n    BEGIN\n";
  rc += "        VALUE \"Translation\", 0x411, 1200\n    END\nEND\n";
  return rc;
}

// The application manifest of the programs with windows: version 6 of the common
// controls, which draw in the system's visual style and animate the busy progress
// bar, and per-monitor (v2) DPI awareness: the dialog manager lays the dialogs out
// from their dialog units in a font made for the screen's DPI, and lays them out
// again when a window moves to a screen of another DPI (the frame windows follow
// the DPI themselves). Windows before 10 (1703) keep the programs at the system's
// DPI ("true").
std::string ManifestScript() {
  const char* const lines[] = {
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)",
      R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">)",
      R"(  <dependency>)",
      R"(    <dependentAssembly>)",
      R"(      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
      R"(        processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>)",
      R"(    </dependentAssembly>)",
      R"(  </dependency>)",
      R"(  <application xmlns="urn:schemas-microsoft-com:asm.v3">)",
      R"(    <windowsSettings>)",
      R"(      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>)",
      R"(      <dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>)",
      R"(    </windowsSettings>)",
      R"(  </application>)",
      R"(</assembly>)",
  };
  std::string rc = "1 RT_MANIFEST\nBEGIN\n";
  for (const char* line : lines) {
    std::string quoted;
    for (const char* c = line; *c != '\0'; ++c) quoted += *c == '"' ? std::string("\"\"") : std::string(1, *c);
    rc += "    \"" + quoted + "\\n\"\n";
  }
  return rc + "END\n\n";
}

// The script of a program other than the dialog: its icon, its manifest when it has windows, its version record.
std::string ProgramScript(const ProgramNames& names, const std::string& icon, bool windows) {
  std::string rc = "// Resource script of " + std::string(names.internalName) +
                   ", generated by vlkconv-rcgen. Do not edit.\n";
  rc += "#pragma code_page(65001)\n#include <windows.h>\n\n";
  rc += "#define IDI_CONVERTER " + std::to_string(IDI_CONVERTER) + "\n\n";
  rc += "LANGUAGE LANG_JAPANESE, SUBLANG_DEFAULT\n\n";
  rc += IconScript(icon);
  if (windows) rc += ManifestScript();
  return rc + VersionScript(names);
}

std::string ApplicationScript(const std::string& icon) {
  std::string rc;
  rc += "// Resource script of vlkconv, generated from ui/resources/*.h by vlkconv-rcgen. Do not edit.\n";
  rc += "#pragma code_page(65001)\n#include <windows.h>\n\n";
  for (const auto& [name, value] : kIds) rc += "#define " + std::string(name) + " " + std::to_string(value) + "\n";
  rc += "#ifndef IDC_STATIC\n#define IDC_STATIC (-1)\n#endif\n\n";
  rc += "LANGUAGE LANG_JAPANESE, SUBLANG_DEFAULT\n\n";
  rc += IconScript(icon);
  rc += ManifestScript();

  rc += DialogScript("IDD_CONVERTER_DIALOG", kConverterDialog);
  rc += DialogScript("IDD_PROGRESS", kProgressDialog);

  rc += "STRINGTABLE\nBEGIN\n";
  for (int id : kStringIds) rc += "    " + StringName(id) + " " + Quoted(LoadString(id)) + "\n";
  rc += "END\n\n";

  return rc + VersionScript(kDialogNames);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: vlkconv-rcgen <output .rc> <icon .ico> [vlk2csv|vlk2png|vlkgen|vlkview]\n";
    return 2;
  }
  std::string rc;
  if (argc == 3) {
    rc = ApplicationScript(argv[2]);
  } else {
    for (const ProgramNames& names : kCommandLineNames) {
      if (names.internalName == argv[3]) rc = ProgramScript(names, argv[2], false);
    }
    if (kViewerNames.internalName == argv[3]) {
      // The viewer's dialogs: the progress window of its exports, the CSV export, the picture's size and the levels.
      rc = ProgramScript(kViewerNames, argv[2], true);
      for (const auto& [name, value] : kIds) {
        if (value != IDI_CONVERTER) rc += "#define " + std::string(name) + " " + std::to_string(value) + "\n";
      }
      rc += "#define IDD_EXPORT_CSV " + std::to_string(IDD_EXPORT_CSV) + "\n";
      rc += "#define IDD_IMAGE_SIZE " + std::to_string(IDD_IMAGE_SIZE) + "\n";
      rc += "#define IDD_LEVELS " + std::to_string(IDD_LEVELS) + "\n";
      rc += "#ifndef IDC_STATIC\n#define IDC_STATIC (-1)\n#endif\n\n";
      rc += DialogScript("IDD_PROGRESS", kProgressDialog);
      rc += DialogScript("IDD_EXPORT_CSV", kExportCsvDialog);
      rc += DialogScript("IDD_IMAGE_SIZE", kImageSizeDialog);
      rc += DialogScript("IDD_LEVELS", kLevelsDialog);
    }
    if (rc.empty()) {
      std::cerr << "vlkconv-rcgen: no resources known for " << argv[3] << "\n";
      return 2;
    }
  }

  std::ofstream out(argv[1], std::ios::binary);
  out << rc;
  out.close();
  if (!out) {
    std::cerr << "vlkconv-rcgen: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
