// Runs and previews of effects 12, 13, 14, 19, 26, 29.
#include "drawing/runs/effect_runs.h"

namespace limnara {

namespace {

bool Owns(TEffectKind) { return false; }

void Wrapper(EffectContext&, TEffectKind) {}

void PreviewRow(EffectContext&, TEffectKind, Bitmap&, Bitmap&) {}

}  // namespace

const EffectFamily kPhotoFamily{Owns, Wrapper, PreviewRow};

}  // namespace limnara
