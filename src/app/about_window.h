#pragma once
// The About window, shown modally: a banner turning on a drum, the web-site link and the
// notice link. The banner advances one frame per tick of its own timer; a first request to
// close stops it, and the window goes 300 ms later.
#include <QDialog>
#include <QImage>
#include <array>

class QLabel;
class QTimer;

namespace limnara {

class LanguageTable;

// The drum's column offsets, from 112 down to -112 in steps of half a degree.
const std::array<int, 361>& BannerOffsets();
// Draws the frame that begins at the banner's column c into target (235 × 110, 24-bit),
// darker towards the drum's edges.
void DrawBannerFrame(const QImage& banner, int c, QImage* target);

class TForm3 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);
  // Writes the window's texts from a language table: its step of the language pass.
  void ApplyLanguageTable(const LanguageTable& table);

  bool StopRequested = false;
  QImage AboutBanner;  // 1225 × 110
  QWidget* Panel1 = nullptr;
  QLabel* Image2 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QTimer* Timer1 = nullptr;

  bool BannerRunning() const;
  int BannerColumn() const { return column_; }
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormActivate();
  void Timer1Timer();
  void BannerTick();
  void Label1Click();
  void Label3Click();
  // A close request: the first, while the banner turns, stops it; true when the window may
  // go at once.
  bool CloseRequested();

  QTimer* bannerTimer_ = nullptr;
  QImage frame_;
  int column_ = 0;
};

extern TForm3* Form3;

}  // namespace limnara
