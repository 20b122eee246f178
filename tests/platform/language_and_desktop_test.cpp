/*
 * Checks the built-in English table, the splitting of table text into lines, the global message
 * strings filled from a table, and the mapping from locales to numeric language identifiers. Lines
 * are found by position, so the program's texts depend on their order and count. The global
 * strings are shared by the whole test program and are cleared again after use.
 */
#include <gtest/gtest.h>

#include "platform/desktop.h"
#include "platform/language_messages.h"
#include "platform/language_table.h"

namespace limnara {
namespace {

TEST(LanguageTable, TheEnglishTableTravelsWithTheProgram) {
  const LanguageTable& english = EnglishTable();
  // Valid numbers run from 0 to 238; 239 and -1 below are just outside and read as empty text.
  ASSERT_EQ(english.Count(), 239);
  EXPECT_EQ(english.Line(0), QStringLiteral("File"));
  EXPECT_EQ(english.Line(2), QString::fromUtf8("Save the drawing as\u2026"));
  EXPECT_EQ(english.Line(30), QString::fromUtf8("zoom \u2013"));
  // Trailing blanks belong to the texts.
  EXPECT_EQ(english.Line(49), QStringLiteral("Color blending "));
  EXPECT_EQ(english.Line(114), QStringLiteral("Limnara parameter files (*.lnp)|*.lnp"));
  EXPECT_EQ(english.Line(168), QStringLiteral("Do you really wish to stop the process?"));
  EXPECT_EQ(english.Line(238), QStringLiteral("Slovenian translation:"));
  EXPECT_TRUE(english.Line(239).isEmpty());
  EXPECT_TRUE(english.Line(-1).isEmpty());
  EXPECT_TRUE(LanguageTable::Available(QStringLiteral("English")));
  // A name with a path in it is not accepted, even though it ends in a real language's name.
  EXPECT_FALSE(LanguageTable::Available(QStringLiteral("../English")));
  EXPECT_EQ(LanguageTable::Load(QStringLiteral("Klingon")).Count(), 0);
}

TEST(LanguageTable, LinesSplitOnEitherEndAndShortTablesReadEmpty) {
  // Splits into "one", "two ", "" and "four": the blank after "two" stays, and the empty line
  // keeps its number.
  const LanguageTable t = LanguageTable::FromText("one\r\ntwo \n\nfour");
  ASSERT_EQ(t.Count(), 4);
  EXPECT_EQ(t.Line(1), QStringLiteral("two "));
  EXPECT_TRUE(t.Line(2).isEmpty());
  EXPECT_EQ(t.Line(3), QStringLiteral("four"));
  // A line end at the very end closes the last line and does not begin another.
  EXPECT_EQ(LanguageTable::FromText("a\n").Count(), 1);

  // This table has one line, so messages from later lines become empty instead of keeping an
  // earlier language's text.
  FillLanguageMessages(LanguageTable::FromText("short"));
  EXPECT_TRUE(LangMsgStopProcess.isEmpty());
  FillLanguageMessages(EnglishTable());
  EXPECT_EQ(LangMsgCropImage, QStringLiteral("Do you wish to crop the image?"));
  EXPECT_EQ(LangTxtTexture, QStringLiteral("Texture"));
  EXPECT_EQ(LangTxtRealisticFrame, QStringLiteral("Realistic frame "));
  ClearLanguageMessages();
  EXPECT_TRUE(LangMsgCropImage.isEmpty());
}

TEST(Desktop, LocalesBecomeTheIdentifiersTheLanguageChoiceKnows) {
  struct Case {
    const char* locale;
    int id;
  };
  // French and German ignore the country, while Portuguese and Chinese depend on it. Norwegian and
  // the C locale fall back to English, 1033.
  const Case cases[] = {{"fr_FR", 1036}, {"fr_CA", 1036}, {"de_AT", 1031}, {"pt_BR", 1046}, {"pt_PT", 2070},
                        {"zh_CN", 2052}, {"zh_TW", 1028}, {"ko_KR", 1042}, {"sl_SI", 1060}, {"en_US", 1033},
                        {"nb_NO", 1033}, {"ar_EG", 1025}, {"C", 1033}};
  for (const Case& c : cases) EXPECT_EQ(LocaleIdFor(QLocale(QString::fromLatin1(c.locale))), c.id) << c.locale;
  EXPECT_FALSE(DocumentsFolder().isEmpty());
}

}  // namespace
}  // namespace limnara
