// The main window's view: its controls and their layout, the split, the shared zoom, panning
// with inertia, the keys, the toolbar and the full-screen view.
#include <QApplication>
#include <QActionGroup>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>

#include "app/about_window.h"
#include "app/busy_animation.h"
#include "app/credits_window.h"
#include "app/donation_window.h"
#include "app/full_screen_view.h"
#include "app/language_choice.h"
#include "app/language_pass.h"
#include "app/main_window.h"
#include "app/main_window_widgets.h"
#include "app/toolbar_icons.h"
#include "platform/visual_styles.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/retouch_brush_window.h"
#include "drawing/run_dispatcher.h"
#include "effects/geometry.h"
#include "effects/program_pictures.h"
#include "effects/neighbourhood_filters.h"
#include "platform/bitmap_image.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/language_messages.h"
#include "platform/language_table.h"
#include "platform/window_helpers.h"
#include "tools/batch_window.h"

namespace limnara {

namespace {
constexpr int kToolbarHeight = 50;
constexpr int kStatusHeight = 20;
// Left edges of icons 1 to 14 within the panel. Entry 0 is a filler so that the icon number is the
// index; icons 15 to 17 are not listed because FormResize places them from the right edge.
constexpr int kIconLefts[15] = {0, 5, 43, 81, 119, 155, 193, 231, 269, 307, 345, 383, 421, 459, 497};
// Hints of the toolbar icons, by table line.
constexpr int kIconHintLines[18] = {0, 1, 2, 14, 15, 12, 13, 28, 16, 20, 21, 4, 23, 24, 29, 30, 31, 32};
// Titles of the File, Edit and Help menus, by table line.
constexpr int kTopMenuLines[3] = {0, 7, 22};

// The label comes back without a picture. ApplyStyleColours gives it one for the current look and
// does so again when the look changes.
QLabel* MakeIcon(QWidget* parent, int index) {
  auto* label = new QLabel(parent);
  label->setFixedSize(kToolbarIconSize, kToolbarIconSize);
  // The icons show; the highlight under the mouse takes their clicks.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  // A property of its own rather than a Qt tooltip: the label lets the mouse through, so
  // ShowIconHighlight reads the text from here and shows it itself. ApplyLanguageTable later
  // replaces this English text.
  label->setProperty("hint", EnglishText(kIconHintLines[index]));
  return label;
}
}  // namespace

// Creates the controls without placing them; FormResize does the placing. The order matters twice:
// a parent must exist before its children, and siblings made later lie above earlier ones, which
// puts Image7_ and Image6_ over the result pane. ApplyStyleColours comes last because it fills
// controls made on the way.
void TForm1::BuildWidgets() {
  client_ = new ClientArea(*this, this);
  setCentralWidget(client_);
  // The two bars share one strip at the top, since FormResize gives both the same rectangle.
  // Non-native bars stay inside client_, where their height counts in the layout below them.
  ActionMainMenuBar1_ = new QMenuBar(client_);
  ActionMainMenuBar1_->setNativeMenuBar(false);
  ActionMainMenuBar2_ = new QMenuBar(client_);
  ActionMainMenuBar2_->setNativeMenuBar(false);

  ResizeImage_ = new Splitter(*this, client_);
  ScrollBox1_ = new QWidget(client_);
  ScrollBox2_ = new QWidget(client_);
  PaintBox1_ = new PicturePane(*this, Image1_, true, ScrollBox1_);
  PaintBox2_ = new PicturePane(*this, Image2_, false, ScrollBox2_);
  Image2_.Hint = EnglishText(26);
  Image7_ = new QLabel(ScrollBox2_);
  Image7_->setObjectName(QStringLiteral("Image7"));
  Image7_->setScaledContents(true);
  Image7_->hide();
  Image6_ = new BusyAnimation(ScrollBox2_);
  Image6_->setObjectName(QStringLiteral("Image6"));
  Image6_->hide();

  Panel1_ = new ToolbarPanel(*this, client_);
  BuildToolbar();

  Panel2_ = new StatusPanel(*this, client_);
  Label1_ = new QLabel(Panel2_);
  Label3_ = new QLabel(Panel2_);
  Label3_->hide();
  Label4_ = new QLabel(Panel2_);
  Label4_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ProgressBar1_ = new QProgressBar(Panel2_);
  ProgressBar1_->setRange(0, 100);
  ProgressBar1_->setTextVisible(false);
  ProgressBar1_->hide();
  StopCursor_ = new StopMarker(*this, Panel2_);
  StopCursor_->hide();
  StopPercentEdit_ = new QLabel(QStringLiteral("100"), Panel2_);
  QFont bold = StopPercentEdit_->font();
  bold.setBold(true);
  StopPercentEdit_->setFont(bold);
  StopPercentEdit_->hide();

  // The dispatcher must exist before the next line, because Timer1_ is only a second pointer to
  // the timer that the dispatcher holds.
  runs_ = std::make_unique<RunDispatcher>(*this);
  Timer1_ = runs_->Timer1;
  Timer2_ = new TTimer(this);
  Timer2_->OnTimer = [this] { Timer2Timer(); };
  Timer3_ = new TTimer(this);
  Timer3_->OnTimer = [this] { Timer3Timer(); };
  AccelTimer_ = new TTimer(this);
  AccelTimer_->OnTimer = [this] { AccelTimerTimer(); };
  MaxForm1Timer = new TTimer(this, 25, false);
  MaxForm1Timer->OnTimer = [this] { MaxForm1TimerTimer(); };
  if (!Silent()) setMinimumSize(770, 110);
  ApplyStyleColours();
}

void TForm1::BuildToolbar() {
  highlight_ = new HighlightPicture(*this, Panel1_);
  highlight_->setFixedSize(48, 48);
  highlight_->hide();
  for (int i = 1; i <= 17; ++i) icon_[i] = MakeIcon(Panel1_, i);
  // Undo and redo each have two labels at the same spot. At the start there is nothing to undo, so
  // the ordinary ones are hidden and the "off" ones show; highlightMouseDown takes the visibility
  // of icon_[5] and icon_[6] as the sign that the command is available.
  icon5off_ = MakeIcon(Panel1_, 5);
  icon6off_ = MakeIcon(Panel1_, 6);
  icon_[5]->hide();
  icon_[6]->hide();
  // The glow sits under the icons, and the gloss of the look under both.
  highlight_->lower();
  // The pictures work in pairs, one pair for each look: the odd one goes to the left end of the
  // panel, the even one to the icons at the right end. With i <= 2 the first pair is visible.
  for (int i = 1; i <= 6; ++i) {
    bool found = false;
    const Bitmap picture = LoadProgramPictureOrStandIn(pictures::ToolbarReflections[i - 1], found);
    QLabel* reflection = Reflection_[i] = new QLabel(Panel1_);
    reflection->setObjectName(QStringLiteral("Reflection%1").arg(i));
    // When the picture is not found the label stays blank, but it still takes the size of the
    // bitmap that came back.
    if (found) reflection->setPixmap(QPixmap::fromImage(WrapBitmap(picture)));
    reflection->setFixedSize(picture.Width(), picture.Height());
    reflection->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The main block starts in the charcoal look.
    reflection->setVisible(i <= 2);
    reflection->lower();
  }
  Label2 = new QLabel(Panel1_);
  Label2->setCursor(CursorFor(ScreenCursor::Hand));
  Label2->setFixedSize(60, 20);
  Label2->setAlignment(Qt::AlignCenter);
  SkinEdit1_ = new QLineEdit(Panel1_);
  SkinEdit1_->setFixedSize(60, 22);
  SkinEdit1_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), SkinEdit1_));
  SkinEdit1_->hide();
  TrackBar3_ = new TTrackBar(Panel1_);
  // The bar's position is the zoom in percent, from 5 to 1000, and is the one value that the keys,
  // wheel, icons and zoom box all change. It is hidden and serves as the store for that value.
  TrackBar3_->SetRange(5, 1000);
  TrackBar3_->SetPosition(100);
  TrackBar3_->hide();
  // Attached after the range and the position, so that setting those does not run TrackBar3Change
  // while the window is still being built. The label's first text is therefore written by hand on
  // the next line.
  TrackBar3_->OnChange = [this] { TrackBar3Change(); };
  Label2->setText(QStringLiteral("100 %"));
}

void TForm1::BuildMenus() {
  // Every command but Quit does nothing while a run or a long command is busy, whatever its
  // handler checks itself ("Drawing parameters" refuses in its handler, after the one thing it
  // does even then).
  enum class WhileBusy { Refused, Handled };
  // Makes one menu entry and records it with its table line, so that ApplyLanguageTable can
  // translate it later. The action is added to the window as well as to the menu, which lets its
  // shortcut work from the window itself. Running is tested when the command is triggered, not
  // when the menu is built.
  const auto add = [this](QMenu* menu, int line, const QKeySequence& keys, std::function<void()> handler,
                          WhileBusy busy = WhileBusy::Refused) {
    QAction* action = menu->addAction(MenuText(EnglishText(line)));
    menuLines_.emplace_back(action, line);
    if (!keys.isEmpty()) action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, [this, handler, busy] {
      if (busy == WhileBusy::Refused && Running) return;
      Guarded(handler);
    });
    return action;
  };
  QMenu* file = topMenus_[0] = ActionMainMenuBar1_->addMenu(EnglishText(0));
  add(file, 1, QKeySequence(Qt::CTRL | Qt::Key_O), [this] { Openpicture1Click(); });
  add(file, 2, QKeySequence(Qt::CTRL | Qt::Key_S), [this] { Savepicture1Click(); });
  add(file, 3, QKeySequence(Qt::CTRL | Qt::Key_W), [this] { EnregistrerenfonddcranWindows1Click(); });
  Imprimer1_ = add(file, 4, QKeySequence(Qt::CTRL | Qt::Key_P), [this] { Imprimer1Click(); });
  file->addSeparator();
  add(file, 5, QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { Quit1Click(); }, WhileBusy::Handled);

  QMenu* edit = topMenus_[1] = ActionMainMenuBar1_->addMenu(EnglishText(7));
  // The items grey out with the toolbar's undo and redo; their keys stay available.
  Annuler1_ = add(edit, 12, QKeySequence(), [this] { Annuler1Click(); });
  Rtablir1 = add(edit, 13, QKeySequence(), [this] { Rtablir1Click(); });
  // These two actions carry the undo and redo keys and belong to no menu. A disabled action also
  // loses its shortcut, so keys placed on Annuler1_ and Rtablir1 would go dead whenever those
  // entries are greyed.
  Cancel1_ = new QAction(this);
  Cancel1_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  Retablir1_ = new QAction(this);
  Retablir1_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z));
  for (QAction* key : {Cancel1_, Retablir1_}) {
    key->setShortcutContext(Qt::WindowShortcut);
    addAction(key);
  }
  connect(Cancel1_, &QAction::triggered, this, [this] { Guarded([this] { Annuler1Click(); }); });
  connect(Retablir1_, &QAction::triggered, this, [this] { Guarded([this] { Rtablir1Click(); }); });
  add(edit, 14, QKeySequence(Qt::CTRL | Qt::Key_C), [this] { Copierledessindanslepressepapier1Click(); });
  add(edit, 15, QKeySequence(Qt::CTRL | Qt::Key_V), [this] { Colleruneimagedepuislepressepapier1Click(); });
  edit->addSeparator();
  add(edit, 9, QKeySequence(Qt::CTRL | Qt::Key_R), [this] { Redimensionnerlimagesource1Click(); });
  Rotateright1 = add(edit, 10, QKeySequence(Qt::Key_R), [this] { Rotateright1Click(); });
  Rotateleft1 = add(edit, 11, QKeySequence(Qt::Key_L), [this] { Rotateleft1Click(); });
  add(edit, 16, QKeySequence(Qt::Key_F9), [this] { ModifySourceImage1Click(); });
  add(edit, 17, QKeySequence(Qt::CTRL | Qt::Key_A), [this] { Automaticcontrast1Click(); });
  add(edit, 236, QKeySequence(Qt::CTRL | Qt::Key_I), [this] { Invert1Execute(); });
  add(edit, 217, QKeySequence(Qt::Key_F12), [this] { Swap1Click(); });
  edit->addSeparator();
  add(edit, 19, QKeySequence(Qt::CTRL | Qt::Key_B), [this] { Batchprocessing1Click(); });
  add(edit, 20, QKeySequence(Qt::Key_F10), [this] { Sketchit1Click(); }, WhileBusy::Handled);
  add(edit, 21, QKeySequence(Qt::CTRL | Qt::Key_T), [this] { Ajoutdetexte1Click(); });
  add(edit, 208, QKeySequence(Qt::Key_F5), [this] { Script1Click(); });

  QMenu* help = topMenus_[2] = ActionMainMenuBar1_->addMenu(EnglishText(22));
  add(help, 24, QKeySequence(Qt::Key_F1), [this] { Aideenligne1Click(); });
  Changelangage1_ = help->addMenu(EnglishText(6));
  auto* languages = new QActionGroup(this);
  // The count must match LanguageNames() and LanguageActions_. The entries show their own captions
  // and are not put in menuLines_, so a change of language leaves their text alone; the object
  // name keeps the language's identity apart from the caption.
  for (int i = 0; i < 24; ++i) {
    const QString name = LanguageNames()[i];
    QAction* action = Changelangage1_->addAction(MenuText(LanguageCaption(name)));
    action->setObjectName(name);
    action->setCheckable(true);
    languages->addAction(action);
    LanguageActions_[i] = action;
    connect(action, &QAction::triggered, this, [this, name] {
      if (Running) {
        // Refused: the tick the entry gave itself goes back to the language in force.
        for (int k = 0; k < 24; ++k) LanguageActions_[k]->setChecked(LanguageNames()[k] == LanguageName());
        return;
      }
      // The name is captured by value because the handler runs long after this loop has ended.
      Guarded([name] { SetLanguage(name); });
    });
  }
  // The classic menu's items (one radio group, the settings file reads their marks) and the
  // visible Appearance submenu's actions; both run the same commands.
  QMenu* styles = Changewindowstyle1 = help->addMenu(EnglishText(8));
  // Two groups are needed because an exclusive group allows one tick among its members. With all
  // six actions in one group, the item and the action of the same look could not both be ticked.
  auto* items = new QActionGroup(this);
  auto* actions = new QActionGroup(this);
  // The references let one call fill both fields. The handler connected below captures only this
  // and a copy of the command, so it stays valid after BuildMenus returns and its locals are gone.
  const auto style = [&](const char* name, QAction*& item, QAction*& action, std::function<void()> handler) {
    item = new QAction(QString::fromLatin1(name), this);
    item->setCheckable(true);
    items->addAction(item);
    action = styles->addAction(QString::fromLatin1(name));
    action->setCheckable(true);
    actions->addAction(action);
    for (QAction* command : {item, action})
      connect(command, &QAction::triggered, this, [this, handler] {
        if (Running) {
          // Refused: the check mark the entry gave itself goes back to the look in force.
          const int look = skinNumber_ == 2 || skinNumber_ == 3 ? skinNumber_ : 1;
          for (QAction* marked : {look == 1 ? Carbon1_ : look == 2 ? Slate1_ : Obsidian1_,
                                  look == 1 ? Carbon2_ : look == 2 ? Slate2_ : Obsidian2_})
            marked->setChecked(true);
          return;
        }
        Guarded(handler);
      });
  };
  style("Charcoal", Carbon1_, Carbon2_, [this] { Carbon1Click(); });
  style("Obsidian", Obsidian1_, Obsidian2_, [this] { Obsidian1Click(); });
  style("Slate", Slate1_, Slate2_, [this] { Slate1Click(); });
  // The main block starts in the charcoal look.
  Carbon1_->setChecked(true);
  // setChecked raises toggled but not triggered, so these marks do not run Carbon1Click.
  Carbon2_->setChecked(true);
  Check4update1 = add(help, 180, QKeySequence(Qt::CTRL | Qt::Key_U), [this] { CheckforupdateClick(); });
  help->addSeparator();
  add(help, 169, QKeySequence(), [this] { Remerciements1Click(); });
  add(help, 23, QKeySequence(), [this] { About2Click(); });
  add(help, 29, QKeySequence(Qt::Key_F2), [this] { Unpetitcaf1Click(); });

  // The menu of a run in progress: save what is drawn so far, or stop.
  Saveinprogress1_ =
      ActionMainMenuBar2_->addAction(EnglishText(2), this, [this] { Guarded([this] { Saveinprogress1Click(); }); });
  // This entry and the next do not go through add: they are meant for the time when a run is busy,
  // and its Running test would refuse them. Their caption lines are therefore recorded by hand.
  menuLines_.emplace_back(Saveinprogress1_, 2);
  // Its Ctrl+S is given to it while a run is busy; the window carries it for that.
  Saveinprogress1_->setShortcutContext(Qt::WindowShortcut);
  addAction(Saveinprogress1_);
  Canceloperation1 =
      ActionMainMenuBar2_->addAction(EnglishText(18), this, [this] { Guarded([this] { Canceloperation1Click(); }); });
  menuLines_.emplace_back(Canceloperation1, 18);
}

// Rewrites every caption from the table and may run any number of times, since each text is set
// afresh and not altered. The order inside matters only for the blanks, which have to follow the
// general pass over menuLines_.
void TForm1::ApplyLanguageTable(const LanguageTable& table) {
  // Arabic reads from the right in the menus only; the panes, sliders and bars keep their
  // layout, and every other language turns the menus back.
  const Qt::LayoutDirection direction = LanguageName() == QLatin1String("Arab") ? Qt::RightToLeft : Qt::LeftToRight;
  for (QMenuBar* bar : {ActionMainMenuBar1_, ActionMainMenuBar2_}) {
    bar->setLayoutDirection(direction);
    // A popup menu is a window of its own and does not inherit the direction of its bar, so each
    // one is set. findChildren searches all levels and thus reaches the language and appearance
    // submenus too.
    for (QMenu* menu : bar->findChildren<QMenu*>()) menu->setLayoutDirection(direction);
  }
  if (PopupActionBar1_) PopupActionBar1_->setLayoutDirection(direction);
  ResultPaneMenu()->setLayoutDirection(direction);

  for (int i = 0; i < 3; ++i) topMenus_[i]->setTitle(MenuText(table.Line(kTopMenuLines[i])));
  Changelangage1_->setTitle(MenuText(table.Line(6)));
  Changewindowstyle1->setTitle(MenuText(table.Line(8)));
  for (const auto& [action, line] : menuLines_) action->setText(MenuText(table.Line(line)));
  // The first entry of each drop-down carries blanks that widen the drop-down.
  const int widening[3] = {30, 75, 50};
  for (int i = 0; i < 3; ++i) {
    QAction* first = topMenus_[i]->actions().value(0);
    // Works on text that the loop over menuLines_ has just replaced, so the blanks of an earlier
    // language are gone and do not pile up. Ahead of that loop they would be wiped out again.
    if (first) first->setText(first->text() + QString(widening[i], QLatin1Char(' ')));
  }
  const bool japanese = LanguageName() == QLatin1String("Japanese");
  for (QAction* item : {Carbon1_, Carbon2_})
    item->setText(japanese ? QString::fromUtf8("チャコール") : QStringLiteral("Charcoal"));
  for (QAction* item : {Obsidian1_, Obsidian2_})
    item->setText(japanese ? QString::fromUtf8("黒曜石") : QStringLiteral("Obsidian"));
  for (QAction* item : {Slate1_, Slate2_})
    item->setText(japanese ? QString::fromUtf8("スレート") : QStringLiteral("Slate"));

  for (int i = 1; i <= 17; ++i)
    if (icon_[i]) icon_[i]->setProperty("hint", table.Line(kIconHintLines[i]));
  if (icon5off_) icon5off_->setProperty("hint", table.Line(kIconHintLines[5]));
  if (icon6off_) icon6off_->setProperty("hint", table.Line(kIconHintLines[6]));
  Image2_.Hint = table.Line(26);
  // The panes' pop-up entries read as their main-menu commands.
  const auto copyCaptions = [&table](QMenu* menu, std::initializer_list<int> lines) {
    // Captions are matched by position alone: the first line number goes to the first entry, and
    // so on. Adding, moving or separating entries in a pop-up menu means changing the list passed
    // below; surplus line numbers are ignored.
    const QList<QAction*> entries = menu->actions();
    int entry = 0;
    for (int line : lines) {
      if (entry < entries.size()) entries[entry]->setText(MenuText(table.Line(line)));
      ++entry;
    }
  };
  if (PopupActionBar1_) copyCaptions(PopupActionBar1_, {1, 15});
  copyCaptions(ResultPaneMenu(), {2, 14, 217});
}

// Redraws what depends on the dark or light look: icons, the glow, the stop percentage and both
// panes. The null tests allow a call while some of the controls do not exist yet.
void TForm1::ApplyStyleColours() {
  const bool dark = DarkStyle();
  for (int i = 1; i <= 17; ++i)
    if (icon_[i]) icon_[i]->setPixmap(ToolbarIcon(i, dark));
  if (icon5off_) icon5off_->setPixmap(ToolbarIcon(5, dark, true));
  if (icon6off_) icon6off_->setPixmap(ToolbarIcon(6, dark, true));
  if (highlight_) highlight_->Picture = HighlightPixmap(dark);
  if (StopPercentEdit_) {
    QPalette red = StopPercentEdit_->palette();
    red.setColor(QPalette::WindowText, QColor(230, 40, 40));
    StopPercentEdit_->setPalette(red);
  }
  if (client_) client_->update();
  RepaintPanes();
}

int TForm1::ClientWidth() const { return client_->width(); }
int TForm1::ClientHeight() const { return client_->height(); }

// While paints are held, a request is only noted in panePaintsWanted_, so that it can be made good
// when the hold ends. Otherwise update() merely queues a paint, and several calls in a row cost
// one repaint.
void TForm1::RepaintPanes() {
  if (panePaintsHeld_) {
    panePaintsWanted_ = true;
    return;
  }
  if (PaintBox1_) PaintBox1_->update();
  if (PaintBox2_) PaintBox2_->update();
}

// --- layout ---

void TForm1::FormResize() {
  // A resize can arrive before the controls have been made; Panel2_ is among the last of them.
  if (!Panel2_) return;
  const int CW = ClientWidth(), CH = ClientHeight();
  // The height the bar wants, not the one it has. The event filter compares the same two values
  // and calls FormResize when they differ, so using the present height here would leave that
  // difference standing.
  const int M = ActionMainMenuBar1_->sizeHint().height();
  ActionMainMenuBar1_->setGeometry(0, 0, CW, M);
  ActionMainMenuBar2_->setGeometry(0, 0, CW, M);
  const int P1 = kToolbarHeight, P2 = kStatusHeight;
  // splitOffset_ is the distance of the split to the left of the middle, negative when it lies to
  // the right. The limits keep it 10 pixels from either side: with a width of 1000 it stays
  // between -490 and 490. Clamping here also covers a window that has since become narrower.
  if (splitOffset_ > CW / 2 - 10) splitOffset_ = CW / 2 - 10;
  if (splitOffset_ < 10 - CW / 2) splitOffset_ = 10 - CW / 2;
  ResizeImage_->setGeometry(CW / 2 - splitOffset_ - 4, P1, 8, std::max(0, CH - P1 - P2 - 10));

  Panel1_->setGeometry(4, M + 4, std::max(0, CW - 9), P1);
  const int W = Panel1_->width();
  const int iconTop = (P1 - kToolbarIconSize) / 2;
  // Icons 15 to 17 are laid out from the right edge in steps of 38, and IconIndexAt divides by the
  // same step. Icon 15 must come before the reflections and the zoom box, which take their places
  // from it.
  icon_[17]->move(W - 37, iconTop);
  icon_[16]->move(icon_[17]->x() - 38, iconTop);
  icon_[15]->move(icon_[16]->x() - 38, iconTop);
  for (int i = 1; i <= 5; i += 2) Reflection_[i]->move(0, 0);
  Reflection_[2]->move(icon_[15]->x() - 2, 0);
  Reflection_[4]->move(icon_[15]->x(), 0);
  Reflection_[6]->move(icon_[15]->x() + 1, 0);
  SkinEdit1_->move(icon_[15]->x() - SkinEdit1_->width() - 24, (P1 - SkinEdit1_->height()) / 2);
  Label2->move(SkinEdit1_->x(), (P1 - Label2->height()) / 2);
  for (int i = 1; i <= 14; ++i) icon_[i]->move(kIconLefts[i], iconTop);
  icon5off_->move(kIconLefts[5], iconTop);
  icon6off_->move(kIconLefts[6], iconTop);

  const int paneHeight = std::max(0, CH - P1 - P2 - M - 21);
  // The boxes leave a gap of 3 pixels for the split. With a width of 1000 and no offset, the left
  // box spans 7 to 500 and the right one starts at 503 with a width of 492, ending 5 pixels short
  // of the edge. CW % 2 hands the odd pixel of an odd width to the right box.
  ScrollBox2_->setGeometry(CW / 2 - splitOffset_ + 3, P1 + M + 8, std::max(0, CW / 2 + splitOffset_ + CW % 2 - 8),
                          paneHeight);
  ScrollBox1_->setGeometry(7, P1 + M + 8, std::max(0, CW / 2 - splitOffset_ - 7), paneHeight);
  PaintBox1_->setGeometry(0, 0, ScrollBox1_->width(), ScrollBox1_->height());
  PaintBox2_->setGeometry(0, 0, ScrollBox2_->width(), ScrollBox2_->height());
  // Has to follow the sizing of both boxes, because the pictures are centred on those sizes.
  CenterImages();

  Panel2_->setGeometry(4, ScrollBox1_->y() + ScrollBox1_->height() + 5, std::max(0, CW - 9), P2);
  const int w2 = Panel2_->width();
  Label1_->setGeometry(8, 0, w2 * 2 / 3, P2);
  ProgressBar1_->setGeometry(8, 4, w2 / 2, P2 - 8);
  Label3_->setGeometry(w2 / 2 + 16, 0, 60, P2);
  Label4_->setGeometry(w2 / 2, 0, std::max(0, w2 / 2 - 40), P2);
  ResizeImage_->update();

  // A frame lies one pixel outside its control on every side, so that FormPaint can draw it on the
  // client area without the control covering it.
  const auto frame = [](const QWidget* w) { return QRect(w->x() - 1, w->y() - 1, w->width() + 2, w->height() + 2); };
  Shape3 = frame(ScrollBox1_);
  Shape2_ = frame(ScrollBox2_);
  Shape1 = frame(Panel1_);
  Shape4 = frame(Panel2_);
  // CenterImages has already done this, except in retouch mode, where it returns at once; this
  // call covers that case.
  PlaceBusyPictures();

  // Turns the percentage into the marker's left edge, less 10 pixels, then holds it inside the
  // panel. With a panel of 991 pixels, 100 % gives 981, cut back to 976, and StopCursorMouseMove
  // reads 976 as 100 % again.
  int left = StopPercent() * Panel2_->width() / 100 - 10;
  left = std::min(left, Panel2_->width() - 15);
  left = std::max(left, Panel2_->x() - 5);
  StopCursor_->move(left, -2);
  StopCursor_->raise();
  StopPercentEdit_->setGeometry(left + 20, 0, 40, P2);
  StopPercentEdit_->raise();
  client_->update();
  FormConstrainedResize();
}

void TForm1::FormConstrainedResize() {
  // A drawing-parameters window folded to its thumbnail stays docked at the main window.
  if (Form4 && Form4->Panel1Visible() && Form4->width() < 100 && Form4->KeepMinimized())
    Form4->move(x() + 11, y() + 106);
}

void TForm1::FormPaint(QPainter& painter) {
  const QColor window = palette().color(QPalette::Window);
  painter.fillRect(client_->rect(), window);
  painter.setPen(DarkStyle() ? window.lighter(170) : window.darker(150));
  painter.setBrush(Qt::NoBrush);
  // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
  // hence the reduction. Frames that FormResize has not set yet are invalid and are skipped.
  for (const QRect& r : {Shape1, Shape2_, Shape3, Shape4})
    if (r.isValid()) painter.drawRect(r.adjusted(0, 0, -1, -1));
  // writezoomvalue does nothing while the window is hidden, so painting is the moment when a zoom
  // changed in the meantime reaches the label.
  writezoomvalue();
}

// Puts both pictures in the middle of their panes; a picture larger than its pane gets a negative
// Left or Top. In retouch mode nothing moves, so the picture stays where it is under the brush. It
// ends by letting messages through, so other handlers may run before it returns.
void TForm1::CenterImages() {
  if (RetouchMode) return;
  Image1_.FollowPicture();
  Image2_.FollowPicture();
  Image1_.Left = ScrollBox1_->width() / 2 - Image1_.Width / 2;
  Image1_.Top = ScrollBox1_->height() / 2 - Image1_.Height / 2;
  Image2_.Left = ScrollBox2_->width() / 2 - Image2_.Width / 2;
  Image2_.Top = ScrollBox2_->height() / 2 - Image2_.Height / 2;
  PlaceBusyPictures();
  // A routine centres the panes once it has prepared its result; the source pane, which a run
  // only reads, needs that paint only where the centring or the zoom moved it.
  if (panePaintsHeld_ || !SourcePaneCurrent())
    RepaintPanes();
  else if (PaintBox2_)
    PaintBox2_->update();
  ProcessMessages();
}

// True only while a run is being dispatched and the source pane still shows what it last painted.
// In all other cases CenterImages repaints both panes.
bool TForm1::SourcePaneCurrent() const {
  return runs_ && runs_->Dispatching() && PaintBox1_ && PaintBox1_->ShowsLastPaint();
}

namespace {
// Limits one coordinate of a picture of size s in a pane. A picture of 300 in a pane of 500 may
// sit anywhere from 0 to 200, so it stays wholly visible. One of 800 may sit from -300 to 0, so no
// empty strip opens at either end. With equal sizes only 0 remains.
void BoundAxis(int& p, int s, int pane) {
  const int r = pane - s;
  if (s < pane) {
    if (p < 0) p = 0;
    if (p > r) p = r;
  } else {
    if (p > 0) p = 0;
    if (p < r) p = r;
  }
}
}  // namespace

// Centres the animation on the result picture and spreads the cover over exactly the same
// rectangle, so both have to be placed again whenever that picture moves or changes size.
void TForm1::PlaceBusyPictures() {
  if (!Image6_ || !Image7_) return;
  Image6_->move(Image2_.Left + Image2_.Width / 2 - Image6_->width() / 2,
               Image2_.Top + Image2_.Height / 2 - Image6_->height() / 2);
  Image7_->setGeometry(Image2_.Bounds());
}

void TForm1::ShowBusyAnimation(bool shown) {
  if (shown) {
    PlaceBusyPictures();
    Image6_->show();
    Image6_->raise();
    Image6_->Start();
  } else {
    Image6_->hide();
    Image6_->Stop();
  }
}

void TForm1::ShowResultCover(bool shown) {
  if (shown) {
    PlaceBusyPictures();
    // The picture is given at its full size; the label scales its contents, so it fits the zoomed
    // bounds set just before.
    Image7_->setPixmap(QPixmap::fromImage(WrapBitmap(Image2_.Picture)));
    Image7_->show();
    // The animation plays on top of the cover.
    Image6_->raise();
  } else {
    Image7_->hide();
    Image7_->clear();
  }
}

// Each picture is held against its own pane. After a split away from the middle the limits differ,
// so one picture may stop at an edge while the other still moves.
void TForm1::BoundImages() {
  BoundAxis(Image1_.Left, Image1_.Width, ScrollBox1_->width());
  BoundAxis(Image1_.Top, Image1_.Height, ScrollBox1_->height());
  BoundAxis(Image2_.Left, Image2_.Width, ScrollBox2_->width());
  BoundAxis(Image2_.Top, Image2_.Height, ScrollBox2_->height());
}

// --- zoom ---

void TForm1::writezoomvalue() {
  if (isVisible()) Label2->setText(QString::number(TrackBar3_->Position()) + QStringLiteral(" %"));
}

void TForm1::TrackBar3Change() {
  // Any change of zoom closes the zoom box. SkinEdit1KeyPress relies on this after Enter, as it
  // does not hide the box itself.
  SkinEdit1_->hide();
  const int z = TrackBar3_->Position();
  if (!Running) {
    // The old sizes are kept so that each picture grows around its own centre: going from 400 to
    // 800 pixels wide moves Left back by 200. BoundImages comes afterwards, since the new size
    // changes the limits. During a run sizes and places stay as they are and only the texts
    // follow.
    const int w1 = Image1_.Width, h1 = Image1_.Height, w2 = Image2_.Width, h2 = Image2_.Height;
    Image1_.Stretch = Image2_.Stretch = true;
    // 64 bits: a large photograph at 1000 % passes 2^31 on the way.
    Image1_.Width = static_cast<int>(static_cast<std::int64_t>(SourceWidth()) * z / 100);
    Image1_.Height = static_cast<int>(static_cast<std::int64_t>(SourceHeight()) * z / 100);
    Image2_.Width = static_cast<int>(static_cast<std::int64_t>(ResultWidth) * z / 100);
    Image2_.Height = static_cast<int>(static_cast<std::int64_t>(ResultHeight) * z / 100);
    Label2->setText(QString::number(z) + QStringLiteral(" %"));
    Image1_.Left -= (Image1_.Width - w1) / 2;
    Image1_.Top -= (Image1_.Height - h1) / 2;
    Image2_.Left -= (Image2_.Width - w2) / 2;
    Image2_.Top -= (Image2_.Height - h2) / 2;
    BoundImages();
    RepaintPanes();
  }
  SkinEdit1_->setText(QString::number(z));
  writezoomvalue();
  // The retouch cursor is made again for the new zoom.
  if (RetouchMode && Form4) Form4->CreateCursor();
}

// One tick of a held zoom. The step grows with the ticks already counted and with the zoom itself:
// at 100 % the first tick gives 98 or 103, and with the counter at 20 it gives 94 or 108.
// Directions other than 1 (out) and 3 (in) change nothing.
void TForm1::Timer3Timer() {
  if (Running) return;
  const int a = zoomAcceleration_, z = TrackBar3_->Position();
  if (zoomDirection_ == 1) TrackBar3_->SetPosition(z - a / 5 - z / 35);
  if (zoomDirection_ == 3) TrackBar3_->SetPosition(z + a / 4 + z / 30);
  ++zoomAcceleration_;
}

void TForm1::StartContinuousZoom(int direction, int interval) {
  zoomDirection_ = direction;
  // Stops a glide left over from panning, which would otherwise go on moving the pictures during
  // the zoom.
  AccelTimer_->SetInterval(0);
  Timer3_->SetInterval(interval);
}

void TForm1::EndContinuousZoom() {
  Timer3_->SetInterval(0);
  zoomDirection_ = -1;
  // The count starts again at 1 so that the next held zoom begins slowly. highlightMouseUp comes
  // here on every release, even when no zoom was going on.
  zoomAcceleration_ = 1;
  RepaintPanes();
}

// Takes the wider pane as the measure, and of the two percentages the smaller, so that the whole
// picture fits. A picture of 1200 by 1000 in a pane of 600 by 400 gives 50 and 40, hence 40 %. A
// picture without size is left alone, as it would divide by zero.
void TForm1::FitZoomToPane() {
  const bool sourceWider = ScrollBox1_->width() > ScrollBox2_->width();
  const QWidget* box = sourceWider ? static_cast<QWidget*>(PaintBox1_) : static_cast<QWidget*>(PaintBox2_);
  const int w = sourceWider ? SourceWidth() : ResultWidth, h = sourceWider ? SourceHeight() : ResultHeight;
  if (w <= 0 || h <= 0) return;
  const int a = box->width() * 100 / w, b = box->height() * 100 / h;
  TrackBar3_->SetPosition(std::min(a, b));
}

// In retouch mode the wheel sets the brush size and never the zoom: up makes it smaller, down
// larger, between 5 and 199. Otherwise it moves the zoom by 5 either way, unless a run is busy.
void TForm1::FormMouseWheel(int delta) {
  if (delta == 0) return;
  if (RetouchMode) {
    if (Form13) {
      TTrackBar* size = Form13->TrackBar1;
      size->SetPosition(delta > 0 ? std::max(size->Position() - 5, 5) : std::min(size->Position() + 5, 199));
    }
    return;
  }
  if (Running) return;
  TrackBar3_->SetPosition(TrackBar3_->Position() + (delta > 0 ? 5 : -5));
}

void TForm1::Label2Click() {
  SkinEdit1_->setText(QString::number(TrackBar3_->Position()));
  SkinEdit1_->show();
  SkinEdit1_->raise();
  SkinEdit1_->setFocus();
}

// Returns true when the key is used up, which keeps it from the edit box; other keys go on to it
// as typing. Enter counts as used even with a value that is refused, and the box then stays open
// for correction.
bool TForm1::SkinEdit1KeyPress(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    const QString text = SkinEdit1_->text();
    bool ok = false;
    const int value = text.toInt(&ok);
    bool digits = !text.isEmpty();
    // toInt also accepts a sign or surrounding blanks, so the characters are checked one by one;
    // ok catches numbers too large for an int. "250" is taken, while "+50", "3" and "2000" leave
    // the zoom as it is.
    for (const QChar c : text) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (digits && ok && value >= 5 && value <= 1000) TrackBar3_->SetPosition(value);
    return true;
  }
  if (key == Qt::Key_Escape) {
    SkinEdit1_->hide();
    return true;
  }
  return false;
}

// --- keys ---

void TForm1::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // A held key repeats its press, and each repeat would start the zoom timer anew. Until the
  // release clears the flag, other keys are ignored as well.
  if (zoomKeyHeld_) return;
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  if (keypad && (key == Qt::Key_Plus || key == Qt::Key_Minus)) {
    if (Running) return;
    zoomKeyHeld_ = true;
    StartContinuousZoom(key == Qt::Key_Plus ? 3 : 1, 25);
    return;
  }
  if (key == Qt::Key_Escape) {
    if (!Running || (Form2 && Form2->isVisible())) return;
    const QString title = Canceloperation1 ? Canceloperation1->text() : QString();
    if (MessageBox({LangMsgStopProcess, title, MsgButtons::OkCancel, MsgIcon::Question, true}) == MsgResult::Ok) {
      // Confirming only records the request and counts it; nothing is interrupted at this point.
      if (Form2) Form2->CancelRequested = true;
      if (Runs) ++Runs->StopsConfirmed;
      if (Form4) Form4->Show();
    }
    return;
  }
  if (key == Qt::Key_Insert) {
    if (Running) return;
    // The window is hidden while the look changes, which goes round in a circle: Charcoal,
    // Obsidian, Slate, Charcoal.
    hide();
    if (Form4) Form4->hide();
    ProcessMessages();
    if (Carbon1_->isChecked())
      Obsidian1Click();
    else if (Obsidian1_->isChecked())
      Slate1Click();
    else
      Carbon1Click();
    ProcessMessages();
    // Two resizes that cancel out, 1000 to 999 and back to 1000, because the second reads the
    // width left by the first. They make the layout run again under the new look.
    resize(width() - 1, height());
    resize(width() + 1, height());
    show();
  }
}

void TForm1::FormKeyUp(int key, Qt::KeyboardModifiers modifiers) {
  const int CW = ClientWidth();
  if (modifiers.testFlag(Qt::KeypadModifier) && (key == Qt::Key_Plus || key == Qt::Key_Minus)) {
    if (Running) return;
    zoomKeyHeld_ = false;
    EndContinuousZoom();
    return;
  }
  if (key == Qt::Key_Right) {
    // The split sweeps to the far right, drawn as a moving guide over the result pane.
    for (int k = splitOffset_ / 75; k >= (10 - CW / 2) / 75; --k) {
      // k counts steps of 75 pixels from the present split to the target. With a width of 1000 and
      // the split in the middle, it runs from 0 to -6 and the guide goes from 2 to 452 in a result
      // pane of 492. repaint() draws at once; update() would show only the last position, since
      // the loop handles no events.
      const int x = PaintBox2_->width() - (CW / 2 + 75 * k) + 10;
      PaintBox2_->GuideX1 = x;
      PaintBox2_->GuideX2 = x - 1;
      PaintBox2_->repaint();
    }
    // -1 means no guide. It is cleared before FormResize, so the new layout is painted without it.
    PaintBox2_->GuideX1 = PaintBox2_->GuideX2 = -1;
    splitOffset_ = 10 - CW / 2;
    FormResize();
    ProcessMessages();
  } else if (key == Qt::Key_Left) {
    for (int k = splitOffset_ / 75; k <= (CW / 2 - 10) / 75; ++k) {
      // The mirror image over the source pane: at the same width, k runs from 0 to 6 and the guide
      // goes from 490 to 40.
      const int x = CW / 2 - 75 * k - 10;
      PaintBox1_->GuideX1 = x;
      PaintBox1_->GuideX2 = x + 1;
      PaintBox1_->repaint();
    }
    PaintBox1_->GuideX1 = PaintBox1_->GuideX2 = -1;
    splitOffset_ = CW / 2 - 10;
    FormResize();
    ProcessMessages();
  } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
    splitOffset_ = 0;
    FormResize();
  } else if (key == Qt::Key_End) {
    saveParametersInFilename_ = !saveParametersInFilename_;
    ShowMessage(saveParametersInFilename_ ? QStringLiteral("Long filenames ON") : QStringLiteral("Long filenames OFF"));
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The menu bars ask for another height when their captions change (a new language), and fold
  // their titles away until they have it.
  if (type == QEvent::LayoutRequest && watched == client_ && ActionMainMenuBar1_ &&
      ActionMainMenuBar1_->height() != ActionMainMenuBar1_->sizeHint().height()) {
    // The event is passed on afterwards, so the client area still handles it. Once the bar has the
    // height it wants, the comparison above fails and no further resize follows.
    Guarded([this] { FormResize(); });
    return false;
  }
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::Wheel &&
      type != QEvent::MouseButtonPress)
    return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Events for widgets of other windows, such as dialogs, also fail this test and pass through
  // untouched.
  if (!widget || widget->window() != this) return false;
  if (type == QEvent::MouseButtonPress) {
    if (watched == Label2) Guarded([this] { Label2Click(); });
    return false;
  }
  // A key that no widget takes travels up to the parents; the window sees it once, when it
  // reaches the widget with the focus (or the window itself when nothing has it). A wheel
  // event is taken at the first widget.
  if (type != QEvent::Wheel) {
    QWidget* focus = focusWidget();
    QWidget* first = focus ? focus : this;
    if (watched != first) return false;
  }
  bool consumed = false;
  Guarded([&] {
    if (type == QEvent::Wheel) {
      FormMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
      consumed = true;
      return;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress) {
      // The window sees the key before the zoom box does.
      FormKeyDown(key->key(), key->modifiers());
      if (watched == SkinEdit1_ && SkinEdit1_->isVisible()) consumed = SkinEdit1KeyPress(key->key());
    } else if (!key->isAutoRepeat()) {
      // Auto-repeat sends a release before each new press. Were those let in, a held plus or minus
      // key would end its zoom on every repeat.
      FormKeyUp(key->key(), key->modifiers());
    }
  });
  return consumed;
}

// --- toolbar ---

void TForm1::ShowIconHighlight(QLabel* iconLabel) {
  const QPoint at(iconLabel->x() - 8, iconLabel->y() - 8);
  // Mouse movement within one icon calls this again and again; the hint is shown only when the
  // glow appears or changes place, so it does not start afresh on every move.
  const bool moved = !highlight_->isVisible() || highlight_->pos() != at;
  highlight_->move(at);
  highlight_->show();
  highlight_->update();
  if (moved) QToolTip::showText(QCursor::pos(), iconLabel->property("hint").toString(), Panel1_, QRect(), 2500);
}

void TForm1::HideIconHighlight() {
  highlight_->hide();
  QToolTip::hideText();
}

// Turns a position in the panel into an icon number, with 38 pixels to an icon. With icon 15 at
// 878, 920 gives 42 / 38 + 15 = 16, and on the left 100 gives 95 / 38 + 1 = 3. The empty stretch
// between the two groups yields numbers that stand for no icon, which the callers let fall
// through.
int TForm1::IconIndexAt(int x) const {
  const int left15 = icon_[15]->x();
  return x > left15 ? (x - left15) / 38 + 15 : (x - 5) / 38 + 1;
}

void TForm1::highlightMouseDown(int x, Qt::MouseButton button) {
  if (Running) return;
  const int index = IconIndexAt(x);
  switch (index) {
    case 1: Openpicture1Click(); break;
    case 2: Savepicture1Click(); break;
    case 3: Copierledessindanslepressepapier1Click(); break;
    case 4: Colleruneimagedepuislepressepapier1Click(); break;
    case 5:
      if (icon_[5]->isVisible()) Annuler1Click();
      break;
    case 6:
      if (icon_[6]->isVisible()) Rtablir1Click();
      break;
    case 7: CropStart(); break;
    case 11: Imprimer1Click(); break;
    case 8: ModifySourceImage1Click(); break;
    case 9: Sketchit1Click(); break;
    case 10: Ajoutdetexte1Click(); break;
    case 12: About2Click(); break;
    case 13: Aideenligne1Click(); break;
    case 14: PayPal(); break;
    case 15:
    case 17:
      // The left button zooms for as long as it is held. The right button starts no timer here;
      // its single larger step is taken in highlightMouseUp.
      zoomDirection_ = index == 15 ? 1 : 3;
      if (button != Qt::RightButton) StartContinuousZoom(zoomDirection_, 10);
      break;
    // A press on icon 16 only stops a glide; the reset or fit follows on release, once the
    // pictures are at rest.
    case 16: AccelTimer_->SetInterval(0); break;
    default: break;
  }
}

void TForm1::highlightMouseUp(int x, Qt::MouseButton button) {
  EndContinuousZoom();
  const int index = IconIndexAt(x);
  const int z = TrackBar3_->Position();
  if (index == 15 && button == Qt::RightButton) {
    // Large steps above 100 %, small ones below: 250 goes to 150, then 50, then 40. Under 15
    // nothing happens, as a step of 10 would leave the range of the bar.
    if (z > 100)
      TrackBar3_->SetPosition(z - 100);
    else if (z >= 15)
      TrackBar3_->SetPosition(z - 10);
    RepaintPanes();
  } else if (index == 16) {
    if (button == Qt::LeftButton) {
      TrackBar3_->SetPosition(100);
      CenterImages();
    } else if (button == Qt::RightButton) {
      FitZoomToPane();
      CenterImages();
    }
  } else if (index == 17 && button == Qt::RightButton) {
    // The test keeps the sum within the bar's maximum of 1000.
    if (z <= 900) TrackBar3_->SetPosition(z + 100);
    RepaintPanes();
  }
}

void TForm1::PaneMouseEnter() {
  if (SkinEdit1_->isVisible()) {
    SkinEdit1_->hide();
    writezoomvalue();
  }
  if (highlight_->isVisible()) HideIconHighlight();
}

// --- splitter ---

void TForm1::ResizeImageMouseMove(int x, bool leftHeld) {
  if (!leftHeld) return;
  // x counts from the splitter's left edge and is negative over the source pane, so one pane gets
  // the guide and the other -1. With a source pane of 493 pixels, x = -50 draws it at 443. The
  // split itself moves only on release.
  PaintBox1_->GuideX1 = x < 0 ? PaintBox1_->width() + x : -1;
  PaintBox2_->GuideX1 = x < 0 ? -1 : x - 8;
  PaintBox1_->repaint();
  PaintBox2_->repaint();
}

void TForm1::ResizeImageMouseUp(int x) {
  PaintBox1_->GuideX1 = PaintBox2_->GuideX1 = -1;
  // 10000 is the mark left by a double-click, far beyond what the clamping in FormResize lets
  // stand. Otherwise the release point becomes the new offset: with a width of 1000, the splitter
  // at 496 and x = -100, it is 500 - 496 + 100 = 104 to the left.
  if (splitOffset_ == 10000)
    splitOffset_ = 0;
  else
    splitOffset_ = ClientWidth() / 2 - ResizeImage_->x() - x;
  FormResize();
}

// Only sets a mark. Qt sends one more release after a double-click, and ResizeImageMouseUp then
// centres the split; centring it here would be undone by that release.
void TForm1::ResizeImageDblClick() { splitOffset_ = 10000; }

// --- stop marker ---

void TForm1::StopCursorMouseDown() { stopCursorDragging_ = true; }

void TForm1::StopCursorMouseMove(int panelX) {
  if (!stopCursorDragging_) return;
  int left = panelX - 10;
  left = std::min(left, Panel2_->width() - 15);
  left = std::max(left, Panel2_->x() - 5);
  StopCursor_->move(left, StopCursor_->y());
  StopPercentEdit_->move(left + 20, StopPercentEdit_->y());
  // Adding 15 matches the right limit of Panel2_->width() - 15, so the marker reads exactly 100 at
  // the end of its travel. The division rounds down, and max keeps an empty panel from dividing by
  // zero.
  StopPercentEdit_->setText(QString::number((left + 15) * 100 / std::max(1, Panel2_->width())));
}

void TForm1::StopCursorMouseUp() { stopCursorDragging_ = false; }

// --- panning ---

void TForm1::ImageMouseDown(Qt::MouseButton button, QPoint screenPos) {
  if (fullScreenShown_) return;
  if (cropMode_) {
    CropMouseDown(Image1_, screenPos);
    return;
  }
  if (button == Qt::LeftButton && !RetouchMode) panning_ = true;
  // A press also takes the speed out of a glide still under way, so the picture stops under the
  // mouse.
  panVelocityX_ = panVelocityY_ = 0;
  MouseX = screenPos.x();
  MouseY = screenPos.y();
  if (button == Qt::RightButton && !Running && PopupActionBar1_) PopupActionBar1_->popup(screenPos);
}

void TForm1::ImageMouseMove(QPoint screenPos) {
  if (cropDragging_) CropMouseMove(screenPos);
  if (!panning_) return;
  const int dx = screenPos.x() - MouseX, dy = screenPos.y() - MouseY;
  Image1_.Left += dx;
  Image1_.Top += dy;
  Image2_.Left += dx;
  Image2_.Top += dy;
  // The speed is twice the latest movement and is overwritten on each move, so only the last one
  // before the release decides the glide.
  panVelocityX_ = 2 * dx;
  panVelocityY_ = 2 * dy;
  BoundImages();
  MouseX = screenPos.x();
  MouseY = screenPos.y();
  RepaintPanes();
}

void TForm1::ImageMouseUp(QPoint screenPos) {
  if (cropMode_ && cropDragging_) {
    CropMouseUp(screenPos);
    return;
  }
  if (!panning_) return;
  panning_ = false;
  // Both directions must exceed 10, which means a last movement of more than 5 pixels each way. A
  // move of 6 by 6 sets off a glide; one of 40 by 3 does not.
  if (std::abs(panVelocityX_) > 10 && std::abs(panVelocityY_) > 10) AccelTimer_->SetInterval(100);
}

void TForm1::AccelTimerTimer() {
  // The tick lets pending messages through; a tick that falls due meanwhile waits its turn.
  static bool inTick = false;
  if (panning_ || textDragging_ || inTick) return;
  inTick = true;
  // Stops the timer once both speeds are down to 1, though this last small step is still carried
  // out below.
  if (std::abs(panVelocityX_) <= 1 && std::abs(panVelocityY_) <= 1) AccelTimer_->SetInterval(0);
  Image1_.Left += panVelocityX_;
  Image1_.Top += panVelocityY_;
  Image2_.Left += panVelocityX_;
  Image2_.Top += panVelocityY_;
  BoundImages();
  RepaintPanes();
  ProcessMessages();
  // Each tick keeps 85 % of the speed, rounded towards zero: 40 becomes 34, 28, 23 and so on down
  // to 1. The rounding makes sure the glide dies out and does not creep on forever.
  panVelocityX_ = panVelocityX_ * 85 / 100;
  panVelocityY_ = panVelocityY_ * 85 / 100;
  inTick = false;
}

// --- full-screen view ---

void TForm1::Image1DblClick() {
  // The flag stays set for a moment after the view closed: a double-click that closed the
  // view lands here with its second click and must not open it again.
  if (Running || fullScreenShown_) return;
  // A window kept on top would otherwise lie over the full-screen view.
  if (Form4 && Form4->isVisible()) SetStayOnTop(Form4, false);
  ShowFullScreen(Image1_);
}

void TForm1::Image2DblClick() {
  if (Running || RetouchMode || fullScreenShown_) return;
  Image2_.ShowHint = false;
  showResultHint_ = false;
  ShowFullScreen(Image2_);
}

// Places a picture on a screen of sw by sh. If the two side ratios differ by less than 0.2, it
// fills the screen and is slightly stretched. Otherwise it keeps its proportions in whole percent:
// 3000 by 2000 on 1920 by 1080 first gives a height of 1267, which is too tall, so it becomes 1620
// by 1080 with 150 pixels free on the left.
QRect FullScreenFit(int sw, int sh, int imageWidth, int imageHeight) {
  if (sw <= 0 || sh <= 0 || imageWidth <= 0 || imageHeight <= 0) return QRect(0, 0, sw, sh);
  const double s = static_cast<double>(sw) / sh, p = static_cast<double>(imageWidth) / imageHeight;
  int left = 0, top = 0, width = sw, height = sh;
  // A very thin picture makes the product pass 2^31; the result is cut back below anyway.
  const auto scaled = [](int side, int factor) {
    return static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(side) * factor / 100, 1 << 30));
  };
  if (std::fabs(s - p) >= 0.2) {
    const int inverse = static_cast<int>(std::floor(100.0 / p)), forward = static_cast<int>(std::floor(100.0 * p));
    if (imageWidth > imageHeight) {
      width = sw;
      height = scaled(width, inverse);
      top = (sh - height) / 2;
      left = 0;
      if (height > sh) {
        height = sh;
        width = scaled(height, forward);
        top = 0;
        left = (sw - width) / 2;
      }
    } else {
      height = sh;
      width = scaled(height, forward);
      left = (sw - width) / 2;
      top = 0;
      if (width > sw) {
        // Happens when the screen is narrower than the picture's shape at full height; the width
        // then decides and the free space moves above and below.
        width = sw;
        height = scaled(width, inverse);
        left = 0;
        top = (sh - height) / 2;
      }
    }
  }
  return QRect(left, top, width, height);
}

void TForm1::ShowFullScreen(const TImage& image) {
  if (!Form7 || image.Picture.Empty() || image.Width <= 0 || image.Height <= 0) return;
  panning_ = textDragging_ = false;
  Form7->setCursor(Qt::ArrowCursor);
  ProcessMessages();
  QScreen* primary = QGuiApplication::primaryScreen();
  const QRect screenRect = primary ? primary->geometry() : QRect(0, 0, 1024, 768);
  const int sw = screenRect.width(), sh = screenRect.height();
  Form7->setGeometry(screenRect);
  const QRect fit = FullScreenFit(sw, sh, image.Width, image.Height);
  const int left = fit.left(), top = fit.top(), width = fit.width(), height = fit.height();
  // A very flat picture can come out with a height of 0, since 20000 by 100 gives 0 whole percent;
  // the bitmap still needs at least one pixel each way.
  Bitmap view(std::max(1, width), std::max(1, height));
  // Scales from the full picture, not from the zoomed pane; image.Width and image.Height served
  // only for the proportions.
  ResizeBilinear(image.Picture, view);
  Sharpen(view);
  Form7->Image1 = std::move(view);
  Form7->Image1Rect = QRect(left, top, width, height);
  Form7->Image1Visible = true;
  // Set before exec(), which does not return until the view closes. It is not cleared here:
  // Timer2Timer does that a little later.
  fullScreenShown_ = true;
  SetOpacity(Form7, 255);
  Form7->exec();
  // Gives back the memory of a screen-sized bitmap as soon as the view is closed.
  Form7->Image1 = Bitmap();
}

void TForm1::Timer2Timer() {
  // An interval of 0 stops the timer, so it fires once for each start. The drag flags are cleared
  // too, since a button released over the full-screen view may not have reached the pane.
  Timer2_->SetInterval(0);
  fullScreenShown_ = panning_ = textDragging_ = false;
}

}  // namespace limnara
