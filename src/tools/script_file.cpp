/*
 * Turns a grid of script cells into file bytes and back. Reading decodes the bytes, splits them
 * into lines, checks both counts against the fixed limits and the actual number of lines, and only
 * then fills the grid. Failures leave through Refuse, which throws, so a caller gets a complete
 * grid or none.
 */
#include "tools/script_file.h"

#include <QStringDecoder>
#include <stdexcept>

namespace limnara {

namespace {

[[noreturn]] void Refuse(const QString& why) {
  throw std::runtime_error(("This is not a script file: " + why).toStdString());
}

int CountLine(const QString& line, const char* what) {
  bool ok = false;
  const int value = line.trimmed().toInt(&ok);
  if (!ok) Refuse(QStringLiteral("the %1 is not a number.").arg(QLatin1String(what)));
  return value;
}

// Latin-1 gives a character to each byte value, so the fallback cannot fail.
QString DecodeText(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(bytes);
}

}  // namespace

QByteArray ScriptFileBytes(const ScriptCells& grid) {
  QByteArray out;
  const auto line = [&out](const QString& text) {
    out += text.toUtf8();
    out += "\r\n";
  };
  line(QString::number(kScriptColumns));
  line(QString::number(grid.rows));
  // The file runs down the columns although the cells are stored row by row. With 3 rows, column 1
  // of the header row is the sixth line: two counts, then three cells of column 0.
  for (int c = 0; c < kScriptColumns; ++c)
    for (int r = 0; r < grid.rows; ++r) line(grid.At(c, r));
  return out;
}

ScriptCells ParseScriptFile(const QByteArray& bytes) {
  QStringList lines = DecodeText(bytes).split(QLatin1Char('\n'));
  // The line end of the last line leaves an empty piece behind it.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (QString& l : lines)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  if (lines.size() < 2) Refuse(QStringLiteral("its counts are missing."));
  const int columns = CountLine(lines[0], "column count");
  const int rows = CountLine(lines[1], "row count");
  if (columns != kScriptColumns)
    Refuse(QStringLiteral("it has %1 columns instead of %2.").arg(columns).arg(kScriptColumns));
  if (rows < kScriptMinRows || rows > kScriptMaxRows)
    Refuse(QStringLiteral("its row count %1 is outside %2 to %3.").arg(rows).arg(kScriptMinRows).arg(kScriptMaxRows));
  const qsizetype expected = 2 + static_cast<qsizetype>(kScriptColumns) * rows;
  // An exact match here is what keeps lines[next] within the list below; 3 rows need 2 + 7 x 3 =
  // 23 lines.
  if (lines.size() != expected)
    Refuse(QStringLiteral("it has %1 lines where its counts call for %2.").arg(lines.size()).arg(expected));
  ScriptCells grid;
  grid.rows = rows;
  grid.cells.resize(static_cast<qsizetype>(kScriptColumns) * rows);
  qsizetype next = 2;
  for (int c = 0; c < kScriptColumns; ++c) {
    const int longest = c == 0 ? kLongestStepName : kLongestNumberCell;
    for (int r = 0; r < rows; ++r, ++next) {
      if (lines[next].size() > longest)
        Refuse(c == 0 ? QStringLiteral("line %1 is longer than a step's name can be.").arg(next + 1)
                      : QStringLiteral("line %1 is longer than a number can be.").arg(next + 1));
      grid.At(c, r) = lines[next];
    }
  }
  return grid;
}

}  // namespace limnara
