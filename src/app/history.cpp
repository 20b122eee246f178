// Undo and redo: one sequence of steps in which changes of the source and of the result are
// mixed. Each step keeps its picture as a JPEG in memory, so that hundreds of full-size steps
// fit; a restored picture is therefore the decoded JPEG, not the exact picture recorded.
#include <QLabel>
#include <cstdint>
#include <unistd.h>

#include "app/main_window.h"
#include "drawing/picture_commands_support.h"
#include "drawing/drawing_parameters_window.h"
#include "effects/tone.h"
#include "imageio/picture_files.h"
#include "tools/batch_window.h"

namespace limnara {

namespace {

constexpr int kHistoryLimit = 510;

// A quarter of the machine's memory: the history is what grows over a session, and the other
// three quarters stay for the runs (a few copies of the picture), the other programs and the
// system. On 8 GB this keeps all 510 steps of a 2-megapixel photo and some 300 of a
// 12-megapixel one.
std::int64_t QuarterOfTheMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return std::int64_t{1} << 30;
  return static_cast<std::int64_t>(pages) * pageSize / 4;
}

// The average colour reads and writes only the main window's part of a context; the other
// windows are stood in for, so that it also works while the main window is being built.
class NoParamsWindow : public ParamsWindowServices {
 public:
  bool Visible() const override { return false; }
  void Show() override {}
  int Position(TrackBar) const override { return 0; }
  void SetPosition(TrackBar, int) override {}
  std::string Label6Caption() const override { return {}; }
  std::string Label7Caption() const override { return {}; }
  bool CheckBox2() const override { return false; }
  bool CheckBox3() const override { return false; }
  bool CheckBox5() const override { return false; }
  bool CheckBox6() const override { return false; }
  bool CheckBox8() const override { return false; }
  int ComboBox2() const override { return 0; }
  Bitmap& Image2() override { return preview_; }

 private:
  Bitmap preview_;
};

class NoRepository : public RepositoryServices {
 public:
  Bitmap& Picture(RepositoryPicture) override { return none_; }

 private:
  Bitmap none_;
};

class NoApplication : public ApplicationServices {
 public:
  void ProcessMessages() override {}
  void ShowMessage(const std::string&) override {}
};

void AverageColourOf(MainWindowServices& form1, const Bitmap& source) {
  static NoParamsWindow params;
  static BatchServices batch;
  static NoRepository repository;
  static NoApplication application;
  EffectContext ctx{form1, params, batch, repository, application};
  ComputeAverageColor(ctx, source);
}

Bitmap DecodeSnapshot(const HistorySnapshot& snapshot) {
  const std::vector<std::uint8_t>& bytes = snapshot.Bytes();
  return DecodeJpeg(bytes.data(), bytes.size());
}

}  // namespace

TForm1::Limits TForm1::limits_{.HistoryMemoryLimit = QuarterOfTheMemory()};

std::int64_t TForm1::HistoryHeldBytes() const {
  std::int64_t held = 0;
  for (const auto* stack : {&sourceHistory_, &resultHistory_})
    for (const HistorySnapshot& snapshot : *stack) held += static_cast<std::int64_t>(snapshot.HeldBytes());
  return held;
}

void TForm1::SetUndoAvailable(bool available) {
  icon_[5]->setVisible(available);
  icon5off_->setVisible(!available);
  Annuler1_->setEnabled(available);
}

void TForm1::SetRedoAvailable(bool available) {
  icon_[6]->setVisible(available);
  icon6off_->setVisible(!available);
  Rtablir1->setEnabled(available);
}

void TForm1::ForgetHistory() {
  historyKinds_.fill(0);
  historyCount_ = 0;
  sourceTop_ = resultTop_ = -1;
  sourceHistory_.clear();
  resultHistory_.clear();
  sourceNameHistory_.clear();
  resultLabelHistory_.clear();
}

void TForm1::SaveToHistory(int kind) {
  if (kind != 1 && kind != 2) return;
  const bool source = kind == 1;
  // Everything that can fail comes before the counters move: a snapshot that cannot be
  // taken leaves the history as it was.
  HistorySnapshot snapshot = HistorySnapshot::Of(source ? Image1_.Picture : Image2_.Picture);
  const QString label = source ? ImageName() : ((!Form4 || NewImageLoaded()) ? QString() : ParamsEffectName());
  auto& stack = source ? sourceHistory_ : resultHistory_;
  QStringList& labels = source ? sourceNameHistory_ : resultLabelHistory_;
  int& top = source ? sourceTop_ : resultTop_;
  stack.reserve(static_cast<std::size_t>(top) + 2);
  labels.reserve(top + 2);

  if (historyCount_ >= kHistoryLimit) CleanHistory();
  ++historyCount_;
  ++top;
  historyKinds_[historyCount_] = kind;
  stack.resize(static_cast<std::size_t>(top));
  stack.push_back(std::move(snapshot));
  while (labels.size() > top) labels.removeLast();
  labels.append(label);
  // The new step ends the redo chain of both kinds.
  for (std::size_t i = static_cast<std::size_t>(historyCount_) + 1; i < historyKinds_.size(); ++i) historyKinds_[i] = 0;
  if (sourceHistory_.size() > static_cast<std::size_t>(sourceTop_ + 1)) sourceHistory_.resize(sourceTop_ + 1);
  while (sourceNameHistory_.size() > sourceTop_ + 1) sourceNameHistory_.removeLast();
  if (resultHistory_.size() > static_cast<std::size_t>(resultTop_ + 1)) resultHistory_.resize(resultTop_ + 1);
  while (resultLabelHistory_.size() > resultTop_ + 1) resultLabelHistory_.removeLast();
  // Past the memory the history may take, the oldest steps go as they go at the step
  // limit; the new step itself always stays.
  bool trimmed = false;
  if (HistoryHeldBytes() > limits_.HistoryMemoryLimit) {
    // A step still being encoded counts by its copy of the picture until then: its JPEG is
    // waited for rather than a step too many dropped for good.
    for (const auto* stack : {&sourceHistory_, &resultHistory_})
      for (const HistorySnapshot& snapshot : *stack) snapshot.Wait();
    while (historyCount_ > 1 && HistoryHeldBytes() > limits_.HistoryMemoryLimit) {
      CleanHistory();
      trimmed = true;
    }
  }
  SetRedoAvailable(false);
  if (historyCount_ >= 3) SetUndoAvailable(true);
  else if (trimmed) SetUndoAvailable(false);
  if (source) AverageColourOf(*this, Image1_.Picture);
}

void TForm1::CleanHistory() {
  if (historyCount_ < 1) return;
  const int kind = historyKinds_[1];
  auto& stack = kind == 1 ? sourceHistory_ : resultHistory_;
  QStringList& labels = kind == 1 ? sourceNameHistory_ : resultLabelHistory_;
  int& top = kind == 1 ? sourceTop_ : resultTop_;
  if ((kind == 1 || kind == 2) && !stack.empty()) {
    stack.erase(stack.begin());
    if (!labels.isEmpty()) labels.removeFirst();
    --top;
  }
  for (int i = 1; i < historyCount_; ++i) historyKinds_[i] = historyKinds_[i + 1];
  historyKinds_[historyCount_] = 0;
  --historyCount_;
}

void TForm1::RefreshSizesFromPictures() {
  Image1_.FitToPicture();
  Image2_.FitToPicture();
  SetSourceSize(Image1_.Width, Image1_.Height);
  WriteStatusLine(ImageName());
  ResultWidth = Image2_.Width;
  ResultHeight = Image2_.Height;
  TrackBar3_->SetPosition(100);
  Image1_.Stretch = Image2_.Stretch = true;
}

// A snapshot taken back by undo or redo becomes the source or the result again, with its name.
void TForm1::PutBackSnapshot(bool source, Bitmap picture, const QString& label) {
  if (source) {
    Image1_.Picture = std::move(picture);
    SetImageName(label);
    AverageColourOf(*this, Image1_.Picture);
  } else {
    Image2_.Picture = std::move(picture);
    effectLabel_ = label;
    Label4_->setText(label + QStringLiteral("   "));
  }
}

void TForm1::undo() {
  const int zoom = TrackBar3_->Position();
  if (Form2) Form2->CancelRequested = true;
  if (historyCount_ < 1 || historyCount_ + 1 >= static_cast<int>(historyKinds_.size())) return;
  const int kind = historyKinds_[historyCount_];
  if (kind == 1 || kind == 2) {
    const bool source = kind == 1;
    const auto& stack = source ? sourceHistory_ : resultHistory_;
    const QStringList& labels = source ? sourceNameHistory_ : resultLabelHistory_;
    const int top = source ? sourceTop_ : resultTop_;
    // At the stack's first snapshot the step stays and only that picture comes back.
    const int target = top > 0 ? top - 1 : top;
    if (target < 0 || target >= static_cast<int>(stack.size())) return;
    Bitmap picture = DecodeSnapshot(stack[static_cast<std::size_t>(target)]);
    const QString label = target < labels.size() ? labels[target] : QString();
    if (top > 0) {
      --historyCount_;
      (source ? sourceTop_ : resultTop_) = target;
    }
    PutBackSnapshot(source, std::move(picture), label);
  }
  RefreshSizesFromPictures();
  if (historyCount_ <= 2) SetUndoAvailable(false);
  if (historyKinds_[historyCount_ + 1] != 0) SetRedoAvailable(true);
  TrackBar3_->SetPosition(zoom);
}

void TForm1::redo() {
  if (historyCount_ < 0 || historyCount_ + 1 >= static_cast<int>(historyKinds_.size())) return;
  const int kind = historyKinds_[historyCount_ + 1];
  if (kind != 1 && kind != 2) return;
  const int zoom = TrackBar3_->Position();
  if (Form2) Form2->CancelRequested = true;
  const bool source = kind == 1;
  const auto& stack = source ? sourceHistory_ : resultHistory_;
  const QStringList& labels = source ? sourceNameHistory_ : resultLabelHistory_;
  const int target = (source ? sourceTop_ : resultTop_) + 1;
  if (target >= static_cast<int>(stack.size())) return;
  Bitmap picture = DecodeSnapshot(stack[static_cast<std::size_t>(target)]);
  const QString label = target < labels.size() ? labels[target] : QString();
  ++historyCount_;
  (source ? sourceTop_ : resultTop_) = target;
  PutBackSnapshot(source, std::move(picture), label);
  RefreshSizesFromPictures();
  SetUndoAvailable(true);
  if (historyKinds_[historyCount_ + 1] == 0) SetRedoAvailable(false);
  TrackBar3_->SetPosition(zoom);
}

void TForm1::ResetPreviewAfterHistoryStep() {
  ResetParamsPanning();
  CentreParamsPreviewCrop(Image1_.Width, Image1_.Height);
  ShowSourceInParamsPreview(Image1_.Picture);
  ArmParamsPreview(500);
}

void TForm1::Annuler1Click() {
  if (Running) return;
  undo();
  CenterImages();
  ResetPreviewAfterHistoryStep();
}

void TForm1::Rtablir1Click() {
  if (Running) return;
  redo();
  CenterImages();
  ResetPreviewAfterHistoryStep();
}

}  // namespace limnara
