#pragma once
// The batch window: a list of picture files converted one after the other with the effect
// chosen on the first, each result saved in the output folder with "_Limnara" in its name. It
// also carries the program-wide cancel request that every long loop polls.
#include <QDialog>
#include <QListWidget>
#include <functional>

#include "effects/effect_context.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace limnara {

class LanguageTable;

class TTimer;

// The list of input files, which takes picture files dropped on it.
class TFileListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TFileListBox(QWidget* parent = nullptr);
  std::function<void(const QStringList&)> OnFilesDrop;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

class TForm2 : public QDialog, public BatchServices {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);
  ~TForm2() override;
  // Writes the window's texts from a language table: its step of the language pass.
  void ApplyLanguageTable(const LanguageTable& table);
  bool Visible() const override { return isVisible(); }

  QLabel* Label1 = nullptr;
  TFileListBox* ListBox1 = nullptr;
  QPushButton* Button1 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* Button2 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  TTimer* Timer1 = nullptr;
  // Process is converting the list.
  bool Converting = false;

  // Whether a path names a picture the batch reads (.jpg, .jpeg, .png, .bmp, any letter case).
  static bool IsPictureFile(const QString& path);
  // The output's file name for an input path: "_Limnara" before the type of the file's own
  // name; a name without a type keeps none.
  static QString OutputFileName(const QString& path);
  QString OutputPath(const QString& path) const;

  void FilesDrop(const QStringList& paths);
  // Reads a list file by the type its name gives; any other content is refused.
  static Bitmap ReadPicture(const QString& path);
  void OpenImage(const QString& path);

  void Button1Click();
  void Button2Click();
  void Button4Click();
  void Button5Click();
  void Edit1Exit();
  void ListBox1KeyDown(int key);
  void Timer1Timer();
  // Stops a conversion: the run under way ends, and nothing more is written. Cancel, the
  // window's close and the program's end come here.
  void StopConversion();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class FileWorkAhead;
  void ShowOpenedPicture(Bitmap source, FileWorkAhead* files = nullptr);
  // False when the output exists and may not be overwritten; otherwise the writing starts.
  bool SaveImage(const QString& path, FileWorkAhead& files);
  void EmptyOutputFolderFromFirst(const QString& path);
  void EndConversion();
  // Shows the drawing-parameters window modally on the first picture until it is closed
  // ("Draw!" included); false when the conversion was stopped meanwhile.
  bool ChooseEffect();
};

extern TForm2* Form2;

}  // namespace limnara
