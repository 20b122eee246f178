#pragma once
// The main window's side of the last step of a run: the frames window's settings, the add-text
// window's stamp and the window manners around the finishing step.
namespace limnara {

class TForm1;

// TForm1::Finalize.
void FinishRun(TForm1& form1);

}  // namespace limnara
