#include "drawing/runs/effect_table.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "drawing/runs/effect_runs.h"

using namespace limnara;

namespace {

// Descriptions are looked up by position: one out of order would give an effect another's
// defaults, captions and buttons. A run or preview copied from the row above would run another
// effect under this one's name.
TEST(EffectTable, EachDescriptionSitsAtItsOwnNumberWithItsOwnRun) {
  std::set<EffectRun> runs;
  std::set<EffectPreview> previews;
  for (int effect = 0; effect < kEffectCount; ++effect) {
    EXPECT_EQ(EffectNumber(DescriptionOf(effect).kind), effect);
    EXPECT_TRUE(runs.insert(DescriptionOf(effect).run).second) << effect;
    EXPECT_TRUE(previews.insert(DescriptionOf(effect).preview).second) << effect;
    EXPECT_TRUE(EffectAvailable(effect)) << effect;
  }
}

TEST(EffectTable, EveryEffectHasExactlyOneRowOfTheList) {
  int effectRows = 0;
  for (int row = 0; row < kEffectListRows; ++row) {
    if (IsHeadingRow(row)) continue;
    ++effectRows;
    EXPECT_EQ(EffectToRow(RowToEffect(row)), row);
  }
  EXPECT_EQ(effectRows, kEffectCount);
  for (int effect = 0; effect < kEffectCount; ++effect) EXPECT_GE(EffectToRow(effect), 0) << effect;
}

TEST(EffectTable, NumbersOutsideTheTableAreNoEffect) {
  for (int effect : {-1, kEffectCount, 99}) {
    EXPECT_EQ(FindDescription(effect), nullptr);
    EXPECT_FALSE(EffectAvailable(effect));
    EXPECT_FALSE(EffectHas(effect, &EffectDescription::mergesResult));
    EXPECT_THROW(DescriptionOf(effect), std::out_of_range);
  }
  // A heading, or a row outside the list, stands for the finishing alone.
  EXPECT_EQ(RowToEffect(0), EffectNumber(TEffectKind::FrameTextureTextOnly));
  EXPECT_EQ(RowToEffect(kEffectListRows), EffectNumber(TEffectKind::FrameTextureTextOnly));
}

TEST(EffectTable, SliderRangesFollowTheEffect) {
  struct Case {
    TEffectKind kind;
    int slot;
    int min, max;
  } cases[] = {
      {TEffectKind::Painting3, 1, 1, 10},         {TEffectKind::LinearHalftoning, 1, 0, 360},
      {TEffectKind::PencilSketch1, 1, 0, 255},    {TEffectKind::Painting3, 2, 0, 100},
      {TEffectKind::LinearHalftoning, 0, 0, 255}, {TEffectKind::Abstract, 4, 0, 255},
  };
  for (const Case& c : cases) {
    const SlotRange range = SlotRangeFor(EffectNumber(c.kind), c.slot);
    EXPECT_EQ(range.min, c.min) << EffectNumber(c.kind) << " slot " << c.slot;
    EXPECT_EQ(range.max, c.max) << EffectNumber(c.kind) << " slot " << c.slot;
  }
}

}  // namespace
