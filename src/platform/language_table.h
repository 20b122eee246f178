#pragma once
// The interface texts of one language, addressed by line number; a line the table does not
// hold reads as an empty text. The tables travel inside the program (":/lang/<Name>.txt").
#include <QString>
#include <QStringList>

namespace limnara {

class LanguageTable {
 public:
  LanguageTable() = default;
  explicit LanguageTable(QStringList lines) : lines_(std::move(lines)) {}
  // Splits UTF-8 text into lines (CR LF or LF); trailing blanks stay part of a line.
  static LanguageTable FromText(const QByteArray& utf8);
  // The table named "English", "French", ...; an empty table when there is none.
  static LanguageTable Load(const QString& name);
  static bool Available(const QString& name);

  QString Line(int n) const { return n >= 0 && n < lines_.size() ? lines_[n] : QString(); }
  int Count() const { return static_cast<int>(lines_.size()); }

 private:
  QStringList lines_;
};

// A table line as the text of a menu item or button: an "&" shows as itself rather than
// marking an access key.
inline QString MenuText(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }
// The line back from a menu item's text (undoes MenuText only).
inline QString PlainText(QString text) { return text.replace(QLatin1String("&&"), QLatin1String("&")); }

// The English table, which every window takes its texts from as it is built.
const LanguageTable& EnglishTable();
inline QString EnglishText(int line) { return EnglishTable().Line(line); }

}  // namespace limnara
