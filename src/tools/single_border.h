#pragma once
// The batch and script windows keep the size they are built for: a single border with only the
// window menu and the close button, no resizing, no maximising, no minimising.
class QWidget;

namespace limnara {

// Fixes the window at a client area of width x height below its menu bar (if it has one).
void GiveSingleBorder(QWidget* window, int width, int height, int menuHeight = 0);

}  // namespace limnara
