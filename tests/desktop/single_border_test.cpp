// The batch and script windows keep the size they are built for on the desktop: the window
// manager offers neither maximising nor resizing them.
#include <algorithm>

#include "desktop/program_windows.h"

namespace limnara::desktop {
namespace {

class SingleBorder : public DesktopTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(SingleBorder, WindowManagerOffersNoMaximiseAndNoResize) {
  const ProgramWindow& w = ProgramWindowNamed(GetParam());
  Script script;
  OpenWindow(script, w);
  script.Then([&w] {
    const std::vector<std::string> actions = AllowedActions(w.window());
    const auto offers = [&actions](const char* action) {
      return std::find(actions.begin(), actions.end(), action) != actions.end();
    };
    EXPECT_TRUE(offers("_NET_WM_ACTION_CLOSE")) << "the window manager's actions were not read";
    for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
      EXPECT_FALSE(offers(action)) << action;
    EXPECT_TRUE(FixedSizeHints(w.window())) << "the size hints let the window change its size";
  });
  CloseWindow(script, w, ClosePath::AltF4);
  EXPECT_TRUE(script.Run());
}

INSTANTIATE_TEST_SUITE_P(BatchAndScript, SingleBorder, ::testing::Values("Batch", "Script"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace limnara::desktop
