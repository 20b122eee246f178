// The drawing-parameters window's menu over the parameter files (load, save, reset) and the
// command line's preset list; the files' text itself is parameter_files.cpp's.
#include <QFile>
#include <QFileInfo>
#include <string_view>

#include "drawing/drawing_parameters_window.h"
#include "drawing/parameter_files.h"
#include "drawing/runs/effect_table.h"
#include "platform/dialogs.h"
#include "platform/file_saving.h"

namespace limnara {

namespace {

// Fills error only when the file cannot be opened and never clears it, so the caller passes in an
// empty string. Empty bytes with an empty error therefore mean that the file opened, and
// LoadParameterFile relies on that to tell the two cases apart.
QByteArray ReadAtMost(const QString& fileName, qint64 cap, QString* error) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = file.errorString();
    return {};
  }
  return file.read(cap);
}

}  // namespace

void TForm4::Saveparameters1Click() {
  FileDialogRequest request;
  request.save = true;
  request.fileName = QString::fromLatin1(kParameterFileName);
  request.filter = ParameterFileFilter;
  const FileDialogAnswer answer = FileDialog(this, request);
  // The keys go back to the go button, not to whatever control held them before the dialog.
  Go_Button->setFocus();
  if (!answer.accepted) return;
  // The extension is added after the dialog has closed, so the file written can differ from the
  // name picked: "mine" is written as "mine.lnp".
  SaveParameterFile(QString::fromStdString(WithParameterFileExtension(answer.fileName.toStdString())));
}

// A std::exception from the write ends here as an error box and a false result, so callers need no
// handler for it.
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
  // A file longer than the cap is cut, not refused: the parser simply gets its first 1048576
  // bytes.
  const QByteArray bytes = ReadAtMost(fileName, kMaxParameterFileBytes, &error);
  if (!error.isEmpty()) {
    ShowErrorBox(QStringLiteral("%1: %2").arg(fileName, error));
    return;
  }
  // The parser writes straight into ParamValues. When it stops at a bad line, the values before
  // that line are already replaced, and nothing here puts the old ones back.
  const ParameterFileResult result =
      ReadParameterFileText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), ParamValues);
  int row = result.row;
  bool rowUsable = false;
  if (result.rowRead) {
    // A merge row that is blocked now is swapped for kLastRow, which must still pass the checks
    // below. Only the local copy changes, so a message about the row names the number the file
    // gave.
    if (row == MergeRow() && MergeRowBlocked()) row = kLastRow;
    // The range test comes first, so that IsHeading is asked only about rows the list has.
    rowUsable = row >= 0 && row < ListBox1->Count() && !IsHeading(row);
    if (rowUsable) ListBox1->SetItemIndex(row);
  }
  // The sliders show what the tables now hold, also after a file that stopped early.
  Edit1Change();
  if (rowUsable) SelectRowText(ListBox1->ItemIndex());
  // When no row was read, true is passed, so that the untouched default row 0 is not reported as a
  // wrong choice.
  const std::string problem = DescribeParameterFileProblem(result, rowUsable || !result.rowRead);
  if (result.conversionFailed)
    ShowErrorBox(QString::fromStdString(problem));
  else if (!problem.empty())
    ShowMessage(QString::fromStdString(problem));
}

void TForm4::Resetparameters1Click() {
  for (int effect = 0; effect < kEffectCount; ++effect)
    for (int slot = 0; slot < 5; ++slot) ParamValues[effect][slot] = ParamDefaults[effect][slot];
  Edit1Change();
}

// False means only that the file was not found. A file that cannot be opened or that breaks off
// still returns true, with a message, after its complete groups have been applied.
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
    // A group's position decides its target: the third group (n = 2) renames list row 2 and sets
    // slots 0 to 3 of effect 2. Slot 4 has no line in a group and keeps its value.
    ListBox1->Items[static_cast<int>(n)] = QString::fromStdString(group.rowText);
    for (int slot = 0; slot < 4; ++slot) ParamValues[n][slot] = group.values[slot];
  }
  ListBox1->update();
  if (!error.isEmpty())
    ShowMessage(QStringLiteral("%1: %2").arg(fileName, error));
  else if (!result.problem.empty())
    ShowMessage(QStringLiteral("%1: %2").arg(QFileInfo(fileName).fileName(), QString::fromStdString(result.problem)));
  FormActivate();
  return true;
}

}  // namespace limnara
