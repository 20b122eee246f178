// The About window's turning banner and its delayed close.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <QPlainTextEdit>

#include "app/about_window.h"
#include "app/copyright_notice.h"
#include "app/splash_form.h"
#include "opened_pages.h"
#include "program_fixture.h"

namespace limnara {
namespace {

TEST(AboutBanner, ColumnOffsetsRunFromOneSideOfTheDrumToTheOther) {
  const auto& o = BannerOffsets();
  const std::pair<int, int> cases[] = {{0, 112}, {1, 111}, {120, 56}, {180, 0}, {240, -56}, {359, -112}, {360, -112}};
  for (const auto& [i, offset] : cases) EXPECT_EQ(o[i], offset) << i;
  EXPECT_TRUE(std::is_sorted(o.rbegin(), o.rend()));
}

// The banner takes the splash window's picture and version while the splash lives, which is
// when the main block makes the About window; without a splash it draws its own.
TEST(AboutBanner, CarriesTheSplashPictureAndVersionWhileTheSplashLives) {
  testing::EnsureProgramStarted();
  ASSERT_EQ(SplashForm, nullptr) << "the main block frees the splash";
  const TForm3 alone;
  TSplashForm splash;
  splash.Image1.fill(qRgb(20, 40, 200));
  SplashForm = &splash;
  const TForm3 beside;
  splash.Label1->setText(QStringLiteral("XXXXXXXX"));
  const TForm3 otherVersion;
  SplashForm = nullptr;
  EXPECT_EQ(beside.AboutBanner.pixel(250 + 5, 5), qRgb(20, 40, 200));
  EXPECT_EQ(alone.AboutBanner.pixel(250 + 5, 5), DrawBannerPicture().pixel(5, 5));
  const QRect version(535, 82, 90, 20);
  EXPECT_NE(beside.AboutBanner.copy(version), otherVersion.AboutBanner.copy(version));
}

TEST(AboutBanner, FrameWrapsTheBannerAndDarkensTheEdges) {
  QImage banner(1225, 2, QImage::Format_RGB32);
  for (int x = 0; x < banner.width(); ++x)
    for (int y = 0; y < 2; ++y) banner.setPixel(x, y, qRgb(150 + x % 100, 100, y == 0 ? 30 : 255));
  QImage frame(235, 2, QImage::Format_RGB32);
  frame.fill(Qt::black);
  const int c = 1100;  // the frame passes the banner's end and goes on at its start
  DrawBannerFrame(banner, c, &frame);
  // Sample i shows column c + 360 - i; where samples share a column of the frame, the last
  // drawn (smallest i) stays.
  const auto& o = BannerOffsets();
  const auto shown = [&](int x) {
    int i = 360;
    for (int k = 360; k >= 0; --k)
      if (o[k] + 117 == x) i = k;
    return std::pair<int, int>{(c + 360 - i) % 1225, std::abs(o[i]) / 2};
  };
  for (int x : {117, 5, 229, 60}) {
    const auto [column, dark] = shown(x);
    const QRgb source = banner.pixel(column, 0);
    EXPECT_EQ(qRed(frame.pixel(x, 0)), qRed(source) - dark) << x;
    EXPECT_EQ(qBlue(frame.pixel(x, 0)), std::max(0, 30 - dark)) << x;
    EXPECT_EQ(qBlue(frame.pixel(x, 1)), 255 - dark) << x;
  }
  EXPECT_EQ(shown(5).second, 56);
  EXPECT_EQ(shown(117).second, 0);
  EXPECT_EQ(shown(229).first, 235);  // wrapped past the banner's end
}

TEST(AboutWindow, FirstCloseStopsTheBannerAndHidesTheWindowLater) {
  testing::EnsureProgramStarted();
  ASSERT_NE(Form3, nullptr);
  Form3->show();
  EXPECT_TRUE(Form3->BannerRunning());
  QTest::qWait(100);
  const int column = Form3->BannerColumn();
  EXPECT_GT(column, 0);  // frames advance from the timer, the window serving events meanwhile
  // A second activation goes on with the same animation.
  Form3->hide();
  Form3->show();
  EXPECT_GE(Form3->BannerColumn(), column);

  Form3->close();
  EXPECT_TRUE(Form3->StopRequested);
  EXPECT_FALSE(Form3->BannerRunning());
  EXPECT_TRUE(Form3->isVisible());
  QTest::qWait(100);
  EXPECT_TRUE(Form3->isVisible());
  QElapsedTimer clock;
  clock.start();
  while (Form3->isVisible() && clock.elapsed() < 3000) QTest::qWait(20);
  EXPECT_FALSE(Form3->isVisible());

  // With the drum at rest a close closes at once.
  Form3->show();
  Form3->close();
  Form3->close();
  EXPECT_FALSE(Form3->isVisible());
}

// The web-site label opens the program's site and closes the window, the drum turning or not.
TEST(AboutWindow, TheWebSiteLabelOpensTheSiteAndClosesTheWindow) {
  testing::EnsureProgramStarted();
  testing::OpenedPages opened;
  for (const bool turning : {true, false}) {
    SCOPED_TRACE(turning ? "banner turning" : "banner at rest");
    Form3->show();
    if (!turning) {
      // A first close has stopped the drum; the window waits for its delayed close.
      Form3->close();
      ASSERT_TRUE(Form3->isVisible());
      ASSERT_FALSE(Form3->BannerRunning());
    }
    QTest::mouseClick(Form3->Label1, Qt::LeftButton);
    QElapsedTimer clock;
    clock.start();
    while (Form3->isVisible() && clock.elapsed() < 3000) QTest::qWait(20);
    EXPECT_FALSE(Form3->isVisible());
  }
  ASSERT_EQ(opened.pages.size(), 2);
  EXPECT_EQ(opened.pages.first().host(), QStringLiteral("limnara.example.org"));
}

TEST(NoticeWindow, FrenchOrEnglishByLanguage) {
  testing::EnsureProgramStarted();
  const QString saved = Form1->LanguageName();
  for (const char* language : {"French", "English", "German"}) {
    Form1->SetLanguageName(QString::fromLatin1(language));
    TCopyright notice;
    notice.show();
    const bool french = Form1->LanguageName() == QLatin1String("French");
    EXPECT_EQ(notice.Memo1->isVisible(), french) << language;
    EXPECT_EQ(notice.Memo2->isVisible(), !french) << language;
    EXPECT_EQ(notice.focusWidget(), nullptr) << language;
  }
  EXPECT_TRUE(NoticeText(true).contains(QStringLiteral("gratuit")));
  EXPECT_TRUE(NoticeText(false).contains(QStringLiteral("free software")));
  Form1->SetLanguageName(saved);
}

}  // namespace
}  // namespace limnara
