#pragma once
// Copies of whole large pictures made by the windows' thread.
#include "gfx/bitmap.h"

namespace limnara {

// Assign's copy (size, format, pixels) with the rows shared out to the pool, for a whole large
// picture copied on the windows' thread while no run holds the pool: a 12 MP picture copied by
// one thread held the end of a run for 5 ms. `to` keeps its store when the size and format
// match, and its canvas's pen and brush either way.
void AssignOnPool(Bitmap& to, const Bitmap& from);

}  // namespace limnara
