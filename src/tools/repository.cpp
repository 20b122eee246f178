/*
 * Gathers the pictures the effects draw with into one array indexed by RepositoryPicture. The
 * constructor loads them one after another, noting whether each was found, and then registers the
 * object as the effects' picture source; the destructor withdraws that registration.
 */
#include "tools/repository.h"

#include "drawing/program_windows.h"
#include "effects/program_pictures.h"

namespace limnara {

TRepository* Repository = nullptr;

TRepository::TRepository(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Repository"));
  using R = RepositoryPicture;
  const auto load = [this](R which, const ProgramPictureInfo& info) {
    // One miss leaves allFound_ false for good, whatever loads after it.
    bool found = false;
    pictures_[static_cast<int>(which)] = LoadProgramPictureOrStandIn(info, found);
    allFound_ = allFound_ && found;
  };
  load(R::Form4ImageList1, pictures::PaperTiles);
  load(R::Form1ImageList1, pictures::HatchTiles);
  load(R::Form1ImageList2, pictures::BrushCells);
  load(R::PencilStroke, pictures::PencilStroke);
  load(R::PencilStroke2, pictures::PencilStroke2);
  load(R::RepositoryPencilImageList, pictures::PencilShadings);
  load(R::Image1, pictures::OldPaper);
  load(R::PaintBrushSim, pictures::PaintBrushSim);
  load(R::PaintBrushSim2, pictures::PaintBrushSim2);
  load(R::PaintBrushSim3, pictures::PaintBrushSim3);
  load(R::Painting4Brush, pictures::Painting4Brush);
  load(R::Painting4Brush1, pictures::Painting4Brush1);
  load(R::Painting4Brush2, pictures::Painting4Brush2);
  load(R::Painting4Brush3, pictures::Painting4Brush3);
  load(R::PaintBrush3D, pictures::PaintBrush3D);
  // Has to follow the PaintBrush3D load, since an earlier copy would take a bitmap that is still
  // empty.
  Picture(R::StandardPaintBrush3D) = Picture(R::PaintBrush3D);
  // The user's brush starts as a plain 64 x 64 white square until one is loaded.
  Picture(R::CustomBrush) = Bitmap(64, 64);
  // Comes last so that the slots are filled before the object is made known.
  RegisterRepository(this);
}

TRepository::~TRepository() { ForgetRepository(this); }

}  // namespace limnara
