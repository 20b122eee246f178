#pragma once
// The batch window. It carries the program-wide cancel request that every long loop polls;
// its controls come with its own issue.
#include <QDialog>

#include "effects/effect_context.h"

namespace limnara {

class TForm2 : public QDialog, public BatchServices {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);
  ~TForm2() override;
  bool Visible() const override { return isVisible(); }
};

extern TForm2* Form2;

}  // namespace limnara
