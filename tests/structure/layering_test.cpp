// The folders of src/ depend on each other one way: the pixel half knows nothing of Qt or of
// the windows, and among the windows drawing/ stands below tools/, which stands below app/.
// Every quoted or angled include of every source file is checked against that order.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = fs::path(LIMNARA_SOURCE_DIR) / "src";

// The folders each folder may include from (its own always).
const std::map<std::string, std::set<std::string>>& AllowedIncludes() {
  static const std::map<std::string, std::set<std::string>> allowed = [] {
    const std::set<std::string> pixel = {"gfx", "imageio", "effects", "painting"};
    std::set<std::string> drawing = pixel;
    drawing.insert({"platform", "drawing", "drawing/runs"});
    std::set<std::string> tools = drawing;
    tools.insert("tools");
    std::set<std::string> app = tools;
    app.insert("app");
    std::set<std::string> runs = pixel;
    runs.insert("drawing/runs");
    std::set<std::string> platform = pixel;
    platform.insert("platform");
    return std::map<std::string, std::set<std::string>>{
        {"gfx", {"gfx"}},
        {"imageio", {"gfx", "imageio"}},
        {"effects", {"gfx", "imageio", "effects"}},
        {"painting", pixel},
        {"drawing/runs", runs},
        {"platform", platform},
        {"drawing", drawing},
        {"tools", tools},
        {"app", app},
    };
  }();
  return allowed;
}

// Folders whose code builds and tests without a display.
bool WithoutQt(const std::string& folder) {
  return folder == "gfx" || folder == "imageio" || folder == "effects" || folder == "painting" ||
         folder == "drawing/runs";
}

// The folder a path under src/ belongs to ("drawing/runs" for the run half, else the first part).
std::string FolderOf(const fs::path& relative) {
  auto it = relative.begin();
  std::string first = it->string();
  if (++it != relative.end() && first == "drawing" && it->string() == "runs") return "drawing/runs";
  return first;
}

struct Include {
  std::string target;
  bool angled;
  int line;
};

std::vector<Include> IncludesOf(const fs::path& file) {
  std::vector<Include> includes;
  std::ifstream in(file);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    const auto hash = text.find_first_not_of(" \t");
    if (hash == std::string::npos || text.compare(hash, 8, "#include") != 0) continue;
    const auto open = text.find_first_of("\"<", hash + 8);
    if (open == std::string::npos) continue;
    const char close = text[open] == '"' ? '"' : '>';
    const auto end = text.find(close, open + 1);
    if (end == std::string::npos) continue;
    includes.push_back({text.substr(open + 1, end - open - 1), close == '>', line});
  }
  return includes;
}

bool IsQtHeader(const std::string& header) {
  return header.size() > 1 && header[0] == 'Q' && (std::isupper(static_cast<unsigned char>(header[1])) ||
                                                    header.rfind("Qt", 0) == 0);
}

TEST(Layering, EveryIncludePointsDownTheFolderOrder) {
  ASSERT_TRUE(fs::is_directory(kSourceDir)) << kSourceDir;
  const auto& allowed = AllowedIncludes();
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kSourceDir)) {
    if (!entry.is_regular_file()) continue;
    const auto ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    ++files;
    const fs::path relative = fs::relative(entry.path(), kSourceDir);
    const std::string folder = FolderOf(relative);
    const auto rule = allowed.find(folder);
    ASSERT_NE(rule, allowed.end()) << "no rule for folder " << folder << " (" << relative << ")";
    for (const Include& inc : IncludesOf(entry.path())) {
      if (inc.angled) {
        EXPECT_FALSE(WithoutQt(folder) && IsQtHeader(inc.target))
            << relative.string() << ":" << inc.line << " includes Qt's <" << inc.target << ">";
        continue;
      }
      const fs::path target(inc.target);
      if (target.begin() == target.end() || !fs::exists(kSourceDir / target)) continue;
      const std::string targetFolder = FolderOf(target);
      EXPECT_TRUE(rule->second.count(targetFolder))
          << relative.string() << ":" << inc.line << " includes \"" << inc.target << "\", above " << folder;
    }
  }
  EXPECT_GT(files, 100);
}

TEST(Layering, TheCheckRecognisesQtHeadersAndTheRunHalf) {
  // A checker that recognised nothing would pass every tree.
  EXPECT_TRUE(IsQtHeader("QWidget"));
  EXPECT_TRUE(IsQtHeader("QtCore/qglobal.h"));
  EXPECT_FALSE(IsQtHeader("algorithm"));
  EXPECT_EQ(FolderOf("drawing/runs/preview.cpp"), "drawing/runs");
  EXPECT_EQ(FolderOf("drawing/finishing.h"), "drawing");
}

}  // namespace
