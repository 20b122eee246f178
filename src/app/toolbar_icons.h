#pragma once
// The pictures of the toolbar: symbolic icons of the installed Adwaita theme, tinted for the
// look, and our own drawings where the theme has none (crop, coffee) or is missing.
#include <QPixmap>

namespace limnara {

constexpr int kToolbarIconSize = 32;

// Icon 1..17 of the toolbar; greyed for the disabled forms of undo and redo.
QPixmap ToolbarIcon(int index, bool dark, bool greyed = false);
// The 48 x 48 glow behind the icon under the mouse.
QPixmap HighlightPixmap(bool dark);

}  // namespace limnara
