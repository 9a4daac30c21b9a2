#include "conversion/output_path.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct ProposalCase {
  std::string_view input;
  std::string_view proposal;
};

constexpr ProposalCase kProposals[] = {
    {"/data/run1.vlk", "/data/run1.csv"},
    {"/data/RUN1.VLK", "/data/RUN1.csv"},      // the new extension is always lower case
    {"/data/a.b.vlk", "/data/a.b.csv"},        // only the last extension is replaced
    {"/data/run1.", "/data/run1.csv"},         // a trailing dot keeps its place
    {"/data/run1", "/data/run1.csv"},          // no extension: a dot is added
    {"/data.old/run1", "/data.old/run1.csv"},  // a dot in a folder is no extension
    {"/data.old/run1.vlk", "/data.old/run1.csv"},
    {"run1.vlk", "run1.csv"},
    {"run1", "run1.csv"},
    {"./run1", "./run1.csv"},
    {"../x/run1.dat", "../x/run1.csv"},
    {"x.csv", "x.csv"},                        // the same path: the run refuses it
    {"/data/ファイル.vlk", "/data/ファイル.csv"},
    {"/data/.vlk", "/data/.csv"},
    // Windows paths, on every platform: '\\' separates folders as '/' does.
    {"C:\\data\\run1.vlk", "C:\\data\\run1.csv"},
    {"C:\\data.old\\run1", "C:\\data.old\\run1.csv"},
    {"d.x\\run1", "d.x\\run1.csv"},
    {"d.x/sub\\run1", "d.x/sub\\run1.csv"},
    {"d\\x.y/run1", "d\\x.y/run1.csv"},
    {"C:run1.vlk", "C:run1.csv"},
};

TEST(ProposeOutputPath, ReplacesTheLastExtensionOfTheFileName) {
  for (const auto& c : kProposals) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(vlk::ProposeOutputPath(c.input), c.proposal);
  }
}

}  // namespace
