#pragma once
// The program as a user starts it, in a process of its own (the test program started again
// with --as-program and a picture), so that it chooses its window system itself. A probe
// inside answers the test through standard input and output, one line each way:
//   platform                 -> probe platform <Qt's platform name>
//   window <name>            -> probe window <name> <shown> <taken off the screen> <window id>
//                               <x> <y> <width> <height> <left> <top> <title>: its frame as the
//                               program believes, and the frame's left and top margins (<name>
//                               is an object name, or "box" for the message box)
//   point <name>.<point>     -> probe point <x> <y>: a point of the window in its client area
//   focus                    -> probe focus <the title of the window with the keyboard focus>
//   clicks <name>            -> probe clicks <button presses that reached the window>
//   opacity <name> <alpha>   -> probe opacity <alpha>  (set through the program's helper)
//   close <name>             -> probe close  (the window is closed as by its close box)
//   box <text>               -> probe box (a message box is being raised)
//   quit                     -> the program ends
// and "probe ready" once the main window is up.

namespace limnara::desktop {

bool AsProgram(int argc, char** argv);
int RunProgramWithProbe(int argc, char** argv);

// The place and size of the main window in the settings the probed program starts with.
constexpr int kProbeMainLeft = 90, kProbeMainTop = 110, kProbeMainWidth = 900, kProbeMainHeight = 640;

}  // namespace limnara::desktop
