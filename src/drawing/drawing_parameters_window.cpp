#include "drawing/drawing_parameters_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "drawing/add_text_window.h"
#include "drawing/effect_sample_popup.h"
#include "drawing/frames_window.h"
#include "drawing/main_window_host.h"
#include "drawing/program_windows.h"
#include "drawing/runs/effect_table.h"
#include "effects/effect_runtime.h"
#include "effects/geometry.h"
#include "effects/program_pictures.h"
#include "imageio/picture_files.h"
#include "platform/bitmap_image.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/file_saving.h"
#include "platform/language_messages.h"
#include "platform/language_table.h"
#include "platform/window_helpers.h"

namespace limnara {

TForm4* Form4 = nullptr;

namespace {

constexpr int kClientWidth = 533;
constexpr int kClientHeight = 514;
constexpr int kMergeRow = 33;
constexpr int kLastRow = 35;
// Caption tops of the five slot rows, in slot order.
constexpr int kSlotTops[5] = {66, 101, 138, 173, 210};
constexpr const char* kPictureFilter = "Image files (*.bmp, *.jpg, *.jpeg, *.png)|*.BMP;*.JPG;*.JPEG;*.PNG";
constexpr const char* kTransparentPngFilter = "Transparent .png files (*.png)|*.PNG";
// A brush is a small picture; a larger file would only slow every stroke down.
constexpr int kMaxBrushSide = 2048;

// --- the window's own small pictures ---

QPixmap Icon(int w, int h, const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(w, h);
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
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(1, 8, 28, 14), Qt::AlignCenter, QStringLiteral("MAX"));
  });
}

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

// A black outline of four pixels around the preview picture, centred on its border.
void ThickOutline(Bitmap& bmp) {
  Canvas& c = bmp.canvas();
  const TColor keep = c.Brush.Color;
  c.Brush.Color = clBlack;
  c.FillRect({0, 0, 200, 2});
  c.FillRect({0, 197, 200, 200});
  c.FillRect({0, 0, 2, 200});
  c.FillRect({197, 0, 200, 200});
  c.Brush.Color = keep;
}

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

QByteArray ReadAtMost(const QString& fileName, qint64 cap, QString* error) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = file.errorString();
    return {};
  }
  return file.read(cap);
}

// Reads a brush picture the user chose; throws PictureError with a sentence for the user.
Bitmap ReadBrushPicture(const QString& fileName, bool composeOnWhite) {
  const std::filesystem::path path(fileName.toStdString());
  Bitmap picture = composeOnWhite ? ReadPicture24(path) : ReadPicture(path);
  if (picture.Width() > kMaxBrushSide || picture.Height() > kMaxBrushSide)
    throw PictureError("This brush picture is " + std::to_string(picture.Width()) + " x " +
                       std::to_string(picture.Height()) + " pixels; a brush may be at most " +
                       std::to_string(kMaxBrushSide) + " pixels wide and high.");
  return picture;
}

void ShowPictureError(const QString& fileName, const std::exception& e) {
  ShowErrorBox(QStringLiteral("%1\n%2").arg(QFileInfo(fileName).fileName(), Utf8(e.what())));
}

}  // namespace

// --- small controls ---

TClickLabel::TClickLabel(QWidget* parent) : QLabel(parent) {}

void TClickLabel::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  if (event->button() == Qt::LeftButton && OnClick) Guarded([this] { OnClick(); });
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (OnMouseUp) Guarded([this] { OnMouseUp(); });
}

void TClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  QLabel::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton && OnDblClick) Guarded([this] { OnDblClick(); });
}

void TClickLabel::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  if (OnMouseEnter) Guarded([this] { OnMouseEnter(); });
}

void TClickLabel::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  if (OnMouseLeave) Guarded([this] { OnMouseLeave(); });
}

TWrapButton::TWrapButton(QWidget* parent) : QPushButton(parent), label_(new QLabel(this)) {
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignCenter);
  label_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void TWrapButton::SetCaption(const QString& text) {
  label_->setText(text);
  label_->setGeometry(rect().adjusted(4, 2, -4, -2));
  setAccessibleName(text);
}

QString TWrapButton::Caption() const { return label_->text(); }

TEffectListBox::TEffectListBox(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void TEffectListBox::SetItemIndex(int index) { itemIndex_ = (index >= 0 && index < Count()) ? index : -1; }

int TEffectListBox::ItemAtPos(QPoint pos) const {
  if (pos.x() < 0 || pos.x() >= width() || pos.y() < 0) return -1;
  const int row = pos.y() / kItemHeight;
  return row < Count() ? row : -1;
}

QRect TEffectListBox::ItemRect(int row) const { return QRect(0, row * kItemHeight, width(), kItemHeight); }

void TEffectListBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  if (!OnDrawItem) return;
  for (int row = 0; row < Count(); ++row) OnDrawItem(p, row, ItemRect(row));
}

void TEffectListBox::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) Guarded([&] { OnMouseMove(ItemAtPos(event->position().toPoint())); });
}

void TEffectListBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnClick)
    Guarded([&] { OnClick(ItemAtPos(event->position().toPoint())); });
}

void TEffectListBox::leaveEvent(QEvent*) {
  if (OnMouseLeave) Guarded([this] { OnMouseLeave(); });
}

TPicture::TPicture(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, true); }

void TPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (Picture.Empty()) {
    p.fillRect(rect(), palette().window());
    return;
  }
  const QImage image = WrapBitmap(Picture);
  if (Stretch)
    p.drawImage(rect(), image);
  else
    p.drawImage(0, 0, image);
}

void TPicture::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) Guarded([&] { OnMouseDown(event); });
}

void TPicture::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) Guarded([&] { OnMouseMove(event); });
}

void TPicture::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) Guarded([&] { OnMouseUp(event); });
}

void TPicture::enterEvent(QEnterEvent*) {
  if (OnMouseEnter) Guarded([this] { OnMouseEnter(); });
}

// --- texts ---

QString EffectRowText(const LanguageTable& table, int row) {
  switch (row) {
    case 5: return table.Line(82).chopped(std::min<qsizetype>(1, table.Line(82).size())) + QLatin1Char('4');
    case 6: return table.Line(82).chopped(std::min<qsizetype>(1, table.Line(82).size())) + QLatin1Char('5');
    case 9: return table.Line(87).chopped(std::min<qsizetype>(1, table.Line(87).size())) + QLatin1Char('2');
    case 19: return QString(table.Line(89)).replace(QLatin1Char('1'), QLatin1Char('9'));
    case 20: return QString(table.Line(95)).replace(QLatin1Char('7'), QStringLiteral("10"));
    case 27: return table.Line(206) + QStringLiteral(" 2");
    case 35: return table.Line(106) + QString(53, QLatin1Char(' '));
    default: break;
  }
  if (row < 0 || row >= kEffectListRows) return {};
  return table.Line(kEffectList[row].languageLine);
}

QString ParameterFilterText(const QString& line) {
  // Only the description is the language's; the files the dialogs list are always the
  // program's own parameter files.
  const QStringList parts = line.split(QLatin1Char('|'));
  return parts.first() + QStringLiteral("|*.lnp");
}

QString ParamLabelText(const LanguageTable& table, int effect, int slot) {
  if (effect < 0 || effect >= kEffectCount || slot < 0 || slot >= 5) return {};
  const int line = ParamLabelLine(effect, slot);
  if (line == -2) return QString(8, QLatin1Char(' '));
  if (line < 0) return {};
  return table.Line(line);
}

// --- the window ---

std::function<bool()>& TForm4::LeftButtonDown() {
  static std::function<bool()> down = [] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); };
  return down;
}

TForm4::TForm4(QWidget* parent) : QDialog(parent ? parent : (MainForm ? MainForm->Window() : nullptr)) {
  setObjectName(QStringLiteral("Form4"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  BuildWidgets();
  BuildMenu();
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  installEventFilter(this);
  SetOpacity(this, 1);
  FormCreate();
  ApplyLanguageTable(EnglishTable());
}

TForm4::~TForm4() = default;

TClickLabel* TForm4::NewLabel(int x, int y, int w, int h) {
  auto* l = new TClickLabel(Client);
  l->setGeometry(x, y, w, h);
  return l;
}

QCheckBox* TForm4::NewCheckBox(int x, int y, const QString& text) {
  auto* box = new QCheckBox(text, Client);
  box->move(x, y);
  box->adjustSize();
  return box;
}

// The widgets are made in the order they stack and take the keyboard focus: the effect list,
// made last, lies over the rest.
void TForm4::BuildWidgets() {
  Client = new QWidget(this);
  Client->setObjectName(QStringLiteral("Client"));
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
    b->setAutoDefault(false);
    b->setDefault(false);
  }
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
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Guarded([this] { Edit1Change(); }); });
  Image5 = NewLabel(439, 17, 17, 19);
  Image3 = NewLabel(439, 17, 17, 19);
  Image9 = NewLabel(439, 17, 17, 19);
  // One arrow per look: Charcoal, Slate, Obsidian.
  for (auto [arrow, info] : {std::pair{Image5, pictures::ListArrowCharcoal}, std::pair{Image3, pictures::ListArrowSlate},
                             std::pair{Image9, pictures::ListArrowObsidian}}) {
    bool found = false;
    const Bitmap picture = LoadProgramPictureOrStandIn(info, found);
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
  TTrackBar** sliders[5] = {&TrackBar1, &TrackBar2, &TrackBar5, &TrackBar3, &TrackBar4};
  for (int slot = 0; slot < 5; ++slot) {
    const int top = kSlotTops[slot];
    // A row of room above and below a Latin caption, its middle where it was: the Arabic captions'
    // marks above and below their letters reach that far.
    *captions[slot] = NewLabel(17, top - 1, 163, 18);
    auto* slider = new TTrackBar(Client);
    slider->setGeometry(182, top - 10, 281, 33);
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
  TrackBar1->OnChange = [this] { TrackBar1Change(); };
  TrackBar2->OnChange = [this] { TrackBar2Change(); };
  TrackBar5->OnChange = [this] { TrackBar5Change(); };
  TrackBar3->OnChange = [this] { TrackBar3Change(); };
  TrackBar4->OnChange = [this] { TrackBar4Change(); };

  const auto value = [this](int slot) {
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
  Label6->OnDblClick = [this] { Label6Click(); };
  Label7->OnClick = [this] { Label7Click(); };
  Label7->OnDblClick = [this] { Label7Click(); };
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
  UpDown1->SetRange(0, 9);
  ComboBox2_ = new QComboBox(Client);
  ComboBox2_->setGeometry(17, 348, 167, 21);
  ComboBox2_->addItems({QString(), QString(), QString()});
  ComboBox2_->setCurrentIndex(-1);
  ComboBox2_->setEnabled(false);
  CheckBox4 = NewCheckBox(17, 377);
  Label14 = NewLabel(37, 377, 104, 17);
  Button3 = new QPushButton(QStringLiteral("..."), Client);
  Button3->setGeometry(143, 377, 25, 21);
  Label11->OnClick = [this] { CheckBox2_->setChecked(!CheckBox2_->isChecked()); };
  Label12->OnClick = [this] { CheckBox3_->setChecked(!CheckBox3_->isChecked()); };
  Label13->OnClick = [this] { CheckBox1->setChecked(!CheckBox1->isChecked()); };
  Label14->OnClick = [this] { CheckBox4->setChecked(!CheckBox4->isChecked()); };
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
  previewPaints_.SetWidget(Image2_);
  Image2_->setGeometry(234, 266, 200, 200);
  Image2_->Picture = FirstPreviewPicture();
  Image2_->setCursor(CursorFor(ScreenCursor::Hand));
  Image2_->OnMouseDown = [this](QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Image2MouseDown(e->position().toPoint().x(), e->position().toPoint().y());
  };
  Image2_->OnMouseMove = [this](QMouseEvent* e) {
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
  TrackBar6->SetPosition(25);
  TrackBar6->setToolTip(QStringLiteral("100%"));
  TrackBar6->OnChange = [this] { TrackBar6Change(); };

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
  CheckBox5_ = NewCheckBox(0, 0);
  CheckBox5_->hide();
}

// The shrink and script icons, the web link, the hidden focus button.
void TForm4::BuildCornerIcons() {
  Image6 = NewLabel(0, 0, 28, 28);
  Image7 = NewLabel(0, 0, 28, 28);
  Image6->setPixmap(ShrinkIcon(false));
  Image7->setPixmap(ShrinkIcon(true));
  Image7->setCursor(Qt::PointingHandCursor);
  Image7->hide();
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
  Label3->setText(EnglishText(40));
  Label3->OnClick = [this] { Label3Click(); };

  Go_Button = new QPushButton(Client);
  Go_Button->setGeometry(346, 550, 20, 20);
  connect(Go_Button, &QPushButton::clicked, this, [this] { Guarded([this] { Go_ButtonClick(); }); });
}

// The effect list over everything else, and the panel of the shrunk window.
void TForm4::BuildEffectList() {
  ListBox1 = new TEffectListBox(Client);
  ListBox1->setGeometry(186, 35, 270, 474);
  ListBox1->Items.reserve(kEffectListRows);
  for (int row = 0; row < kEffectListRows; ++row) ListBox1->Items << QString::number(row);
  ListBox1->OnDrawItem = [this](QPainter& p, int row, const QRect& r) { ListBox1DrawItem(p, row, r); };
  ListBox1->OnMouseMove = [this](int row) { ListBox1MouseMove(row); };
  ListBox1->OnClick = [this](int row) {
    if (ListBox1->ItemIndex() == -1) return;
    // A heading under the mouse changes nothing and leaves the list open.
    if (row < 0 || IsHeading(row)) return;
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
  resize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());
  LayOutWindow();
}

void TForm4::LayOutWindow() {
  if (layingOut_) return;
  QScopedValueRollback guard(layingOut_, true);
  const int menuHeight = MainMenu1->isHidden() ? 0 : MainMenu1->sizeHint().height();
  if (!MainMenu1->isHidden()) MainMenu1->setGeometry(0, 0, width(), menuHeight);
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

// --- what the routines see ---

void TForm4::Show() {
  show();
  raise();
}

TTrackBar* TForm4::SlotSlider(int slot) const {
  switch (slot) {
    case 0: return TrackBar1;
    case 1: return TrackBar2;
    case 2: return TrackBar5;
    case 3: return TrackBar3;
    default: return TrackBar4;
  }
}

TTrackBar* TForm4::Slider(TrackBar bar) const {
  switch (bar) {
    case TrackBar::TB1: return TrackBar1;
    case TrackBar::TB2: return TrackBar2;
    case TrackBar::TB3: return TrackBar3;
    case TrackBar::TB4: return TrackBar4;
    case TrackBar::TB5: return TrackBar5;
  }
  return TrackBar1;
}

int TForm4::Position(TrackBar bar) const { return Slider(bar)->Position(); }

void TForm4::SetPosition(TrackBar bar, int position) {
  QScopedValueRollback guard(routineMove_, !isVisible() && MainForm && MainForm->Running);
  Slider(bar)->SetPosition(position);
}

std::string TForm4::Label6Caption() const { return Label6->text().toStdString(); }
std::string TForm4::Label7Caption() const { return Label7->text().toStdString(); }
bool TForm4::CheckBox2() const { return CheckBox2_->isChecked(); }
bool TForm4::CheckBox3() const { return CheckBox3_->isChecked(); }
bool TForm4::CheckBox5() const { return CheckBox5_->isChecked(); }
bool TForm4::CheckBox6() const { return CheckBox6_->isChecked(); }
bool TForm4::CheckBox8() const { return CheckBox8_->isChecked(); }
int TForm4::ComboBox2() const { return ComboBox2_->currentIndex(); }
Bitmap& TForm4::Image2() { return Image2_->Picture; }

void TForm4::RefreshImage2() { previewPaints_.Request(); }

bool TForm4::PreviewPaintDue() const { return previewPaints_.Due(); }

// --- helpers ---

void TForm4::RequestCancel() {
  BatchWindow().CancelRequested = true;
}

EffectContext* TForm4::Context() { return &ProgramContext(); }

void TForm4::SetDelay(int ms) { Timer1->SetInterval(ms); }

void TForm4::LengthenDelay(int ms, int atMost) { Timer1->SetInterval(std::min(Timer1->Interval() + ms, atMost)); }

bool TForm4::IsHeading(int row) { return IsHeadingRow(row); }

bool TForm4::MergeRowBlocked() const {
  if (!MainForm) return false;
  return MainForm->Image1().Width() != MainForm->Image2().Width() || MainForm->Image1().Height() != MainForm->Image2().Height();
}

void TForm4::SelectRowText(int row) {
  if (row >= 0 && row < ListBox1->Count()) Edit1->setText(ListBox1->Items[row]);
}

void TForm4::CopyTextureTile(int n) {
  if (!MainForm) return;
  n = std::clamp(n, 0, 9);
  CopyImageListCell(ProgramContext().Picture(RepositoryPicture::Form4ImageList1), MainForm->Image4(), 256, 256, n % 5,
                    n / 5);
}

void TForm4::WriteTextureCaption() {
  // The windows are built with the English texts until a language table has been applied.
  const QString word = LangTxtTexture.isEmpty() ? EnglishText(77) : LangTxtTexture;
  Label12->setText(word + QLatin1Char(' ') + QString::number(UpDown1->Position() + 1) + QStringLiteral("  "));
}

// --- creation, activation, showing, closing ---

void TForm4::FormCreate() {
  ThumbnailBitmap = Bitmap();
  Button4->show();
  KeepMinimized = false;
  PreviewEffect = 0;
  PreviewZoom = 100;
  Image2_->Picture.SetPixelFormat(PixelFormat::pf24bit);
  Image2_->Picture.canvas().Pen.Style = PenStyle::psSolid;
  Image2_->Picture.canvas().Pen.Width = 1;
  Image2_->setCursor(CursorFor(ScreenCursor::Hand));
  SetEffect(TEffectKind::PencilSketch1);
  CloseRequested = false;
  FrameFillColor = clBlack;
  FrameLineColor = clWhite;
  PreviewResult = Bitmap(200, 200);
  PanLastX = PanLastY = PreviewCropX = PreviewCropY = 0;
  PreviewCropWidth = PreviewCropHeight = 0;
  PreviewPanning = false;
  for (int effect = 0; effect < kEffectCount; ++effect)
    for (int slot = 0; slot < 5; ++slot) ParamDefaults[effect][slot] = limnara::ParamDefaults(effect)[slot];
  ListBox1->SetItemIndex(1);
  Resetparameters1Click();
  if (!(MainForm && MainForm->Silent())) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect desktop = screen->availableGeometry();
      move(desktop.width() / 2 - width() / 2, desktop.height() / 2 - height() / 2);
    }
  }
  TrackBar1->OnMouseUp = TrackBar2->OnMouseUp = TrackBar5->OnMouseUp = TrackBar3->OnMouseUp =
      TrackBar4->OnMouseUp = [this] { TBMouseUp(); };
  Painting4CustomBrush = false;
  FirstActivation = true;
}

void TForm4::FormActivate() {
  UpDown1->SetPosition(TextureNumber == -1 ? 0 : TextureNumber);
  TextureNumber = UpDown1->Position();
  {
    QSignalBlocker quiet(ComboBox2_);
    ComboBox2_->setCurrentIndex(std::clamp(TextureStrength == -1 ? 0 : TextureStrength, 0, 2));
  }
  TextureStrength = ComboBox2_->currentIndex();
  WriteTextureCaption();
  if (!FirstActivation) return;
  FirstActivation = false;
  CopyTextureTile(UpDown1->Position());
  if (MainForm) {
    const Bitmap& source = MainForm->Image1();
    PreviewCropX = source.Width() <= 200 ? 0 : source.Width() / 2 - 100;
    Image2_->Picture.canvas().CopyRect({1, 1, 198, 198}, source,
                                       {PreviewCropX, PreviewCropY, PreviewCropX + 199, PreviewCropY + 199});
  }
  ThickOutline(Image2_->Picture);
  Image2_->update();
  if (MainForm) LoadPaintTextures(*Context());
  SetOpacity(this, 255);
}

void TForm4::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Guarded([this] { FormActivate(); });
  // The window has no minimise box of its own; a window manager that minimises it anyway
  // (its menu, a key) would take the main window, which owns it, along: the window shrinks
  // to its thumbnail instead, as its minimise icon does.
  if (event->type() == QEvent::WindowStateChange && isMinimized()) {
    QTimer::singleShot(0, this, [this] {
      setWindowState(windowState() & ~Qt::WindowMinimized);
      show();
      if (Panel1->isHidden()) Guarded([this] { Image7Click(); });
    });
  }
}

void TForm4::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous() && !reshowing_) Guarded([this] { FormShow(); });
}

void TForm4::FormShow() {
  if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    const int screenHeight = screen->geometry().height();
    if (y() + 600 > screenHeight) move(x(), std::max(0, screenHeight - 600));
  }
  if (MainForm) {
    // The window belongs to the main window and stays above it; raising the main window
    // brings both forward.
    MainForm->Window()->raise();
    MainForm->FocusToolbar();
  }
  ProcessMessages();
  const bool firstView =
      !(MainForm && MainForm->RetouchMode && !EffectHas(EffectIndex, &EffectDescription::mergesResult));
  if (firstView && MainForm) {
    Image2_->Picture.canvas().CopyRect({1, 1, 199, 199}, MainForm->Image1(),
                                       {PreviewCropX, PreviewCropY, PreviewCropX + 199, PreviewCropY + 199});
    Image2_->update();
  }
  Go_Button->setFocus();
  ProcessMessages();
  if (ListBox1->ItemIndex() == -1) ListBox1->SetItemIndex(1);
  if (ListBox1->ItemIndex() == kMergeRow && MergeRowBlocked()) {
    ListBox1->SetItemIndex(kLastRow);
    SelectRowText(kLastRow);
  }
  if (firstView) SetDelay(500);
}

void TForm4::closeEvent(QCloseEvent* event) {
  // The close box during a run: the run is asked to stop and the window closes a moment later.
  if (event->spontaneous() && MainForm && MainForm->Running) {
    RequestCancel();
    CloseRequested = true;
    Timer2->SetInterval(500);
    event->ignore();
    return;
  }
  Guarded([this] { FormClose(); });
  QDialog::closeEvent(event);
}

void TForm4::FormClose() {
  if (QWidget* script = ScriptWindow(); script && script->isVisible()) script->close();
  if (EffectHas(PreviewEffect, &EffectDescription::closingStopsPreview)) RequestCancel();
}

void TForm4::Timer2Timer() {
  Timer2->SetInterval(0);
  if (CloseRequested) {
    CloseRequested = false;
    close();
  }
}

void TForm4::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  if (QWidget* script = ScriptWindow(); script && isActiveWindow()) {
    // Docked at this window's left, but never beyond the screen's left edge, where its grid
    // could not be reached and the window manager would put it back at each showing.
    int left = x() - script->frameGeometry().width();
    if (QScreen* shown = screen()) left = std::max(left, shown->availableGeometry().left());
    script->move(left, y());
  }
}

// --- choosing an effect ---

void TForm4::Edit1Change() {
  CheckBox6_->hide();
  CheckBox8_->hide();
  Button6->hide();
  Button7->hide();
  const int row = ListBox1->ItemIndex();
  if (row == -1) return;
  RequestCancel();
  ProcessMessages();
  Image2_->repaint();
  EffectIndex = RowToEffect(row);
  const int effect = EffectIndex;
  TClickLabel* captions[5] = {Label1, Label2, Label4, Label8, Label16};
  for (int slot = 0; slot < 5; ++slot) captions[slot]->setText(ParamLabels[effect][slot]);
  {
    // Ranges and positions of the chosen effect; the handlers store nothing meanwhile.
    QScopedValueRollback guard(settingUp_, true);
    TrackBar1->SetRange(0, 255);
    TrackBar1->setTickInterval(5);
    const EffectDescription& chosen = DescriptionOf(effect);
    TrackBar2->SetRange(chosen.trackBar2.min, chosen.trackBar2.max);
    TrackBar2->setTickInterval(chosen.trackBar2Tick);
    if (chosen.kind == TEffectKind::Painting3) ProcessMessages();
    for (int slot = 0; slot < 5; ++slot) {
      TTrackBar* slider = SlotSlider(slot);
      int& stored = ParamValues[effect][slot];
      stored = std::clamp(stored, slider->Min(), slider->Max());
      slider->SetPosition(stored);
    }
  }
  if (isVisible()) {
    if (MainForm && MainForm->Running) {
      RequestCancel();
      SetDelay(500);
    } else {
      SetDelay(100);
    }
  }
}

// --- sliders ---

void TForm4::SliderChange(int slot) {
  TTrackBar* slider = SlotSlider(slot);
  const bool ownEffect = EffectIndex >= 0 && EffectIndex < kParamTableSize;
  // Pixelation and Colored dots: slot 3 is a minimum size, never above the maximum of slot 4.
  if ((slot == 3 || slot == 4) && !settingUp_ && EffectHas(EffectIndex, &EffectDescription::minBelowMax) &&
      TrackBar4->Position() < TrackBar3->Position())
    TrackBar3->SetPosition(TrackBar4->Position());
  const int value = slider->Position();
  if (!settingUp_ && ownEffect) ParamValues[EffectIndex][slot] = value;
  QLabel* values[5] = {Label5, Label6, Label7, Label9, Label15};
  values[slot]->setText(QString::number(value));
  if (slot == 1 || slot == 2) PlaceMaxIcon(values[slot], value);
  if (LeftButtonDown()()) {
    sliderMovedWhileDown_ = true;
    return;
  }
  if (!routineMove_) RequestCancel();
  SetDelay(500);
}

void TForm4::PlaceMaxIcon(QLabel* valueLabel, int value) {
  if (valueLabel->y() == Image4->y() + 8) Image4->move(value < 100 ? 469 : 466, Image4->y());
}

void TForm4::TrackBar1Change() { SliderChange(0); }
void TForm4::TrackBar2Change() { SliderChange(1); }
void TForm4::TrackBar5Change() { SliderChange(2); }
void TForm4::TrackBar3Change() { SliderChange(3); }
void TForm4::TrackBar4Change() { SliderChange(4); }

void TForm4::TBMouseUp() {
  // Qt reports the moves of a drag while the button is still down; the release is the moment
  // the drag's change restarts the preview.
  if (sliderMovedWhileDown_) {
    sliderMovedWhileDown_ = false;
    RequestCancel();
    SetDelay(500);
  }
  Go_Button->setFocus();
}

void TForm4::Go_ButtonClick() { Button6Click(); }

void TForm4::CaptionDblClick(int slot) {
  const int effect = EffectIndex;
  if (effect < 0 || effect >= kParamTableSize) return;
  ParamValues[effect][slot] = ParamDefaults[effect][slot];
  SlotSlider(slot)->SetPosition(ParamDefaults[effect][slot]);
  Edit1Change();
}

void TForm4::Label1DblClick() { CaptionDblClick(0); }
void TForm4::Label2DblClick() { CaptionDblClick(1); }
void TForm4::Label4DblClick() { CaptionDblClick(2); }
void TForm4::Label8DblClick() { CaptionDblClick(3); }
void TForm4::Label16DblClick() { CaptionDblClick(4); }

void TForm4::MaxAction(TClickLabel* valueLabel) {
  RequestCancel();
  if (valueLabel == Label6)
    TrackBar2->SetPosition(255);
  else
    TrackBar5->SetPosition(100);
  valueLabel->setText(QStringLiteral("MAX"));
  SetDelay(200);
}

void TForm4::Label6Click() {
  const EffectDescription* chosen = FindDescription(EffectIndex);
  if (chosen && chosen->maxLabel == MaxLabel::TrackBar2) MaxAction(Label6);
}

void TForm4::Label7Click() {
  const EffectDescription* chosen = FindDescription(EffectIndex);
  if (chosen && chosen->maxLabel == MaxLabel::TrackBar5) MaxAction(Label7);
}

void TForm4::Image4Click() {
  if (Label6->y() == Image4->y() + 8)
    Label6Click();
  else
    Label7Click();
}

// --- the effect list ---

void TForm4::Edit1Click() {
  if (ListBox1->ItemIndex() == -1) return;
  if (ListBox1->isVisible()) {
    ListBox1->hide();
    if (Form16) Form16->hide();
    return;
  }
  if (ListBox1->ItemIndex() == kMergeRow && MergeRowBlocked()) ListBox1->SetItemIndex(kLastRow);
  SelectRowText(ListBox1->ItemIndex());
  ListBox1->show();
  ListBox1->raise();
  if (Form16 && Form16->ShowPreview) Form16->show();
}

void TForm4::Image5Click() { Edit1Click(); }

void TForm4::ListBox1MouseMove(int row) {
  if (ListBox1->ItemIndex() == -1 || row < 0) return;
  if (!IsHeading(row) && !(row == kMergeRow && MergeRowBlocked()) && row != ListBox1->ItemIndex()) {
    ListBox1->SetItemIndex(row);
    ListBox1->update();
  }
}

void TForm4::ListBox1Click() {
  int row = ListBox1->ItemIndex();
  if (row == -1 || IsHeading(row)) return;
  if (row == kMergeRow && MergeRowBlocked()) {
    row = kLastRow;
    ListBox1->SetItemIndex(row);
  }
  SelectRowText(row);
  ListBox1->hide();
  if (Form16) Form16->hide();
}

void TForm4::ListBox1MouseLeave() {
  ListBox1->hide();
  if (Form16) Form16->hide();
}

void TForm4::FormMouseMove() {
  if (ListBox1->isHidden() && !(Form16 && Form16->isVisible())) return;
  ListBox1->hide();
  if (Form16) Form16->hide();
}

void TForm4::ListBox1DrawItem(QPainter& p, int row, const QRect& r) {
  const int selected = ListBox1->ItemIndex();
  if (selected == -1) return;
  if (Form16 && row == 0) {
    const QPoint corner = ListBox1->mapToGlobal(QPoint(ListBox1->width() + 10, 0));
    QPoint at(corner.x(), QCursor::pos().y() - Form16->height() / 2);
    // The sample stays on the screen: beside the list on the side where it has room.
    if (QScreen* screen = ListBox1->screen()) {
      const QRect area = screen->availableGeometry();
      if (at.x() + Form16->width() > area.right() + 1)
        at.setX(ListBox1->mapToGlobal(QPoint(0, 0)).x() - 10 - Form16->width());
      at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - Form16->height())));
    }
    Form16->move(at);
  }
  const bool light = MainForm && MainForm->Style() != VisualStyle::Charcoal;
  QColor background, text;
  if (light) {
    background = row == selected ? QColor(0x66, 0xBB, 0xFF) : QColor(Qt::white);
    text = Qt::black;
  } else {
    background = row == selected ? QColor(0x33, 0x99, 0xFF) : QColor(0x23, 0x23, 0x23);
    text = row == selected ? QColor(Qt::white) : QColor(0xC0, 0xC0, 0xC0);
  }
  if (row == kMergeRow && MergeRowBlocked()) text = QColor(0x80, 0x80, 0x80);
  if (row == selected && Form16) Form16->ShowSample(SampleNumberOfRow(row));
  p.fillRect(r, background);
  QFont font = ListBox1->font();
  font.setPixelSize(11);
  font.setBold(IsHeading(row));
  p.setFont(font);
  p.setPen(text);
  const QString caption = IsHeading(row) ? ListBox1->Items[row] : QStringLiteral("     >  ") + ListBox1->Items[row];
  p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, caption);
}

void TForm4::StepList(int direction) {
  if (ListBox1->isHidden()) {
    ListBox1->show();
    ListBox1->raise();
  }
  const int row = ListBox1->ItemIndex();
  if (row == -1) return;
  int next = row;
  for (int r = row + direction; r >= 0 && r < ListBox1->Count(); r += direction) {
    if (IsHeading(r) || (r == kMergeRow && MergeRowBlocked())) continue;
    next = r;
    break;
  }
  ListBox1->SetItemIndex(next);
  SelectRowText(next);
  ListBox1->update();
}

// --- keys ---

void TForm4::FormKeyDown(int key) {
  const bool running = MainForm && MainForm->Running;
  switch (key) {
    case Qt::Key_Insert:
      if (running || !MainForm) return;
      switch (MainForm->Style()) {
        case VisualStyle::Charcoal: MainForm->SetStyle(VisualStyle::Obsidian); break;
        case VisualStyle::Obsidian: MainForm->SetStyle(VisualStyle::Slate); break;
        case VisualStyle::Slate: MainForm->SetStyle(VisualStyle::Charcoal); break;
      }
      if (QWidget* main = MainForm->Window()) {
        main->resize(main->width() - 1, main->height());
        main->resize(main->width() + 1, main->height());
      }
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!running) Button6Click();
      return;
    case Qt::Key_Escape:
      if (ListBox1->isVisible()) {
        ListBox1->hide();
        if (Form16) Form16->hide();
      }
      return;
    case Qt::Key_Up: StepList(-1); return;
    case Qt::Key_Down: StepList(1); return;
    default: return;
  }
}

void TForm4::keyPressEvent(QKeyEvent* event) {
  // Esc and Enter are the window's own keys (see FormKeyDown), not the dialog's reject and
  // default button.
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    default: QDialog::keyPressEvent(event);
  }
}

bool TForm4::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      // The window sees each key before its controls, once: where the key arrives first (the
      // focused control, or the window itself), and without taking it from the control.
      QWidget* first = focusWidget();
      if (!first || first->window() != this) first = this;
      if (watched == first) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        Guarded([&] { FormKeyDown(key); });
      }
      break;
    }
    case QEvent::FocusIn:
      if (watched == TrackBar1 || watched == TrackBar2 || watched == TrackBar5 || watched == TrackBar3 ||
          watched == TrackBar4)
        Go_Button->setFocus();
      else if (watched == TrackBar6)
        Guarded([this] { TrackBar6Enter(); });
      break;
    case QEvent::MouseButtonPress:
      if (watched == Edit1 && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Guarded([this] { Edit1Click(); });
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (watched == CheckBox8_) Guarded([this] { CheckBox8MouseUp(); });
      break;
    case QEvent::MouseMove:
      if (watched == Client) Guarded([this] { FormMouseMove(); });
      break;
    case QEvent::LayoutRequest:
      // The menu bar asks for another height when its captions change (a new language), and
      // folds its titles away until it has it.
      if (watched == this) LayOutWindow();
      break;
    default: break;
  }
  return QDialog::eventFilter(watched, event);
}

// --- options and texture ---

void TForm4::CheckBox2Click() { LengthenDelay(100, 500); }

void TForm4::CheckBox3Click() {
  ComboBox2_->setEnabled(CheckBox3_->isChecked());
  LengthenDelay(100, 500);
}

void TForm4::ComboBox2Change() {
  CheckBox3_->setChecked(true);
  TextureStrength = ComboBox2_->currentIndex();
  LengthenDelay(100, 500);
}

void TForm4::UpDown1Click() {
  CheckBox3_->setChecked(true);
  CopyTextureTile(UpDown1->Position());
  WriteTextureCaption();
  LengthenDelay(500, 1500);
}

void TForm4::UpDown1MouseUp() {
  TextureNumber = UpDown1->Position();
  CopyTextureTile(TextureNumber);
  WriteTextureCaption();
  LengthenDelay(100, 700);
}

void TForm4::CheckBox6Click() { SetDelay(500); }
void TForm4::CheckBox8MouseUp() { SetDelay(500); }

void TForm4::Button2Click() {
  CheckBox1->setChecked(true);
  hide();
  if (Form5) {
    Form5->exec();
  }
  show();
}

void TForm4::Button3Click() {
  CheckBox4->setChecked(true);
  if (!Form9) return;
  if (BatchWindow().Visible()) {
    hide();
    Form9->exec();
    show();
  } else {
    Form9->show();
    Form9->raise();
  }
}

// --- Draw! ---

void TForm4::SpeedButton1Click() {
  // The batch window shows this window to have an effect chosen; "Draw!" only returns there.
  if (BatchWindow().Visible()) {
    close();
    return;
  }
  RequestCancel();
  if (TTimer* runTimer = RunTimer()) runTimer->SetInterval(400);
  hide();
  if (MainForm) MainForm->Window()->activateWindow();
}

// --- preview pan and zoom ---

void TForm4::Image2MouseDown(int x, int y) {
  Timer1->SetEnabled(false);
  RequestCancel();
  PreviewPanning = true;
  PanLastX = x;
  PanLastY = y;
  PreviewZoom = 125 - TrackBar6->Position();
}

void TForm4::Image2MouseMove(int x, int y) {
  if (PreviewPanning) PanStep(x, y);
}

void TForm4::PanStep(int x, int y) {
  const int zoom = std::max(1, PreviewZoom);
  PreviewCropX -= (x - PanLastX) * 100 / zoom;
  PreviewCropY -= (y - PanLastY) * 100 / zoom;
  if (PreviewCropX < 0) PreviewCropX = 0;
  if (PreviewCropY < 0) PreviewCropY = 0;
  const int side = 20000 / zoom;
  PreviewCropWidth = PreviewCropHeight = side;
  const int sourceWidth = MainForm ? MainForm->SourceWidth : 0;
  const int sourceHeight = MainForm ? MainForm->SourceHeight : 0;
  if (PreviewCropX > sourceWidth - side) PreviewCropX = sourceWidth - side;
  if (PreviewCropY > sourceHeight - side) PreviewCropY = sourceHeight - side;
  if (sourceWidth < side) PreviewCropX = 0;
  if (sourceHeight < side) PreviewCropY = 0;
  if (MainForm) {
    Bitmap square(side, side);
    square.canvas().BitBlt(0, 0, side, side, MainForm->Image1(), PreviewCropX, PreviewCropY);
    Image2_->Picture.canvas().StretchDraw({1, 1, 199, 199}, square);
    RefreshImage2();
  }
  PanLastX = x;
  PanLastY = y;
  LengthenDelay(100, 500);
}

void TForm4::Image2MouseUp() {
  Timer1->SetEnabled(true);
  PreviewPanning = false;
  if (Timer1->Interval() > 700) SetDelay(700);
}

void TForm4::TrackBar6Enter() {
  RequestCancel();
  ProcessMessages();
}

void TForm4::TrackBar6Change() {
  PreviewZoom = 125 - TrackBar6->Position();
  const int side = 20000 / std::max(1, PreviewZoom);
  PreviewCropX += (PreviewCropWidth - side) / 2;
  PreviewCropY += (PreviewCropHeight - side) / 2;
  PanLastX = PanLastY = 100;
  const QString hint = QString::number(PreviewZoom) + QLatin1Char('%');
  TrackBar6->setToolTip(hint);
  if (isVisible())
    QToolTip::showText(QPoint(Client->mapToGlobal(QPoint(437, 500)).x(), QCursor::pos().y() - 5), hint, TrackBar6);
  {
    QScopedValueRollback panning(PreviewPanning, true);
    PanStep(100, 100);
  }
  LengthenDelay(100, 700);
}

// --- thumbnail ---

void TForm4::AnimateThumbnail(bool shrinking) {
  if (!MainForm) return;
  const double a = (SavedLeft - MainForm->Window()->x() - 11) / 89.0;
  const double b = (SavedTop - MainForm->Window()->y() - 112) / 89.0;
  for (int i = 0; i < 90; ++i) {
    const int s = shrinking ? 105 - i : 16 + i;
    const int left = MainForm->Window()->x() + static_cast<int>(std::floor((s - 16) * a)) + 11;
    const int top = MainForm->Window()->y() + static_cast<int>(std::floor((s - 16) * b)) + 112;
    setGeometry(left, top, 5 * s, 5 * s);
    SetOpacity(this, shrinking ? (s - 45) / 2 + 180 : (s + 45) / 2 + 180);
    Panel1->repaint();
  }
}

void TForm4::Image7Click() {
  const QPoint place = WindowPlace(this);
  SavedLeft = place.x();
  SavedTop = place.y();
  SavedWidth = width();
  SavedHeight = height();
  ThumbnailBitmap = BitmapFromImage(grab().toImage());
  KeepMinimized = true;
  Panel1->show();
  Panel1->raise();
  LayOutWindow();
  Bitmap thumbnail(80, 80);
  if (!ThumbnailBitmap.Empty()) ResizeBilinear(ThumbnailBitmap, thumbnail);
  Image8->Picture = ThumbnailBitmap;
  MainMenu1->hide();
  SetWindowFlagKeepingWindow(this, Qt::FramelessWindowHint, true);
  Image8->show();
  LayOutWindow();
  AnimateThumbnail(true);
  SetOpacity(this, 180);
  Image8->Picture = thumbnail;
  Image8->update();
  if (MainForm) move(MainForm->Window()->x() + 11, MainForm->Window()->y() + 112);
  Image6->show();
  Image7->hide();
}

void TForm4::Image8MouseEnter() {
  if (!Panel1Visible()) return;
  Image8->Picture = ThumbnailBitmap;
  LayOutWindow();
  AnimateThumbnail(false);
  setUpdatesEnabled(false);
  SetWindowFlagKeepingWindow(this, Qt::FramelessWindowHint, false);
  MainMenu1->show();
  resize(width() - 1, height());
  resize(width() + 1, height());
  Panel1->hide();
  resize(SavedWidth < 100 ? 525 : SavedWidth, SavedHeight < 100 ? 562 : SavedHeight);
  PlaceWindow(this, QPoint(SavedLeft, SavedTop));
  LayOutWindow();
  setUpdatesEnabled(true);
  SetOpacity(this, 255);
}

// --- custom brushes ---

void TForm4::Button6Click() {
  FileDialogRequest request;
  request.filter = QString::fromLatin1(kTransparentPngFilter);
  if (MainForm && QDir(MainForm->OpenDir).exists()) request.folder = MainForm->OpenDir;
  const FileDialogAnswer answer = FileDialog(this, request);
  if (answer.accepted) {
    try {
      Bitmap brush = ReadBrushPicture(answer.fileName, false);
      if (Effect() == TEffectKind::Painting4) {
        Painting4CustomBrush = true;
        ProgramContext().Picture(RepositoryPicture::Painting4Brush) = std::move(brush);
        Edit1Change();
      } else {
        ProgramContext().Picture(RepositoryPicture::PaintBrush3D) = std::move(brush);
      }
    } catch (const std::exception& e) {
      ShowPictureError(answer.fileName, e);
    }
  }
  SetDelay(1000);
}

void TForm4::Button7Click() {
  Painting4CustomBrush = false;
  if (Effect() == TEffectKind::Painting4) Edit1Change();
  ProgramContext().Picture(RepositoryPicture::PaintBrush3D) =
      Bitmap(ProgramContext().Picture(RepositoryPicture::StandardPaintBrush3D));
  SetDelay(1000);
}

void TForm4::spSkinButton1Click() {
  hide();
  FileDialogRequest request;
  if (MainForm && !MainForm->BrushDir.isEmpty() && QDir(MainForm->BrushDir).exists()) request.folder = MainForm->BrushDir;
  RequestCancel();
  ProcessMessages();
  request.filter = QString::fromLatin1(kPictureFilter);
  const FileDialogAnswer answer = FileDialog(this, request);
  if (answer.accepted) {
    try {
      const Bitmap picture = ReadBrushPicture(answer.fileName, true);
      const int w = picture.Width(), h = picture.Height();
      const int side = std::max(w, h) * 142 / 100;
      Bitmap brush(side, side);
      brush.Fill(clWhite);
      brush.canvas().Draw((side - w) / 2, (side - h) / 2, picture);
      ProgramContext().Picture(RepositoryPicture::CustomBrush) = std::move(brush);
      CheckBox5_->setChecked(true);
      SetDelay(500);
      if (MainForm) MainForm->BrushDir = QFileInfo(answer.fileName).absolutePath();
    } catch (const std::exception& e) {
      ShowPictureError(answer.fileName, e);
    }
  }
  show();
}

void TForm4::spSkinButton2Click() {
  RequestCancel();
  ProcessMessages();
  if (CheckBox5_->isChecked()) {
    CheckBox5_->setChecked(false);
    SetDelay(500);
  }
}

// --- script icon and home page ---

void TForm4::Image10Click() {
  Image10->hide();
  Image11->show();
  if (MainForm) MainForm->Sketchit1Click();
  if (QWidget* script = ScriptWindow()) {
    // Only this showing leaves the focus where it is; the menu's Script command activates it.
    const bool quiet = script->testAttribute(Qt::WA_ShowWithoutActivating);
    script->setAttribute(Qt::WA_ShowWithoutActivating, true);
    SetStayOnTop(script, true);
    script->show();
    script->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
  }
}

void TForm4::Label3Click() {
  OpenWebPage(EnglishText(40));
  close();
}

// --- parameter files ---

void TForm4::Saveparameters1Click() {
  FileDialogRequest request;
  request.save = true;
  request.fileName = QString::fromLatin1(kParameterFileName);
  request.filter = ParameterFileFilter;
  const FileDialogAnswer answer = FileDialog(this, request);
  // The keys go back to the go button, not to whatever control held them before the dialog.
  Go_Button->setFocus();
  if (!answer.accepted) return;
  SaveParameterFile(Utf8(WithParameterFileExtension(answer.fileName.toStdString())));
}

bool TForm4::SaveParameterFile(const QString& fileName) {
  const std::string text = ParameterFileText(ParamValues, ListBox1->ItemIndex());
  try {
    SaveFileBytes(fileName, QByteArray::fromStdString(text));
  } catch (const std::exception& e) {
    ShowErrorBox(QStringLiteral("The parameters could not be saved. ") + QString::fromStdString(e.what()));
    return false;
  }
  return true;
}

void TForm4::Loadparameters1Click() {
  FileDialogRequest request;
  request.filter = ParameterFileFilter;
  const FileDialogAnswer answer = FileDialog(this, request);
  Go_Button->setFocus();
  if (!answer.accepted) return;
  LoadParameterFile(answer.fileName);
}

void TForm4::LoadParameterFile(const QString& fileName) {
  if (!QFileInfo(fileName).isFile()) {
    ShowMessage(QStringLiteral("File not found"));
    return;
  }
  QString error;
  const QByteArray bytes = ReadAtMost(fileName, kMaxParameterFileBytes, &error);
  if (!error.isEmpty()) {
    ShowErrorBox(QStringLiteral("%1: %2").arg(fileName, error));
    return;
  }
  const ParameterFileResult result =
      ReadParameterFileText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), ParamValues);
  int row = result.row;
  bool rowUsable = false;
  if (result.rowRead) {
    if (row == kMergeRow && MergeRowBlocked()) row = kLastRow;
    rowUsable = row >= 0 && row < ListBox1->Count() && !IsHeading(row);
    if (rowUsable) ListBox1->SetItemIndex(row);
  }
  // The sliders show what the tables now hold, also after a file that stopped early.
  Edit1Change();
  if (rowUsable) SelectRowText(ListBox1->ItemIndex());
  const std::string problem = DescribeParameterFileProblem(result, rowUsable || !result.rowRead);
  if (result.conversionFailed)
    ShowErrorBox(Utf8(problem));
  else if (!problem.empty())
    ShowMessage(Utf8(problem));
}

void TForm4::Resetparameters1Click() {
  for (int effect = 0; effect < kEffectCount; ++effect)
    for (int slot = 0; slot < 5; ++slot) ParamValues[effect][slot] = ParamDefaults[effect][slot];
  Edit1Change();
}

bool TForm4::ReadPresetList(const QString& fileName) {
  if (!QFileInfo(fileName).isFile()) {
    ShowMessage(QStringLiteral("File not found"));
    return false;
  }
  QString error;
  const QByteArray bytes = ReadAtMost(fileName, kMaxParameterFileBytes, &error);
  const PresetListResult result =
      ReadPresetListText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  for (std::size_t n = 0; n < result.groups.size(); ++n) {
    const PresetGroup& group = result.groups[n];
    ListBox1->Items[static_cast<int>(n)] = Utf8(group.rowText);
    for (int slot = 0; slot < 4; ++slot) ParamValues[n][slot] = group.values[slot];
  }
  ListBox1->update();
  if (!error.isEmpty())
    ShowMessage(QStringLiteral("%1: %2").arg(fileName, error));
  else if (!result.problem.empty())
    ShowMessage(QStringLiteral("%1: %2").arg(QFileInfo(fileName).fileName(), Utf8(result.problem)));
  FormActivate();
  return true;
}

// --- texts ---

void TForm4::ApplyLanguageTable(const LanguageTable& table) {
  setWindowTitle(table.Line(42));
  Label10->setText(table.Line(75));
  Label11->setText(table.Line(76));
  Label12->setText(table.Line(77));
  Label13->setText(table.Line(78));
  Label14->setText(table.Line(79));
  SpeedButton1->setText(QStringLiteral("       ") + MenuText(table.Line(80)));
  for (int row = 0; row < kEffectListRows && row < ListBox1->Count(); ++row)
    ListBox1->Items[row] = EffectRowText(table, row);
  ListBox1->update();
  ComboBox2_->setPlaceholderText(table.Line(107));
  for (int item = 0; item < 3; ++item) ComboBox2_->setItemText(item, table.Line(108 + item));
  Loadparameters1->setText(MenuText(table.Line(111)));
  Saveparameters1->setText(MenuText(table.Line(112)));
  Resetparameters1->setText(MenuText(table.Line(113)));
  ParameterFileFilter = ParameterFilterText(table.Line(114));
  Button6->SetCaption(table.Line(176));
  spSkinButton1->SetCaption(table.Line(176));
  Button7->SetCaption(table.Line(177));
  spSkinButton2->SetCaption(table.Line(177));
  Button4->SetCaption(MenuText(table.Line(203)));
  Image10->setToolTip(table.Line(208));
  Label3->setToolTip(table.Line(41));
  for (int effect = 0; effect < kEffectCount; ++effect)
    for (int slot = 0; slot < 5; ++slot) ParamLabels[effect][slot] = ParamLabelText(table, effect, slot);
  Label1->setText(table.Line(49));
  Label2->setText(table.Line(51));
  Label4->setText(table.Line(50));
  Label8->setText(table.Line(46));
  Edit1Change();
  if (ListBox1->ItemIndex() >= 0) SelectRowText(ListBox1->ItemIndex());
  WriteTextureCaption();
}

}  // namespace limnara
