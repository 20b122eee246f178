/*
 * Checks row padding and that resizing keeps old pixels and whitens new ones.
 */
#include <gtest/gtest.h>

#include "gfx/bitmap.h"

using namespace limnara;

TEST(BitmapTest, NewAreaIsWhiteAndRowsArePadded) {
  Bitmap b(3, 2);
  EXPECT_EQ(b.Stride(), 12);
  b.ScanLine(0)[0] = 7;
  b.SetSize(5, 3);
  EXPECT_EQ(b.ScanLine(0)[0], 7);
  EXPECT_EQ(b.ScanLine(2)[14], 255);
}
