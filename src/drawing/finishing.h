#pragma once
// The windows' side of the last step of a run: the frames window's settings, the add-text
// window's stamp and the window manners around the finishing step.
#include "effects/effect_context.h"

namespace limnara {

// The main window's Finalize: frame and text on the result of the run in ctx.
void FinishRun(EffectContext& ctx);

}  // namespace limnara
