/*
 * Lays one line of text over the result picture and keeps it movable until the user accepts it.
 * Edits to the text and moves of the scroll bars reach Edit1Change, which sets the font, places
 * the text, pastes back the saved pixels and then saves and draws at the new place. TextX, TextY,
 * BackupBitmap and drawnBox_ describe the drawing now on the result and have to change together.
 * FormActivate must run before any redraw, because it takes the first backup and sets Activated.
 * Accepting clears TextDrawn so that FormClose leaves the text in place, while the other ways out
 * let FormClose erase it.
 */
#include "drawing/add_text_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

#include "drawing/drawing_parameters_window.h"
#include "drawing/frames_window.h"
#include "drawing/main_window_host.h"
#include "drawing/program_windows.h"
#include "drawing/window_language.h"
#include "platform/bitmap_image.h"
#include "platform/colour_font_dialogs.h"
#include "platform/event_loop.h"
#include "platform/language_table.h"
#include "platform/settings_file.h"
#include "platform/window_helpers.h"

namespace limnara {

TForm9* Form9 = nullptr;

int TextWidthOn(const Canvas& canvas, const std::string& text) {
  return QFontMetrics(CanvasFont(canvas.Font)).horizontalAdvance(QString::fromStdString(text));
}

int TextHeightOn(const Canvas& canvas, const std::string& text) {
  (void)text;
  return QFontMetrics(CanvasFont(canvas.Font)).height();
}

void WriteAntiAlias(Canvas& canvas, int x, int y, const std::string& text) {
  // The 10 extra pixels leave room on the right for glyphs that reach beyond their measured
  // advance.
  const int w = TextWidthOn(canvas, text) + 10, h = TextHeightOn(canvas, text);
  if (w <= 0 || h <= 0) return;
  // The part of the box outside the picture stays white here and is never copied back.
  Bitmap small(w, h);
  // The pixels already on the canvas go under the text first, so the averaged edges mix with the
  // picture and not with a plain background.
  small.canvas().BitBlt(0, 0, w, h, canvas.Target(), x, y);
  Bitmap big(2 * w, 2 * h);
  big.canvas().StretchDraw({0, 0, 2 * w, 2 * h}, small);
  {
    QImage image = WrapBitmap(big);
    QPainter painter(&image);
    // Both the copy of the background and the font are doubled, so a 12 point text is drawn at 24
    // points and returns to its own size when averaged.
    TFont doubled = canvas.Font;
    doubled.Size *= 2;
    QFont font = CanvasFont(doubled);
    // The averaging below is the smoothing: the glyphs themselves are drawn hard.
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);
    painter.setPen(ToQColor(canvas.Font.Color));
    // The box starts 2 doubled pixels to the left, which is 1 pixel in the final picture. Its
    // width of 2 * w + 2 puts the right edge exactly at 2 * w.
    painter.drawText(QRect(-2, 0, 2 * w + 2, 2 * h), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QString::fromStdString(text));
  }
  // Each output pixel is the mean of a 2 by 2 block, taken separately for each of its 3 bytes. For
  // i = 1 the block uses bytes 6 to 11 of two neighbouring rows; two samples of 255 and two of 0
  // give 510 / 4 = 127. The painter has to be finished by now, which is why it lives in its own
  // block.
  for (int j = 0; j < h; ++j) {
    const std::uint8_t* r0 = big.ScanLine(2 * j);
    const std::uint8_t* r1 = big.ScanLine(2 * j + 1);
    std::uint8_t* out = small.ScanLine(j);
    for (int i = 0; i < w; ++i)
      for (int k = 0; k < 3; ++k)
        out[3 * i + k] = static_cast<std::uint8_t>(
            (r0[6 * i + k] + r0[6 * i + 3 + k] + r1[6 * i + k] + r1[6 * i + 3 + k]) / 4);
  }
  canvas.Draw(x, y, small);
}

// bar_ refers to the window's pointer and does not copy it, so the object may be built while that
// pointer is still null and follows it once the scroll bar exists. Until then assigning does
// nothing and reading gives 0.
ScrollPosition& ScrollPosition::operator=(int position) {
  if (bar_) bar_->setValue(position);
  return *this;
}

ScrollPosition::operator int() const { return bar_ ? bar_->value() : 0; }

TForm9::TForm9(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form9"));
  setWindowTitle(EnglishText(138));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(433, 214);
  auto hand = [](QWidget* w) { w->setCursor(Qt::PointingHandCursor); };

  Label1 = new QLabel(EnglishText(139), this);
  Label1->move(12, 6);
  Label1->adjustSize();
  Edit1 = new QLineEdit(QStringLiteral("Limnara"), this);
  Edit1->setGeometry(12, 24, 408, 26);
  QFont boxFont(QStringLiteral("DejaVu Sans"));
  boxFont.setPixelSize(15);
  Edit1->setFont(boxFont);
  Edit1->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; }"));

  BitBtn1 = new QPushButton(QIcon::fromTheme(QStringLiteral("preferences-desktop-font")), EnglishText(140), this);
  BitBtn1->setGeometry(12, 60, 96, 30);
  hand(BitBtn1);
  BitBtn2 = new QPushButton(QIcon::fromTheme(QStringLiteral("preferences-desktop-color"),
                                             QIcon::fromTheme(QStringLiteral("color-select"))),
                            EnglishText(141), this);
  BitBtn2->setGeometry(114, 60, 96, 30);
  hand(BitBtn2);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setGeometry(222, 62, 198, 26);
  ComboBox1->setMaxVisibleItems(10);
  // The ten entries are the presets 0 to 9, and SetPos switches on their index: 0 is the user's
  // own position, 1 to 3 the top row, 4 to 6 the middle, 7 to 9 the bottom. The order must stay
  // the same here, in SetPos and in ApplyLanguageTable.
  for (int line = 142; line <= 151; ++line) ComboBox1->addItem(EnglishText(line));
  ComboBox1->setCurrentIndex(9);
  CheckBox1 = new QCheckBox(EnglishText(152), this);
  CheckBox1->move(12, 98);
  CheckBox1->adjustSize();
  CheckBox1->setChecked(true);

  Label2 = new QLabel(QStringLiteral("x ="), this);
  Label2->move(12, 132);
  Label2->adjustSize();
  Edit2 = new QLineEdit(this);
  Edit2->setGeometry(40, 128, 62, 24);
  ScrollBar1 = new QScrollBar(Qt::Horizontal, this);
  ScrollBar1->setGeometry(108, 131, 138, 18);
  ScrollBar1->setPageStep(0);
  Label3 = new QLabel(QStringLiteral("y ="), this);
  Label3->move(12, 166);
  Label3->adjustSize();
  Edit3 = new QLineEdit(this);
  Edit3->setGeometry(40, 162, 62, 24);
  ScrollBar2 = new QScrollBar(Qt::Horizontal, this);
  ScrollBar2->setGeometry(108, 165, 138, 18);
  ScrollBar2->setPageStep(0);

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setGeometry(258, 112, 162, 49);
  hand(Button1);
  Button3 = new QPushButton(EnglishText(137), this);
  Button3->setGeometry(258, 170, 162, 32);
  hand(Button3);
  Button2 = new QPushButton(EnglishText(137), this);
  Button2->hide();
  // Without this Qt would let Enter in one of the text boxes press a button of the dialog.
  for (QPushButton* b : {BitBtn1, BitBtn2, Button1, Button2, Button3}) b->setAutoDefault(false);

  FontDialog1Font.Name = "DejaVu Sans";
  FontDialog1Font.Size = 12;
  FontDialog1Font.Color = clWhite;
  BackupBitmap = Bitmap(1, 1);
  TextDrawn = false;
  Activated = false;

  // Text set from code while the window is hidden (the settings file) draws nothing.
  connect(Edit1, &QLineEdit::textChanged, this, [this] {
    if (isVisible()) Guarded([this] { Edit1Change(); });
  });
  connect(Edit2, &QLineEdit::textChanged, this, [this] { Guarded([this] { Edit2Change(); }); });
  connect(Edit3, &QLineEdit::textChanged, this, [this] { Guarded([this] { Edit3Change(); }); });
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] { Guarded([this] { ScrollBar1Change(); }); });
  connect(ScrollBar2, &QScrollBar::valueChanged, this, [this] { Guarded([this] { ScrollBar2Change(); }); });
  // The activated signal comes only from a choice by the user, so the setCurrentIndex calls in
  // FormActivate and ChooseUserDefined do not run ComboBox1Change. The clicked signal of the check
  // box likewise ignores setChecked.
  connect(ComboBox1, &QComboBox::activated, this, [this] { Guarded([this] { ComboBox1Change(); }); });
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { Guarded([this] { CheckBox1Click(); }); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn2Click(); }); });
  connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button3Click(); }); });
  connect(Button3, &QPushButton::clicked, this, [this] { Guarded([this] { Button3Click(); }); });
  for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Edit3),
                     static_cast<QWidget*>(ScrollBar1), static_cast<QWidget*>(ScrollBar2)})
    w->installEventFilter(this);
}

// --- drawing ---

Canvas& TForm9::ResultCanvas() {
  // Without a main window callers get this shared 1 by 1 picture, so they can set fonts and
  // colours without testing for null.
  static Bitmap none(1, 1);
  return MainForm ? MainForm->Image2().canvas() : none.canvas();
}

std::string TForm9::DrawnText() const { return (Edit1->text() + QLatin1Char(' ')).toStdString(); }

// Measures with whatever font the result's canvas holds at the moment, so PrepareFont has to run
// first when the chosen font may have changed.
int TForm9::TextWidth() const {
  return MainForm ? TextWidthOn(MainForm->Image2().canvas(), Edit1->text().toStdString()) : 0;
}

int TForm9::TextHeight() const {
  return MainForm ? TextHeightOn(MainForm->Image2().canvas(), Edit1->text().toStdString()) : 0;
}

void TForm9::PrepareFont() {
  Canvas& c = ResultCanvas();
  c.Font = FontDialog1Font;
  c.Brush.Style = BrushStyle::bsClear;
}

void TForm9::CopyBox(Bitmap& into) const {
  if (!MainForm) return;
  // The size is read before the assignment because into may be BackupBitmap itself, as it is in
  // WriteText and FormActivate.
  const int w = BackupBitmap.Width(), h = BackupBitmap.Height();
  into = Bitmap(w, h);
  into.canvas().BitBlt(0, 0, w, h, MainForm->Image2(), TextX, TextY);
}

void TForm9::DrawTextAt(int x, int y) {
  Canvas& c = ResultCanvas();
  const std::string text = DrawnText();
  // The shadow goes first, one pixel right and down, so that the text covers it. The canvas font
  // then gets the chosen colour back, or the text itself would be black too.
  if (CheckBox1->isChecked()) {
    c.Font.Color = clBlack;
    WriteAntiAlias(c, x + 1, y + 1, text);
    c.Font.Color = FontDialog1Font.Color;
  }
  WriteAntiAlias(c, x, y, text);
}

void TForm9::RepaintResult() {
  if (MainForm) MainForm->RefreshImage2();
}

// Puts the saved pixels back at TextX and TextY, which must still be those of the last drawing;
// moving the scroll bars does not touch them. When the result no longer matches drawnBox_, nothing
// is pasted, and later calls return at once until a new box is recorded.
void TForm9::EraseText() {
  if (!MainForm || BackupBitmap.Empty() || drawnBox_.Empty()) return;
  Bitmap now;
  CopyBox(now);
  if (!now.SamePixels(drawnBox_)) {
    // The result was replaced since the text was drawn: its backup belongs to another picture.
    drawnBox_ = Bitmap();
    return;
  }
  MainForm->Image2().canvas().Draw(TextX, TextY, BackupBitmap);
}

void TForm9::WriteText() {
  if (!MainForm) return;
  Canvas& c = ResultCanvas();
  const std::string text = DrawnText();
  // The margins of 50 and 20 make the backup larger than anything DrawTextAt touches: the widest
  // reach is the shadow's, at text width + 10 + 1 across and text height + 1 down.
  BackupBitmap = Bitmap(TextWidthOn(c, text) + 50, TextHeightOn(c, text) + 20);
  TextX = ScrollBar1->value() - 1;
  TextY = ScrollBar2->value() - 5;
  // The order matters: the backup is taken before the drawing and drawnBox_ after it. An old text
  // must already be erased, or it would be saved as part of the picture.
  CopyBox(BackupBitmap);
  DrawTextAt(TextX, TextY);
  CopyBox(drawnBox_);
  // Whatever cleared the flag before, an uncommitted text is on the result again now, with
  // the pixels under it saved: closing must take it away.
  TextDrawn = true;
  RepaintResult();
}

void TForm9::SetScrollMinimums() {
  // The minimum lies one and a half text widths left of the picture, so the text can be pushed out
  // of it completely: a width of 100 gives -150.
  ScrollBar1->setMinimum(-(TextWidth() * 150 / 100));
  ScrollBar2->setMinimum(-(TextHeight() * 150 / 100));
}

// Only moves the scroll bars; the text follows through their change handlers or through the
// WriteText that comes later in Edit1Change.
void TForm9::SetPos() {
  if (!MainForm) return;
  const int w = MainForm->ResultWidth, h = MainForm->ResultHeight;
  const bool framed = Form4 && Form4->CheckBox1 && Form4->CheckBox1->isChecked();
  // With the frame option on, mx and my are the frame's thickness on one side, so presets are
  // measured from the picture inside it. A result 440 wide around a source 400 wide gives mx = 20;
  // preset 3 then puts an upright text 100 wide at 440 - 23 - 100 = 317.
  const int mx = framed ? (w - MainForm->SourceWidth()) / 2 : 0;
  const int my = framed ? (h - MainForm->SourceHeight()) / 2 : 0;
  const int tw = TextWidth(), th = TextHeight();
  const TFont& f = FontDialog1Font;
  // Italic text leans out of its box on the right: a blank's width more, for italic alone.
  const bool italicAlone = f.Italic && !f.Bold && !f.Underline && !f.StrikeOut;
  const int twr = italicAlone ? TextWidthOn(ResultCanvas(), DrawnText()) : tw;
  int x = ScrollBar1->value(), y = ScrollBar2->value();
  switch (ComboBox1->currentIndex()) {
    case 1: x = mx + 3; y = my + 3; break;
    case 2: x = (w - tw) / 2; y = my + 3; break;
    case 3: x = w - (mx + 3) - twr; y = my + 3; break;
    case 4: x = mx + 3; y = (h - th) / 2; break;
    case 5: x = (w - tw) / 2; y = (h - th) / 2; break;
    case 6: x = w - (mx + 3) - twr; y = (h - th) / 2; break;
    case 7: x = mx + 3; y = h - my + 3 - th; break;
    case 8: x = (w - tw) / 2; y = h - my + 3 - th; break;
    case 9: x = w - (mx + 3) - twr; y = h - my + 3 - th; break;
    // Index 0, the user's own position, and an empty selection leave the scroll bars where they
    // are.
    default: return;
  }
  ScrollBar1->setValue(std::clamp(x, ScrollBar1->minimum(), ScrollBar1->maximum()));
  ScrollBar2->setValue(std::clamp(y, ScrollBar2->minimum(), ScrollBar2->maximum()));
}

// --- handlers ---

void TForm9::FormActivate() {
  const TColor colour = FontColor == -1 ? clWhite : static_cast<TColor>(FontColor);
  FontDialog1Font.Color = colour;
  ColorDialog1Color = colour;
  ResultCanvas().Font.Color = colour;
  ComboBox1->setCurrentIndex(PositionPreset == -1 ? 9 : std::clamp(PositionPreset, 0, 9));
  FontDialog1Font.Size = FontSize == -1 ? 12 : FontSize;
  closed_ = false;
  // The text is already on the result, for instance when the user comes back from another window.
  // A new backup here would contain that text, so it is only redrawn.
  if (TextDrawn) {
    Edit1Change();
    return;
  }
  // Placing the text: no redraw may run before the backup below is taken, or it would be
  // taken over a text already drawn.
  activating_ = true;
  PrepareFont();
  if (MainForm) {
    // Setting the range or the value can run the scroll bar handlers. They still update the number
    // boxes and UserX or UserY, but their redraw stops at activating_.
    ScrollBar1->setRange(-(TextWidth() * 150 / 100), MainForm->ResultWidth);
    ScrollBar2->setRange(-(TextHeight() * 150 / 100), MainForm->ResultHeight);
  }
  if (ComboBox1->currentIndex() == 0) {
    if (UserX >= 0) ScrollBar1->setValue(UserX);
    if (UserY >= 0) ScrollBar2->setValue(UserY);
  }
  const std::string text = DrawnText();
  BackupBitmap = Bitmap(TextWidthOn(ResultCanvas(), text) + 50, TextHeightOn(ResultCanvas(), text) + 20);
  TextX = ScrollBar1->value() - 1;
  TextY = ScrollBar2->value() - 5;
  CopyBox(BackupBitmap);
  // No text has been drawn yet, so the result shows exactly the backup. Recording that lets the
  // EraseText inside the coming Edit1Change match and paste identical pixels, and it replaces a
  // box left from an earlier use.
  drawnBox_ = BackupBitmap;
  TextDrawn = MainForm != nullptr;
  activating_ = false;
  Edit2->setText(QString::number(ScrollBar1->value()));
  Edit3->setText(QString::number(ScrollBar2->value()));
  Activated = true;
  Edit1Change();
}

void TForm9::Edit1Change() {
  // Before the first activation there is no backup to restore, and during activation it is still
  // being taken.
  if (!Activated || activating_ || !MainForm) return;
  // The font comes first because the limits and the position are measured with it. Erasing comes
  // before writing because WriteText overwrites TextX, TextY and the backup. When the window is
  // visible, SetPos can reach this method again through a scroll bar; the inner call finishes its
  // own erase and draw, and the outer one then repeats them at the same place.
  PrepareFont();
  SetScrollMinimums();
  SetPos();
  EraseText();
  WriteText();
}

void TForm9::Button1Click() {
  if (!MainForm) return;
  PrepareFont();
  // The live drawing is removed before the final one, since drawing smoothed glyphs twice over
  // each other would make their edges heavier.
  EraseText();
  DrawTextAt(TextX, TextY);
  CopyBox(drawnBox_);
  RepaintResult();
  // Must be cleared before FormClose, which would otherwise erase the accepted text. The history
  // entry is made after the drawing so that it contains the text.
  TextDrawn = false;
  MainForm->SaveToHistory(2);
  FormClose();
  close();
}

// TextDrawn is left set, so FormClose takes the text off the result.
void TForm9::Button3Click() {
  FormClose();
  close();
}

void TForm9::BitBtn1Click() {
  // A modal window would end its loop when hidden; it stays up under the dialog instead.
  const bool hideWindow = isVisible() && !isModal();
  if (hideWindow) hide();
  // Lets the hiding take effect on the screen before the font dialog opens.
  ProcessMessages();
  TFont chosen = FontDialog1Font;
  if (FontDialog(this, chosen)) {
    FontDialog1Font = chosen;
    ResultCanvas().Font = chosen;
  }
  ColorDialog1Color = FontDialog1Font.Color;
  // FormActivate sets the font's colour and size from these fields when the window becomes active
  // again, so a choice kept only in FontDialog1Font would be lost.
  FontColor = static_cast<int>(FontDialog1Font.Color);
  FontSize = FontDialog1Font.Size;
  Edit1Change();
  if (hideWindow) show();
}

void TForm9::BitBtn2Click() {
  const bool hideWindow = isVisible() && !isModal();
  if (hideWindow) hide();
  ProcessMessages();
  TColor colour = ColorDialog1Color;
  if (ColorDialog(this, colour)) {
    ColorDialog1Color = colour;
    FontDialog1Font.Color = colour;
    ResultCanvas().Font.Color = colour;
    FontColor = static_cast<int>(colour);
    // Cancelling the colour dialog skips all of this, so the text keeps its drawing as well as its
    // colour.
    Edit1Change();
  }
  if (hideWindow) show();
}

void TForm9::CheckBox1Click() { Edit1Change(); }

void TForm9::ComboBox1Change() {
  PositionPreset = ComboBox1->currentIndex();
  // There is no redraw call here: a scroll bar that really moves runs its handler, which redraws.
  // If the preset gives the present position, nothing needs drawing.
  SetPos();
}

void TForm9::ScrollBar1Change() {
  // Writing the box runs Edit2Change, which sets the bar to the value it already has; Qt then
  // sends no further signal and the exchange ends.
  Edit2->setText(QString::number(ScrollBar1->value()));
  UserX = ScrollBar1->value();
  // When the window is used unseen, moving the bar only records the position, and the caller of
  // FormActivate gets the text drawn by its final Edit1Change.
  if (isVisible()) Edit1Change();
}

void TForm9::ScrollBar2Change() {
  Edit3->setText(QString::number(ScrollBar2->value()));
  UserY = ScrollBar2->value();
  if (isVisible()) Edit1Change();
}

namespace {

// A typed position counts when it is a whole number from 0 to the scroll bar's maximum; any
// other text gives way to the scroll bar's position.
void TypedPosition(QLineEdit* box, QScrollBar* bar) {
  const QString text = box->text();
  bool ok = false;
  const int value = text.toInt(&ok);
  // With a maximum of 400, "250" moves the bar, while "500", an empty box or a number too long for
  // an int is replaced by the bar's value. Putting that value back may run this function once
  // more, but it changes nothing then.
  if (!text.isEmpty() && IsNumber(text) && ok && value <= bar->maximum())
    bar->setValue(value);
  else
    box->setText(QString::number(bar->value()));
}

}  // namespace

void TForm9::Edit2Change() { TypedPosition(Edit2, ScrollBar1); }
void TForm9::Edit3Change() { TypedPosition(Edit3, ScrollBar2); }

// With another preset selected, the next redraw would call SetPos and move the bars back to the
// preset, so the choice has to change before the user drags or types.
void TForm9::ChooseUserDefined() {
  ComboBox1->setCurrentIndex(0);
  PositionPreset = 0;
}

void TForm9::RemoveMenuShortcuts(bool remove) {
  if (!MainForm) return;
  // The main window's paste, copy and rotate commands keep their keys off while text is typed.
  static const struct {
    const char* name;
    QKeySequence keys;
  } kCommands[] = {{"Colleruneimagedepuislepressepapier1", QKeySequence(QStringLiteral("Ctrl+V"))},
                   {"Copierledessindanslepressepapier1", QKeySequence(QStringLiteral("Ctrl+C"))},
                   {"Rotateleft1", QKeySequence(QStringLiteral("L"))},
                   {"Rotateright1", QKeySequence(QStringLiteral("R"))}};
  // The keys are restored from this table and not from what the commands had before, so a key
  // changed in the main window must be changed here too. A command that is not found is skipped.
  for (const auto& command : kCommands)
    if (QAction* action = MainForm->Window()->findChild<QAction*>(QString::fromLatin1(command.name)))
      action->setShortcut(remove ? QKeySequence() : command.keys);
}

void TForm9::FormShow() {
  RemoveMenuShortcuts(true);
  SetStayOnTop(this, true);
}

// Several paths lead here for one closing: the buttons call it directly, and closeEvent and done
// call it again. closed_ lets only the first call act; showing or activating the window arms it
// again.
void TForm9::FormClose() {
  if (closed_) return;
  closed_ = true;
  if (TextDrawn) EraseText();
  TextDrawn = false;
  RepaintResult();
  RemoveMenuShortcuts(false);
}

void TForm9::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Set before FormShow takes the menu keys away, so that FormClose will give them back even if
  // the window is never activated.
  closed_ = false;
  if (QWidget* main = parentWidget() ? parentWidget() : (MainForm ? MainForm->Window() : nullptr))
    CentreWindowOver(this, main);
  Guarded([this] { FormShow(); });
}

void TForm9::closeEvent(QCloseEvent* event) {
  Guarded([this] { FormClose(); });
  QDialog::closeEvent(event);
}

// Escape ends a dialog through done without a close event, so the text has to be erased from here
// as well.
void TForm9::done(int result) {
  Guarded([this] { FormClose(); });
  QDialog::done(result);
}

bool TForm9::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Guarded([this] { FormActivate(); });
  return QDialog::event(e);
}

bool TForm9::eventFilter(QObject* watched, QEvent* e) {
  if ((watched == ScrollBar1 || watched == ScrollBar2) && e->type() == QEvent::Enter) ChooseUserDefined();
  if ((watched == Edit2 || watched == Edit3) && e->type() == QEvent::FocusIn) ChooseUserDefined();
  if (watched == Edit1 && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
    const QKeyEvent* key = static_cast<QKeyEvent*>(e);
    const bool letter = key->key() == Qt::Key_R || key->key() == Qt::Key_L;
    // A letter typed normally sets the flag on its press, and the release only clears it. A
    // release with no press seen puts in the lower-case letter, and that insertion redraws the
    // text like any typing. The event is passed on in either case.
    if (letter && e->type() == QEvent::KeyPress) letterSeen_ = true;
    if (letter && e->type() == QEvent::KeyRelease && !key->isAutoRepeat()) {
      // A press taken by a shortcut before the box saw it: the letter is put in here.
      if (!letterSeen_ && key->modifiers() == Qt::NoModifier)
        Edit1->insert(key->key() == Qt::Key_R ? QStringLiteral("r") : QStringLiteral("l"));
      letterSeen_ = false;
    }
  }
  return QDialog::eventFilter(watched, e);
}

// --- settings ---

void TForm9::SettingsDefaults(SettingsValues& v) const {
  v.TextLine = Edit1->text();
  v.FontName = QString::fromStdString(FontDialog1Font.Name);
  v.Bold = FontDialog1Font.Bold;
  v.Italic = FontDialog1Font.Italic;
  v.Underline = FontDialog1Font.Underline;
  v.StrikeOut = FontDialog1Font.StrikeOut;
}

void TForm9::SaveSettings(SettingsValues& v) const {
  v.TextLine = Edit1->text();
  v.PositionPreset = ComboBox1->currentIndex();
  v.UserX = ScrollBar1->value();
  v.UserY = ScrollBar2->value();
  const TFont& font = FontDialog1Font;
  v.FontName = QString::fromStdString(font.Name);
  v.FontSize = font.Size;
  v.Bold = font.Bold;
  v.Italic = font.Italic;
  v.Underline = font.Underline;
  v.StrikeOut = font.StrikeOut;
  v.FontColor = static_cast<int>(font.Color);
}

// Stores the position, size and colour for FormActivate, which applies them to the controls;
// nothing is drawn here while the window is hidden. The read count decides which font lines are
// present: with 31 lines only the name is taken, with 32 the size as well, with 33 the styles too.
void TForm9::LoadSettings(const SettingsValues& v, int read) {
  Edit1->setText(v.TextLine);
  PositionPreset = v.PositionPreset;
  UserX = v.UserX;
  UserY = v.UserY;
  TFont& dialogFont = FontDialog1Font;
  TFont& canvasFont = ResultCanvas().Font;
  if (read >= 31) dialogFont.Name = canvasFont.Name = v.FontName.toStdString();
  // -1 is the size of a line that was never set or could not be read: the font keeps its own.
  if (read >= 32 && v.FontSize > 0) {
    dialogFont.Size = canvasFont.Size = v.FontSize;
    FontSize = v.FontSize;
  } else {
    FontSize = -1;
  }
  if (read >= 33) {
    dialogFont.Bold = canvasFont.Bold = v.Bold;
    dialogFont.Italic = canvasFont.Italic = v.Italic;
    dialogFont.Underline = canvasFont.Underline = v.Underline;
    dialogFont.StrikeOut = canvasFont.StrikeOut = v.StrikeOut;
  }
  FontColor = v.FontColor;
}

// --- texts ---

void TForm9::ApplyLanguageTable(const LanguageTable& table) {
  setWindowTitle(table.Line(138));
  Label1->setText(table.Line(139));
  BitBtn1->setText(MenuText(table.Line(140)));
  BitBtn2->setText(MenuText(table.Line(141)));
  // The lines must stay in preset order, because SetPos and the saved PositionPreset know an entry
  // only by its index.
  WriteComboItems(ComboBox1, table, {142, 143, 144, 145, 146, 147, 148, 149, 150, 151});
  CheckBox1->setText(MenuText(table.Line(152)));
  Button1->setText(OkText());
  // The hidden cancel button was built with the same text as the visible one.
  Button2->setText(MenuText(table.Line(137)));
  Button3->setText(MenuText(table.Line(137)));
}

}  // namespace limnara
