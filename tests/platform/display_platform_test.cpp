// The window system the program starts on, chosen from the session before Qt is asked.
#include <gtest/gtest.h>

#include "platform/display_platform.h"

namespace limnara {
namespace {

// Passes made-up sessions to ChooseDisplayPlatform(), so no real display is needed and each rule
// can be tested alone.
TEST(DisplayPlatform, TheSessionDecides) {
  struct Case {
    const char* what;
    DisplaySession session;
    const char* platform;  // "" leaves Qt's own choice
    bool refused;
  };
  // The session's fields are, in order, the platform the user chose, the X display, the Wayland
  // display, the session type and whether the Wayland plugin is there. An X display wins over a
  // Wayland one, so the plugin is used just when no X display is named.
  const Case cases[] = {
      {"the user's own choice wins", {"wayland", ":0", "wayland-0", "wayland", true}, "", false},
      {"a Wayland session with XWayland runs on X", {"", ":0", "wayland-0", "wayland", true}, "xcb", false},
      {"the session type alone makes it Wayland", {"", ":1", "", "wayland", false}, "xcb", false},
      {"Wayland without X uses the plugin", {"", "", "wayland-0", "wayland", true}, "wayland", false},
      {"Wayland without X or the plugin is refused", {"", "", "wayland-0", "", false}, "", true},
      {"an X11 session is left to Qt", {"", ":0", "", "x11", true}, "", false},
      {"no display at all is refused", {"", "", "", "tty", true}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DisplayChoice choice = ChooseDisplayPlatform(c.session);
    EXPECT_EQ(choice.platform, QByteArray(c.platform));
    // An empty platform has two meanings, Qt's own choice or a refusal, and the refusal text tells
    // them apart.
    EXPECT_EQ(!choice.refusal.isEmpty(), c.refused) << qPrintable(choice.refusal);
  }
}

TEST(DisplayPlatform, RefusalsSayWhatToInstall) {
  EXPECT_TRUE(ChooseDisplayPlatform({"", "", "wayland-0", "", false}).refusal.contains(QStringLiteral("xwayland")));
  EXPECT_TRUE(ChooseDisplayPlatform({"", "", "", "", false}).refusal.contains(QStringLiteral("xvfb-run")));
}

}  // namespace
}  // namespace limnara
