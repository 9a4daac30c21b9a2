// The parts of the framework that both back ends share: texts with numbered
// inserts, the command line, dialog units, accelerator texts.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ui/framework/afx.h"
#include "ui/framework/dialog_units.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/win_app.h"
#include "ui/resources/viewer_menu.h"

namespace vlk::ui {
namespace {

// An insert whose number has no argument becomes empty text, so "%3 missing" with one argument
// gives " missing". A percent sign followed by neither a digit from 1 up nor a second percent sign
// stays as it stands, as in "%0 %a 50% %".
TEST(AfxFormatString, ReplacesNumberedInserts) {
  struct Case {
    const char* format;
    std::vector<std::string> args;
    const char* expected;
  };
  const Case cases[] = {
      {"%1 / %2", {"1.0 MiB", "2.0 MiB"}, "1.0 MiB / 2.0 MiB"},
      {"%2 before %1", {"a", "b"}, "b before a"},
      {"%1%1", {"ab"}, "abab"},
      {"残り時間 %1", {"0:00:01"}, "残り時間 0:00:01"},
      {"100%%", {}, "100%"},
      {"%3 missing", {"a"}, " missing"},
      {"%0 %a 50% %", {"x"}, "%0 %a 50% %"},
      {"%1", {"%2"}, "%2"},  // an insert is never read as a format
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // The views borrow the strings in c.args, which live in the table for the whole loop.
    std::vector<std::string_view> views(c.args.begin(), c.args.end());
    std::string text;
    // A braced argument list has its length fixed at compile time, so each count needs its own
    // call. The default branch passes exactly two arguments; a row with three would silently lose
    // the last.
    switch (views.size()) {
      case 0: text = AfxFormatString(c.format, {}); break;
      case 1: text = AfxFormatString(c.format, {views[0]}); break;
      default: text = AfxFormatString(c.format, {views[0], views[1]}); break;
    }
    EXPECT_EQ(text, c.expected);
  }
}

// Records what ParseCommandLine hands over.
class RecordingCommandLine final : public CCommandLineInfo {
 public:
  void ParseParam(const CString& param, bool flag, bool last) override {
    // Record first, then forward: the base class still has to see each parameter, because the test
    // also checks the file name and shell command it sets.
    seen.emplace_back(param, flag, last);
    CCommandLineInfo::ParseParam(param, flag, last);
  }
  std::vector<std::tuple<std::string, bool, bool>> seen;
};

TEST(ParseCommandLine, FlagsFileNamesAndTheEndOfFlags) {
  using Seen = std::vector<std::tuple<std::string, bool, bool>>;
  struct Case {
    const char* name;
    CStringArray arguments;
    Seen expected;
    const char* fileName;  // what the default ParseParam takes as the file to open
  };
  // The first "--" ends the flags and is not reported itself; a later one is an ordinary name. So
  // "--", "-o.vlk", "--" yields two names, and only the second carries the last mark.
  const Case cases[] = {
      {"nothing", {}, {}, ""},
      {"one file", {"run1.vlk"}, {{"run1.vlk", false, true}}, "run1.vlk"},
      {"flags lose one dash",
       {"-x", "--long", "run1.vlk"},
       {{"x", true, false}, {"-long", true, false}, {"run1.vlk", false, true}},
       "run1.vlk"},
      {"a lone dash is a name", {"-"}, {{"-", false, true}}, "-"},
      {"nothing after -- is a flag", {"--", "-o.vlk", "--"}, {{"-o.vlk", false, false}, {"--", false, true}}, "-o.vlk"},
      {"the first file is opened", {"a.vlk", "b.vlk"}, {{"a.vlk", false, false}, {"b.vlk", false, true}}, "a.vlk"},
      {"Japanese names", {"測定/記録.vlk"}, {{"測定/記録.vlk", false, true}}, "測定/記録.vlk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both objects are new for each row, since the recorder accumulates and the first file name
    // taken is kept.
    CWinApp app;
    // The list holds no program name: its first entry is already reported as a parameter.
    app.m_arguments = c.arguments;
    RecordingCommandLine info;
    app.ParseCommandLine(info);
    EXPECT_EQ(info.seen, c.expected);
    EXPECT_EQ(info.m_strFileName, c.fileName);
    // The expected command follows from the row's file name: an empty one means a new document,
    // any other means opening it.
    EXPECT_EQ(info.m_nShellCommand, *c.fileName != '\0' ? CCommandLineInfo::FileOpen : CCommandLineInfo::FileNew);
  }
}

TEST(DialogUnits, RoundHalfAwayFromZero) {
  struct Case {
    int a, b, c, expected;
  };
  // 7 * 3 / 2 is 10.5 and gives 11, or -11 when one factor is negative. A zero divisor gives -1.
  // In the last row the product, 6,000,000,000, exceeds 32 bits although the quotient fits.
  const Case cases[] = {
      {7, 3, 2, 11}, {-7, 3, 2, -11}, {7, -3, 2, -11}, {5, 1, 4, 1}, {6, 1, 4, 2}, {1, 1, 0, -1},
      {2'000'000'000, 3, 4, 1'500'000'000},  // no overflow on the way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " * " + std::to_string(c.b) + " / " + std::to_string(c.c));
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected);
  }
  // The letters of a font 12 pixels wide on average and 13 high; template 102 is 235 × 231 units.
  const DialogUnits units = DialogUnits::FromLetters(26 * 12, 13);
  EXPECT_EQ(units.BaseX(), 6);
  EXPECT_EQ(units.BaseY(), 13);
  // 235 * 6 / 4 is 352.5, a half that rounds up to 353; truncation would lose a pixel.
  EXPECT_EQ(units.ToPixelsX(235), 353);
  // 231 * 13 / 8 is 375.375, which rounds down.
  EXPECT_EQ(units.ToPixelsY(231), 375);
}

TEST(ParseAccelerator, ModifiersKeysAndAlternatives) {
  using Keys = std::vector<AcceleratorKey>;
  struct Case {
    const char* text;
    Keys expected;
  };
  // Letters, digits and named keys fill the second field, while signs such as '+' go in the third
  // as characters. In "Ctrl++" the first plus separates and the second is the key. One bad
  // alternative rejects the whole text: "Home|" yields nothing, although "Home" alone is valid.
  const Case cases[] = {
      {"Ctrl+O", {{MK_CONTROL, 'O', 0}}},
      {"ctrl+shift+o", {{MK_CONTROL | MK_SHIFT, 'O', 0}}},
      {"Alt+F4", {{kAltKey, VK_F1 + 3, 0}}},
      {"Home", {{0, VK_HOME, 0}}},
      {"Backspace", {{0, VK_BACK, 0}}},
      {"F1", {{0, VK_F1, 0}}},
      {"F12", {{0, VK_F1 + 11, 0}}},
      {"S", {{0, 'S', 0}}},
      {"7", {{0, '7', 0}}},
      {"+|=|Ctrl++", {{0, 0, '+'}, {0, 0, '='}, {MK_CONTROL, 0, '+'}}},
      {"-|Ctrl+-", {{0, 0, '-'}, {MK_CONTROL, 0, '-'}}},
      {"", {}},
      {"F13", {}},
      {"F0", {}},
      {"Hyper+A", {}},
      {"Ctrl+", {}},
      {"Home|", {}},
      {"Ctrl+PageUpp", {}},
      {"全体", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseAccelerator(c.text), c.expected);
  }
}

// Every key the viewer's menu names is one a back end can bind.
TEST(ParseAccelerator, UnderstandsTheViewersMenu) {
  for (const PopupTemplate& popup : resources::kViewerMenu) {
    for (const MenuItemTemplate& item : popup.items) {
      SCOPED_TRACE(std::string(item.accelerator));
      // Items without an accelerator are skipped because empty text also parses to an empty list,
      // the same result as a text that cannot be understood.
      if (!item.accelerator.empty()) {
        EXPECT_FALSE(ParseAccelerator(item.accelerator).empty());
      }
    }
  }
}

}  // namespace
}  // namespace vlk::ui
