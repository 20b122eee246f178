#pragma once
// The program's main block: the splash, the seventeen windows in their order and the fade-out.
#include <QIcon>
#include <QString>
#include <QStringList>
#include <functional>

#include "drawing/program_windows.h"

namespace limnara {

// Everything before the message loop starts; parameters are the command line without the
// program. Start-up goes on past a window that fails to be created.
void StartProgram(const QStringList& parameters);
// Frees the windows again, the last created first.
void ShutDownProgram();
// Runs the whole program and returns its exit code.
int RunLimnara(int argc, char** argv);

// The instance names of the windows in the order they are created.
const QStringList& WindowOrder();
// The windows that were created, in order.
const QStringList& CreatedWindows();
// Called before each window is created with its name; an exception it raises counts as
// that window's creation failing (for tests of the error reports).
void SetWindowCreationProbe(std::function<void(const QString& name)> probe);

// The program's icon from its pictures folder, at every size it was drawn in; every window
// carries it.
QIcon ProgramWindowIcon();

// Ends the message loop (tests replace it to keep their application alive).
void TerminateApplication();
void SetTerminateHandler(std::function<void()> handler);

}  // namespace limnara
