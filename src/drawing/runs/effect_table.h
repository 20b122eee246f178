#pragma once
// The thirty effects as the program counts them, the 36 rows of the effect list, and each
// effect's slider ranges, defaults and caption lines.
#include <array>
#include <string_view>

namespace limnara {

using TEffectKind = int;
constexpr int kEffectCount = 30;
constexpr int kEffectListRows = 36;

// The effect numbers. They are what parameter and script files store, so they never change.
constexpr TEffectKind EffectPencilSketch1 = 0;
constexpr TEffectKind EffectPencilSketch2 = 1;
constexpr TEffectKind EffectPencilSketch3 = 2;
constexpr TEffectKind EffectPenInkSketch1 = 3;
constexpr TEffectKind EffectPainting1 = 4;
constexpr TEffectKind EffectPainting2 = 5;
constexpr TEffectKind EffectPainting3 = 6;
constexpr TEffectKind EffectPainting4 = 7;
constexpr TEffectKind EffectPainting5 = 8;
constexpr TEffectKind EffectPainting6 = 9;
constexpr TEffectKind EffectPixelation = 10;
constexpr TEffectKind EffectColoredDots = 11;
constexpr TEffectKind EffectVivifyPhoto = 12;
constexpr TEffectKind EffectMergeSourceResult = 13;
constexpr TEffectKind EffectFrameTextureTextOnly = 14;
constexpr TEffectKind EffectPainting7 = 15;
constexpr TEffectKind EffectOilPastelSketch = 16;
constexpr TEffectKind EffectCartoon1 = 17;
constexpr TEffectKind EffectCartoon2 = 18;
constexpr TEffectKind EffectVintagePhoto = 19;
constexpr TEffectKind EffectPainting8 = 20;
constexpr TEffectKind EffectPenInkSketch2 = 21;
constexpr TEffectKind EffectEmergence = 22;
constexpr TEffectKind EffectPencilSketch4 = 23;
constexpr TEffectKind EffectPencilSketch5 = 24;
constexpr TEffectKind EffectEmergence2 = 25;
constexpr TEffectKind EffectLinearHalftoning = 26;
constexpr TEffectKind EffectPainting9 = 27;
constexpr TEffectKind EffectPainting10 = 28;
constexpr TEffectKind EffectAbstract = 29;

constexpr TEffectKind kEffectFrameTextureTextOnly = EffectFrameTextureTextOnly;
constexpr TEffectKind kEffectMergeSourceResult = EffectMergeSourceResult;

struct EffectListRow {
  std::string_view english;
  int languageLine;   // -1 where the text is built from another line
  TEffectKind effect; // -1 for a heading
};

extern const std::array<EffectListRow, kEffectListRows> kEffectList;
const EffectListRow& EffectListRowAt(int row);
// A heading row, or any row outside 0..35, stands for effect 14.
TEffectKind RowToEffect(int row);
int EffectToRow(TEffectKind effect);
bool IsHeadingRow(int row);
// The English name of an effect, as its row shows it.
std::string_view EffectName(TEffectKind effect);

// Slot order: TrackBar1, TrackBar2, TrackBar5, TrackBar3, TrackBar4.
using SliderValues = std::array<int, 5>;
const SliderValues& ParamDefaults(TEffectKind effect);
struct SlotRange {
  int min;
  int max;
};
SlotRange SlotRangeFor(TEffectKind effect, int slot);
// The language-table line of each slot's caption, -1 where the slot has none, -2 for the
// eight blanks of effect 13.
int ParamLabelLine(TEffectKind effect, int slot);

}  // namespace limnara
