// The brush pictures the user loads from files: the transparent brush of Paintings 4 and 10, and
// the custom brush of Paintings 7 and 8, with the buttons that put the standard ones back.
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <string>

#include "drawing/dialog_folders.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/program_windows.h"
#include "effects/effect_runtime.h"
#include "imageio/picture_files.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"

namespace limnara {

namespace {

// Turns a picture file the user picks into a brush that the painting effects read from
// ProgramContext(). The click handlers run the dialog, pass the file to ReadBrushPicture and move
// the result into a repository picture, so a failed read leaves the old brush in place. Two flags,
// Painting4CustomBrush and the hidden CheckBox5_, record that a loaded brush is in use. SetDelay
// then sets the timer that restarts the preview.
constexpr const char* kPictureFilter = "Image files (*.bmp, *.jpg, *.jpeg, *.png)|*.BMP;*.JPG;*.JPEG;*.PNG";
constexpr const char* kTransparentPngFilter = "Transparent .png files (*.png)|*.PNG";
// A brush is a small picture; a larger file would only slow every stroke down.
constexpr int kMaxBrushSide = 2048;

// Reads a brush picture the user chose; throws PictureError with a sentence for the user.
Bitmap ReadBrushPicture(const QString& fileName, bool composeOnWhite) {
  const std::filesystem::path path(fileName.toStdString());
  Bitmap picture = composeOnWhite ? ReadPicture24(path) : ReadPicture(path);
  // Each side is tested on its own: 2048 x 2048 passes, 2049 x 10 is refused.
  if (picture.Width() > kMaxBrushSide || picture.Height() > kMaxBrushSide)
    throw PictureError("This brush picture is " + std::to_string(picture.Width()) + " x " +
                       std::to_string(picture.Height()) + " pixels; a brush may be at most " +
                       std::to_string(kMaxBrushSide) + " pixels wide and high.");
  return picture;
}

void ShowPictureError(const QString& fileName, const std::exception& e) {
  // The two-argument arg() fills both places at once, so a file name that contains %2 is not
  // filled in again.
  ShowErrorBox(QStringLiteral("%1\n%2").arg(QFileInfo(fileName).fileName(), QString::fromStdString(e.what())));
}

}  // namespace

// Enter and Go_Button come here too, so this can run while Button6 is hidden.
void TForm4::Button6Click() {
  FileDialogRequest request;
  request.filter = QString::fromLatin1(kTransparentPngFilter);
  if (const DialogFolders* folders = MainFolders(); folders && QDir(folders->OpenDir()).exists())
    request.folder = folders->OpenDir();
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
  // Set last, because Edit1Change may have set a shorter delay; a cancelled dialog also ends here.
  SetDelay(1000);
}

void TForm4::Button7Click() {
  Painting4CustomBrush = false;
  if (Effect() == TEffectKind::Painting4) Edit1Change();
  // The standard picture is copied, not moved, so it can be put back again later.
  ProgramContext().Picture(RepositoryPicture::PaintBrush3D) =
      Bitmap(ProgramContext().Picture(RepositoryPicture::StandardPaintBrush3D));
  SetDelay(1000);
}

void TForm4::spSkinButton1Click() {
  hide();
  FileDialogRequest request;
  if (const DialogFolders* folders = MainFolders();
      folders && !folders->BrushDir().isEmpty() && QDir(folders->BrushDir()).exists())
    request.folder = folders->BrushDir();
  RequestCancel();
  ProcessMessages();
  request.filter = QString::fromLatin1(kPictureFilter);
  const FileDialogAnswer answer = FileDialog(this, request);
  if (answer.accepted) {
    try {
      const Bitmap picture = ReadBrushPicture(answer.fileName, true);
      const int w = picture.Width(), h = picture.Height();
      // About the diagonal of a square of the longer side: 100 x 60 gives side 142, and the
      // picture is drawn at (21, 41) on white.
      const int side = std::max(w, h) * 142 / 100;
      Bitmap brush(side, side);
      brush.Fill(clWhite);
      brush.canvas().Draw((side - w) / 2, (side - h) / 2, picture);
      ProgramContext().Picture(RepositoryPicture::CustomBrush) = std::move(brush);
      CheckBox5_->setChecked(true);
      SetDelay(500);
      // The folder is remembered only after the brush was read and stored.
      if (DialogFolders* folders = MainFolders()) folders->SetBrushDir(QFileInfo(answer.fileName).absolutePath());
    } catch (const std::exception& e) {
      ShowPictureError(answer.fileName, e);
    }
  }
  show();
}

void TForm4::spSkinButton2Click() {
  RequestCancel();
  ProcessMessages();
  // Clearing the flag is enough; the loaded picture stays in the repository.
  if (CheckBox5_->isChecked()) {
    CheckBox5_->setChecked(false);
    SetDelay(500);
  }
}

}  // namespace limnara
