#include "tools/single_border.h"

#include <QWidget>

namespace limnara {

void GiveSingleBorder(QWidget* window, int width, int height, int menuHeight) {
  // The window manager hears of the buttons through the flags and of the fixed size through the
  // size hints, and offers neither a maximise button nor resize handles.
  const bool onTop = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | (onTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
  window->setFixedSize(width, height + menuHeight);
}

}  // namespace limnara
