/*
 * Runs the main window, which holds the source and result pictures, shows a run's progress,
 * restores and saves the settings and opens the other windows. The constructor builds the widgets
 * and start pictures; the first idle call then reads the settings, applies language and style and
 * shows the window. During a run, ProgressBegin, ProgressShow and ProgressEnd drive the display,
 * and ShowWorking shows unfinished pictures until EndWorkingDisplay copies the last one into the
 * result. Pane paints are paced and can be held back. Many commands do nothing while Running is
 * set, and closing writes the settings before the application ends.
 */
#include "app/main_window.h"

#include <algorithm>
#include <cmath>

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTime>
#include <QToolTip>

#include "app/about_window.h"
#include "app/credits_window.h"
#include "app/donation_window.h"
#include "app/language_choice.h"
#include "app/main_window_widgets.h"
#include "platform/repaint_pacer.h"
#include "platform/settings_file.h"
#include "app/splash_form.h"
#include "app/startup.h"
#include "app/toolbar_icons.h"
#include "app/update_check.h"
#include "platform/vector_state.h"
#include "platform/visual_styles.h"
#include "drawing/add_text_window.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/effect_sample_popup.h"
#include "drawing/finishing.h"
#include "drawing/frames_window.h"
#include "drawing/program_windows.h"
#include "drawing/retouch_brush_window.h"
#include "drawing/run_dispatcher.h"
#include "drawing/source_modifications_window.h"
#include "effects/effect_runtime.h"
#include "effects/median_histogram.h"
#include "effects/sobel_sketches.h"
#include "effects/program_pictures.h"
#include "gfx/random.h"
#include "imageio/picture_files.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/language_messages.h"
#include "platform/language_table.h"
#include "platform/window_helpers.h"
#include "tools/batch_window.h"
#include "tools/print_preview_window.h"
#include "tools/resize_window.h"
#include "tools/script_window.h"

namespace limnara {

// Null once the window it points to is destroyed, so users such as the language code test it
// first.
TForm1* Form1 = nullptr;

namespace {
constexpr const char* kOnlineHelpPage = "http://limnara.example.org/help";
}  // namespace

// The list has to be filled before the window is constructed: the constructor takes its copy into
// parameters_ and does not look here again.
QStringList& TForm1::PendingParameters() {
  static QStringList parameters;
  return parameters;
}

// The order matters: widgets and menus exist before their members are touched, and the pictures
// are in place before their sizes are read. The settings file is not read here but in the first
// AppIdle call, which the idle handler set below brings about.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Form1"));
  RegisterMainWindow(this);
  setWindowTitle(QString::fromLatin1(kResourceCaption));
  parameters_ = PendingParameters();
  BuildWidgets();
  BuildMenus();
  image2Cursor_ = CursorFor(ScreenCursor::Hand);
  ActionMainMenuBar2_->hide();
  QuietRun = false;
  stopCursorDragging_ = false;
  // "void" is not one of the language names. If it is still there after the settings have been
  // read, AppIdle takes the language from the user's locale.
  SetLanguageName(QStringLiteral("void"));
  SetDpi(300);
  SetNewImageLoaded(true);
  taskbarAvailable_ = TaskbarProgressAvailable();
  AverageRed = 116;
  AverageGreen = 149;
  AverageBlue = 69;
  ShowParamsAgain = false;
  SetOpenDir({});
  SetSaveDir({});
  SetBrushDir({});
  SetIdleHandler([this] { AppIdle(); });
  RetouchMode = false;
  LoadHiddenPictures();
  SetImageName(QStringLiteral("Limnara image"));
  effectLabel_.clear();
  zoomKeyHeld_ = cropMode_ = cropDragging_ = false;
  splitOffset_ = 0;
  runs_->SavedZoom = 100;
  showResultHint_ = true;
  qApp->installEventFilter(this);
  SetScreenCursor(ScreenCursor::Hand, QCursor(Qt::OpenHandCursor));
  zoomDirection_ = -1;
  zoomAcceleration_ = 1;
  Image2_.Picture = StartResultPicture();
  Image1_.Picture = StartSourcePicture();
  Image1_.FitToPicture();
  Image2_.FitToPicture();
  SetSourceSize(Image1_.Picture.Width(), Image1_.Picture.Height());
  ResultWidth = Image2_.Picture.Width();
  ResultHeight = Image2_.Picture.Height();
  Running = fullScreenShown_ = saveParametersInFilename_ = false;
  // The menus' font follows the screen's density.
  const int dpi = logicalDpiX();
  QFont menuFont = font();
  // Point sizes already grow with the density, so the number falls as it rises: 10 points at 96
  // dpi are about 13 pixels, 9 at 120 are 15 and 7 at 144 are 14, which keeps the bars about
  // equally high in pixels.
  menuFont.setPointSize(dpi == 96 ? 10 : (dpi == 120 ? 9 : 7));
  ActionMainMenuBar1_->setFont(menuFont);
  ActionMainMenuBar2_->setFont(menuFont);
  // The tables the sketch and median routines only read are made now, not at their first use.
  ZeroHistogram = {};
  EdgeAngleTable();
  if (SplashForm) SplashForm->Animate();
  ForgetHistory();
  SaveToHistory(1);
  SaveToHistory(2);
  Annuler1_->setEnabled(false);
  Rtablir1->setEnabled(false);
  InstallPictureInput();
  resize(1000, 700);
}

// Form1 is cleared only if it still points to this window, so another window that has taken the
// place keeps it.
TForm1::~TForm1() {
  FormDestroy();
  qApp->removeEventFilter(this);
  if (Form1 == this) Form1 = nullptr;
  ForgetMainWindow(this);
}

void TForm1::LoadHiddenPictures() {
  bool found = false;
  Image3_ = LoadProgramPictureOrStandIn(pictures::PencilTexture, found);
  Image3_.SetPixelFormat(PixelFormat::pf24bit);
  PencilImage_ = LoadProgramPictureOrStandIn(pictures::PastelStroke, found);
  PencilImage_.SetPixelFormat(PixelFormat::pf24bit);
  Watercolor_Texture = LoadProgramPictureOrStandIn(pictures::WatercolorTexture, found);
  impasto_texture = LoadProgramPictureOrStandIn(pictures::ImpastoTexture, found);
  BrushImage_ = Bitmap(250, 250);
  // The paper tile starts as the first texture of the sheet.
  const Bitmap papers = LoadProgramPictureOrStandIn(pictures::PaperTiles, found);
  Image4_ = Bitmap(256, 256);
  CopyImageListCell(papers, Image4_, 256, 256, 0, 0);
}

// --- what the routines see ---

void TForm1::RefreshImage2() {
  Image2_.FollowPicture();
  if (!PaintBox2_) return;
  // While paints are held the request is only noted; HoldPanePaints(false) turns however many were
  // noted into a single repaint.
  if (panePaintsHeld_) {
    panePaintsWanted_ = true;
    return;
  }
  if (!resultPaints_) resultPaints_ = std::make_unique<RepaintPacer>(PaintBox2_);
  resultPaints_->Request();
}

// Before the first RefreshImage2 there is no pacer, and a partial result then counts as due.
bool TForm1::PartialResultDue() const { return !resultPaints_ || resultPaints_->Due(); }

// Shown in place, the picture is not copied: Image2_.Working keeps its address, so the routine's
// bitmap must stay alive until EndWorkingDisplay or until another picture replaces it. If it
// cannot be shown in place, the old address is dropped before the base class takes over, so the
// pane does not go on reading an earlier picture.
void TForm1::ShowWorking(const Bitmap& working) {
  if (!Image2_.CanShowInPlace(working)) {
    Image2_.Working = nullptr;
    MainWindowServices::ShowWorking(working);
    return;
  }
  // A copy of a large picture at each display costs more than the paint (and sweeps the
  // routine's own pictures out of the caches): the pane reads the few rows it shows from the
  // routine's picture instead.
  Image2_.Working = &working;
  RefreshImage2();
}

// Must be called while the routine's picture still exists, since the pixels are copied from it
// here. Afterwards the pane reads the result's own picture again. Without a picture shown in place
// the call does nothing.
void TForm1::EndWorkingDisplay() {
  if (!Image2_.Working) return;
  Image2_.Picture.canvas().Draw(0, 0, *Image2_.Working);
  Image2_.Working = nullptr;
}

void TForm1::SetImage2Visible(bool visible) {
  Image2_.Visible = visible;
  if (panePaintsHeld_)
    panePaintsWanted_ = true;
  else if (PaintBox2_)
    PaintBox2_->update();
}

void TForm1::ProgressBegin() {
  Label1_->hide();
  StopCursor_->hide();
  StopPercentEdit_->hide();
  Label4_->hide();
  ProgressBar1_->setRange(0, 100);
  ProgressBar1_->setValue(0);
  progressValue_ = 0;
  // No real percentage equals -1, so the first step reaches the launcher even when it is 0.
  taskbarPercent_ = -1;
  progressOpen_ = true;
  ProgressBar1_->show();
  Label3_->show();
  ActionMainMenuBar1_->hide();
  ActionMainMenuBar2_->show();
}

void TForm1::ProgressEnd() {
  // Paced steps may still be waiting; the last one is brought to the bar before it is hidden.
  if (progressPaints_) progressPaints_->Flush();
  ProgressBar1_->hide();
  Label1_->show();
  ActionMainMenuBar1_->show();
  ActionMainMenuBar2_->hide();
  StopCursor_->show();
  StopPercentEdit_->show();
  if (taskbarAvailable_) SetTaskbarProgress(-1);
  taskbarPercent_ = -1;
  progressOpen_ = false;
  Label3_->hide();
  Label4_->show();
}

// Stores the step and leaves the drawing to the pacer. The bar and launcher get the value clamped
// to 0 to 100, while the text keeps the position as reported: 104 fills the bar and reads "104%".
void TForm1::ProgressShow(int position) {
  MainWindowServices::ProgressShow(position);
  const int percent = std::clamp(position, 0, 100);
  // The callback reads the members when it runs, not when it was requested, so several quick steps
  // between two paints end in one update with the latest value.
  if (!progressPaints_)
    progressPaints_ = std::make_unique<RepaintPacer>([this] {
      ProgressBar1_->setValue(progressValue_);
      if (Label3_->text() != percentText_) Label3_->setText(percentText_);
    });
  progressValue_ = percent;
  // The text is built anew only for a changed position, or when there is none yet.
  if (position != percentShown_ || percentText_.isEmpty()) {
    percentShown_ = position;
    percentText_ = QString::number(position) + QLatin1Char('%');
  }
  progressPaints_->Request();
  // The launcher hears of a change only, and only while the display is open: a step reported
  // after the end would leave a bar on the dock that nothing takes away.
  if (progressOpen_) {
    if (taskbarAvailable_ && percent != taskbarPercent_) SetTaskbarProgress(percent);
    taskbarPercent_ = percent;
  }
  ClearUpperVectorState();
}

int TForm1::ShownPercent() const { return percentShown_; }

// Text that does not parse as a number counts as 100, a run to the end.
int TForm1::StopPercent() const {
  int value = 100;
  return ParseDecimal(StopPercentEdit_->text(), value) ? value : 100;
}

void TForm1::SetCaption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }

void TForm1::Finalize() { FinishRun(ProgramContext()); }

// --- what the drawing and tool windows see ---

VisualStyle TForm1::Style() const {
  // The actions are tested for null, so a call before the menus are built answers Charcoal, which
  // is also the answer when neither of the other two is checked.
  if (Slate1_ && Slate1_->isChecked()) return VisualStyle::Slate;
  if (Obsidian1_ && Obsidian1_->isChecked()) return VisualStyle::Obsidian;
  return VisualStyle::Charcoal;
}

// Goes through the menu commands rather than setting the number alone, so that the check marks,
// colours and windows follow the style.
void TForm1::SetStyle(VisualStyle style) {
  switch (style) {
    case VisualStyle::Charcoal: Carbon1Click(); break;
    case VisualStyle::Slate: Slate1Click(); break;
    case VisualStyle::Obsidian: Obsidian1Click(); break;
  }
}

void TForm1::FocusToolbar() {
  if (Panel1_) Panel1_->setFocus();
}

void TForm1::ShowPicturesAtOwnSize() {
  const QRect sourceBefore = Image1_.Bounds();
  Image1_.FitToPicture();
  Image2_.FitToPicture();
  // Remembered for RepaintPanesNow: a source pane whose bounds changed during the run has to be
  // painted again at its close.
  if (Image1_.Bounds() != sourceBefore) sourceZoomedForRun_ = true;
}

void TForm1::RepaintPanesNow() {
  // The close of a run: the run drew only into the result, so the source pane needs a paint
  // only where its place, size or look moved (the zoom that went to 100 for the run and back,
  // the layout). Outside a run a caller may have changed the source's pixels, and both panes
  // paint.
  const bool sourceCurrent = panePaintsHeld_ && !sourceZoomedForRun_ && SourcePaneCurrent();
  // Cleared only after sourceCurrent has been worked out from them, and before the repaints, which
  // run at once: a refresh asked for meanwhile is no longer held back.
  panePaintsHeld_ = panePaintsWanted_ = sourceZoomedForRun_ = false;
  if (!sourceCurrent) PaintBox1_->repaint();
  PaintBox2_->repaint();
  if (resultPaints_) resultPaints_->PaintedNow();
}

// Holds do not nest: one release ends them. Releasing paints only if something asked for a paint
// during the hold; after RepaintPanesNow has cleared both flags, a release does nothing more.
void TForm1::HoldPanePaints(bool held) {
  if (held) {
    panePaintsHeld_ = true;
    return;
  }
  const bool wanted = panePaintsHeld_ && panePaintsWanted_;
  panePaintsHeld_ = panePaintsWanted_ = false;
  if (wanted) RepaintPanes();
}

void TForm1::SetEffectLabel(const QString& label) {
  effectLabel_ = label;
  Label4_->setText(effectLabel_ + QStringLiteral("   "));
}

// isHidden() tells whether a widget itself was hidden. isVisible() would also be false whenever
// the window around it is not shown, and a run in a hidden window would go unnoticed.
bool TForm1::RunDisplayShown() const { return !ProgressBar1_->isHidden() || !ActionMainMenuBar2_->isHidden(); }

QString TForm1::PercentText() const { return percentText_; }

// The bar lags behind ProgressShow because of the pacing, so waiting steps are flushed before its
// value is read.
int TForm1::ProgressPosition() const {
  if (progressPaints_) progressPaints_->Flush();
  return ProgressBar1_->value();
}

void TForm1::ResetStopMarker() {
  StopPercentEdit_->setText(QStringLiteral("100"));
  // The marker stands at 100 percent of the panel's width, less 10, but at most at width - 15. For
  // a panel 800 wide this gives 790, cut to 785, so the marker stays inside the panel.
  int left = Panel2_->width() * 100 / 100 - 10;
  if (left > Panel2_->width() - 15) left = Panel2_->width() - 15;
  StopCursor_->move(left, -2);
  StopCursor_->raise();
  StopPercentEdit_->move(StopCursor_->x() + 20, StopPercentEdit_->y());
}

// --- effect runs: the dispatcher's ---

void TForm1::Timer1Timer() { runs_->Timer1Timer(); }
void TForm1::Canceloperation1Click() { runs_->Canceloperation1Click(); }
void TForm1::Saveinprogress1Click() { runs_->Saveinprogress1Click(); }
void TForm1::PercentTimerTimer() {
  // The stop question is asked about the percentage the window shows.
  if (progressPaints_) progressPaints_->Flush();
  runs_->PercentTimerTimer();
}

// --- start-up, idle and close ---

void TForm1::AppIdle() {
  // The first idle call finishes the start-up, when the event loop is already running; the part
  // after this block runs on the later calls too.
  if (!startupDone_) {
    // Marked first: nothing, not even a failing step, may run this part a second time.
    startupDone_ = true;
    QScreen* monitor = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect bounds = monitor ? monitor->geometry() : QRect(0, 0, 1024, 768);
    // The default is 95 percent of the screen, centred: 1920 x 1080 gives 1824 x 1026 at 48, 27.
    // LoadIniFile takes these by reference and replaces what the file holds; a width of -1 comes
    // back for a maximised window.
    int W = bounds.width() * 95 / 100, H = bounds.height() * 95 / 100;
    int L = bounds.width() / 2 - W / 2, T = bounds.height() / 2 - H / 2;
    Guarded([&] { LoadIniFile(L, T, W, H); });
    // Has to stand between reading the settings and ApplySavedLanguage: earlier, the file's
    // language would not be known yet; later, the detected one would not be applied.
    if (LanguageName() == QLatin1String("void")) DetectSystemLanguage();
    ProcessMessages();
    Guarded([] { ApplySavedLanguage(); });
    if (skinNumber_ == 2) Slate1Click();
    if (skinNumber_ == 3) Obsidian1Click();
    PaintBox1_->update();
    PaintBox2_->update();
    // The window is almost transparent, 10 of 255, while it is sized, placed and filled, and
    // becomes opaque only when all that is done.
    SetOpacity(this, 10);
    // The size ends where it began, but both calls change it; a resize to the current size would
    // do nothing.
    resize(width() - 1, height());
    resize(width() + 1, height());
    RandSeed = static_cast<std::uint32_t>(QTime::currentTime().msec());
    checkForUpdates_ = false;
    SetOpacity(this, 10);
    if (W == -1) {
      // Maximising is left to the timer, whose handler switches it off again, so it happens once
      // and after this start-up step.
      MaxForm1Timer->SetEnabled(true);
    } else if (windowState() == Qt::WindowNoState) {
      resize(W, H);
      move(L, T);
    }
    if (!parameters_.isEmpty() && !parameters_.first().isEmpty()) Guarded([this] { LoadImageatStartup(); });
    if (Silent()) {
      AppMinimize();
    } else {
      show();
    }
    SetOpacity(this, 255);
    setWindowTitle(QStringLiteral("64bit ") + QString::fromLatin1(kResourceCaption));
  }
  // An idle, visible window counts as having no run: the flags of the last one are reset here,
  // including a batch cancel request that other commands have set.
  if (isVisible()) {
    if (Form2) Form2->CancelRequested = false;
    if (Form4) Form4->PreviewEffect = 0;
    Running = false;
    QuietRun = false;
    // The parameters window comes back once. While this window is inactive or the batch window is
    // open the flag stays set, and a later idle call shows it.
    if (isActiveWindow() && !(Form2 && Form2->isVisible()) && ShowParamsAgain) {
      if (Form4) Form4->Show();
      ShowParamsAgain = false;
    }
  }
  // Outside retouching the mask is not kept, which gives its memory back.
  if (!RetouchMode && ManualBrushMask.Allocated()) ManualBrushMask.Release();
  const QPoint cursor = QCursor::pos();
  // The pointer's place is checked at each idle call, so the highlight goes even if the toolbar
  // was left without an event.
  if (!QRect(Panel1_->mapToGlobal(QPoint(0, 0)), Panel1_->size()).contains(cursor) && highlight_->isVisible())
    HideIconHighlight();
  // Near means lower than 100 pixels above the status panel: with the panel at 640, the stop
  // marker shows from 541 down.
  const bool nearStatus = client_->mapFromGlobal(cursor).y() > Panel2_->y() - 100;
  // True exactly when the marker's present state differs from the wanted one, so the widgets are
  // not switched at every idle call.
  if (StopCursor_->isHidden() == nearStatus) {
    StopCursor_->setVisible(nearStatus);
    StopPercentEdit_->setVisible(nearStatus);
  }
}

void TForm1::MaxForm1TimerTimer() {
  MaxForm1Timer->SetEnabled(false);
  showMaximized();
}

void TForm1::AppMinimize() {
  // Silent mode: minimised and kept off the task bar.
  setWindowFlag(Qt::Tool, true);
  showMinimized();
}

void TForm1::WriteStatusLine(const QString& name) {
  Label1_->setText(QStringLiteral("%1 - %2x%3 - %4 dpi").arg(name).arg(SourceWidth()).arg(SourceHeight()).arg(Dpi()));
}

void TForm1::SetStatusText(const QString& text) { Label1_->setText(text); }

// Only the first parameter counts. An address is downloaded, a picture is loaded and an .lnp file
// goes to the parameters window as a preset list; the suffix is lowered first, so PHOTO.JPG loads
// like photo.jpg. Other extensions are passed over without a message.
void TForm1::LoadImageatStartup() {
  if (parameters_.isEmpty() || parameters_.first().isEmpty()) return;
  const QString p = parameters_.first();
  if (p.left(7).toLower() == QLatin1String("http://")) {
    LoadDownloadedImage(p);
    return;
  }
  const QString suffix = QFileInfo(p).suffix().toLower();
  const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
  if (extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg")) {
    LoadImageFile(p);
  } else if (extension == QLatin1String(".lnp")) {
    if (QFileInfo::exists(p)) {
      presetListFile_ = p;
      if (Form4) Form4->ReadPresetList(p);
    } else
      ShowMessage(QStringLiteral("File not found"));
  } else if (extension == QLatin1String(".bmp") || extension == QLatin1String(".png")) {
    LoadImageFile(p);
  }
}

// L, T, W and H carry the defaults in and the window's place out. The number of lines read decides
// what is taken over: the position needs 5, the width 6 and the height 7, so a shorter file leaves
// the remaining defaults alone.
void TForm1::LoadIniFile(int& L, int& T, int& W, int& H) {
  SettingsValues v;
  v.Left = L;
  v.Top = T;
  v.Width = W;
  v.Height = H;
  // Lines the file does not hold keep what the windows were built with.
  if (Form5) Form5->SettingsDefaults(v);
  if (Form9) Form9->SettingsDefaults(v);
  int read = 0;
  QFile file(SettingsFilePath());
  // If the file is missing or cannot be opened, read stays 0 and the defaults pass through the
  // steps below.
  if (file.exists() && file.open(QIODevice::ReadOnly)) {
    // A settings file is small; anything larger is not ours and is not read.
    if (file.size() <= 1 << 20) read = ReadSettingsLines(SplitSettingsText(file.readAll()), v);
  }
  skinNumber_ = v.SkinNumber;
  if (read >= 5) {
    L = v.Left;
    T = v.Top;
  }
  if (read >= 6) {
    // A saved width of -1 stands for a maximised window, as WriteIniFile writes it; AppIdle tests
    // W for the same mark.
    if (v.Width == -1) {
      W = H = -1;
    } else {
      W = v.Width;
      resize(W, height());
    }
  }
  if (read >= 7) {
    if (v.Height != -1) {
      H = v.Height;
      resize(width(), H);
      move(L, T);
    }
    // Fitted to the desktop: a monitor that is gone must not keep the window out of sight.
    const QRect desktop = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->virtualGeometry()
                                                           : QRect(0, 0, 1024, 768);
    // A window that sticks out is moved to the left edge and given the full width: at x 1500 and
    // 800 wide on a desktop of 1920 it reaches 2300, so it ends at 0 with a width of 1920. The
    // height is treated likewise below.
    if (x() + width() > desktop.width()) {
      move(0, y());
      resize(desktop.width(), height());
    }
    if (y() + height() > desktop.height()) {
      move(x(), 0);
      resize(width(), desktop.height());
    }
    // The fitted place is read back from the window, except when maximised: that would overwrite
    // the -1 AppIdle looks for.
    if (W != -1) {
      L = x();
      T = y();
      W = width();
      H = height();
    }
  }
  SetLanguageName(v.Language);
  SetOpenDir(v.OpenDir);
  SetBrushDir(v.BrushDir);
  SetFrameStyle(v.FrameStyle);
  if (Form5) Form5->LoadSettings(v, read);
  if (Form4) {
    Form4->FrameFillColor = read >= 21 ? v.Shape1Color : clBlack;
    Form4->FrameLineColor = read >= 22 ? v.Shape2Color : clWhite;
    Form4->SetTextureNumber(v.TextureNumber);
    Form4->SetTextureStrength(v.TextureStrength);
  }
  if (Form9) Form9->LoadSettings(v, read);
  checkForUpdates_ = v.CheckForUpdates;
  if (Form16) Form16->ShowPreview = v.ShowPreview;
  saveParametersInFilename_ = v.SaveParametersInFilename;
  WriteStatusLine(ImageName());
}

// Gathers the values from the windows and writes them in one go. A window that does not exist
// leaves its values as SettingsValues sets them up.
void TForm1::WriteIniFile() {
  SettingsValues v;
  v.SkinNumber = Carbon1_->isChecked() ? 1 : (Slate1_->isChecked() ? 2 : 3);
  if (isMaximized()) {
    v.Left = v.Top = 0;
    v.Width = v.Height = -1;
  } else {
    v.Left = x();
    v.Top = y();
    v.Width = width();
    v.Height = height();
  }
  v.Language = LanguageName();
  v.OpenDir = OpenDir();
  v.BrushDir = BrushDir();
  if (Form5) Form5->SaveSettings(v);
  if (Form4) {
    v.AddFrame = Form4->CheckBox1->isChecked();
    v.TextureNumber = Form4->TextureNumber();
    v.TextureStrength = Form4->TextureStrength();
  }
  if (Form9) Form9->SaveSettings(v);
  v.CheckForUpdates = checkForUpdates_;
  v.ShowPreview = Form16 ? Form16->ShowPreview : true;
  v.SaveParametersInFilename = saveParametersInFilename_;
  WriteSettingsFile(SettingsFilePath(), SettingsLines(v));
}

// The batch is told to stop first, then the settings are written while the windows that supply
// them are still open. Ending the application comes last.
void TForm1::FormClose() {
  if (Form9) Form9->FormActivate();
  if (Form5) Form5->FormActivate();
  if (Form2) Form2->CancelRequested = true;
  // A batch under way writes nothing for the file it was drawing.
  if (Form2 && Form2->Converting) Form2->StopConversion();
  try {
    WriteIniFile();
  } catch (...) {
    // An error while writing is not reported; the file from before stays.
  }
  if (Form9) Form9->close();
  if (Form5) Form5->close();
  if (Form3) Form3->close();
  TerminateApplication();
}

void TForm1::FormDestroy() {
  ReleaseScreenCursor(ScreenCursor::Hand);
  ReleaseScreenCursor(ScreenCursor::RetouchBrush);
}

// The closing work runs once, even if ending the application sends another close event here. The
// event is accepted either way, so a failure in FormClose does not keep the window open.
void TForm1::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    closing_ = true;
    Guarded([this] { FormClose(); });
  }
  event->accept();
}

// --- commands ---

void TForm1::Quit1Click() { close(); }

// The minimised state is lifted even during a run; the rest waits until none is under way. The
// add-text window is closed first, and an open batch window keeps the parameters window from
// appearing.
void TForm1::Sketchit1Click() {
  if (Form4) Form4->SetKeepMinimized(false);
  if (Running) return;
  if (Form9 && Form9->isVisible()) Form9->close();
  if (Form2 && Form2->isVisible()) return;
  ShowParamsAgain = false;
  if (!Form4) return;
  Form4->Show();
  Form4->repaint();
}

// The parameters window is opened first and the script window raised after it, so that the script
// ends up in front.
void TForm1::Script1Click() {
  if (Running) return;
  Sketchit1Click();
  if (Form14) {
    Form14->show();
    Form14->raise();
  }
}

void TForm1::Batchprocessing1Click() {
  if (Running) return;
  if (Form4 && Form4->isVisible()) Form4->close();
  if (Form2) {
    Form2->show();
    Form2->raise();
  }
}

void TForm1::Redimensionnerlimagesource1Click() {
  if (Running) return;
  // The request is set before the waiting events are handled, so that batch work can see it before
  // the modal window opens.
  if (Form2) Form2->CancelRequested = true;
  ProcessMessages();
  if (Form10) Form10->exec();
}

void TForm1::ModifySourceImage1Click() {
  if (Running || !Form11) return;
  Form11->show();
  Form11->raise();
}

void TForm1::Ajoutdetexte1Click() {
  if (Running || !Form9) return;
  Form9->show();
  Form9->raise();
}

void TForm1::Aideenligne1Click() {
  if (Running) return;
  if (MessageBox({LangMsgOnlineHelp, QString(), MsgButtons::OkCancel, MsgIcon::Question, true}) == MsgResult::Ok)
    OpenWebPage(QString::fromLatin1(kOnlineHelpPage));
}

void TForm1::CheckforupdateClick() {
  if (Running) return;
  Check4Update();
}

void TForm1::Check4Update() {
  // The request lets events through while it waits; a second command meanwhile is ignored.
  static bool checking = false;
  if (checking) return;
  checking = true;
  const VersionFetch fetch = FetchVersionText(UpdateCheckAddress(), kUpdateCheckTimeoutMs);
  checking = false;
  QString version;
  const UpdateVerdict verdict =
      fetch.ok ? JudgeVersionText(fetch.body, QString::fromLatin1(kProgramVersion), &version)
               : UpdateVerdict::NotChecked;
  switch (verdict) {
    case UpdateVerdict::UpToDate:
      ShowMessage(LangMsgUpToDate);
      break;
    case UpdateVerdict::Different:
      if (MessageBox({LangMsgDownloadVersion + QStringLiteral(" ") + version + QStringLiteral(" ?"), QString(),
                      MsgButtons::OkCancel, MsgIcon::Question, true}) == MsgResult::Ok)
        OpenWebPage(DownloadPage());
      break;
    case UpdateVerdict::NotChecked:
      ShowMessage(UpdateCheckFailedMessage(LanguageName()));
      break;
  }
}

void TForm1::Remerciements1Click() {
  if (Running || !Form12) return;
  Form12->exec();
}

void TForm1::About2Click() {
  if (Running || !Form3) return;
  Form3->exec();
}

void TForm1::Unpetitcaf1Click() {
  if (Running || !Form8) return;
  Form8->exec();
}

void TForm1::PayPal() {
  if (Running || !Form8) return;
  Form8->exec();
  Form8->raise();
}

// Only Slate is light; Charcoal, Obsidian and the time before the menus exist count as dark.
bool TForm1::DarkStyle() const { return !(Slate1_ && Slate1_->isChecked()); }

void TForm1::Carbon1Click() { ApplyStyleCommand(1, Carbon1_); }
void TForm1::Slate1Click() { ApplyStyleCommand(2, Slate1_); }
void TForm1::Obsidian1Click() { ApplyStyleCommand(3, Obsidian1_); }

// The style number is 1, 2 or 3 and is cast straight to VisualStyle, so the enumerators must keep
// these values. Form4 is hidden for the change and not shown again here.
void TForm1::ApplyStyleCommand(int style, QAction* item) {
  if (Form16) Form16->close();
  if (Form4) Form4->hide();
  skinNumber_ = style;
  ApplyVisualStyle(static_cast<VisualStyle>(style));
  if (Form4) {
    Form4->Image5->setVisible(style == 1);
    Form4->Image3->setVisible(style == 2);
    Form4->Image9->setVisible(style == 3);
  }
  // The reflections come in pairs: 1 and 2 belong to style 1, 3 and 4 to style 2, 5 and 6 to style
  // 3, since (i + 1) / 2 is rounded down.
  for (int i = 1; i <= 6; ++i)
    if (Reflection_[i]) Reflection_[i]->setVisible((i + 1) / 2 == style);
  if (style != 1) ProcessMessages();
  item->setChecked(true);
  // The second set of style actions mirrors the choice; i + 1 is the style number of each.
  QAction* const actions[3] = {Carbon2_, Slate2_, Obsidian2_};
  for (int i = 0; i < 3; ++i) actions[i]->setChecked(i + 1 == style);
  ApplyStyleColours();
  AcceptShellDrops();
  for (QWidget* window : StyleTopWindows(style)) SetStayOnTop(window, true);
}

void TForm1::AcceptShellDrops() {
  ScrollBox1_->setAcceptDrops(true);
  if (Form2 && Form2->ListBox1) Form2->ListBox1->setAcceptDrops(true);
}

// Windows not yet created are skipped, so the caller can use each pointer as it is.
std::vector<QWidget*> TForm1::StyleTopWindows(int style) {
  std::vector<QWidget*> windows;
  for (QWidget* w : std::initializer_list<QWidget*>{Form2, Form5, Form6, Form8, Form9, Form10, Form11, Form12, Form13})
    if (w) windows.push_back(w);
  // The script window is kept on top by the charcoal look only.
  if (style == 1 && Form14) windows.push_back(Form14);
  return windows;
}

void TForm1::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // A palette change can arrive before the client area is built, hence the test.
  if (event->type() == QEvent::PaletteChange && client_) client_->update();
}

}  // namespace limnara
