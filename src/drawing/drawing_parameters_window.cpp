// The drawing-parameters window itself: what the routines see, creation, showing and closing,
// the chosen effect and its sliders, the keys, the options, "Draw!" and the texts (its other
// parts: see the header).
#include "drawing/drawing_parameters_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "drawing/add_text_window.h"
#include "drawing/effect_sample_popup.h"
#include "drawing/frames_window.h"
#include "drawing/main_window_host.h"
#include "drawing/program_windows.h"
#include "drawing/runs/effect_table.h"
#include "effects/effect_runtime.h"
#include "effects/program_pictures.h"
#include "platform/desktop.h"
#include "platform/event_loop.h"
#include "platform/language_messages.h"
#include "platform/language_table.h"
#include "platform/window_helpers.h"

namespace limnara {

// Keeps the chosen effect, its five parameters and the options, and sees to it that a change
// restarts the preview. A row of ListBox1 becomes EffectIndex in Edit1Change, which loads
// ParamValues into the sliders; SliderChange writes the user's moves back. Most changes ask a
// running effect to stop and then set the interval of Timer1, so quick changes in a row lead to
// one restart. The constructor builds the controls, then fills the state, then applies the texts;
// FormActivate finishes the set-up at the first activation.
TForm4* Form4 = nullptr;

namespace {

// A black outline of four pixels around the preview picture, centred on its border.
void ThickOutline(Bitmap& bmp) {
  Canvas& c = bmp.canvas();
  // The brush colour is put back because later drawing on the preview uses the same canvas. The
  // rectangles fit a picture of 200 x 200 only.
  const TColor keep = c.Brush.Color;
  c.Brush.Color = clBlack;
  c.FillRect({0, 0, 200, 2});
  c.FillRect({0, 197, 200, 200});
  c.FillRect({0, 0, 2, 200});
  c.FillRect({197, 0, 200, 200});
  c.Brush.Color = keep;
}

}  // namespace

// --- the window ---

std::function<bool()>& TForm4::LeftButtonDown() {
  // Returned by reference, so a caller can replace the test of the mouse button that SliderChange
  // makes.
  static std::function<bool()> down = [] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); };
  return down;
}

TForm4::TForm4(QWidget* parent) : QDialog(parent ? parent : (MainForm ? MainForm->Window() : nullptr)) {
  setObjectName(QStringLiteral("Form4"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  BuildWidgets();
  BuildMenu();
  // Covers only the widgets that exist now, so a control made later would need the filter
  // installed on its own.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  installEventFilter(this);
  // Almost fully transparent until FormActivate has drawn the first preview and sets 255.
  SetOpacity(this, 1);
  // Must come before the texts: ApplyLanguageTable ends in Edit1Change, which needs the selected
  // row and the parameter values set up here.
  FormCreate();
  ApplyLanguageTable(EnglishTable());
}

TForm4::~TForm4() = default;
// --- what the routines see ---

void TForm4::Show() {
  show();
  raise();
}

TTrackBar* TForm4::SlotSlider(int slot) const {
  switch (slot) {
    case 0: return TrackBar1;
    case 1: return TrackBar2;
    case 2: return TrackBar5;
    case 3: return TrackBar3;
    default: return TrackBar4;
  }
}

TTrackBar* TForm4::Slider(TrackBar bar) const {
  switch (bar) {
    case TrackBar::TB1: return TrackBar1;
    case TrackBar::TB2: return TrackBar2;
    case TrackBar::TB3: return TrackBar3;
    case TrackBar::TB4: return TrackBar4;
    case TrackBar::TB5: return TrackBar5;
  }
  return TrackBar1;
}

int TForm4::Position(TrackBar bar) const { return Slider(bar)->Position(); }

void TForm4::SetPosition(TrackBar bar, int position) {
  // While the window is hidden and an effect runs, a slider move comes from the run itself. The
  // flag keeps SliderChange from cancelling that run.
  QScopedValueRollback guard(routineMove_, !isVisible() && MainForm && MainForm->Running);
  Slider(bar)->SetPosition(position);
}

// The caption can be the word MAX instead of a number, see MaxAction.
std::string TForm4::Label6Caption() const { return Label6->text().toStdString(); }
std::string TForm4::Label7Caption() const { return Label7->text().toStdString(); }
bool TForm4::CheckBox2() const { return CheckBox2_->isChecked(); }
bool TForm4::CheckBox3() const { return CheckBox3_->isChecked(); }
bool TForm4::CheckBox5() const { return CheckBox5_->isChecked(); }
bool TForm4::CheckBox6() const { return CheckBox6_->isChecked(); }
bool TForm4::CheckBox8() const { return CheckBox8_->isChecked(); }
int TForm4::ComboBox2() const { return ComboBox2_->currentIndex(); }
// Drawing into this picture shows nothing until RefreshImage2 is called.
Bitmap& TForm4::Image2() { return Image2_->Picture; }

void TForm4::RefreshImage2() { previewPaints_.Request(); }

bool TForm4::PreviewPaintDue() const { return previewPaints_.Due(); }

// --- helpers ---

void TForm4::RequestCancel() {
  // Only sets a flag and does not wait for the run to end.
  BatchWindow().CancelRequested = true;
}

EffectContext* TForm4::Context() { return &ProgramContext(); }

void TForm4::SetDelay(int ms) { Timer1->SetInterval(ms); }

// Adds to the waiting time but caps it: 450 plus 100 with a cap of 500 gives 500, and a wait of
// 1000 is cut to 500 too.
void TForm4::LengthenDelay(int ms, int atMost) { Timer1->SetInterval(std::min(Timer1->Interval() + ms, atMost)); }

bool TForm4::IsHeading(int row) { return IsHeadingRow(row); }

// Merging needs source and result of equal size; without a main window nothing is blocked.
bool TForm4::MergeRowBlocked() const {
  if (!MainForm) return false;
  return MainForm->Image1().Width() != MainForm->Image2().Width() || MainForm->Image1().Height() != MainForm->Image2().Height();
}

void TForm4::SelectRowText(int row) {
  // Setting the text triggers Edit1Change, so the caller selects the row in ListBox1 first.
  if (row >= 0 && row < ListBox1->Count()) Edit1->setText(ListBox1->Items[row]);
}

void TForm4::CopyTextureTile(int n) {
  if (!MainForm) return;
  n = std::clamp(n, 0, 9);
  // The tiles lie five to a row: number 7 is column 2, row 1.
  CopyImageListCell(ProgramContext().Picture(RepositoryPicture::Form4ImageList1), MainForm->Image4(), 256, 256, n % 5,
                    n / 5);
}

void TForm4::WriteTextureCaption() {
  // The windows are built with the English texts until a language table has been applied.
  const QString word = LangTxtTexture.isEmpty() ? EnglishText(77) : LangTxtTexture;
  Label12->setText(word + QLatin1Char(' ') + QString::number(UpDown1->Position() + 1) + QStringLiteral("  "));
}

// --- creation, activation, showing, closing ---

void TForm4::FormCreate() {
  thumbnailBitmap_ = Bitmap();
  Button4->show();
  keepMinimized_ = false;
  PreviewEffect = 0;
  PreviewZoom = 100;
  Image2_->Picture.SetPixelFormat(PixelFormat::pf24bit);
  Image2_->Picture.canvas().Pen.Style = PenStyle::psSolid;
  Image2_->Picture.canvas().Pen.Width = 1;
  Image2_->setCursor(CursorFor(ScreenCursor::Hand));
  SetEffect(TEffectKind::PencilSketch1);
  closeRequested_ = false;
  FrameFillColor = clBlack;
  FrameLineColor = clWhite;
  PreviewResult = Bitmap(200, 200);
  panLastX_ = panLastY_ = PreviewCropX = PreviewCropY = 0;
  PreviewCropWidth = PreviewCropHeight = 0;
  previewPanning_ = false;
  // The qualified name is needed because the member of the same name hides the function.
  for (int effect = 0; effect < kEffectCount; ++effect)
    for (int slot = 0; slot < 5; ++slot) ParamDefaults[effect][slot] = limnara::ParamDefaults(effect)[slot];
  ListBox1->SetItemIndex(1);
  Resetparameters1Click();
  if (!(MainForm && MainForm->Silent())) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect desktop = screen->availableGeometry();
      move(desktop.width() / 2 - width() / 2, desktop.height() / 2 - height() / 2);
    }
  }
  TrackBar1->OnMouseUp = TrackBar2->OnMouseUp = TrackBar5->OnMouseUp = TrackBar3->OnMouseUp =
      TrackBar4->OnMouseUp = [this] { TBMouseUp(); };
  Painting4CustomBrush = false;
  // FormActivate clears this again, so its one-time part runs once for each creation.
  FirstActivation = true;
}

void TForm4::FormActivate() {
  // The value -1 means that no texture was chosen yet and becomes the first one; the strength
  // below works alike. Both are written back, so the fields and the controls agree from here on.
  UpDown1->SetPosition(textureNumber_ == -1 ? 0 : textureNumber_);
  textureNumber_ = UpDown1->Position();
  {
    QSignalBlocker quiet(ComboBox2_);
    ComboBox2_->setCurrentIndex(std::clamp(textureStrength_ == -1 ? 0 : textureStrength_, 0, 2));
  }
  textureStrength_ = ComboBox2_->currentIndex();
  WriteTextureCaption();
  if (!FirstActivation) return;
  // Cleared before the work starts, so an activation that arrives during it does not repeat it.
  FirstActivation = false;
  CopyTextureTile(UpDown1->Position());
  if (MainForm) {
    const Bitmap& source = MainForm->Image1();
    // A wider picture is shown from its middle: 600 pixels give a left edge of 200. A picture of
    // at most 200 pixels starts at 0, and vertically the view stays at the top.
    PreviewCropX = source.Width() <= 200 ? 0 : source.Width() / 2 - 100;
    Image2_->Picture.canvas().CopyRect({1, 1, 198, 198}, source,
                                       {PreviewCropX, PreviewCropY, PreviewCropX + 199, PreviewCropY + 199});
  }
  ThickOutline(Image2_->Picture);
  Image2_->update();
  if (MainForm) LoadPaintTextures(*Context());
  SetOpacity(this, 255);
}

void TForm4::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The same event reports losing the activation, hence the second test.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Guarded([this] { FormActivate(); });
  // The window has no minimise box of its own; a window manager that minimises it anyway
  // (its menu, a key) would take the main window, which owns it, along: the window shrinks
  // to its thumbnail instead, as its minimise icon does.
  if (event->type() == QEvent::WindowStateChange && isMinimized()) {
    // Postponed until the event loop runs again, so that the state is not changed in the middle of
    // its own notification. Naming this window as context drops the call if the window is deleted
    // first.
    QTimer::singleShot(0, this, [this] {
      setWindowState(windowState() & ~Qt::WindowMinimized);
      show();
      if (Panel1->isHidden()) Guarded([this] { Image7Click(); });
    });
  }
}

void TForm4::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous events come from the window system, for example on restoring, and must not set the
  // window up again; reshowing_ does the same for showings by the program.
  if (!event->spontaneous() && !reshowing_) Guarded([this] { FormShow(); });
}

void TForm4::FormShow() {
  if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    const int screenHeight = screen->geometry().height();
    // Keeps 600 pixels of height on the screen: y = 500 on a screen 1080 high becomes 480.
    if (y() + 600 > screenHeight) move(x(), std::max(0, screenHeight - 600));
  }
  if (MainForm) {
    // The window belongs to the main window and stays above it; raising the main window
    // brings both forward.
    MainForm->Window()->raise();
    MainForm->FocusToolbar();
  }
  ProcessMessages();
  // False only in retouch mode with an effect that does not merge the result. The preview then
  // keeps its picture and no restart is set.
  const bool firstView =
      !(MainForm && MainForm->RetouchMode && !EffectHas(EffectIndex, &EffectDescription::mergesResult));
  if (firstView && MainForm) {
    Image2_->Picture.canvas().CopyRect({1, 1, 199, 199}, MainForm->Image1(),
                                       {PreviewCropX, PreviewCropY, PreviewCropX + 199, PreviewCropY + 199});
    Image2_->update();
  }
  Go_Button->setFocus();
  ProcessMessages();
  if (ListBox1->ItemIndex() == -1) ListBox1->SetItemIndex(1);
  // The sizes may have changed since the row was chosen, so the merge row is checked at each
  // showing and replaced by the last row.
  if (ListBox1->ItemIndex() == MergeRow() && MergeRowBlocked()) {
    ListBox1->SetItemIndex(kLastRow);
    SelectRowText(kLastRow);
  }
  if (firstView) SetDelay(500);
}

void TForm4::closeEvent(QCloseEvent* event) {
  // The close box during a run: the run is asked to stop and the window closes a moment later.
  if (event->spontaneous() && MainForm && MainForm->Running) {
    RequestCancel();
    closeRequested_ = true;
    Timer2->SetInterval(500);
    event->ignore();
    return;
  }
  Guarded([this] { FormClose(); });
  QDialog::closeEvent(event);
}

void TForm4::FormClose() {
  if (QWidget* script = ScriptWindow(); script && script->isVisible()) script->close();
  // Closing stops the preview only for effects whose description asks for it.
  if (EffectHas(PreviewEffect, &EffectDescription::closingStopsPreview)) RequestCancel();
}

void TForm4::Timer2Timer() {
  // An interval of 0 stops the timer, so the close happens once.
  Timer2->SetInterval(0);
  if (closeRequested_) {
    closeRequested_ = false;
    close();
  }
}

void TForm4::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  if (QWidget* script = ScriptWindow(); script && isActiveWindow()) {
    // Docked at this window's left, but never beyond the screen's left edge, where its grid
    // could not be reached and the window manager would put it back at each showing.
    int left = x() - script->frameGeometry().width();
    // With this window at x = 100 and a script window 300 wide, the place would be -200; it
    // becomes the screen's left edge.
    if (QScreen* shown = screen()) left = std::max(left, shown->availableGeometry().left());
    script->move(left, y());
  }
}

// --- choosing an effect ---

void TForm4::Edit1Change() {
  CheckBox6_->hide();
  CheckBox8_->hide();
  Button6->hide();
  Button7->hide();
  const int row = ListBox1->ItemIndex();
  // Without a chosen row there is no effect to load, but the extra controls above are hidden
  // already.
  if (row == -1) return;
  RequestCancel();
  // Lets waiting events run before the effect changes. The row was read beforehand, so it stays
  // the one this call began with.
  ProcessMessages();
  Image2_->repaint();
  EffectIndex = RowToEffect(row);
  const int effect = EffectIndex;
  TClickLabel* captions[5] = {Label1, Label2, Label4, Label8, Label16};
  for (int slot = 0; slot < 5; ++slot) captions[slot]->setText(ParamLabels[effect][slot]);
  {
    // Ranges and positions of the chosen effect; the handlers store nothing meanwhile.
    QScopedValueRollback guard(settingUp_, true);
    TrackBar1->SetRange(0, 255);
    TrackBar1->setTickInterval(5);
    const EffectDescription& chosen = DescriptionOf(effect);
    TrackBar2->SetRange(chosen.trackBar2.min, chosen.trackBar2.max);
    TrackBar2->setTickInterval(chosen.trackBar2Tick);
    if (chosen.kind == TEffectKind::Painting3) ProcessMessages();
    for (int slot = 0; slot < 5; ++slot) {
      TTrackBar* slider = SlotSlider(slot);
      int& stored = ParamValues[effect][slot];
      // The reference writes the limited value back to ParamValues, so a stored 300 on a slider
      // that ends at 255 stays 255 from now on.
      stored = std::clamp(stored, slider->Min(), slider->Max());
      slider->SetPosition(stored);
    }
  }
  if (isVisible()) {
    // A running effect gets 500 ms to stop; otherwise the preview may restart after 100. A hidden
    // window starts nothing.
    if (MainForm && MainForm->Running) {
      RequestCancel();
      SetDelay(500);
    } else {
      SetDelay(100);
    }
  }
}

// --- sliders ---

void TForm4::SliderChange(int slot) {
  TTrackBar* slider = SlotSlider(slot);
  const bool ownEffect = EffectIndex >= 0 && EffectIndex < kParamTableSize;
  // Pixelation and Colored dots: slot 3 is a minimum size, never above the maximum of slot 4.
  if ((slot == 3 || slot == 4) && !settingUp_ && EffectHas(EffectIndex, &EffectDescription::minBelowMax) &&
      TrackBar4->Position() < TrackBar3->Position())
    TrackBar3->SetPosition(TrackBar4->Position());
  // Read after the correction above: with the maximum at 50, a minimum dragged to 80 is moved
  // back, and 50 is what gets stored and shown.
  const int value = slider->Position();
  if (!settingUp_ && ownEffect) ParamValues[EffectIndex][slot] = value;
  QLabel* values[5] = {Label5, Label6, Label7, Label9, Label15};
  values[slot]->setText(QString::number(value));
  if (slot == 1 || slot == 2) PlaceMaxIcon(values[slot], value);
  // During a drag the value and its label follow, but nothing restarts; TBMouseUp does that on the
  // release. Keys and moves from code go on below.
  if (LeftButtonDown()()) {
    sliderMovedWhileDown_ = true;
    return;
  }
  if (!routineMove_) RequestCancel();
  SetDelay(500);
}

void TForm4::PlaceMaxIcon(QLabel* valueLabel, int value) {
  // The icon is moved only if it stands on this label's row. It shifts three pixels to the right
  // for numbers below 100, which are narrower.
  if (valueLabel->y() == Image4->y() + 8) Image4->move(value < 100 ? 469 : 466, Image4->y());
}

void TForm4::TrackBar1Change() { SliderChange(0); }
void TForm4::TrackBar2Change() { SliderChange(1); }
void TForm4::TrackBar5Change() { SliderChange(2); }
void TForm4::TrackBar3Change() { SliderChange(3); }
void TForm4::TrackBar4Change() { SliderChange(4); }

void TForm4::TBMouseUp() {
  // Qt reports the moves of a drag while the button is still down; the release is the moment
  // the drag's change restarts the preview.
  if (sliderMovedWhileDown_) {
    sliderMovedWhileDown_ = false;
    RequestCancel();
    SetDelay(500);
  }
  // Given back even when nothing moved, so the slider does not keep the keyboard.
  Go_Button->setFocus();
}

void TForm4::Go_ButtonClick() { Button6Click(); }

void TForm4::CaptionDblClick(int slot) {
  const int effect = EffectIndex;
  if (effect < 0 || effect >= kParamTableSize) return;
  ParamValues[effect][slot] = ParamDefaults[effect][slot];
  SlotSlider(slot)->SetPosition(ParamDefaults[effect][slot]);
  // Called even if the position did not change, so that the preview restarts in any case.
  Edit1Change();
}

void TForm4::Label1DblClick() { CaptionDblClick(0); }
void TForm4::Label2DblClick() { CaptionDblClick(1); }
void TForm4::Label4DblClick() { CaptionDblClick(2); }
void TForm4::Label8DblClick() { CaptionDblClick(3); }
void TForm4::Label16DblClick() { CaptionDblClick(4); }

void TForm4::MaxAction(TClickLabel* valueLabel) {
  RequestCancel();
  if (valueLabel == Label6)
    TrackBar2->SetPosition(255);
  else
    TrackBar5->SetPosition(100);
  // The order matters: moving the slider runs SliderChange, which writes the number and sets 500
  // ms. The word and the shorter delay must come after it.
  valueLabel->setText(QStringLiteral("MAX"));
  SetDelay(200);
}

void TForm4::Label6Click() {
  const EffectDescription* chosen = FindDescription(EffectIndex);
  // A click on the value counts only for effects whose description gives this slider a maximum;
  // the description can be null.
  if (chosen && chosen->maxLabel == MaxLabel::TrackBar2) MaxAction(Label6);
}

void TForm4::Label7Click() {
  const EffectDescription* chosen = FindDescription(EffectIndex);
  if (chosen && chosen->maxLabel == MaxLabel::TrackBar5) MaxAction(Label7);
}

void TForm4::Image4Click() {
  if (Label6->y() == Image4->y() + 8)
    Label6Click();
  else
    Label7Click();
}
// --- keys ---

void TForm4::FormKeyDown(int key) {
  const bool running = MainForm && MainForm->Running;
  switch (key) {
    case Qt::Key_Insert:
      if (running || !MainForm) return;
      switch (MainForm->Style()) {
        case VisualStyle::Charcoal: MainForm->SetStyle(VisualStyle::Obsidian); break;
        case VisualStyle::Obsidian: MainForm->SetStyle(VisualStyle::Slate); break;
        case VisualStyle::Slate: MainForm->SetStyle(VisualStyle::Charcoal); break;
      }
      if (QWidget* main = MainForm->Window()) {
        // Making the main window one pixel narrower and wider again leaves its size unchanged but
        // forces it to lay itself out in the new style.
        main->resize(main->width() - 1, main->height());
        main->resize(main->width() + 1, main->height());
      }
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!running) Button6Click();
      return;
    case Qt::Key_Escape:
      if (ListBox1->isVisible()) {
        ListBox1->hide();
        // The sample popup belongs to the open list and goes with it.
        if (Form16) Form16->hide();
      }
      return;
    case Qt::Key_Up: StepList(-1); return;
    case Qt::Key_Down: StepList(1); return;
    default: return;
  }
}

void TForm4::keyPressEvent(QKeyEvent* event) {
  // Esc and Enter are the window's own keys (see FormKeyDown), not the dialog's reject and
  // default button.
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    default: QDialog::keyPressEvent(event);
  }
}

bool TForm4::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      // The window sees each key before its controls, once: where the key arrives first (the
      // focused control, or the window itself), and without taking it from the control.
      QWidget* first = focusWidget();
      // A key that a control ignores travels up through its parents, which carry this filter as
      // well; comparing with the first receiver keeps FormKeyDown from running several times for
      // one press.
      if (!first || first->window() != this) first = this;
      if (watched == first) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        Guarded([&] { FormKeyDown(key); });
      }
      break;
    }
    case QEvent::FocusIn:
      // The filter does not take keys away from controls, so a slider with the focus would move on
      // Up and Down while StepList changes the effect.
      if (watched == TrackBar1 || watched == TrackBar2 || watched == TrackBar5 || watched == TrackBar3 ||
          watched == TrackBar4)
        Go_Button->setFocus();
      else if (watched == TrackBar6)
        Guarded([this] { TrackBar6Enter(); });
      break;
    case QEvent::MouseButtonPress:
      if (watched == Edit1 && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Guarded([this] { Edit1Click(); });
        // The press ends here, so the text box itself does not react to it.
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      // The filter runs before the box has changed its state; that does no harm, because the
      // handler only sets the delay.
      if (watched == CheckBox8_) Guarded([this] { CheckBox8MouseUp(); });
      break;
    case QEvent::MouseMove:
      if (watched == Client) Guarded([this] { FormMouseMove(); });
      break;
    case QEvent::LayoutRequest:
      // The menu bar asks for another height when its captions change (a new language), and
      // folds its titles away until it has it.
      if (watched == this) LayOutWindow();
      break;
    default: break;
  }
  return QDialog::eventFilter(watched, event);
}

// --- options and texture ---

void TForm4::CheckBox2Click() { LengthenDelay(100, 500); }

void TForm4::CheckBox3Click() {
  ComboBox2_->setEnabled(CheckBox3_->isChecked());
  LengthenDelay(100, 500);
}

void TForm4::ComboBox2Change() {
  // If the box was not ticked, this runs CheckBox3Click first, which enables the list and adds its
  // own 100 ms.
  CheckBox3_->setChecked(true);
  textureStrength_ = ComboBox2_->currentIndex();
  LengthenDelay(100, 500);
}

void TForm4::UpDown1Click() {
  CheckBox3_->setChecked(true);
  CopyTextureTile(UpDown1->Position());
  WriteTextureCaption();
  // Each step adds 500 ms up to 1500, so running through the textures does not start a preview for
  // each one.
  LengthenDelay(500, 1500);
}

void TForm4::UpDown1MouseUp() {
  // The number is kept only on the release; the steps before it just show their tile. The cap of
  // 700 then shortens a wait that the steps had built up.
  textureNumber_ = UpDown1->Position();
  CopyTextureTile(textureNumber_);
  WriteTextureCaption();
  LengthenDelay(100, 700);
}

void TForm4::CheckBox6Click() { SetDelay(500); }
void TForm4::CheckBox8MouseUp() { SetDelay(500); }

void TForm4::Button2Click() {
  CheckBox1->setChecked(true);
  // The window makes room for the modal dialog and comes back even when there is no Form5.
  hide();
  if (Form5) {
    Form5->exec();
  }
  show();
}

void TForm4::Button3Click() {
  CheckBox4->setChecked(true);
  if (!Form9) return;
  // Beside the visible batch window the text dialog runs modally and this window waits hidden;
  // otherwise both stay open together.
  if (BatchWindow().Visible()) {
    hide();
    Form9->exec();
    show();
  } else {
    Form9->show();
    Form9->raise();
  }
}

// --- Draw! ---

void TForm4::SpeedButton1Click() {
  // The batch window shows this window to have an effect chosen; "Draw!" only returns there.
  if (BatchWindow().Visible()) {
    close();
    return;
  }
  // A preview still running is told to stop before the run timer, if there is one, gets its 400
  // ms.
  RequestCancel();
  if (TTimer* runTimer = RunTimer()) runTimer->SetInterval(400);
  hide();
  if (MainForm) MainForm->Window()->activateWindow();
}
// --- script icon and home page ---

void TForm4::Image10Click() {
  Image10->hide();
  Image11->show();
  if (MainForm) MainForm->Sketchit1Click();
  if (QWidget* script = ScriptWindow()) {
    // Only this showing leaves the focus where it is; the menu's Script command activates it.
    const bool quiet = script->testAttribute(Qt::WA_ShowWithoutActivating);
    script->setAttribute(Qt::WA_ShowWithoutActivating, true);
    SetStayOnTop(script, true);
    script->show();
    // Put back at once, so that later showings can activate the window as before.
    script->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
  }
}

void TForm4::Label3Click() {
  OpenWebPage(EnglishText(40));
  close();
}
// --- texts ---

void TForm4::ApplyLanguageTable(const LanguageTable& table) {
  setWindowTitle(table.Line(42));
  Label10->setText(table.Line(75));
  Label11->setText(table.Line(76));
  Label12->setText(table.Line(77));
  Label13->setText(table.Line(78));
  Label14->setText(table.Line(79));
  // The leading spaces keep the caption clear of the icon, which covers the button from 8 to 40.
  SpeedButton1->setText(QStringLiteral("       ") + MenuText(table.Line(80)));
  for (int row = 0; row < kEffectListRows && row < ListBox1->Count(); ++row)
    ListBox1->Items[row] = EffectRowText(table, row);
  ListBox1->update();
  ComboBox2_->setPlaceholderText(table.Line(107));
  for (int item = 0; item < 3; ++item) ComboBox2_->setItemText(item, table.Line(108 + item));
  Loadparameters1->setText(MenuText(table.Line(111)));
  Saveparameters1->setText(MenuText(table.Line(112)));
  Resetparameters1->setText(MenuText(table.Line(113)));
  ParameterFileFilter = ParameterFilterText(table.Line(114));
  Button6->SetCaption(table.Line(176));
  spSkinButton1->SetCaption(table.Line(176));
  Button7->SetCaption(table.Line(177));
  spSkinButton2->SetCaption(table.Line(177));
  Button4->SetCaption(MenuText(table.Line(203)));
  Image10->setToolTip(table.Line(208));
  Label3->setToolTip(table.Line(41));
  // Filled for every effect now, so that Edit1Change only has to look the captions up.
  for (int effect = 0; effect < kEffectCount; ++effect)
    for (int slot = 0; slot < 5; ++slot) ParamLabels[effect][slot] = ParamLabelText(table, effect, slot);
  Label1->setText(table.Line(49));
  Label2->setText(table.Line(51));
  Label4->setText(table.Line(50));
  Label8->setText(table.Line(46));
  Edit1Change();
  // Edit1 still shows the old name; if the new one differs, this runs Edit1Change a second time
  // with the same row.
  if (ListBox1->ItemIndex() >= 0) SelectRowText(ListBox1->ItemIndex());
  WriteTextureCaption();
}

QString EffectRowText(const LanguageTable& table, int row) {
  switch (row) {
    // Some rows borrow the name of another line and change its number: the last character is cut
    // off and the new digit added, so a name ending in 3 would end in 4. The min keeps an empty
    // line from being cut below zero.
    case 5: return table.Line(82).chopped(std::min<qsizetype>(1, table.Line(82).size())) + QLatin1Char('4');
    case 6: return table.Line(82).chopped(std::min<qsizetype>(1, table.Line(82).size())) + QLatin1Char('5');
    case 9: return table.Line(87).chopped(std::min<qsizetype>(1, table.Line(87).size())) + QLatin1Char('2');
    case 19: return QString(table.Line(89)).replace(QLatin1Char('1'), QLatin1Char('9'));
    case 20: return QString(table.Line(95)).replace(QLatin1Char('7'), QStringLiteral("10"));
    case 27: return table.Line(206) + QStringLiteral(" 2");
    case 35: return table.Line(106) + QString(53, QLatin1Char(' '));
    default: break;
  }
  // Checked after the switch, so the table below is never read outside its rows.
  if (row < 0 || row >= kEffectListRows) return {};
  return table.Line(kEffectList[row].languageLine);
}

QString ParameterFilterText(const QString& line) {
  // Only the description is the language's; the files the dialogs list are always the
  // program's own parameter files.
  const QStringList parts = line.split(QLatin1Char('|'));
  // split returns at least one part even for an empty line, so first() is valid. A line "A|*.x"
  // becomes "A|*.lnp".
  return parts.first() + QStringLiteral("|*.lnp");
}

QString ParamLabelText(const LanguageTable& table, int effect, int slot) {
  if (effect < 0 || effect >= kEffectCount || slot < 0 || slot >= 5) return {};
  const int line = ParamLabelLine(effect, slot);
  // The value -2 stands for a caption of eight spaces; other negative values give an empty one.
  if (line == -2) return QString(8, QLatin1Char(' '));
  if (line < 0) return {};
  return table.Line(line);
}

}  // namespace limnara
