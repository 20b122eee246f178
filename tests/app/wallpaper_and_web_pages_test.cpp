// The wallpaper command and the web pages, where the desktop does not do what is asked.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <functional>

#include "app/about_window.h"
#include "app/donation_window.h"
#include "app/main_window.h"
#include "app/program_fixture.h"
#include "imageio/picture_files.h"
#include "platform/desktop.h"
#include "support/private_desktop.h"

namespace limnara {
namespace {

TEST(WallpaperCommand, WithoutADocumentsFolderOrADesktopItIsMadeAndTheFileNamed) {
  testing::EnsureProgramStarted();
  testing::ShownMessages().clear();
  Form1->ResultImage().Picture = Bitmap(12, 8);
  Form1->ResultImage().Picture.Fill(RGB(200, 10, 10));
  QDir(testing::DocumentsFolderOfTests()).removeRecursively();
  // The test program names no desktop.
  ASSERT_TRUE(qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP"));
  Form1->EnregistrerenfonddcranWindows1Click();
  const QString bmp = QDir(testing::DocumentsFolderOfTests()).filePath(QStringLiteral("Limnara.bmp"));
  ASSERT_TRUE(QFile::exists(bmp));
  EXPECT_TRUE(ReadPicture(QFile::encodeName(bmp).toStdString()).SamePixels(Form1->ResultImage().Picture));
  ASSERT_EQ(testing::ShownMessages().size(), 1);
  EXPECT_TRUE(testing::ShownMessages()[0].contains(bmp)) << testing::ShownMessages()[0].toStdString();
}

// The windows are offscreen here, where no browser can be started: each page the program opens
// says so, with its address to copy.
TEST(WebPages, WithoutABrowserEachPageGivesItsAddressToCopy) {
  testing::EnsureProgramStarted();
  struct Case {
    const char* what;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"online help", [] { Form1->Aideenligne1Click(); }},
      {"About's link", [] { QTest::mouseClick(Form3->Label1, Qt::LeftButton); }},
      {"the donate picture", [] { QTest::mouseClick(Form8->Image1, Qt::LeftButton); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ShownMessages().clear();
    QGuiApplication::clipboard()->clear();
    c.open();
    // The online help asks first; the last box is the one that says no browser opened.
    ASSERT_FALSE(testing::ShownMessages().isEmpty());
    const QString said = testing::ShownMessages().last();
    const QString address = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(address.startsWith(QLatin1String("http"))) << address.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("browser")) && said.endsWith(address)) << said.toStdString();
  }
}

}  // namespace
}  // namespace limnara
