#pragma once
// The running program with small pictures in both panes, file dialogs answered by the test and
// the commands' fixed pauses left out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

#include "app/main_window.h"
#include "app/main_window_widgets.h"
#include "drawing/add_text_window.h"
#include "drawing/drawing_parameters_window.h"
#include "platform/dialogs.h"
#include "program_fixture.h"
#include "support/test_pictures.h"

namespace limnara::testing {

using test::Gradient;

inline FileDialogRequest& LastFileDialog() {
  static FileDialogRequest request;
  return request;
}

inline int& FileDialogCount() {
  static int count = 0;
  return count;
}

// The next file dialogs answer with this name and type (an empty name cancels them).
inline void AnswerFileDialogs(const QString& fileName, int filterIndex = 1) {
  SetFileDialogAnswerer([fileName, filterIndex](const FileDialogRequest& r) {
    LastFileDialog() = r;
    ++FileDialogCount();
    FileDialogAnswer answer;
    answer.accepted = !fileName.isEmpty();
    answer.fileName = fileName;
    answer.filterIndex = filterIndex;
    return answer;
  });
}

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureProgramStarted();
    AnswerBoxes();
    ShownMessages().clear();
    NextAnswer() = MsgResult::Ok;
    TForm1::LimitsForTests().QuickPauses = true;
    Form1->Running = false;
    Form1->RetouchMode = false;
    Form1->EndGestures();
    Form1->showNormal();
    Form1->resize(1200, 800);
    if (Form9) Form9->hide();
    folder_ = QStringLiteral(LIMNARA_TEST_TMP "/") +
              QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
  }
  void TearDown() override {
    SetFileDialogAnswerer(nullptr);
    NextAnswer() = MsgResult::Ok;
    if (Form4) Form4->hide();
    if (Form9) Form9->hide();
    Form1->Running = false;
    // The next tests find the program as it started.
    SetPictures(StartSourcePicture(), StartResultPicture());
    Form1->SetDpi(300);
    Form1->SetImageName(QStringLiteral("Limnara image"));
    Form1->SetEffectLabel({});
    Form1->SetNewImageLoaded(true);
    QDir(folder_).removeRecursively();
  }
  QString Path(const QString& name) const { return folder_ + QLatin1Char('/') + name; }

  // Both panes at 100 %, centred, holding the pictures given.
  static void SetPictures(const Bitmap& source, const Bitmap& result) {
    Form1->SetZoom(100);
    Form1->Image1() = source;
    Form1->Image2() = result;
    Form1->SourceImage().FitToPicture();
    Form1->ResultImage().FitToPicture();
    Form1->SetSourceSize(source.Width(), source.Height());
    Form1->ResultWidth = result.Width();
    Form1->ResultHeight = result.Height();
    Form1->CenterImages();
  }

  // A mouse event on a pane, at a point given in the picture's own pixels (zoom 100).
  static void MouseOnPane(PicturePane* pane, const TImage& image, QEvent::Type type, QPoint picturePoint,
                          Qt::MouseButton button = Qt::LeftButton) {
    const QPointF local(image.Left + picturePoint.x(), image.Top + picturePoint.y());
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, pane->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, Qt::NoModifier);
    QApplication::sendEvent(pane, &event);
  }

  QString folder_;
};

}  // namespace limnara::testing
