#include "platform/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <QPointer>

#include "platform/event_loop.h"
#include "platform/window_helpers.h"

namespace limnara {

namespace {
MessageBoxAnswerer messageBoxAnswerer;
FileDialogAnswerer fileDialogAnswerer;
InputBoxAnswerer inputBoxAnswerer;

QMessageBox::Icon QtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons QtButtons(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::Ok: break;
  }
  return QMessageBox::Ok;
}
// The window a box belongs to: the program's modal window, else its active one, else a shown
// window that stays on top (the box comes above it), else the main window. A window faded off
// the screen holds no box above it.
QWidget* BoxOwner() {
  if (QWidget* modal = QApplication::activeModalWidget(); modal && !TakenOffScreen(modal)) return modal;
  QWidget* active = QApplication::activeWindow();
  if (TakenOffScreen(active)) active = nullptr;
  if (active && StaysOnTop(active)) return active;
  // A box kept above a window that stays on top comes above it too.
  QWidget* fallback = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->isMinimized() || TakenOffScreen(w) || w->windowType() == Qt::Popup ||
        w->windowType() == Qt::ToolTip)
      continue;
    if (StaysOnTop(w)) return w;
    if (!fallback && qobject_cast<QMainWindow*>(w)) fallback = w;
  }
  return active ? active : fallback;
}

bool AnyShownStaysOnTop() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !w->isMinimized() && StaysOnTop(w) && w->windowType() != Qt::ToolTip) return true;
  return false;
}
}  // namespace

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) { messageBoxAnswerer = std::move(answerer); }
void SetFileDialogAnswerer(FileDialogAnswerer answerer) { fileDialogAnswerer = std::move(answerer); }

MsgResult MessageBox(const MessageBoxRequest& request) {
  IdleBlocker noIdle;
  if (messageBoxAnswerer) return messageBoxAnswerer(request);
  // Windows that stay on top would hide a top-most box; they step back while it is open.
  TopMostPause pause(request.topMost);
  // On the heap and watched: the owner may be freed while the box waits, and takes the box
  // with it.
  QPointer<QMessageBox> box =
      new QMessageBox(QtIcon(request.icon), request.caption, request.text, QtButtons(request.buttons), BoxOwner());
  // A box that belongs to a window is kept above it; one that only stays on top outranks the
  // program's other stay-on-top windows, which would otherwise hide it and take no click
  // while it waits.
  if (request.topMost || AnyShownStaysOnTop()) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box->setTextFormat(Qt::PlainText);
  // Raised and given the focus once shown, and again once the window manager has placed it.
  for (int ms : {0, 100}) {
    QTimer::singleShot(ms, box, [box] {
      box->raise();
      box->activateWindow();
    });
  }
  const int answer = box->exec();
  delete box.data();
  switch (answer) {
    case QMessageBox::Ok: return MsgResult::Ok;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    default: return request.buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;
  }
}

void ShowMessage(const QString& text) {
  MessageBox({text, QApplication::applicationName(), MsgButtons::Ok, MsgIcon::None, false});
}

void ShowErrorBox(const QString& text) {
  MessageBox({text, QApplication::applicationName(), MsgButtons::Ok, MsgIcon::Error, false});
}

QString QtFileFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList entries;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString trimmed = p.trimmed();
      if (!patterns.contains(trimmed.toLower())) patterns << trimmed.toLower();
      if (!patterns.contains(trimmed.toUpper())) patterns << trimmed.toUpper();
    }
    entries << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.join(QLatin1Char(' ')));
  }
  return entries.join(QStringLiteral(";;"));
}

FileDialogAnswer FileDialog(QWidget* parent, const FileDialogRequest& request) {
  IdleBlocker noIdle;
  if (fileDialogAnswerer) return fileDialogAnswerer(request);
  QFileDialog dialog(parent, request.title, request.folder);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save       ? QFileDialog::AnyFile
                     : request.directory ? QFileDialog::Directory
                     : request.multiple  ? QFileDialog::ExistingFiles
                                         : QFileDialog::ExistingFile);
  if (request.directory) dialog.setOption(QFileDialog::ShowDirsOnly, true);
  // The overwrite question belongs to the windows, which ask it in their own words.
  if (request.save) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  const QStringList filters = QtFileFilter(request.filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = request.filterIndex - 1;
    if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
  }
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  FileDialogAnswer answer;
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return answer;
  answer.accepted = true;
  answer.fileNames = dialog.selectedFiles();
  answer.fileName = answer.fileNames.first();
  answer.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  if (answer.filterIndex < 1) answer.filterIndex = 1;
  return answer;
}

void SetInputBoxAnswerer(InputBoxAnswerer answerer) { inputBoxAnswerer = std::move(answerer); }

InputBoxAnswer InputBox(QWidget* parent, const InputBoxRequest& request) {
  IdleBlocker noIdle;
  if (inputBoxAnswerer) return inputBoxAnswerer(request);
  bool ok = false;
  const QString text = QInputDialog::getText(parent, request.title, request.prompt, QLineEdit::Normal, request.text, &ok);
  return InputBoxAnswer{ok, ok ? text : request.text};
}

}  // namespace limnara
