#pragma once
// Tone adjustments shared by the effects and the picture commands: local and global contrast,
// contrast around a fixed level or by blocks, brightness, saturation, and the average colour
// that local contrast measures against. Every formula works per channel in integers and
// clamps to a byte at the end.
#include <array>
#include <atomic>
#include <cstdint>

#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Pushes each pixel away from a blend of the stored average colour (ctx.Form1.AverageRed,
// AverageGreen, AverageBlue) and the mean of its 9 x 9 neighbourhood, by amount percent. The
// last row and column keep their values. Processes pending messages every 25 rows while a
// run is going; never stops early.
void EnhanceContrast(EffectContext& ctx, Bitmap& bmp, int amount);
// The same against the given average colour (blue, green, red), without a look at the
// windows: for work that runs off the calling thread. Once `stop` is seen set, within about a
// hundred rows, the rows left stay as they are and the result is false.
bool EnhanceContrastQuietly(const std::int64_t (&averageBgr)[3], Bitmap& bmp, int amount, const std::atomic<bool>& stop);

// Pushes each channel away from the pixel's grey (R + G + B) / 3 by amount percent; -100 turns
// the picture grey. Polls after every row (messages only outside the preview) and stops on a
// cancel request with the rows done so far changed.
void AdjustSaturation(EffectContext& ctx, Bitmap& bmp, int amount);

// c + (c - level) * amount / 100 on every channel; amount -100 flattens everything to level.
void ContrastAroundLevel(Bitmap& bmp, int level, int amount);

// Towards black for amount <= 0, towards white above; amount is -100..100. Makes bmp 24-bit.
void AdjustBrightness(Bitmap& bmp, int amount);
// AdjustBrightness's value of each channel value, for passes that do more to each pixel.
std::array<std::uint8_t, 256> BrightnessTable(int amount);

// Contrast of strength / 2 around a level that runs along each row of 10 x 10 blocks, in two
// passes, the second shifted by half a block. Blocks that reach past a small picture cover
// only its inside. Reports progress (two passes) only for strength 20 outside the preview;
// polls after every block row, and in the second pass stops within one block of a cancel.
void LocalContrastBlocks(EffectContext& ctx, Bitmap& bmp, int strength);

// The finish of the stroke paintings: darkens each pixel of dst, all but the last row and
// column, by the mean over its channels of (|dst - src| + 2 (255 - outline)) / 3, times
// edge / 300. The three pictures have one size, 24-bit.
void DarkenAlongOutline(Bitmap& dst, const Bitmap& src, const Bitmap& outline, int edge);

// Stores the mean red, green and blue of bmp in ctx.Form1's average fields. A picture without
// pixels has no mean and leaves them as they were.
void ComputeAverageColor(EffectContext& ctx, const Bitmap& bmp);

// Raises saturation and lightness in the hue-luminance-saturation model (each capped at 240).
// src and dst may be the same picture; a dst smaller than src is enlarged to src's size.
void VivifyColors(const Bitmap& src, Bitmap& dst);

}  // namespace limnara
