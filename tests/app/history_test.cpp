#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QScopeGuard>

#include "drawing/picture_commands_support.h"
#include "imageio/picture_files.h"
#include "picture_fixture.h"
#include "support/allocation_counter.h"
#include "tools/batch_window.h"

namespace limnara {
namespace {

using testing::Gradient;

// Each step's picture has a size of its own, so a restored picture tells which step it was.
QSize StepSize(int step) { return QSize(4 + step % 40, 4 + step / 40); }

Bitmap StepPicture(int step) {
  const QSize s = StepSize(step);
  Bitmap bmp(s.width(), s.height());
  bmp.Fill(RGB(step % 256, 90, 200));
  return bmp;
}

// What the history should hold, kept alongside the window's.
struct Model {
  struct Step {
    int kind;
    int id;
  };
  std::vector<Step> steps;  // oldest first; the first `count` are recorded, the rest undone
  int count = 0;
  int shownSource = -1, shownResult = -1;

  void Record(int kind, int id) {
    steps.resize(count);
    if (count >= 510) steps.erase(steps.begin());
    steps.push_back({kind, id});
    count = static_cast<int>(steps.size());
    (kind == 1 ? shownSource : shownResult) = id;
  }
  int LastOfKind(int kind) const {
    for (int i = count - 1; i >= 0; --i)
      if (steps[i].kind == kind) return steps[i].id;
    return -1;
  }
  int CountOfKind(int kind) const {
    int n = 0;
    for (int i = 0; i < count; ++i) n += steps[i].kind == kind;
    return n;
  }
  void Undo() {
    if (count == 0) return;
    const int kind = steps[count - 1].kind;
    if (CountOfKind(kind) > 1) --count;
    (kind == 1 ? shownSource : shownResult) = LastOfKind(kind);
  }
  void Redo() {
    if (count >= static_cast<int>(steps.size())) return;
    const Step& s = steps[count++];
    (s.kind == 1 ? shownSource : shownResult) = s.id;
  }
};

class History : public testing::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    // Hundreds of steps: the panes need not be painted after each.
    Form1->hide();
    // A history of its own: the start pictures as its first two steps.
    Form1->ForgetHistory();
    Form1->SetNewImageLoaded(true);
    Form1->SetUndoAvailable(false);
    Form1->SetRedoAvailable(false);
    Record(1, 0);
    Record(2, 1);
  }
  void Record(int kind, int id) {
    // As a command would: the picture, its recorded size, then the snapshot.
    const Bitmap picture = StepPicture(id);
    if (kind == 1) {
      Form1->Image1() = picture;
      Form1->SetSourceSize(picture.Width(), picture.Height());
      Form1->SetImageName(QStringLiteral("step %1").arg(id));
    } else {
      Form1->Image2() = picture;
      Form1->ResultWidth = picture.Width();
      Form1->ResultHeight = picture.Height();
    }
    Form1->SaveToHistory(kind);
    model.Record(kind, id);
  }
  void TearDown() override {
    Form1->show();
    PictureTest::TearDown();
  }
  // The window's state agrees with the model.
  void Check(const char* where) {
    ASSERT_EQ(Form1->HistoryCount(), model.count) << where;
    EXPECT_EQ(Form1->SourceTop() + 1, model.CountOfKind(1)) << where;
    EXPECT_EQ(Form1->ResultTop() + 1, model.CountOfKind(2)) << where;
    for (int i = 0; i < model.count; ++i) ASSERT_EQ(Form1->HistoryKinds()[i + 1], model.steps[i].kind) << where << i;
    const QSize source = StepSize(model.shownSource), result = StepSize(model.shownResult);
    EXPECT_EQ(Form1->SourceWidth(), source.width()) << where;
    EXPECT_EQ(Form1->SourceHeight(), source.height()) << where;
    EXPECT_EQ(Form1->ResultWidth, result.width()) << where;
    EXPECT_EQ(Form1->ResultHeight, result.height()) << where;
    EXPECT_EQ(Form1->ImageName(), QStringLiteral("step %1").arg(model.shownSource)) << where;
    EXPECT_EQ(Form1->icon()[5]->isHidden(), model.count <= 2) << where;
    EXPECT_EQ(Form1->Annuler1()->isEnabled(), model.count > 2) << where;
    const bool redo = model.count < static_cast<int>(model.steps.size());
    EXPECT_EQ(!Form1->icon()[6]->isHidden(), redo) << where;
    EXPECT_EQ(Form1->icon6off()->isHidden(), redo) << where;
  }
  Model model;
};

TEST_F(History, UndoAndRedoThroughMixedStepsUpToTheLimit) {
  // A mixed sequence: runs of result steps with source steps in between.
  int id = 2;
  for (; id < 40; ++id) Record(id % 5 == 0 ? 1 : 2, id);
  for (int i = 0; i < 12; ++i) {
    Form1->Annuler1Click();
    model.Undo();
  }
  Check("after twelve undos");
  for (int i = 0; i < 5; ++i) {
    Form1->Rtablir1Click();
    model.Redo();
  }
  Check("after five redos");
  // A new step drops the undone ones: redo does nothing.
  Record(2, id++);
  Check("after a new step");
  Form1->Rtablir1Click();
  model.Redo();
  Check("after a redo with nothing to redo");

  // Past the limit the oldest steps go, whatever their kind.
  for (; id < 560; ++id) Record(id % 3 == 0 ? 1 : 2, id);
  Check("at the limit");
  EXPECT_EQ(Form1->HistoryCount(), 510);
  EXPECT_EQ(Form1->SourceHistory().size(), static_cast<std::size_t>(Form1->SourceTop() + 1));
  // Undo all the way: it stops at the oldest remaining snapshot of each kind.
  for (int i = 0; i < 520; ++i) {
    Form1->Annuler1Click();
    model.Undo();
  }
  Check("undone to the oldest");
  EXPECT_EQ(Form1->SourceTop(), 0);
  EXPECT_EQ(Form1->ResultTop(), 0);
  for (int i = 0; i < 600; ++i) {
    Form1->Rtablir1Click();
    model.Redo();
  }
  Check("redone to the newest");
  // Refused while something runs.
  Form1->Running = true;
  Form1->Annuler1Click();
  Form1->Running = false;
  Check("after a refused undo");
}

TEST_F(History, ARestoredPictureIsTheDecodedSnapshot) {
  const Bitmap photo = Gradient(40, 30, 3);
  Form1->Image1() = photo;
  Form1->SaveToHistory(1);
  Form1->Image1() = StepPicture(7);
  Form1->SaveToHistory(1);
  Form1->Annuler1Click();
  const auto jpeg = EncodeJpeg(photo, 95);
  EXPECT_TRUE(Form1->Image1().SamePixels(DecodeJpeg(jpeg.data(), jpeg.size())));
  EXPECT_FALSE(Form1->Image1().SamePixels(photo));
  EXPECT_TRUE(Form2->CancelRequested);
  // The average colour follows the restored source.
  std::int64_t blue = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) blue += Form1->Image1().ScanLine(y)[3 * x];
  EXPECT_EQ(Form1->AverageBlue, blue / 1200);
}

// The snapshot is encoded beside the window from a copy taken as the step is recorded: a change
// of the picture right after does not reach it, and its bytes are those the pool encodes.
TEST_F(History, TheSnapshotKeepsThePictureAsItWasWhenTheStepWasTaken) {
  const Bitmap photo = Gradient(200, 600, 5);
  Form1->Image2() = photo;
  Form1->SaveToHistory(2);
  Form1->Image2().Fill(RGB(0, 0, 0));
  EXPECT_EQ(Form1->ResultHistory()[static_cast<std::size_t>(Form1->ResultTop())].Bytes(), EncodeJpegInBands(photo));
}

// The copy the encoding works from is let go once the JPEG is made: a step keeps its JPEG and
// little else, not a whole picture beside it.
TEST(HistorySnapshotMemory, AStepKeepsItsJpegAndNotThePicture) {
  if (!testing::CountingAllocations()) GTEST_SKIP() << "this build cannot count allocations";
  const Bitmap photo = test::PhotoCrop(0, 0, 400, 300);
  const testing::AllocationHeld held;
  const HistorySnapshot snapshot = HistorySnapshot::Of(photo);
  snapshot.Wait();
  const std::size_t jpeg = snapshot.Bytes().size();
  ASSERT_LT(jpeg, photo.ByteCount() / 3);
  EXPECT_LT(held.Bytes(), static_cast<std::ptrdiff_t>(jpeg + jpeg / 8 + 4096))
      << "JPEG " << jpeg << " bytes, picture " << photo.ByteCount();
  EXPECT_EQ(snapshot.HeldBytes(), jpeg);
}

// Beside the 510 steps, the history holds no more than its share of the memory: the oldest
// steps go first, and the newest always stays, however large.
TEST_F(History, PastItsMemoryTheOldestStepsGo) {
  const auto restoreLimits = qScopeGuard([limits = TForm1::LimitsForTests()] { TForm1::LimitsForTests() = limits; });
  const auto picture = [](int id) { return Gradient(64, 64, 11 * id); };
  const auto restored = [&](int id) {
    const auto bytes = EncodeJpegInBands(picture(id));
    return DecodeJpeg(bytes.data(), bytes.size());
  };
  TForm1::LimitsForTests().HistoryMemoryLimit = static_cast<std::int64_t>(6 * EncodeJpegInBands(picture(0)).size());
  for (int id = 2; id < 20; ++id) {
    Form1->Image2() = picture(id);
    Form1->SaveToHistory(2);
    ASSERT_LE(Form1->HistoryHeldBytes(), TForm1::LimitsForTests().HistoryMemoryLimit) << id;
  }
  const int kept = Form1->ResultTop() + 1;
  EXPECT_GE(kept, 4);
  EXPECT_LE(kept, 8);
  EXPECT_EQ(Form1->HistoryCount(), kept);
  EXPECT_EQ(static_cast<int>(Form1->ResultHistory().size()), kept);
  // Undo walks back through the steps that stayed and stops at the oldest of them.
  for (int i = 1; i < kept + 2; ++i) {
    Form1->Annuler1Click();
    EXPECT_TRUE(Form1->Image2().SamePixels(restored(19 - std::min(i, kept - 1)))) << i;
  }
  // A step larger than the whole share stays alone, and undo has nothing to go back to.
  TForm1::LimitsForTests().HistoryMemoryLimit = 10;
  Form1->Image2() = picture(3);
  Form1->SaveToHistory(2);
  EXPECT_EQ(Form1->HistoryCount(), 1);
  EXPECT_FALSE(Form1->Annuler1()->isEnabled());
}

TEST_F(History, TheResultLabelIsTheEffectNameUnlessAPictureJustCame) {
  const QString effect = ParamsEffectName();
  ASSERT_FALSE(effect.isEmpty());
  Form1->SetNewImageLoaded(false);
  Record(2, 2);
  Form1->SetNewImageLoaded(true);
  Record(2, 3);
  EXPECT_EQ(Form1->ResultLabelHistory(), (QStringList{"", effect, ""}));
  Form1->Annuler1Click();
  EXPECT_EQ(Form1->EffectLabel(), effect);
  EXPECT_EQ(Form1->Label4()->text(), effect + "   ");
}

TEST_F(History, AFailedSnapshotLeavesTheHistoryAsItWas) {
  Record(2, 2);
  const auto kinds = Form1->HistoryKinds();
  const int count = Form1->HistoryCount(), sourceTop = Form1->SourceTop(), resultTop = Form1->ResultTop();
  Form1->Image2() = Bitmap();
  EXPECT_THROW(Form1->SaveToHistory(2), PictureError);
  EXPECT_EQ(Form1->HistoryKinds(), kinds);
  EXPECT_EQ(Form1->HistoryCount(), count);
  EXPECT_EQ(Form1->SourceTop(), sourceTop);
  EXPECT_EQ(Form1->ResultTop(), resultTop);
  EXPECT_EQ(Form1->ResultHistory().size(), static_cast<std::size_t>(resultTop + 1));
  // The history goes on from there.
  Record(2, 3);
  Form1->Annuler1Click();
  model.Undo();
  Check("after the failed snapshot");
}

TEST_F(History, RightAfterTheStartUndoOnlyReloadsAndRedoDoesNothing) {
  Check("at the start");
  Form1->Image2() = StepPicture(9);
  // The menu item is grey, its key is not: Ctrl+Z only reloads the start result picture.
  EXPECT_FALSE(Form1->Annuler1()->isEnabled());
  ASSERT_TRUE(Form1->Cancel1()->isEnabled());
  EXPECT_EQ(Form1->Cancel1()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_EQ(Form1->Retablir1()->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z));
  Form1->Cancel1()->trigger();
  model.Undo();
  Check("after undo");
  Form1->Rtablir1Click();
  Check("after redo");
}

}  // namespace
}  // namespace limnara
