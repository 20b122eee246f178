// Runs and previews of effects 5, 8, 9.
#include "drawing/runs/effect_runs.h"

namespace limnara {

namespace {

bool Owns(TEffectKind) { return false; }

void Wrapper(EffectContext&, TEffectKind) {}

void PreviewRow(EffectContext&, TEffectKind, Bitmap&, Bitmap&) {}

}  // namespace

const EffectFamily kRegionFamily{Owns, Wrapper, PreviewRow};

}  // namespace limnara
