#pragma once
// The main window: source and result side by side with a movable split, one zoom for both,
// panning with inertia, the toolbar, the status panel with the progress display and the
// stop-at-percentage marker; its first idle is the real start-up, its close writes the
// settings file. It is also what the effect routines see as the main window.
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/history_snapshot.h"
#include "drawing/main_window_host.h"
#include "drawing/start_pictures.h"
#include "gfx/bitmap.h"
#include "platform/timer.h"
#include "platform/trackbar.h"

class QAction;
class QEvent;
class QMenu;
class QUrl;

namespace limnara {

class LanguageTable;

class BusyAnimation;
class PicturePane;
class RunDispatcher;
class RepaintPacer;
class ToolbarPanel;
class StatusPanel;
class Splitter;
class HighlightPicture;
class StopMarker;
struct SettingsValues;

// A picture inside a pane: its place and displayed size in the pane, and its bitmap.
struct TImage {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Visible = true;
  bool Stretch = false;
  Bitmap Picture;
  // A routine's picture in progress shown in place of Picture's pixels (its top-left part, of
  // Picture's size), or null.
  const Bitmap* Working = nullptr;
  // Whether `working` can be shown in place of Picture's pixels: another picture of its format,
  // at least its size.
  bool CanShowInPlace(const Bitmap& working) const {
    return &working != &Picture && working.Format() == Picture.Format() && working.Width() >= Picture.Width() &&
           working.Height() >= Picture.Height();
  }
  // What the pane shows: Picture's place and size, these pixels.
  const Bitmap& Shown() const { return Working && CanShowInPlace(*Working) ? *Working : Picture; }
  QString Hint;
  bool ShowHint = true;
  // The cross instead of the hand over the picture (crop mode, the retouch brush).
  bool CrossCursor = false;

  QRect Bounds() const { return QRect(Left, Top, Width, Height); }
  // Automatic size without stretching: the displayed size is the picture's own.
  void FitToPicture() {
    Stretch = false;
    Width = Picture.Width();
    Height = Picture.Height();
  }
  // At natural size the displayed size follows the picture, also when a run changes it.
  void FollowPicture() {
    if (Stretch) return;
    Width = Picture.Width();
    Height = Picture.Height();
  }
};

class TForm1 : public QMainWindow, public MainWindowHost {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // --- what the effect routines see ---
  Bitmap& Image1() override { return Image1_.Picture; }
  Bitmap& Image2() override { return Image2_.Picture; }
  int Image1Width() override { return Image1_.Width; }
  int Image1Height() override { return Image1_.Height; }
  void RefreshImage2() override;
  bool PartialResultDue() const override;
  void ShowWorking(const Bitmap& working) override;
  void EndWorkingDisplay() override;
  void SetImage2Visible(bool visible) override;
  Bitmap& Image3() override { return Image3_; }
  Bitmap& Image4() override { return Image4_; }
  Bitmap& WatercolorTexture() override { return Watercolor_Texture; }
  Bitmap& ImpastoTexture() override { return impasto_texture; }
  Bitmap& PencilImage() override { return PencilImage_; }
  Bitmap& BrushImage() override { return BrushImage_; }
  void ProgressBegin() override;
  void ProgressEnd() override;
  void ProgressShow(int position) override;
  int ShownPercent() const override;
  int StopPercent() const override;
  void PercentTimerTimer() override;
  void SetCaption(const std::string& text) override;
  void ClearSVGMemo() override { SVGMemo.clear(); }
  void AddSVGMemoLine(const std::string& line) override { SVGMemo << QString::fromStdString(line); }
  void CenterImages() override;
  int Zoom() const override { return TrackBar3_->Position(); }
  void SetZoom(int zoom) override { TrackBar3_->SetPosition(zoom); }
  void Finalize() override;

  // --- what the drawing and tool windows see ---
  QWidget* Window() override { return this; }
  bool Silent() const override { return !parameters_.isEmpty() && parameters_.first() == QLatin1String("-silent"); }
  VisualStyle Style() const override;
  void SetStyle(VisualStyle style) override;
  void FocusToolbar() override;
  void ShowPicturesAtOwnSize() override;
  void ResultFollowsPicture() override { Image2_.FollowPicture(); }
  void RepaintPanesNow() override;
  void HoldPanePaints(bool held) override;
  void SetEffectLabel(const QString& label) override;
  bool RunDisplayShown() const override;
  void AbandonStroke() override;
  QString PercentText() const override;
  int ProgressPosition() const override;
  void ResetStopMarker() override;
  QAction* CancelCommand() const override { return Canceloperation1; }
  QAction* SaveInProgressCommand() const override { return Saveinprogress1_; }
  QAction* PrintCommand() const override { return Imprimer1_; }
  void FitImagesToPictures() override;
  void EscapeKey() override { FormKeyDown(Qt::Key_Escape, Qt::NoModifier); }
  void SetRotateShortcuts(bool on) override;
  void ShowBusyAnimation(bool shown) override;
  void ShowResultCover(bool shown) override;

  // --- the pictures and the panes ---
  // The source's and the result's image controls: each picture's place and displayed size in
  // its pane, and its bitmap.
  TImage& SourceImage() { return Image1_; }
  TImage& ResultImage() { return Image2_; }
  QWidget* ScrollBox1() const { return ScrollBox1_; }
  QWidget* ScrollBox2() const { return ScrollBox2_; }
  PicturePane* PaintBox1() const { return PaintBox1_; }
  PicturePane* PaintBox2() const { return PaintBox2_; }
  Splitter* ResizeImage() const { return ResizeImage_; }
  ToolbarPanel* Panel1() const { return Panel1_; }
  StatusPanel* Panel2() const { return Panel2_; }
  // The toolbar's icons (icon[1] .. icon[17]), the gloss over it, a left and a right picture
  // per look (Reflection[1] .. [6]), the greyed undo and redo icons, the highlight under the
  // mouse and the hidden edit of the look's number.
  const std::array<QLabel*, 18>& icon() const { return icon_; }
  const std::array<QLabel*, 7>& Reflection() const { return Reflection_; }
  QLabel* icon5off() const { return icon5off_; }
  QLabel* icon6off() const { return icon6off_; }
  HighlightPicture* highlight() const { return highlight_; }
  QLineEdit* SkinEdit1() const { return SkinEdit1_; }
  TTrackBar* TrackBar3() const { return TrackBar3_; }  // the zoom, never shown
  QLabel* Label1() const { return Label1_; }           // status line
  QLabel* Label3() const { return Label3_; }           // percentage
  QLabel* Label4() const { return Label4_; }           // effect label
  QProgressBar* ProgressBar1() const { return ProgressBar1_; }
  StopMarker* StopCursor() const { return StopCursor_; }
  QLabel* StopPercentEdit() const { return StopPercentEdit_; }
  // Over the result picture: the busy animation, centred, and the still cover as large as it.
  BusyAnimation* Image6() const { return Image6_; }
  QLabel* Image7() const { return Image7_; }
  // The frame around the panes.
  const QRect& Shape2() const { return Shape2_; }
  // The visible menu bar and the running menu's.
  QMenuBar* ActionMainMenuBar1() const { return ActionMainMenuBar1_; }
  QMenuBar* ActionMainMenuBar2() const { return ActionMainMenuBar2_; }

  // --- timers ---
  TTimer* Timer1() const { return Timer1_; }  // the run timer, the run dispatcher's
  TTimer* Timer2() const { return Timer2_; }  // end of the full-screen view
  TTimer* Timer3() const { return Timer3_; }  // continuous zoom
  TTimer* AccelTimer() const { return AccelTimer_; }

  // --- state (Running, QuietRun, RetouchMode, the averages, ResultWidth, ResultHeight and
  // ShowParamsAgain are the routines' view of it) ---
  // The effect's label in the status panel: the effect drawn last, or the history step's.
  const QString& EffectLabel() const { return effectLabel_; }
  // The look chosen last (1 Carbon, 2 Slate, 3 Obsidian) and the settings' two switches: the
  // save dialog proposes names that carry the effect and its sliders; the update check runs
  // at the start.
  int SkinNumber() const { return skinNumber_; }
  bool SaveParametersInFilename() const { return saveParametersInFilename_; }
  void SetSaveParametersInFilename(bool on) { saveParametersInFilename_ = on; }
  bool CheckForUpdates() const { return checkForUpdates_; }
  // The desktop takes the launcher's progress signal.
  bool TaskbarAvailable() const { return taskbarAvailable_; }
  // The first part of the idle work has run (it runs once per run of the program).
  bool StartupDone() const { return startupDone_; }
  // The program's command line, without the program itself.
  const QStringList& Parameters() const { return parameters_; }
  void SetParameters(const QStringList& parameters) { parameters_ = parameters; }
  // The preset list named on the command line, kept for the drawing-parameters window.
  const QString& PresetListFile() const { return presetListFile_; }
  // The pan's last speed across; the continuous zoom's direction and step, and whether its key
  // is held; the result pane's hint still to be shown.
  int PanVelocityX() const { return panVelocityX_; }
  int ZoomDirection() const { return zoomDirection_; }
  int ZoomAcceleration() const { return zoomAcceleration_; }
  bool ZoomKeyHeld() const { return zoomKeyHeld_; }
  bool ShowResultHint() const { return showResultHint_; }
  // A crop drag holds its copies of the picture, from the press to the release.
  bool HoldsCropCopies() const { return cropOriginal_ || cropShaded_; }
  // The gestures: crop mode and its drag, the pan, the drag of the placed text; the full-screen
  // view is up; the split's offset from the middle.
  bool CropMode() const { return cropMode_; }
  bool CropDragging() const { return cropDragging_; }
  bool Panning() const { return panning_; }
  void SetPanning(bool on) { panning_ = on; }
  bool TextDragging() const { return textDragging_; }
  // Crop mode off, and no crop drag, pan or text drag under way.
  void EndGestures() { cropMode_ = cropDragging_ = panning_ = textDragging_ = false; }
  bool FullScreenShown() const { return fullScreenShown_; }
  void SetFullScreenShown(bool shown) { fullScreenShown_ = shown; }
  int SplitOffset() const { return splitOffset_; }
  void SetSplitOffset(int offset) { splitOffset_ = offset; }
  // The command line handed to the main window when the main block creates it.
  static QStringList& PendingParameters();

  // --- start-up, idle and close ---
  void AppIdle();
  void LoadIniFile(int& L, int& T, int& W, int& H);
  void WriteIniFile();
  void LoadImageatStartup();
  void LoadImageFile(const QString& fileName);
  void WriteStatusLine(const QString& name) override;
  void MaxForm1TimerTimer();
  void AppMinimize();
  void FormClose();
  void FormDestroy();

  // --- commands ---
  void Quit1Click();
  void Sketchit1Click() override;
  void Script1Click();
  void Batchprocessing1Click();
  void Redimensionnerlimagesource1Click();
  void ModifySourceImage1Click();
  void Ajoutdetexte1Click();
  void Aideenligne1Click();
  void Remerciements1Click();
  void About2Click();
  void Unpetitcaf1Click();
  void PayPal();
  void Carbon1Click();
  void Slate1Click();
  void Obsidian1Click();
  // Writes the window's texts from a language table: its step of the language pass.
  void ApplyLanguageTable(const LanguageTable& table);
  // The 24 language commands, in the order of LanguageNames(); they tick one another off.
  const std::array<QAction*, 24>& LanguageActions() const { return LanguageActions_; }
  QMenu* Changelangage1() const { return Changelangage1_; }
  // The windows a style command keeps on top of other windows.
  static std::vector<QWidget*> StyleTopWindows(int style);
  // The source pane and the batch window's list take files dropped from the shell (after the
  // start and after every change of look).
  void AcceptShellDrops();
  void CheckforupdateClick();
  void Check4Update();
  // The style commands of the window's own menu and the same three in the visible menu's
  // Appearance submenu.
  QAction* Carbon1() const { return Carbon1_; }
  QAction* Slate1() const { return Slate1_; }
  QAction* Obsidian1() const { return Obsidian1_; }
  QAction* Carbon2() const { return Carbon2_; }
  QAction* Slate2() const { return Slate2_; }
  QAction* Obsidian2() const { return Obsidian2_; }
  QAction* Imprimer1() const { return Imprimer1_; }
  QAction* Annuler1() const { return Annuler1_; }
  // The undo and redo keys, which work also while the menu items are greyed.
  QAction* Cancel1() const { return Cancel1_; }
  QAction* Retablir1() const { return Retablir1_; }
  bool DarkStyle() const;

  // --- view: layout, zoom, pan, keys ---
  void FormResize();
  void FormConstrainedResize();
  void FormPaint(QPainter& painter);
  void BoundImages();
  void writezoomvalue();
  void TrackBar3Change();
  void Timer3Timer();
  void AccelTimerTimer();
  void Timer2Timer();
  void StartContinuousZoom(int direction, int interval);
  void EndContinuousZoom();
  void FitZoomToPane();
  void FormMouseWheel(int delta);
  void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void FormKeyUp(int key, Qt::KeyboardModifiers modifiers);
  void Label2Click();
  bool SkinEdit1KeyPress(int key);
  void ShowIconHighlight(QLabel* iconLabel);
  void HideIconHighlight();
  int IconIndexAt(int clientX) const;
  void highlightMouseDown(int clientX, Qt::MouseButton button);
  void highlightMouseUp(int clientX, Qt::MouseButton button);
  void ResizeImageMouseMove(int x, bool leftHeld);
  void ResizeImageMouseUp(int x);
  void ResizeImageDblClick();
  void StopCursorMouseDown();
  void StopCursorMouseMove(int panelX);
  void StopCursorMouseUp();
  void PaneMouseEnter();
  // The source pane's press and release (panning and the crop); the drag serves both panes.
  void ImageMouseDown(Qt::MouseButton button, QPoint screenPos);
  void ImageMouseMove(QPoint screenPos);
  void ImageMouseUp(QPoint screenPos = QPoint());
  // The result pane's own press, drag and release (pane point `at` within the picture).
  void Image2MouseDown(Qt::MouseButton button, QPoint at, QPoint screenPos);
  void Image2MouseMove(Qt::MouseButtons buttons, QPoint at, QPoint screenPos);
  void Image2MouseUp(Qt::MouseButton button, QPoint at, QPoint screenPos);
  QMenu* PopupActionBar2() const { return PopupActionBar2_; }  // the result pane's menu: save, copy, swap
  // The cursor over the result picture outside crop mode.
  const QCursor& Image2Cursor() const { return image2Cursor_; }
  void SetResultCursor(ScreenCursor which) override;
  // The result as it was at the stroke's press, without the dabs' tint.
  const Bitmap& StrokeBefore() const { return strokeBefore_; }
  void Image1DblClick();
  void Image2DblClick();
  void ShowFullScreen(const TImage& image);
  void RepaintPanes();
  // The client area of the window, where the layout happens.
  QWidget* Client() const { return client_; }
  int ClientWidth() const;
  int ClientHeight() const;

  // --- pictures in and out ---
  QMenu* PopupActionBar1() const { return PopupActionBar1_; }  // the source pane's menu: open, paste
  void Openpicture1Click();
  bool ScrollBox1WindowProc(QEvent* event);
  void LoadDroppedFile(const QList<QUrl>& files);
  Bitmap DownloadImage(const QString& address);
  void LoadDownloadedImage(const QString& address);
  void Colleruneimagedepuislepressepapier1Click();
  void Copierledessindanslepressepapier1Click();
  void Savepicture1Click();
  void EnregistrerenfonddcranWindows1Click();
  void Imprimer1Click();
  void InstallPictureInput();
  // The window's fixed limits: a download's time and size; what the history's snapshots may
  // hold together, a new step dropping the oldest ones until they fit (a quarter of the
  // machine's memory); and whether the commands' fixed pauses are left out. Tests lower them
  // here and put them back.
  struct Limits {
    int DownloadTimeoutMs = 30000;
    std::int64_t DownloadSizeLimit = std::int64_t{200} << 20;
    std::int64_t HistoryMemoryLimit = 0;
    bool QuickPauses = false;
  };
  static Limits& LimitsForTests() { return limits_; }

  // --- undo and redo ---
  // The history: the kind of each step from 1 to HistoryCount (1 the source, 2 the result,
  // then 0), the snapshots of each side (JPEG in memory) with the picture name or effect label
  // of each, and the index of the snapshot each side shows.
  int HistoryCount() const { return historyCount_; }
  const std::array<int, 512>& HistoryKinds() const { return historyKinds_; }
  int SourceTop() const { return sourceTop_; }
  int ResultTop() const { return resultTop_; }
  const std::vector<HistorySnapshot>& SourceHistory() const { return sourceHistory_; }
  const std::vector<HistorySnapshot>& ResultHistory() const { return resultHistory_; }
  const QStringList& SourceNameHistory() const { return sourceNameHistory_; }
  const QStringList& ResultLabelHistory() const { return resultLabelHistory_; }
  // The history emptied, without a step; the window starts it with its first pictures.
  void ForgetHistory();
  void SaveToHistory(int kind) override;
  void CleanHistory();
  std::int64_t HistoryHeldBytes() const;
  void undo();
  void redo();
  void PutBackSnapshot(bool source, Bitmap picture, const QString& label);
  void Annuler1Click();
  void Rtablir1Click();
  void SetUndoAvailable(bool available);
  void SetRedoAvailable(bool available);

  // --- source-picture commands ---
  void Invert1Execute();
  void NegativeImages() override;
  void Rotateleft1Click() override;
  void Rotateright1Click() override;
  void CropStart();
  void CropMouseDown(TImage& image, QPoint screenPos);
  void CropMouseMove(QPoint screenPos);
  void CropMouseUp(QPoint screenPos);
  void Automaticcontrast1Click();
  void Swap1Click();
  void swapimages() override;
  void resizesource(int Width, int Height) override;
  void SetStatusText(const QString& text) override;

  // --- effect runs (the run dispatcher's work) ---
  void Timer1Timer();
  // The running menu's commands: stop the run (asking first), save what is drawn so far.
  void Canceloperation1Click();
  void Saveinprogress1Click();
  QAction* Saveinprogress1() const { return Saveinprogress1_; }
  RunDispatcher& Dispatcher() { return *runs_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The pictures, the panes, the busy display and the frames around the toolbar, the panes and
  // the status panel.
  TImage Image1_;  // source
  TImage Image2_;  // result
  QWidget* ScrollBox1_ = nullptr;
  QWidget* ScrollBox2_ = nullptr;
  PicturePane* PaintBox1_ = nullptr;
  PicturePane* PaintBox2_ = nullptr;
  Splitter* ResizeImage_ = nullptr;
  ToolbarPanel* Panel1_ = nullptr;
  StatusPanel* Panel2_ = nullptr;
  BusyAnimation* Image6_ = nullptr;
  QLabel* Image7_ = nullptr;
  QRect Shape1, Shape2_, Shape3, Shape4;
  // The toolbar, the status panel, the menu bars and the timers.
  std::array<QLabel*, 18> icon_{};
  std::array<QLabel*, 7> Reflection_{};
  QLabel* icon5off_ = nullptr;
  QLabel* icon6off_ = nullptr;
  HighlightPicture* highlight_ = nullptr;
  QLineEdit* SkinEdit1_ = nullptr;
  TTrackBar* TrackBar3_ = nullptr;
  QLabel* Label1_ = nullptr;
  QLabel* Label3_ = nullptr;
  QLabel* Label4_ = nullptr;
  QProgressBar* ProgressBar1_ = nullptr;
  StopMarker* StopCursor_ = nullptr;
  QLabel* StopPercentEdit_ = nullptr;
  QMenuBar* ActionMainMenuBar1_ = nullptr;
  QMenuBar* ActionMainMenuBar2_ = nullptr;
  TTimer* Timer1_ = nullptr;
  TTimer* Timer2_ = nullptr;
  TTimer* Timer3_ = nullptr;
  TTimer* AccelTimer_ = nullptr;
  // The menus and commands behind the accessors above.
  std::array<QAction*, 24> LanguageActions_{};
  QMenu* Changelangage1_ = nullptr;
  QAction* Carbon1_ = nullptr;
  QAction* Slate1_ = nullptr;
  QAction* Obsidian1_ = nullptr;
  QAction* Carbon2_ = nullptr;
  QAction* Slate2_ = nullptr;
  QAction* Obsidian2_ = nullptr;
  QAction* Imprimer1_ = nullptr;
  QAction* Annuler1_ = nullptr;
  QAction* Cancel1_ = nullptr;
  QAction* Retablir1_ = nullptr;
  QMenu* PopupActionBar1_ = nullptr;
  QMenu* PopupActionBar2_ = nullptr;
  QAction* Saveinprogress1_ = nullptr;

  static Limits limits_;
  // The commands' fixed pauses, so that the clipboard and the windows settle.
  static void Pause(int ms);

  // What the readers above give.
  bool cropDragging_ = false, cropMode_ = false;
  bool panning_ = false;
  bool textDragging_ = false;
  bool fullScreenShown_ = false;
  int splitOffset_ = 0;
  bool stopCursorDragging_ = false;
  int panVelocityX_ = 0, panVelocityY_ = 0;
  int zoomDirection_ = -1;
  int zoomAcceleration_ = 1;
  bool zoomKeyHeld_ = false;
  bool showResultHint_ = true;
  std::unique_ptr<Bitmap> cropOriginal_, cropShaded_;
  QCursor image2Cursor_;
  Bitmap strokeBefore_;
  std::array<int, 512> historyKinds_{};
  int historyCount_ = 2;
  int sourceTop_ = 0, resultTop_ = 0;
  std::vector<HistorySnapshot> sourceHistory_, resultHistory_;
  QStringList sourceNameHistory_, resultLabelHistory_;
  QString effectLabel_;
  int skinNumber_ = 0;
  bool saveParametersInFilename_ = false;
  bool checkForUpdates_ = false;
  bool taskbarAvailable_ = false;
  bool startupDone_ = false;
  QStringList parameters_;
  QString presetListFile_;
  // The routines' hidden pictures, the SVG lines a routine writes, the zoom label, the timer of
  // the start-up's maximising, the last mouse point and the crop's corner, and the commands
  // nothing outside the window reaches.
  Bitmap Image3_, Image4_, PencilImage_, BrushImage_, Watercolor_Texture, impasto_texture;
  QStringList SVGMemo;
  QLabel* Label2 = nullptr;
  TTimer* MaxForm1Timer = nullptr;
  int MouseX = 0, MouseY = 0;
  int CropX = 0, CropY = 0;
  QMenu* Changewindowstyle1 = nullptr;
  QAction* Check4update1 = nullptr;
  QAction* Rtablir1 = nullptr;
  QAction* Canceloperation1 = nullptr;
  QAction* Rotateleft1 = nullptr;
  QAction* Rotateright1 = nullptr;

  // One style command: the look, the style pictures, the check mark and the windows on top.
  void ApplyStyleCommand(int style, QAction* item);
  void BuildWidgets();
  void BuildMenus();
  void BuildToolbar();
  void LoadHiddenPictures();
  void ApplyStyleColours();
  // The busy animation and the cover where the result picture lies.
  void PlaceBusyPictures();
  void Apply(const SettingsValues& values, int& L, int& T, int& W, int& H, int linesRead);

  // The two halves of loading a file or a download as the new source.
  void PrepareForNewSource();
  void InstallNewSource(Bitmap picture, const QString& statusName);
  void TurnQuarter(int angle);
  int ZoomDivisor() const;
  bool OnPlacedText(QPoint picturePoint) const;
  void EdgeScroll(QPoint screenPos, int margin, int step);
  void ShowResultPaneMenu(QPoint screenPos);
  // The result pane's pop-up menu, made on first use.
  QMenu* ResultPaneMenu();
  bool StrokeMatchesResult() const;
  void ManualDab(QPoint picturePoint);
  void RenderStroke(QPoint picturePoint);
  void EndStroke();
  void RefreshSizesFromPictures();
  void ResetPreviewAfterHistoryStep();
  // During a run through "Draw!", which only reads the source: whether the source pane's last
  // paint still shows what a paint now would.
  bool SourcePaneCurrent() const;

  std::unique_ptr<RunDispatcher> runs_;
  // The result pane's repaints while a routine draws into it.
  std::unique_ptr<RepaintPacer> resultPaints_;
  // HoldPanePaints: held, and whether a pane was asked to paint meanwhile.
  bool panePaintsHeld_ = false;
  bool panePaintsWanted_ = false;
  // The source's displayed size changed when a run showed the pictures at their own size: the
  // close repaints the source pane, whose zoom goes back.
  bool sourceZoomedForRun_ = false;
  // The progress bar's value and the percentage beside it: QProgressBar repaints at once at
  // every change, and a new text repaints the label and the panel under it at the next pass of
  // the message loop, so a run's progress calls (one per row for some routines) show at a
  // bounded rate. The percentage a routine last reported is kept here for the stop marker's
  // comparison, which does not wait for the display.
  std::unique_ptr<RepaintPacer> progressPaints_;
  int progressValue_ = 0;
  int percentShown_ = 0;
  QString percentText_;
  // The percentage the taskbar's button shows, -1 for none.
  int taskbarPercent_ = -1;
  // Between the start and the end of the progress display.
  bool progressOpen_ = false;
  // The menu commands with the table line each takes its text from.
  std::vector<std::pair<QAction*, int>> menuLines_;
  std::array<QMenu*, 3> topMenus_{};  // File, Edit, Help
  QWidget* client_ = nullptr;
  bool closing_ = false;
  TImage* cropImage_ = nullptr;  // the picture a crop drag runs on
};

extern TForm1* Form1;

// Where the full-screen view shows a picture displayed width x height on a screen of
// screenWidth x screenHeight: the whole screen when the shapes are close, else fitted.
QRect FullScreenFit(int screenWidth, int screenHeight, int width, int height);

}  // namespace limnara
