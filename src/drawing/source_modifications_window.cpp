/*
 * Lets the user try tone, blur and median settings on a small draggable part of the source and
 * then apply them to the whole of it. Slider changes and the end of a drag arm a timer, whose tick
 * calls Proceed to rebuild the preview from the source. The apply button goes through the same
 * Proceed with a hidden check box ticked, which switches the target to the full picture, and then
 * records the undo step and closes. A private flag and the main window's Running flag keep two
 * chains from overlapping. Showing and closing are tracked separately from Qt's show events, so
 * that a brief hide does not reset the sliders.
 */
#include "drawing/source_modifications_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "drawing/drawing_parameters_window.h"
#include "drawing/main_window_host.h"
#include "drawing/picture_commands_support.h"
#include "drawing/program_windows.h"
#include "drawing/window_language.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/language_messages.h"
#include "platform/language_table.h"
#include "platform/timer.h"
#include "platform/trackbar.h"
#include "platform/window_helpers.h"

namespace limnara {

// Null until it is assigned from outside the class; the constructor does not set it.
TForm11* Form11 = nullptr;

namespace {

// Does nothing without a main window, which lets Proceed and the timer call it unconditionally.
void SetRunning(bool running) {
  if (MainForm) MainForm->Running = running;
}

// With no main window there is nothing to wait for, so this answers false.
bool MainWindowBusy() { return MainForm && MainForm->Running; }

}  // namespace

TForm11::TForm11(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form11"));
  setWindowTitle(EnglishText(158));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setFixedSize(438, 370);
  // The widgets must exist before FormCreate, which hooks handlers onto them through the member
  // pointers.
  BuildWidgets();
  FormCreate();
}

void TForm11::BuildWidgets() {
  struct Row {
    // Addresses of the member pointers, so that the loop can store each new widget in its named
    // member.
    TTrackBar** slider;
    QLabel** caption;
    QLabel** value;
    int line, min, max;
    bool ticks;
  };
  // The first number in each row is the caption's line in the language table. ApplyLanguageTable
  // repeats these numbers and has to change with them.
  const Row rows[5] = {{&TrackBar1, &Label7, &Label1, 159, -100, 100, true},
                       {&TrackBar2, &Label8, &Label2, 160, -100, 100, true},
                       {&TrackBar3, &Label9, &Label3, 161, -100, 100, true},
                       {&TrackBar4, &Label10, &Label4, 162, -5, 5, false},
                       {&TrackBar5, &Label11, &Label5, 163, 0, 9, false}};
  for (int i = 0; i < 5; ++i) {
    const Row& r = rows[i];
    // Rows are 58 pixels apart: 8, 66, 124, 182 and 240, which leaves the last slider ending at
    // 318 in its own box.
    const int y = 8 + 58 * i;
    *r.caption = new QLabel(EnglishText(r.line), this);
    (*r.caption)->setGeometry(12, y, 210, 16);
    *r.value = new QLabel(QStringLiteral("0"), this);
    (*r.value)->setGeometry(224, y, 36, 16);
    auto* slider = new TTrackBar(this);
    slider->setObjectName(QStringLiteral("TrackBar%1").arg(i + 1));
    slider->SetRange(r.min, r.max);
    slider->setGeometry(8, y + 18, 254, 30);
    slider->setCursor(Qt::PointingHandCursor);
    if (r.ticks) {
      slider->setTickInterval(5);
      slider->setTickPosition(QSlider::TicksBelow);
    }
    *r.slider = slider;
  }
  Image1 = new TPicture(this);
  Image1->setGeometry(276, 8, kPreviewSide, kPreviewSide);
  Button3 = new QPushButton(EnglishText(164), this);
  Button3->setGeometry(276, 170, kPreviewSide, 28);
  Button1 = new QPushButton(EnglishText(137), this);
  Button1->setGeometry(276, 206, kPreviewSide, 28);
  Button2 = new QPushButton(EnglishText(165), this);
  Button2->setGeometry(12, 306, 414, 52);
  QFont big = Button2->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  Button2->setFont(big);
  // Beyond the client area: the apply box and a slider that changes nothing.
  CheckBox1 = new QCheckBox(this);
  // The window is fixed at 438 pixels wide, so a child at x = 500 is never seen. The box still
  // works as the switch between preview and apply.
  CheckBox1->setGeometry(500, 10, 20, 20);
  TrackBar6 = new TTrackBar(this);
  TrackBar6->SetRange(0, 255);
  TrackBar6->SetPosition(127);
  TrackBar6->setGeometry(500, 40, 100, 30);
  Label6 = new QLabel(QStringLiteral("127"), this);
  Label6->setGeometry(500, 80, 40, 16);
  Timer1 = new TTimer(this, 0);
}

void TForm11::FormCreate() {
  Image1->setCursor(CursorFor(ScreenCursor::Hand));
  TTrackBar* sliders[5] = {TrackBar1, TrackBar2, TrackBar3, TrackBar4, TrackBar5};
  for (int i = 0; i < 5; ++i) {
    // Hooked up only after the ranges were set, so building the window cannot start a preview.
    // Slider numbers count from 1, since 0 in movedWhileDown_ means none.
    sliders[i]->OnChange = [this, i] { SliderChange(i + 1); };
    sliders[i]->OnMouseUp = [this] { TBMouseUp(); };
    sliders[i]->installEventFilter(this);
  }
  TrackBar6->OnChange = [this] { Label6->setText(QString::number(TrackBar6->Position())); };
  connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });
  connect(Button3, &QPushButton::clicked, this, [this] { Guarded([this] { Button3Click(); }); });
  Image1->OnMouseDown = [this](QMouseEvent* e) {
    // Only the left button starts a drag, while the release handler below ends it for whichever
    // button comes up.
    if (e->button() == Qt::LeftButton) Image1MouseDown(e->position().toPoint().x(), e->position().toPoint().y());
  };
  Image1->OnMouseMove = [this](QMouseEvent* e) {
    Image1MouseMove(e->position().toPoint().x(), e->position().toPoint().y());
  };
  Image1->OnMouseUp = [this](QMouseEvent*) { Image1MouseUp(); };
  Timer1->OnTimer = [this] { Timer1Timer(); };
}

SourceModifications TForm11::Settings() const {
  // Filled by position, so the order must match the fields of SourceModifications: brightness,
  // contrast, saturation, blur or sharpen, median.
  return {TrackBar1->Position(), TrackBar2->Position(), TrackBar3->Position(), TrackBar4->Position(),
          TrackBar5->Position()};
}

// proceeding_ is also true during a preview; the ticked box is what tells an apply from it.
bool TForm11::Applying() const { return proceeding_ && CheckBox1->isChecked(); }

bool TForm11::Proceed() {
  if (!MainForm) return true;
  EffectContext& ctx = ProgramContext();
  // Raised before any work, so that a timer tick or a click on the apply button arriving meanwhile
  // is turned away.
  proceeding_ = true;
  SetRunning(true);
  bool done = true;
  try {
    // Both conditions are needed: with the box ticked but no slider changed, the preview branch
    // runs and done stays true.
    if (CheckBox1->isChecked() && ChangedSlider > 0) {
      done = ModifyPicture(ctx, MainForm->Image1(), Settings());
      if (done) {
        MainForm->CenterImages();
        ShowSourceArea();
        // The settings are now part of the source. Back at -1, a second apply without a new slider
        // change cannot add them twice.
        ChangedSlider = -1;
        ArmParamsPreview(100);
      }
    } else {
      // A preview, also when OK finds nothing to apply.
      ShowSourceArea();
      // A stopped median leaves the preview unadjusted; the next tick shows it whole.
      ModifyPicture(ctx, Image1->Picture, Settings());
      // The chain has also blurred or recoloured the frame that ShowSourceArea drew, so it is
      // drawn again on top.
      DrawPreviewFrame(Image1->Picture);
      Image1->update();
    }
  } catch (...) {
    // Without this reset a failed chain would leave both flags up, and the timer and the apply
    // button would refuse to work from then on.
    proceeding_ = false;
    SetRunning(false);
    throw;
  }
  proceeding_ = false;
  SetRunning(false);
  return done;
}

void TForm11::ShowSourceArea() {
  if (!MainForm) return;
  // Copied afresh from the source each time. Running the chain on the old preview would pile one
  // adjustment on another: brightness 10, then 20, would act as both.
  CopyPreviewArea(MainForm->Image1(), PreviewCropX, PreviewCropY, kPreviewSide, Image1->Picture);
  Image1->update();
}

// --- showing and closing ---

void TForm11::FormShow() {
  ChangedSlider = -1;
  // Not clamped to the source here. On a picture 200 pixels wide, the area runs from 110 to 260
  // and its last 60 columns are white; a drag then limits the left to 50.
  PreviewCropX = 110;
  PreviewCropY = 0;
  ShowSourceArea();
  Button3Click();
  SetStayOnTop(this, true);
}

void TForm11::FormActivate() {
  // Form4 gives way while this window is in use; FormClose brings it back.
  if (Form4 && Form4->isVisible()) Form4->hide();
  Button3->setFocus();
  // Stops a drawing-parameters preview that may still be running; idle clears it again.
  BatchWindow().CancelRequested = true;
}

void TForm11::FormClose() {
  if (Form4) Form4->Show();
}

void TForm11::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Stepping back for a message box hides and shows the window again: only a showing after a
  // close is a new one, which starts from the source as it is.
  if (event->spontaneous() || !closed_) return;
  // Cleared before FormShow, so showing the window again without a close in between does not reset
  // the sliders.
  closed_ = false;
  Guarded([this] { FormShow(); });
}

void TForm11::closeEvent(QCloseEvent* event) {
  // Half an apply cannot be walked away from; Esc offers to stop it instead.
  if (Applying()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TForm11::done(int result) {
  // The close box, Cancel and OK all end here.
  if (!closed_) {
    // Set first, so FormClose runs once per showing even if this function is reached again. It
    // also makes the next show count as a new one.
    closed_ = true;
    Guarded([this] { FormClose(); });
  }
  QDialog::done(result);
}

void TForm11::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) {
    QDialog::keyPressEvent(event);
    return;
  }
  // Esc is taken here in every case. QDialog would treat it as a rejection and close the window.
  event->accept();
  if (!Applying()) return;
  Guarded([] {
    TopMostPause pause;
    QAction* command = MainForm ? MainForm->CancelCommand() : nullptr;
    const QString title = command ? command->text() : QString();
    if (MessageBox({LangMsgStopProcess, title, MsgButtons::OkCancel, MsgIcon::Question, true}) == MsgResult::Ok)
      BatchWindow().CancelRequested = true;
  });
}

bool TForm11::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Guarded([this] { FormActivate(); });
  return QDialog::event(e);
}

bool TForm11::eventFilter(QObject* watched, QEvent* e) {
  // Entering a slider hands the keyboard focus on to "Apply changes".
  if (e->type() == QEvent::FocusIn && qobject_cast<TTrackBar*>(watched)) Button2->setFocus();
  // The focus event is only observed, not swallowed, so the slider still handles it.
  return QDialog::eventFilter(watched, e);
}

// --- sliders ---

void TForm11::SliderChange(int number) {
  QLabel* values[5] = {Label1, Label2, Label3, Label4, Label5};
  TTrackBar* sliders[5] = {TrackBar1, TrackBar2, TrackBar3, TrackBar4, TrackBar5};
  // The number follows the slider at once, even in a drag; only the preview waits.
  values[number - 1]->setText(QString::number(sliders[number - 1]->Position()));
  if (TForm4::LeftButtonDown()()) {
    // While the button is held, the slider is just remembered and TBMouseUp completes the change.
    // Keyboard changes skip this and arm the timer directly.
    movedWhileDown_ = number;
    return;
  }
  ChangedSlider = number;
  Timer1->SetInterval(200);
}

void TForm11::TBMouseUp() {
  // Qt reports a drag's moves while the button is down and nothing at its release: the release
  // is where the drag counts as a change.
  if (movedWhileDown_ > 0) {
    ChangedSlider = movedWhileDown_;
    // Cleared so that a later click that moves nothing does not count as a change.
    movedWhileDown_ = 0;
    Timer1->SetInterval(200);
  }
  Button2->setFocus();
}

void TForm11::Timer1Timer() {
  // A chain or a run under way: the timer keeps ticking and tries again.
  if (proceeding_ || MainWindowBusy()) return;
  // Proceed raises the flag again and lowers it when done. Without a main window it returns early,
  // but then this call had no effect either.
  SetRunning(true);
  // Switched off before the chain, which makes the delay one-shot. Doing it afterwards would wipe
  // out a delay armed while the chain was running.
  Timer1->SetInterval(0);
  Proceed();
}

// --- buttons ---

void TForm11::Button1Click() { close(); }

void TForm11::Button2Click() {
  // A preview under way also turns the click away, since both would use the same flags.
  if (proceeding_) return;
  CheckBox1->setChecked(true);
  bool done = false;
  try {
    done = Proceed();
  } catch (...) {
    // The box must be unticked on failure too: left ticked, the next timer tick would work on the
    // source instead of the preview.
    CheckBox1->setChecked(false);
    throw;
  }
  CheckBox1->setChecked(false);
  // A stopped apply changed nothing, so there is nothing to record.
  if (!done) return;
  if (MainForm) MainForm->SaveToHistory(1);
  if (isVisible()) close();
}

void TForm11::Button3Click() {
  // Resetting is refused during an apply, so the sliders keep showing the values being applied.
  if (Applying()) return;
  for (TTrackBar* slider : {TrackBar1, TrackBar2, TrackBar3, TrackBar4, TrackBar5}) slider->SetPosition(0);
  TrackBar6->SetPosition(127);
}

// --- dragging the preview ---

void TForm11::Image1MouseDown(int x, int y) {
  PreviewPanning = true;
  PanLastX = x;
  PanLastY = y;
}

void TForm11::Image1MouseMove(int x, int y) {
  if (!PreviewPanning || !MainForm) return;
  const Bitmap& source = MainForm->Image1();
  // The picture follows the pointer, so the crop moves the other way: from 110, a move of 20 to
  // the right gives 90. On a source 640 wide the result stays within 0 to 490.
  PreviewCropX = ClampPreviewCrop(PreviewCropX - (x - PanLastX), source.Width(), kPreviewSide);
  PreviewCropY = ClampPreviewCrop(PreviewCropY - (y - PanLastY), source.Height(), kPreviewSide);
  // The area is shown unadjusted while dragging, as the chain would be too much work for each
  // move; the release arms it.
  ShowSourceArea();
  // Updated even when the crop was stopped at an edge. After overshooting by 30 pixels, a move
  // back of 10 shifts the crop by 10 at once.
  PanLastX = x;
  PanLastY = y;
}

void TForm11::Image1MouseUp() {
  PreviewPanning = false;
  // ChangedSlider is left alone: moving the preview refreshes it but gives the apply button
  // nothing new to apply.
  Timer1->SetInterval(200);
}

// --- texts ---

void TForm11::ApplyLanguageTable(const LanguageTable& table) {
  setWindowTitle(table.Line(158));
  // The value labels are left out, as they hold plain numbers that read the same in each language.
  WriteCaptions<QLabel>(table, {{Label7, 159}, {Label8, 160}, {Label9, 161}, {Label10, 162}, {Label11, 163}});
  WriteCaptions<QAbstractButton>(table, {{Button3, 164}, {Button2, 165}, {Button1, 137}});
}

}  // namespace limnara
