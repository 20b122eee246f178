// Commands that change the source picture in place, mostly together with the result: invert,
// quarter turns, the crop by dragging a shaded rectangle, automatic contrast, swapping the two
// pictures and resampling both to a new size.
#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>
#include <stdexcept>

#include "app/main_window.h"
#include "app/main_window_widgets.h"
#include "drawing/picture_commands_support.h"
#include "drawing/add_text_window.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/retouch_brush_window.h"
#include "effects/geometry.h"
#include "effects/median_histogram.h"
#include "effects/neighbourhood_filters.h"
#include "effects/tone.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/language_messages.h"
#include "platform/window_helpers.h"

namespace limnara {

namespace {

// Clears the busy flag however the command ends.
struct RunningGuard {
  // Leaves the flag false whatever it was before, so a command must test Running before it makes
  // the guard, and guards must not be nested.
  explicit RunningGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~RunningGuard() { flag_ = false; }
  bool& flag_;
};

// The crop rectangle's outline: white under the black dots, so the gaps show white.
void DrawDottedFrame(Canvas& canvas, int l, int t, int r, int b) {
  // The caller's pen is kept for the second pass and is the canvas's pen again at the end.
  const TPen pen = canvas.Pen;
  const auto frame = [&] {
    canvas.MoveTo(l, t);
    canvas.LineTo(r, t);
    canvas.LineTo(r, b);
    canvas.LineTo(l, b);
    canvas.LineTo(l, t);
  };
  canvas.Pen.Style = PenStyle::psSolid;
  // The solid pass takes the brush colour, which CropStart() sets to white. It has to come first,
  // or it would cover the dots.
  canvas.Pen.Color = canvas.Brush.Color;
  frame();
  canvas.Pen = pen;
  frame();
}

}  // namespace

// --- invert ---

void TForm1::NegativeImages() {
  // Changes and repaints both pictures but records nothing; the history steps are left to the
  // caller.
  InvertColors(Image1_.Picture);
  InvertColors(Image2_.Picture);
  RepaintPanes();
}

void TForm1::Invert1Execute() {
  if (Running) return;
  NegativeImages();
  // Step 1 records the source and step 2 the result; both changed.
  SaveToHistory(1);
  SaveToHistory(2);
  ArmParamsPreview(500);
}

// --- quarter turns ---

void TForm1::TurnQuarter(int angle) {
  if (Running || (Form9 && Form9->isVisible())) return;
  if (Form13 && Form13->isVisible()) Form13->close();
  // Hidden until sizes, zoom and position agree again, so that no half-finished state is painted.
  Image1_.Visible = Image2_.Visible = false;
  RotateQuarter(Image1_.Picture, angle);
  RotateQuarter(Image2_.Picture, angle);
  Image1_.FitToPicture();
  Image2_.FitToPicture();
  // The sizes are read here, while the images stand at their pictures' own size; once a zoom
  // applies, Width and Height count zoomed pixels.
  SetSourceSize(Image1_.Width, Image1_.Height);
  ResultWidth = Image2_.Width;
  ResultHeight = Image2_.Height;
  Image1_.Stretch = Image2_.Stretch = true;
  TrackBar3Change();
  CenterImages();
  Image1_.Visible = Image2_.Visible = true;
  RepaintPanes();
}

void TForm1::Rotateleft1Click() { TurnQuarter(-90); }
void TForm1::Rotateright1Click() { TurnQuarter(90); }

// --- crop ---

void TForm1::CropStart() {
  if (Form13 && Form13->isVisible()) Form13->close();
  Image1_.CrossCursor = Image2_.CrossCursor = true;
  cropMode_ = true;
  Running = true;
  // The drag may start on either picture, so both canvases get the dotted pen and the white brush
  // that DrawDottedFrame() relies on.
  for (Bitmap* picture : {&Image1_.Picture, &Image2_.Picture}) {
    Canvas& canvas = picture->canvas();
    canvas.Pen.Style = PenStyle::psDot;
    canvas.Pen.Color = clBlack;
    canvas.Brush.Color = clWhite;
    canvas.Brush.Style = BrushStyle::bsSolid;
  }
}

// Keeps two copies for the drag: the untouched picture, which wipes the old rectangle, and a
// version with changed brightness, which fills the new one. CropX and CropY hold the fixed corner
// in picture pixels, MouseX and MouseY the last pointer position in zoomed pixels: at zoom 50 a
// press at 120 gives CropX 240 and MouseX 120.
void TForm1::CropMouseDown(TImage& image, QPoint screenPos) {
  QWidget* pane = &image == &Image1_ ? static_cast<QWidget*>(PaintBox1_) : static_cast<QWidget*>(PaintBox2_);
  const QPoint p = pane->mapFromGlobal(screenPos) - QPoint(image.Left, image.Top);
  const int zoom = std::max(1, TrackBar3_->Position());
  // Both copies first: a picture too large to copy leaves crop mode as it was.
  auto original = std::make_unique<Bitmap>(image.Picture);
  original->SetPixelFormat(PixelFormat::pf24bit);
  auto shaded = std::make_unique<Bitmap>(*original);
  AdjustBrightness(*shaded, 55);
  cropOriginal_ = std::move(original);
  cropShaded_ = std::move(shaded);
  cropImage_ = &image;
  CropX = p.x() * 100 / zoom;
  CropY = p.y() * 100 / zoom;
  cropDragging_ = true;
  MouseX = p.x();
  MouseY = p.y();
}

void TForm1::CropMouseMove(QPoint screenPos) {
  if (!cropMode_ || !cropDragging_ || !cropImage_ || !cropOriginal_ || !cropShaded_) return;
  TImage& image = *cropImage_;
  const bool source = &image == &Image1_;
  QWidget* box = source ? ScrollBox1_ : ScrollBox2_;
  QWidget* pane = source ? static_cast<QWidget*>(PaintBox1_) : static_cast<QWidget*>(PaintBox2_);
  const QPoint p = pane->mapFromGlobal(screenPos) - QPoint(image.Left, image.Top);
  const int zoom = std::max(1, TrackBar3_->Position());

  // Near the pane's edge both pictures scroll, while the picture reaches beyond that edge.
  const QPoint c = box->mapFromGlobal(screenPos);
  const int SW = box->width(), SH = box->height();
  int dx = 0, dy = 0;
  if (c.x() < 10 && image.Left < 0) dx = 4;
  if (c.x() > SW - 10 && image.Left > SW - image.Width) dx = -4;
  if (c.y() < 10 && image.Top < 0) dy = 4;
  if (c.y() > SH - 10 && image.Top > SH - image.Height) dy = -4;
  Image1_.Left += dx;
  Image2_.Left += dx;
  Image1_.Top += dy;
  Image2_.Top += dy;

  Canvas& canvas = image.Picture.canvas();
  // Rebuilds the rectangle of the previous move from the last pointer position, so this has to
  // happen before MouseX and MouseY take the new one.
  const int ox = MouseX * 100 / zoom, oy = MouseY * 100 / zoom;
  const int l0 = std::min(CropX, ox), r0 = std::max(CropX, ox), t0 = std::min(CropY, oy), b0 = std::max(CropY, oy);
  // One pixel more on each side, so that the frame goes too: from CropX 240 to a last MouseX of
  // 200 at zoom 50, which is column 400, the wipe runs from 239 to 401.
  const TRect old = Rect(l0 - 1, t0 - 1, r0 + 1, b0 + 1);
  canvas.CopyRect(old, *cropOriginal_, old);
  MouseX = p.x();
  MouseY = p.y();

  // Width and Height are zoomed, so they are turned back into picture pixels: 500 at zoom 50 is
  // 1000. The rectangle is then held between 0 and the last column and row, however far outside
  // the pointer is.
  const int Wp = image.Width * 100 / zoom, Hp = image.Height * 100 / zoom;
  const int qx = p.x() * 100 / zoom, qy = p.y() * 100 / zoom;
  const int L = std::max(0, std::min(CropX, qx)), R = std::min(std::max(CropX, qx), Wp - 1);
  const int T = std::max(0, std::min(CropY, qy)), B = std::min(std::max(CropY, qy), Hp - 1);
  const TRect inside = Rect(L, T, R, B);
  canvas.CopyRect(inside, *cropShaded_, inside);
  DrawDottedFrame(canvas, L, T, R, B);
  // A scroll moved both pictures; otherwise only the pane being dragged in has changed.
  if (dx != 0 || dy != 0)
    RepaintPanes();
  else
    pane->update();
}

void TForm1::CropMouseUp(QPoint screenPos) {
  if (!cropMode_ || !cropDragging_ || !cropImage_ || !cropOriginal_) return;
  TImage& image = *cropImage_;
  QWidget* pane = &image == &Image1_ ? static_cast<QWidget*>(PaintBox1_) : static_cast<QWidget*>(PaintBox2_);
  const QPoint p = pane->mapFromGlobal(screenPos) - QPoint(image.Left, image.Top);
  const int zoom = std::max(1, TrackBar3_->Position());
  const int Wp = image.Width * 100 / zoom, Hp = image.Height * 100 / zoom;
  const int qx = p.x() * 100 / zoom, qy = p.y() * 100 / zoom;
  // R and B lie one past the last pixel cut, so that the pixel under the release belongs to the
  // crop: a press at 100 and a release at 149 give 100 to 150, 50 columns. Backwards, a release at
  // 40 gives 39 to 100.
  int R = qx + 1, B = qy + 1;
  // A release one pixel before the press counts as a backward drag too; otherwise the
  // rectangle would have no width.
  if (CropX >= R) {
    R = CropX;
    CropX = qx - 1;
  }
  if (CropY >= B) {
    B = CropY;
    CropY = qy - 1;
  }
  CropX = std::max(CropX, 0);
  CropY = std::max(CropY, 0);
  R = std::min(R, Wp - 1);
  B = std::min(B, Hp - 1);
  cropMode_ = false;
  cropDragging_ = false;
  Image1_.CrossCursor = false;
  // The retouch brush uses the cross on the result as well, so it stays there while that mode is
  // on.
  Image2_.CrossCursor = RetouchMode;

  // Drawing the original back removes shading and frame from the picture, so it has to come before
  // the copies are dropped.
  const auto releaseCopies = [this, &image] {
    image.Picture.canvas().Draw(0, 0, *cropOriginal_);
    cropOriginal_.reset();
    cropShaded_.reset();
    cropImage_ = nullptr;
    RepaintPanes();
  };
  // The last column and row never belong to a crop, so a click there has nothing to cut.
  if (R - CropX <= 0 || B - CropY <= 0) {
    releaseCopies();
    Running = false;
    return;
  }
  // On the result the source and the preview stay as they are, and the cut is a result step.
  const bool result = &image == &Image2_;
  const bool paramsShown = !result && ParamsWindowVisible();
  if (paramsShown) Form4->close();
  MsgResult answer = MsgResult::Cancel;
  {
    TopMostPause pause(result);
    answer = MessageBox({LangMsgCropImage, QStringLiteral("?"), MsgButtons::OkCancel, MsgIcon::Question, true});
  }
  if (paramsShown) Form4->Show();
  // Only after the answer, so that the rectangle stays visible behind the question, but before the
  // cut, which would otherwise take the shading and the frame with it.
  releaseCopies();
  if (answer == MsgResult::Ok) {
    // The new sizes are read at zoom 100, where an image is as large as its picture; the user's
    // zoom comes back afterwards.
    const int zoomBefore = TrackBar3_->Position();
    TrackBar3_->SetPosition(100);
    Image1_.FitToPicture();
    Image2_.FitToPicture();
    CropBitmap(image.Picture, CropX, CropY, R, B);
    image.FitToPicture();
    SetSourceSize(Image1_.Width, Image1_.Height);
    if (!result) WriteStatusLine(ImageName());
    ResultWidth = Image2_.Width;
    ResultHeight = Image2_.Height;
    Image1_.Stretch = Image2_.Stretch = true;
    Running = false;
    TrackBar3_->SetPosition(zoomBefore);
    CenterImages();
    // A crop of the result is a result step, one of the source a source step.
    SaveToHistory(result ? 2 : 1);
    if (!result) {
      CentreParamsPreviewCrop(SourceWidth(), SourceHeight());
      if (ParamsWindowVisible()) ArmParamsPreview(500);
    }
  }
  // Reached with Running still set when the answer was not OK.
  Running = false;
}

// --- automatic contrast ---

void TForm1::Automaticcontrast1Click() {
  if (Running) return;
  {
    // The inner block ends the busy state and the hourglass before the history step and the
    // preview are started.
    RunningGuard busy(Running);
    BusyCursor hourglass;
    Bitmap& source = Image1_.Picture;
    // Each pass works in place on what the one before it left, so their order matters. The result
    // picture is not touched.
    EqualizeHistogram(source, 0.2f);
    SharpenAdaptive(source, source, 20);
    VivifyColors(source, source);
    PaintBox1_->repaint();
  }
  SaveToHistory(1);
  if (ParamsWindowVisible()) ArmParamsPreview(100);
}

// --- swap ---

void TForm1::swapimages() {
  if (Running) return;
  const int zoom = TrackBar3_->Position();
  // At zoom 100 the fitted images have their pictures' own sizes, which the lines below store; the
  // old zoom returns at the end.
  TrackBar3_->SetPosition(100);
  std::swap(Image1_.Picture, Image2_.Picture);
  Image1_.Picture.SetPixelFormat(PixelFormat::pf24bit);
  Image2_.Picture.SetPixelFormat(PixelFormat::pf24bit);
  Image1_.FitToPicture();
  Image2_.FitToPicture();
  CenterImages();
  // The pictures may differ in size, so source and result sizes are each taken from their own
  // image.
  SetSourceSize(Image1_.Width, Image1_.Height);
  WriteStatusLine(ImageName());
  ResultWidth = Image2_.Width;
  ResultHeight = Image2_.Height;
  SetNewImageLoaded(true);
  Label4_->clear();
  effectLabel_.clear();
  SaveToHistory(1);
  SaveToHistory(2);
  Image1_.Stretch = Image2_.Stretch = true;
  TrackBar3_->SetPosition(zoom);
  ResetParamsPanning();
  if (Form4) Form4->PreviewCropX = Form4->PreviewCropY = 0;
  ResetParamsPreviewZoom();
}

void TForm1::Swap1Click() {
  // swapimages() makes the same test but returns nothing, so without this one the preview would be
  // reset although no swap took place.
  if (Running) return;
  swapimages();
  ResetParamsPreviewZoom();
  ResetParamsPanning();
  // Replaces the zero offsets that swapimages() left with a centred crop.
  CentreParamsPreviewCrop(SourceWidth(), SourceHeight());
  ArmParamsPreview(500);
}

// --- resize ---

void TForm1::resizesource(int Width, int Height) {
  // The sizes come from what the user typed.
  if (Width > 1 && Height > 1 && !Bitmap::SizeAllowed(Width, Height))
    throw std::runtime_error("A picture of " + std::to_string(Width) + " x " + std::to_string(Height) +
                             " pixels is too large.");
  // The text window is closed while the result changes size and shown again below with bars that
  // fit the new one.
  const bool textShown = Form9 && Form9->isVisible();
  if (textShown) Form9->close();
  // A width or height of 1 or less leaves both pictures as they are.
  if (Width > 1 && Height > 1) {
    ProcessMessages();
    // One buffer serves both pictures: it is copied into the source, then filled again from the
    // result. Both end at the same size even if they differed: 800 x 600 and 900 x 600 resized to
    // 400 x 300 are both 400 x 300.
    Bitmap work(Width, Height);
    ResizeBilinear(Image1_.Picture, work);
    Image1_.Picture.Assign(work);
    Image1_.FitToPicture();
    Image2_.Width = Image1_.Width;
    Image2_.Height = Image1_.Height;
    ResizeBilinear(Image2_.Picture, work);
    Image2_.Picture.Assign(work);
    ResultWidth = Image1_.Width;
    ResultHeight = Image1_.Height;
    SetSourceSize(ResultWidth, ResultHeight);
    if (Form4) {
      Form4->PreviewCropX = CentredPreviewOffset(SourceWidth());
      Form4->PreviewCropY = 0;
    }
    if (!OpenFileName().isEmpty()) WriteStatusLine(OpenFileName());
    CenterImages();
    if (ParamsWindowVisible()) ArmParamsPreview(500);
  }
  if (textShown) {
    Form9->show();
    // The bars' ranges follow the new result, and the text starts again at 0, since its old
    // position could lie outside a smaller picture.
    if (Form9->ScrollBar1) Form9->ScrollBar1->setMaximum(ResultWidth);
    if (Form9->ScrollBar2) Form9->ScrollBar2->setMaximum(ResultHeight);
    Form9->ScrollBar1Position = 0;
    Form9->ScrollBar2Position = 0;
  }
}

}  // namespace limnara

namespace limnara {

// Fitting comes first, because centring depends on the images' sizes.
void TForm1::FitImagesToPictures() {
  Image1_.FitToPicture();
  Image2_.FitToPicture();
  CenterImages();
  RepaintPanes();
}

// An empty key sequence takes the shortcut off, so that plain L and R no longer turn the pictures.
void TForm1::SetRotateShortcuts(bool on) {
  if (Rotateleft1) Rotateleft1->setShortcut(on ? QKeySequence(Qt::Key_L) : QKeySequence());
  if (Rotateright1) Rotateright1->setShortcut(on ? QKeySequence(Qt::Key_R) : QKeySequence());
}

}  // namespace limnara
