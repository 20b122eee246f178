#pragma once
// What the files of the drawing-parameters window share; nothing outside them includes it.
#include <QString>
#include <string>

namespace limnara {

// The merge row of the effect list, which cannot be chosen while source and result differ in
// size, and the last row, chosen in its place.
inline constexpr int kMergeRow = 33;
inline constexpr int kLastRow = 35;

inline QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace limnara
