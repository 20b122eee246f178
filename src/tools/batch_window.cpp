#include "tools/batch_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <future>
#include <stdexcept>

#include "drawing/drawing_parameters_window.h"
#include "drawing/main_window_host.h"
#include "drawing/program_windows.h"
#include "drawing/window_language.h"
#include "effects/tone.h"
#include "imageio/picture_files.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/language_table.h"
#include "platform/timer.h"
#include "platform/window_helpers.h"
#include "tools/single_border.h"
#include "tools/wait_window.h"

namespace limnara {

namespace {

const QString kOpenFilter = QStringLiteral(
    "All Image Files (*.jpg, *.png, *.bmp)|*.jpg;*.jpeg;*.png;*.bmp|PNG Image Files (*.png)|*.png|BMP Image Files "
    "(*.bmp)|*.bmp|JPEG Image Files (*.jpg)|*.jpg;*.jpeg");

QString Extension(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot).toLower();
}

QString FolderWithSlash(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// A picture error that does not say which file it is about gets the file's path in front, so
// that the box shows which of the list's files could not be read or written.
[[noreturn]] void RethrowNamingFile(const PictureError& e, const std::string& file) {
  const std::string message = e.what();
  if (message.find(file) != std::string::npos) throw e;
  throw PictureError(file + ": " + message);
}

// How often the wait for the chosen effect looks; the loop sleeps in between.
constexpr int kChoiceLookMs = 10;

// The drawing-parameters window's caption while the batch's effect is chosen. The table has
// no sentence for it; its words for the batch, the effect box and the button say what is
// asked: "Batch processing: Drawing style -> Draw!".
QString ChoosingCaption() {
  const QString language = MainForm ? MainForm->LanguageName() : QString();
  const LanguageTable table = LanguageTable::Available(language) ? LanguageTable::Load(language) : EnglishTable();
  return table.Line(36).trimmed() + QStringLiteral(": ") + table.Line(75).trimmed() + QString::fromUtf8(" \u2192 ") +
         table.Line(80).trimmed();
}

}  // namespace

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {
  setAcceptDrops(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TFileListBox::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFileListBox::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFileListBox::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  event->acceptProposedAction();
  if (OnFilesDrop) Guarded([&] { OnFilesDrop(paths); });
}

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(EnglishText(36));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* grid = new QGridLayout(this);
  Label1 = new QLabel(EnglishText(33), this);
  ListBox1 = new TFileListBox(this);
  ListBox1->OnFilesDrop = [this](const QStringList& paths) { FilesDrop(paths); };
  ListBox1->installEventFilter(this);
  Button1 = new QPushButton(EnglishText(37), this);
  Label2 = new QLabel(EnglishText(34), this);
  Edit1 = new QLineEdit(this);
  Button2 = new QPushButton(QStringLiteral("..."), this);
  CheckBox1 = new QCheckBox(EnglishText(35), this);
  Button4 = new QPushButton(EnglishText(38), this);
  Button5 = new QPushButton(EnglishText(39), this);
  QFont bold = Button5->font();
  bold.setBold(true);
  Button5->setFont(bold);
  Button5->setStyleSheet(QStringLiteral("color: #800000"));
  for (QPushButton* b : {Button1, Button2, Button4, Button5}) b->setCursor(Qt::PointingHandCursor);
  grid->addWidget(Label1, 0, 0, 1, 3);
  grid->addWidget(ListBox1, 1, 0, 1, 3);
  grid->addWidget(Button1, 2, 2);
  grid->addWidget(Label2, 3, 0, 1, 3);
  grid->addWidget(Edit1, 4, 0, 1, 2);
  grid->addWidget(Button2, 4, 2);
  grid->addWidget(CheckBox1, 5, 0, 1, 3);
  grid->addWidget(Button4, 6, 1);
  grid->addWidget(Button5, 6, 2);
  GiveSingleBorder(this, 394, 378);
  connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });
  connect(Button4, &QPushButton::clicked, this, [this] { Guarded([this] { Button4Click(); }); });
  connect(Button5, &QPushButton::clicked, this, [this] { Guarded([this] { Button5Click(); }); });
  connect(Edit1, &QLineEdit::editingFinished, this, [this] { Guarded([this] { Edit1Exit(); }); });
  Timer1 = new TTimer(this, 0);
  Timer1->OnTimer = [this] { Guarded([this] { Timer1Timer(); }); };
  CancelRequested = false;
  RegisterBatchWindow(this);
}

TForm2::~TForm2() { ForgetBatchWindow(this); }

// --- the list ---

bool TForm2::IsPictureFile(const QString& path) {
  const QString ext = Extension(path);
  return ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") || ext == QLatin1String(".png") ||
         ext == QLatin1String(".bmp");
}

void TForm2::EmptyOutputFolderFromFirst(const QString& path) {
  if (!Edit1->text().isEmpty() || path.isEmpty()) return;
  Edit1->setText(FolderWithSlash(QFileInfo(path).absolutePath()));
}

void TForm2::FilesDrop(const QStringList& paths) {
  for (const QString& path : paths)
    if (IsPictureFile(path)) ListBox1->addItem(path);
  if (ListBox1->count() > 0) EmptyOutputFolderFromFirst(ListBox1->item(0)->text());
}

void TForm2::Button1Click() {
  if (MainForm && MainForm->Running) return;
  FileDialogRequest request;
  request.title = EnglishText(37);
  request.filter = kOpenFilter;
  request.multiple = true;
  const FileDialogAnswer answer = FileDialog(this, request);
  if (answer.accepted) ListBox1->addItems(answer.fileNames);
  EmptyOutputFolderFromFirst(answer.fileName);
}

void TForm2::Button2Click() {
  if (MainForm && MainForm->Running) return;
  FileDialogRequest request;
  request.title = QStringLiteral("Select a directory");
  request.directory = true;
  const FileDialogAnswer answer = FileDialog(this, request);
  if (answer.accepted && !answer.fileName.isEmpty()) Edit1->setText(FolderWithSlash(answer.fileName));
}

void TForm2::Edit1Exit() {
  if (!QFileInfo(Edit1->text()).isDir()) Edit1->clear();
}

void TForm2::ListBox1KeyDown(int key) {
  if (key != Qt::Key_Delete) return;
  for (int i = ListBox1->count() - 1; i >= 0; --i)
    if (ListBox1->item(i)->isSelected()) delete ListBox1->takeItem(i);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListBox1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Delete) {
      Guarded([this, key] { ListBox1KeyDown(key); });
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// --- one file ---

Bitmap TForm2::ReadPicture(const QString& path) {
  const std::string file = QFile::encodeName(path).toStdString();
  try {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(file);
    const QString ext = Extension(path);
    const PictureKind kind = DetectPictureKind(bytes.data(), bytes.size());
    const PictureKind wanted = ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") ? PictureKind::Jpeg
                               : ext == QLatin1String(".png")                                 ? PictureKind::Png
                                                                                              : PictureKind::Bmp;
    if (kind != wanted) throw PictureError(("Not a picture of its type: " + path).toStdString());
    return DecodePicture24(bytes);
  } catch (const PictureError& e) {
    RethrowNamingFile(e, file);
  }
}

void TForm2::OpenImage(const QString& path) { ShowOpenedPicture(ReadPicture(path)); }

// While a run draws, the next file of the list is read and the last result written on threads
// of their own, so that the batch's file work overlaps the runs instead of adding to them.
// Everything the windows see still happens in the list's order on the windows' thread: a file
// that cannot be read fails when its turn comes, and a result that cannot be written fails
// before the next run starts.
class TForm2::FileWorkAhead {
 public:
  explicit FileWorkAhead(Bitmap& result) : result_(result) {}
  ~FileWorkAhead() {
    if (read_.valid()) read_.wait();
    try {
      StartPendingWriting();
    } catch (...) {
      // No memory for the copy: the conversion is ending with an error already.
    }
    if (write_.valid()) write_.wait();
  }

  void StartReading(const QString& path) {
    if (read_.valid()) read_.wait();
    readPath_ = path;
    read_ = std::async(std::launch::async, [path] { return ReadPicture(path); });
  }

  // The picture of the file: the one read ahead when it is this file's, else read now.
  Bitmap Take(const QString& path) {
    if (read_.valid()) {
      std::future<Bitmap> ahead = std::move(read_);
      if (readPath_ == path) return ahead.get();
      ahead.wait();
    }
    return ReadPicture(path);
  }

  // The result now shown is to be written to `output`. The writing starts when the next file's
  // picture replaces it (the result's own store handed to the writer, no copy of it made), or,
  // where none comes, from a copy, so that the result stays shown.
  void WriteResult(const QString& output) {
    FinishWriting();
    pendingOutput_ = output;
  }

  void HandOverResult() {
    if (pendingOutput_.isEmpty()) return;
    picture_ = std::move(result_);
    StartWriting();
  }

  // Waits for the last result's writing; its error, if any, is raised here.
  void FinishWriting() {
    StartPendingWriting();
    if (write_.valid()) write_.get();
  }

 private:
  void StartPendingWriting() {
    if (pendingOutput_.isEmpty()) return;
    picture_.Assign(result_);
    StartWriting();
  }

  void StartWriting() {
    write_ = std::async(std::launch::async, [this, file = QFile::encodeName(pendingOutput_).toStdString()] {
      picture_.SetPixelFormat(PixelFormat::pf24bit);
      // By the output's type; a name without one is written as a bitmap.
      try {
        WritePictureByExtension(file, picture_);
      } catch (const PictureError& e) {
        RethrowNamingFile(e, file);
      }
    });
    pendingOutput_.clear();
  }

  Bitmap& result_;
  QString readPath_;
  std::future<Bitmap> read_;
  QString pendingOutput_;
  Bitmap picture_;
  std::future<void> write_;
};

void TForm2::ShowOpenedPicture(Bitmap source, FileWorkAhead* files) {
  MainForm->SetZoom(100);
  // The last result goes to its writer as it stands, in the moment the new picture replaces it.
  if (files) files->HandOverResult();
  MainForm->Image1() = std::move(source);
  // Into the store the last source leaves when the pictures keep their size.
  MainForm->Image2().Assign(MainForm->Image1());
  MainForm->ResultWidth = MainForm->Image1().Width();
  MainForm->ResultHeight = MainForm->Image1().Height();
  MainForm->SetSourceSize(MainForm->ResultWidth, MainForm->ResultHeight);
  // The effects that lean on the source's average colour must see this picture's, not the
  // one opened before it.
  ComputeAverageColor(ProgramContext(), MainForm->Image1());
  MainForm->FitImagesToPictures();
}

QString TForm2::OutputFileName(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return name + QStringLiteral("_Limnara");
  return name.left(dot) + QStringLiteral("_Limnara") + name.mid(dot);
}

QString TForm2::OutputPath(const QString& path) const { return FolderWithSlash(Edit1->text()) + OutputFileName(path); }

bool TForm2::SaveImage(const QString& path, FileWorkAhead& files) {
  const QString output = OutputPath(path);
  if (QFileInfo::exists(output) && !CheckBox1->isChecked()) return false;
  files.WriteResult(output);
  return true;
}

// --- the conversion ---

void TForm2::Button5Click() {
  // Also refused while a conversion goes on: Process given again from inside it (the window
  // still takes clicks between the runs) would convert the list a second time, nested.
  if (!MainForm || MainForm->Running || Converting) return;
  if (ListBox1->count() == 0) {
    close();
    return;
  }
  if (Edit1->text().isEmpty() || !QFileInfo(Edit1->text()).isDir()) {
    ShowMessage(QStringLiteral("Please choose an existing output directory first."));
    return;
  }
  CancelRequested = false;
  QScopedValueRollback<bool> converting(Converting, true);
  if (Form4) Form4->hide();
  const QString first = ListBox1->item(0)->text();
  OpenImage(first);
  MainForm->SetImageName(first);
  MainForm->SetOpenFileName(first);
  if (TTimer* runTimer = RunTimer()) runTimer->SetInterval(0);
  if (Form4 && !ChooseEffect()) {
    // Cancel, the window's close or the program's end came while the effect was chosen.
    EndConversion();
    return;
  }
  int written = 0;
  QStringList skipped;
  FileWorkAhead files(MainForm->Image2());
  const auto end = [this, &files] {
    EndConversion();
    files.FinishWriting();
  };
  // The list may shrink while the files are converted (Delete, Cancel): its current count
  // bounds the loop.
  for (int i = 0; i < ListBox1->count(); ++i) {
    if (BatchCancelled) return end();
    ListBox1->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
    const QString path = ListBox1->item(i)->text();
    if (i > 0) {
      ShowOpenedPicture(files.Take(path), &files);
      MainForm->SetImageName(path);
      MainForm->SetOpenFileName(path);
    }
    if (!BatchCancelled) CancelRequested = false;
    TTimer* runTimer = RunTimer();
    if (runTimer) runTimer->SetInterval(100);
    // The last result is written while the run timer counts down; no tick comes before the
    // message loop runs again.
    try {
      files.FinishWriting();
    } catch (...) {
      if (runTimer) runTimer->SetInterval(0);
      throw;
    }
    MainForm->Running = true;
    if (i + 1 < ListBox1->count()) files.StartReading(ListBox1->item(i + 1)->text());
    if (!WaitInLoop([this] { return BatchCancelled || RunHasEnded(); }, kRunWaitCapMs))
      throw std::runtime_error(("The run on " + path + " did not end.").toStdString());
    // A run stopped by Cancel, by the window's close or by the program's end is no result:
    // nothing is written for this file.
    if (BatchCancelled) return end();
    ProcessMessages();
    if (BatchCancelled) return end();
    if (SaveImage(path, files))
      ++written;
    else
      skipped << OutputFileName(path);
    if (BatchCancelled) return end();
    MainForm->SetOpenFileName(path);
  }
  files.FinishWriting();
  if (Form4) Form4->hide();
  ListBox1->clear();
  QString report = QStringLiteral("%1 file(s) written to %2.").arg(written).arg(Edit1->text());
  if (!skipped.isEmpty())
    report += QStringLiteral("\nSkipped, since they exist already: ") + skipped.join(QStringLiteral(", "));
  ShowMessage(report);
  // The conversion is over: this close is the ordinary one.
  Converting = false;
  close();
}

bool TForm2::ChooseEffect() {
  // The drawing-parameters window is the only one that takes input while the effect is
  // chosen, and stays above this window; its own boxes (frames, text, brush files) are modal
  // in their turn.
  const QString caption = Form4->windowTitle();
  const bool onTop = StaysOnTop(Form4);
  Form4->hide();
  Form4->setWindowModality(Qt::ApplicationModal);
  SetStayOnTop(Form4, true);
  Form4->setWindowTitle(ChoosingCaption());
  bool closed = false;
  const QMetaObject::Connection closing = connect(Form4, &QDialog::finished, this, [&closed] { closed = true; });
  // Built under the main window, it would be kept with that one, below this window.
  SetOwnerWindow(Form4, this);
  Form4->Show();
  // "Draw!" closes the window, and so does its close box; hidden with no box of its own open
  // (a visual-style command hides it) counts as closed too.
  const auto done = [&closed, this] {
    return closed || BatchCancelled || (!Form4->isVisible() && !QApplication::activeModalWidget());
  };
  // However long the choice takes. A wait that a handler's own nested loop ended early goes on;
  // a loop that will not run any more (the program is ending) ends it.
  QEventLoop loop;
  QTimer look;
  look.setInterval(kChoiceLookMs);
  connect(&look, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  look.start();
  while (!done())
    if (loop.exec() != 0) break;
  disconnect(closing);
  Form4->hide();
  Form4->setWindowModality(Qt::NonModal);
  SetOwnerWindow(Form4, nullptr);
  SetStayOnTop(Form4, onTop);
  Form4->setWindowTitle(caption);
  return !BatchCancelled;
}

void TForm2::StopConversion() {
  CancelRequested = true;
  BatchCancelled = true;
}

void TForm2::EndConversion() {
  ListBox1->clear();
  Timer1->SetInterval(1000);
}

void TForm2::Button4Click() {
  StopConversion();
  ListBox1->clear();
  Timer1->SetInterval(1000);
}

void TForm2::Timer1Timer() {
  Timer1->SetInterval(0);
  BatchCancelled = false;
  close();
}

// --- window handlers ---

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CancelRequested = false;
  SetStayOnTop(this, true);
}

void TForm2::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    // Coming back to the window during a conversion (the run ended, a box closed) must not
    // take back a Cancel given in it.
    if (!Converting) BatchCancelled = false;
    if (MainForm) MainForm->SetRotateShortcuts(false);
  }
}

void TForm2::closeEvent(QCloseEvent* event) {
  if (Converting) {
    // Closed in the middle of a conversion: the run under way stops and nothing more is
    // written. The flags of the run are left to it.
    StopConversion();
  } else {
    CancelRequested = false;
    if (MainForm) MainForm->Running = false;
  }
  if (MainForm) MainForm->SetRotateShortcuts(true);
  QDialog::closeEvent(event);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
  // Esc stops nothing here and does not close the window.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

// --- texts ---

void TForm2::ApplyLanguageTable(const LanguageTable& table) {
  setWindowTitle(table.Line(36));
  WriteCaptions<QLabel>(table, {{Label1, 33}, {Label2, 34}});
  WriteCaptions<QAbstractButton>(table, {{CheckBox1, 35}, {Button1, 37}, {Button4, 38}, {Button5, 39}});
}

}  // namespace limnara
