#pragma once
// The script file: the grid's column count, its row count, then every cell one a line, column
// by column from the header row down. Lines end in CR LF; text is UTF-8, and a file whose
// bytes are not UTF-8 is read as Latin-1.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace limnara {

constexpr int kScriptColumns = 7;
// Rows a script may have, header row included: "Insert line" stops at the largest.
constexpr int kScriptMinRows = 2;
constexpr int kScriptMaxRows = 10000;
// A cell of the value and code columns holds a 32-bit number, "-2147483648" at the longest;
// the first column holds a step's name. Longer cells make no script, and the grid would lay
// out their whole text at every paint.
constexpr int kLongestNumberCell = 11;
constexpr int kLongestStepName = 1024;
// The largest file that can hold a script: every cell at its longest, three bytes of UTF-8 a
// character, CR LF ends.
constexpr qint64 kLargestScriptFile =
    2 * 8 + qint64{kScriptMaxRows} * ((kLongestStepName * 3 + 2) + (kScriptColumns - 1) * (kLongestNumberCell + 2));

// The cells of a grid, row by row.
struct ScriptCells {
  int rows = 0;
  QStringList cells;  // rows * kScriptColumns, cell (column c, row r) at r * kScriptColumns + c
  QString& At(int column, int row) { return cells[row * kScriptColumns + column]; }
  const QString& At(int column, int row) const { return cells[row * kScriptColumns + column]; }
};

QByteArray ScriptFileBytes(const ScriptCells& grid);
// Throws std::runtime_error with a message for the user when the counts are wrong or a cell
// is longer than it can be.
ScriptCells ParseScriptFile(const QByteArray& bytes);

}  // namespace limnara
