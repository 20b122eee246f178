#pragma once
// The thirty effects as the program counts them, the 36 rows of the effect list, and each
// effect's slider ranges, defaults and caption lines.
#include <array>
#include <string_view>

namespace limnara {

using TEffectKind = int;
constexpr int kEffectCount = 30;
constexpr int kEffectListRows = 36;
constexpr TEffectKind kEffectFrameTextureTextOnly = 14;
constexpr TEffectKind kEffectMergeSourceResult = 13;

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
