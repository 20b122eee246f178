#pragma once
// The three looks of the windows: Charcoal (1) and Obsidian (3) are dark, Slate (2) is light.
#include <QColor>

namespace limnara {

enum class VisualStyle { Charcoal = 1, Slate = 2, Obsidian = 3 };

// Sets the application's palette for the style.
void ApplyVisualStyle(VisualStyle style);
bool IsDark(VisualStyle style);
// The window colour of the style, which the splitter is painted with.
QColor WindowColour(VisualStyle style);

}  // namespace limnara
