#pragma once
// The data window that is never shown: it carries the pictures the effects draw with, which
// the program's own generator drew at build time.
#include <QDialog>
#include <array>

#include "effects/effect_context.h"

namespace limnara {

class TRepository : public QDialog, public RepositoryServices {
  Q_OBJECT
 public:
  explicit TRepository(QWidget* parent = nullptr);
  ~TRepository() override;
  Bitmap& Picture(RepositoryPicture which) override { return pictures_[static_cast<int>(which)]; }
  // Whether every picture was found; stand-ins of the right size replace missing ones.
  bool AllPicturesFound() const { return allFound_; }

 private:
  std::array<Bitmap, static_cast<int>(RepositoryPicture::Count)> pictures_;
  bool allFound_ = true;
};

extern TRepository* Repository;

}  // namespace limnara
