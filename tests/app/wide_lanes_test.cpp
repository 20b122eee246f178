// The result pane's copy of a picture in the screen's format, made in its plain kind beside the
// widest this processor runs.
#include "gfx/wide_lanes.h"

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/main_window_widgets.h"
#include "program_fixture.h"
#include "support/test_pictures.h"

namespace limnara {
namespace {

TEST(WideLanes, ThePaneShowsAPhotographAsThePlainKindDoes) {
  if (MachineLanes() == LaneKind::Plain) GTEST_SKIP() << "this processor runs the plain kind only";
  testing::EnsureProgramStarted();
  testing::AnswerBoxes();
  Form1->SetZoom(100);
  // An odd width: the rows end past the lanes' last full step.
  Form1->Image2() = test::PhotoCrop("two-wings.jpg", 900, 500, 333, 211);
  Form1->Image2_.FitToPicture();
  Form1->CenterImages();
  const auto shown = [](LaneKind kind) {
    const WidestLanesFor lanes(kind);
    return Form1->PaintBox2->Compose();
  };
  const QImage wide = shown(MachineLanes());
  ASSERT_FALSE(wide.isNull());
  EXPECT_EQ(wide, shown(LaneKind::Plain));
  // The photograph itself shows: a pane of ground alone would compare equal too.
  const QRect r = Form1->Image2_.Bounds().intersected(wide.rect());
  ASSERT_FALSE(r.isEmpty());
  const TColor c = Form1->Image2().canvas().Pixel(r.left() - Form1->Image2_.Left, r.top() - Form1->Image2_.Top);
  EXPECT_EQ(wide.pixelColor(r.topLeft()), QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
}

}  // namespace
}  // namespace limnara
