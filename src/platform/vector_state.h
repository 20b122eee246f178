#pragma once

namespace limnara {

// Qt's drawing and string code uses the wide vector registers and can leave their upper halves
// in use when it returns. The program is built for baseline x86-64, whose scalar floating
// point then waits on those halves at every instruction: the stroke loops of the sketches ran
// up to 1.6 times slower after each pass of the message loop than headless. Called after the
// windows' work that an effect routine runs in the middle of its loops.
void ClearUpperVectorState();

}  // namespace limnara
