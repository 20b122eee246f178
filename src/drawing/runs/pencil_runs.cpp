// Runs and previews of effects 0, 1, 2, 3, 16.
#include "drawing/runs/effect_runs.h"

namespace limnara {

namespace {

bool Owns(TEffectKind) { return false; }

void Wrapper(EffectContext&, TEffectKind) {}

void PreviewRow(EffectContext&, TEffectKind, Bitmap&, Bitmap&) {}

}  // namespace

const EffectFamily kPencilFamily{Owns, Wrapper, PreviewRow};

}  // namespace limnara
