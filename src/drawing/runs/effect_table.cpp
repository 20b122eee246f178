#include "drawing/runs/effect_table.h"

namespace limnara {

const std::array<EffectListRow, kEffectListRows> kEffectList{{
    {"Pencil sketch effects", 81, -1},
    {"Pencil sketch 1", 82, 0},
    {"Pencil sketch 2 (b&w)", 83, 1},
    {"Pencil sketch 3 (color)", 84, 2},
    {"Oil pastel sketch (color)", 85, 16},
    {"Pencil sketch 4", -1, 23},
    {"Pencil sketch 5", -1, 24},
    {"Pen & Ink sketch effects", 86, -1},
    {"Pen & Ink sketch 1", 87, 3},
    {"Pen & Ink sketch 2", -1, 21},
    {"Painting effects", 88, -1},
    {"Painting 1 (watercolor)", 89, 4},
    {"Painting 2 (brushstrokes)", 90, 5},
    {"Painting 3 (median + bilateral filter)", 91, 6},
    {"Painting 4 (brushstrokes)", 92, 7},
    {"Painting 5 (watercolor)", 93, 8},
    {"Painting 6 (oil painting)", 94, 9},
    {"Painting 7 (brushstrokes)", 95, 15},
    {"Painting 8 (expressive brushstrokes)", 199, 20},
    {"Painting 9 (watercolor)", -1, 27},
    {"Painting 10 (brushstrokes)", -1, 28},
    {"Stylized effects", 96, -1},
    {"Pixelation", 97, 10},
    {"Colored dots", 98, 11},
    {"Cartoon 1", 99, 17},
    {"Cartoon 2", 100, 18},
    {"Emergence", 206, 22},
    {"Emergence 2", -1, 25},
    {"Linear halftoning", 230, 26},
    {"Abstract", 237, 29},
    {"Miscellaneous effects", 101, -1},
    {"Vivify photo", 102, 12},
    {"Vintage photo", 103, 19},
    {"Merge source and result images", 104, 13},
    {"No effect", 105, -1},
    {"Frame, texture and text only                                                     ", 106, 14},
}};

const EffectListRow& EffectListRowAt(int row) { return kEffectList.at(row); }

bool IsHeadingRow(int row) { return row >= 0 && row < kEffectListRows && kEffectList[row].effect < 0; }

TEffectKind RowToEffect(int row) {
  if (row < 0 || row >= kEffectListRows || kEffectList[row].effect < 0) return kEffectFrameTextureTextOnly;
  return kEffectList[row].effect;
}

int EffectToRow(TEffectKind effect) {
  for (int row = 0; row < kEffectListRows; ++row)
    if (kEffectList[row].effect == effect) return row;
  return -1;
}

std::string_view EffectName(TEffectKind effect) {
  const int row = EffectToRow(effect);
  if (row < 0) return {};
  std::string_view name = kEffectList[row].english;
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

namespace {

constexpr std::array<SliderValues, kEffectCount> kDefaults{{
    {25, 100, 80, 160, 25},  {7, 127, 30, 127, 0},    {10, 200, 20, 50, 50},   {50, 50, 90, 110, 0},
    {90, 110, 25, 140, 50},  {135, 80, 25, 135, 135}, {35, 5, 30, 140, 0},     {20, 80, 30, 10, 30},
    {200, 10, 60, 160, 70},  {200, 10, 60, 140, 50},  {65, 100, 55, 15, 180},  {65, 100, 55, 15, 180},
    {35, 100, 55, 128, 20},  {127, 0, 50, 0, 0},      {200, 10, 60, 160, 70},  {10, 200, 50, 30, 190},
    {0, 200, 20, 100, 200},  {225, 70, 55, 220, 127}, {30, 30, 10, 127, 0},    {255, 127, 50, 220, 140},
    {50, 25, 70, 85, 215},   {40, 160, 40, 0, 0},     {100, 80, 30, 25, 130},  {20, 100, 25, 10, 140},
    {50, 150, 25, 128, 200}, {130, 100, 10, 15, 180}, {12, 45, 100, 0, 0},     {7, 170, 90, 127, 10},
    {50, 50, 50, 130, 130},  {150, 15, 55, 127, 127},
}};

constexpr int N = -1;   // no caption
constexpr int B8 = -2;  // eight blanks
constexpr std::array<std::array<int, 5>, kEffectCount> kLabelLines{{
    {43, 44, 45, 46, 47}, {43, 44, 48, 46, N},  {43, 44, 48, 46, 45}, {43, 44, 45, 46, N},  {49, 44, 50, 46, 55},
    {48, 66, 56, 45, 55}, {49, 52, 50, 46, N},  {64, 65, 66, 63, 67}, {50, 54, 45, 46, 55}, {50, 54, 45, 46, 55},
    {56, 57, 45, 58, 59}, {56, 60, 45, 61, 62}, {43, 44, 45, 46, 47}, {63, 228, 46, B8, B8}, {N, N, N, N, N},
    {64, 65, 66, 44, 67}, {68, 69, 70, 44, 71}, {50, 54, 46, 44, 45}, {49, 44, 50, 46, N},  {50, 72, 73, 74, 46},
    {65, 66, 67, 47, 200}, {200, 46, 54, N, N}, {56, 70, 47, 61, 62}, {43, 70, 48, 56, 45}, {43, 44, 63, 46, 45},
    {56, 70, 47, 61, 62}, {56, 231, 45, N, N},  {70, 52, 51, 44, 46}, {64, 70, 56, 50, 161}, {62, 70, 45, 46, 47},
}};

}  // namespace

const SliderValues& ParamDefaults(TEffectKind effect) { return kDefaults.at(effect); }

SlotRange SlotRangeFor(TEffectKind effect, int slot) {
  if (slot == 1 && effect == EffectPainting3) return {1, 10};
  if (slot == 1 && effect == EffectLinearHalftoning) return {0, 360};
  if (slot == 2) return {0, 100};
  return {0, 255};
}

int ParamLabelLine(TEffectKind effect, int slot) { return kLabelLines.at(effect).at(slot); }

}  // namespace limnara
