// Every language table in data/lang/ is checked against the English one: the lines the program
// reads by number, the digits it rewrites to make effect-list rows, the blanks it keeps, and
// that a translation really translates.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/language_table.h"

namespace limnara {
namespace {

const std::set<std::string> kLanguageNames = {
    "Chinese",    "Afrikaans", "Arab",     "Czech",   "German",    "Greek",     "English", "Spanish",
    "French",     "Italian",   "Japanese", "Hangul",  "Latvian",   "Hungarian", "Dutch",   "Polish",
    "Portuguese", "Romanian",  "Russian",  "Serbian", "Slovenian", "Finnish",   "Swedish", "Turkish"};

// These three tables end after the "Invert colors" line.
const std::set<std::string> kShortTables = {"Arab", "Dutch", "Romanian"};

// Lines any table may leave as in English: the web address, and the zoom hints, whose word is the
// one most languages' photo software uses and whose rest is a sign or a percentage.
const std::set<int> kSameInEveryLanguage = {30, 31, 32, 40};

// Lines where the language's own word is spelled as the English one.
const std::map<std::string, std::set<int>> kSameWord = {
    {"French", {77, 161, 190, 208, 226, 228, 231}},  // Texture, Saturation, Orientation, Script, ...
    {"Spanish", {129, 130, 141, 208}},               // Vertical, Horizontal, Color, Script
    {"Portuguese", {129, 130, 208}},                 // Vertical, Horizontal, Script
    {"Italian", {0, 208}},                           // the File menu, Script
    {"Dutch", {22, 127, 160, 208}},                  // Help, Printer, Contrast, Script
    {"Romanian", {140, 160, 208}},                   // Font, Contrast, Script
};

std::vector<std::string> TableNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(LIMNARA_LANG_DIR))
    if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

QByteArray TableBytes(const std::string& name) {
  QFile file(QString::fromStdString((std::filesystem::path(LIMNARA_LANG_DIR) / (name + ".txt")).string()));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int TrailingBlanks(const QString& s) {
  int n = 0;
  while (n < s.size() && s[s.size() - 1 - n] == QLatin1Char(' ')) ++n;
  return n;
}

class LanguageTableFile : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    name_ = GetParam();
    bytes_ = TableBytes(name_);
    englishBytes_ = TableBytes("English");
    table_ = LanguageTable::FromText(bytes_);
    english_ = LanguageTable::FromText(englishBytes_);
    ASSERT_EQ(english_.Count(), 239);
    expectedCount_ = kShortTables.count(name_) ? 237 : 239;
  }
  std::string name_;
  QByteArray bytes_, englishBytes_;
  LanguageTable table_, english_;
  int expectedCount_ = 0;
};

TEST_P(LanguageTableFile, IsAKnownLanguageInEnglishsFileShapeAndTravelsWithTheProgram) {
  EXPECT_TRUE(kLanguageNames.count(name_)) << "no language is called " << name_;

  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes_);
  EXPECT_FALSE(utf8.hasError()) << "not UTF-8";
  EXPECT_EQ(bytes_.startsWith("\xEF\xBB\xBF"), englishBytes_.startsWith("\xEF\xBB\xBF"));
  // Same line ends as English: every line end CR LF, or none; a final line end where English has one.
  const bool crlf = englishBytes_.contains("\r\n");
  EXPECT_EQ(bytes_.count("\r\n"), crlf ? bytes_.count('\n') : 0);
  EXPECT_EQ(bytes_.count('\r'), bytes_.count("\r\n")) << "a lone CR";
  EXPECT_EQ(bytes_.endsWith('\n'), englishBytes_.endsWith('\n'));

  ASSERT_EQ(table_.Count(), expectedCount_);
  for (int n = 0; n < table_.Count(); ++n) {
    const QString line = table_.Line(n);
    EXPECT_FALSE(line.trimmed().isEmpty()) << "line " << n << " is empty";
    EXPECT_FALSE(std::any_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x20; }))
        << "line " << n << " holds a control character";
  }

  // The program reads its tables from its resources: they must hold this very file.
  const LanguageTable embedded = LanguageTable::Load(QString::fromStdString(name_));
  ASSERT_EQ(embedded.Count(), table_.Count());
  for (int n = 0; n < table_.Count(); ++n)
    EXPECT_EQ(embedded.Line(n).toStdString(), table_.Line(n).toStdString()) << "line " << n;
}

TEST_P(LanguageTableFile, KeepsTheLinesTheProgramTakesApart) {
  ASSERT_EQ(table_.Count(), expectedCount_);
  auto line = [&](int n) { return table_.Line(n); };

  // Rows 5, 6 and 9 of the effect list are these lines less their last character with 4, 5 and 2
  // appended: the line must end in a lone "1".
  for (int n : {82, 87}) {
    const QString s = line(n);
    ASSERT_GE(s.size(), 2) << "line " << n;
    EXPECT_EQ(s.back(), QLatin1Char('1')) << "line " << n << ": " << s.toStdString();
    EXPECT_FALSE(s[s.size() - 2].isDigit()) << "line " << n << ": " << s.toStdString();
  }
  // Row 19 replaces every "1" of line 89 by "9", row 20 every "7" of line 95 by "10".
  EXPECT_EQ(line(89).count(QLatin1Char('1')), 1) << line(89).toStdString();
  EXPECT_EQ(line(95).count(QLatin1Char('7')), 1) << line(95).toStdString();

  const QStringList filter = line(114).split(QLatin1Char('|'));
  ASSERT_EQ(filter.size(), 2) << line(114).toStdString();
  EXPECT_FALSE(filter[0].trimmed().isEmpty());
  EXPECT_EQ(filter[1], QStringLiteral("*.lnp"));

  EXPECT_EQ(line(40), english_.Line(40));
  const QString host = QUrl(english_.Line(40)).host();
  ASSERT_FALSE(host.isEmpty());
  for (int n : {25, 182}) EXPECT_TRUE(line(n).contains(host)) << "line " << n << " lost the site's name";

  for (int n = 183; n <= 189; ++n) {
    const QString price = english_.Line(n).section(QLatin1Char(' '), 0, 0);
    EXPECT_TRUE(line(n).contains(price)) << "line " << n << " lost its price " << price.toStdString();
  }

  // Blanks at a line's end are part of the text (a caption followed by a value, the version
  // number after the update message).
  for (int n = 0; n < table_.Count(); ++n)
    EXPECT_EQ(TrailingBlanks(line(n)), TrailingBlanks(english_.Line(n)))
        << "line " << n << ": \"" << line(n).toStdString() << "\"";
}

TEST_P(LanguageTableFile, TranslatesEveryOrdinaryLine) {
  if (name_ == "English") GTEST_SKIP() << "the table translations are measured against";
  std::set<int> allowed = kSameInEveryLanguage;
  if (auto it = kSameWord.find(name_); it != kSameWord.end())
    allowed.insert(it->second.begin(), it->second.end());
  for (int n = 0; n < table_.Count(); ++n) {
    if (allowed.count(n)) continue;
    const QString ours = table_.Line(n).trimmed();
    const QString theirs = english_.Line(n).trimmed();
    EXPECT_NE(ours.compare(theirs, Qt::CaseInsensitive), 0)
        << "line " << n << " is still English: " << ours.toStdString();
  }
}

TEST_P(LanguageTableFile, FitsTheFixedLayoutsOfItsControls) {
  // Generous: a caption may grow as translations do, but not to twice its English length and more.
  for (int n = 0; n < table_.Count(); ++n) {
    const qsizetype ours = table_.Line(n).toUcs4().size();
    const qsizetype theirs = english_.Line(n).toUcs4().size();
    EXPECT_LE(ours, 2 * theirs + 8) << "line " << n << ": " << table_.Line(n).toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(LanguageTables, LanguageTableFile, ::testing::ValuesIn(TableNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace limnara
