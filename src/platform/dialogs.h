#pragma once
// Message boxes and file dialogs, one helper each, used by every window. While one is open the
// idle handler does not run (see event_loop.h). Tests install an answerer in place of the
// real boxes and dialogs, and read what would have been shown.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace limnara {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Information, Question, Warning, Error };
enum class MsgResult { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
  QString text;
  QString caption;
  MsgButtons buttons = MsgButtons::Ok;
  MsgIcon icon = MsgIcon::None;
  bool topMost = false;  // above every window, brought to the front
};

MsgResult MessageBox(const MessageBoxRequest& request);
// A plain box with the application's title and an OK button.
void ShowMessage(const QString& text);
// The toolkit's error box for an error that ended a command.
void ShowErrorBox(const QString& text);

using MessageBoxAnswerer = std::function<MsgResult(const MessageBoxRequest&)>;
// Replaces the real boxes (an empty answerer brings them back).
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

// "description|pattern|description|pattern" (patterns separated by ";") in Qt's form, each
// pattern in lower and upper case, since file names on this system keep their case.
QString QtFileFilter(const QString& filter);

struct FileDialogRequest {
  bool save = false;
  QString title;
  QString folder;
  QString fileName;
  QString filter;    // in the "description|pattern" form
  int filterIndex = 1;  // 1-based, as the windows count it
  bool multiple = false;   // several files may be chosen (open only)
  bool directory = false;  // a folder is chosen instead of a file
};
struct FileDialogAnswer {
  bool accepted = false;
  QString fileName;
  int filterIndex = 1;
  // Every chosen file when several may be chosen (fileName is the first).
  QStringList fileNames{};
};
FileDialogAnswer FileDialog(QWidget* parent, const FileDialogRequest& request);

using FileDialogAnswerer = std::function<FileDialogAnswer(const FileDialogRequest&)>;
void SetFileDialogAnswerer(FileDialogAnswerer answerer);

// A one-line question with a prefilled answer.
struct InputBoxRequest {
  QString title;
  QString prompt;
  QString text;
};
struct InputBoxAnswer {
  bool accepted = false;
  QString text;
};
InputBoxAnswer InputBox(QWidget* parent, const InputBoxRequest& request);

using InputBoxAnswerer = std::function<InputBoxAnswer(const InputBoxRequest&)>;
void SetInputBoxAnswerer(InputBoxAnswerer answerer);

}  // namespace limnara
