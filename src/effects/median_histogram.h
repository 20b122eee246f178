#pragma once
// Rank filters and histogram operations: the square median filter the paintings use, the
// border-clipped median of the source-modification window, and histogram equalisation on
// weights count^exponent (the automatic-contrast command).
#include <array>
#include <cstdint>
#include <span>

#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

using ChannelHistogram = std::array<std::int32_t, 256>;
using HistogramWeights = std::array<float, 256>;

// State of the square median filter, shared by MedianFilter and HistogramMedian: a table of
// zeros copied over the counting histogram, the counts of one window, the rank taken,
// (s * s - 1) >> 1, and the last index of a window, s * s - 1. Two median filters must not run
// interleaved.
extern ChannelHistogram ZeroHistogram;
extern ChannelHistogram MedianHistogram;
extern std::int32_t MedianRank;
extern std::int32_t MedianLastIndex;

// Per channel, the value of rank MedianRank (counted from 1) of an s x s window, s = size
// limited to 2..11, read through a copy of src widened by s on every side (the left and top
// bands repeat the first columns and rows, the right and bottom ones are white). For an even
// s the window has one more column and row before the pixel than after it. dst becomes a
// 24-bit picture of src's size, written only at the end: a cancel leaves it as it was.
// Reports progress every window row (pass phase of phases) unless the picture has at most
// s + 1 rows; processes messages only outside the preview.
void MedianFilter(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int size, int phase, int phases);

// The smallest level from startMin up whose running count over the first MedianLastIndex + 1
// values reaches MedianRank; 0 when none does. Counts into MedianHistogram.
int HistogramMedian(std::span<const std::int16_t> values, int startMin);

// Makes bmp 24-bit and counts its red, green and blue values.
void ChannelHistograms(Bitmap& bmp, ChannelHistogram& red, ChannelHistogram& green, ChannelHistogram& blue);

// Running sums, each addition in double precision rounded to single.
HistogramWeights CumulateHistogram(const HistogramWeights& weights);

// Makes bmp 24-bit and equalises each channel on weights count^exponent, which flattens the
// histogram less than plain equalisation for exponents below 1.
void EqualizeHistogram(Bitmap& bmp, float exponent);

// Counting sort of the bytes in place.
void SortByteArray(std::span<std::uint8_t> values, bool ascending);

// Per channel, the median of the (2r + 1) x (2r + 1) window around each pixel, r = size / 2
// (0 for sizes below 2), clipped at the picture's border; a window with an even count takes
// the mean of its two middle values. Works column by column, processing messages before each.
// A cancel request stops it and the picture so far is returned, the columns not reached still
// white: a caller knows the result is incomplete when ctx.Form2.CancelRequested is set on
// return (the flag is only tested before a column, never after the last one).
Bitmap CreateMedianFiltered(EffectContext& ctx, const Bitmap& bmp, int size);

}  // namespace limnara
