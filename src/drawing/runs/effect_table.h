#pragma once
// What each of the thirty effects is, in one place: its run and its preview, its slider
// defaults, ranges and captions, the rows and buttons the drawing-parameters window shows for
// it, and its preview's special cases. Beside it the 36 rows of the effect list.
//
// Effects are looked up by their stored number (TForm4.EffectIndex, parameter and script
// files), which the lookups check; code that means one effect names it as a TEffectKind.
#include <array>
#include <cstdint>
#include <string_view>

#include "effects/effect_kind.h"

namespace limnara {

class Bitmap;
struct EffectContext;

constexpr int kEffectListRows = 36;

// Slot order: TrackBar1, TrackBar2, TrackBar5, TrackBar3, TrackBar4.
using SliderValues = std::array<int, 5>;
struct SlotRange {
  int min;
  int max;
};
// The slot rows (slider, caption, value label) the window shows, in slot order.
using SlotRows = std::array<bool, 5>;

// What the live preview does with a control that only some effects use.
enum class Shown : std::uint8_t { Unchanged, Show, Hide };
// The value label on which the user can pick the slider's maximum ("MAX").
enum class MaxLabel : std::uint8_t { None, TrackBar2, TrackBar5 };

// The full-size run on ctx.Form1's source (Image1) into its result (Image2), as the effect's
// wrapper does it, ending with Finalize; and the preview, which computes pr (PreviewResult)
// from the crop c. Both live in the effect's file in drawing/runs/.
using EffectRun = void (*)(EffectContext& ctx);
using EffectPreview = void (*)(EffectContext& ctx, Bitmap& c, Bitmap& pr);

struct EffectDescription {
  TEffectKind kind;
  EffectRun run;
  EffectPreview preview;
  SliderValues defaults;
  // The language-table line of each slot's caption, -1 where the slot has none, -2 for eight
  // blanks.
  std::array<int, 5> labelLines;
  SlotRange trackBar2{0, 255};  // TrackBar2's range; the other sliders' never change
  int trackBar2Tick = 5;
  SlotRows rows{true, true, true, true, true};
  // The window is widened for the brush buttons.
  bool wideWindow = false;
  // The custom-brush buttons spSkinButton1 and spSkinButton2.
  bool customBrushButtons = false;
  // The brush-file buttons Button6 and Button7, and the "X 2" boxes CheckBox8 and CheckBox6.
  Shown brushFileButtons = Shown::Unchanged;
  Shown checkBox8 = Shown::Unchanged;
  bool checkBox6 = false;
  MaxLabel maxLabel = MaxLabel::None;
  // TrackBar3 is a minimum size, kept at most TrackBar4's maximum.
  bool minBelowMax = false;
  // The preview is softened once more after it is scaled to 200 x 200.
  bool softenPreview = false;
  // Merges the source with the result, so it needs a result of the source's size; without
  // one only the finishing is shown.
  bool mergesResult = false;
  // Closing the window stops a preview of this effect that is still computing.
  bool closingStopsPreview = false;
  // Even the smallest preview crop is worked on by the pool: the effect's batches of trials
  // share out well enough to pay for waking it.
  bool pooledPreview = false;
};

// The description of the effect stored under `effect`; throws std::out_of_range outside 0..29.
const EffectDescription& DescriptionOf(int effect);
// The same, or nullptr outside 0..29.
const EffectDescription* FindDescription(int effect);
// Whether the effect stored under `effect` has one of the yes-or-no properties; a number
// outside 0..29 has none.
inline bool EffectHas(int effect, bool EffectDescription::*property) {
  const EffectDescription* description = FindDescription(effect);
  return description && description->*property;
}
inline const EffectDescription& DescriptionOf(TEffectKind kind) {
  return DescriptionOf(EffectNumber(kind));
}

struct EffectListRow {
  std::string_view english;
  int languageLine;  // -1 where the text is built from another line
  int effect;        // -1 for a heading
};

extern const std::array<EffectListRow, kEffectListRows> kEffectList;
const EffectListRow& EffectListRowAt(int row);
// A heading row, or any row outside 0..35, stands for the finishing-only effect.
int RowToEffect(int row);
int EffectToRow(int effect);
// The merge effect's row, which cannot be chosen while source and result differ in size; the
// list's last row, the finishing alone, is chosen in its place.
inline int MergeRow() { return EffectToRow(EffectNumber(TEffectKind::MergeSourceResult)); }
constexpr int kLastRow = kEffectListRows - 1;
bool IsHeadingRow(int row);
// The English name of an effect, as its row shows it.
std::string_view EffectName(int effect);

const SliderValues& ParamDefaults(int effect);
SlotRange SlotRangeFor(int effect, int slot);
int ParamLabelLine(int effect, int slot);

}  // namespace limnara
