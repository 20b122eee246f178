#pragma once
// The drawing-parameters window: the effect list, up to five sliders with their captions, the
// options (soften edges, frame, paper texture, text), "Draw!", the live preview's picture with
// its pan and zoom, the custom-brush loaders, the thumbnail it shrinks to and the parameter
// files. It holds the program-wide effect state (the current effect, every effect's slider
// values, defaults and captions) and is what the effect routines see as the parameters
// window.
//
// Its members are defined in the files named after what they hold: drawing_parameters_window.cpp
// (the window, its sliders, keys and options), drawing_parameters_layout.cpp, effect_list.cpp,
// live_preview.cpp, preview_pan_zoom.cpp, window_thumbnail.cpp, custom_brushes.cpp,
// parameter_file_commands.cpp and retouch_mode.cpp.
#include <QDialog>
#include <array>
#include <functional>
#include <string>

#include "drawing/drawing_parameters_widgets.h"
#include "drawing/parameter_files.h"
#include "effects/effect_context.h"
#include "platform/repaint_pacer.h"
#include "platform/timer.h"
#include "platform/trackbar.h"
#include "platform/updown.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenuBar;

namespace limnara {

class LanguageTable;

class TForm4 : public QDialog, public ParamsWindowServices {
  Q_OBJECT
 public:
  explicit TForm4(QWidget* parent = nullptr);
  ~TForm4() override;

  // --- what the effect routines see ---
  bool Visible() const override { return isVisible(); }
  void Show() override;
  int Position(TrackBar bar) const override;
  // A routine's move runs the slider's change handler like any other; during a full run
  // (the window hidden, the main window busy) it leaves the run's cancel request alone.
  void SetPosition(TrackBar bar, int position) override;
  std::string Label6Caption() const override;
  std::string Label7Caption() const override;
  bool CheckBox2() const override;
  bool CheckBox3() const override;
  bool CheckBox5() const override;
  bool CheckBox6() const override;
  bool CheckBox8() const override;
  int ComboBox2() const override;
  Bitmap& Image2() override;
  void RefreshImage2() override;
  bool PreviewPaintDue() const override;

  // --- the sliders' values of every effect (effect by slot) ---
  ParamValueTable ParamValues{};

  // --- state ---
  // Where the preview's drag was last.
  int PanLastX() const { return panLastX_; }
  int PanLastY() const { return panLastY_; }
  void SetPanLastX(int x) { panLastX_ = x; }
  void SetPanLastY(int y) { panLastY_ = y; }
  // The paper texture chosen (0..9) and its strength (0..2), -1 while the settings gave none.
  int TextureNumber() const { return textureNumber_; }
  int TextureStrength() const { return textureStrength_; }
  void SetTextureNumber(int number) { textureNumber_ = number; }
  void SetTextureStrength(int strength) { textureStrength_ = strength; }
  // The preview is being dragged.
  bool PreviewPanning() const { return previewPanning_; }
  // The window's picture as it shrank into its thumbnail, and the size it grows back to (a side
  // below 100 gives the window's first size).
  const Bitmap& ThumbnailBitmap() const { return thumbnailBitmap_; }
  void SetSavedWidth(int width) { savedWidth_ = width; }
  void SetSavedHeight(int height) { savedHeight_ = height; }
  // Shrunk into its thumbnail, the window goes back to it after a run.
  bool KeepMinimized() const { return keepMinimized_; }
  void SetKeepMinimized(bool keep) { keepMinimized_ = keep; }
  // The close box was pressed during a run: the delayed close closes the window.
  bool CloseRequested() const { return closeRequested_; }

  // --- controls (client coordinates as the window lays them out) ---
  QWidget* Client = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QAction* Loadparameters1 = nullptr;
  QAction* Saveparameters1 = nullptr;
  QLabel* Label10 = nullptr;
  QLineEdit* Edit1 = nullptr;
  TClickLabel* Image5 = nullptr;
  TClickLabel* Image3 = nullptr;
  TClickLabel* Image9 = nullptr;
  TEffectListBox* ListBox1 = nullptr;
  // Slot rows: captions, sliders, value labels.
  TClickLabel* Label1 = nullptr;
  TClickLabel* Label2 = nullptr;
  TClickLabel* Label4 = nullptr;
  TClickLabel* Label8 = nullptr;
  TClickLabel* Label16 = nullptr;
  TTrackBar* TrackBar1 = nullptr;
  TTrackBar* TrackBar2 = nullptr;
  TTrackBar* TrackBar5 = nullptr;
  TTrackBar* TrackBar3 = nullptr;
  TTrackBar* TrackBar4 = nullptr;
  QLabel* Label5 = nullptr;
  TClickLabel* Label6 = nullptr;
  TClickLabel* Label7 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label15 = nullptr;
  TClickLabel* Image4 = nullptr;  // "MAX"
  // The option boxes the routines read carry a trailing underscore: their names are taken by
  // the readers above.
  QCheckBox* CheckBox6_ = nullptr;  // "X 2" of Painting 7
  QCheckBox* CheckBox8_ = nullptr;  // "X 2" of Painting 10
  QCheckBox* CheckBox2_ = nullptr;  // soften edges
  TClickLabel* Label11 = nullptr;
  QCheckBox* CheckBox1 = nullptr;  // add a frame
  QPushButton* Button2 = nullptr;
  QCheckBox* CheckBox3_ = nullptr;  // paper texture
  TClickLabel* Label12 = nullptr;
  TUpDown* UpDown1 = nullptr;
  QComboBox* ComboBox2_ = nullptr;  // texture strength
  QCheckBox* CheckBox4 = nullptr;   // add text
  QPushButton* Button3 = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  TClickLabel* Image1 = nullptr;  // the draw icon on SpeedButton1
  TWrapButton* Button4 = nullptr;  // retouch mode on and off
  TPicture* Image2_ = nullptr;  // the live preview
  TTrackBar* TrackBar6 = nullptr;
  TWrapButton* Button6 = nullptr;
  TWrapButton* spSkinButton1 = nullptr;
  QCheckBox* CheckBox5_ = nullptr;  // a custom brush of Paintings 7 and 8 is loaded
  QWidget* Panel1 = nullptr;
  TPicture* Image8 = nullptr;
  TClickLabel* Image6 = nullptr;
  TClickLabel* Image7 = nullptr;
  TClickLabel* Image10 = nullptr;
  TClickLabel* Image11 = nullptr;
  TClickLabel* Label3 = nullptr;
  QPushButton* Go_Button = nullptr;
  TTimer* Timer1 = nullptr;  // the live preview's one-shot timer
  TTimer* Timer2 = nullptr;  // the delayed close

  bool Panel1Visible() const;
  // The retouch button, and the brush cursor built from the zoom, the brush size and "X 2".
  void Button4Click();
  void CreateCursor();
  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientWidth(int width);

  // --- handlers ---
  void FormCreate();
  void FormActivate();
  void FormShow();
  void FormClose();
  void Edit1Change();
  void Edit1Click();
  void Image5Click();
  void ListBox1Click();
  void ListBox1MouseMove(int row);
  void ListBox1MouseLeave();
  void ListBox1DrawItem(QPainter& painter, int row, const QRect& rect);
  void FormMouseMove();
  void FormKeyDown(int key);
  void TrackBar1Change();
  void TrackBar2Change();
  void TrackBar5Change();
  void TrackBar3Change();
  void TrackBar4Change();
  void TBMouseUp();
  void Go_ButtonClick();
  void Label1DblClick();
  void Label2DblClick();
  void Label4DblClick();
  void Label8DblClick();
  void Label16DblClick();
  void Label6Click();
  void Label7Click();
  void Image4Click();
  void CheckBox2Click();
  void CheckBox3Click();
  void ComboBox2Change();
  void UpDown1Click();
  void UpDown1MouseUp();
  void CheckBox6Click();
  void CheckBox8MouseUp();
  void Button2Click();
  void Button3Click();
  void SpeedButton1Click();
  void Image2MouseDown(int x, int y);
  void Image2MouseMove(int x, int y);
  void Image2MouseUp();
  void TrackBar6Enter();
  void TrackBar6Change();
  void Timer1Timer();
  void Timer2Timer();
  void Image7Click();
  void Image8MouseEnter();
  void Button6Click();
  void Button7Click();
  void spSkinButton1Click();
  void spSkinButton2Click();
  void Image10Click();
  void Label3Click();
  void Loadparameters1Click();
  void Saveparameters1Click();
  void Resetparameters1Click();

  // Writes the window's texts from a language table: captions, list rows, slider captions,
  // menu and filter; then re-reads the current effect and names it in Edit1.
  void ApplyLanguageTable(const LanguageTable& table);
  // The preset list of the command line; returns false when the file is missing.
  bool ReadPresetList(const QString& fileName);
  // Reads a parameter file and chooses its row, as "Load parameters" does after its dialog.
  void LoadParameterFile(const QString& fileName);
  // Writes the parameter file; false (and an error box) when it cannot be written.
  bool SaveParameterFile(const QString& fileName);

  // The preview timer's two arming rules.
  void SetDelay(int ms);
  void LengthenDelay(int ms, int atMost);
  // The row the effect list shows for the row number; a heading for headings.
  static bool IsHeading(int row);
  // Whether the merge row cannot be chosen now (source and result differ in size).
  bool MergeRowBlocked() const;
  // Paper tile n of the sheet into the main window's texture picture; the texture caption.
  void CopyTextureTile(int n);
  void WriteTextureCaption();
  // The slider of a slot (0..4 in the order TB1, TB2, TB5, TB3, TB4) and of a TrackBar.
  TTrackBar* SlotSlider(int slot) const;
  TTrackBar* Slider(TrackBar bar) const;

  // How the window learns whether the left mouse button is down (tests replace it).
  static std::function<bool()>& LeftButtonDown();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What nothing outside the window reaches: the effects' default sliders and slider captions,
  // the place the window had before it shrank into its thumbnail, its first activation, the
  // filter of the parameter-file dialogs, and the controls only the window itself works.
  ParamValueTable ParamDefaults{};
  std::array<std::array<QString, kParamTableSize>, kParamTableSize> ParamLabels;
  int SavedLeft = 0, SavedTop = 0;
  bool FirstActivation = true;
  QString ParameterFileFilter;
  QAction* Resetparameters1 = nullptr;
  TClickLabel* Label13 = nullptr;
  TClickLabel* Label14 = nullptr;
  TWrapButton* Button7 = nullptr;
  TWrapButton* spSkinButton2 = nullptr;

  // What the readers above give.
  int panLastX_ = 0, panLastY_ = 0;
  int textureNumber_ = 0;
  int textureStrength_ = 0;
  bool previewPanning_ = false;
  Bitmap thumbnailBitmap_;
  int savedWidth_ = 0, savedHeight_ = 0;
  bool keepMinimized_ = false;
  bool closeRequested_ = false;

  // The preview's repaints while a routine draws into it.
  RepaintPacer previewPaints_{nullptr};

  void BuildWidgets();
  void BuildEffectName();
  void BuildSliderRows();
  void BuildOptions();
  void BuildDrawButtonsAndPreview();
  void BuildCornerIcons();
  void BuildEffectList();
  TClickLabel* NewLabel(int x, int y, int w, int h);
  QCheckBox* NewCheckBox(int x, int y, const QString& text = QString());
  void BuildMenu();
  void SliderChange(int slot);
  void CaptionDblClick(int slot);
  void MaxAction(TClickLabel* valueLabel);
  void PlaceMaxIcon(QLabel* valueLabel, int value);
  void StepList(int direction);
  void SelectRowText(int row);
  void PanStep(int x, int y);
  void AnimateThumbnail(bool shrinking);
  void LayOutWindow();
  void RequestCancel();
  EffectContext* Context();

  // Set while Edit1Change sets up the sliders: their handlers then store nothing.
  bool settingUp_ = false;
  // Set while a routine of a full run moves a slider.
  bool routineMove_ = false;
  bool layingOut_ = false;
  // Set while the window is shown again after its border changed (not a new showing).
  bool reshowing_ = false;
  // A slider moved while the mouse button held it.
  bool sliderMovedWhileDown_ = false;
};

extern TForm4* Form4;

// The text of effect-list row `row` from a language table, as the language pass writes it.
QString EffectRowText(const LanguageTable& table, int row);
// The parameter files' dialog filter from its table line: the line's description with the
// program's own pattern, whatever the line holds after a "|".
QString ParameterFilterText(const QString& line);
// The caption of an effect's slot from a language table (empty where the slot has none).
QString ParamLabelText(const LanguageTable& table, int effect, int slot);

}  // namespace limnara
