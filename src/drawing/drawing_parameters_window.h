#pragma once
// The drawing-parameters window. For now it holds the state other windows and the effect
// routines read and set, as plain members; its controls come with its own issue.
#include <QDialog>
#include <array>
#include <string>

#include "effects/effect_context.h"
#include "platform/timer.h"

namespace limnara {

class TForm4 : public QDialog, public ParamsWindowServices {
  Q_OBJECT
 public:
  explicit TForm4(QWidget* parent = nullptr);

  bool Visible() const override { return isVisible(); }
  void Show() override;
  int Position(TrackBar bar) const override { return positions[static_cast<int>(bar)]; }
  void SetPosition(TrackBar bar, int position) override;
  std::string Label6Caption() const override;
  std::string Label7Caption() const override;
  bool CheckBox2() const override { return softenEdges; }
  bool CheckBox3() const override { return texture; }
  bool CheckBox5() const override { return customBrush; }
  bool CheckBox6() const override { return x2Strokes; }
  bool CheckBox8() const override { return x2Painting10; }
  int ComboBox2() const override { return textureStrength; }
  Bitmap& Image2() override { return preview; }

  std::array<int, 6> positions{};  // by slider number 1..5
  bool softenEdges = false, texture = false, customBrush = false, x2Strokes = false, x2Painting10 = false;
  int textureStrength = 0;
  bool CheckBox1 = false;  // add a frame
  std::string label6, label7;
  Bitmap preview;
  // Only the thumbnail shows (the window's minimised form).
  bool Panel1Visible = false;
  bool KeepMinimized = false;
  int TextureNumber = 0;
  int TextureStrength = 0;
  // The preview timer, which other windows arm by setting its interval.
  TTimer* Timer1 = nullptr;
};

extern TForm4* Form4;

}  // namespace limnara
