#pragma once
// The colour and the font dialogs, one helper each. While one is open the idle handler does
// not run. Tests install an answerer in place of the real dialog.
#include <QString>
#include <functional>
#include <optional>

#include "gfx/canvas.h"
#include "gfx/colour.h"

class QWidget;

namespace limnara {

// Starts with `colour`; true and the chosen colour in `colour` when the user confirms. With
// topMost the dialog stays above every window.
bool ColorDialog(QWidget* parent, TColor& colour, bool topMost = false);
// Chooses among the installed fonts: name, size in points and the four styles. The colour of
// `font` is kept. True when the user confirms.
bool FontDialog(QWidget* parent, TFont& font);

// The answer of a replaced dialog: nothing for a cancel.
using ColorDialogAnswerer = std::function<std::optional<TColor>(TColor initial)>;
using FontDialogAnswerer = std::function<std::optional<TFont>(const TFont& initial)>;
void SetColorDialogAnswerer(ColorDialogAnswerer answerer);
void SetFontDialogAnswerer(FontDialogAnswerer answerer);

}  // namespace limnara
