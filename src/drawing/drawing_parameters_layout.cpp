// The drawing-parameters window's controls, made once in the order they stack and take the
// focus, its own small pictures, its menu and the layout that follows the window's size.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <algorithm>

#include "drawing/drawing_parameters_window.h"
#include "drawing/runs/effect_table.h"
#include "effects/program_pictures.h"
#include "platform/bitmap_image.h"
#include "platform/event_loop.h"
#include "platform/language_messages.h"
#include "platform/window_helpers.h"

namespace limnara {

namespace {

// Builds the window's controls by hand at fixed pixel positions and ties their signals and
// callbacks to TForm4's handlers. The constructor runs BuildWidgets first and BuildMenu second,
// because the menu step sizes the window and calls LayOutWindow, which moves controls that must
// already exist. Positions are relative to Client, the area below the menu bar. After that a
// resize moves only the menu bar, Client, the corner icons and the thumbnail panel; the rest keeps
// its place.
constexpr int kClientWidth = 533;
constexpr int kClientHeight = 514;
// Caption tops of the five slot rows, in slot order.
constexpr int kSlotTops[5] = {66, 101, 138, 173, 210};

// --- the window's own small pictures ---

QPixmap Icon(int w, int h, const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(w, h);
  // A new pixmap holds undefined pixels, so it has to be cleared before an icon that leaves gaps
  // is drawn.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, true);
  draw(p);
  return pixmap;
}

QPixmap DrawIcon() {
  // A pencil laid at an angle over a stroke of graphite.
  return Icon(32, 32, [](QPainter& p) {
    p.setPen(QPen(QColor(90, 90, 90), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 28), QPointF(17, 27));
    // From here the pencil is drawn lying flat around the origin and the painter places it: the
    // point at (-15, 0), turned by -45 degrees and moved by 16, lands near (5, 27), where the
    // graphite stroke begins.
    p.translate(16, 16);
    p.rotate(-45);
    p.setPen(QPen(QColor(60, 45, 20), 1));
    p.setBrush(QColor(232, 176, 48));
    p.drawRect(QRectF(-9, -3.5, 17, 7));
    p.setBrush(QColor(240, 214, 170));
    const QPointF tip[3] = {{-9, -3.5}, {-9, 3.5}, {-15, 0}};
    p.drawPolygon(tip, 3);
    p.setBrush(QColor(50, 50, 50));
    const QPointF lead[3] = {{-13, -1.2}, {-13, 1.2}, {-15, 0}};
    p.drawPolygon(lead, 3);
    p.setBrush(QColor(220, 120, 130));
    p.drawRect(QRectF(8, -3.5, 4, 7));
  });
}

QPixmap MaxIcon() {
  return Icon(30, 30, [](QPainter& p) {
    p.setPen(QPen(QColor(200, 60, 40), 1));
    p.setBrush(QColor(255, 236, 200));
    p.drawRoundedRect(QRectF(1.5, 8.5, 27, 13), 3, 3);
    QFont font = p.font();
    // A pixel size, unlike a point size, keeps the word inside its 28 pixel box on screens of any
    // resolution.
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(1, 8, 28, 14), Qt::AlignCenter, QStringLiteral("MAX"));
  });
}

// The plain and the highlighted picture differ only in colour, so swapping them under the mouse
// looks like one icon lighting up.
QPixmap ShrinkIcon(bool highlighted) {
  return Icon(28, 28, [highlighted](QPainter& p) {
    const QColor c = highlighted ? QColor(102, 187, 255) : QColor(150, 150, 150);
    p.setPen(QPen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4, 4, 20, 20), 3, 3);
    p.drawLine(QPointF(9, 19), QPointF(19, 19));
    p.drawLine(QPointF(9, 9), QPointF(16, 16));
    p.drawLine(QPointF(16, 11), QPointF(16, 16));
    p.drawLine(QPointF(11, 16), QPointF(16, 16));
  });
}

QPixmap ScriptIcon(bool highlighted) {
  return Icon(28, 28, [highlighted](QPainter& p) {
    const QColor c = highlighted ? QColor(102, 187, 255) : QColor(150, 150, 150);
    p.setPen(QPen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(6, 4, 16, 20));
    p.setPen(QPen(c, 1.5));
    for (int y = 9; y <= 19; y += 5) p.drawLine(QPointF(9, y), QPointF(19, y));
  });
}

// The first picture of the preview: white inside a black frame.
Bitmap FirstPreviewPicture() {
  // The size equals that of Image2_, and 199 is the last pixel in each direction. FormActivate
  // later copies the source picture inside this border.
  Bitmap bmp(200, 200);
  bmp.Fill(clWhite);
  Canvas& c = bmp.canvas();
  c.Pen.Color = clBlack;
  c.MoveTo(0, 0);
  c.LineTo(199, 0);
  c.LineTo(199, 199);
  c.LineTo(0, 199);
  c.LineTo(0, 0);
  return bmp;
}
}  // namespace

TClickLabel* TForm4::NewLabel(int x, int y, int w, int h) {
  // Client becomes the parent and so deletes the label; it must therefore exist before the first
  // call.
  auto* l = new TClickLabel(Client);
  l->setGeometry(x, y, w, h);
  return l;
}

QCheckBox* TForm4::NewCheckBox(int x, int y, const QString& text) {
  auto* box = new QCheckBox(text, Client);
  box->move(x, y);
  // No layout manages these boxes, so each must take its size from its text here. Without a text
  // it shrinks to little more than the tick square, which leaves room for a separate caption
  // label.
  box->adjustSize();
  return box;
}

// The widgets are made in the order they stack and take the keyboard focus: the effect list,
// made last, lies over the rest.
void TForm4::BuildWidgets() {
  Client = new QWidget(this);
  Client->setObjectName(QStringLiteral("Client"));
  // Without tracking, moves would arrive only while a button is held; eventFilter passes the moves
  // over Client to FormMouseMove.
  Client->setMouseTracking(true);
  Client->setAutoFillBackground(true);

  BuildEffectName();
  BuildSliderRows();
  BuildOptions();
  BuildDrawButtonsAndPreview();
  BuildCornerIcons();
  BuildEffectList();

  // The window's buttons never act on Enter: the key belongs to the window's own handler.
  for (QPushButton* b : Client->findChildren<QPushButton*>()) {
    // This loop has to follow the Build calls, since it reaches only buttons that already exist.
    // In a dialog a push button is an auto-default button unless told otherwise.
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  // SetDelay and LengthenDelay work on the interval of Timer1; Timer2 carries out the postponed
  // close that closeEvent asks for.
  Timer1 = new TTimer(this);
  Timer1->OnTimer = [this] { Timer1Timer(); };
  Timer2 = new TTimer(this);
  Timer2->OnTimer = [this] { Timer2Timer(); };
}

// The effect name box with its drop-down arrows.
void TForm4::BuildEffectName() {
  Label10 = NewLabel(17, 16, 160, 18);
  Edit1 = new QLineEdit(Client);
  Edit1->setGeometry(185, 16, 254, 21);
  Edit1->setReadOnly(true);
  Edit1->setFrame(false);
  Edit1->setFocusPolicy(Qt::NoFocus);  // never a caret
  Edit1->setCursor(Qt::PointingHandCursor);
  {
    QPalette p = Edit1->palette();
    p.setColor(QPalette::Base, QColor(0xEE, 0xEE, 0xEE));
    p.setColor(QPalette::Text, Qt::black);
    Edit1->setPalette(p);
  }
  // The signal comes only when the text really differs, so code that needs a refresh with the same
  // text calls Edit1Change itself. Edit1Change takes the effect from ListBox1, not from this text,
  // so the row must be selected before the text is set.
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Guarded([this] { Edit1Change(); }); });
  // The three arrows share one place and one handler; Image5 is the one shown at first.
  Image5 = NewLabel(439, 17, 17, 19);
  Image3 = NewLabel(439, 17, 17, 19);
  Image9 = NewLabel(439, 17, 17, 19);
  // One arrow per look: Charcoal, Slate, Obsidian.
  for (auto [arrow, info] : {std::pair{Image5, pictures::ListArrowCharcoal}, std::pair{Image3, pictures::ListArrowSlate},
                             std::pair{Image9, pictures::ListArrowObsidian}}) {
    bool found = false;
    const Bitmap picture = LoadProgramPictureOrStandIn(info, found);
    // When the picture is not found the label stays blank but still opens the list.
    if (found) arrow->setPixmap(QPixmap::fromImage(WrapBitmap(picture)));
  }
  Image3->hide();
  Image9->hide();
  for (TClickLabel* arrow : {Image5, Image3, Image9}) {
    arrow->setCursor(Qt::PointingHandCursor);
    arrow->OnClick = [this] { Image5Click(); };
  }
}

// The five slider rows: captions, sliders, value labels, the MAX icon and the "X 2" boxes.
void TForm4::BuildSliderRows() {
  // The five slot rows.
  TClickLabel** captions[5] = {&Label1, &Label2, &Label4, &Label8, &Label16};
  // The slot order is not the order of the numbers: slot 2 is TrackBar5, slot 3 is TrackBar3 and
  // slot 4 is TrackBar4. SlotSlider holds the same mapping and the parameter tables are indexed by
  // slot, so a change here has to be made there as well.
  TTrackBar** sliders[5] = {&TrackBar1, &TrackBar2, &TrackBar5, &TrackBar3, &TrackBar4};
  for (int slot = 0; slot < 5; ++slot) {
    const int top = kSlotTops[slot];
    // A row of room above and below a Latin caption, its middle where it was: the Arabic captions'
    // marks above and below their letters reach that far.
    *captions[slot] = NewLabel(17, top - 1, 163, 18);
    auto* slider = new TTrackBar(Client);
    slider->setGeometry(182, top - 10, 281, 33);
    // Edit1Change sets the ranges of slots 0 and 1 anew for each effect; slots 2 to 4 keep the
    // range given here. MaxAction counts on the 100 of slot 2.
    slider->SetRange(0, slot == 2 ? 100 : 255);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(5);
    *sliders[slot] = slider;
  }
  Label1->OnDblClick = [this] { Label1DblClick(); };
  Label2->OnDblClick = [this] { Label2DblClick(); };
  Label4->OnDblClick = [this] { Label4DblClick(); };
  Label8->OnDblClick = [this] { Label8DblClick(); };
  Label16->OnDblClick = [this] { Label16DblClick(); };
  // The change handlers are attached after the ranges are set, because SliderChange writes to the
  // value labels, which are made further down.
  TrackBar1->OnChange = [this] { TrackBar1Change(); };
  TrackBar2->OnChange = [this] { TrackBar2Change(); };
  TrackBar5->OnChange = [this] { TrackBar5Change(); };
  TrackBar3->OnChange = [this] { TrackBar3Change(); };
  TrackBar4->OnChange = [this] { TrackBar4Change(); };

  const auto value = [this](int slot) {
    // The label begins at 460, three pixels before the slider ends at 463; being made later, it
    // lies on top.
    auto* l = NewLabel(460, kSlotTops[slot], 30, 13);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setText(QStringLiteral("0"));
    return l;
  };
  Label5 = value(0);
  Label6 = value(1);
  Label7 = value(2);
  Label9 = value(3);
  Label15 = value(4);
  Label6->OnClick = [this] { Label6Click(); };
  // A double-click does the same as a click; running the action again only sets the same maximum.
  Label6->OnDblClick = [this] { Label6Click(); };
  Label7->OnClick = [this] { Label7Click(); };
  Label7->OnDblClick = [this] { Label7Click(); };
  // The icon stands eight pixels above its row's value label, here 93 against 101. PlaceMaxIcon
  // and Image4Click recognise the row by this difference, so it must hold wherever the icon is
  // moved.
  Image4 = NewLabel(466, kSlotTops[1] - 8, 30, 30);
  Image4->setPixmap(MaxIcon());
  Image4->setCursor(Qt::PointingHandCursor);
  Image4->OnClick = [this] { Image4Click(); };
  Image4->hide();

  // Just right of the value labels (460, 30 wide), so that the caption ends inside the window.
  CheckBox8_ = NewCheckBox(491, kSlotTops[0] - 2, QStringLiteral("X 2"));
  CheckBox6_ = NewCheckBox(491, kSlotTops[1] - 2, QStringLiteral("X 2"));
  CheckBox6_->hide();
  CheckBox8_->hide();
  // The clicked signal comes from the user alone, so setting this box from code does not restart
  // the preview. CheckBox8_ is watched through its mouse release in eventFilter.
  connect(CheckBox6_, &QCheckBox::clicked, this, [this] { Guarded([this] { CheckBox6Click(); }); });
}

// Soften edges, frame, texture with its strength, text.
void TForm4::BuildOptions() {
  CheckBox2_ = NewCheckBox(17, 260);
  Label11 = NewLabel(37, 260, 140, 17);
  CheckBox1 = NewCheckBox(17, 292);
  Label13 = NewLabel(37, 292, 104, 17);
  Button2 = new QPushButton(QStringLiteral("..."), Client);
  Button2->setGeometry(143, 292, 25, 21);
  CheckBox3_ = NewCheckBox(17, 324);
  Label12 = NewLabel(37, 324, 104, 17);
  UpDown1 = new TUpDown(Client);
  UpDown1->setGeometry(143, 325, 34, 17);
  // Ten textures, counted from 0 here and from 1 in the caption.
  UpDown1->SetRange(0, 9);
  ComboBox2_ = new QComboBox(Client);
  ComboBox2_->setGeometry(17, 348, 167, 21);
  // The empty items must exist now because ApplyLanguageTable only replaces their texts. With
  // index -1 the box shows its placeholder text.
  ComboBox2_->addItems({QString(), QString(), QString()});
  ComboBox2_->setCurrentIndex(-1);
  ComboBox2_->setEnabled(false);
  CheckBox4 = NewCheckBox(17, 377);
  Label14 = NewLabel(37, 377, 104, 17);
  Button3 = new QPushButton(QStringLiteral("..."), Client);
  Button3->setGeometry(143, 377, 25, 21);
  // The captions are labels apart from their boxes, so a click on one has to toggle its box by
  // hand.
  Label11->OnClick = [this] { CheckBox2_->setChecked(!CheckBox2_->isChecked()); };
  Label12->OnClick = [this] { CheckBox3_->setChecked(!CheckBox3_->isChecked()); };
  Label13->OnClick = [this] { CheckBox1->setChecked(!CheckBox1->isChecked()); };
  Label14->OnClick = [this] { CheckBox4->setChecked(!CheckBox4->isChecked()); };
  // The toggled signal also follows setChecked, which is how a caption click or a texture choice
  // reaches the handlers. The activated signal of the combo box comes from the user alone, so
  // FormActivate can set the index without ticking the texture box.
  connect(CheckBox2_, &QCheckBox::toggled, this, [this] { Guarded([this] { CheckBox2Click(); }); });
  connect(CheckBox3_, &QCheckBox::toggled, this, [this] { Guarded([this] { CheckBox3Click(); }); });
  connect(ComboBox2_, qOverload<int>(&QComboBox::activated), this, [this] { Guarded([this] { ComboBox2Change(); }); });
  UpDown1->OnClick = [this] { UpDown1Click(); };
  UpDown1->OnMouseUp = [this] { UpDown1MouseUp(); };
  connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });
  connect(Button3, &QPushButton::clicked, this, [this] { Guarded([this] { Button3Click(); }); });
}

// "Draw!", the second button, the live preview with its zoom, the wide window's buttons.
void TForm4::BuildDrawButtonsAndPreview() {
  SpeedButton1 = new QPushButton(Client);
  SpeedButton1->setGeometry(17, 404, 132, 64);
  {
    QFont bold = SpeedButton1->font();
    bold.setBold(true);
    SpeedButton1->setFont(bold);
  }
  Image1 = new TClickLabel(SpeedButton1);
  Image1->setGeometry(8, 16, 32, 32);
  Image1->setPixmap(DrawIcon());
  Image1->OnClick = [this] { SpeedButton1Click(); };
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { Guarded([this] { SpeedButton1Click(); }); });
  // Narrow and tall: its caption takes two lines.
  Button4 = new TWrapButton(Client);
  Button4->setGeometry(155, 404, 71, 64);
  connect(Button4, &QPushButton::clicked, this, [this] { Guarded([this] { Button4Click(); }); });

  Image2_ = new TPicture(Client);
  // RefreshImage2 and PreviewPaintDue go through previewPaints_, which needs the widget before
  // either is used.
  previewPaints_.SetWidget(Image2_);
  Image2_->setGeometry(234, 266, 200, 200);
  Image2_->Picture = FirstPreviewPicture();
  Image2_->setCursor(CursorFor(ScreenCursor::Hand));
  Image2_->OnMouseDown = [this](QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Image2MouseDown(e->position().toPoint().x(), e->position().toPoint().y());
  };
  Image2_->OnMouseMove = [this](QMouseEvent* e) {
    // Moves are passed on whichever button is held; the press and the release count only for the
    // left one.
    Image2MouseMove(e->position().toPoint().x(), e->position().toPoint().y());
  };
  Image2_->OnMouseUp = [this](QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Image2MouseUp();
  };

  TrackBar6 = new TTrackBar(Client, Qt::Vertical);
  TrackBar6->setGeometry(433, 381, 25, 91);
  TrackBar6->SetRange(25, 100);
  TrackBar6->setInvertedAppearance(true);  // the smallest position at the top
  TrackBar6->setTickPosition(QSlider::TicksRight);
  TrackBar6->setTickInterval(10);
  // Set before OnChange is attached, so the starting position does not reach the handler.
  TrackBar6->SetPosition(25);
  TrackBar6->setToolTip(QStringLiteral("100%"));
  TrackBar6->OnChange = [this] { TrackBar6Change(); };

  // For x = 444 the width is 533 - 444 - 3 = 86 pixels. The buttons start hidden because the two
  // pairs below lie on almost the same spot.
  const auto wrap = [this](int x, int y) {
    auto* b = new TWrapButton(Client);
    // As wide as the window leaves them; the caption wraps.
    b->setGeometry(x, y, kClientWidth - x - 3, 57);
    b->hide();
    return b;
  };
  Button6 = wrap(444, 269);
  Button7 = wrap(444, 332);
  spSkinButton1 = wrap(444, 270);
  spSkinButton2 = wrap(444, 332);
  connect(Button6, &QPushButton::clicked, this, [this] { Guarded([this] { Button6Click(); }); });
  connect(Button7, &QPushButton::clicked, this, [this] { Guarded([this] { Button7Click(); }); });
  connect(spSkinButton1, &QPushButton::clicked, this, [this] { Guarded([this] { spSkinButton1Click(); }); });
  connect(spSkinButton2, &QPushButton::clicked, this, [this] { Guarded([this] { spSkinButton2Click(); }); });
  // Never placed or shown here: the box only holds whether the custom brush is in use, which the
  // routines read through CheckBox5().
  CheckBox5_ = NewCheckBox(0, 0);
  CheckBox5_->hide();
}

// The shrink and script icons, the web link, the hidden focus button.
void TForm4::BuildCornerIcons() {
  // The corner icons are made at (0, 0); LayOutWindow moves them to the bottom corners.
  Image6 = NewLabel(0, 0, 28, 28);
  Image7 = NewLabel(0, 0, 28, 28);
  Image6->setPixmap(ShrinkIcon(false));
  Image7->setPixmap(ShrinkIcon(true));
  Image7->setCursor(Qt::PointingHandCursor);
  Image7->hide();
  // The plain icon notices the mouse coming and the highlighted one notices it going. Both must
  // lie on exactly the same spot, and only the highlighted one, which is then under the mouse,
  // needs a click handler.
  Image6->OnMouseEnter = [this] {
    Image6->hide();
    Image7->show();
  };
  Image7->OnMouseLeave = [this] {
    Image7->hide();
    Image6->show();
  };
  Image7->OnClick = [this] { Image7Click(); };
  Image10 = NewLabel(0, 0, 28, 28);
  Image11 = NewLabel(0, 0, 28, 28);
  // Here the lower number is the highlighted picture, the other way round from Image6 and Image7.
  Image10->setPixmap(ScriptIcon(true));
  Image11->setPixmap(ScriptIcon(false));
  Image10->setCursor(Qt::PointingHandCursor);
  Image10->hide();
  Image11->OnMouseEnter = [this] {
    Image10->show();
    Image11->hide();
  };
  Image10->OnMouseLeave = [this] {
    Image10->hide();
    Image11->show();
  };
  Image10->OnClick = [this] { Image10Click(); };

  Label3 = NewLabel(196, 487, 230, 16);
  Label3->setCursor(Qt::PointingHandCursor);
  {
    QPalette p = Label3->palette();
    p.setColor(QPalette::WindowText, QColor(0x66, 0xBB, 0xFF));
    Label3->setPalette(p);
    QFont f = Label3->font();
    f.setUnderline(true);
    Label3->setFont(f);
  }
  // The text is also the address that Label3Click opens, so a language table changes only the
  // tooltip.
  Label3->setText(EnglishText(40));
  Label3->OnClick = [this] { Label3Click(); };

  Go_Button = new QPushButton(Client);
  // Placed below the client height of 514 instead of being hidden, because a hidden widget cannot
  // hold the keyboard focus that the sliders hand over to it.
  Go_Button->setGeometry(346, 550, 20, 20);
  connect(Go_Button, &QPushButton::clicked, this, [this] { Guarded([this] { Go_ButtonClick(); }); });
}

// The effect list over everything else, and the panel of the shrunk window.
void TForm4::BuildEffectList() {
  ListBox1 = new TEffectListBox(Client);
  ListBox1->setGeometry(186, 35, 270, 474);
  ListBox1->Items.reserve(kEffectListRows);
  // The row numbers only hold the places until ApplyLanguageTable writes the effect names.
  for (int row = 0; row < kEffectListRows; ++row) ListBox1->Items << QString::number(row);
  ListBox1->OnDrawItem = [this](QPainter& p, int row, const QRect& r) { ListBox1DrawItem(p, row, r); };
  ListBox1->OnMouseMove = [this](int row) { ListBox1MouseMove(row); };
  ListBox1->OnClick = [this](int row) {
    if (ListBox1->ItemIndex() == -1) return;
    // A heading under the mouse changes nothing and leaves the list open.
    if (row < 0 || IsHeading(row)) return;
    // The row is selected first, since the handlers that follow read the choice from ItemIndex.
    ListBox1->SetItemIndex(row);
    ListBox1Click();
  };
  ListBox1->OnMouseLeave = [this] { ListBox1MouseLeave(); };
  ListBox1->hide();

  Panel1 = new QWidget(Client);
  Panel1->hide();
  Image8 = new TPicture(Panel1);
  Image8->Stretch = true;
  Image8->OnMouseEnter = [this] { Image8MouseEnter(); };
}

void TForm4::BuildMenu() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setNativeMenuBar(false);
  // Captions from the start, so that the bar has its height when the window takes its size.
  Loadparameters1 = MainMenu1->addAction(MenuText(EnglishText(111)));
  Saveparameters1 = MainMenu1->addAction(MenuText(EnglishText(112)));
  Resetparameters1 = MainMenu1->addAction(MenuText(EnglishText(113)));
  connect(Loadparameters1, &QAction::triggered, this, [this] { Guarded([this] { Loadparameters1Click(); }); });
  connect(Saveparameters1, &QAction::triggered, this, [this] { Guarded([this] { Saveparameters1Click(); }); });
  connect(Resetparameters1, &QAction::triggered, this, [this] { Guarded([this] { Resetparameters1Click(); }); });
  // The menu bar's height is added so that Client gets its full 514 pixels.
  resize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());
  LayOutWindow();
}

void TForm4::LayOutWindow() {
  // Moving the menu bar and Client can bring a resize or layout request back here; the flag ends
  // such a nested call at once and is reset on every way out.
  if (layingOut_) return;
  QScopedValueRollback guard(layingOut_, true);
  // isHidden asks only for the bar's own state. isVisible would be false for every child until the
  // window is on screen, and this already runs from BuildMenu.
  const int menuHeight = MainMenu1->isHidden() ? 0 : MainMenu1->sizeHint().height();
  if (!MainMenu1->isHidden()) MainMenu1->setGeometry(0, 0, width(), menuHeight);
  // A window lower than its menu bar gives a height of 0, not a negative one.
  Client->setGeometry(0, menuHeight, width(), std::max(0, height() - menuHeight));
  const int cw = Client->width(), ch = Client->height();
  Image6->move(cw - 28, ch - 28);
  Image7->move(cw - 28, ch - 28);
  Image10->move(0, ch - 28);
  Image11->move(0, ch - 28);
  if (!Panel1->isHidden()) {
    Panel1->setGeometry(0, 0, cw, ch);
    Image8->setGeometry(0, 0, cw, ch);
  }
}

int TForm4::ClientWidth() const { return Client->width(); }
int TForm4::ClientHeight() const { return Client->height(); }
void TForm4::SetClientWidth(int w) { resize(w, height()); }
bool TForm4::Panel1Visible() const { return !Panel1->isHidden(); }

void TForm4::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayOutWindow();
}

}  // namespace limnara
