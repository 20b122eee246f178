/*
 * Checks the commands that change the open pictures as a whole: crop, rotate, invert, contrast,
 * swap and resize. The tests put two gradients in place, run a command on Form1 and compare
 * pixels, sizes and the undo history with what the gradients should give. The newest history entry
 * sits at index HistoryCount(), with kind 1 for a step of the source picture and 2 for the result;
 * the count stops at 510, hence the std::min in the checks. A crop ends with a message box, which
 * NextAnswer() answers.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>

#include "effects/geometry.h"
#include "picture_fixture.h"
#include "platform/language_messages.h"

namespace limnara {
namespace {

using testing::Gradient;
using testing::ShownMessages;

class SourceCommands : public testing::PictureTest {
 protected:
  // Goes through the midpoint first, so that the drag has a stage between its ends, and repeats
  // the release point as a move before the button goes up.
  void Drag(QPoint press, QPoint release) {
    PicturePane* pane = Form1->PaintBox1();
    MouseOnPane(pane, Form1->SourceImage(), QEvent::MouseButtonPress, press);
    MouseOnPane(pane, Form1->SourceImage(), QEvent::MouseMove, (press + release) / 2);
    MouseOnPane(pane, Form1->SourceImage(), QEvent::MouseMove, release);
    MouseOnPane(pane, Form1->SourceImage(), QEvent::MouseButtonRelease, release);
  }
};

TEST_F(SourceCommands, CropByDraggingForwardBackwardAndAClick) {
  struct Case {
    QPoint press, release;
    QRect kept;
  };
  // A forward drag keeps both end points: 10 to 20 gives 20 - 10 + 1 = 11 pixels. A backward drag
  // has the same size but begins one pixel before the release point, so 20 to 10 keeps 9 to 19. A
  // click is the forward case with a single pixel.
  const Case cases[] = {
      {{10, 10}, {20, 20}, {10, 10, 11, 11}},
      {{20, 20}, {10, 10}, {9, 9, 11, 11}},
      {{5, 5}, {5, 5}, {5, 5, 1, 1}},
      // Beyond the bottom right corner: the last column and row stay out.
      {{0, 0}, {65, 48}, {0, 0, 59, 39}},
      // A release one pixel before the press is a backward drag of two pixels.
      {{10, 12}, {9, 11}, {8, 10, 2, 2}},
  };
  for (const Case& c : cases) {
    const Bitmap source = Gradient(60, 40, 1), result = Gradient(60, 40, 2);
    SetPictures(source, result);
    Form1->SetImageName("crop.jpg");
    Form1->SetDpi(300);
    const int steps = Form1->HistoryCount();
    ShownMessages().clear();
    Form1->CropStart();
    EXPECT_TRUE(Form1->CropMode());
    EXPECT_TRUE(Form1->Running);
    // The idle work clears the flag; the drag goes on all the same.
    Form1->Running = false;
    Drag(c.press, c.release);
    ASSERT_EQ(ShownMessages(), QStringList{LangMsgCropImage}) << c.press.x();
    Bitmap expected = source;
    // CropBitmap takes ends that are not included, while QRect::right() is the last pixel inside:
    // 20 for a left of 10 and a width of 11, hence the + 1.
    CropBitmap(expected, c.kept.left(), c.kept.top(), c.kept.right() + 1, c.kept.bottom() + 1);
    EXPECT_TRUE(Form1->Image1().SamePixels(expected)) << c.press.x() << "," << c.press.y();
    EXPECT_EQ(Form1->SourceWidth(), c.kept.width());
    EXPECT_EQ(Form1->SourceHeight(), c.kept.height());
    EXPECT_EQ(Form1->Label1()->text(),
              QStringLiteral("crop.jpg - %1x%2 - 300 dpi").arg(c.kept.width()).arg(c.kept.height()));
    EXPECT_TRUE(Form1->Image2().SamePixels(result));
    EXPECT_EQ(Form1->HistoryCount(), std::min(steps + 1, 510));
    EXPECT_EQ(Form1->HistoryKinds()[Form1->HistoryCount()], 1);
    EXPECT_FALSE(Form1->CropMode() || Form1->CropDragging() || Form1->Running);
    EXPECT_FALSE(Form1->HoldsCropCopies());
    EXPECT_FALSE(Form1->SourceImage().CrossCursor);
  }
}

TEST_F(SourceCommands, TheDraggedRectangleIsShadedAndCancelRestoresEverything) {
  const Bitmap source = Gradient(60, 40, 3);
  SetPictures(source, Gradient(60, 40, 4));
  const int steps = Form1->HistoryCount();
  Form1->CropStart();
  PicturePane* pane = Form1->PaintBox1();
  MouseOnPane(pane, Form1->SourceImage(), QEvent::MouseButtonPress, {10, 10});
  MouseOnPane(pane, Form1->SourceImage(), QEvent::MouseMove, {30, 25});
  // Three bytes to a pixel, so this is pixel (15, 15), inside the dragged rectangle.
  const std::uint8_t* before = source.ScanLine(15) + 3 * 15;
  const std::uint8_t* shown = Form1->Image1().ScanLine(15) + 3 * 15;
  // Inside, each channel goes 55 percent of the way to white, rounded down: 100 becomes 100 + 8525
  // / 100 = 185.
  for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(shown[ch], before[ch] + 55 * (255 - before[ch]) / 100) << ch;
  EXPECT_TRUE(std::equal(before + 60, before + 63, shown + 60));  // (35, 15) is outside
  // The outline: a black dot at the top left corner.
  EXPECT_EQ(Form1->Image1().canvas().Pixel(10, 10), clBlack);
  // Moving back erases what lay outside the new rectangle.
  MouseOnPane(pane, Form1->SourceImage(), QEvent::MouseMove, {15, 15});
  // Columns 25 to 30 of row 20 were covered by the rectangle to (30, 25); the one to (15, 15)
  // leaves them out, so they must show the source again.
  EXPECT_TRUE(std::equal(source.ScanLine(20) + 3 * 25, source.ScanLine(20) + 3 * 32, Form1->Image1().ScanLine(20) + 3 * 25));
  // Has to be set before the release, which is when the question is asked.
  testing::NextAnswer() = MsgResult::Cancel;
  MouseOnPane(pane, Form1->SourceImage(), QEvent::MouseButtonRelease, {15, 15});
  EXPECT_TRUE(Form1->Image1().SamePixels(source));
  EXPECT_EQ(Form1->SourceWidth(), 60);
  EXPECT_EQ(Form1->HistoryCount(), steps);
  EXPECT_EQ(Form1->Zoom(), 100);
  EXPECT_FALSE(Form1->CropMode() || Form1->Running);
}

TEST_F(SourceCommands, ACropDragNearThePaneEdgeScrollsBothPictures) {
  SetPictures(Gradient(1500, 1100), Gradient(1500, 1100, 1));
  // Starts 8 pixels from the left stop: each move at x = 5 scrolls 4 on, giving -4, then 0, and
  // the third stays at 0.
  Form1->SourceImage().Left = Form1->ResultImage().Left = -8;
  Form1->SourceImage().Top = Form1->ResultImage().Top = -20;
  Form1->CropStart();
  PicturePane* pane = Form1->PaintBox1();
  // Sends positions in the pane itself, since closeness to its edge is what counts here. Qt names
  // no button for a move, and a release no longer has its button among those held.
  const auto at = [pane](QEvent::Type type, QPoint p) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(p), pane->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(pane, &event);
  };
  at(QEvent::MouseButtonPress, {200, 200});
  std::vector<int> lefts;
  for (int i = 0; i < 3; ++i) {
    at(QEvent::MouseMove, {5, 200});
    lefts.push_back(Form1->SourceImage().Left);
  }
  EXPECT_EQ(lefts, (std::vector<int>{-4, 0, 0}));
  EXPECT_EQ(Form1->ResultImage().Left, 0);
  EXPECT_EQ(Form1->SourceImage().Top, -20);
  testing::NextAnswer() = MsgResult::Cancel;
  at(QEvent::MouseButtonRelease, {5, 200});
  EXPECT_FALSE(Form1->CropMode());
}

TEST_F(SourceCommands, FourQuarterTurnsGiveBothPicturesBack) {
  const Bitmap source = Gradient(30, 20, 5), result = Gradient(25, 15, 6);
  SetPictures(source, result);
  const int steps = Form1->HistoryCount();
  Form1->Rotateright1Click();
  EXPECT_EQ(Form1->SourceWidth(), 20);
  EXPECT_EQ(Form1->SourceHeight(), 30);
  EXPECT_EQ(Form1->ResultWidth, 15);
  // Clockwise: the bottom left corner comes to the top left.
  EXPECT_EQ(Form1->Image1().canvas().Pixel(0, 0), source.canvas().Pixel(0, 19));
  for (int i = 0; i < 3; ++i) Form1->Rotateright1Click();
  EXPECT_TRUE(Form1->Image1().SamePixels(source));
  EXPECT_TRUE(Form1->Image2().SamePixels(result));
  EXPECT_EQ(Form1->SourceWidth(), 30);
  EXPECT_EQ(Form1->ResultHeight, 15);
  Form1->Rotateleft1Click();
  // Turned left, the top right corner (29, 0) comes to the top left.
  EXPECT_EQ(Form1->Image1().canvas().Pixel(0, 0), source.canvas().Pixel(29, 0));
  for (int i = 0; i < 3; ++i) Form1->Rotateleft1Click();
  EXPECT_TRUE(Form1->Image1().SamePixels(source));
  // Turns are not recorded in the history, unlike crop and invert.
  EXPECT_EQ(Form1->HistoryCount(), steps);
  // Nothing turns while the add-text window is shown.
  Form9->show();
  Form1->Rotateright1Click();
  Form9->hide();
  EXPECT_EQ(Form1->SourceWidth(), 30);
}

TEST_F(SourceCommands, InvertAndAutomaticContrastAreUndoableSteps) {
  const Bitmap source = Gradient(30, 20, 7), result = Gradient(30, 20, 8);
  SetPictures(source, result);
  int steps = Form1->HistoryCount();
  Form1->Invert1Execute();
  EXPECT_EQ(Form1->Image1().ScanLine(3)[7], 255 - source.ScanLine(3)[7]);
  EXPECT_EQ(Form1->Image2().ScanLine(5)[2], 255 - result.ScanLine(5)[2]);
  ASSERT_EQ(Form1->HistoryCount(), std::min(steps + 2, 510));
  // Invert records the source first and the result after it, as two separate steps.
  EXPECT_EQ(Form1->HistoryKinds()[Form1->HistoryCount() - 1], 1);
  EXPECT_EQ(Form1->HistoryKinds()[Form1->HistoryCount()], 2);
  EXPECT_EQ(Form4->Timer1->Interval(), 500);

  const Bitmap inverted = Form1->Image1(), invertedResult = Form1->Image2();
  steps = Form1->HistoryCount();
  Form1->Automaticcontrast1Click();
  EXPECT_FALSE(Form1->Image1().SamePixels(inverted));
  EXPECT_TRUE(Form1->Image2().SamePixels(invertedResult));
  EXPECT_EQ(Form1->HistoryCount(), std::min(steps + 1, 510));
  EXPECT_EQ(Form1->HistoryKinds()[Form1->HistoryCount()], 1);
  EXPECT_FALSE(Form1->Running);
  // While Running is set Invert1Execute does nothing, so the count stays as it was after the
  // contrast step.
  Form1->Running = true;
  Form1->Invert1Execute();
  Form1->Running = false;
  EXPECT_EQ(Form1->HistoryCount(), std::min(steps + 1, 510));
}

TEST_F(SourceCommands, SwapExchangesThePicturesWithTheirSizes) {
  const Bitmap source = Gradient(30, 20, 1), result = Gradient(44, 260, 2);
  SetPictures(source, result);
  Form1->SetEffectLabel("Pencil sketch 1");
  Form1->SetNewImageLoaded(false);
  // Moved off their resting values first, so that the resets checked below are the swap's doing.
  Form4->SetPanLastX(7);
  Form4->TrackBar6->SetPosition(60);
  const int steps = Form1->HistoryCount();
  Form1->Swap1Click();
  EXPECT_TRUE(Form1->Image1().SamePixels(result));
  EXPECT_TRUE(Form1->Image2().SamePixels(source));
  EXPECT_EQ(Form1->SourceHeight(), 260);
  EXPECT_EQ(Form1->ResultWidth, 30);
  EXPECT_TRUE(Form1->NewImageLoaded());
  EXPECT_TRUE(Form1->EffectLabel().isEmpty());
  EXPECT_EQ(Form1->HistoryCount(), std::min(steps + 2, 510));
  EXPECT_EQ(Form4->PreviewCropX, 0);
  // The new source is 260 high, and (260 - 200) / 2 = 30 centres a view 200 pixels high; its 44
  // columns are fewer than 200, so the other offset is 0.
  EXPECT_EQ(Form4->PreviewCropY, 30);
  EXPECT_EQ(Form4->PreviewZoom, 100);
  EXPECT_EQ(Form4->TrackBar6->Position(), 25);
  EXPECT_EQ(Form4->PanLastX(), 0);
  EXPECT_EQ(Form4->Timer1->Interval(), 500);
}

TEST_F(SourceCommands, ResizeSourceResamplesBothPictures) {
  SetPictures(Gradient(30, 20, 1), Gradient(30, 20, 2));
  const int steps = Form1->HistoryCount();
  // A width of 1 is not accepted: the picture stays as it was.
  Form1->resizesource(1, 500);
  EXPECT_EQ(Form1->SourceWidth(), 30);
  Form9->show();
  Form1->resizesource(300, 40);
  EXPECT_EQ(Form1->Image1().Width(), 300);
  EXPECT_EQ(Form1->Image2().Height(), 40);
  EXPECT_EQ(Form1->SourceWidth(), 300);
  EXPECT_EQ(Form1->ResultHeight, 40);
  // The same centring as after a swap: (300 - 200) / 2 = 50 across, and 0 down because 40 is less
  // than 200.
  EXPECT_EQ(Form4->PreviewCropX, 50);
  EXPECT_EQ(Form4->PreviewCropY, 0);
  // The add-text window comes back with its position bars reaching over the new size.
  EXPECT_TRUE(Form9->isVisible());
  EXPECT_EQ(Form9->ScrollBar1->maximum(), 300);
  EXPECT_EQ(Form9->ScrollBar2->maximum(), 40);
  EXPECT_EQ(Form1->HistoryCount(), steps);
  // Ten thousand million pixels are too many for a picture; the call throws and the old width of
  // 300 stays.
  EXPECT_THROW(Form1->resizesource(100000, 100000), std::runtime_error);
  EXPECT_EQ(Form1->SourceWidth(), 300);
}

}  // namespace
}  // namespace limnara
