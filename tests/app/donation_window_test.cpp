// The donation window's letter and button follow the interface language.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QUrlQuery>

#include "app/donation_window.h"
#include "opened_pages.h"
#include "program_fixture.h"

namespace limnara {
namespace {

TEST(DonationWindow, LetterAndButtonPerLanguage) {
  testing::EnsureProgramStarted();
  ASSERT_NE(Form8, nullptr);
  const QString saved = Form1->LanguageName();
  struct Case {
    const char* language;
    const char* phrase;  // a phrase of that language's letter
    bool french;
  };
  const Case cases[] = {
      {"English", "free for private and business use", false},
      {"French", "pour un usage privé comme professionnel", true},
      {"Polish", "do użytku prywatnego, jak i komercyjnego", false},
      {"Italian", "sia per uso privato sia per uso commerciale", false},
      {"Spanish", "tanto para uso particular como comercial", false},
      {"Hungarian", "magán- és üzleti célra", false},
      {"Japanese", "個人利用・業務利用を問わず無料です", false},
      {"Hangul", "개인용과 업무용 모두 무료", false},
      {"Portuguese", "free for private and business use", false},  // no letter of its own
      {"void", "free for private and business use", false},
  };
  QStringList letters;
  for (const Case& c : cases) {
    Form1->SetLanguageName(QString::fromLatin1(c.language));
    Form8->show();
    const QString text = Form8->Memo2->toPlainText();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.phrase))) << c.language;
    EXPECT_EQ(Form8->Image2->isVisible(), c.french) << c.language;
    EXPECT_EQ(Form8->Image1->isVisible(), !c.french) << c.language;
    // The whole letter shows, down to the signature, without scrolling.
    EXPECT_EQ(Form8->Memo2->verticalScrollBar()->maximum(), 0) << c.language;
    Form8->hide();
    if (!letters.contains(text)) letters << text;
  }
  EXPECT_EQ(letters.size(), 8);  // eight distinct letters
  Form1->SetLanguageName(saved);
}

// The donate picture opens the payment service's hosted donation page for the program's
// button, over TLS, and closes the window.
TEST(DonationWindow, TheDonatePictureOpensTheHostedPage) {
  testing::EnsureProgramStarted();
  testing::OpenedPages opened;
  Form8->show();
  QTest::mouseClick(Form8->Image1, Qt::LeftButton);
  EXPECT_FALSE(Form8->isVisible());
  ASSERT_EQ(opened.pages.size(), 1);
  const QUrl page = opened.pages.first();
  EXPECT_EQ(page.scheme(), QStringLiteral("https"));
  EXPECT_FALSE(page.host().isEmpty());
  EXPECT_NE(page.host(), QStringLiteral("limnara.example.org"));
  EXPECT_EQ(page.path(), QStringLiteral("/cgi-bin/webscr"));
  const QUrlQuery query(page);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("cmd")), QStringLiteral("_s-xclick"));
  EXPECT_FALSE(query.queryItemValue(QStringLiteral("hosted_button_id")).isEmpty());
  EXPECT_EQ(query.queryItems().size(), 2);
}

}  // namespace
}  // namespace limnara
