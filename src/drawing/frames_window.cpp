/*
 * Lets the user choose the style, colours and measures of a picture frame, and shows the result in
 * a small preview. Changes to the controls do not draw at once: they call PreviewIn, which sets
 * Timer1, and the timer's tick draws one preview from what Settings() returns. The same Settings()
 * serves the finishing step of a run. The frame style belongs to MainForm and the two colours to
 * Form4; this window reads them when it is activated or draws and writes the user's choices back.
 * SaveSettings and LoadSettings carry the control values to and from the settings file.
 */
#include "drawing/frames_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolTip>
#include <algorithm>

#include "drawing/drawing_parameters_window.h"
#include "drawing/main_window_host.h"
#include "drawing/program_windows.h"
#include "drawing/window_language.h"
#include "platform/bitmap_image.h"
#include "platform/colour_font_dialogs.h"
#include "platform/event_loop.h"
#include "platform/language_messages.h"
#include "platform/language_table.h"
#include "platform/settings_file.h"
#include "platform/timer.h"
#include "platform/trackbar.h"
#include "platform/updown.h"
#include "platform/window_helpers.h"

namespace limnara {

TForm5* Form5 = nullptr;

// Accepts the digits 0 to 9 only: "150" passes, "-5" and "1 000" do not. An empty text passes,
// since no character in it fails.
bool IsNumber(const QString& text) {
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// --- small controls ---

TShape::TShape(QWidget* parent) : QWidget(parent) {}

void TShape::SetBrushColor(TColor colour) {
  if (colour == colour_) return;
  colour_ = colour;
  update();
}

void TShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(colour_));
  painter.setPen(Qt::black);
  // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the right and
  // bottom edges are drawn in by one to stay inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TShape::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnMouseDown) Guarded([this] { OnMouseDown(); });
}

TPictureBox::TPictureBox(QWidget* parent) : QWidget(parent) {}

void TPictureBox::paintEvent(QPaintEvent*) {
  if (Picture.Empty()) return;
  QPainter painter(this);
  // Painting only reads the picture, so it is wrapped as const, unlike in ExchangeArrow, which
  // draws through the wrapper into its bitmap.
  painter.drawImage(0, 0, WrapBitmap(static_cast<const Bitmap&>(Picture)));
}

void TPictureBox::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on release inside the box, so a press can be taken back by dragging off it. TShape acts
  // on the press itself.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
    Guarded([this] { OnClick(); });
}

namespace {

// The exchange arrow: a curve bowed to the left with a head at each end, drawn once.
Bitmap ExchangeArrow() {
  Bitmap bmp(35, 79);
  bmp.Fill(RGB(0xE0, 0xE0, 0xE0));
  // The image is a view of bmp's own pixels: what the painter draws on it lands in the bitmap
  // returned below.
  QImage image = WrapBitmap(bmp);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(QColor(40, 40, 40), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  QPainterPath path(QPointF(26, 10));
  // The lower half mirrors the upper one. The y values of matching points here and in the two
  // heads add up to 79, the bitmap's height, such as 10 and 69 or 7 and 72; keep that when moving
  // a point.
  path.cubicTo(QPointF(4, 18), QPointF(4, 61), QPointF(26, 69));
  painter.drawPath(path);
  painter.setBrush(QColor(40, 40, 40));
  painter.setPen(Qt::NoPen);
  const QPointF top[3] = {QPointF(32, 7), QPointF(21, 3), QPointF(23, 16)};
  const QPointF bottom[3] = {QPointF(32, 72), QPointF(21, 76), QPointF(23, 63)};
  painter.drawPolygon(top, 3);
  painter.drawPolygon(bottom, 3);
  return bmp;
}

// Form4 owns the frame colours. Without it, the swatches fall back to a black fill and a white
// line.
TColor StoredFill() { return Form4 ? Form4->FrameFillColor : clBlack; }
TColor StoredLine() { return Form4 ? Form4->FrameLineColor : clWhite; }

}  // namespace

// --- the window ---

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form5"));
  setWindowTitle(EnglishText(115));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(347, 320);
  SetFixedLightBackground(this, QColor(0xE0, 0xE0, 0xE0));

  auto label = [this](int line, int x, int y) {
    QLabel* l = new QLabel(EnglishText(line), this);
    l->move(x, y);
    l->adjustSize();
    return l;
  };
  auto hand = [](QWidget* w) { w->setCursor(Qt::PointingHandCursor); };

  Label1 = label(116, 10, 8);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setGeometry(10, 26, 160, 24);
  // An item's place in this list is the style number that the k...Frame constants, MainForm and
  // the settings use. The order must stay as it is, and the same in ApplyLanguageTable.
  ComboBox1->addItems({EnglishText(121), EnglishText(122), EnglishText(123), EnglishText(124), EnglishText(125),
                       EnglishText(232)});
  UpDown2 = new TUpDown(this);
  UpDown2->setGeometry(176, 26, 40, 24);
  UpDown2->SetRange(1, 12);
  UpDown2->SetPosition(1);
  UpDown3 = new TUpDown(this);
  // Lies exactly over UpDown2; ApplyVisibility shows at most one of the two.
  UpDown3->setGeometry(176, 26, 40, 24);
  UpDown3->SetRange(1, 5);
  UpDown3->SetPosition(1);
  UpDown4 = new TUpDown(this);
  UpDown4->SetRange(1, 5);
  UpDown4->SetPosition(1);
  UpDown4->hide();

  // The two colour captions take a line each, so that a long translation has the whole column
  // beside the preview: the fill colour's from the left over its swatch, the line colour's
  // ending over its own (see LayOutColourCaptions). The arrow starts below both.
  Label3 = label(117, 10, kFillCaptionTop);
  Shape1 = new TShape(this);
  Shape1->setGeometry(12, 108, 43, 43);
  hand(Shape1);
  Image2 = new TPictureBox(this);
  Image2->setGeometry(55, 90, 35, 79);
  Image2->Picture = ExchangeArrow();
  hand(Image2);
  Label4 = label(118, 90, kLineCaptionTop);
  Shape2 = new TShape(this);
  Shape2->setGeometry(90, 108, 43, 43);
  hand(Shape2);
  LayOutColourCaptions();

  Label2 = label(119, 10, 172);
  Edit1 = new QLineEdit(this);
  Edit1->setGeometry(10, 190, 52, 24);
  // Four characters are enough for the arrows' upper limit of 1000.
  Edit1->setMaxLength(4);
  UpDown1 = new TUpDown(this);
  UpDown1->setGeometry(64, 190, 40, 24);
  UpDown1->SetRange(0, 1000);
  UpDown1->SetAssociate(Edit1);
  UpDown1->SetPosition(150);

  Label5 = label(120, 10, 226);
  Edit2 = new QLineEdit(this);
  Edit2->setGeometry(10, 244, 52, 24);
  Edit2->setMaxLength(4);
  UpDown5 = new TUpDown(this);
  UpDown5->setGeometry(64, 244, 40, 24);
  UpDown5->SetRange(0, 500);
  UpDown5->SetAssociate(Edit2);
  UpDown5->SetPosition(75);

  const TColor marks[3] = {RGB(255, 0, 0), 0x00D900, 0xFF3737};
  // Pointers to the members, so that one loop can create each mark and the slider beside it and
  // store both. Row k sits 26 pixels below the one before.
  TShape** markShapes[3] = {&Shape3, &Shape4, &Shape5};
  TTrackBar** bars[3] = {&TrackBar1, &TrackBar2, &TrackBar3};
  for (int k = 0; k < 3; ++k) {
    TShape* mark = new TShape(this);
    mark->setGeometry(12, 230 + 26 * k, 16, 16);
    mark->SetBrushColor(marks[k]);
    *markShapes[k] = mark;
    TTrackBar* bar = new TTrackBar(this);
    bar->setGeometry(32, 228 + 26 * k, 72, 20);
    bar->SetRange(-255, 255);
    bar->setPageStep(1);
    bar->setTickPosition(QSlider::NoTicks);
    bar->SetPosition(0);
    *bars[k] = bar;
  }

  Image1 = new TPictureBox(this);
  Image1->setGeometry(137, 62, 200, 200);
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setGeometry(237, 276, 100, 32);
  hand(Button1);
  // In a dialog, Return would otherwise press an auto-default button. Return in the two number
  // boxes is handled by Edit1KeyPress instead.
  Button1->setAutoDefault(false);

  Timer1 = new TTimer(this, 0, true);
  Timer1->OnTimer = [this] { Timer1Timer(); };

  // The activated signal comes only from a choice by the user. Code that calls setCurrentIndex
  // must therefore call ComboBox1Change or ApplyVisibility itself, as FormActivate and
  // LoadSettings do.
  connect(ComboBox1, &QComboBox::activated, this, [this](int) { Guarded([this] { ComboBox1Change(); }); });
  // The handlers are attached after the starting values are set, so setting those does not call
  // them. Timer1 has to exist by now, because most of them ask for a preview.
  Shape1->OnMouseDown = [this] { Shape1MouseDown(); };
  Shape2->OnMouseDown = [this] { Shape2MouseDown(); };
  Image2->OnClick = [this] { Image2Click(); };
  UpDown1->OnChanging = [this] { UpDown1Changing(); };
  UpDown1->OnMouseUp = [this] { UpDown1MouseUp(); };
  UpDown2->OnChanging = [this] { UpDown2Changing(); };
  UpDown2->OnMouseUp = [this] { UpDown2MouseUp(); };
  UpDown3->OnChanging = [this] { UpDown3Changing(); };
  UpDown3->OnMouseUp = [this] { UpDown3MouseUp(); };
  UpDown4->OnClick = [this] { UpDown4Click(); };
  UpDown5->OnChanging = [this] { UpDown5Changing(); };
  for (TTrackBar* bar : {TrackBar1, TrackBar2, TrackBar3}) bar->OnChange = [this, bar] { TrackBarChange(bar); };
  connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
  // Both boxes share the filter, which hands their keys to Edit1KeyPress before the box itself
  // sees them.
  Edit1->installEventFilter(this);
  Edit2->installEventFilter(this);

  // Comes last, since it fills in controls made above.
  FormCreate();
}

void TForm5::FormCreate() {
  Shape1->SetBrushColor(StoredFill());
  Shape2->SetBrushColor(StoredLine());
  Bitmap& preview = Image1->Picture;
  preview = Bitmap(200, 200);
  preview.Fill(clWhite);
  // Gives the preview box its white ground and outline until the first timer tick draws a real
  // preview.
  DrawPreviewFrame(preview.canvas());
  ComboBox1->setCurrentIndex(MainForm ? MainForm->FrameStyle() : 1);
  ApplyVisibility(ComboBox1->currentIndex());
}

// One timer serves all requests: a new call replaces the wait of the one before, so a burst of
// changes ends in a single preview. An interval of 0 means that none is pending.
void TForm5::PreviewIn(int ms) { Timer1->SetInterval(ms); }

void TForm5::FormShow() {
  PreviewIn(200);
  SetStayOnTop(this, true);
  // FormClose left this true, which would make the preview hook report closing and end the
  // drawing.
  Closing = false;
}

void TForm5::FormActivate() {
  // The stored style wins over what the box shows. It is held to 0 to 5, the six items of the
  // list, before ComboBox1Change writes it back. FinishRun relies on this call before it reads
  // Settings().
  if (MainForm) ComboBox1->setCurrentIndex(std::clamp(MainForm->FrameStyle(), 0, 5));
  ComboBox1Change();
}

void TForm5::FormClose() {
  // Stopping the timer prevents the next preview; the flag reaches one that is already being
  // drawn, through the closing hook.
  Closing = true;
  PreviewIn(0);
}

void TForm5::FormHide() { PreviewIn(0); }

void TForm5::LayOutColourCaptions() {
  Label3->adjustSize();
  Label3->move(10, kFillCaptionTop);
  Label4->adjustSize();
  // Aligns the caption's right end with the swatch's. right() is the last pixel inside, hence the
  // + 1: the swatch covers 90 to 132, so a caption 60 wide starts at 133 - 60 = 73. Longer texts
  // grow to the left, away from the preview at 137.
  Label4->move(Shape2->geometry().right() + 1 - Label4->width(), kLineCaptionTop);
}

void TForm5::ApplyVisibility(int style) {
  // Only the lined frame uses a second colour, so the line swatch, its caption and the exchange
  // arrow come and go together. The fill swatch and the margin stay visible for every style.
  Shape2->setVisible(style == kLinedFrame);
  Label4->setVisible(style == kLinedFrame);
  Image2->setVisible(style == kLinedFrame);
  UpDown2->setVisible(style == kRealisticFrame);
  const bool coloured = style == kColoredFrame;
  UpDown3->setVisible(coloured);
  for (QWidget* w : {static_cast<QWidget*>(TrackBar1), static_cast<QWidget*>(TrackBar2),
                     static_cast<QWidget*>(TrackBar3), static_cast<QWidget*>(Shape3), static_cast<QWidget*>(Shape4),
                     static_cast<QWidget*>(Shape5)})
    w->setVisible(coloured);
  const bool triptych = style == kTriptychFrame;
  Label5->setVisible(triptych);
  Edit2->setVisible(triptych);
  UpDown5->setVisible(triptych);
  UpDown4->hide();
}

void TForm5::ComboBox1Change() {
  // With nothing selected the index is -1, which counts as style 0.
  const int style = std::max(0, ComboBox1->currentIndex());
  // Stored at once, because the next activation reads the style back from MainForm and would
  // otherwise undo the choice.
  if (MainForm) MainForm->SetFrameStyle(style);
  ApplyVisibility(style);
  PreviewIn(200);
}

void TForm5::ChooseColour(TShape* swatch, TColor& stored) {
  // The dialog must come above this window, which stays on top: it steps back meanwhile and is
  // made to stay on top again the next time it is shown.
  SetStayOnTop(this, false);
  // The dialog works on a copy, so cancelling leaves the stored colour untouched. stored refers
  // straight to Form4's field, and the preview picks the new colour up from there.
  TColor colour = stored;
  const bool chosen = ColorDialog(this, colour, true);
  if (chosen) {
    ColorDialog1Color = colour;
    stored = colour;
  }
  swatch->SetBrushColor(stored);
  PreviewIn(200);
}

void TForm5::Shape1MouseDown() {
  if (!Form4) return;
  ChooseColour(Shape1, Form4->FrameFillColor);
}

void TForm5::Shape2MouseDown() {
  if (!Form4) return;
  ChooseColour(Shape2, Form4->FrameLineColor);
}

void TForm5::Image2Click() {
  if (Form4) std::swap(Form4->FrameFillColor, Form4->FrameLineColor);
  // Both swatches are read back from Form4 instead of being swapped themselves, so they cannot
  // drift from the stored colours.
  Shape1->SetBrushColor(StoredFill());
  Shape2->SetBrushColor(StoredLine());
  PreviewIn(50);
}

void TForm5::UpDown1Changing() {
  // Settings() reads the margin from the arrows, not from this text; the box is kept in step for
  // display and for SaveSettings.
  Edit1->setText(QString::number(UpDown1->Position()));
  if (ComboBox1->currentIndex() != kBrushstrokeFrame) PreviewIn(300);
}

void TForm5::UpDown1MouseUp() {
  // The brushstroke preview is slow: it is asked for only once the arrows are let go.
  if (ComboBox1->currentIndex() == kBrushstrokeFrame) PreviewIn(100);
}

void TForm5::UpDown2Changing() { PreviewIn(300); }
void TForm5::UpDown3Changing() { PreviewIn(300); }
void TForm5::UpDown4Click() { PreviewIn(300); }

void TForm5::UpDown2MouseUp() {
  if (ComboBox1->currentIndex() != kRealisticFrame) return;
  const QString name = LangTxtRealisticFrame.isEmpty() ? EnglishText(123) : LangTxtRealisticFrame;
  // The chosen picture's number is added to the item, for instance the style's name followed by 3.
  // The name is taken afresh each time, so numbers do not pile up. The preview was already
  // requested by UpDown2Changing.
  ComboBox1->setItemText(kRealisticFrame, name + QLatin1Char(' ') + QString::number(UpDown2->Position()));
  ComboBox1->setCurrentIndex(kRealisticFrame);
}

void TForm5::UpDown3MouseUp() {
  if (ComboBox1->currentIndex() != kColoredFrame) return;
  const QString name = LangTxtColoredFrame.isEmpty() ? EnglishText(124) : LangTxtColoredFrame;
  ComboBox1->setItemText(kColoredFrame, name + QLatin1Char(' ') + QString::number(UpDown3->Position()));
  ComboBox1->setCurrentIndex(kColoredFrame);
}

void TForm5::UpDown5Changing() {
  Edit2->setText(QString::number(UpDown5->Position()));
  PreviewIn(300);
}

// Serves both number boxes. Returning true keeps the key from going further.
bool TForm5::Edit1KeyPress(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    PreviewIn(500);
    close();
    return true;
  }
  // The key has not reached the box yet at this point, so the preview has to wait until the text
  // has changed.
  PreviewIn(500);
  return false;
}

void TForm5::TrackBarChange(TTrackBar* bar) {
  const QString value = QString::number(bar->Position());
  bar->setToolTip(value);
  // Set from the settings file while hidden, the sliders only ask for a preview.
  if (isVisible()) {
    QToolTip::showText(QCursor::pos(), value, bar);
    // Lets the tool tip with the value appear while the slider is still being dragged.
    ProcessMessages();
  }
  PreviewIn(200);
}

void TForm5::Button1Click() { close(); }

// Takes the values of every style whatever the current one is; the style field tells the reader
// which of them apply. Without Form4 or its check box, no frame is added.
FrameSettings TForm5::Settings() const {
  FrameSettings s;
  s.addFrame = Form4 && Form4->CheckBox1 && Form4->CheckBox1->isChecked();
  s.style = std::max(0, ComboBox1->currentIndex());
  s.margin = UpDown1->Position();
  s.realisticPicture = UpDown2->Position();
  s.colouredPicture = UpDown3->Position();
  s.offsets = {TrackBar1->Position(), TrackBar2->Position(), TrackBar3->Position()};
  s.panelDistance = UpDown5->Position();
  return s;
}

void TForm5::Timer1Timer() {
  // Makes the tick a single one. It must come before the drawing: a change made while the preview
  // is under way sets the timer again, and stopping it afterwards would lose that request.
  PreviewIn(0);
  Shape1->SetBrushColor(StoredFill());
  Shape2->SetBrushColor(StoredLine());
  FramePreviewHooks hooks;
  hooks.repaint = [this] { Image1->repaint(); };
  // Asked during the drawing, so that closing the window can end a slow preview early.
  hooks.closing = [this] { return Closing; };
  if (DrawFramePreview(ProgramContext(), Image1->Picture, Settings(), hooks)) Image1->update();
}

void TForm5::SaveSettings(SettingsValues& v) const {
  v.FrameStyle = std::max(0, ComboBox1->currentIndex());
  v.UpDown2 = UpDown2->Position();
  v.UpDown3 = UpDown3->Position();
  v.UpDown4 = UpDown4->Position();
  v.TrackBar1 = TrackBar1->Position();
  v.TrackBar2 = TrackBar2->Position();
  v.TrackBar3 = TrackBar3->Position();
  v.Shape1Color = Shape1->BrushColor();
  v.Shape2Color = Shape2->BrushColor();
  // A box the user left holding something else is saved as the value its arrows hold.
  if (!ParseDecimal(Edit1->text(), v.Edit1)) v.Edit1 = UpDown1->Position();
  if (!ParseDecimal(Edit2->text(), v.Edit2)) v.Edit2 = UpDown5->Position();
}

void TForm5::SettingsDefaults(SettingsValues& v) const {
  // The window's present values become the defaults, except the style: the one already in v is put
  // back after SaveSettings has overwritten it.
  const int style = v.FrameStyle;
  SaveSettings(v);
  v.FrameStyle = style;
}

void TForm5::LoadSettings(const SettingsValues& v, int read) {
  // When read is below 14 the box keeps its present style, and below 22 the colour dialog keeps
  // its last colour. The clamp guards the list against a number outside its six items.
  if (read >= 14) ComboBox1->setCurrentIndex(std::clamp(v.FrameStyle, 0, 5));
  UpDown2->SetPosition(v.UpDown2);
  UpDown3->SetPosition(v.UpDown3);
  UpDown4->SetPosition(v.UpDown4);
  TrackBar1->SetPosition(v.TrackBar1);
  TrackBar2->SetPosition(v.TrackBar2);
  TrackBar3->SetPosition(v.TrackBar3);
  Shape1->SetBrushColor(v.Shape1Color);
  Shape2->SetBrushColor(v.Shape2Color);
  if (read >= 22) ColorDialog1Color = v.Shape2Color;
  Edit1->setText(QString::number(v.Edit1));
  // Text and arrows are set separately, since drawing uses the arrows' position and saving prefers
  // the text.
  UpDown1->SetPosition(v.Edit1);
  Edit2->setText(QString::number(v.Edit2));
  UpDown5->SetPosition(v.Edit2);
  // Setting the index from code does not run ComboBox1Change, so the controls for the loaded style
  // are brought up here.
  ApplyVisibility(ComboBox1->currentIndex());
}

void TForm5::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centred over the parent if there is one, otherwise over the main window. With neither, the
  // position is left alone.
  if (QWidget* main = parentWidget() ? parentWidget() : (MainForm ? MainForm->Window() : nullptr))
    CentreWindowOver(this, main);
  Guarded([this] { FormShow(); });
}

void TForm5::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  Guarded([this] { FormHide(); });
}

void TForm5::closeEvent(QCloseEvent* event) {
  Guarded([this] { FormClose(); });
  QDialog::closeEvent(event);
}

void TForm5::done(int result) {
  // Escape ends the dialog through here without a close event, so FormClose has to be called in
  // both places. An ordinary close can pass through both; the second call only sets the same
  // values again.
  Guarded([this] { FormClose(); });
  QDialog::done(result);
}

bool TForm5::event(QEvent* e) {
  // Each time the window comes to the front it takes over the style stored meanwhile and asks for
  // a fresh preview.
  if (e->type() == QEvent::WindowActivate) Guarded([this] { FormActivate(); });
  return QDialog::event(e);
}

bool TForm5::eventFilter(QObject* watched, QEvent* e) {
  if ((watched == Edit1 || watched == Edit2) && e->type() == QEvent::KeyPress) {
    // Stays false if the handler fails, and the key then takes its normal way.
    bool swallow = false;
    Guarded([&] { swallow = Edit1KeyPress(static_cast<QKeyEvent*>(e)->key()); });
    if (swallow) return true;
  }
  return QDialog::eventFilter(watched, e);
}

// --- texts ---

void TForm5::ApplyLanguageTable(const LanguageTable& table) {
  setWindowTitle(table.Line(115));
  const std::pair<QLabel*, int> labels[] = {{Label1, 116}, {Label3, 117}, {Label4, 118}, {Label2, 119}, {Label5, 120}};
  for (const auto& [label, line] : labels) {
    label->setText(table.Line(line));
    label->adjustSize();
  }
  // The new texts have other widths, so the line colour's caption must be aligned to its swatch
  // again.
  LayOutColourCaptions();
  WriteComboItems(ComboBox1, table, {121, 122, 123, 124, 125, 232});
  Button1->setText(OkText());
}

}  // namespace limnara
