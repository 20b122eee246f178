/*
 * Turns the slider table and the chosen row into the lines of a parameter file and back, and reads
 * preset lists. Both readers split the text with SplitTextLines, convert numbers with
 * ParseWholeNumber and report bad input in their result instead of throwing for it. The parameter
 * reader fills the caller's table as it goes, so a partial load stays in place, whereas the preset
 * reader returns complete groups for the caller to apply. No state is kept between calls.
 */
#include "drawing/parameter_files.h"

#include <charconv>
#include <limits>
#include <utility>

namespace limnara {

namespace {

// A line quoted back to the user, cut where a foreign file could make it endless.
std::string Quoted(const std::string& line) {
  constexpr std::size_t kShown = 40;
  // The limit counts bytes: a line of 40 is quoted whole, one of 41 becomes its first 40 and
  // "...".
  return "\"" + (line.size() > kShown ? line.substr(0, kShown) + "..." : line) + "\"";
}

}  // namespace

std::vector<std::string> ParameterFileLines(const ParamValueTable& values, int row) {
  std::vector<std::string> lines;
  lines.reserve(kParameterFileLines);
  for (int k = 0; k < kParameterFileGroups; ++k) {
    // Built by appending: g++ 12 warns falsely (-Wrestrict) on "[" + std::to_string(k) + "]".
    std::string heading = "[";
    heading += std::to_string(k);
    heading += ']';
    lines.push_back(std::move(heading));
    for (int slot = 0; slot < 5; ++slot) lines.push_back(std::to_string(values[k][slot]));
  }
  lines.push_back(std::to_string(row));
  return lines;
}

std::string ParameterFileText(const ParamValueTable& values, int row) {
  std::string text;
  for (const std::string& line : ParameterFileLines(values, row)) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string WithParameterFileExtension(const std::string& name) {
  const std::string_view ext = kParameterFileExtension;
  // The size test must come first, because the unsigned subtraction would wrap for a shorter name.
  // "a.LNP" does not match and becomes "a.LNP.lnp".
  if (name.size() >= ext.size() && std::string_view(name).substr(name.size() - ext.size()) == ext) return name;
  return name + std::string(ext);
}

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A line end that closes the text adds no empty line after it: "a\r\nb\r\n" gives two lines,
  // "a\n\nb" gives three, and an empty text gives none.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (last) break;
    start = end + 1;
  }
  return lines;
}

bool ParseWholeNumber(std::string_view text, int& value) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // std::from_chars takes a minus sign but no plus, so the plus is removed by hand. The test below
  // then refuses "+-5", which would otherwise be read as -5, and a lone "+".
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && text.front() == '-')) return false;
  long long parsed = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, parsed);
  // Requiring the conversion to reach the end refuses text such as "12x" or "1 2".
  if (error != std::errc() || end != last) return false;
  // Parsing in long long lets 2147483648 convert and then fail this range test. The target is
  // written only after every test, so a refused text leaves it unchanged.
  if (parsed < std::numeric_limits<int>::min() || parsed > std::numeric_limits<int>::max()) return false;
  value = static_cast<int>(parsed);
  return true;
}

ParameterFileResult ReadParameterFileText(std::string_view text, ParamValueTable& values) {
  const std::vector<std::string> lines = SplitTextLines(text);
  ParameterFileResult result;
  std::size_t next = 0;
  // This start value makes an empty text store 0 in every slot read and in the row.
  std::string current = "0";
  // Reads the next line into the current text, unless the file has ended.
  auto read = [&] {
    // Past the end, current keeps its last text. With only "[0]", "5" and "7", slots 0 and 1 get 5
    // and 7, and every later slot and the row get 7. A file that ends right after a heading fails
    // instead, because the heading itself is then converted.
    if (next < lines.size()) {
      current = lines[next++];
      result.linesRead = static_cast<int>(next);
    }
  };
  auto convert = [&](int& target) {
    int number = 0;
    if (ParseWholeNumber(current, number)) {
      target = number;
      return true;
    }
    result.conversionFailed = true;
    // read() has already moved next past the line, so next is that line's number counted from 1.
    result.failedLine = static_cast<int>(next);
    result.failedText = current;
    return false;
  };
  for (int k = 0; k < kParameterFileGroups; ++k) {
    read();  // the group's header, not examined
    for (int slot = 0; slot < 5; ++slot) {
      read();
      if (!convert(values[k][slot])) return result;
    }
  }
  // Lines after this one are ignored, and linesRead never exceeds 175.
  read();
  int row = 0;
  if (!convert(row)) return result;
  result.row = row;
  result.rowRead = true;
  return result;
}

std::string DescribeParameterFileProblem(const ParameterFileResult& result, bool rowUsable) {
  // A failed conversion is reported alone; a short file and an unusable row can share one message.
  if (result.conversionFailed) {
    return "This is not a parameter file: " + Quoted(result.failedText) + " (line " + std::to_string(result.failedLine) +
           ") is not a number. The values before it were loaded.";
  }
  std::string problem;
  if (result.linesRead == 0) {
    problem = "The parameter file is empty.";
  } else if (result.linesRead < kParameterFileLines) {
    problem = "The parameter file ends early (" + std::to_string(result.linesRead) + " of " +
              std::to_string(kParameterFileLines) + " lines); its last value was repeated into the missing ones.";
  }
  if (!rowUsable) {
    if (!problem.empty()) problem += " ";
    problem += "Row " + std::to_string(result.row) + " is not an effect of the list; the chosen effect stays.";
  }
  return problem;
}

PresetListResult ReadPresetListText(std::string_view text) {
  std::vector<std::string> lines = SplitTextLines(text);
  // A blank line or two left after the last group by an editor is not a group of its own.
  while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos) lines.pop_back();
  PresetListResult result;
  std::size_t next = 0;
  while (next < lines.size()) {
    // Tested only when another line follows, so a list of exactly 36 groups reports no problem.
    if (result.groups.size() == kMaxPresetGroups) {
      result.problem = "The preset list holds more than " + std::to_string(kMaxPresetGroups) +
                       " groups; the groups after the " + std::to_string(kMaxPresetGroups) + "th were left out.";
      return result;
    }
    const std::size_t groupStart = next;
    PresetGroup group;
    // The row text is taken unchecked. A blank line between two groups is therefore read as a row
    // text and shifts the lines after it.
    group.rowText = lines[next++];
    for (int slot = 0; slot < 4; ++slot) {
      if (next >= lines.size()) {
        result.problem = "The preset list ends inside the group that starts at line " + std::to_string(groupStart + 1) +
                         "; that group was left out.";
        return result;
      }
      if (!ParseWholeNumber(lines[next], group.values[slot])) {
        result.problem = "The preset list has " + Quoted(lines[next]) + " at line " + std::to_string(next + 1) +
                         ", where a number belongs; the groups before it were loaded.";
        return result;
      }
      ++next;
    }
    result.groups.push_back(std::move(group));
  }
  return result;
}

}  // namespace limnara
