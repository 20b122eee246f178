#pragma once
// The two text layouts with the ".lnp" extension: the parameter file, which stores every
// effect's slider values and the chosen list row, and the preset list named on the command
// line, which renames rows of the effect list and sets slider values. Plain text in, plain
// data out; the drawing-parameters window applies the result.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace limnara {

// The window's per-effect tables: effect number by slot, of which effects 0..29 and slots
// 0..4 are used.
constexpr int kParamTableSize = 36;
using ParamValueTable = std::array<std::array<int, kParamTableSize>, kParamTableSize>;

// Effects 0..28 are stored; Abstract (29) is neither written nor read.
constexpr int kParameterFileGroups = 29;
constexpr int kParameterFileLines = 6 * kParameterFileGroups + 1;  // 175
constexpr const char* kParameterFileName = "Params.lnp";
constexpr const char* kParameterFileExtension = ".lnp";
// Only this much of a file is looked at; a parameter file is under 2 KB.
constexpr std::size_t kMaxParameterFileBytes = 1 << 20;

// The 175 lines, without line ends.
std::vector<std::string> ParameterFileLines(const ParamValueTable& values, int row);
// The file's bytes: every line ends in CR LF.
std::string ParameterFileText(const ParamValueTable& values, int row);
// The name the save command writes to: ".lnp" is appended unless the name ends in exactly
// ".lnp" (letter case counts).
std::string WithParameterFileExtension(const std::string& name);

// Splits text into lines ending in CR LF or LF; a last line without an end still counts.
std::vector<std::string> SplitTextLines(std::string_view text);
// A line as a whole number: blanks around it allowed, a sign, decimal digits, within 32 bits.
bool ParseWholeNumber(std::string_view text, int& value);

struct ParameterFileResult {
  // The row line's number. Meaningful when complete or truncated (the reader got that far).
  int row = 0;
  bool rowRead = false;
  // Lines the file held (up to the 175 that are read).
  int linesRead = 0;
  // The reading stopped at a line that is not a whole number; the values stored before it
  // stay, as the file gave them.
  bool conversionFailed = false;
  int failedLine = 0;  // 1-based
  std::string failedText;
};

// Reads a parameter file's text into values[0..28][0..4]. Each missing line at the end is
// replaced by the last line read ("0" while none was), so a short file repeats its last value
// into the slots after it and into the row.
ParameterFileResult ReadParameterFileText(std::string_view text, ParamValueTable& values);

// The sentence that tells the user what was wrong with a parameter file, empty when nothing
// was. rowUsable says whether the row could be chosen in the effect list.
std::string DescribeParameterFileProblem(const ParameterFileResult& result, bool rowUsable);

constexpr int kMaxPresetGroups = kParamTableSize;

struct PresetGroup {
  std::string rowText;
  std::array<int, 4> values{};  // slots 0..3
};

struct PresetListResult {
  std::vector<PresetGroup> groups;  // complete groups only, at most 36
  // Empty when the whole file was read; otherwise what stopped the reading.
  std::string problem;
};

// Groups of five lines: a row text, then four whole numbers. Blank lines after the last
// group are ignored; a group cut short, a line that is not a whole number or groups past the
// 36th end the reading with the groups before kept.
PresetListResult ReadPresetListText(std::string_view text);

}  // namespace limnara
