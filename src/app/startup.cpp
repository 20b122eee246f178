/*
 * Takes the program from launch to exit. RunLimnara prepares the display, builds the application
 * object, calls StartProgram, runs the message loop and finally calls ShutDownProgram.
 * StartProgram shows the splash, creates the windows from one static table and fades the splash
 * out; the same table gives WindowOrder its names and is walked backwards to free the windows. Its
 * entries point at the windows' global pointers, and a window whose creation throws is reported
 * and left null, so code that uses such a global has to test it first.
 */
#include "app/startup.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "app/about_window.h"
#include "app/credits_window.h"
#include "app/donation_window.h"
#include "app/full_screen_view.h"
#include "app/main_window.h"
#include "app/splash_form.h"
#include "platform/visual_styles.h"
#include "drawing/add_text_window.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/effect_sample_popup.h"
#include "drawing/frames_window.h"
#include "drawing/retouch_brush_window.h"
#include "drawing/source_modifications_window.h"
#include "effects/program_pictures.h"
#include "platform/bitmap_image.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/display_platform.h"
#include "platform/event_loop.h"
#include "platform/language_messages.h"
#include "platform/window_helpers.h"
#include "tools/batch_window.h"
#include "tools/print_preview_window.h"
#include "tools/repository.h"
#include "tools/resize_window.h"
#include "tools/script_window.h"
#include "tools/wait_window.h"

namespace limnara {

namespace {

std::function<void(const QString&)> creationProbe;
std::function<void()> terminateHandler;
// Names of the windows whose creation succeeded since the last start; emptied by StartProgram and
// ShutDownProgram.
QStringList created;

// Ties a window's name to the function that builds it and to the address of its global pointer,
// through which a failed or freed window is set to null.
struct WindowEntry {
  const char* name;
  std::function<QWidget*()> create;
  QWidget** instance;
};

template <typename T>
WindowEntry Entry(const char* name, T*& global) {
  // The lambda holds a reference to the global, not its present value. If the constructor throws,
  // the assignment does not happen.
  return {name, [&global]() -> QWidget* {
            global = new T();
            return global;
          },
          reinterpret_cast<QWidget**>(&global)};
}

// The order of this table is the order of creation, and kSplashSteps refers to its names, so a
// renamed entry needs the same change there.
std::vector<WindowEntry>& Windows() {
  static std::vector<WindowEntry> windows = {
      Entry("Form1", Form1),   Entry("Form12", Form12), Entry("Form13", Form13), Entry("Form10", Form10),
      Entry("Form11", Form11), Entry("Form9", Form9),   Entry("Form8", Form8),   Entry("Form2", Form2),
      Entry("Form3", Form3),   Entry("Form4", Form4),   Entry("Form5", Form5),   Entry("Form6", Form6),
      Entry("Form7", Form7),   Entry("Repository", Repository), Entry("Form14", Form14),
      Entry("Form15", Form15), Entry("Form16", Form16)};
  return windows;
}

// The splash label after each window: its text, and whether it is repainted at once.
struct SplashStep {
  const char* after;
  const char* percent;
  bool repaint;
};
// Steps are found by window name. Form1 and Form12 have none, so the label stays at 0 % until
// Form13 is done; the windows after Form7 leave it at 100 %. A null percent repaints the label
// with its text unchanged.
constexpr SplashStep kSplashSteps[] = {{"Form13", "10 %", true}, {"Form10", "20 %", true}, {"Form11", "30 %", true},
                                       {"Form9", "40 %", false}, {"Form8", "50 %", true},  {"Form2", "60 %", true},
                                       {"Form3", "70 %", true},  {"Form4", "80 %", true},  {"Form5", "90 %", true},
                                       {"Form6", "100 %", true}, {"Form7", nullptr, true}};

void ReportCreationError(const QString& name, const QString& className, const QString& message) {
  ShowMessage(QStringLiteral("Error creating ") + name);
  ShowMessage(QStringLiteral("Exception class name = ") + className);
  ShowMessage(QStringLiteral("Exception message = ") + message);
}

// Handles each window on its own: an exception from the probe or the constructor ends in a report,
// and the loop goes on with the next entry. The splash step follows either way, so the percentage
// counts windows tried, not windows made.
void CreateWindows() {
  for (WindowEntry& entry : Windows()) {
    const QString name = QString::fromLatin1(entry.name);
    try {
      if (creationProbe) creationProbe(name);
      entry.create();
      // Reached when create returned normally, so a failed window does not get into the list.
      created << name;
    } catch (const std::exception& e) {
      *entry.instance = nullptr;
      ReportCreationError(name, QString::fromStdString(ExceptionClassName(e)), QString::fromStdString(e.what()));
    } catch (...) {
      *entry.instance = nullptr;
      ReportCreationError(name, QStringLiteral("unknown"), QString());
    }
    if (!SplashForm) continue;
    for (const SplashStep& step : kSplashSteps) {
      if (name != QLatin1String(step.after)) continue;
      if (step.percent)
        SplashForm->SetPercent(QString::fromLatin1(step.percent), step.repaint);
      else
        SplashForm->Label2->repaint();
    }
  }
}

// Needs a live SplashForm. The level passed falls from 250 to 100 in steps of 10, then from 100 to
// 10, and the pauses shrink with it, from Sleep(40) to Sleep(11).
void FadeOutSplash() {
  Sleep(200);
  for (int i = 25; i >= 10; --i) {
    SetOpacity(SplashForm, 10 * i);
    ProcessMessages();
    Sleep(i + 15);
  }
  ProcessMessages();
  for (int i = 10; i >= 1; --i) {
    SetOpacity(SplashForm, 10 * i);
    ProcessMessages();
    Sleep(i + 15);
  }
}

// Without its pictures the program still works, with flat stand-ins; the user is told once,
// on the terminal for those who started it from one and in a box for those who did not.
void ReportMissingPictures() {
  const std::string message = MissingProgramPicturesMessage();
  // An empty message means there is nothing to report.
  if (message.empty()) return;
  std::fprintf(stderr, "%s\n", message.c_str());
  MessageBox({QString::fromStdString(message), QStringLiteral("Limnara"), MsgButtons::Ok, MsgIcon::Warning});
}

}  // namespace

// Files that are not there are skipped, so the icon may hold fewer sizes, or be null if none is
// found. The error_code form of is_regular_file keeps a file system error from throwing.
QIcon ProgramWindowIcon() {
  QIcon icon;
  const std::filesystem::path folder = ProgramPicturesFolder();
  for (const ProgramPictureInfo& info : pictures::kIcons) {
    const std::filesystem::path file = folder / info.fileName;
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec))
      icon.addFile(QString::fromStdString(file.string()), QSize(info.width, info.height));
  }
  return icon;
}

// Taken from the table once, so it names windows that failed or are not created yet as well;
// CreatedWindows gives the successes.
const QStringList& WindowOrder() {
  static const QStringList order = [] {
    QStringList names;
    for (const WindowEntry& entry : Windows()) names << QString::fromLatin1(entry.name);
    return names;
  }();
  return order;
}

const QStringList& CreatedWindows() { return created; }

void SetWindowCreationProbe(std::function<void(const QString&)> probe) { creationProbe = std::move(probe); }

void StartProgram(const QStringList& parameters) {
  created.clear();
  ClearLanguageMessages();
  QApplication::setApplicationName(QStringLiteral("Limnara"));
  // Comes before the splash, which stays on top of other windows, is created.
  ReportMissingPictures();
  QApplication::setWindowIcon(ProgramWindowIcon());
  QGuiApplication::setDesktopFileName(DesktopEntryId());
  ApplyVisualStyle(VisualStyle::Charcoal);
  InstallCanvasTextRenderer();
  // Chosen before the windows are built, so theme icons they ask for are looked up in Adwaita when
  // the desktop names no theme of its own.
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
    QIcon::setThemeName(QStringLiteral("Adwaita"));
  try {
    SplashForm = new TSplashForm();
    SplashForm->show();
    ProcessMessages();
    SplashForm->SetPercent(QStringLiteral("0 %"), true);
    // Stored before CreateWindows, because Form1 is the first window it builds.
    TForm1::PendingParameters() = parameters;
    CreateWindows();
    FadeOutSplash();
    SplashForm->hide();
    ProcessMessages();
    ProcessMessages();
    if (Form1) Form1->AcceptShellDrops();
  } catch (...) {
    // Failures of single windows are handled in CreateWindows; whatever else is thrown removes the
    // splash here and goes on to the caller.
    delete SplashForm;
    SplashForm = nullptr;
    throw;
  }
  delete SplashForm;
  // Cleared so that later tests of SplashForm do not see a freed window.
  SplashForm = nullptr;
  if (Form7) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) Form7->setGeometry(screen->geometry());
    MakeWindowAhead(Form7);
  }
  ProgramContext();
  // The same level at which the splash's fade ended.
  if (Form1) SetOpacity(Form1, 10);
}

// Deleting a null pointer does nothing, so windows that failed need no test, and with the pointers
// reset a second call finds nothing to free.
void ShutDownProgram() {
  std::vector<WindowEntry>& windows = Windows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    delete *it->instance;
    *it->instance = nullptr;
  }
  created.clear();
  SetIdleHandler(nullptr);
}

void TerminateApplication() {
  if (terminateHandler)
    terminateHandler();
  else
    QCoreApplication::exit(0);
}

void SetTerminateHandler(std::function<void()> handler) { terminateHandler = std::move(handler); }

// Returns 1 without building the application if the display cannot be prepared, otherwise the
// message loop's exit code.
int RunLimnara(int argc, char** argv) {
  if (!PrepareDisplayPlatform()) return 1;
  BeginOpeningDisplay();
  TApplication app(argc, argv);
  EndOpeningDisplay();
  QStringList parameters = QCoreApplication::arguments();
  // The first argument is the program itself; removeFirst must not be called on an empty list.
  if (!parameters.isEmpty()) parameters.removeFirst();
  // The main window appears at the first idle, not when the loop starts.
  QApplication::setQuitOnLastWindowClosed(false);
  StartProgram(parameters);
  const int code = app.exec();
  ShutDownProgram();
  return code;
}

}  // namespace limnara
