#pragma once
// Every window of the program that is modal or stays on top, with the command that opens it
// as the program does and what closes it.
#include <functional>
#include <string>
#include <vector>

#include "desktop/desktop_fixture.h"
#include "drawing/runs/effect_table.h"

namespace limnara::desktop {

struct ProgramWindow {
  std::string name;
  std::function<QWidget*()> window;
  // The program's command; it returns only when a modal window closes.
  std::function<void()> open;
  // Its OK (or Cancel) button, when it has one.
  std::function<QWidget*()> button{};
  // Esc is a key of the window's own for some (the batch window's stops nothing).
  bool escCloses = true;
};

const std::vector<ProgramWindow>& ProgramWindows();
const ProgramWindow& ProgramWindowNamed(const std::string& name);

// Opens the window (through its command) and waits until it is shown with the focus.
void OpenWindow(Script& script, const ProgramWindow& w);
// The window closes by the path, or stays as it should when the path is not one of its own;
// then nothing of it is left open and every other window it brought is put away.
void CloseWindow(Script& script, const ProgramWindow& w, ClosePath path);

// Opens the batch window with the one file in its list and the output folder, and presses
// Process.
void StartBatch(Script& script, const QString& input, const QString& folder);

// Shows the drawing-parameters window and chooses the effect in its list with the mouse.
void ChooseEffect(Script& script, TEffectKind effect);

}  // namespace limnara::desktop
