/*
 * Starts and stops the program inside the test process and checks what a user would meet: the
 * windows made, the boxes shown, the picture and the language. A start has two halves:
 * StartProgram makes the windows, and the first idle, reached through LetLoopWait, shows the main
 * one and finishes the settings. The windows are globals that live on from test to test, so a test
 * that needs its own start shuts the program down first, and one that leaves an unusual state
 * restarts it or puts it back. ShownMessages gathers the text of the boxes and is cleared before
 * the action under test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <stdexcept>

#include "app/language_choice.h"
#include "app/splash_form.h"
#include "drawing/drawing_parameters_window.h"
#include "effects/program_pictures.h"
#include "gfx/random.h"
#include "platform/desktop.h"
#include "platform/event_loop.h"
#include "platform/language_messages.h"
#include "platform/window_helpers.h"
#include "program_fixture.h"
#include "tools/batch_window.h"
#include "tools/repository.h"

namespace limnara {
namespace {

using testing::LetLoopWait;
using testing::ShownMessages;

// The splash lies in the middle of the screen, its margins equal to the pixel (to within one
// where the screen's spare room is odd).
TEST(Startup, TheSplashIsCentredOnTheScreen) {
  // The difference is signed, so the odd pixel has to fall on the right and at the bottom. On a
  // screen 1920 wide a splash of 601 leaves 1319: 659 on the left, 660 on the right, and 660 - 659
  // = 1319 % 2.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const TSplashForm splash;
  const int left = splash.x() - screen.x(), right = screen.x() + screen.width() - (splash.x() + splash.width());
  const int top = splash.y() - screen.y(), bottom = screen.y() + screen.height() - (splash.y() + splash.height());
  EXPECT_EQ(right - left, (screen.width() - splash.width()) % 2);
  EXPECT_EQ(bottom - top, (screen.height() - splash.height()) % 2);
}

TEST(Startup, SeventeenWindowsInOrderThenTheFirstIdleShowsTheMainWindow) {
  testing::AnswerBoxes();
  // An earlier test in the same process may have left the program running, and the order can be
  // observed only on a fresh start.
  ShutDownProgram();
  ShownMessages().clear();
  StartProgram({});
  const QStringList order = {"Form1", "Form12", "Form13", "Form10", "Form11", "Form9", "Form8", "Form2", "Form3",
                             "Form4", "Form5",  "Form6",  "Form7",  "Repository", "Form14", "Form15", "Form16"};
  // The first list is the planned order, the second what was really made; they differ when a
  // window fails, as the next test shows.
  EXPECT_EQ(WindowOrder(), order);
  EXPECT_EQ(CreatedWindows(), order);
  EXPECT_EQ(SplashForm, nullptr);
  // The lines below go through this pointer, so a null one has to end the test here.
  ASSERT_NE(Form1, nullptr);
  // Waiting for the first idle: made, but not yet shown, and nearly transparent.
  EXPECT_FALSE(Form1->isVisible());
  EXPECT_EQ(Opacity(Form1), 10);
  EXPECT_FALSE(Form1->StartupDone());

  // A known value far above 999: had the start left the seed alone, the check for less than 1000
  // further down would fail.
  RandSeed = 123456789u;
  LetLoopWait();
  EXPECT_TRUE(Form1->StartupDone());
  EXPECT_TRUE(Form1->isVisible());
  EXPECT_EQ(Opacity(Form1), 255);
  EXPECT_EQ(Form1->windowTitle(), QStringLiteral("64bit Limnara 3.50 - beta 2.0"));
  // No settings file: the locale chose the language, the style is Obsidian, and the seed is
  // the clock's milliseconds.
  EXPECT_EQ(Form1->LanguageName(), LanguageForLocaleId(UserLocaleId()));
  EXPECT_EQ(Form1->SkinNumber(), 3);
  EXPECT_TRUE(Form1->Obsidian1()->isChecked());
  EXPECT_LT(RandSeed, 1000u);
  EXPECT_FALSE(Form1->CheckForUpdates());
  EXPECT_EQ(Form1->Label1()->text(), QStringLiteral("Limnara image - 640x480 - 300 dpi"));
  EXPECT_TRUE(ShownMessages().isEmpty()) << ShownMessages().join("|").toStdString();

  // The first part runs once: a later idle leaves the caption a run may have written alone.
  Form1->setWindowTitle(QStringLiteral("Elapsed time: 3 seconds"));
  LetLoopWait();
  EXPECT_EQ(Form1->windowTitle(), QStringLiteral("Elapsed time: 3 seconds"));
  // The routines reach the windows through interfaces. The cast turns the window into the same
  // interface type first, because a base part may lie at another address than the whole object.
  EXPECT_EQ(&ProgramContext().Form1, static_cast<MainWindowServices*>(Form1));
  EXPECT_EQ(&ProgramContext().Repository, static_cast<RepositoryServices*>(Repository));
}

TEST(Startup, AWindowThatFailsIsReportedInThreeBoxesAndTheOthersAreMade) {
  testing::AnswerBoxes();
  ShutDownProgram();
  ShownMessages().clear();
  // The probe is called with the name of each window as it is made, and throwing from it stands
  // for a constructor that fails. One exception carries a message of its own, the other has just
  // the standard text.
  SetWindowCreationProbe([](const QString& name) {
    if (name == QLatin1String("Form4")) throw std::runtime_error("no memory for sliders");
    if (name == QLatin1String("Form14")) throw std::bad_alloc();
  });
  StartProgram({});
  // Taken away before the restart at the end, which would otherwise fail on the same two windows.
  SetWindowCreationProbe(nullptr);
  // Three boxes for each failure, in the order of creation: Form4 comes before Form14, so its
  // three stand first.
  EXPECT_EQ(ShownMessages(), (QStringList{"Error creating Form4", "Exception class name = std::runtime_error",
                                           "Exception message = no memory for sliders", "Error creating Form14",
                                           "Exception class name = std::bad_alloc",
                                           "Exception message = std::bad_alloc"}));
  // Seventeen planned less the two that failed.
  EXPECT_EQ(CreatedWindows().size(), 15);
  EXPECT_FALSE(CreatedWindows().contains("Form4"));
  EXPECT_EQ(Form4, nullptr);
  // The routines still find a drawing-parameters window to read.
  EXPECT_FALSE(ProgramContext().Form4.Visible());
  LetLoopWait();
  EXPECT_TRUE(Form1->isVisible());
  // Later tests use Form4 and Form14, so the full set of windows has to be made again.
  testing::RestartProgram();
}

TEST(Startup, AnUnreadablePictureOnTheCommandLineIsReportedAndTheWindowStillShows) {
  testing::AnswerBoxes();
  ShutDownProgram();
  ShownMessages().clear();
  // Neither name can be loaded, yet one box is expected: the second parameter is not tried.
  StartProgram({"/nonexistent/holiday.jpg", "ignored.png"});
  LetLoopWait();
  ASSERT_EQ(ShownMessages().size(), 1);
  EXPECT_TRUE(ShownMessages()[0].contains("holiday.jpg")) << ShownMessages()[0].toStdString();
  EXPECT_TRUE(Form1->isVisible());
  // The picture of the plain start, 640 wide, is still there after the failed load.
  EXPECT_EQ(Form1->SourceWidth(), 640);
  testing::RestartProgram();
}

// Without its pictures the program says once where it looked and starts all the same; with
// them, every window carries the icon drawn with the pictures, at each of its sizes.
TEST(Startup, MissingPicturesAreReportedOnceAndTheIconComesFromThePictures) {
  testing::AnswerBoxes();
  ShutDownProgram();
  ShownMessages().clear();
  const QString empty = QDir(QStringLiteral(LIMNARA_TEST_TMP)).filePath(QStringLiteral("no_pictures"));
  // The folder exists but holds nothing, so it is the pictures that are missing and not the place.
  QDir().mkpath(empty);
  qputenv("LIMNARA_PICTURES", empty.toUtf8());
  StartProgram({});
  LetLoopWait();
  // Removed before the first ASSERT, since a failing ASSERT leaves the function and would pass the
  // empty folder on to the tests that follow.
  qunsetenv("LIMNARA_PICTURES");
  ASSERT_EQ(ShownMessages().size(), 1);
  // The closing full stop pins the end of the path, so a longer path that merely begins with this
  // folder does not pass.
  EXPECT_TRUE(ShownMessages()[0].contains(QStringLiteral("It looked in ") + empty + QLatin1Char('.')))
      << ShownMessages()[0].toStdString();
  EXPECT_TRUE(Form1->isVisible());
  EXPECT_TRUE(QApplication::windowIcon().isNull());

  ShownMessages().clear();
  // With the variable gone this start finds the pictures again, and the icon checks below depend
  // on it.
  testing::RestartProgram();
  EXPECT_TRUE(ShownMessages().isEmpty()) << ShownMessages().join("|").toStdString();
  const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
  for (int side : {16, 24, 32, 48, 64, 128, 256}) EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
  // Images of different formats never compare equal, and the way through a pixmap may change the
  // format, so both sides are brought to one.
  constexpr QImage::Format kShown = QImage::Format_ARGB32_Premultiplied;
  const QImage shown = Form1->windowIcon().pixmap(QSize(48, 48)).toImage().convertToFormat(kShown);
  const QImage drawn(QString::fromStdString((ProgramPicturesFolder() / pictures::Icon48.fileName).string()));
  EXPECT_TRUE(shown == drawn.convertToFormat(kShown));
}

// Tries the command line on a program that is already running, which spares a restart for each
// parameter.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureProgramStarted();
    ShownMessages().clear();
  }
  // Replaces the parameters and then calls the startup step that reads them; the other way round
  // the step would still see the old ones.
  void Load(const QString& parameter) {
    Form1->SetParameters({parameter});
    Form1->LoadImageatStartup();
  }
};

TEST_F(CommandLine, APictureFileIsLoadedWhateverTheCaseOfItsExtension) {
  const QString photo = QStringLiteral(LIMNARA_PHOTOS_DIR "/building.jpg");
  ASSERT_TRUE(QFileInfo::exists(photo));
  // Any value but 100 will do: it shows that loading puts the zoom back.
  Form1->SetZoom(50);
  Load(photo);
  EXPECT_TRUE(ShownMessages().isEmpty());
  EXPECT_EQ(Form1->Zoom(), 100);
  EXPECT_EQ(Form1->SourceWidth(), Form1->Image1().Width());
  EXPECT_EQ(Form1->ResultWidth, Form1->SourceWidth());
  EXPECT_TRUE(Form1->Image2().SamePixels(Form1->Image1()));
  EXPECT_TRUE(Form1->Label1()->text().startsWith(photo + " - "));
  EXPECT_TRUE(Form1->Label1()->text().endsWith(" - 300 dpi"));
  EXPECT_TRUE(Form1->Annuler1()->isEnabled());
  EXPECT_TRUE(Form2->CancelRequested);
}

TEST_F(CommandLine, AddressesPresetListsAndOtherFiles) {
  // Kept to show that none of the four failing loads below changes the picture.
  const int width = Form1->SourceWidth();
  // An address in capitals is downloaded too; nothing listens there, and the failure is reported.
  Guarded([&] { Load("HTTP://127.0.0.1:1/picture.png"); });
  Load("ftp://example.org/none.tif");
  Load("/nowhere/presets.lnp");
  Load("/nowhere/picture.tiff");
  // Four loads but two boxes, so two of them pass without a word.
  ASSERT_EQ(ShownMessages().size(), 2);
  EXPECT_TRUE(ShownMessages()[0].contains("refused")) << ShownMessages()[0].toStdString();
  EXPECT_EQ(ShownMessages()[1], "File not found");
  EXPECT_EQ(Form1->SourceWidth(), width);
  const QString presets = QStringLiteral(LIMNARA_TEST_TMP "/presets.lnp");
  QDir().mkpath(QStringLiteral(LIMNARA_TEST_TMP));
  // An empty file is enough, because the check is that its path is remembered.
  QFile file(presets);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  Load(presets);
  EXPECT_EQ(Form1->PresetListFile(), presets);
}

TEST(IdleWork, ClearsTheFlagsOfAFinishedCommandButNotUnderARunningOne) {
  testing::EnsureProgramStarted();
  auto raise = [] {
    Form1->Running = true;
    Form1->QuietRun = true;
    Form2->CancelRequested = true;
    Form4->PreviewEffect = 7;
  };
  raise();
  // Handling the waiting messages is not the same as being idle, so the flags must survive this
  // call.
  ProcessMessages();
  EXPECT_TRUE(Form1->Running);
  EXPECT_TRUE(Form2->CancelRequested);
  // A box that a run holds open waits in a loop of its own; the flags stay.
  bool stillRunning = false;
  // The answerer runs while ShowMessage is still open, so its LetLoopWait is a nested wait. It
  // notes the flags for the checks outside.
  SetMessageBoxAnswerer([&](const MessageBoxRequest&) {
    LetLoopWait();
    stillRunning = Form1->Running && Form2->CancelRequested && Form1->QuietRun;
    return MsgResult::Ok;
  });
  ShowMessage("Progress so far saved");
  // The answerer above holds a reference to a local variable, so it must be replaced before the
  // test returns.
  testing::AnswerBoxes();
  EXPECT_TRUE(stillRunning);
  // No box is open now, so this idle belongs to the outer loop and may clear the flags.
  LetLoopWait();
  EXPECT_FALSE(Form1->Running);
  EXPECT_FALSE(Form1->QuietRun);
  EXPECT_FALSE(Form2->CancelRequested);
  EXPECT_EQ(Form4->PreviewEffect, 0);
}

TEST(IdleWork, TheParametersWindowComesBackOnlyWithoutABatch) {
  testing::EnsureProgramStarted();
  Form4->hide();
  Form1->activateWindow();
  QApplication::setActiveWindow(Form1);
  Form2->show();
  // Showing Form2 can take the activation away, so Form1 is made the active window again before
  // the idle.
  Form1->activateWindow();
  QApplication::setActiveWindow(Form1);
  Form1->ShowParamsAgain = true;
  LetLoopWait();
  EXPECT_FALSE(Form4->isVisible());
  // The wish to show the window is kept while the batch window is open, not dropped, and is met at
  // the first idle after that window closes.
  EXPECT_TRUE(Form1->ShowParamsAgain);
  Form2->hide();
  QApplication::setActiveWindow(Form1);
  LetLoopWait();
  EXPECT_TRUE(Form4->isVisible());
  EXPECT_FALSE(Form1->ShowParamsAgain);
  Form4->hide();
}

TEST(Commands, AreRefusedWhileRunningAndOpenTheirWindows) {
  testing::EnsureProgramStarted();
  // A run is imitated by the flag alone; both commands must then leave their windows closed.
  Form1->Running = true;
  Form1->Sketchit1Click();
  Form1->Batchprocessing1Click();
  EXPECT_FALSE(Form4->isVisible());
  EXPECT_FALSE(Form2->isVisible());
  Form1->Running = false;
  Form1->Sketchit1Click();
  EXPECT_TRUE(Form4->isVisible());
  Form1->Batchprocessing1Click();
  EXPECT_FALSE(Form4->isVisible());
  EXPECT_TRUE(Form2->isVisible());
  // With the batch window open the drawing-parameters command shows nothing.
  Form1->Sketchit1Click();
  EXPECT_FALSE(Form4->isVisible());
  Form2->hide();
}

}  // namespace
}  // namespace limnara

namespace limnara {
namespace {

TEST(Startup, SilentStartsMinimisedWithoutAMinimumSize) {
  testing::AnswerBoxes();
  ShutDownProgram();
  StartProgram({"-silent"});
  // Read before the idle: the minimum size is already dropped when the windows have been made. A
  // normal start gives 770, as the end of the test shows.
  EXPECT_EQ(Form1->minimumWidth(), 0);
  LetLoopWait();
  EXPECT_TRUE(Form1->isMinimized());
  EXPECT_TRUE(Form1->windowFlags().testFlag(Qt::Tool));
  testing::RestartProgram();
  EXPECT_EQ(Form1->minimumWidth(), 770);
}

}  // namespace
}  // namespace limnara

namespace limnara {
namespace {

TEST(LanguageChoice, LocaleIdentifiersChooseTheirLanguageAndAnUnknownNameAppliesNothing) {
  struct Case {
    int id;
    const char* language;
  };
  // Several identifiers share a language through their low ten bits: 1036 and 5132 both leave 12
  // there, 3082 and 8202 both leave 10. 1060 and 0 give English.
  const Case cases[] = {{1036, "French"}, {5132, "French"}, {2055, "German"}, {3082, "Spanish"}, {8202, "Spanish"},
                        {16385, "Arab"},  {2074, "Serbian"}, {1046, "Portuguese"}, {1042, "Hangul"},
                        {1060, "English"}, {1033, "English"}, {0, "English"}};
  for (const Case& c : cases) EXPECT_EQ(LanguageForLocaleId(c.id), QString::fromLatin1(c.language)) << c.id;
  EXPECT_EQ(LanguageNames().size(), 24);

  testing::EnsureProgramStarted();
  // Emptied first, so that a text found after the unknown name could come from that call alone.
  ClearLanguageMessages();
  Form1->SetLanguageName(QStringLiteral("Elvish"));
  ApplySavedLanguage();
  EXPECT_TRUE(LangMsgStopProcess.isEmpty());
  // Besides checking a known name this fills the messages again for the tests that follow.
  Form1->SetLanguageName(QStringLiteral("English"));
  ApplySavedLanguage();
  EXPECT_EQ(LangMsgStopProcess, QStringLiteral("Do you really wish to stop the process?"));
}

}  // namespace
}  // namespace limnara
