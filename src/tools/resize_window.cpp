/*
 * Lets the user pick a new size for the source picture and applies it. Each side has a pixel edit,
 * a percent edit and a bar; a change to one of them rewrites the other two and then, through
 * Synchronize, the opposite side while the proportions box is ticked. Bars are moved by code only
 * under the settingBar_ flag, which keeps their change handler from answering. Activation loads
 * the fields from the source, and Button1Click reads the pixel edits alone, so these hold the size
 * that counts.
 */
#include "tools/resize_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "drawing/drawing_parameters_window.h"
#include "drawing/main_window_host.h"
#include "drawing/picture_commands_support.h"
#include "drawing/program_windows.h"
#include "drawing/source_modifications_window.h"
#include "drawing/window_language.h"
#include "platform/event_loop.h"
#include "platform/language_table.h"
#include "platform/window_helpers.h"

namespace limnara {

TForm10* Form10 = nullptr;

// The truncated ratio can cost a pixel: for value 100 on a 300 x 300 source the ratio is 333 and
// the result 99, not 100. The products are taken in 64 bits and only the final side is capped to
// int.
int ProportionalSide(int value, int sourceThis, int sourceOther) {
  if (sourceThis <= 0) return 0;
  const long long ratio = static_cast<long long>(value) * 1000 / sourceThis;
  const long long side = ratio * sourceOther / 1000;
  return side > INT_MAX ? INT_MAX : static_cast<int>(side);
}

// Capping inside the loop keeps the next multiplication by 10 within 64 bits however many digits
// follow. A sign counts as a non-digit, so "-5" gives -1 just as "abc" does.
int TypedNumber(const QString& text) {
  if (text.isEmpty()) return -1;
  long long value = 0;
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    value = value * 10 + (c.unicode() - '0');
    if (value > INT_MAX) value = INT_MAX;
  }
  return static_cast<int>(value);
}

namespace {

int SourceWidth() { return MainForm ? MainForm->SourceWidth() : 0; }
int SourceHeight() { return MainForm ? MainForm->SourceHeight() : 0; }

// value x 100 div side, or nothing where the source side is 0.
QString Percent(int value, int side) {
  // The division truncates, so 333 pixels of 1000 show as 33.
  return side > 0 ? QString::number(static_cast<long long>(value) * 100 / side) : QString();
}

}  // namespace

std::function<QSize()>& TForm10::DesktopSize() {
  // The static is handed out by reference, so a function assigned to it serves later calls too.
  // The default measures the virtual desktop, which spans the screens joined to the primary one,
  // and gives an invalid size when there is no screen.
  static std::function<QSize()> size = [] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry().size() : QSize();
  };
  return size;
}

TForm10::TForm10(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form10"));
  setWindowTitle(EnglishText(153));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setFixedSize(330, 200);
  setModal(true);

  auto edit = [this](int x, int y) {
    auto* e = new QLineEdit(this);
    e->setGeometry(x, y, 60, 22);
    e->installEventFilter(this);
    return e;
  };
  auto label = [this](const QString& text, int x, int y, int w) {
    auto* l = new QLabel(text, this);
    l->setGeometry(x, y, w, 22);
    return l;
  };
  auto bar = [this](int y) {
    auto* b = new QScrollBar(Qt::Horizontal, this);
    b->setGeometry(12, y, 306, 17);
    b->setMinimum(1);
    b->setPageStep(0);
    b->installEventFilter(this);
    return b;
  };
  Label1 = label(EnglishText(154), 12, 10, 90);
  Edit1 = edit(104, 10);
  Edit3 = edit(200, 10);
  Label3 = label(QStringLiteral("%  "), 264, 10, 30);
  ScrollBar1 = bar(38);
  Label2 = label(EnglishText(155), 12, 64, 90);
  Edit2 = edit(104, 64);
  Edit4 = edit(200, 64);
  Label4 = label(QStringLiteral("%  "), 264, 64, 30);
  ScrollBar2 = bar(92);
  CheckBox1 = new QCheckBox(EnglishText(156), this);
  CheckBox1->setGeometry(12, 116, 306, 20);
  CheckBox2 = new QCheckBox(EnglishText(157), this);
  CheckBox2->setGeometry(12, 138, 306, 20);
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setGeometry(140, 166, 85, 26);
  Button2 = new QPushButton(EnglishText(137), this);
  Button2->setGeometry(233, 166, 85, 26);
  for (QWidget* w : {static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(CheckBox2),
                     static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2)})
    w->installEventFilter(this);
  // Enter is the window's own key, never a button's default.
  Button1->setAutoDefault(false);
  Button2->setAutoDefault(false);

  // Connected only after the widgets are set up: raising a bar's minimum to 1 already moves its
  // value from 0, and no handler should run for that.
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] { Guarded([this] { ScrollBar1Change(); }); });
  connect(ScrollBar2, &QScrollBar::valueChanged, this, [this] { Guarded([this] { ScrollBar2Change(); }); });
  connect(CheckBox1, &QCheckBox::toggled, this, [this] { Guarded([this] { CheckBox1Click(); }); });
  connect(CheckBox2, &QCheckBox::toggled, this, [this] { Guarded([this] { CheckBox2Click(); }); });
  connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });
}

// The source size is read at each call, so a Side is good for one handler run and should not be
// kept across a resize. A width change carries direction 2, which updates the height, and a height
// change carries 1.
TForm10::Side TForm10::Width() const { return {Edit1, Edit3, ScrollBar1, SourceWidth(), 2}; }
TForm10::Side TForm10::Height() const { return {Edit2, Edit4, ScrollBar2, SourceHeight(), 1}; }

// setValue emits valueChanged before it returns, so the flag is still up when BarChange looks at
// it. The bar clamps the position to its range: 0 ends up as 1. The flag is cleared rather than
// restored, so calls must not be nested inside another stretch that relies on it.
void TForm10::SetBar(QScrollBar* bar, int position) {
  settingBar_ = true;
  bar->setValue(position);
  settingBar_ = false;
}

// --- showing and closing ---

void TForm10::FormActivate() {
  // This runs at each activation, not just the first showing, so coming back from another window
  // starts again from the source's own size.
  BatchWindow().CancelRequested = true;
  ProcessMessages();
  if (Form11 && Form11->isVisible()) Form11->close();
  if (Form4 && Form4->isVisible()) Form4->close();
  const int sw = SourceWidth(), sh = SourceHeight();
  // The range never drops below the bars' minimum of 1, even on an empty source.
  settingBar_ = true;
  // Three times the source matches the 300 per cent limit that the edits apply. Changing the range
  // can move the bar's value, hence the flag around both calls.
  ScrollBar1->setRange(1, std::max(1, 3 * sw));
  ScrollBar2->setRange(1, std::max(1, 3 * sh));
  settingBar_ = false;
  Edit1->setText(QString::number(sw));
  Edit2->setText(QString::number(sh));
  Edit3->setText(QStringLiteral("100"));
  Edit4->setText(QStringLiteral("100"));
  SetBar(ScrollBar1, sw);
  SetBar(ScrollBar2, sh);
  CheckBox2->setChecked(false);
  // The fields already hold the source's size here. If this tick changes the box, its handler runs
  // Synchronize(2), which works out the same height again from a ratio of exactly 1000.
  CheckBox1->setChecked(true);
  // Has to follow the tick above, whose handler may give the focus to the width bar.
  Edit3->setFocus();
  Edit3->selectAll();
}

void TForm10::FormShow() {
  if (QWidget* main = MainForm ? MainForm->Window() : nullptr) CentreWindowOver(this, main);
  SetStayOnTop(this, true);
}

void TForm10::FormClose() {
  if (Form4) Form4->Show();
}

void TForm10::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  closed_ = false;
  // A spontaneous show comes from the window system, for instance on restoring a minimized window,
  // and must not centre the window again.
  if (!event->spontaneous()) Guarded([this] { FormShow(); });
}

// closed_ makes FormClose run once per showing: it starts true, showEvent clears it and the first
// call here sets it again. A window that was never shown therefore does not bring up Form4 on its
// way out.
void TForm10::done(int result) {
  // The close box, Esc, Cancel and OK all end here.
  if (!closed_) {
    closed_ = true;
    Guarded([this] { FormClose(); });
  }
  QDialog::done(result);
}

bool TForm10::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Guarded([this] { FormActivate(); });
  return QDialog::event(e);
}

bool TForm10::eventFilter(QObject* watched, QEvent* e) {
  // The window sees every key first: Enter anywhere is OK.
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Guarded([this] { Button1Click(); });
      // Swallowing the key keeps Enter from also reaching the focused control or the dialog's own
      // key handling.
      return true;
    }
  }
  // The edits are read on key release because the typed character is in the text by then; at key
  // press it is not.
  if (e->type() == QEvent::KeyRelease) {
    if (watched == Edit1) Guarded([this] { Edit1KeyUp(); });
    if (watched == Edit2) Guarded([this] { Edit2KeyUp(); });
    if (watched == Edit3) Guarded([this] { Edit3KeyUp(); });
    if (watched == Edit4) Guarded([this] { Edit4KeyUp(); });
  }
  return QDialog::eventFilter(watched, e);
}

// --- keeping the fields consistent ---

void TForm10::PixelsKeyUp(const Side& side) {
  int value = TypedNumber(side.pixels->text());
  if (value < 0 && !side.pixels->text().isEmpty()) {
    side.pixels->setText(QString::number(side.source));
    SetBar(side.bar, side.source);
    side.percent->setText(QStringLiteral("100"));
    value = side.source;
  }
  if (side.pixels->text().isEmpty()) {
    side.pixels->setText(QStringLiteral("0"));
    value = 0;
  }
  if (value > 3 * side.source) {
    value = 3 * side.source;
    side.pixels->setText(QString::number(value));
  }
  SetBar(side.bar, value);
  side.percent->setText(Percent(value, side.source));
  Synchronize(side.direction);
  CheckBox2->setChecked(false);
}

void TForm10::PercentKeyUp(const Side& side) {
  int percent = TypedNumber(side.percent->text());
  if (percent < 0 && !side.percent->text().isEmpty()) {
    side.pixels->setText(QString::number(side.source));
    SetBar(side.bar, side.source);
    side.percent->setText(QStringLiteral("100"));
    percent = 100;
  }
  if (side.percent->text().isEmpty()) {
    side.percent->setText(QStringLiteral("0"));
    percent = 0;
  }
  if (percent > 300) {
    percent = 300;
    side.percent->setText(QStringLiteral("300"));
  }
  // The pixels are read back from the bar, so they take over its limits: 50 per cent of 801 gives
  // 400, while 0 per cent gives 1 because the bar cannot go lower.
  SetBar(side.bar, side.source * percent / 100);
  side.pixels->setText(QString::number(side.bar->value()));
  Synchronize(side.direction);
  CheckBox2->setChecked(false);
}

void TForm10::BarChange(const Side& side) {
  // Only the user's own moves of the bar count; the other handlers set it to follow them.
  if (settingBar_) return;
  const int position = side.bar->value();
  side.pixels->setText(QString::number(position));
  side.percent->setText(Percent(position, side.source));
  Synchronize(side.direction);
  CheckBox2->setChecked(false);
}

void TForm10::Edit1KeyUp() { PixelsKeyUp(Width()); }
void TForm10::Edit2KeyUp() { PixelsKeyUp(Height()); }
void TForm10::Edit3KeyUp() { PercentKeyUp(Width()); }
void TForm10::Edit4KeyUp() { PercentKeyUp(Height()); }
void TForm10::ScrollBar1Change() { BarChange(Width()); }
void TForm10::ScrollBar2Change() { BarChange(Height()); }

// Works from the text of the edits, so the changed side must be written first. With an 800 x 600
// source and width 400, direction 2 gives height 300. The percentage is copied rather than worked
// out from the truncated pixels, so both sides show the same figure. Where the leading source side
// is 0 the other pixel edit keeps its text.
void TForm10::Synchronize(int direction) {
  if (!CheckBox1->isChecked()) return;
  const int sw = SourceWidth(), sh = SourceHeight();
  if (direction == 2) {
    if (sw > 0) Edit2->setText(QString::number(ProportionalSide(std::max(TypedNumber(Edit1->text()), 0), sw, sh)));
    Edit4->setText(Edit3->text());
  } else {
    if (sh > 0) Edit1->setText(QString::number(ProportionalSide(std::max(TypedNumber(Edit2->text()), 0), sh, sw)));
    Edit3->setText(Edit4->text());
  }
  SetBar(ScrollBar1, std::max(TypedNumber(Edit1->text()), 0));
  SetBar(ScrollBar2, std::max(TypedNumber(Edit2->text()), 0));
}

// Ticking the box keeps the width and adapts the height to it.
void TForm10::CheckBox1Click() {
  if (!CheckBox1->isChecked()) return;
  ScrollBar1->setFocus();
  Synchronize(2);
  CheckBox2->setChecked(false);
}

void TForm10::CheckBox2Click() {
  if (!CheckBox2->isChecked()) return;
  // The desktop rarely has the source's proportions, so keeping them must be off while both sides
  // are set independently.
  CheckBox1->setChecked(false);
  const QSize desktop = DesktopSize()();
  Edit1->setText(QString::number(desktop.width()));
  Edit2->setText(QString::number(desktop.height()));
  // The bars stop at three times the source but the edits do not: with a source 500 wide and a
  // desktop of 1920, the bar stands at 1500 while the edits show 1920 and 384 per cent. The edits
  // win on OK.
  SetBar(ScrollBar1, desktop.width());
  SetBar(ScrollBar2, desktop.height());
  Edit3->setText(Percent(desktop.width(), SourceWidth()));
  Edit4->setText(Percent(desktop.height(), SourceHeight()));
}

// --- the buttons ---

void TForm10::Button2Click() { close(); }

void TForm10::Button1Click() {
  if (!MainForm) return;
  MainWindowHost& main = *MainForm;
  // Without a source size there is nothing to take a share of.
  if (main.SourceWidth() <= 0 || main.SourceHeight() <= 0) {
    close();
    return;
  }
  // One unreadable field resets both, so a valid number in the other is dropped too and the source
  // keeps its size.
  if (TypedNumber(Edit1->text()) < 0 || TypedNumber(Edit2->text()) < 0) {
    Edit1->setText(QString::number(main.SourceWidth()));
    Edit2->setText(QString::number(main.SourceHeight()));
  }
  main.SetZoom(100);
  main.ShowPicturesAtOwnSize();
  Sleep(200);
  main.resizesource(TypedNumber(Edit1->text()), TypedNumber(Edit2->text()));
  // Closing runs FormClose, which shows Form4 again, before its preview is replaced below.
  close();
  if (Form4) {
    Form4->PreviewResult = Bitmap(200, 200);
    Form4->PreviewResult.Fill(clWhite);
  }
  ResetParamsPanning();
  // The picture's measures are read after the resample, so the crop is centred on the new size;
  // the status text below likewise shows the new width and height.
  CentreParamsPreviewCrop(main.Image1Width(), main.Image1Height());
  ResetParamsPreviewZoom();
  ArmParamsPreview(300);
  main.SetStatusText(
      QStringLiteral("%1 - %2x%3").arg(main.ImageName()).arg(main.SourceWidth()).arg(main.SourceHeight()));
  main.SaveToHistory(1);
  main.SaveToHistory(2);
}

// --- texts ---

void TForm10::ApplyLanguageTable(const LanguageTable& table) {
  // These are the same line numbers the constructor uses for its English texts. The two "%" labels
  // are left as they are.
  setWindowTitle(table.Line(153));
  WriteCaptions<QLabel>(table, {{Label1, 154}, {Label2, 155}});
  WriteCaptions<QAbstractButton>(table, {{CheckBox1, 156}, {CheckBox2, 157}, {Button2, 137}});
  Button1->setText(OkText());
}

}  // namespace limnara
