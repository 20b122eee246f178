/*
 * Builds a language's table from a text in the program's resources: Load checks the name, reads
 * the file and hands its bytes to FromText. A missing or unreadable file gives an empty table, not
 * an error.
 */
#include "platform/language_table.h"

#include <QFile>

namespace limnara {

LanguageTable LanguageTable::FromText(const QByteArray& utf8) {
  QStringList lines = QString::fromUtf8(utf8).split(QLatin1Char('\n'));
  // The newline that ends the last line opens no line of its own.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  return LanguageTable(std::move(lines));
}

static QString ResourcePath(const QString& name) { return QStringLiteral(":/lang/%1.txt").arg(name); }

// A slash is refused so that a name cannot lead into another resource folder.
bool LanguageTable::Available(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && QFile::exists(ResourcePath(name));
}

LanguageTable LanguageTable::Load(const QString& name) {
  if (!Available(name)) return LanguageTable();
  QFile file(ResourcePath(name));
  if (!file.open(QIODevice::ReadOnly)) return LanguageTable();
  return FromText(file.readAll());
}

// Loaded on the first call and kept for the later ones.
const LanguageTable& EnglishTable() {
  static const LanguageTable table = LanguageTable::Load(QStringLiteral("English"));
  return table;
}

}  // namespace limnara
