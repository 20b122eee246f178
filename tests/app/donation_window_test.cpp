// The donation window's letter and button follow the interface language.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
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
  const QString saved = Form1->Language;
  struct Case {
    const char* language;
    const char* phrase;  // a phrase of that language's letter
    bool french;
  };
  const Case cases[] = {
      {"English", "Thank you for using Limnara", false},
      {"French", "Merci d'utiliser Limnara", true},
      {"Polish", "Dziękujemy", false},
      {"Italian", "grazie per usare", false},
      {"Spanish", "Gracias por usar", false},
      {"Hungarian", "Köszönjük", false},
      {"Japanese", "ありがとうございます", false},
      {"Hangul", "감사합니다", false},
      {"Portuguese", "Thank you for using Limnara", false},  // no letter of its own
      {"void", "Thank you for using Limnara", false},
  };
  QStringList letters;
  for (const Case& c : cases) {
    Form1->Language = QString::fromLatin1(c.language);
    Form8->show();
    const QString text = Form8->Memo2->toPlainText();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.phrase))) << c.language;
    EXPECT_EQ(Form8->Image2->isVisible(), c.french) << c.language;
    EXPECT_EQ(Form8->Image1->isVisible(), !c.french) << c.language;
    Form8->hide();
    if (!letters.contains(text)) letters << text;
  }
  EXPECT_EQ(letters.size(), 8);  // eight distinct letters
  Form1->Language = saved;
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
