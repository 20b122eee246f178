/*
 * Picks the Qt platform plugin before the application object is made, or refuses to start with a
 * sentence on standard error. CurrentDisplaySession gathers the environment and the plugin
 * folders, ChooseDisplayPlatform decides from that record alone, and PrepareDisplayPlatform puts
 * the result into QT_QPA_PLATFORM. BeginOpeningDisplay and EndOpeningDisplay share previousHandler
 * and must be called as a pair, in that order.
 */
#include "platform/display_platform.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <unistd.h>

namespace limnara {
namespace {

const char* const kNoDisplay =
    "Limnara is a desktop program and needs a display, and none is set (DISPLAY and WAYLAND_DISPLAY "
    "are empty). Start it from a desktop session, or inside a virtual display: "
    "xvfb-run -s '-screen 0 1600x1000x24' limnara";
const char* const kWaylandWithoutX =
    "Limnara cannot open a window: this Wayland session has no X server beside it (DISPLAY is "
    "empty) and Qt's Wayland plugin is not installed. Install XWayland (Debian's package xwayland) "
    "or the plugin (qt6-wayland), then start Limnara again.";

bool WaylandPluginIn(const QString& folder) {
  return !QDir(folder + QStringLiteral("/platforms"))
              .entryList({QStringLiteral("libqwayland*.so")}, QDir::Files)
              .isEmpty();
}

QtMessageHandler previousHandler = nullptr;

// A fatal message ends the process here, because Qt aborts once its handler returns from one.
void EndOnFatalMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (previousHandler) previousHandler(type, context, message);
    else std::fprintf(stderr, "%s\n", qPrintable(message));
    return;
  }
  std::fprintf(stderr, "%s\nLimnara cannot open a window on this display (DISPLAY=%s, WAYLAND_DISPLAY=%s).\n",
               qPrintable(message), qgetenv("DISPLAY").constData(), qgetenv("WAYLAND_DISPLAY").constData());
  // _exit does not flush the stdio buffers, so the text is pushed out by hand.
  std::fflush(stderr);
  // Nothing of the program exists yet that an orderly exit could save, and Qt's half-made
  // application object must not be destroyed.
  _exit(1);
}

}  // namespace

DisplayChoice ChooseDisplayPlatform(const DisplaySession& session) {
  if (!session.askedPlatform.isEmpty()) return {};
  // The session type counts by itself: "wayland" with both display variables empty still reaches
  // the plugin check below. With DISPLAY=":0" beside it the answer is xcb.
  const bool wayland = !session.waylandDisplay.isEmpty() || session.sessionType == "wayland";
  const bool x11 = !session.x11Display.isEmpty();
  if (wayland && x11) return {QByteArrayLiteral("xcb"), {}};
  if (wayland) {
    if (session.waylandPluginInstalled) return {QByteArrayLiteral("wayland"), {}};
    return {{}, QString::fromUtf8(kWaylandWithoutX)};
  }
  if (x11) return {};
  return {{}, QString::fromUtf8(kNoDisplay)};
}

DisplaySession CurrentDisplaySession() {
  DisplaySession session;
  session.askedPlatform = qgetenv("QT_QPA_PLATFORM");
  session.x11Display = qgetenv("DISPLAY");
  session.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
  session.sessionType = qgetenv("XDG_SESSION_TYPE");
  // Empty parts are dropped because an empty folder name would make WaylandPluginIn look in
  // /platforms at the root.
  QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
  folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
  for (const QString& folder : folders) session.waylandPluginInstalled |= WaylandPluginIn(folder);
  return session;
}

bool PrepareDisplayPlatform() {
  const DisplayChoice choice = ChooseDisplayPlatform(CurrentDisplaySession());
  if (!choice.refusal.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(choice.refusal));
    return false;
  }
  if (!choice.platform.isEmpty()) qputenv("QT_QPA_PLATFORM", choice.platform);
  return true;
}

// Not to be called twice in a row: the second call would save EndOnFatalMessage as its own
// predecessor, and a plain warning would then call itself without end.
void BeginOpeningDisplay() { previousHandler = qInstallMessageHandler(EndOnFatalMessage); }

void EndOpeningDisplay() { qInstallMessageHandler(previousHandler); }

}  // namespace limnara
