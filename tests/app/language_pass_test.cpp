// The interface languages through the real windows: the choice from the user's locale, a
// saved language at start-up, the special cases of the pass (reading direction, style names,
// OK buttons, "&" in texts), the effect list's derived rows and the effect kept selected.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <cstdio>
#include <functional>

#include "app/about_window.h"
#include "app/credits_window.h"
#include "app/donation_window.h"
#include "app/language_choice.h"
#include "app/language_pass.h"
#include "app/main_window.h"
#include "app/main_window_widgets.h"
#include "app/program_fixture.h"
#include "app/startup.h"
#include "drawing/add_text_window.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/frames_window.h"
#include "drawing/source_modifications_window.h"
#include "platform/desktop.h"
#include "platform/language_messages.h"
#include "platform/language_table.h"
#include "platform/settings_file.h"
#include "tools/batch_window.h"
#include "tools/print_preview_window.h"
#include "tools/resize_window.h"
#include "tools/script_window.h"

namespace limnara {
namespace {

using testing::EnsureProgramStarted;
using testing::RestartProgram;

// Reads the first entry of the menu bar, so the bar must have one: value(0) gives null on an empty
// list, and that would be dereferenced. The text comes back with its "&" still escaped.
QString FileMenuTitle() { return Form1->ActionMainMenuBar1()->actions().value(0)->text(); }
// The position of a name in LanguageNames() is used as the index into LanguageActions(), so both
// lists must keep the same order. The name must be spelled exactly: an unlisted one gives index
// -1, which is out of range.
QAction* LanguageAction(const char* name) {
  return Form1->LanguageActions()[LanguageNames().indexOf(QString::fromLatin1(name))];
}

// These tests work on one running program through its global windows, so whatever a test changes
// would reach the next. Ending each test in English with the parameters window hidden gives the
// next one a known start.
class LanguagePass : public ::testing::Test {
 protected:
  void SetUp() override { EnsureProgramStarted(); }
  void TearDown() override {
    // Hidden before the switch, because a visible parameters window computes its preview again
    // when the language changes.
    Form4->hide();
    SetLanguage(QStringLiteral("English"));
  }
};

// Needs no windows and so no fixture: a locale name becomes an id, and the id alone chooses the
// language.
TEST(LanguageDetection, LocalesChooseTheirLanguageAndEverythingElseIsEnglish) {
  // Regional locales such as fr_CA, es_MX and de_AT must reach the same language as the main
  // country's would. sl_SI, nb_NO and C have no language to go to and fall back to English.
  const std::pair<const char*, const char*> cases[] = {
      {"fr_CA", "French"},  {"es_MX", "Spanish"}, {"de_AT", "German"},     {"ko_KR", "Hangul"},
      {"zh_TW", "Chinese"}, {"zh_CN", "Chinese"}, {"pt_PT", "Portuguese"}, {"pt_BR", "Portuguese"},
      {"ar_EG", "Arab"},    {"sr_RS", "Serbian"}, {"nl_BE", "Dutch"},      {"sl_SI", "English"},
      {"nb_NO", "English"}, {"C", "English"}};
  for (const auto& [locale, language] : cases)
    EXPECT_EQ(LanguageForLocaleId(LocaleIdFor(QLocale(QString::fromLatin1(locale)))), QString::fromLatin1(language))
        << locale;
}

// Run in a child process with the environment under test: prints the detected language.
TEST(LanguageDetection, ChildPrintsTheSystemLanguage) {
  // In an ordinary run the variable is unset and the test skips. The test below sets it when it
  // starts this same program as a child.
  if (qEnvironmentVariableIsEmpty("LIMNARA_PRINT_LANGUAGE")) GTEST_SKIP() << "only in the child";
  // The "language=" mark lets the parent find the answer among the lines the test framework prints
  // around it.
  std::printf("language=%s\n", LanguageForLocaleId(UserLocaleId()).toUtf8().constData());
}

// Each detection runs in a process of its own, so the environment under test is in place from the
// child's first moment and this process keeps its own locale.
TEST(LanguageDetection, TheUsersMessagesLocaleWinsOverLang) {
  const auto detect = [](const QList<std::pair<QString, QString>>& vars) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All four variables go first, so that the machine's settings cannot decide the result. An
    // LC_ALL left in place, for example, would outrank the LC_MESSAGES given below.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) env.remove(QString::fromLatin1(name));
    for (const auto& [name, value] : vars) env.insert(name, value);
    env.insert(QStringLiteral("LIMNARA_PRINT_LANGUAGE"), QStringLiteral("1"));
    // The offscreen platform lets the child start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // The child is this very test program, with a filter that leaves only the printing test to
    // run.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LanguageDetection.ChildPrintsTheSystemLanguage")});
    // Waits up to two minutes. The result is not looked at here, since a child that printed no
    // answer is caught by the search for the mark.
    child.waitForFinished(120000);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const qsizetype at = out.indexOf(QLatin1String("language="));
    // The 9 skips the length of "language=", and the section ends at the first line break:
    // "language=French" followed by more lines gives "French". Without the mark the result is an
    // empty string, which matches none of the expected names.
    return at < 0 ? QString() : out.mid(at + 9).section(QLatin1Char('\n'), 0, 0);
  };
  // LANG alone would give German here, so French shows that the messages locale was preferred. The
  // next two cases leave LANG as the only one set.
  EXPECT_EQ(detect({{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}), QStringLiteral("French"));
  EXPECT_EQ(detect({{"LANG", "it_IT.UTF-8"}}), QStringLiteral("Italian"));
  EXPECT_EQ(detect({{"LANG", "C"}}), QStringLiteral("English"));
}

// Goes through a real shutdown and start, so that the language comes from the settings file and
// not from a call to SetLanguage. The program must be running first, since the test then shuts it
// down.
TEST(LanguageStart, ASavedKoreanStartsInKorean) {
  EnsureProgramStarted();
  SettingsValues values;
  values.Language = QStringLiteral("Hangul");
  ASSERT_TRUE(WriteSettingsFile(SettingsFilePath(), SettingsLines(values)));
  ShutDownProgram();
  testing::AnswerBoxes();
  StartProgram({});
  testing::LetLoopWait();
  // The expected texts are read from the same table by line number, so a reworded translation does
  // not break the test.
  const LanguageTable korean = LanguageTable::Load(QStringLiteral("Hangul"));
  EXPECT_EQ(Form1->LanguageName(), QStringLiteral("Hangul"));
  EXPECT_TRUE(LanguageAction("Hangul")->isChecked());
  EXPECT_FALSE(LanguageAction("English")->isChecked());
  EXPECT_EQ(FileMenuTitle(), korean.Line(0));
  // The pass fills global message strings as well as controls, and start-up must do both.
  EXPECT_EQ(LangMsgStopProcess, korean.Line(168));
  EXPECT_EQ(Form5->Button1->text(), QString::fromUtf8("확인"));
  EXPECT_EQ(Form9->Button1->text(), QString::fromUtf8("확인"));
  EXPECT_EQ(Form9->Button3->text(), korean.Line(137));
  EXPECT_EQ(Form6->Button2->text(), QString::fromUtf8("확인"));
  EXPECT_EQ(Form10->Button1->text(), QString::fromUtf8("확인"));

  // Switching without a restart shows that the Korean word is replaced again and does not stay on
  // the buttons.
  SetLanguage(QStringLiteral("English"));
  EXPECT_EQ(Form5->Button1->text(), QStringLiteral("OK"));
  EXPECT_EQ(Form10->Button1->text(), QStringLiteral("OK"));
  // The file must be gone before the restart, or the program would come up in Korean again for the
  // tests that follow.
  QFile::remove(SettingsFilePath());
  RestartProgram();
}

// With a saved name that is not in the list, the windows must keep the texts and the tick they
// had, here the French ones, and not fall back to English.
TEST_F(LanguagePass, AnUnknownSavedNameAppliesNothingAndTicksNothing) {
  SetLanguage(QStringLiteral("French"));
  // The tick is set by hand, so that the check below starts from a known state.
  LanguageAction("French")->setChecked(true);
  // Puts the name in place as a settings file would have; the texts are only touched once
  // ApplySavedLanguage runs.
  Form1->SetLanguageName(QStringLiteral("Elvish"));
  ApplySavedLanguage();
  EXPECT_EQ(FileMenuTitle(), QStringLiteral("Fichier"));
  EXPECT_TRUE(LanguageAction("French")->isChecked());
  Form1->SetLanguageName(QStringLiteral("hangul"));  // the names match exactly
  ApplySavedLanguage();
  EXPECT_EQ(FileMenuTitle(), QStringLiteral("Fichier"));
}

// The languages are chosen through their menu entries, so that the stored name and the ticks are
// tested along with the texts.
TEST_F(LanguagePass, ArabicTurnsOnlyTheMenusAroundAndTheNextLanguageTurnsThemBack) {
  // The pointer is taken once and used after both switches, so the test relies on the menus being
  // relabelled in place and not built anew.
  QMenu* fileMenu = Form1->ActionMainMenuBar1()->actions().value(0)->menu();
  LanguageAction("Arab")->trigger();
  EXPECT_EQ(Form1->LanguageName(), QStringLiteral("Arab"));
  EXPECT_EQ(Form1->ActionMainMenuBar1()->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(fileMenu->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(Form1->Changelangage1()->layoutDirection(), Qt::RightToLeft);
  // Qt's own Arabic texts do not turn the windows either.
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
  // Child widgets are listed beside the windows because Qt passes a layout direction down from
  // parent to child: a direction set on the wrong widget would show up here. The casts give the
  // list one common type.
  for (QWidget* w :
       {static_cast<QWidget*>(Form1), Form1->Client(), static_cast<QWidget*>(Form1->PaintBox1()),
        static_cast<QWidget*>(Form1->ProgressBar1()), static_cast<QWidget*>(Form4), static_cast<QWidget*>(Form2)})
    EXPECT_EQ(w->layoutDirection(), Qt::LeftToRight) << w->metaObject()->className();

  // The direction has to be set back explicitly by a language read from left to right; otherwise
  // the menus would stay turned.
  LanguageAction("French")->trigger();
  EXPECT_EQ(Form1->ActionMainMenuBar1()->layoutDirection(), Qt::LeftToRight);
  EXPECT_EQ(fileMenu->layoutDirection(), Qt::LeftToRight);
  EXPECT_EQ(FileMenuTitle(), QStringLiteral("Fichier"));
  EXPECT_TRUE(LanguageAction("French")->isChecked());
  EXPECT_FALSE(LanguageAction("Arab")->isChecked());
}

// The first entry of each of the three leading menus is followed by blanks that make the menu
// wider, so its text is longer than its table line.
TEST_F(LanguagePass, MenusWidenTheirFirstEntryAndStyleNamesChangeOnlyInJapanese) {
  SetLanguage(QStringLiteral("Japanese"));
  EXPECT_EQ(Form1->Carbon1()->text(), QString::fromUtf8("チャコール"));
  EXPECT_EQ(Form1->Obsidian1()->text(), QString::fromUtf8("黒曜石"));
  EXPECT_EQ(Form1->Slate1()->text(), QString::fromUtf8("スレート"));
  // German comes straight after Japanese, so the English style names must be written again, not
  // merely left alone.
  SetLanguage(QStringLiteral("German"));
  EXPECT_EQ(Form1->Carbon1()->text(), QStringLiteral("Charcoal"));
  EXPECT_EQ(Form1->Slate1()->text(), QStringLiteral("Slate"));

  const LanguageTable german = LanguageTable::Load(QStringLiteral("German"));
  const QList<QAction*> top = Form1->ActionMainMenuBar1()->actions();
  ASSERT_GE(top.size(), 3);
  const std::pair<int, int> firsts[] = {{1, 30}, {12, 75}, {24, 50}};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(top[i]->menu()->actions().value(0)->text(),
              MenuText(german.Line(firsts[i].first)) + QString(firsts[i].second, QLatin1Char(' ')));
  EXPECT_EQ(Form1->Changelangage1()->title(), german.Line(6));
  EXPECT_EQ(Form1->icon()[1]->property("hint").toString(), german.Line(1));  // no widening blanks
  EXPECT_EQ(Form1->ResultImage().Hint, german.Line(26));
}

TEST_F(LanguagePass, AnAmpersandShowsAsItselfInMenusAndButtons) {
  QStringList lines;
  // A complete table has 239 lines, numbered 0 to 238. Starting from the English texts keeps the
  // other controls readable while two lines are changed.
  for (int n = 0; n < 239; ++n) lines << EnglishText(n);
  lines[5] = QStringLiteral("Save & quit");
  lines[140] = QStringLiteral("Font & size");
  ApplyLanguageTable(LanguageTable(lines));
  QAction* quit = Form1->ActionMainMenuBar1()->actions().value(0)->menu()->actions().value(5);
  ASSERT_NE(quit, nullptr);
  // Qt takes a single "&" in a menu or button text as the mark of a shortcut letter and does not
  // draw it, so the pass has to double it.
  EXPECT_EQ(quit->text(), QStringLiteral("Save && quit"));
  EXPECT_EQ(quit->iconText(), QStringLiteral("Save & quit"));
  EXPECT_EQ(Form9->BitBtn1->text(), QStringLiteral("Font && size"));
  // PlainText undoes the doubling, which is what lets other checks compare a control with its raw
  // table line.
  EXPECT_EQ(PlainText(quit->text()), QStringLiteral("Save & quit"));
}

// These rows combine words of the language with a number or a note in brackets. The number stays
// the same in each language, while the words around it change.
TEST_F(LanguagePass, DerivedEffectRowsFollowTheirLanguage) {
  struct Case {
    const char* language;
    const char* row5;
    const char* row9;
    const char* row19;
    const char* row20;
    const char* row27;
  };
  const Case cases[] = {
      {"English", "Pencil sketch 4", "Pen & Ink sketch 2", "Painting 9 (watercolor)", "Painting 10 (brushstrokes)",
       "Emergence 2"},
      {"French", "Croquis au crayon 4", "Croquis plume & encre 2", "Peinture 9 (aquarelle)",
       "Peinture 10 (coups de pinceau)", "Émergence 2"},
      {"Hangul", "연필 스케치 4", "펜화 2", "회화 9 (수채화)", "회화 10 (붓 터치)", "떠오름 2"},
  };
  for (const Case& c : cases) {
    SetLanguage(QString::fromLatin1(c.language));
    // List rows carry a single "&", as in "Pen & Ink sketch 2": only menus and buttons need it
    // doubled.
    const auto& rows = Form4->ListBox1->Items;
    EXPECT_EQ(rows[5], QString::fromUtf8(c.row5)) << c.language;
    // Row 6 continues the count of row 5, so "Pencil sketch 4" is followed by a row ending in 5.
    EXPECT_EQ(rows[6].right(1), QStringLiteral("5")) << c.language;
    EXPECT_EQ(rows[9], QString::fromUtf8(c.row9)) << c.language;
    EXPECT_EQ(rows[19], QString::fromUtf8(c.row19)) << c.language;
    EXPECT_EQ(rows[20], QString::fromUtf8(c.row20)) << c.language;
    EXPECT_EQ(rows[27], QString::fromUtf8(c.row27)) << c.language;
    // The trailing blanks are part of the row's text, so code that compares or trims rows has to
    // expect them.
    EXPECT_TRUE(rows[35].endsWith(QString(53, QLatin1Char(' ')))) << c.language;
    EXPECT_FALSE(rows[29].isEmpty()) << c.language;
  }
}

// Row 29 has text in English, so finding it empty shows that a missing line clears the row and
// does not leave the previous language's words. Row 28 still has its text, so only the missing end
// is affected.
TEST_F(LanguagePass, ATableThatEndsEarlyLeavesItsMissingRowsEmpty) {
  for (const char* language : {"Dutch", "Arab", "Romanian"}) {
    SetLanguage(QString::fromLatin1(language));
    EXPECT_TRUE(Form4->ListBox1->Items[29].isEmpty()) << language;
    EXPECT_FALSE(Form4->ListBox1->Items[28].isEmpty()) << language;
  }
}

// A language switch rewrites the effect list, which could lose the selection. The index must
// survive, and the edit field must show the same effect under its new name.
TEST_F(LanguagePass, ASwitchKeepsTheEffectAndComputesThePreviewAgain) {
  Form4->ListBox1->SetItemIndex(3);
  Form4->Edit1Change();
  // Cleared after the selection, so that a true value below can only come from the switch.
  Form2->CancelRequested = false;
  SetLanguage(QStringLiteral("Italian"));
  EXPECT_EQ(Form4->ListBox1->ItemIndex(), 3);
  EXPECT_EQ(Form4->Edit1->text(), Form4->ListBox1->Items[3]);
  // The expected name is worked out from the Italian table, so the edit field and the list cannot
  // agree on a wrong text unnoticed.
  EXPECT_EQ(Form4->Edit1->text(), EffectRowText(LanguageTable::Load(QStringLiteral("Italian")), 3));
  EXPECT_TRUE(Form2->CancelRequested);
  EXPECT_FALSE(Form4->isVisible());  // a hidden window stays hidden

  // Shown, the window computes its preview again and is shown once more.
  Form4->Show();
  // Set to zero after Show, so that a positive interval below must come from the switch and not
  // from showing the window.
  Form4->Timer1->SetInterval(0);
  Form2->CancelRequested = false;
  SetLanguage(QStringLiteral("Swedish"));
  EXPECT_TRUE(Form2->CancelRequested);
  EXPECT_GT(Form4->Timer1->Interval(), 0);  // the preview timer armed again
  EXPECT_TRUE(Form4->isVisible());
  EXPECT_EQ(Form4->ListBox1->ItemIndex(), 3);
  EXPECT_EQ(Form4->windowTitle(), LanguageTable::Load(QStringLiteral("Swedish")).Line(42));
}

// What a control shows of its table line: buttons, boxes and menu entries carry an escaped
// "&", labels carry the line as it stands.
QString Shown(const QLabel* label) { return label->text(); }
// The doubled "&" is undone so that the result can be compared with the raw table line. The
// overload for labels returns the text untouched, which would reveal a label that was escaped by
// mistake.
QString Shown(const QAbstractButton* button) { return PlainText(button->text()); }
QString Shown(const QGroupBox* box) { return PlainText(box->title()); }
QString Shown(const QAction* entry) { return PlainText(entry->text()); }
// The index counts separators too, since Qt keeps them among a menu's actions. It must lie within
// the menu: past the end, value() gives null and Shown would dereference it.
QString ShownEntry(const QMenu* menu, int entry) { return Shown(menu->actions().value(entry)); }

// Ties a control to its zero-based table line. The control's description serves only to name it in
// a failure message.
struct WiredLine {
  const char* control;
  std::function<QString()> shown;
  int line;
};

// A sample of every window's controls with the line each shows. The windows are reached
// through the globals at the moment of the check, since a restart makes new ones.
const std::vector<WiredLine>& WiredLines() {
  // Built once, on the first call. The functions capture nothing and read the window globals each
  // time they run, so the list stays usable after a restart. A line may appear more than once: 137
  // belongs to buttons in several windows, and 217 to both a pop-up entry and a script entry.
  static const std::vector<WiredLine> lines = {
      {"main File menu", [] { return PlainText(FileMenuTitle()); }, 0},
      {"main result pop-up save", [] { return ShownEntry(Form1->PopupActionBar2(), 0); }, 2},
      {"main result pop-up copy", [] { return ShownEntry(Form1->PopupActionBar2(), 1); }, 14},
      {"main result pop-up swap", [] { return ShownEntry(Form1->PopupActionBar2(), 2); }, 217},
      {"main source pop-up paste", [] { return ShownEntry(Form1->PopupActionBar1(), 1); }, 15},
      {"batch Label1", [] { return Shown(Form2->Label1); }, 33},
      {"batch Label2", [] { return Shown(Form2->Label2); }, 34},
      {"batch CheckBox1", [] { return Shown(Form2->CheckBox1); }, 35},
      {"batch Button1", [] { return Shown(Form2->Button1); }, 37},
      {"batch Button4", [] { return Shown(Form2->Button4); }, 38},
      {"batch Button5", [] { return Shown(Form2->Button5); }, 39},
      {"About Label1", [] { return Shown(Form3->Label1); }, 40},
      {"About Label1 hint", [] { return Form3->Label1->toolTip(); }, 41},
      {"parameters caption", [] { return Form4->windowTitle(); }, 42},
      {"frames Label1", [] { return Shown(Form5->Label1); }, 116},
      {"print Label6", [] { return Shown(Form6->Label6); }, 127},
      {"print Label1", [] { return Shown(Form6->Label1); }, 128},
      {"print RadioButton4", [] { return Shown(Form6->RadioButton4); }, 129},
      {"print RadioButton5", [] { return Shown(Form6->RadioButton5); }, 130},
      {"print GroupBox1", [] { return Shown(Form6->GroupBox1); }, 131},
      {"print RadioButton1", [] { return Shown(Form6->RadioButton1); }, 132},
      {"print RadioButton2", [] { return Shown(Form6->RadioButton2); }, 133},
      {"print RadioButton3", [] { return Shown(Form6->RadioButton3); }, 134},
      {"print Button3", [] { return Shown(Form6->Button3); }, 137},
      {"print RadioGroup1", [] { return Shown(Form6->RadioGroup1); }, 190},
      {"donation Label1", [] { return Shown(Form8->Label1); }, 136},
      {"donation Button1", [] { return Shown(Form8->Button1); }, 137},
      {"donation amount 0", [] { return Form8->ListBox2->item(0)->text(); }, 183},
      {"donation amount 6", [] { return Form8->ListBox2->item(6)->text(); }, 189},
      {"add-text Label1", [] { return Shown(Form9->Label1); }, 139},
      {"resize Label1", [] { return Shown(Form10->Label1); }, 154},
      {"resize Label2", [] { return Shown(Form10->Label2); }, 155},
      {"resize CheckBox1", [] { return Shown(Form10->CheckBox1); }, 156},
      {"resize CheckBox2", [] { return Shown(Form10->CheckBox2); }, 157},
      {"resize Button2", [] { return Shown(Form10->Button2); }, 137},
      {"modifications Label7", [] { return Shown(Form11->Label7); }, 159},
      {"modifications Label8", [] { return Shown(Form11->Label8); }, 160},
      {"modifications Label9", [] { return Shown(Form11->Label9); }, 161},
      {"modifications Label10", [] { return Shown(Form11->Label10); }, 162},
      {"modifications Label11", [] { return Shown(Form11->Label11); }, 163},
      {"modifications Button3", [] { return Shown(Form11->Button3); }, 164},
      {"modifications Button2", [] { return Shown(Form11->Button2); }, 165},
      {"modifications Button1", [] { return Shown(Form11->Button1); }, 137},
      {"script Newscript1", [] { return Shown(Form14->Newscript1); }, 209},
      {"script Loadscript1", [] { return Shown(Form14->Loadscript1); }, 210},
      {"script Savescript1", [] { return Shown(Form14->Savescript1); }, 211},
      {"script Addcurrenteffect1", [] { return Shown(Form14->Addcurrenteffect1); }, 212},
      {"script Storeleftpanelimage1", [] { return Shown(Form14->Storeleftpanelimage1); }, 213},
      {"script Storerightpanelimage1", [] { return Shown(Form14->Storerightpanelimage1); }, 214},
      {"script Retrieve...left", [] { return Shown(Form14->Retrievestoredimagetoleftpanel1); }, 215},
      {"script Retrieve...right", [] { return Shown(Form14->Retrievestoredimagetorightpanel1); }, 216},
      {"script Swapleftandrightimages1", [] { return Shown(Form14->Swapleftandrightimages1); }, 217},
      {"script Restoresourceimage1", [] { return Shown(Form14->Restoresourceimage1); }, 218},
      {"script Resizesourceimage1", [] { return Shown(Form14->Resizesourceimage1); }, 219},
      {"script Resizerightpanelimage1", [] { return Shown(Form14->Resizerightpanelimage1); }, 220},
      {"script Automaticcontrast1", [] { return Shown(Form14->Automaticcontrast1); }, 17},
      {"script Invertcolors1", [] { return Shown(Form14->Invertcolors1); }, 236},
      {"script Deleteline1", [] { return Shown(Form14->Deleteline1); }, 223},
      {"script Insertline1", [] { return Shown(Form14->Insertline1); }, 224},
      {"script new-script question", [] { return Form14->NewScriptMsg; }, 225},
      {"script grid heading", [] { return Form14->Cell(0, 0); }, 226},
      {"script SpeedButton1", [] { return Shown(Form14->SpeedButton1); }, 227},
  };
  return lines;
}

// Every line of a table as its number and an "&", so that a control fed the wrong line, or
// none, or one that eats the "&", shows it.
LanguageTable NumberedTable() {
  QStringList lines;
  for (int n = 0; n < 239; ++n) lines << QStringLiteral("line %1 & é").arg(n);
  return LanguageTable(lines);
}

// Looks the label up by its object name, which must match exactly: findChild gives null for an
// unknown name, and the callers use the result directly.
QLabel* CreditLabel(const char* name) { return Form12->findChild<QLabel*>(QString::fromLatin1(name)); }

// The languages follow one another without a restart, so each check also shows that nothing of the
// previous table is left in a sampled control.
TEST_F(LanguagePass, EveryWindowShowsItsLinesAndEnglishComesBack) {
  const auto check = [](const LanguageTable& table, const QString& language) {
    // EXPECT lets the loop go on after a mismatch, so one run names each wrong control together
    // with its language.
    for (const WiredLine& wired : WiredLines())
      EXPECT_EQ(wired.shown(), table.Line(wired.line)) << language.toStdString() << ": " << wired.control;
  };
  SetLanguage(QStringLiteral("French"));
  check(LanguageTable::Load(QStringLiteral("French")), QStringLiteral("French"));
  EXPECT_EQ(Form6->Button2->text(), QStringLiteral("OK"));
  // isVisibleTo asks whether the label would show if the About window did, so the window need not
  // be open. Label2 and Label3 take turns: French shows one, the other languages checked here the
  // other.
  EXPECT_TRUE(Form3->Label3->isVisibleTo(Form3));  // the French notice link
  EXPECT_FALSE(Form3->Label2->isVisibleTo(Form3));

  // The expected text comes from the table's own Line call, so lines the table may not have are
  // compared in the same way as those it has.
  const LanguageTable arabic = LanguageTable::Load(QStringLiteral("Arab"));
  SetLanguage(QStringLiteral("Arab"));
  check(arabic, QStringLiteral("Arab"));
  // The pop-up menus turn around with the menu bar, while the windows below must not.
  EXPECT_EQ(Form1->PopupActionBar2()->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(Form1->PopupActionBar1()->layoutDirection(), Qt::RightToLeft);
  for (QWidget* w : {static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form6), static_cast<QWidget*>(Form14)})
    EXPECT_EQ(w->layoutDirection(), Qt::LeftToRight) << w->objectName().toStdString();

  // Table lines are shown as they stand, "&" included, in every kind of control.
  ApplyLanguageTable(NumberedTable());
  check(NumberedTable(), QStringLiteral("numbered"));

  // English comes last, after the numbered table, so a control that the pass forgets would still
  // show its "line" text.
  SetLanguage(QStringLiteral("English"));
  check(EnglishTable(), QStringLiteral("English"));
  EXPECT_EQ(Form1->PopupActionBar2()->layoutDirection(), Qt::LeftToRight);
  EXPECT_EQ(Form1->ActionMainMenuBar1()->layoutDirection(), Qt::LeftToRight);
  EXPECT_FALSE(Form3->Label3->isVisibleTo(Form3));
  EXPECT_TRUE(Form3->Label2->isVisibleTo(Form3));
}

// A credit is the table line, one blank and the translator's name. The name is fixed and does not
// change with the language.
TEST_F(LanguagePass, CreditsTakeTheirLineAndTheFixedTranslator) {
  SetLanguage(QStringLiteral("German"));
  const LanguageTable german = LanguageTable::Load(QStringLiteral("German"));
  // The name is taken from the program's own credit lines, and the same one is expected after each
  // of the labels checked here.
  const QString translator = CreditTranslator(CreditLines().front());
  EXPECT_EQ(Form12->windowTitle(), german.Line(169));
  const std::pair<const char*, int> labels[] = {{"Label4", 170}, {"Label17", 175}, {"Label2", 178},  {"Label8", 191},
                                                {"Label9", 196}, {"Label15", 204}, {"Label18", 229}, {"Label22", 238}};
  for (const auto& [name, line] : labels)
    EXPECT_EQ(CreditLabel(name)->text(), german.Line(line) + QLatin1Char(' ') + translator) << name;
  // Outside Korean the Korean credit keeps its English words, one blank before the name as in
  // every other credit.
  EXPECT_EQ(CreditLabel("Label21")->text(), QStringLiteral("Korean translation: ") + translator);

  SetLanguage(QStringLiteral("Hangul"));
  EXPECT_EQ(CreditLabel("Label21")->text(),
            LanguageTable::Load(QStringLiteral("Hangul")).Line(235) + QLatin1Char(' ') + translator);
  // A table without the Slovenian line leaves only the blank and the name.
  SetLanguage(QStringLiteral("Dutch"));
  EXPECT_EQ(CreditLabel("Label22")->text(), QLatin1Char(' ') + translator);
}

// Qt's own buttons and dialogs speak the interface language where Qt has a translation for
// it, English where it has none, and follow each switch.
TEST_F(LanguagePass, QtsOwnTextsFollowTheLanguage) {
  // A new button box is made on each call, so its Cancel button gets its text from the translation
  // in force at that moment. The shortcut mark is removed, since its place differs between
  // translations.
  const auto cancel = [] {
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
  };
  // With no translation installed for it, translate returns the source text, so "Look in:" means
  // that Qt is speaking English.
  const auto lookIn = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
  ASSERT_EQ(cancel(), QStringLiteral("Cancel"));
  // Greek follows German and Romanian follows Russian on purpose: a language that Qt has no
  // translation for must bring English back, not keep the previous one's words.
  const struct {
    const char* language;
    const char* cancel;
  } cases[] = {{"French", "Annuler"}, {"German", "Abbrechen"}, {"Greek", "Cancel"}, {"Russian", "Отмена"},
               {"Romanian", "Cancel"}, {"Japanese", "キャンセル"}, {"English", "Cancel"}};
  for (const auto& c : cases) {
    LanguageAction(c.language)->trigger();
    EXPECT_EQ(cancel(), QString::fromUtf8(c.cancel)) << c.language;
    // Both sides are true or false, and they must agree: the file dialog's text is English exactly
    // when the Cancel button's is. For Greek both are true, for French both are false.
    EXPECT_EQ(lookIn() == QStringLiteral("Look in:"), QString::fromUtf8(c.cancel) == QStringLiteral("Cancel"))
        << c.language;
  }
  // Every language switches without leaving an earlier one's texts behind.
  for (const QString& name : LanguageNames()) {
    SetLanguage(name);
    // Afrikaans is expected to show Qt's English texts, so any translation left over from the
    // language just before it would appear in the Cancel button.
    SetLanguage(QStringLiteral("Afrikaans"));
    EXPECT_EQ(cancel(), QStringLiteral("Cancel")) << name.toStdString();
  }
}

// The menu entry holds its "&" doubled, but the script grid must receive the caption with a single
// one.
TEST_F(LanguagePass, ScriptStepsTakeTheirCaptionWithItsAmpersand) {
  QStringList lines;
  for (int n = 0; n < 239; ++n) lines << EnglishText(n);
  lines[213] = QStringLiteral("Store left & keep");
  ApplyLanguageTable(LanguageTable(lines));
  // The first row below the headings is saved here and written back at the end, because the script
  // window lives on after this test.
  QStringList before;
  for (int c = 0; c <= 6; ++c) before << Form14->Cell(c, 1);
  // Qt takes the row first and the column second, so this is row 1, column 0. Cell takes them the
  // other way round: the same place is Cell(0, 1).
  Form14->StringGrid1->setCurrentCell(1, 0);
  Form14->PictureStepClick(Form14->Storeleftpanelimage1, 105);
  EXPECT_EQ(Form14->Cell(0, 1), QStringLiteral("Store left & keep"));
  for (int c = 0; c <= 6; ++c) Form14->SetCell(c, 1, before[c]);
}

// Only the text before the first "|" is taken from the translation. Whatever pattern follows it is
// dropped and "*.lnp" put in its place, so a table cannot change which files the dialog lists.
TEST(ParameterFilter, ThePatternIsAlwaysTheProgramsOwn) {
  const std::pair<const char*, const char*> cases[] = {
      {"Fichiers de paramètres (*.lnp)|*.lnp", "Fichiers de paramètres (*.lnp)|*.lnp"},
      {"Parameter files", "Parameter files|*.lnp"},
      {"Parameter files|*.exe", "Parameter files|*.lnp"},
      {"Parameter files|*.lnp|*.*", "Parameter files|*.lnp"},
      {"", "|*.lnp"}};
  // "Parameter files|*.lnp|*.*" loses its second pattern, and an empty line still gives a filter
  // with a pattern, though without a description.
  for (const auto& [line, filter] : cases)
    EXPECT_EQ(ParameterFilterText(QString::fromUtf8(line)), QString::fromUtf8(filter)) << line;
}

}  // namespace
}  // namespace limnara
