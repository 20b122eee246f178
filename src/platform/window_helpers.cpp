#include "platform/window_helpers.h"

#include <QApplication>
#include <algorithm>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>
#include <map>
#include <vector>

namespace limnara {

namespace {
int pauseDepth = 0;
std::vector<QPointer<QWidget>> lowered;
std::map<int, QCursor> screenCursors;
}  // namespace

void SetStayOnTop(QWidget* window, bool onTop) {
  if (!window) return;
  const bool wasVisible = window->isVisible();
  if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible) window->show();
  }
  if (onTop && wasVisible) window->raise();
}

bool StaysOnTop(const QWidget* window) {
  return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void NormalizeTopMosts() {
  if (pauseDepth++ > 0) return;
  lowered.clear();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && StaysOnTop(w)) {
      lowered.emplace_back(w);
      SetStayOnTop(w, false);
    }
  }
}

void RestoreTopMosts() {
  if (pauseDepth == 0 || --pauseDepth > 0) return;
  for (const QPointer<QWidget>& w : lowered)
    if (w) SetStayOnTop(w, true);
  lowered.clear();
}

TopMostPause::TopMostPause(bool active) : active_(active) {
  if (active_) NormalizeTopMosts();
}
TopMostPause::~TopMostPause() {
  if (active_) RestoreTopMosts();
}

void SetOpacity(QWidget* window, int alpha) {
  if (!window) return;
  window->setWindowOpacity(std::clamp(alpha, 0, 255) / 255.0);
}

int Opacity(const QWidget* window) {
  return window ? static_cast<int>(window->windowOpacity() * 255.0 + 0.5) : 255;
}

void SetScreenCursor(ScreenCursor which, const QCursor& cursor) { screenCursors[static_cast<int>(which)] = cursor; }
void ReleaseScreenCursor(ScreenCursor which) { screenCursors.erase(static_cast<int>(which)); }

QCursor CursorFor(ScreenCursor which) {
  auto it = screenCursors.find(static_cast<int>(which));
  if (it != screenCursors.end()) return it->second;
  return which == ScreenCursor::Hand ? QCursor(Qt::OpenHandCursor) : QCursor(Qt::ArrowCursor);
}

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

namespace {
int paintThreadHolds = 0;
int paintThreadsBefore = 0;
}  // namespace

QtPaintThreadsHeld::QtPaintThreadsHeld() {
  if (paintThreadHolds++ > 0) return;
  QThreadPool* pool = QThreadPool::globalInstance();
  paintThreadsBefore = pool->maxThreadCount();
  // One, not none: a pool allowed no thread would leave a paint waiting for its bands.
  pool->setMaxThreadCount(1);
}

QtPaintThreadsHeld::~QtPaintThreadsHeld() {
  if (--paintThreadHolds > 0) return;
  QThreadPool::globalInstance()->setMaxThreadCount(paintThreadsBefore);
}

void SetFixedLightBackground(QWidget* window, const QColor& background) {
  window->setAutoFillBackground(true);
  QPalette pal = window->palette();
  pal.setColor(QPalette::Window, background);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    pal.setColor(group, QPalette::WindowText, Qt::black);
  pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  window->setPalette(pal);
}

}  // namespace limnara
