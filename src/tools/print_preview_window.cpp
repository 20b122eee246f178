/*
 * Lets the user choose a printer or a PDF file, shows the result on a small page and prints it.
 * The controls themselves hold the settings: the scale is in UpDown1 and the offsets are in the
 * texts of Label3 and Label4. Page and Picture collect the printer's and the main window's numbers
 * anew for each layout, so the preview and the print start from the same values. While the window
 * is shown a timer redraws the preview, which is why several handlers change a setting without
 * redrawing. OK prints to the file or the queue and closes the window only when that succeeded.
 */
#include "tools/print_preview_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>

#include "drawing/frames_window.h"
#include "drawing/main_window_host.h"
#include "drawing/program_windows.h"
#include "drawing/window_language.h"
#include "platform/bitmap_image.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/language_table.h"
#include "platform/print_queues.h"
#include "platform/replace_question.h"
#include "platform/timer.h"
#include "platform/updown.h"
#include "platform/window_helpers.h"

namespace limnara {

TForm6* Form6 = nullptr;

namespace {

// One answerer serves the whole program. As a local static it is built on first use, so it can be
// set before a window exists. While it is empty, the real print dialog is used.
TForm6::PrinterSetupAnswerer& SetupAnswerer() {
  static TForm6::PrinterSetupAnswerer answerer;
  return answerer;
}

// Can be null, with or without a main window, so callers test the result before using it.
QAction* PrintCommand() { return MainForm ? MainForm->PrintCommand() : nullptr; }

}  // namespace

void TForm6::SetPrinterSetupAnswerer(PrinterSetupAnswerer answerer) { SetupAnswerer() = std::move(answerer); }

TForm6::TForm6(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form6"));
  // The widgets come first, because FormCreate writes the printer's name into Memo1.
  BuildWidgets();
  FormCreate();
}

TForm6::~TForm6() = default;

void TForm6::BuildWidgets() {
  setWindowTitle(EnglishText(126));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(456, 329);
  SetFixedLightBackground(this, QColor(223, 223, 223));

  Label6 = new QLabel(EnglishText(127), this);
  Label6->setGeometry(8, 6, 166, 18);
  Memo1 = new QLineEdit(this);
  Memo1->setReadOnly(true);
  Memo1->setGeometry(8, 24, 136, 24);
  // The field is read-only and works like a button: eventFilter turns a click or a key press on it
  // into the printer set-up.
  Memo1->installEventFilter(this);
  BitBtn1 = new QPushButton(QStringLiteral("..."), this);
  BitBtn1->setGeometry(148, 24, 26, 24);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });

  // Handlers hang on clicked, which setChecked does not send, so checking a button from code, as
  // FormShow and the arrows do, runs no handler. The inner lambda copies the member pointer, since
  // this helper's parameters are gone by the time of a click.
  const auto radio = [this](int line, QWidget* parent, int left, int top, int width, void (TForm6::*handler)()) {
    auto* button = new QRadioButton(EnglishText(line), parent);
    button->setGeometry(left, top, width, 20);
    if (handler) connect(button, &QRadioButton::clicked, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    return button;
  };
  // The two group boxes also separate the choices: radio buttons exclude one another only within
  // the same parent, so orientation and position are chosen independently.
  RadioGroup1 = new QGroupBox(EnglishText(190), this);
  RadioGroup1->setGeometry(8, 54, 166, 46);
  RadioButton4 = radio(129, RadioGroup1, 4, 20, 76, &TForm6::RadioButton4Click);
  RadioButton5 = radio(130, RadioGroup1, 80, 20, 86, &TForm6::RadioButton5Click);

  GroupBox1 = new QGroupBox(EnglishText(131), this);
  GroupBox1->setGeometry(8, 106, 166, 146);
  RadioButton1 = radio(132, GroupBox1, 8, 20, 150, &TForm6::RadioButton1Click);
  RadioButton2 = radio(133, GroupBox1, 8, 42, 150, &TForm6::RadioButton2Click);
  RadioButton2->setChecked(true);
  // Checked by the arrows, with no handler of its own.
  RadioButton3 = radio(134, GroupBox1, 8, 64, 150, nullptr);

  // Fills in the two pointers passed by reference. The label is more than a display: OffsetX and
  // OffsetY read the number back from its text, so the label and the arrows must start at the same
  // value.
  const auto offset = [this](const char* name, int top, QLabel*& value, TUpDown*& arrows) {
    auto* caption = new QLabel(QString::fromLatin1(name), GroupBox1);
    caption->setGeometry(12, top, 14, 22);
    arrows = new TUpDown(GroupBox1);
    arrows->setGeometry(28, top, 44, 22);
    arrows->SetRange(-200, 200);
    arrows->SetPosition(0);
    value = new QLabel(QStringLiteral("0"), GroupBox1);
    value->setGeometry(80, top, 60, 22);
  };
  offset("X", 90, Label3, UpDown2);
  offset("Y", 116, Label4, UpDown3);
  UpDown2->OnClick = [this] { UpDown2Click(); };
  UpDown3->OnClick = [this] { UpDown3Click(); };

  Label1 = new QLabel(EnglishText(128), this);
  Label1->setGeometry(8, 258, 166, 18);
  Edit1 = new QLineEdit(QStringLiteral("100%"), this);
  Edit1->setGeometry(8, 278, 64, 24);
  UpDown1 = new TUpDown(this);
  UpDown1->setGeometry(76, 278, 44, 24);
  // The same bounds as FullPageScale's result, so a computed full-page scale always fits the
  // arrows. The start position matches the "100%" already in Edit1.
  UpDown1->SetRange(5, 1000);
  UpDown1->SetPosition(100);
  UpDown1->OnClick = [this] { UpDown1Click(); };
  // Connected last, when UpDown1 exists, because Edit1Change writes to it.
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Guarded([this] { Edit1Change(); }); });

  // The shadow first, so that the page picture lies over it.
  Shape1 = new QWidget(this);
  Shape1->setAutoFillBackground(true);
  QPalette grey = Shape1->palette();
  grey.setColor(QPalette::Window, QColor(100, 100, 100));
  Shape1->setPalette(grey);
  Image1 = new TPictureBox(this);

  Button2 = new QPushButton(QStringLiteral("OK"), this);
  Button2->setGeometry(280, 297, 80, 26);
  Button3 = new QPushButton(EnglishText(137), this);
  Button3->setGeometry(368, 297, 80, 26);
  for (QPushButton* b : {Button2, Button3}) {
    b->setCursor(CursorFor(ScreenCursor::Hand));
    // Keeps Qt from making either of these the button that Enter presses in the dialog.
    b->setAutoDefault(false);
  }
  connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });
  connect(Button3, &QPushButton::clicked, this, [this] { Guarded([this] { Button3Click(); }); });

  Timer1 = new TTimer(this, 500, false);
  // showEvent switches the ticks on and hideEvent switches them off.
  Timer1->OnTimer = [this] { Guarded([this] { Timer1Timer(); }); };
}

// --- the printer ---

void TForm6::FormCreate() {
  // A failure while choosing the target, or a target Qt calls invalid, counts as having no
  // printer; the window is still built.
  NoPrinter = false;
  try {
    ChooseTarget();
    NoPrinter = !printer_->isValid();
  } catch (const std::exception&) {
    NoPrinter = true;
  }
  // The other methods use printer_ without a null test, so there must be an object even when the
  // choice failed.
  if (!printer_) printer_ = std::make_unique<QPrinter>();
  ShowPrinterName();
  // Without a printer the print command has nowhere to go.
  if (NoPrinter)
    if (QAction* print = PrintCommand()) print->setEnabled(false);
}

bool TForm6::PrintsToFile() const { return printer_->outputFormat() == QPrinter::PdfFormat; }

namespace {
constexpr const char* kDefaultPdfName = "Limnara.pdf";
QString DefaultPdfFile() { return QDir(DocumentsFolder()).filePath(QString::fromLatin1(kDefaultPdfName)); }
}  // namespace

// Order of choice: the user's own target while it lasts, the system's default queue, the first
// queue found, and last a PDF file in the documents folder.
void TForm6::ChooseTarget() {
  // Queues come and go while the program runs (a printer plugged in, the print service started
  // late): the choice is made again each time, keeping the user's own while it still exists.
  if (printer_ && chosenByUser_ &&
      (PrintsToFile() || !QPrinterInfo::printerInfo(printer_->printerName()).isNull()))
    return;
  QPrinterInfo queue = QPrinterInfo::defaultPrinter();
  if (queue.isNull()) {
    const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
    if (!all.isEmpty()) queue = all.first();
  }
  // Reached when the user's queue has gone or none was chosen, so later calls choose automatically
  // again.
  chosenByUser_ = false;
  // The same target again keeps the present QPrinter, and with it settings such as the page size
  // and the number of copies.
  if (printer_ && !queue.isNull() && !PrintsToFile() && printer_->printerName() == queue.printerName()) return;
  if (printer_ && queue.isNull() && PrintsToFile() && printer_->outputFileName() == DefaultPdfFile()) return;
  auto next = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (!queue.isNull()) {
    next->setOutputFormat(QPrinter::NativeFormat);
    next->setPrinterName(queue.printerName());
  } else {
    next->setOutputFormat(QPrinter::PdfFormat);
    next->setOutputFileName(DefaultPdfFile());
  }
  // Of the old printer's settings only the orientation is carried over to the new one.
  if (printer_) next->setPageOrientation(printer_->pageLayout().orientation());
  printer_ = std::move(next);
}

void TForm6::ShowPrinterName() {
  Memo1->setText(PrintsToFile() ? QDir::toNativeSeparators(printer_->outputFileName()) : printer_->printerName());
}

void TForm6::SetOrientation(bool landscape) {
  printer_->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

int TForm6::ScreenDpi() const { return logicalDpiX(); }

// Without a printer PW and PH stay 0. The layout functions answer that with an invalid layout or a
// scale of 0, so callers need no test of their own.
PrintPage TForm6::Page() const {
  PrintPage page;
  if (NoPrinter) return page;
  page.PW = printer_->width();
  page.PH = printer_->height();
  // Whole printer dots per screen pixel: a 600 dpi printer and a 96 dpi screen give 6.
  page.dx = DotsPerScreenPixel(printer_->logicalDpiX(), logicalDpiX());
  page.dy = DotsPerScreenPixel(printer_->logicalDpiY(), logicalDpiY());
  page.Landscape = printer_->pageLayout().orientation() == QPageLayout::Landscape;
  return page;
}

// Read from the main window at each call, so a new result shows at the next redraw. Without a main
// window all sizes are 0 and the page stays blank.
PrintPicture TForm6::Picture() const {
  PrintPicture picture;
  if (!MainForm) return picture;
  picture.RW = MainForm->ResultWidth;
  picture.RH = MainForm->ResultHeight;
  picture.W = MainForm->Image2().Width();
  picture.H = MainForm->Image2().Height();
  return picture;
}

int TForm6::Scale() const { return UpDown1->Position(); }
// The labels, not the arrows, are the source of the offsets. Code that moves the picture has to
// write the labels.
int TForm6::OffsetX() const { return Label3->text().toInt(); }
int TForm6::OffsetY() const { return Label4->text().toInt(); }

// --- showing and the page picture ---

void TForm6::FormShow() {
  if (NoPrinter) return;
  const PrintPicture picture = Picture();
  // A square result stays in portrait; 800 by 600 goes to landscape.
  const bool landscape = picture.RW > picture.RH;
  // Set on the printer directly, because checking the radio button below does not run its click
  // handler.
  SetOrientation(landscape);
  (landscape ? RadioButton5 : RadioButton4)->setChecked(true);
  SetStayOnTop(this, true);
}

void TForm6::FormActivate() {
  if (NoPrinter) {
    if (QAction* print = PrintCommand()) print->setEnabled(false);
    return;
  }
  const PagePictureLayout layout = LayOutPagePicture(Page(), Picture(), Scale(), OffsetX(), OffsetY());
  if (!layout.Valid) return;
  // Centres the page in the space right of the 180-pixel column of controls. A page picture of 130
  // by 183 in the 456 by 329 window lands at left 253 and top 73.
  const int left = (width() - 180 - layout.pw) / 2 + 180;
  const int top = (height() - layout.ph) / 2;
  Image1->setGeometry(left, top, layout.pw, layout.ph);
  Shape1->setGeometry(left + 7, top + 7, layout.pw, layout.ph);
  // The page is drawn afresh on white each time, so nothing of an earlier position or scale
  // remains.
  Bitmap page(layout.pw, layout.ph);
  page.Fill(clWhite);
  if (!layout.Empty && MainForm)
    page.canvas().StretchDraw(TRect{layout.x, layout.y, layout.x + layout.w, layout.y + layout.h}, MainForm->Image2());
  Image1->Picture = std::move(page);
  Image1->update();
}

void TForm6::Timer1Timer() {
  // In full-page mode the scale is worked out again at each tick, so it follows a new result or a
  // turned page. In the other modes the user's scale stays.
  if (RadioButton1->isChecked()) RadioButton1Click();
  FormActivate();
}

// --- position and scale ---

void TForm6::ResetOffsets() {
  // Labels and arrows are reset together: the layout reads the labels, while the next arrow click
  // continues from the arrows' position and would otherwise jump back to the old offset.
  Label3->setText(QStringLiteral("0"));
  Label4->setText(QStringLiteral("0"));
  UpDown2->SetPosition(0);
  UpDown3->SetPosition(0);
}

void TForm6::RadioButton1Click() {
  ResetOffsets();
  const int scale = FullPageScale(Page(), Picture());
  // With nothing to fit the scale stays as it was, though the offsets are already back at 0.
  if (scale <= 0) return;
  UpDown1->SetPosition(scale);
  // A changed text calls Edit1Change, which sets the arrows to the value they already hold, so the
  // two settle at once.
  Edit1->setText(QString::number(UpDown1->Position()) + QLatin1Char('%'));
}

// Centring keeps the present scale.
void TForm6::RadioButton2Click() { ResetOffsets(); }

void TForm6::RadioButton4Click() {
  SetOrientation(false);
  FormActivate();
}

void TForm6::RadioButton5Click() {
  SetOrientation(true);
  FormActivate();
}

void TForm6::UpDown1Click() {
  // Leaves full-page mode first; otherwise the next tick would put the fitted scale back over the
  // one just chosen.
  RadioButton3->setChecked(true);
  Edit1->setText(QString::number(UpDown1->Position()) + QLatin1Char('%'));
}

void TForm6::UpDown2Click() {
  // As with the scale, full-page mode has to end here, because its tick sets both offsets back to
  // 0.
  RadioButton3->setChecked(true);
  Label3->setText(QString::number(UpDown2->Position()));
}

void TForm6::UpDown3Click() {
  RadioButton3->setChecked(true);
  Label4->setText(QString::number(UpDown3->Position()));
}

void TForm6::Edit1Change() {
  QString text = Edit1->text();
  // One percent sign at the end is optional: "75%" and "75" both give 75.
  if (text.endsWith(QLatin1Char('%'))) text.chop(1);
  // Half-typed or empty text is left alone until it reads as a number.
  bool ok = false;
  const int value = text.toInt(&ok);
  if (ok) UpDown1->SetPosition(value);
}

// --- printer choice ---

void TForm6::RunPrinterSetup() {
  // The set-up works on a printer of its own, which replaces ours only when accepted: Cancel
  // leaves everything as it was.
  auto proposal = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (PrintsToFile()) {
    proposal->setOutputFormat(QPrinter::PdfFormat);
    proposal->setOutputFileName(printer_->outputFileName());
    // A PDF file takes over the present resolution as well, so the printer pixels keep their size
    // after the set-up.
    proposal->setResolution(printer_->resolution());
  } else {
    proposal->setPrinterName(printer_->printerName());
  }
  proposal->setPageLayout(printer_->pageLayout());
  proposal->setCopyCount(printer_->copyCount());
  bool accepted = false;
  // An answerer takes the dialog's place: it may change the proposal and returns whether it is
  // accepted.
  if (SetupAnswerer()) {
    accepted = SetupAnswerer()(*proposal);
  } else {
    QPrintDialog dialog(proposal.get(), this);
    accepted = dialog.exec() == QDialog::Accepted;
  }
  if (accepted) {
    // The dialog that worked on the proposal is already destroyed here, so the printer can change
    // owner. With chosenByUser_ set, ChooseTarget keeps it at the next showing for as long as its
    // queue exists.
    printer_ = std::move(proposal);
    chosenByUser_ = true;
    NoPrinter = !printer_->isValid();
  }
  ShowPrinterName();
  FormActivate();
}

void TForm6::BitBtn1Click() { RunPrinterSetup(); }
void TForm6::Memo1Click() { RunPrinterSetup(); }
void TForm6::Memo1KeyDown() { RunPrinterSetup(); }

// --- printing ---

void TForm6::Button2Click() {
  if (NoPrinter || !MainForm) return;
  const PrintPage page = Page();
  const PrintPicture picture = Picture();
  // Needed for its pw and ph: the offsets are in pixels of this small page and are scaled up to
  // the real one by its size.
  const PagePictureLayout shown = LayOutPagePicture(page, picture, Scale(), OffsetX(), OffsetY());
  const PrintedRect r = LayOutPrintedPicture(page, picture, Scale(), OffsetX(), OffsetY(), shown.pw, shown.ph);
  // With no result, or one scaled down to nothing, no job starts and the window stays open.
  if (!r.Valid) return;
  // When the page did not go out, the window stays open, so the user can choose another
  // printer or file.
  if (PrintsToFile() ? PrintToFile(page, r) : PrintOnQueue(page, r)) close();
}

QString TForm6::DocumentName() const {
  return MainForm && !MainForm->ImageName().isEmpty() ? MainForm->ImageName() : QStringLiteral("Limnara image");
}

// Draws on whichever device it is given: the file printer itself or the temporary PDF made for a
// queue. The rectangle has to be laid out for that device's resolution and page. MainForm must not
// be null, which Button2Click has checked.
bool TForm6::RenderPage(QPrinter& device, const PrintPage& page, const PrintedRect& r) const {
  device.setDocName(DocumentName());
  QPainter painter;
  if (!painter.begin(&device)) return false;
  painter.fillRect(0, 0, page.PW, page.PH, Qt::white);
  painter.drawImage(QRectF(r.left, r.top, r.w, r.h), WrapBitmap(static_cast<const Bitmap&>(MainForm->Image2())));
  // The painter is ended before the state is read, because finishing the document can itself fail.
  return painter.end() && device.printerState() != QPrinter::Error;
}

bool TForm6::PrintToFile(const PrintPage& page, const PrintedRect& r) {
  const QString target = printer_->outputFileName();
  // The documents folder is made when the page goes there, not before.
  if (target == DefaultPdfFile()) DocumentsFile(QString::fromLatin1(kDefaultPdfName));
  // A refusal here returns false with no error box, and the print window stays open for another
  // choice.
  if (!MayReplaceFile(target)) return false;
  // Written beside the file and renamed over it, so a failed print never destroys a file.
  QTemporaryFile part(target + QStringLiteral(".XXXXXX"));
  bool written = part.open();
  if (written) {
    // Only the reserved name is needed from here on; the printer opens the file by that name
    // itself. QTemporaryFile removes it at the end of the method if it was not renamed.
    part.close();
    printer_->setOutputFileName(part.fileName());
    written = RenderPage(*printer_, page, r);
    // Restored before success is judged, so that after a failure too the window shows, and
    // ChooseTarget compares, the real target and not the temporary name.
    printer_->setOutputFileName(target);
    // The rename runs only after a complete page. Both names lie in the same folder, so the file
    // need not be copied between disks.
    written = written && std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(target).constData()) == 0;
  }
  if (!written) {
    ShowErrorBox(QStringLiteral("The picture was not printed: the file \"%1\" could not be written.")
                     .arg(QDir::toNativeSeparators(target)));
    return false;
  }
  return true;
}

bool TForm6::PrintOnQueue(const PrintPage& page, const PrintedRect& r) {
  const QString queue = printer_->printerName();
  const QueueState state = PrintQueueState(queue);
  // Asked before the page is made, so a queue that is not ready costs no rendering and the user
  // learns the reason.
  if (state.readiness != QueueReadiness::Ready) {
    ShowErrorBox(QueueRefusal(queue, state));
    return false;
  }
  // The page is made as a PDF document of the printer's own page and resolution, then handed
  // to the queue, whose answer says whether the job was taken.
  QTemporaryDir folder;
  // The temporary folder and this document are removed when the method returns, after the job has
  // been handed over.
  const QString document = folder.filePath(QStringLiteral("page.pdf"));
  QPrinter pdf(QPrinter::HighResolution);
  pdf.setOutputFormat(QPrinter::PdfFormat);
  pdf.setOutputFileName(document);
  // The rectangle was computed from printer_, so the PDF needs the same resolution and page layout
  // for it to land in the same place.
  pdf.setResolution(printer_->resolution());
  pdf.setPageLayout(printer_->pageLayout());
  if (!folder.isValid() || !RenderPage(pdf, page, r)) {
    ShowErrorBox(QStringLiteral("The picture was not printed: the page for the printer \"%1\" could not be made.").arg(queue));
    return false;
  }
  std::vector<std::pair<QString, QString>> options{{QStringLiteral("media"), printer_->pageLayout().pageSize().key()}};
  // A single copy is left unsaid.
  if (printer_->copyCount() > 1) options.emplace_back(QStringLiteral("copies"), QString::number(printer_->copyCount()));
  switch (printer_->duplex()) {
    case QPrinter::DuplexLongSide: options.emplace_back(QStringLiteral("sides"), QStringLiteral("two-sided-long-edge")); break;
    case QPrinter::DuplexShortSide: options.emplace_back(QStringLiteral("sides"), QStringLiteral("two-sided-short-edge")); break;
    case QPrinter::DuplexNone: options.emplace_back(QStringLiteral("sides"), QStringLiteral("one-sided")); break;
    // Automatic duplex adds no option, which leaves the choice of sides to the queue.
    case QPrinter::DuplexAuto: break;
  }
  // What the set-up's own pages chose for this printer, as name and value in turn.
  const QStringList chosen = printer_->printEngine()->property(QPrintEngine::PPK_CustomBase).toStringList();
  // The bound i + 1 drops a name without a value: five strings give two pairs, and an empty list
  // gives none.
  for (qsizetype i = 0; i + 1 < chosen.size(); i += 2) options.emplace_back(chosen[i], chosen[i + 1]);
  const PrintJobResult job = SubmitPrintJob(queue, document, DocumentName(), options);
  // A job number of 0 means the queue refused the job; the error text then goes into the message.
  if (job.jobId == 0) {
    ShowErrorBox(QStringLiteral("The picture was not printed: the printer \"%1\" did not take the job (%2).").arg(queue, job.error));
    return false;
  }
  return true;
}

void TForm6::Button3Click() { close(); }

// --- events ---

void TForm6::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (QWidget* main = MainForm ? MainForm->Window() : nullptr) CentreWindowOver(this, main);
  // The order matters: the target is chosen first, FormShow then turns that printer to suit the
  // result, and FormActivate draws the page from both.
  Guarded([this] {
    ChooseTarget();
    ShowPrinterName();
  });
  Guarded([this] { FormShow(); });
  Guarded([this] { FormActivate(); });
  Timer1->SetEnabled(true);
}

void TForm6::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Closing hides the window, so redrawing stops here until the next showEvent.
  Timer1->SetEnabled(false);
}

bool TForm6::event(QEvent* e) {
  // Redraws at once when the user comes back to the window; the event still goes on to QDialog.
  if (e->type() == QEvent::WindowActivate) Guarded([this] { FormActivate(); });
  return QDialog::event(e);
}

bool TForm6::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Memo1) {
    if (e->type() == QEvent::MouseButtonRelease) {
      Guarded([this] { Memo1Click(); });
      // True keeps the event from the field itself, since the set-up has already dealt with it.
      return true;
    }
    if (e->type() == QEvent::KeyPress) {
      // Esc and the keys held for a shortcut (Alt+F4) belong to the window, not to the printer
      // setup, which would open in their place.
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Escape || key == Qt::Key_Alt || key == Qt::Key_Control || key == Qt::Key_Shift ||
          key == Qt::Key_Meta || key == Qt::Key_AltGr || static_cast<QKeyEvent*>(e)->modifiers() & Qt::AltModifier)
        return false;
      Guarded([this] { Memo1KeyDown(); });
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

// --- texts ---

void TForm6::ApplyLanguageTable(const LanguageTable& table) {
  setWindowTitle(table.Line(126));
  WriteCaptions<QLabel>(table, {{Label6, 127}, {Label1, 128}});
  WriteCaptions<QGroupBox>(table, {{RadioGroup1, 190}, {GroupBox1, 131}});
  WriteCaptions<QAbstractButton>(table, {{RadioButton4, 129},
                                         {RadioButton5, 130},
                                         {RadioButton1, 132},
                                         {RadioButton2, 133},
                                         {RadioButton3, 134},
                                         {Button3, 137}});
  // The OK text depends on the main window's Language and not on the table, so that name must be
  // set before this call.
  Button2->setText(OkText());
}

}  // namespace limnara
