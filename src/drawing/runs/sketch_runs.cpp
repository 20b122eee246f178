// Runs and previews of effects 21, 23, 24.
#include "drawing/runs/effect_runs.h"

namespace limnara {

namespace {

bool Owns(TEffectKind) { return false; }

void Wrapper(EffectContext&, TEffectKind) {}

void PreviewRow(EffectContext&, TEffectKind, Bitmap&, Bitmap&) {}

}  // namespace

const EffectFamily kSketchFamily{Owns, Wrapper, PreviewRow};

}  // namespace limnara
