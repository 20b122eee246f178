// Pictures into the main window (open, a named file, a dropped file, the clipboard, an address
// on the command line) and results out of it (save, clipboard, wallpaper, print). A picture
// that cannot be read ends the command with its message and leaves both pictures as they were.
#include "app/picture_io.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstring>

#include "app/full_screen_view.h"
#include "app/main_window.h"
#include "app/main_window_widgets.h"
#include "drawing/picture_commands_support.h"
#include "drawing/picture_names.h"
#include "drawing/add_text_window.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/retouch_brush_window.h"
#include "imageio/picture_files.h"
#include "platform/bitmap_image.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/language_messages.h"
#include "platform/language_table.h"
#include "platform/replace_question.h"
#include "platform/window_helpers.h"
#include "tools/batch_window.h"
#include "tools/print_preview_window.h"
#include "tools/script_window.h"

namespace limnara {

namespace {

const QString kUnnamed = QStringLiteral("Limnara image");
const QString kOpenFilter = QStringLiteral("Image files (*.bmp, *.jpg, *.jpeg, *.png)|*.BMP;*.JPG;*.JPEG;*.PNG");
const QString kSaveFilter = QStringLiteral(
    "JPG Image files (*.jpg, *.jpeg)|*.jpg; *.jpeg|PNG Image files (*.png)|*.png;|BMP Image files (*.bmp)|*.bmp");
constexpr int kCoverWaitMs = 850;

}  // namespace

void TForm1::Pause(int ms) {
  if (!limits_.QuickPauses) Sleep(ms);
}

namespace {

QString LowerExtension(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

bool IsJpegName(const QString& fileName) {
  const QString ext = LowerExtension(fileName);
  return ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg");
}

[[noreturn]] void RefuseClipboardPicture(QSize size) {
  throw PictureError("The picture on the clipboard is too large to paste (" + std::to_string(size.width()) + " x " +
                     std::to_string(size.height()) + " pixels).");
}

// The clipboard offers a picture that Qt gave nothing for: it reads none above its own memory
// limit, so the size in the picture's header tells whether that was the reason.
[[noreturn]] void RefuseClipboardPicture(const QMimeData& data) {
  for (const QString& format : data.formats()) {
    if (!format.startsWith(QLatin1String("image/")) && format != QLatin1String("application/x-qt-image")) continue;
    QByteArray bytes = data.data(format);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) RefuseClipboardPicture(size);
  }
  throw PictureError("The picture on the clipboard could not be read.");
}

// Whatever the file holds, as 24 bits; transparent parts of a PNG become white.
Bitmap ReadPictureFile(const QString& fileName) {
  Bitmap picture = ReadPicture24(QFile::encodeName(fileName).toStdString());
  picture.SetPixelFormat(PixelFormat::pf24bit);
  return picture;
}

// A picture from elsewhere (the clipboard) laid on white, as 24 bits.
Bitmap OpaqueBitmap(const QImage& image) {
  if (!image.hasAlphaChannel()) return BitmapFromImage(image);
  QImage white(image.size(), QImage::Format_RGB32);
  white.fill(Qt::white);
  QPainter painter(&white);
  painter.drawImage(0, 0, image);
  painter.end();
  return BitmapFromImage(white);
}

// The drop target of the source pane hands every event to the window's own handler first.
class SourcePaneDrops : public QObject {
 public:
  SourcePaneDrops(TForm1& form, QObject* parent) : QObject(parent), form_(form) {}
  bool eventFilter(QObject*, QEvent* event) override {
    // Only drags reach the window: the pane also sees events while the window is torn down.
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    return form_.ScrollBox1WindowProc(event);
  }

 private:
  TForm1& form_;
};

// Runs when it goes out of scope, however the scope is left.
template <typename F>
class AtExit {
 public:
  explicit AtExit(F f) : f_(std::move(f)) {}
  ~AtExit() {
    try {
      f_();
    } catch (...) {
      // Already on the way out; the error that matters is the one that got us here.
    }
  }
  AtExit(const AtExit&) = delete;
  AtExit& operator=(const AtExit&) = delete;

 private:
  F f_;
};

}  // namespace

// --- downloads ---

Bitmap PictureFromDownload(const std::vector<std::uint8_t>& body) {
  if (DetectPictureKind(body.data(), body.size()) == PictureKind::Unknown)
    throw PictureError("Unrecognized file format!");
  Bitmap picture = DecodePicture24(body);
  picture.SetPixelFormat(PixelFormat::pf24bit);
  return picture;
}

// --- set-up ---

void TForm1::InstallPictureInput() {
  ScrollBox1_->setAcceptDrops(true);
  ScrollBox1_->installEventFilter(new SourcePaneDrops(*this, ScrollBox1_));
  PopupActionBar1_ = new QMenu(this);
  PopupActionBar1_->addAction(EnglishText(1), this, [this] { Guarded([this] { Openpicture1Click(); }); });
  PopupActionBar1_->addAction(EnglishText(15), this,
                             [this] { Guarded([this] { Colleruneimagedepuislepressepapier1Click(); }); });
  // A menu that opens while something runs closes again at once.
  connect(PopupActionBar1_, &QMenu::aboutToShow, this, [this] {
    if (Running) QTimer::singleShot(0, PopupActionBar1_, &QMenu::close);
  });
}

// --- open ---

void TForm1::Openpicture1Click() {
  if (Running) return;
  if (Form13 && Form13->isVisible()) Form13->close();
  const int previousDpi = Dpi();
  SetDpi(300);
  if (ParamsWindowVisible()) {
    if (Form2) Form2->CancelRequested = true;
    Form4->close();
    Pause(1001);
  }
  if (Form9 && Form9->isVisible()) Form9->close();
  if (Form7) Form7->PrepareCover(geometry());
  ProcessMessages();
  TrackBar3_->SetPosition(100);
  ResetParamsPreviewZoom();
  Image1_.FitToPicture();
  Image2_.FitToPicture();

  bool loaded = false;
  // However the command ends, the cover is gone, the zoom fits and the drawing-parameters
  // window is back.
  const AtExit finish([&] {
    if (Form7) Form7->HideCover();
    if (!loaded) SetDpi(previousDpi);
    const bool sourceWider = ScrollBox1_->width() > ScrollBox2_->width();
    const QWidget* box = sourceWider ? static_cast<QWidget*>(PaintBox1_) : static_cast<QWidget*>(PaintBox2_);
    const int w = sourceWider ? SourceWidth() : ResultWidth, h = sourceWider ? SourceHeight() : ResultHeight;
    if (w > 0 && h > 0) {
      const int zoom = std::min(box->width() * 100 / w, box->height() * 100 / h);
      TrackBar3_->SetPosition(zoom >= 100 ? 100 : zoom);
    }
    CenterImages();
    if (!(Form2 && Form2->isVisible()) && Form4) {
      Form4->Show();
      ProcessMessages();
    }
  });

  FileDialogRequest request;
  request.title = EnglishText(1);
  if (!OpenDir().isEmpty() && QFileInfo(OpenDir()).isDir()) request.folder = OpenDir();
  request.fileName = OpenFileName();
  request.filter = kOpenFilter;
  const FileDialogAnswer answer = FileDialog(this, request);
  // A cancelled dialog changes nothing: the pictures, their names and the history stay.
  if (!answer.accepted || answer.fileName.isEmpty()) return;

  BusyCursor hourglass;
  if (Form7) {
    Form7->show();
    ProcessMessages();
    Form7->repaint();
    TForm14::Delay(limits_.QuickPauses ? 0 : kCoverWaitMs);
    Form7->HideCover();
    ProcessMessages();
  }
  const QString file = answer.fileName;
  const int dpi = IsJpegName(file) ? ReadJpegDensity(QFile::encodeName(file).toStdString()) : 300;
  Bitmap picture = ReadPictureFile(file);
  SetDpi(dpi);
  loaded = true;
  SetOpenFileName(file);
  SetNewImageLoaded(true);

  Image1_.Picture = std::move(picture);
  Image2_.Picture = Image1_.Picture;
  Image1_.FitToPicture();
  Image2_.FitToPicture();
  ResultWidth = Image1_.Width;
  ResultHeight = Image1_.Height;
  SetSourceSize(ResultWidth, ResultHeight);
  TrackBar3_->SetPosition(100);
  ResetParamsPanning();
  CentreParamsPreviewCrop(SourceWidth(), SourceHeight());
  SetOpenDir(QFileInfo(file).absolutePath());

  SetUndoAvailable(true);
  SetImageName(QFileInfo(file).fileName());
  WriteStatusLine(ImageName());
  SaveToHistory(1);
  Label4_->clear();
  effectLabel_.clear();
  SetNewImageLoaded(true);
  SaveToHistory(2);
}

// What a file or a download that comes as the new source stops and resets before it is read.
void TForm1::PrepareForNewSource() {
  if (Form2) Form2->CancelRequested = true;
  if (Form13 && Form13->isVisible()) Form13->close();
  TrackBar3_->SetPosition(100);
  Image1_.Picture.SetPixelFormat(PixelFormat::pf24bit);
  Image1_.FitToPicture();
  Image2_.FitToPicture();
}

// The picture read becomes the source and the result, shown at its own size in both panes.
void TForm1::InstallNewSource(Bitmap picture, const QString& statusName) {
  Image1_.Picture = std::move(picture);
  if (Form9 && Form9->isVisible()) Form9->close();
  if (Form9) Form9->TextDrawn = false;
  Image2_.Picture = Image1_.Picture;
  Image1_.FitToPicture();
  Image2_.FitToPicture();
  TrackBar3_->SetPosition(100);
  ProcessMessages();
  ResultWidth = Image1_.Picture.Width();
  ResultHeight = Image1_.Picture.Height();
  SetSourceSize(ResultWidth, ResultHeight);
  SetUndoAvailable(true);
  WriteStatusLine(statusName);
  CenterImages();
}

void TForm1::LoadImageFile(const QString& fileName) {
  PrepareForNewSource();
  const QString ext = LowerExtension(fileName);
  if (ext != QLatin1String(".jpg") && ext != QLatin1String(".jpeg") && ext != QLatin1String(".bmp") &&
      ext != QLatin1String(".png"))
    return;
  Bitmap picture = ReadPictureFile(fileName);
  SetOpenFileName(fileName);
  InstallNewSource(std::move(picture), fileName);
  SetNewImageLoaded(true);
  Label4_->clear();
  effectLabel_.clear();
  SaveToHistory(1);
  SaveToHistory(2);
}

// --- drop ---

bool TForm1::ScrollBox1WindowProc(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (drag->mimeData() && drag->mimeData()->hasUrls())
        drag->acceptProposedAction();
      else
        drag->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QList<QUrl> files = drop->mimeData() ? drop->mimeData()->urls() : QList<QUrl>();
      drop->acceptProposedAction();
      if (!Running && !files.isEmpty()) Guarded([&] { LoadDroppedFile(files); });
      return true;
    }
    default:
      return false;
  }
}

void TForm1::LoadDroppedFile(const QList<QUrl>& files) {
  SaveToHistory(1);
  // Only the first of several dropped files is loaded.
  LoadImageFile(files.isEmpty() ? QString() : files.first().toLocalFile());
  SetImageName(kUnnamed);
  WriteStatusLine(ImageName());
  if (ParamsWindowVisible()) ArmParamsPreview(500);
}

// --- download ---

Bitmap TForm1::DownloadImage(const QString& address) {
  // The windows stay alive while the answer comes in; the idle work waits, as under a box.
  IdleBlocker noIdle;
  QByteArray body;
  bool timedOut = false, tooLarge = false;
  const qint64 limit = limits_.DownloadSizeLimit;
  QNetworkAccessManager manager;
  QNetworkRequest request{QUrl(address)};
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
  });
  const auto tooMuch = [&](qint64 bytes) {
    if (bytes <= limit) return false;
    tooLarge = true;
    reply->abort();
    return true;
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) tooMuch(length.toLongLong());
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    if (tooLarge || timedOut) return;
    if (tooMuch(body.size() + reply->bytesAvailable())) return;
    body += reply->readAll();
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  deadline.start(std::max(1, limits_.DownloadTimeoutMs));
  if (!reply->isFinished()) loop.exec();
  deadline.stop();
  if (!reply->isFinished()) {
    // The application is ending and took every waiting loop with it.
    reply->abort();
    throw PictureError("The download of " + address.toStdString() + " was interrupted.");
  }
  if (timedOut)
    throw PictureError("No picture came from " + address.toStdString() + " within " +
                       std::to_string(std::max(1, limits_.DownloadTimeoutMs / 1000)) + " seconds.");
  if (tooLarge)
    throw PictureError("The answer of " + address.toStdString() + " is larger than " +
                       std::to_string(limit >> 20) + " MB.");
  if (reply->error() != QNetworkReply::NoError) {
    // Qt unpacks a compressed answer itself and, when it cannot, says only "Decompression
    // failed:": a damaged stream and one that would unpack to many times its size (a bomb)
    // end alike.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::UnknownContentError && status >= 200 && status < 300 &&
        reply->hasRawHeader("Content-Encoding"))
      throw PictureError("The answer of " + address.toStdString() +
                         " came compressed and could not be unpacked: its data is damaged, or it would unpack to "
                         "far more than a picture needs (a decompression bomb).");
    throw PictureError(reply->errorString().toStdString());
  }
  if (!tooMuch(body.size() + reply->bytesAvailable())) body += reply->readAll();
  if (tooLarge)
    throw PictureError("The answer of " + address.toStdString() + " is larger than " +
                       std::to_string(limit >> 20) + " MB.");
  return PictureFromDownload(std::vector<std::uint8_t>(body.begin(), body.end()));
}

void TForm1::LoadDownloadedImage(const QString& address) {
  PrepareForNewSource();
  InstallNewSource(DownloadImage(address), kUnnamed);
  SaveToHistory(1);
  SaveToHistory(2);
}

// --- clipboard ---

void TForm1::Colleruneimagedepuislepressepapier1Click() {
  if (Running || (Form9 && Form9->isVisible())) return;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // Without a picture on the clipboard nothing changes.
  if (!data || !data->hasImage()) return;
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) RefuseClipboardPicture(*data);
  if (!Bitmap::SizeAllowed(image.width(), image.height())) RefuseClipboardPicture(image.size());
  Image1_.Picture = OpaqueBitmap(image);
  SetImageName(kUnnamed);
  effectLabel_.clear();
  ProcessMessages();
  Pause(300);
  ProcessMessages();
  Image1_.Picture.SetPixelFormat(PixelFormat::pf24bit);
  Pause(200);
  ProcessMessages();
  if (Image1_.Picture.Width() != Image2_.Picture.Width() || Image1_.Picture.Height() != Image2_.Picture.Height()) {
    Image2_.Picture = Image1_.Picture;
    SetNewImageLoaded(true);
    Label4_->clear();
    effectLabel_.clear();
  }
  TrackBar3_->SetPosition(100);
  ResetParamsPreviewZoom();
  Image1_.FitToPicture();
  Image2_.FitToPicture();
  ResultWidth = Image1_.Width;
  ResultHeight = Image1_.Height;
  SetSourceSize(ResultWidth, ResultHeight);
  WriteStatusLine(ImageName());
  CenterImages();
  SaveToHistory(1);
  SaveToHistory(2);
  if (!(Form2 && Form2->isVisible()) && Form4) Form4->Show();
  ResetParamsPanning();
  CentreParamsPreviewCrop(SourceWidth(), SourceHeight());
  ShowSourceInParamsPreview(Image1_.Picture);
  ArmParamsPreview(500);
}

void TForm1::Copierledessindanslepressepapier1Click() {
  if (Running || (Form9 && Form9->isVisible())) return;
  TrackBar3_->SetPosition(100);
  Image1_.FitToPicture();
  Image2_.FitToPicture();
  Pause(200);
  QGuiApplication::clipboard()->setImage(WrapBitmap(Image2_.Picture).copy());
  Pause(500);
}

// --- save ---

void TForm1::Savepicture1Click() {
  ProcessMessages();
  if (Running) return;
  const bool paramsShown = ParamsWindowVisible();
  if (paramsShown) SetOpacity(Form4, 0);
  // The drawing-parameters window comes back however the command ends.
  const AtExit restore([&] {
    if (paramsShown && Form4) {
      Form4->Show();
      SetOpacity(Form4, 255);
    }
    raise();
    activateWindow();
  });
  TrackBar3_->SetPosition(100);
  const QString proposal = AdjustProposedName(
      ProposedSaveName(ImageName(), saveParametersInFilename_, ParamsEffectName(), ParamsSliderSlots()));
  SetSaveFileName(proposal);
  FileDialogRequest request;
  request.save = true;
  request.title = EnglishText(2);
  request.folder = SaveDir();
  request.fileName = proposal;
  request.filter = kSaveFilter;
  request.filterIndex = 1;
  ProcessMessages();
  const FileDialogAnswer answer = FileDialog(this, request);
  if (!answer.accepted || answer.fileName.isEmpty()) return;
  SetSaveFileName(answer.fileName);
  SetSaveDir(QFileInfo(answer.fileName).absolutePath());

  const QString name = SaveFileNameFor(answer.fileName, answer.filterIndex);
  if (!MayReplaceFile(name)) return;
  // Through a temporary file and a rename: a failed write leaves an existing file whole.
  WriteFileAtomically(QFile::encodeName(name).toStdString(),
                      SavedPictureBytes(Image2_.Picture, answer.filterIndex, Dpi()));
}

// --- wallpaper and print ---

void TForm1::EnregistrerenfonddcranWindows1Click() {
  if (Running) return;
  const QString path = DocumentsFile(QStringLiteral("Limnara.bmp"));
  WriteBmp(QFile::encodeName(path).toStdString(), Image2_.Picture);
  ProcessMessages();
  Pause(500);
  QString error;
  if (!SetDesktopWallpaper(path, &error)) ShowMessage(error);
}

void TForm1::Imprimer1Click() {
  if (Running || !Form6) return;
  Form6->show();
  Form6->raise();
  Form6->activateWindow();
}

}  // namespace limnara
