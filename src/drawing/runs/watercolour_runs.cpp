// Runs and previews of effects 4, 27.
#include "drawing/runs/effect_runs.h"

namespace limnara {

namespace {

bool Owns(TEffectKind) { return false; }

void Wrapper(EffectContext&, TEffectKind) {}

void PreviewRow(EffectContext&, TEffectKind, Bitmap&, Bitmap&) {}

}  // namespace

const EffectFamily kWatercolourFamily{Owns, Wrapper, PreviewRow};

}  // namespace limnara
