/*
 * Pins down two text formats, the parameter file and the preset list, by writing tables out,
 * reading them back and feeding in damaged texts. The parameter reader fills the caller's table as
 * it goes and returns a result saying how far it came; DescribeParameterFileProblem turns that
 * result, with the caller's verdict on the row, into a message. Tables are filled beforehand with
 * a marker, so that values the reader left alone can be told from those it wrote. The preset
 * reader instead returns its complete groups together with a problem text.
 */
#include "drawing/parameter_files.h"

#include <gtest/gtest.h>

#include "drawing/runs/effect_table.h"

namespace limnara {
namespace {

// Only slots 0 to 4 take defaults, as these are the ones a file stores; the slots beyond them stay
// 0.
ParamValueTable Defaults() {
  ParamValueTable table{};
  for (int effect = 0; effect < kEffectCount; ++effect)
    for (int slot = 0; slot < 5; ++slot) table[effect][slot] = ParamDefaults(effect)[slot];
  return table;
}

// A table filled with a value no file line holds, to see what a reading wrote.
ParamValueTable Marked() {
  ParamValueTable table{};
  for (auto& effect : table) effect.fill(-7);
  return table;
}

// The end follows every line, the last one included, so a text without a final line end has to be
// cut afterwards.
std::string Join(const std::vector<std::string>& lines, const char* end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

TEST(ParameterFile, HasTheGroupsOfEffectsZeroToTwentyEightAndTheRowInCrLfLines) {
  const std::string text = ParameterFileText(Defaults(), 17);
  const std::vector<std::string> lines = SplitTextLines(text);
  // 29 groups of one header and five values make 174 lines, and the row is the 175th. The final
  // line end does not open an empty 176th line.
  ASSERT_EQ(lines.size(), 175u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 9),
            (std::vector<std::string>{"[0]", "25", "100", "80", "160", "25", "[1]", "7", "127"}));
  // Group n starts at index 6 * n and its slot s is at 6 * n + 1 + s, so slot 4 of group 28 is at
  // 168 + 5 = 173, just before the row at 174.
  EXPECT_EQ(lines[6 * 28], "[28]");
  EXPECT_EQ(lines[6 * 28 + 5], "130");  // Painting 10's slot 4
  EXPECT_EQ(lines[174], "17");
  // Every line ends in CR LF, the last one too, and no other line end appears.
  std::size_t crlf = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\r' && text[i + 1] == '\n') ++crlf;
  EXPECT_EQ(crlf, 175u);
  // As many line feeds as CR LF pairs means that no line feed stands alone.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 175);
  EXPECT_EQ(text.substr(text.size() - 4), "17\r\n");
}

TEST(ParameterFile, ReadsBackWhatWasWrittenAndLeavesAbstractAlone) {
  ParamValueTable written = Defaults();
  // These values are changed so that a reader merely supplying defaults would fail.
  written[3][2] = 211;
  written[28][4] = 3;
  written[29][0] = 99;  // not stored
  ParamValueTable read = Marked();
  for (const char* end : {"\r\n", "\n"}) {
    // Marked again for each line end, or the second pass could succeed on values left by the
    // first.
    read = Marked();
    const ParameterFileResult result = ReadParameterFileText(Join(ParameterFileLines(written, 22), end), read);
    EXPECT_TRUE(result.rowRead);
    EXPECT_FALSE(result.conversionFailed);
    EXPECT_EQ(result.row, 22);
    EXPECT_EQ(result.linesRead, 175);
    for (int effect = 0; effect < 29; ++effect)
      for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(read[effect][slot], written[effect][slot]);
    EXPECT_EQ(read[29][0], -7);
    EXPECT_EQ(read[0][5], -7);  // nothing beyond slot 4
    EXPECT_EQ(DescribeParameterFileProblem(result, true), "");
  }
}

TEST(ParameterFile, OddFiles) {
  const std::vector<std::string> full = ParameterFileLines(Defaults(), 31);
  auto firstLines = [&](std::size_t n) { return Join(std::vector<std::string>(full.begin(), full.begin() + n), "\r\n"); };
  struct Case {
    const char* what;
    std::string text;
    bool rowRead;
    int row;
    int linesRead;
    bool conversionFailed;
    // Spot checks: effect, slot, value after reading (-7: untouched).
    std::vector<std::array<int, 3>> values;
  };
  // When the text runs out, the last value read fills all remaining stored slots and the row,
  // starting from 0 for an empty text. Nine lines end with 127 in slot 1 of effect 1, so
  // everything after it, the row too, becomes 127. A value that does not convert stops the reading
  // instead: earlier values stay, later ones are untouched and no row is read. Header lines are
  // not checked, which is why "Limnara.ini" passes as one and only "French" fails. The failing
  // line is included in linesRead.
  const std::vector<Case> cases = {
      {"empty: every value and the row become 0", "", true, 0, 0, false, {{0, 0, 0}, {28, 4, 0}, {29, 0, -7}}},
      {"ends after the group of effect 2: its last value repeats", firstLines(18), true, 50, 18, false,
       {{2, 4, 50}, {3, 0, 50}, {28, 4, 50}, {29, 0, -7}}},
      {"ends inside a group", firstLines(9), true, 127, 9, false, {{1, 1, 127}, {1, 2, 127}, {5, 0, 127}}},
      {"only the row line is missing", firstLines(174), true, 130, 174, false, {{28, 4, 130}}},
      {"lines after the row are ignored", Join(full, "\r\n") + "garbage\r\n", true, 31, 175, false, {{0, 0, 25}}},
      {"last line without its end", Join(full, "\r\n").substr(0, Join(full, "\r\n").size() - 2), true, 31, 175, false,
       {{0, 0, 25}}},
      {"a foreign text stops at its first value", "Hello world\r\nthis is text\r\n", false, 0, 2, true, {{0, 0, -7}}},
      {"a header brought into a value's place", "[0]\r\n25\r\n[1]\r\n", false, 0, 3, true, {{0, 0, 25}, {0, 1, -7}}},
      {"a settings file", "Limnara.ini\r\n1\r\n2\r\nFrench\r\n", false, 0, 4, true, {{0, 0, 1}, {0, 1, 2}, {0, 2, -7}}},
      {"blanks around a number are accepted", "[0]\r\n  12 \r\n", true, 12, 2, false, {{0, 0, 12}, {28, 4, 12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParamValueTable values = Marked();
    const ParameterFileResult result = ReadParameterFileText(c.text, values);
    EXPECT_EQ(result.rowRead, c.rowRead);
    if (c.rowRead) {
      EXPECT_EQ(result.row, c.row);
    }
    EXPECT_EQ(result.linesRead, c.linesRead);
    EXPECT_EQ(result.conversionFailed, c.conversionFailed);
    for (const auto& [effect, slot, value] : c.values) EXPECT_EQ(values[effect][slot], value) << effect << "/" << slot;
    const bool usable = result.row >= 0 && result.row < kEffectListRows && !IsHeadingRow(result.row);
    const std::string problem = DescribeParameterFileProblem(result, usable);
    // A short file is read without failure but still reported. After a failed conversion a problem
    // is expected whatever the row holds.
    EXPECT_EQ(problem.empty(), c.linesRead == 175 && !c.conversionFailed && usable);
  }
}

TEST(ParameterFile, SaysWhatWentWrong) {
  ParamValueTable values = Marked();
  EXPECT_EQ(DescribeParameterFileProblem(ReadParameterFileText("", values), false),
            "The parameter file is empty. Row 0 is not an effect of the list; the chosen effect stays.");
  const ParameterFileResult foreign = ReadParameterFileText("[0]\n" + std::string(500, 'x') + "\n", values);
  const std::string problem = DescribeParameterFileProblem(foreign, true);
  EXPECT_NE(problem.find("(line 2)"), std::string::npos);
  EXPECT_LT(problem.size(), 150u);  // a long line is not quoted in full
  values = Marked();
  // All 175 lines are present and convert, so the message speaks of the row alone.
  const ParameterFileResult out = ReadParameterFileText(ParameterFileText(Defaults(), 4000), values);
  EXPECT_EQ(DescribeParameterFileProblem(out, false), "Row 4000 is not an effect of the list; the chosen effect stays.");
}

TEST(ParameterFile, WholeNumbers) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // Blanks around the number and a single sign are accepted, but nothing else beside the digits.
  // One above the largest int is refused rather than wrapped round.
  for (const Case& c : std::vector<Case>{{"0", true, 0},
                                         {"-12", true, -12},
                                         {"+7", true, 7},
                                         {" 40\t", true, 40},
                                         {"2147483647", true, 2147483647},
                                         {"2147483648", false, 0},
                                         {"", false, 0},
                                         {"+-3", false, 0},
                                         {"12a", false, 0},
                                         {"1 2", false, 0},
                                         {"0x10", false, 0},
                                         {"[3]", false, 0}}) {
    int value = 0;
    EXPECT_EQ(ParseWholeNumber(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(ParameterFile, TheSavedNameEndsInTheExtension) {
  EXPECT_EQ(WithParameterFileExtension("/tmp/mine"), "/tmp/mine.lnp");
  EXPECT_EQ(WithParameterFileExtension("/tmp/mine.lnp"), "/tmp/mine.lnp");
  // The comparison is case-sensitive, so an upper-case extension gets a second one. The dot counts
  // too: a bare "lnp" is extended.
  EXPECT_EQ(WithParameterFileExtension("/tmp/MINE.LNP"), "/tmp/MINE.LNP.lnp");
  EXPECT_EQ(WithParameterFileExtension("lnp"), "lnp.lnp");
  EXPECT_EQ(WithParameterFileExtension(""), ".lnp");
}

std::string PresetText(int groups) {
  std::string text;
  for (int n = 0; n < groups; ++n) {
    text += "Preset " + std::to_string(n) + "\r\n";
    for (int slot = 0; slot < 4; ++slot) text += std::to_string(10 * n + slot) + "\r\n";
  }
  return text;
}

TEST(PresetList, GroupsOfARowTextAndFourValues) {
  // Both line ends may be mixed in one text, and the blank line at the end neither starts a group
  // nor counts as a problem.
  const PresetListResult two = ReadPresetListText("My sketch  \r\n1\r\n2\r\n3\r\n4\r\nSecond\n5\n6\n7\n8\n\n");
  ASSERT_EQ(two.groups.size(), 2u);
  EXPECT_EQ(two.groups[0].rowText, "My sketch  ");  // taken unchanged
  EXPECT_EQ(two.groups[0].values, (std::array<int, 4>{1, 2, 3, 4}));
  EXPECT_EQ(two.groups[1].rowText, "Second");
  EXPECT_EQ(two.groups[1].values, (std::array<int, 4>{5, 6, 7, 8}));
  EXPECT_EQ(two.problem, "");
  EXPECT_TRUE(ReadPresetListText("").groups.empty());
}

TEST(PresetList, StopsAtThirtySixGroupsAndAtABrokenGroup) {
  const PresetListResult exact = ReadPresetListText(PresetText(36));
  EXPECT_EQ(exact.groups.size(), 36u);
  EXPECT_EQ(exact.problem, "");
  // Exceeding the limit keeps the first 36 groups and reports the rest; exactly 36 is no problem.
  const PresetListResult more = ReadPresetListText(PresetText(40));
  ASSERT_EQ(more.groups.size(), 36u);
  EXPECT_EQ(more.groups[35].rowText, "Preset 35");
  EXPECT_NE(more.problem.find("more than 36"), std::string::npos);

  const PresetListResult cut = ReadPresetListText(PresetText(2) + "Third\r\n1\r\n2\r\n");
  EXPECT_EQ(cut.groups.size(), 2u);
  EXPECT_NE(cut.problem.find("line 11"), std::string::npos);
  const PresetListResult word = ReadPresetListText(PresetText(1) + "Second\r\n1\r\nmany\r\n3\r\n4\r\n");
  EXPECT_EQ(word.groups.size(), 1u);
  EXPECT_NE(word.problem.find("\"many\" at line 8"), std::string::npos);
}

}  // namespace
}  // namespace limnara
