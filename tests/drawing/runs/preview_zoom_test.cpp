// Every effect's preview at a zoom whose crop is not 200 pixels: the crop, the routines and
// the scaling to the 200 x 200 preview must handle any crop size the zoom slider gives.
#include <gtest/gtest.h>

#include "drawing/runs/effect_runs.h"
#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/test_pictures.h"

using namespace limnara;

class PreviewAtZoom : public ::testing::TestWithParam<int> {};

TEST_P(PreviewAtZoom, EveryCropSizeGivesAFramed200By200Preview) {
  const int effect = GetParam();
  for (const int zoom : {99, 93}) {  // crops of 202 and 215 pixels
    HeadlessHost host;
    host.form1.source = test::PhotoCrop("coffee.png", 100, 60, 260, 240);
    host.form1.result = host.form1.source;
    host.form4.visible = true;
    host.form4.EffectIndex = effect;
    host.form4.SetSlots(ParamDefaults(effect));
    host.form4.PreviewZoom = zoom;
    RandSeed = 7;
    ComputePreview(host.Context());
    ASSERT_EQ(host.form4.preview.Width(), 200);
    ASSERT_EQ(host.form4.preview.Height(), 200);
    EXPECT_EQ(host.form4.PreviewResult.Width(), 20000 / zoom);
    EXPECT_EQ(host.form4.preview.canvas().Pixel(0, 0), clBlack) << "zoom " << zoom;
  }
}

INSTANTIATE_TEST_SUITE_P(Effects, PreviewAtZoom, ::testing::Range(0, kEffectCount));
