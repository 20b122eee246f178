#pragma once
// The thirty effects as the program counts them. The numbers are what TForm4.EffectIndex,
// parameter files and script files hold, so they never change. What each effect is (its
// run and preview, its rows in the window, its preview's special cases) is described once, in
// drawing/runs/effect_table.cpp; the routines here only need the names.

namespace limnara {

enum class TEffectKind : int {
  PencilSketch1 = 0,
  PencilSketch2 = 1,
  PencilSketch3 = 2,
  PenInkSketch1 = 3,
  Painting1 = 4,
  Painting2 = 5,
  Painting3 = 6,
  Painting4 = 7,
  Painting5 = 8,
  Painting6 = 9,
  Pixelation = 10,
  ColoredDots = 11,
  VivifyPhoto = 12,
  MergeSourceResult = 13,
  FrameTextureTextOnly = 14,
  Painting7 = 15,
  OilPastelSketch = 16,
  Cartoon1 = 17,
  Cartoon2 = 18,
  VintagePhoto = 19,
  Painting8 = 20,
  PenInkSketch2 = 21,
  Emergence = 22,
  PencilSketch4 = 23,
  PencilSketch5 = 24,
  Emergence2 = 25,
  LinearHalftoning = 26,
  Painting9 = 27,
  Painting10 = 28,
  Abstract = 29,
};

constexpr int kEffectCount = 30;

// The number an effect is stored under.
constexpr int EffectNumber(TEffectKind kind) {
  return static_cast<int>(kind);
}
// The effect stored under `number`; a number outside 0..29 is no effect at all, and callers
// check it with IsEffectNumber first.
constexpr TEffectKind EffectOfNumber(int number) {
  return static_cast<TEffectKind>(number);
}
constexpr bool IsEffectNumber(int number) {
  return number >= 0 && number < kEffectCount;
}

}  // namespace limnara
