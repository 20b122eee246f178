/*
 * Holds two constant tables and the lookups over them: kEffects, indexed directly by effect
 * number, carries the run, the preview and the slider setup of each effect, while kEffectList
 * gives the rows of the effect list in their display order, headings included. A row leads to an
 * effect through RowToEffect, and the number found there indexes kEffects through DescriptionOf or
 * FindDescription; EffectToRow goes the other way by a linear search. Both tables are const and
 * the lookups keep no state, so they can be called in any order, and the references they return
 * stay valid for the rest of the program.
 */
#include "drawing/runs/effect_table.h"

#include "drawing/runs/effect_runs.h"

namespace limnara {

namespace {

using K = TEffectKind;
// Negative, so it can't collide with a caption's line number. It stands only in slots whose slider
// row is switched off, but a switched-off slot may still hold a real line: Pen & Ink sketch 1
// keeps 45 in slot 2.
constexpr int N = -1;   // no caption
// Kept apart from N so that a caption of blanks can be told from no caption; only the merge effect
// uses it, in the two slots that kNoTB3TB4 switches off.
constexpr int B8 = -2;  // eight blanks
// The flags follow the slots, not the numbers of the track bars: slots 0 to 4 are TB1, TB2, TB5,
// TB3 and TB4. The defaults and labelLines of each effect use the same order, so the third default
// belongs to TB5 and the last to TB4.
constexpr SlotRows kNoTB4{true, true, true, true, false};
// Slots 2 and 4 are off, with TB3 still on between them.
constexpr SlotRows kNoTB5TB4{true, true, false, true, false};
constexpr SlotRows kNoTB3TB4{true, true, true, false, false};
constexpr SlotRows kNoRows{false, false, false, false, false};

// In the order of the effects' numbers.
const std::array<EffectDescription, kEffectCount> kEffects{{
    {.kind = K::PencilSketch1,
     .run = RunPencilSketch1,
     .preview = PreviewPencilSketch1,
     .defaults = {25, 100, 80, 160, 25},
     .labelLines = {43, 44, 45, 46, 47},
     .softenPreview = true},
    {.kind = K::PencilSketch2,
     .run = RunPencilSketch2,
     .preview = PreviewPencilSketch2,
     .defaults = {7, 127, 30, 127, 0},
     .labelLines = {43, 44, 48, 46, N},
     .rows = kNoTB4},
    {.kind = K::PencilSketch3,
     .run = RunPencilSketch3,
     .preview = PreviewPencilSketch3,
     .defaults = {10, 200, 20, 50, 50},
     .labelLines = {43, 44, 48, 46, 45}},
    {.kind = K::PenInkSketch1,
     .run = RunPenInkSketch1,
     .preview = PreviewPenInkSketch1,
     .defaults = {50, 50, 90, 110, 0},
     .labelLines = {43, 44, 45, 46, N},
     .rows = kNoTB5TB4},
    {.kind = K::Painting1,
     .run = RunPainting1,
     .preview = PreviewPainting1,
     .defaults = {90, 110, 25, 140, 50},
     .labelLines = {49, 44, 50, 46, 55}},
    {.kind = K::Painting2,
     .run = RunPainting2,
     .preview = PreviewPainting2,
     .defaults = {135, 80, 25, 135, 135},
     .labelLines = {48, 66, 56, 45, 55}},
    {.kind = K::Painting3,
     .run = RunPainting3,
     .preview = PreviewPainting3,
     .defaults = {35, 5, 30, 140, 0},
     .labelLines = {49, 52, 50, 46, N},
     .trackBar2 = {1, 10},
     .trackBar2Tick = 1,
     .rows = kNoTB4},
    {.kind = K::Painting4,
     .run = RunPainting4,
     .preview = PreviewPainting4,
     .defaults = {20, 80, 30, 10, 30},
     .labelLines = {64, 65, 66, 63, 67},
     .wideWindow = true,
     .brushFileButtons = Shown::Show,
     .pooledPreview = true},
    {.kind = K::Painting5,
     .run = RunPainting5,
     .preview = PreviewPainting5,
     .defaults = {200, 10, 60, 160, 70},
     .labelLines = {50, 54, 45, 46, 55}},
    {.kind = K::Painting6,
     .run = RunPainting6,
     .preview = PreviewPainting6,
     .defaults = {200, 10, 60, 140, 50},
     .labelLines = {50, 54, 45, 46, 55}},
    {.kind = K::Pixelation,
     .run = RunPixelation,
     .preview = PreviewPixelation,
     .defaults = {65, 100, 55, 15, 180},
     .labelLines = {56, 57, 45, 58, 59},
     .minBelowMax = true,
     .pooledPreview = true},
    {.kind = K::ColoredDots,
     .run = RunColoredDots,
     .preview = PreviewColoredDots,
     .defaults = {65, 100, 55, 15, 180},
     .labelLines = {56, 60, 45, 61, 62},
     .minBelowMax = true,
     .pooledPreview = true},
    {.kind = K::VivifyPhoto,
     .run = RunVivifyPhoto,
     .preview = PreviewVivifyPhoto,
     .defaults = {35, 100, 55, 128, 20},
     .labelLines = {43, 44, 45, 46, 47}},
    {.kind = K::MergeSourceResult,
     .run = RunMergeSourceResult,
     .preview = PreviewMergeSourceResult,
     .defaults = {127, 0, 50, 0, 0},
     .labelLines = {63, 228, 46, B8, B8},
     .rows = kNoTB3TB4,
     .mergesResult = true},
    {.kind = K::FrameTextureTextOnly,
     .run = RunFrameTextureTextOnly,
     .preview = PreviewFrameTextureTextOnly,
     .defaults = {200, 10, 60, 160, 70},
     .labelLines = {N, N, N, N, N},
     .rows = kNoRows},
    {.kind = K::Painting7,
     .run = RunPainting7,
     .preview = PreviewPainting7,
     .defaults = {10, 200, 50, 30, 190},
     .labelLines = {64, 65, 66, 44, 67},
     .wideWindow = true,
     .customBrushButtons = true,
     .checkBox6 = true,
     .maxLabel = MaxLabel::TrackBar5},
    {.kind = K::OilPastelSketch,
     .run = RunOilPastelSketch,
     .preview = PreviewOilPastelSketch,
     .defaults = {0, 200, 20, 100, 200},
     .labelLines = {68, 69, 70, 44, 71}},
    {.kind = K::Cartoon1,
     .run = RunCartoon1,
     .preview = PreviewCartoon1,
     .defaults = {225, 70, 55, 220, 127},
     .labelLines = {50, 54, 46, 44, 45}},
    {.kind = K::Cartoon2,
     .run = RunCartoon2,
     .preview = PreviewCartoon2,
     .defaults = {30, 30, 10, 127, 0},
     .labelLines = {49, 44, 50, 46, N},
     .rows = kNoTB4},
    {.kind = K::VintagePhoto,
     .run = RunVintagePhoto,
     .preview = PreviewVintagePhoto,
     .defaults = {255, 127, 50, 220, 140},
     .labelLines = {50, 72, 73, 74, 46}},
    {.kind = K::Painting8,
     .run = RunPainting8,
     .preview = PreviewPainting8,
     .defaults = {50, 25, 70, 85, 215},
     .labelLines = {65, 66, 67, 47, 200},
     .wideWindow = true,
     .customBrushButtons = true},
    {.kind = K::PenInkSketch2,
     .run = RunPenInkSketch2,
     .preview = PreviewPenInkSketch2,
     .defaults = {40, 160, 40, 0, 0},
     .labelLines = {200, 46, 54, N, N},
     .rows = kNoTB3TB4},
    {.kind = K::Emergence,
     .run = RunEmergence,
     .preview = PreviewEmergence,
     .defaults = {100, 80, 30, 25, 130},
     .labelLines = {56, 70, 47, 61, 62},
     .maxLabel = MaxLabel::TrackBar2,
     .closingStopsPreview = true},
    {.kind = K::PencilSketch4,
     .run = RunPencilSketch4,
     .preview = PreviewPencilSketch4,
     .defaults = {20, 100, 25, 10, 140},
     .labelLines = {43, 70, 48, 56, 45},
     .pooledPreview = true},
    {.kind = K::PencilSketch5,
     .run = RunPencilSketch5,
     .preview = PreviewPencilSketch5,
     .defaults = {50, 150, 25, 128, 200},
     .labelLines = {43, 44, 63, 46, 45}},
    {.kind = K::Emergence2,
     .run = RunEmergence2,
     .preview = PreviewEmergence2,
     .defaults = {130, 100, 10, 15, 180},
     .labelLines = {56, 70, 47, 61, 62},
     .maxLabel = MaxLabel::TrackBar2},
    {.kind = K::LinearHalftoning,
     .run = RunLinearHalftoning,
     .preview = PreviewLinearHalftoning,
     .defaults = {12, 45, 100, 0, 0},
     .labelLines = {56, 231, 45, N, N},
     .trackBar2 = {0, 360},
     .trackBar2Tick = 7,
     .rows = kNoTB3TB4},
    {.kind = K::Painting9,
     .run = RunPainting9,
     .preview = PreviewPainting9,
     .defaults = {7, 170, 90, 127, 10},
     .labelLines = {70, 52, 51, 44, 46}},
    {.kind = K::Painting10,
     .run = RunPainting10,
     .preview = PreviewPainting10,
     .defaults = {50, 50, 50, 130, 130},
     .labelLines = {64, 70, 56, 50, 161},
     .wideWindow = true,
     .brushFileButtons = Shown::Show,
     .checkBox8 = Shown::Show},
    {.kind = K::Abstract,
     .run = RunAbstract,
     .preview = PreviewAbstract,
     .defaults = {150, 15, 55, 127, 127},
     .labelLines = {62, 70, 45, 46, 47},
     .brushFileButtons = Shown::Hide,
     .checkBox8 = Shown::Hide},
}};

// The effect number -1 is what marks a row as a heading; IsHeadingRow and RowToEffect test for a
// negative number, so no real effect may have one.
constexpr EffectListRow Heading(std::string_view english, int languageLine) {
  return {english, languageLine, -1};
}
constexpr EffectListRow Row(std::string_view english, int languageLine, TEffectKind kind) {
  return {english, languageLine, EffectNumber(kind)};
}

}  // namespace

// Throws std::out_of_range when the number has no entry; a negative one becomes a huge index and
// throws too. Use FindDescription where the number may be unknown.
const EffectDescription& DescriptionOf(int effect) {
  return kEffects.at(effect);
}

// Gives null instead of throwing, which lets EffectAvailable turn down a bad number before
// RunEffectWrapper or RunPreviewRow calls DescriptionOf.
const EffectDescription* FindDescription(int effect) {
  return IsEffectNumber(effect) ? &kEffects[effect] : nullptr;
}

// The order here is free of the effect numbers: Oil pastel sketch is row 4 but effect 16. Moving a
// row changes only its place in the list, whereas moving an entry of kEffects would give effects
// the wrong routines. A language line of -1 marks a row that has none, such as Pencil sketch 4.
const std::array<EffectListRow, kEffectListRows> kEffectList{{
    Heading("Pencil sketch effects", 81),
    Row("Pencil sketch 1", 82, K::PencilSketch1),
    Row("Pencil sketch 2 (b&w)", 83, K::PencilSketch2),
    Row("Pencil sketch 3 (color)", 84, K::PencilSketch3),
    Row("Oil pastel sketch (color)", 85, K::OilPastelSketch),
    Row("Pencil sketch 4", -1, K::PencilSketch4),
    Row("Pencil sketch 5", -1, K::PencilSketch5),
    Heading("Pen & Ink sketch effects", 86),
    Row("Pen & Ink sketch 1", 87, K::PenInkSketch1),
    Row("Pen & Ink sketch 2", -1, K::PenInkSketch2),
    Heading("Painting effects", 88),
    Row("Painting 1 (watercolor)", 89, K::Painting1),
    Row("Painting 2 (brushstrokes)", 90, K::Painting2),
    Row("Painting 3 (median + bilateral filter)", 91, K::Painting3),
    Row("Painting 4 (brushstrokes)", 92, K::Painting4),
    Row("Painting 5 (watercolor)", 93, K::Painting5),
    Row("Painting 6 (oil painting)", 94, K::Painting6),
    Row("Painting 7 (brushstrokes)", 95, K::Painting7),
    Row("Painting 8 (expressive brushstrokes)", 199, K::Painting8),
    Row("Painting 9 (watercolor)", -1, K::Painting9),
    Row("Painting 10 (brushstrokes)", -1, K::Painting10),
    Heading("Stylized effects", 96),
    Row("Pixelation", 97, K::Pixelation),
    Row("Colored dots", 98, K::ColoredDots),
    Row("Cartoon 1", 99, K::Cartoon1),
    Row("Cartoon 2", 100, K::Cartoon2),
    Row("Emergence", 206, K::Emergence),
    Row("Emergence 2", -1, K::Emergence2),
    Row("Linear halftoning", 230, K::LinearHalftoning),
    Row("Abstract", 237, K::Abstract),
    Heading("Miscellaneous effects", 101),
    Row("Vivify photo", 102, K::VivifyPhoto),
    Row("Vintage photo", 103, K::VintagePhoto),
    Row("Merge source and result images", 104, K::MergeSourceResult),
    Heading("No effect", 105),
    Row("Frame, texture and text only                                                     ", 106,
        K::FrameTextureTextOnly),
}};

const EffectListRow& EffectListRowAt(int row) {
  return kEffectList.at(row);
}

// A row outside the list counts as no heading, so false alone doesn't prove that the row holds an
// effect.
bool IsHeadingRow(int row) {
  return row >= 0 && row < kEffectListRows && kEffectList[row].effect < 0;
}

// Every input yields a usable effect: row 1 gives Pencil sketch 1, while heading row 0 and the
// out-of-range rows -1 and 36 all fall back to the frame, texture and text effect.
int RowToEffect(int row) {
  if (row < 0 || row >= kEffectListRows || kEffectList[row].effect < 0)
    return EffectNumber(K::FrameTextureTextOnly);
  return kEffectList[row].effect;
}

// Each effect has one row, so for a listed effect RowToEffect(EffectToRow(effect)) returns the
// same number.
int EffectToRow(int effect) {
  for (int row = 0; row < kEffectListRows; ++row)
    if (kEffectList[row].effect == effect) return row;
  return -1;
}

// The English name whatever the language line says. The view points into the table's text, so it
// needs no copy to outlive the call.
std::string_view EffectName(int effect) {
  const int row = EffectToRow(effect);
  if (row < 0) return {};
  // The frame row's text is padded with blanks, which are cut from the view only. The characters
  // after its end are still there, so read it by its size and not as a null-terminated string.
  std::string_view name = kEffectList[row].english;
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

const SliderValues& ParamDefaults(int effect) {
  return DescriptionOf(effect).defaults;
}

// Only slot 1 depends on the effect, and only there does an unknown effect throw. Painting 3
// narrows it to 1 to 10, so its median filter gets TB(2) + 1, from 2 to 11; Linear halftoning
// widens it to 360.
SlotRange SlotRangeFor(int effect, int slot) {
  if (slot == 1) return DescriptionOf(effect).trackBar2;
  // Slot 2 is TB5; the defaults in kEffects keep to this limit, the highest being 100 for Linear
  // halftoning.
  if (slot == 2) return {0, 100};
  return {0, 255};
}

// The result may be N or B8, so check for a negative value before using it as a line number. An
// unknown effect or a slot outside 0 to 4 throws.
int ParamLabelLine(int effect, int slot) {
  return DescriptionOf(effect).labelLines.at(slot);
}

}  // namespace limnara
