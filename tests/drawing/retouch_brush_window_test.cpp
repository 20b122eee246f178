// The retouch brush and the result pane's mouse through the real windows: a stroke blends the
// effect into the result under its patch only, with one undo step; strokes without a prepared
// brush, with every dab off the picture, with the wheel turned mid-drag or released inside a
// live preview draw nothing wrong; the crop on the result and the text drag.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <cstring>

#include "app/main_window.h"
#include "app/main_window_widgets.h"
#include "app/program_fixture.h"
#include "drawing/add_text_window.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/program_windows.h"
#include "drawing/retouch_brush_window.h"
#include "drawing/runs/effect_table.h"
#include "drawing/runs/manual_brush.h"
#include "effects/geometry.h"
#include "effects/headless_host.h"
#include "effects/tone.h"
#include "gfx/random.h"
#include "imageio/picture_files.h"
#include "tools/batch_window.h"

namespace limnara {
namespace {

Bitmap Photo() {
  static const Bitmap photo = [] {
    const Bitmap full = ReadPicture24(std::string(LIMNARA_PHOTOS_DIR) + "/coffee.png");
    Bitmap crop(160, 120);
    crop.canvas().BitBlt(0, 0, 160, 120, full, 200, 150);
    return crop;
  }();
  return photo;
}

Bitmap OldResult() {
  Bitmap r = Photo();
  r.canvas().Brush.Color = RGB(20, 200, 90);
  r.canvas().FillRect({20, 20, 100, 80});
  return r;
}

class RetouchBrushWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureProgramStarted();
    testing::AnswerBoxes();
    testing::NextAnswer() = MsgResult::Ok;
    Form4->Timer1->SetInterval(0);
    Form1->Running = false;
    Form1->TrackBar3->SetPosition(100);
    Form1->Image1_.Picture = Photo();
    Form1->Image2_.Picture = OldResult();
    Form1->Image1_.FitToPicture();
    Form1->Image2_.FitToPicture();
    Form1->ResultWidth = 160;
    Form1->ResultHeight = 120;
    Form1->SetSourceSize(Form1->ResultWidth, Form1->ResultHeight);
    Form1->CenterImages();
    Form4->EffectIndex = EffectNumber(TEffectKind::PencilSketch2);
    Form4->PreviewEffect = 0;
    Form13->TrackBar1->SetPosition(11);
    Form13->TrackBar2->SetPosition(100);
    Form13->CheckBox1->setChecked(false);
  }
  void TearDown() override {
    if (Form1->RetouchMode) Form4->Button4Click();
    if (Form13->isVisible()) Form13->close();
    Form1->RetouchMode = false;
    Form1->EndGestures();
    if (Form9->isVisible()) Form9->Button3Click();
    Form2->CancelRequested = false;
  }

  // A mouse event on the result pane at picture point p (zoom 100).
  static void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPointF at(Form1->Image2_.Left + p.x(), Form1->Image2_.Top + p.y());
    QMouseEvent event(type, at, Form1->PaintBox2->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(Form1->PaintBox2, &event);
  }
  static void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton) { Send(QEvent::MouseButtonPress, p, b, b); }
  static void Drag(QPoint p) { Send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
  static void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    Send(QEvent::MouseButtonRelease, p, b, Qt::NoButton);
  }
};

TEST_F(RetouchBrushWindow, WindowControlsAndCursor) {
  EXPECT_EQ(Form13->windowTitle(), QStringLiteral("Retouch brush"));
  EXPECT_EQ(Form13->TrackBar1->Min(), 5);
  EXPECT_EQ(Form13->TrackBar1->Max(), 199);
  EXPECT_EQ(Form13->TrackBar2->Min(), 5);
  EXPECT_EQ(Form13->TrackBar2->Max(), 100);
  EXPECT_EQ(Form13->CheckBox1->text(), QStringLiteral("X 2"));
  // The wheel changes the size by 5 within its range.
  Form13->TrackBar1->SetPosition(99);
  Form13->FormMouseWheel(120);
  EXPECT_EQ(Form13->BrushSize(), 94);
  Form13->TrackBar1->SetPosition(197);
  Form13->FormMouseWheel(-120);
  EXPECT_EQ(Form13->BrushSize(), 199);
  // The cursor is rebuilt with the size, "X 2" and the zoom.
  Form13->TrackBar1->SetPosition(99);
  EXPECT_EQ(CursorFor(ScreenCursor::RetouchBrush).bitmap().width(), 83);
  Form13->CheckBox1->click();
  EXPECT_EQ(CursorFor(ScreenCursor::RetouchBrush).bitmap().width(), 166);
  Form13->CheckBox1->click();
  Form1->TrackBar3->SetPosition(10);
  Form4->Button4Click();
  EXPECT_EQ(CursorFor(ScreenCursor::RetouchBrush).bitmap().width(), 17);
  Form1->TrackBar3->SetPosition(200);
  EXPECT_EQ(CursorFor(ScreenCursor::RetouchBrush).bitmap().width(), 166);
  Form4->Button4Click();
  EXPECT_FALSE(Form1->RetouchMode);
  EXPECT_FALSE(Form13->isVisible());
}

TEST_F(RetouchBrushWindow, StrokeBlendsTheEffectUnderItsPatchAndUndoes) {
  const Bitmap old = Form1->Image2_.Picture;
  const int steps = Form1->HistoryCount();
  Form4->Button4Click();
  ASSERT_TRUE(Form1->RetouchMode);
  ASSERT_TRUE(Form13->isVisible());
  EXPECT_EQ(Form1->HistoryCount(), steps + 1);
  const std::vector<std::uint8_t> entry = Form1->ResultHistory()[Form1->ResultTop()];

  Press({60, 50});
  for (int x = 62; x <= 80; x += 6) Drag({x, 50});
  // Pencil sketch 2 draws its shading strokes with the program's generator: both renders
  // start from the same state.
  RandSeed = 2718;
  Release({84, 52});
  EXPECT_FALSE(Form1->Running);
  EXPECT_FALSE(Form1->StrokeRendering());
  EXPECT_EQ(Form1->HistoryCount(), steps + 2);

  // The same stroke through the headless core: the same pictures, effect, sliders and dabs.
  HeadlessHost host;
  host.form1.RetouchMode = true;
  host.form4.EffectIndex = Form4->EffectIndex;
  for (int n = 1; n <= 5; ++n) host.form4.positions[n] = Form4->TB(n);
  TManualBrushMask mask;
  mask.Allocate(160, 120);
  const Bitmap brush = MakeManualBrushBitmap(ManualBrushShape(), 11, false);
  Bitmap tinted = old;
  for (const QPoint p : {QPoint(62, 50), QPoint(68, 50), QPoint(74, 50), QPoint(80, 50), QPoint(84, 52)})
    ManualBrushDab(tinted, mask, brush, p.x(), p.y(), 100);
  Bitmap expected = old;
  RandSeed = 2718;
  RenderManualStroke(host.Context(), expected, Photo(), mask, 0, 0);
  EXPECT_TRUE(Form1->Image2_.Picture.SamePixels(expected));

  // Only the patch around the marks (brush 12 x 12, margin 10) may change.
  const TRect patch{62 - 6 - 10, 50 - 6 - 10, 84 + 6 + 10, 52 + 6 + 10};
  const Bitmap& result = Form1->Image2_.Picture;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      if (x < patch.left || x >= patch.right || y < patch.top || y >= patch.bottom) {
        ASSERT_EQ(std::memcmp(result.ScanLine(y) + 3 * x, old.ScanLine(y) + 3 * x, 3), 0) << x << "," << y;
      }
  EXPECT_FALSE(result.SamePixels(old));

  Form1->Annuler1Click();
  EXPECT_TRUE(Form1->Image2_.Picture.SamePixels(DecodeJpeg(entry.data(), entry.size())));
}

TEST_F(RetouchBrushWindow, WindowStrokesGiveTheHeadlessCoresPixels) {
  // Effects that take the generator, the result's own patch, and a fixed seed of their own with
  // the contrast raised around the source's average colour, on the plain result and on one
  // that a frame made 40 pixels larger than the source.
  ComputeAverageColor(ProgramContext(), Photo());
  const struct {
    TEffectKind effect;
    bool framed;
  } cases[] = {{TEffectKind::PencilSketch2, false},
               {TEffectKind::MergeSourceResult, false},
               {TEffectKind::Emergence2, false},
               {TEffectKind::PencilSketch2, true}};
  for (const auto& c : cases) {
    const int effect = EffectNumber(c.effect);
    SCOPED_TRACE(effect);
    // The idle work ends the last stroke's hold on the dabs, as it does between two strokes.
    testing::LetLoopWait();
    ASSERT_EQ(Form4->PreviewEffect, 0);
    Bitmap start = OldResult();
    if (c.framed) {
      start = Bitmap(200, 160);
      start.Fill(RGB(90, 60, 30));
      start.canvas().Draw(20, 20, OldResult());
    }
    Form1->Image2_.Picture = start;
    Form1->Image2_.FitToPicture();
    Form1->ResultWidth = start.Width();
    Form1->ResultHeight = start.Height();
    Form1->CenterImages();
    Form4->EffectIndex = effect;
    Form4->ListBox1->SetItemIndex(EffectToRow(effect));
    for (int slot = 0; slot < 5; ++slot) Form4->SlotSlider(slot)->SetPosition(ParamDefaults(effect)[slot]);
    Form4->Button4Click();
    ASSERT_TRUE(Form1->RetouchMode);

    HeadlessHost host;
    host.form1.RetouchMode = true;
    host.form1.Running = true;
    ComputeAverageColor(host.Context(), Photo());
    host.form4.EffectIndex = effect;
    for (int n = 1; n <= 5; ++n) host.form4.positions[n] = Form4->TB(n);
    const QPoint dabs[] = {{50, 40}, {58, 44}, {66, 48}, {70, 50}};
    Press({48, 40});
    for (int i = 0; i < 3; ++i) Drag(dabs[i]);
    RandSeed = 1234;
    Release(dabs[3]);
    ASSERT_FALSE(Form1->StrokeRendering());

    TManualBrushMask mask;
    mask.Allocate(start.Width(), start.Height());
    const Bitmap brush = MakeManualBrushBitmap(ManualBrushShape(), 11, false);
    Bitmap tinted = start;
    for (const QPoint p : dabs) ManualBrushDab(tinted, mask, brush, p.x(), p.y(), 100);
    Bitmap expected = start;
    const int off = c.framed ? 20 : 0;
    RandSeed = 1234;
    RenderManualStroke(host.Context(), expected, Photo(), mask, off, off);
    EXPECT_FALSE(expected.SamePixels(start));
    EXPECT_TRUE(Form1->Image2_.Picture.SamePixels(expected));
    Form4->Button4Click();
  }
}

TEST_F(RetouchBrushWindow, StrokesThatMustDrawNothing) {
  Form4->Button4Click();
  const int steps = Form1->HistoryCount();
  const Bitmap before = Form1->Image2_.Picture;

  // A drag and a release that no press prepared.
  Drag({50, 50});
  Release({50, 50});
  EXPECT_TRUE(Form1->Image2_.Picture.SamePixels(before));
  EXPECT_EQ(Form1->HistoryCount(), steps);

  // Every dab off the picture.
  Press({0, 0});
  Drag({-100, -100});
  Release({-120, -90});
  EXPECT_TRUE(Form1->Image2_.Picture.SamePixels(before));
  EXPECT_EQ(Form1->HistoryCount(), steps);
  EXPECT_FALSE(ManualBrushBitmap);

  // The wheel grows the slider mid-drag: the dabs keep the brush of the press.
  Form13->TrackBar1->SetPosition(5);
  Press({150, 110});
  QWheelEvent wheel(QPointF(10, 10), Form13->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  for (int i = 0; i < 40; ++i) QApplication::sendEvent(Form13, &wheel);
  EXPECT_EQ(Form13->BrushSize(), 199);
  Drag({155, 115});
  EXPECT_EQ(ManualBrushBitmap->Width(), 6);
  Release({159, 119});
  EXPECT_EQ(Form1->HistoryCount(), steps + 1);
  // A 6-pixel brush and its 10-pixel margin reach no further than this.
  const Bitmap& after = Form1->Image2_.Picture;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 130; ++x)
      ASSERT_EQ(std::memcmp(after.ScanLine(y) + 3 * x, before.ScanLine(y) + 3 * x, 3), 0) << x << "," << y;

  // A release that comes while the live preview draws, taken by the preview's own passes of the
  // message loop.
  testing::LetLoopWait();
  const Bitmap beforePreview = Form1->Image2_.Picture;
  Form4->show();
  Press({60, 50});
  const QPointF at(Form1->Image2_.Left + 64, Form1->Image2_.Top + 50);
  QCoreApplication::postEvent(Form1->PaintBox2, new QMouseEvent(QEvent::MouseButtonRelease, at,
                                                                Form1->PaintBox2->mapToGlobal(at), Qt::LeftButton,
                                                                Qt::NoButton, Qt::NoModifier));
  Form4->Timer1Timer();
  testing::LetLoopWait();
  EXPECT_TRUE(Form1->Image2_.Picture.SamePixels(beforePreview)) << "the stroke was drawn inside the preview";
  EXPECT_EQ(Form1->HistoryCount(), steps + 1);
  EXPECT_FALSE(ManualBrushBitmap);
  Form4->hide();
}

TEST_F(RetouchBrushWindow, CropOnTheResult) {
  const Bitmap before = Form1->Image2_.Picture;
  const int resultTop = Form1->ResultTop(), sourceTop = Form1->SourceTop();
  Form1->CropStart();
  // The idle work clears the busy flag that arming the crop sets.
  testing::LetLoopWait();
  Press({10, 20});
  Drag({50, 60});
  Release({50, 60});
  Bitmap expected = before;
  CropBitmap(expected, 10, 20, 51, 61);
  EXPECT_TRUE(Form1->Image2_.Picture.SamePixels(expected));
  EXPECT_TRUE(Form1->Image1_.Picture.SamePixels(Photo()));
  EXPECT_EQ(Form1->ResultWidth, expected.Width());
  EXPECT_EQ(Form1->ResultTop(), resultTop + 1);
  EXPECT_EQ(Form1->SourceTop(), sourceTop);
  EXPECT_FALSE(Form1->CropMode());

  // Cancel gives the result back as it was.
  const Bitmap cut = Form1->Image2_.Picture;
  Form1->CropStart();
  testing::LetLoopWait();
  testing::NextAnswer() = MsgResult::Cancel;
  Press({5, 5});
  Drag({20, 20});
  Release({20, 20});
  EXPECT_TRUE(Form1->Image2_.Picture.SamePixels(cut));
}

TEST_F(RetouchBrushWindow, TextDragFollowsThePointerWithinTheBars) {
  // A preset and font of the window's own, whatever earlier tests left.
  Form9->TextDrawn = false;
  Form9->PositionPreset = Form9->FontColor = Form9->FontSize = -1;
  Form9->UserX = Form9->UserY = -1;
  Form9->FontDialog1Font = TFont();
  Form9->Edit1->setText(QStringLiteral("Limnara"));
  Form1->Ajoutdetexte1Click();
  ASSERT_TRUE(Form9->isVisible());
  if (!Form9->TextDrawn) Form9->FormActivate();
  const int tw = Form9->TextWidth(), th = Form9->TextHeight();
  Press({Form9->TextX + 1, Form9->TextY + 1});
  ASSERT_TRUE(Form1->TextDragging());
  EXPECT_FALSE(Form1->Panning());
  EXPECT_EQ(Form9->ComboBox1->currentIndex(), 0);
  EXPECT_EQ(Form9->PositionPreset, 0);
  Drag({80, 60});
  EXPECT_EQ(Form9->ScrollBar1->value(), 80 - tw / 2);
  EXPECT_EQ(Form9->ScrollBar2->value(), 60 - th / 2);
  EXPECT_EQ(Form9->Edit2->text(), QString::number(80 - tw / 2));
  Drag({5000, -5000});
  EXPECT_EQ(Form9->ScrollBar1->value(), Form9->ScrollBar1->maximum());
  EXPECT_EQ(Form9->Edit2->text(), QString::number(Form9->ScrollBar1->maximum()));
  EXPECT_EQ(Form9->Edit3->text(), QString::number(Form9->ScrollBar2->minimum()));
  Release({5000, -5000});
  EXPECT_FALSE(Form1->TextDragging());
}

}  // namespace
}  // namespace limnara
