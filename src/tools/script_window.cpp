/*
 * Keeps a grid of script steps and replays them. A row holds a step's name, up to five values and,
 * in a hidden column, the code that decides what the step does; the menu handlers write such rows,
 * and script files save and load them whole. Run arms Timer2, whose tick walks the rows: an effect
 * code sets up the parameters window and waits for a full run, a code from 100 up acts on the main
 * window's pictures directly. The left picture is copied before the first step and put back at the
 * end, however the steps went.
 */
#include "tools/script_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <array>
#include <stdexcept>

#include "drawing/drawing_parameters_window.h"
#include "drawing/main_window_host.h"
#include "drawing/picture_commands_support.h"
#include "drawing/program_windows.h"
#include "drawing/run_dispatcher.h"
#include "drawing/runs/effect_table.h"
#include "drawing/window_language.h"
#include "effects/geometry.h"
#include "effects/median_histogram.h"
#include "effects/neighbourhood_filters.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/file_saving.h"
#include "platform/language_table.h"
#include "platform/timer.h"
#include "platform/window_helpers.h"
#include "tools/script_grid.h"
#include "tools/single_border.h"
#include "tools/wait_window.h"

namespace limnara {

namespace {

// Counts the header row 0 too, so a new grid has 49 rows for steps.
constexpr int kDefaultRows = 50;
// The runner reads this column and not the name in column 0, so a step works the same in whatever
// language its name was written. An empty code cell means the row holds no step.
constexpr int kCodeColumn = 6;
// A row of the effect list, not an effect code: it goes straight to SetItemIndex, without
// getitemnumber.
constexpr int kFrameTextureTextRow = 35;
const QString kScriptFilter = QStringLiteral("Limnara script file|*.lns");
constexpr int kClientWidth = 473, kClientHeight = 533;
constexpr int kRowHeight = 19;
// The title of the questions the window asks without one. An empty title would read as the
// program's name on the desktop, which fills a title that is wholly empty.
const QString kNoTitle = QStringLiteral(" ");

// A menu entry's caption as the grid shows it: the escaped "&&" of a table line back to "&".
QString WithoutAccelerator(const QString& text) { return PlainText(text); }

// A script step's error, named by its row for the one message at the end.
struct StepError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Blanks around the number are allowed, but an empty cell is an error, so callers for which an
// empty cell is valid must test for it first. RunSteps puts the row number in front of the
// message.
int CellInteger(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok) throw StepError("\"" + text.toStdString() + "\" is not a number.");
  return value;
}

// The three finishing options, unchecked for the steps' runs and checked again after.
struct FinishingOptions {
  // What TakeOff found checked. All three stay false without a parameters window, and then Any()
  // asks for no finishing run.
  bool frame = false, text = false, texture = false;
  bool Any() const { return frame || text || texture; }
  static FinishingOptions TakeOff() {
    FinishingOptions o;
    if (!Form4) return o;
    o.frame = Form4->CheckBox1->isChecked();
    o.text = Form4->CheckBox4->isChecked();
    o.texture = Form4->CheckBox3_->isChecked();
    Form4->CheckBox1->setChecked(false);
    Form4->CheckBox4->setChecked(false);
    Form4->CheckBox3_->setChecked(false);
    return o;
  }
  // Checks the boxes that were checked before and leaves the others alone, so it never unchecks
  // one.
  void PutBack() const {
    if (!Form4) return;
    if (frame) Form4->CheckBox1->setChecked(true);
    if (text) Form4->CheckBox4->setChecked(true);
    if (texture) Form4->CheckBox3_->setChecked(true);
  }
};

// "Draw!" for the effect the parameters window shows, and the wait until that run has ended.
void DrawAndWait() {
  // The click only starts the run; the wait window then holds the script here until RunHasEnded
  // says so or the cap is reached. A run the user stops also returns normally, which is why
  // RunStep compares stop counts.
  Form4->SpeedButton1Click();
  if (!Form15) Form15 = new TForm15(MainForm ? MainForm->Window() : nullptr);
  if (!Form15->WaitUntil(RunHasEnded, kRunWaitCapMs)) throw StepError("the run did not end.");
}

}  // namespace

// The constructor does not set this pointer; the destructor clears it.
TForm14* Form14 = nullptr;

TForm14::TForm14(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form14"));
  setWindowTitle(EnglishText(208));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  NewScriptMsg = EnglishText(225);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  MainMenu1 = new QMenuBar(this);
  layout->setMenuBar(MainMenu1);
  StringGrid1 = new QTableWidget(kDefaultRows, kScriptColumns, this);
  // The header is replaced before FitScriptColumns sets the widths, because a table keeps its
  // column widths in its header.
  FixScriptHeaderRow(StringGrid1, kRowHeight);
  StringGrid1->verticalHeader()->hide();
  StringGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Mouse events reach the table's viewport, not the table itself, so the filter has to sit there.
  StringGrid1->viewport()->installEventFilter(this);
  FitScriptColumns(StringGrid1);
  StringGrid1->setColumnHidden(kCodeColumn, true);
  layout->addWidget(StringGrid1, 1);
  SpeedButton1 = new QPushButton(EnglishText(227), this);
  layout->addWidget(SpeedButton1);
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { Guarded([this] { SpeedButton1Click(); }); });

  // Row 0 is hidden as a row; its cells are what the fixed header paints.
  SetCell(0, 0, EnglishText(226));
  for (int c = 1; c <= 5; ++c) SetCell(c, 0, QString::number(c));
  // With no code in row 0, the runner, which starts at row 0, passes over the headers.
  SetCell(kCodeColumn, 0, QString());
  // Row 1 is the first step row; the editing handlers refuse anything above it.
  StringGrid1->setCurrentCell(1, 0);

  // Grid clicks are ignored while this timer is active, here for the first second. Its first tick
  // sets the interval to 0, which switches it off until Loadscript1Click arms it again.
  Timer1 = new TTimer(this, 1000);
  Timer1->OnTimer = [this] { Timer1->SetInterval(0); };
  // Built switched off; SpeedButton1Click arms it.
  Timer2 = new TTimer(this, 0);
  Timer2->OnTimer = [this] { Guarded([this] { Timer2Timer(); }); };
  BuildMenus();
  GiveSingleBorder(this, kClientWidth, kClientHeight, MainMenu1->sizeHint().height());
  RegisterScriptWindow(this);
}

TForm14::~TForm14() {
  // Another window may already be the current one, so the pointer is cleared only if it is this
  // window's.
  if (Form14 == this) Form14 = nullptr;
}

// The first number of an entry is its caption's language table line, which ApplyLanguageTable must
// repeat for the same action. The actions belong to the window, as a menu does not take ownership
// of an action added this way.
void TForm14::BuildMenus() {
  const auto entry = [this](QWidget* menu, int line, std::function<void()> handler) {
    auto* action = new QAction(EnglishText(line), this);
    menu->addAction(action);
    // The handler is captured by value, since the parameter is gone by the time the action is
    // triggered.
    connect(action, &QAction::triggered, this, [handler] { Guarded(handler); });
    return action;
  };
  Newscript1 = entry(MainMenu1, 209, [this] { Newscript1Click(); });
  Loadscript1 = entry(MainMenu1, 210, [this] { Loadscript1Click(); });
  Savescript1 = entry(MainMenu1, 211, [this] { Savescript1Click(); });

  PopupMenu1 = new QMenu(this);
  Addcurrenteffect1 = entry(PopupMenu1, 212, [this] { Addcurrenteffect1Click(); });
  // The action goes along with the code so that the grid gets the caption as it reads at the
  // click, in the language then in use.
  const auto step = [this](int line, int code) {
    auto* action = new QAction(EnglishText(line), this);
    PopupMenu1->addAction(action);
    connect(action, &QAction::triggered, this,
            [this, action, code] { Guarded([this, action, code] { PictureStepClick(action, code); }); });
    return action;
  };
  const auto resize = [this](int line, int code) {
    auto* action = new QAction(EnglishText(line), this);
    PopupMenu1->addAction(action);
    connect(action, &QAction::triggered, this,
            [this, action, code] { Guarded([this, action, code] { ResizeStepClick(action, code); }); });
    return action;
  };
  // The second number is the step code that RunPictureStep switches on. It is also written to
  // script files, so a changed code would give saved scripts another meaning. No entry here writes
  // 103 or 104, but the runner carries them out when a loaded script holds them.
  Storeleftpanelimage1 = step(213, 105);
  Storerightpanelimage1 = step(214, 106);
  Retrievestoredimagetoleftpanel1 = step(215, 107);
  Retrievestoredimagetorightpanel1 = step(216, 108);
  Swapleftandrightimages1 = step(217, 110);
  Restoresourceimage1 = step(218, 111);
  Resizesourceimage1 = resize(219, 101);
  Resizerightpanelimage1 = resize(220, 109);
  Automaticcontrast1 = step(17, 102);
  Invertcolors1 = step(236, 112);
  PopupMenu1->addSeparator();
  Deleteline1 = entry(PopupMenu1, 223, [this] { Deleteline1Click(); });
  Insertline1 = entry(PopupMenu1, 224, [this] { Insertline1Click(); });
}

// --- cells and files ---

QString TForm14::Cell(int column, int row) const {
  // A cell never written has no item and reads as empty. Column comes before row here, the reverse
  // of the table's own order.
  const QTableWidgetItem* item = StringGrid1->item(row, column);
  return item ? item->text() : QString();
}

// An existing item is reused; a new one passes to the table, which owns it from then on.
void TForm14::SetCell(int column, int row, const QString& text) {
  if (QTableWidgetItem* item = StringGrid1->item(row, column))
    item->setText(text);
  else
    StringGrid1->setItem(row, column, new QTableWidgetItem(text));
}

// Takes row 0 and the hidden code column along, so a saved file holds the headers and the step
// codes as well.
ScriptCells TForm14::GridCells(const QTableWidget* StringGrid) {
  ScriptCells cells;
  cells.rows = StringGrid->rowCount();
  cells.cells.resize(static_cast<qsizetype>(cells.rows) * kScriptColumns);
  for (int r = 0; r < cells.rows; ++r)
    for (int c = 0; c < kScriptColumns; ++c)
      if (const QTableWidgetItem* item = StringGrid->item(r, c)) cells.At(c, r) = item->text();
  return cells;
}

void TForm14::SetGridCells(QTableWidget* StringGrid, const ScriptCells& cells) {
  // The row count comes first: setItem needs the row to exist, and rows beyond the new count go
  // with their items.
  StringGrid->setRowCount(cells.rows);
  for (int r = 0; r < cells.rows; ++r)
    for (int c = 0; c < kScriptColumns; ++c) {
      if (QTableWidgetItem* item = StringGrid->item(r, c))
        item->setText(cells.At(c, r));
      else
        StringGrid->setItem(r, c, new QTableWidgetItem(cells.At(c, r)));
    }
}

void TForm14::SaveStringGrid(QTableWidget* StringGrid, const QString& FileName) {
  SaveFileBytes(FileName, ScriptFileBytes(GridCells(StringGrid)));
}

void TForm14::LoadStringGrid(QTableWidget* StringGrid, const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(("Cannot open " + FileName + ": " + file.errorString()).toStdString());
  // Checked before reading, so that an oversized file is never brought into memory.
  if (file.size() > kLargestScriptFile) throw std::runtime_error("This is not a script file: it is far too large.");
  // Read whole and checked before the grid changes, so that a bad file leaves it as it was.
  SetGridCells(StringGrid, ParseScriptFile(file.readAll()));
}

// --- waits and picture steps ---

void TForm14::Delay(std::uint32_t AMSecs) { DelayProcessingMessages(static_cast<int>(AMSecs)); }

// The range is checked before EffectToRow is asked, so numbers read from a script file may be
// passed in unchecked.
int TForm14::getitemnumber(int cmd) { return cmd < 0 || cmd >= kEffectCount ? -1 : EffectToRow(cmd); }

void TForm14::swapimages() {
  if (MainForm) MainForm->swapimages();
}

// The zoom goes back to 100 even when the size is then refused. A side below 2 leaves the picture
// as it is without an error, while a size over the bitmap limit stops the script.
void TForm14::resizeleftimage(int w, int h) {
  MainForm->SetZoom(100);
  if (w < 2 || h < 2) return;
  if (!Bitmap::SizeAllowed(w, h)) throw StepError("a picture of that size is too large.");
  ProcessMessages();
  // The picture is scaled into a separate bitmap, because the old one is still being read; it is
  // moved into place once complete.
  Bitmap work(w, h);
  ResizeBilinear(MainForm->Image1(), work);
  MainForm->Image1() = std::move(work);
  MainForm->SetSourceSize(w, h);
  if (Form4) {
    // The old crop position belonged to the old width, so the preview is centred anew.
    Form4->PreviewCropX = CentredPreviewOffset(w);
    Form4->PreviewCropY = 0;
  }
  if (!MainForm->OpenFileName().isEmpty()) MainForm->WriteStatusLine(MainForm->OpenFileName());
  MainForm->FitImagesToPictures();
  MainForm->SaveToHistory(1);
}

// Works like resizeleftimage but records the result's size and saves to history 2; the source size
// and the preview crop belong to the left picture and stay untouched.
void TForm14::resizerightimage(int w, int h) {
  MainForm->SetZoom(100);
  if (w < 2 || h < 2) return;
  if (!Bitmap::SizeAllowed(w, h)) throw StepError("a picture of that size is too large.");
  ProcessMessages();
  Bitmap work(w, h);
  ResizeBilinear(MainForm->Image2(), work);
  MainForm->Image2() = std::move(work);
  MainForm->ResultWidth = w;
  MainForm->ResultHeight = h;
  MainForm->FitImagesToPictures();
  MainForm->SaveToHistory(2);
}

void TForm14::Storeimage(const Bitmap& BmpToStore) {
  // The copy is made and converted before it replaces the stored picture, so a failure on the way
  // keeps the earlier one. There is one store for both panels, and it lasts beyond the end of a
  // script.
  auto stored = std::make_unique<Bitmap>(BmpToStore);
  stored->SetPixelFormat(PixelFormat::pf24bit);
  StoredBitmap = std::move(stored);
}

void TForm14::Retrieveimage(const QString& side) {
  // Retrieving before anything was stored does nothing, and the script goes on.
  if (!StoredBitmap) return;
  const bool left = side.compare(QLatin1String("left"), Qt::CaseInsensitive) == 0;
  const bool right = side.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0;
  if (!left && !right) return;
  MainForm->SetZoom(100);
  (left ? MainForm->Image1() : MainForm->Image2()) = *StoredBitmap;
  if (left) {
    MainForm->SetSourceSize(StoredBitmap->Width(), StoredBitmap->Height());
  } else {
    MainForm->ResultWidth = StoredBitmap->Width();
    MainForm->ResultHeight = StoredBitmap->Height();
  }
  MainForm->FitImagesToPictures();
  MainForm->SaveToHistory(left ? 1 : 2);
}

// Serves both step 111 and the end of a script. The picture is copied, so the saved source can be
// restored any number of times.
void TForm14::RestoreSourceBitmap(const Bitmap& SourceBmp) {
  MainForm->SetZoom(100);
  MainForm->Image1() = SourceBmp;
  MainForm->SetSourceSize(SourceBmp.Width(), SourceBmp.Height());
  MainForm->WriteStatusLine(MainForm->ImageName());
  MainForm->FitImagesToPictures();
  MainForm->SaveToHistory(1);
}

// --- editing ---

void TForm14::Addcurrenteffect1Click() {
  if (!Form4) return;
  const int row = StringGrid1->currentRow();
  if (row < 1) return;
  const int listRow = Form4->ListBox1->ItemIndex();
  SetCell(0, row, listRow >= 0 && listRow < Form4->ListBox1->Count() ? Form4->ListBox1->Items[listRow] : QString());
  for (int slot = 0; slot < 5; ++slot) {
    const TTrackBar* slider = Form4->SlotSlider(slot);
    // A slider the effect does not use gives an empty cell, which the runner skips. isVisibleTo
    // asks about the slider within the parameters window, so the answer holds even while that
    // window itself is hidden.
    SetCell(slot + 1, row, slider->isVisibleTo(Form4) ? QString::number(slider->Position()) : QString());
  }
  // The effect's own number is stored, not its list row; getitemnumber turns it back into a row.
  SetCell(kCodeColumn, row, QString::number(Form4->EffectIndex));
  // Moving on lets repeated adds fill one row after another. On the last row the selection stays,
  // and the next add overwrites that row.
  if (row < StringGrid1->rowCount() - 1) StringGrid1->setCurrentCell(row + 1, 0);
}

void TForm14::PictureStepClick(QAction* entry, int code) {
  const int row = StringGrid1->currentRow();
  if (row < 1) return;
  SetCell(0, row, WithoutAccelerator(entry->text()));
  // Clears values left by an earlier step in this row.
  for (int c = 1; c <= 5; ++c) SetCell(c, row, QString());
  SetCell(kCodeColumn, row, QString::number(code));
}

// The row is written only after both answers are accepted and valid, so cancelling the second box
// leaves the old step whole.
void TForm14::ResizeStepClick(QAction* entry, int code) {
  const int row = StringGrid1->currentRow();
  if (row < 1 || !MainForm) return;
  const QString title = QStringLiteral("Resize image");
  const InputBoxAnswer x = InputBox(this, {title, QStringLiteral("x = "), QString::number(MainForm->SourceWidth())});
  if (!x.accepted) return;
  const InputBoxAnswer y = InputBox(this, {title, QStringLiteral("y = "), QString::number(MainForm->SourceHeight())});
  if (!y.accepted) return;
  bool okX = false, okY = false;
  const int w = x.text.trimmed().toInt(&okX);
  const int h = y.text.trimmed().toInt(&okY);
  if (!okX || !okY) throw std::runtime_error("The size must be a whole number.");
  if (w <= 0 || h <= 0) return;
  SetCell(0, row, WithoutAccelerator(entry->text()));
  SetCell(1, row, x.text);
  SetCell(2, row, y.text);
  for (int c = 3; c <= 5; ++c) SetCell(c, row, QString());
  SetCell(kCodeColumn, row, QString::number(code));
}

// Moves the rows below up by one and empties the last, keeping the row count. With 50 rows,
// deleting row 3 copies rows 4 to 49 into 3 to 48 and clears row 49.
void TForm14::Deleteline1Click() {
  const int row = StringGrid1->currentRow();
  const int rows = StringGrid1->rowCount();
  if (row < 1) return;
  for (int r = row; r < rows - 1; ++r)
    for (int c = 0; c < kScriptColumns; ++c) SetCell(c, r, Cell(c, r + 1));
  for (int c = 0; c < kScriptColumns; ++c) SetCell(c, rows - 1, QString());
}

void TForm14::Insertline1Click() {
  const int row = StringGrid1->currentRow();
  const int rows = StringGrid1->rowCount();
  // A grid larger than a script file may hold would save a file that does not load.
  if (row < 1 || rows >= kScriptMaxRows) return;
  StringGrid1->setRowCount(rows + 1);
  // Copies from the bottom up, so that no row is overwritten before it has been moved. With 50
  // rows and row 3 current, row 49 goes to the new row 50, and so on until row 3 goes to row 4;
  // row 3 is then emptied.
  for (int r = rows; r > row; --r)
    for (int c = 0; c < kScriptColumns; ++c) SetCell(c, r, Cell(c, r - 1));
  for (int c = 0; c < kScriptColumns; ++c) SetCell(c, row, QString());
}

void TForm14::Newscript1Click() {
  TopMostPause pause;
  if (MessageBox({NewScriptMsg, kNoTitle, MsgButtons::OkCancel, MsgIcon::Question, true}) != MsgResult::Ok) return;
  // Starts at 1 to keep the headers. The number of rows stays as it is.
  for (int r = 1; r < StringGrid1->rowCount(); ++r)
    for (int c = 0; c < kScriptColumns; ++c) SetCell(c, r, QString());
  StringGrid1->setCurrentCell(1, 0);
}

void TForm14::Loadscript1Click() {
  {
    TopMostPause pause;
    hide();
    ProcessMessages();
    FileDialogRequest request;
    request.title = WithoutAccelerator(Loadscript1->text());
    request.filter = kScriptFilter;
    const FileDialogAnswer answer = FileDialog(this, request);
    // Grid clicks are ignored for the next half second, so a mouse release left over from the
    // dialog does not act on the grid.
    Timer1->SetInterval(500);
    // Shown again before the answer is looked at, so that a cancelled dialog or a file that fails
    // to load does not leave the window hidden.
    show();
    SetStayOnTop(this, true);
    if (!answer.accepted || answer.fileName.isEmpty()) return;
    LoadStringGrid(StringGrid1, answer.fileName);
  }
}

void TForm14::Savescript1Click() {
  TopMostPause pause;
  hide();
  ProcessMessages();
  FileDialogRequest request;
  request.save = true;
  request.title = WithoutAccelerator(Savescript1->text());
  request.filter = kScriptFilter;
  const FileDialogAnswer answer = FileDialog(this, request);
  show();
  SetStayOnTop(this, true);
  if (!answer.accepted || answer.fileName.isEmpty()) return;
  QString name = answer.fileName;
  // Only a name without a suffix gets one: "steps" becomes "steps.lns", while "steps.txt" stays.
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".lns");
  SaveStringGrid(StringGrid1, name);
}

// --- grid clicks ---

bool TForm14::eventFilter(QObject* watched, QEvent* event) {
  // The press has already made the clicked cell current, so the handler can read it from the grid.
  // The event still goes on to the base class afterwards.
  if (watched == StringGrid1->viewport() && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const Qt::MouseButton button = mouse->button();
    Guarded([this, button] { StringGrid1MouseUp(button); });
  }
  return QDialog::eventFilter(watched, event);
}

// A left click on the name opens the step menu. A click on a value asks for a new one and then
// shows the row's step in the parameters window.
void TForm14::StringGrid1MouseUp(Qt::MouseButton button) {
  if (Timer1->Active()) return;
  const int row = StringGrid1->currentRow();
  const int column = StringGrid1->currentColumn();
  if (row < 0) return;
  if (button == Qt::LeftButton && column <= 0) {
    PopupMenu1->popup(QCursor::pos());
    return;
  }
  // Puts the selection back on the step's name at each return below.
  const auto backToRow = qScopeGuard([this, row] { StringGrid1->setCurrentCell(row, 0); });
  if (column <= 0 || row < 1 || !Form4) return;
  SetStayOnTop(Form4, false);
  const InputBoxAnswer answer = InputBox(this, {kNoTitle, QStringLiteral("# = "), Cell(column, row)});
  // Cancelling keeps the value and still shows the step below; text that is not a number ends the
  // click with nothing changed.
  if (answer.accepted) {
    bool ok = false;
    answer.text.trimmed().toInt(&ok);
    if (!ok) return;
    SetCell(column, row, answer.text);
  }
  bool codeOk = false;
  const int code = Cell(kCodeColumn, row).trimmed().toInt(&codeOk);
  // A row without a step can hold no value, so what was just entered is removed again.
  if (!codeOk) {
    SetCell(column, row, QString());
    return;
  }
  // A code no effect list row holds leaves the selection where it is.
  if (code < 100) {
    const int listRow = getitemnumber(code);
    if (listRow < 0) return;
    Form4->ListBox1->SetItemIndex(listRow);
  }
  Form4->ListBox1Click();
  // Cells without a number are passed over here, while RunStep treats text that is not a number as
  // an error.
  for (int slot = 0; slot < 5; ++slot) {
    bool ok = false;
    const int value = Cell(slot + 1, row).trimmed().toInt(&ok);
    if (ok) Form4->SlotSlider(slot)->SetPosition(value);
  }
}

// --- running ---

void TForm14::keyPressEvent(QKeyEvent* event) {
  // Not passed on to QDialog, which would also press its default button.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Guarded([this] { SpeedButton1Click(); });
    return;
  }
  // Esc does not close the window: the grid is only ever closed on purpose.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

// Does not run anything itself: it hides the parameters window, asks a batch to cancel and leaves
// the start to Timer2 a second later.
void TForm14::SpeedButton1Click() {
  // A second run while one is under way would take the first's changed options for the user's.
  if (ScriptRunning || Timer2->Active()) return;
  if (Form4) Form4->hide();
  BatchWindow().CancelRequested = true;
  ProcessMessages();
  Timer2->SetInterval(1000);
}

void TForm14::Timer2Timer() {
  // Each step's run starts in an idle moment of the wait window's loop, and there is none under
  // a box or dialog opened since Run (the grid's value box, say) nor inside a run: the wait
  // window would sit modal above the box, taking its input, with no run to wait for. The runner
  // starts at the first tick after they have ended.
  if (IdleBlocked()) return;
  // Switched off before the long work, because the steps process messages and further ticks would
  // arrive during the run. The return above leaves it ticking, which is how the start is tried
  // again.
  Timer2->SetInterval(0);
  if (ScriptRunning || !MainForm || !Form4) return;
  // Goes back to false on every way out, exceptions included; otherwise Run would stay refused.
  QScopedValueRollback<bool> running(ScriptRunning, true);
  BatchWindow().CancelRequested = true;
  ProcessMessages();
  if (QAction* save = MainForm->SaveInProgressCommand()) save->setEnabled(false);
  // Out of 255, so the windows all but vanish while remaining shown. ClosingSequence sets them
  // back.
  SetOpacity(this, 1);
  SetOpacity(Form4, 1);
  // A copy, since the steps change the left picture itself. Step 111 and the closing sequence both
  // restore from it.
  Bitmap initialSource = MainForm->Image1();
  initialSource.SetPixelFormat(PixelFormat::pf24bit);
  // With the options off, the steps' runs go without them; they are applied once at the end, by
  // FinishingRun.
  const FinishingOptions options = FinishingOptions::TakeOff();
  MainForm->ShowBusyAnimation(true);

  QString error;
  bool stopped = false;
  try {
    RunSteps(initialSource, stopped);
  } catch (const std::exception& e) {
    // The error is kept for later, so that the options and windows are put back before the message
    // is shown.
    error = QString::fromStdString(e.what());
  }
  options.PutBack();
  // PutBack has to come first, as the finishing run needs the boxes checked again. A stopped or
  // failed script gets no finishing run.
  if (error.isEmpty() && !stopped && options.Any()) {
    try {
      FinishingRun();
    } catch (const std::exception& e) {
      error = QString::fromStdString(e.what());
    }
  }
  ClosingSequence(initialSource);
  if (!error.isEmpty()) {
    ShowErrorBox(QStringLiteral("The script stopped at ") + error);
    close();
  }
}

void TForm14::RunSteps(const Bitmap& initialSource, bool& stopped) {
  const int rows = StringGrid1->rowCount();
  // The row count is read again for each row, because messages processed during a step may let the
  // grid shrink.
  for (int row = 0; row < rows && row < StringGrid1->rowCount(); ++row) {
    try {
      if (RunStep(row, initialSource)) {
        stopped = true;
        return;
      }
    } catch (const std::exception& e) {
      // Row 0 is the header, so the number matches the steps as the user counts them: the first
      // step is row 1.
      throw StepError("row " + std::to_string(row) + ": " + e.what());
    }
  }
}

// Whether the user stopped the step's run.
bool TForm14::RunStep(int row, const Bitmap& initialSource) {
  {
    const QString codeText = Cell(kCodeColumn, row);
    if (codeText.isEmpty()) return false;
    StringGrid1->setCurrentCell(row, 0);
    const int code = CellInteger(codeText);
    // Codes that name neither an effect nor a picture step are skipped without an error.
    if (code < 0 || (code >= kEffectCount && code < 100)) return false;
    if (code >= 100) {
      if (code <= 112)
        RunPictureStep(code, row, initialSource);
      else
        Form4->ListBox1->SetItemIndex(MergeRow());
      return false;
    }
    // The range check above means getitemnumber gets a valid effect number here.
    Form4->ListBox1->SetItemIndex(getitemnumber(code));
    Form4->ListBox1Click();
    for (int slot = 0; slot < 5; ++slot) {
      const QString value = Cell(slot + 1, row);
      // An empty cell leaves the slider where it is.
      if (!value.isEmpty()) Form4->SlotSlider(slot)->SetPosition(CellInteger(value));
    }
    ProcessMessages();
    // The count is taken before the run and compared after it: 2 before and 3 after means the user
    // stopped this run, and the remaining steps are dropped.
    const int stopsBefore = Runs ? Runs->StopsConfirmed : 0;
    DrawAndWait();
    return Runs && Runs->StopsConfirmed != stopsBefore;
  }
}

void TForm14::RunPictureStep(int code, int row, const Bitmap& initialSource) {
  switch (code) {
    case 101:
      resizeleftimage(CellInteger(Cell(1, row)), CellInteger(Cell(2, row)));
      break;
    case 109:
      resizerightimage(CellInteger(Cell(1, row)), CellInteger(Cell(2, row)));
      break;
    case 102: {
      {
        // The inner block ends the busy state and the hourglass before the history is saved.
        QScopedValueRollback<bool> busy(MainForm->Running, true);
        BusyCursor hourglass;
        Bitmap& source = MainForm->Image1();
        // Both filters work in place on the left picture, the contrast first and the sharpening on
        // its outcome.
        EqualizeHistogram(source, 0.23f);
        SharpenAdaptive(source, source, 25);
        MainForm->RepaintPanesNow();
      }
      MainForm->Running = false;
      MainForm->SaveToHistory(1);
      break;
    }
    case 103:
      MainForm->Rotateleft1Click();
      break;
    case 104:
      MainForm->Rotateright1Click();
      break;
    case 105:
      Storeimage(MainForm->Image1());
      break;
    case 106:
      Storeimage(MainForm->Image2());
      break;
    case 107:
      Retrieveimage(QStringLiteral("left"));
      break;
    case 108:
      Retrieveimage(QStringLiteral("right"));
      break;
    case 110:
      swapimages();
      break;
    case 111:
      RestoreSourceBitmap(initialSource);
      break;
    case 112:
      MainForm->NegativeImages();
      // The negative affects both pictures, so both histories get an entry.
      MainForm->SaveToHistory(1);
      MainForm->SaveToHistory(2);
      break;
    default:
      break;
  }
}

void TForm14::FinishingRun() {
  // The swap brings the steps' result to the left, where a run takes its source. ClosingSequence
  // puts the initial picture back there afterwards.
  swapimages();
  Form4->ListBox1->SetItemIndex(kFrameTextureTextRow);
  Form4->ListBox1Click();
  ProcessMessages();
  DrawAndWait();
}

// Follows success, stop and error alike, and undoes what Timer2Timer set up: opacity, animation
// and the save command.
void TForm14::ClosingSequence(const Bitmap& initialSource) {
  RestoreSourceBitmap(initialSource);
  SetOpacity(this, 255);
  SetOpacity(Form4, 255);
  if (MainForm->Window()->isMinimized()) MainForm->Window()->showNormal();
  {
    // The pause ends with this block, before the window is made topmost again.
    TopMostPause pause;
    ProcessMessages();
    Form4->Show();
  }
  SetStayOnTop(this, true);
  MainForm->ShowBusyAnimation(false);
  MainForm->Window()->activateWindow();
  MainForm->Window()->raise();
  if (QAction* save = MainForm->SaveInProgressCommand()) save->setEnabled(true);
  if (Form4->Panel1Visible()) Form4->Image8MouseEnter();
  ProcessMessages();
  DockParamsWindow();
}

// --- window manners ---

void TForm14::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A visual style chosen since the last showing may have changed the font.
  FitScriptColumns(StringGrid1);
  SetStayOnTop(this, true);
}

void TForm14::DockParamsWindow() {
  if (!Form4) return;
  // Puts the parameters window against the right edge: with the frame at left 100 and 480 wide, it
  // goes to x = 580, at the same top.
  const QRect frame = frameGeometry();
  Form4->move(frame.left() + frame.width(), frame.top());
}

void TForm14::moveEvent(QMoveEvent* event) {
  // The parameters window follows only while this window is active, so a move made from elsewhere
  // does not drag it along.
  if (Form4 && isActiveWindow()) DockParamsWindow();
  QDialog::moveEvent(event);
}

// --- texts ---

void TForm14::ApplyLanguageTable(const LanguageTable& table) {
  // Uses the same line numbers as the constructor and BuildMenus. Names already in step rows stay
  // in the language they were added in, which does not matter to the runner.
  setWindowTitle(table.Line(208));
  WriteCaptions<QAction>(table, {{Newscript1, 209},
                                 {Loadscript1, 210},
                                 {Savescript1, 211},
                                 {Addcurrenteffect1, 212},
                                 {Storeleftpanelimage1, 213},
                                 {Storerightpanelimage1, 214},
                                 {Retrievestoredimagetoleftpanel1, 215},
                                 {Retrievestoredimagetorightpanel1, 216},
                                 {Swapleftandrightimages1, 217},
                                 {Restoresourceimage1, 218},
                                 {Resizesourceimage1, 219},
                                 {Resizerightpanelimage1, 220},
                                 {Automaticcontrast1, 17},
                                 {Invertcolors1, 236},
                                 {Deleteline1, 223},
                                 {Insertline1, 224}});
  // Kept for the question Newscript1Click asks later.
  NewScriptMsg = table.Line(225);
  // Changing the cell is enough: the header repaints when row 0's data changes.
  SetCell(0, 0, table.Line(226));
  WriteCaption(SpeedButton1, table, 227);
}

}  // namespace limnara
