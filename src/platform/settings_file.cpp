/*
 * Turns settings values into a list of text lines and back, and stores such a list as UTF-8 with
 * CR LF line ends. The format has no keys: a value is known by its position, and the bracketed
 * headers are check lines. SettingsLines and ReadSettingsLines must therefore go through the same
 * fields in the same order. SplitSettingsText prepares a file's bytes for the reader, and
 * WriteSettingsFile takes the writer's lines.
 */
#include "platform/settings_file.h"

#include <algorithm>
#include <exception>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/file_saving.h"

namespace limnara {

namespace {
// Writer and reader both pick these by index, so their order is part of the file format.
const char* const kHeaders[] = {"[Skin number]", "[Main window size and position]", "[Language]", "[Directories]",
                                "[Frames]",      "[Text]",
                                "[Texture]",     "[Update]",
                                "[Preview]",     "[SaveParametersInFilename]"};

QString Bool(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

QString StyleWords(const SettingsValues& v) {
  QString words;
  if (v.Bold) words += QStringLiteral("Bold ");
  if (v.Italic) words += QStringLiteral("Italic ");
  if (v.Underline) words += QStringLiteral("Underline ");
  if (v.StrikeOut) words += QStringLiteral("Strikeout ");
  return words;
}
}  // namespace

// Takes an optional sign and the digits 0 to 9, nothing else. Blanks, an empty text or a sign
// alone give false, and value is then left as it was.
bool ParseDecimal(const QString& text, int& value) {
  int i = 0;
  const int n = static_cast<int>(text.size());
  bool negative = false;
  if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  if (i == n) return false;
  std::int64_t v = 0;
  for (; i < n; ++i) {
    const QChar c = text[i];
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    v = v * 10 + (c.unicode() - '0');
    // 2147483648 may pass here because "-2147483648" is a valid int; without the minus sign the
    // range check after the loop turns it down. Leaving early also keeps v from overflowing on a
    // long run of digits.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return false;
  value = static_cast<int>(v);
  return true;
}

QStringList SettingsLines(const SettingsValues& v) {
  const auto num = [](std::int64_t n) { return QString::number(n); };
  QStringList lines = {
      kHeaders[0], num(v.SkinNumber),
      kHeaders[1], num(v.Left), num(v.Top), num(v.Width), num(v.Height),
      kHeaders[2], v.Language,
      kHeaders[3], v.OpenDir, v.BrushDir,
      kHeaders[4], num(v.FrameStyle), num(v.UpDown2), num(v.UpDown3), num(v.UpDown4), num(v.TrackBar1),
      num(v.TrackBar2), num(v.TrackBar3), num(v.Shape1Color), num(v.Shape2Color), num(v.Edit1), num(v.Edit2),
      v.AddFrame ? QStringLiteral("Checked") : QStringLiteral("Unchecked"),
      kHeaders[5], v.TextLine, num(v.PositionPreset), num(v.UserX), num(v.UserY), v.FontName, num(v.FontSize),
      StyleWords(v), num(v.FontColor),
      kHeaders[6], num(v.TextureNumber), num(v.TextureStrength),
      kHeaders[7], Bool(v.CheckForUpdates),
      kHeaders[8], Bool(v.ShowPreview),
      kHeaders[9], Bool(v.SaveParametersInFilename),
  };
  // A folder or a text with a line feed in it would shift every line after it. A carriage
  // return stays: the reader takes off only the one that ends a line, so a value read with
  // one is written back with it.
  for (QString& line : lines) line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return lines;
}

int ReadSettingsLines(const QStringList& lines, SettingsValues& v) {
  const int count = std::min(static_cast<int>(lines.size()), kSettingsLines);
  // Every line has its fixed place. A check line that differs makes its own section keep the
  // defaults (its values may belong to something else); an unsound value keeps its own
  // default. Neither costs the lines after it.
  int at = 0;
  int lastTaken = 0;
  bool sectionSound = false;
  const auto header = [&](int h) {
    sectionSound = at < count && lines[at] == QLatin1String(kHeaders[h]);
    ++at;
  };
  // Steps on even when it hands out nothing, so later sections are still found in their places.
  // lastTaken counts from 1 and grows even if the value then fails to parse.
  const auto next = [&]() -> const QString* {
    const int i = at++;
    if (!sectionSound || i >= count) return nullptr;
    lastTaken = i + 1;
    return &lines[i];
  };
  const auto text = [&](QString& out) {
    if (const QString* line = next()) out = *line;
  };
  const auto number = [&](int& out) {
    int n = 0;
    if (const QString* line = next(); line && ParseDecimal(*line, n)) out = n;
  };
  // Colours are plain red, green and blue: anything else would be written back as a number
  // the next start could not read.
  const auto colour = [&](TColor& out) {
    int n = 0;
    if (const QString* line = next(); line && ParseDecimal(*line, n) && n >= 0 && n <= 0xFFFFFF)
      out = static_cast<TColor>(n);
  };
  // Text other than "True" reads as false, "true" and "1" included; only a line that is not handed
  // out keeps the default.
  const auto trueOrFalse = [&](bool& out) {
    if (const QString* line = next()) out = *line == QLatin1String("True");
  };
  header(0);
  // Compared as text, so "01" or "4" leaves the skin number unchanged.
  if (const QString* skin = next()) {
    if (*skin == QLatin1String("1")) v.SkinNumber = 1;
    else if (*skin == QLatin1String("2")) v.SkinNumber = 2;
    else if (*skin == QLatin1String("3")) v.SkinNumber = 3;
  }
  header(1);
  number(v.Left);
  number(v.Top);
  number(v.Width);
  number(v.Height);
  header(2);
  text(v.Language);
  header(3);
  text(v.OpenDir);
  text(v.BrushDir);
  header(4);
  for (int* n : {&v.FrameStyle, &v.UpDown2, &v.UpDown3, &v.UpDown4, &v.TrackBar1, &v.TrackBar2, &v.TrackBar3})
    number(*n);
  colour(v.Shape1Color);
  colour(v.Shape2Color);
  number(v.Edit1);
  number(v.Edit2);
  // The call is still needed for its step: without it header(5) would be compared with the
  // add-frame line, and the sections from there on would be one line off.
  next();  // the add-frame box is not read back
  header(5);
  text(v.TextLine);
  number(v.PositionPreset);
  number(v.UserX);
  number(v.UserY);
  text(v.FontName);
  number(v.FontSize);
  // StyleWords writes "Bold Italic " for those two styles. A word found sets its flag; a missing
  // word leaves the flag as v brought it.
  if (const QString* words = next()) {
    if (words->contains(QLatin1String("Bold"))) v.Bold = true;
    if (words->contains(QLatin1String("Italic"))) v.Italic = true;
    if (words->contains(QLatin1String("Underline"))) v.Underline = true;
    if (words->contains(QLatin1String("Strikeout"))) v.StrikeOut = true;
  }
  number(v.FontColor);
  header(6);
  number(v.TextureNumber);
  number(v.TextureStrength);
  header(7);
  trueOrFalse(v.CheckForUpdates);
  header(8);
  trueOrFalse(v.ShowPreview);
  header(9);
  trueOrFalse(v.SaveParametersInFilename);
  // A list of only "[Skin number]" and "1" gives 2; with no matching header the result is 0.
  return lastTaken;
}

QStringList SplitSettingsText(const QByteArray& text) {
  QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
  // Only one empty piece goes: "A\r\n\r\n" keeps its second line, which may be a value that is an
  // empty text.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  return lines;
}

QString SettingsFilePath() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
      .filePath(QStringLiteral("Limnara.ini"));
}

bool WriteSettingsFile(const QString& path, const QStringList& lines) {
  // The folder may not exist yet. If it cannot be made, the save below throws and the result is
  // false.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QByteArray bytes;
  for (const QString& line : lines) bytes += line.toUtf8() + "\r\n";
  try {
    SaveFileBytes(path, bytes);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace limnara
