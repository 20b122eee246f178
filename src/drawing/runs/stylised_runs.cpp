// Runs and previews of effects 10, 11, 17, 18, 22, 25.
#include "drawing/runs/effect_runs.h"

namespace limnara {

namespace {

bool Owns(TEffectKind) { return false; }

void Wrapper(EffectContext&, TEffectKind) {}

void PreviewRow(EffectContext&, TEffectKind, Bitmap&, Bitmap&) {}

}  // namespace

const EffectFamily kStylisedFamily{Owns, Wrapper, PreviewRow};

}  // namespace limnara
