#include "platform/settings_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace limnara {

namespace {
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
  // A folder or a text with a line break in it would shift every line after it.
  for (QString& line : lines) {
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  }
  return lines;
}

int ReadSettingsLines(const QStringList& lines, SettingsValues& v) {
  int read = 0;
  // Each step takes the next line; a missing or unsound one ends the reading there.
  const auto header = [&](int h) {
    if (read >= lines.size() || lines[read] != QLatin1String(kHeaders[h])) return false;
    ++read;
    return true;
  };
  const auto text = [&](QString& out) {
    if (read >= lines.size()) return false;
    out = lines[read++];
    return true;
  };
  const auto number = [&](auto& out) {
    int n = 0;
    if (read >= lines.size() || !ParseDecimal(lines[read], n)) return false;
    out = static_cast<std::remove_reference_t<decltype(out)>>(n);
    ++read;
    return true;
  };
  QString s;
  if (!header(0) || !text(s)) return read;
  if (s == QLatin1String("1")) v.SkinNumber = 1;
  else if (s == QLatin1String("2")) v.SkinNumber = 2;
  else if (s == QLatin1String("3")) v.SkinNumber = 3;
  if (!header(1) || !number(v.Left) || !number(v.Top) || !number(v.Width) || !number(v.Height)) return read;
  if (!header(2) || !text(v.Language)) return read;
  if (!header(3) || !text(v.OpenDir) || !text(v.BrushDir)) return read;
  if (!header(4) || !number(v.FrameStyle) || !number(v.UpDown2) || !number(v.UpDown3) || !number(v.UpDown4) ||
      !number(v.TrackBar1) || !number(v.TrackBar2) || !number(v.TrackBar3) || !number(v.Shape1Color) ||
      !number(v.Shape2Color) || !number(v.Edit1) || !number(v.Edit2) || !text(s))
    return read;
  if (!header(5) || !text(v.TextLine) || !number(v.PositionPreset) || !number(v.UserX) || !number(v.UserY) ||
      !text(v.FontName) || !number(v.FontSize) || !text(s))
    return read;
  if (s.contains(QLatin1String("Bold"))) v.Bold = true;
  if (s.contains(QLatin1String("Italic"))) v.Italic = true;
  if (s.contains(QLatin1String("Underline"))) v.Underline = true;
  if (s.contains(QLatin1String("Strikeout"))) v.StrikeOut = true;
  if (!number(v.FontColor)) return read;
  if (!header(6) || !number(v.TextureNumber) || !number(v.TextureStrength)) return read;
  if (!header(7) || !text(s)) return read;
  v.CheckForUpdates = s == QLatin1String("True");
  if (!header(8) || !text(s)) return read;
  v.ShowPreview = s == QLatin1String("True");
  if (!header(9) || !text(s)) return read;
  v.SaveParametersInFilename = s == QLatin1String("True");
  return read;
}

QStringList SplitSettingsText(const QByteArray& text) {
  QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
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
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  for (const QString& line : lines) {
    const QByteArray bytes = line.toUtf8() + "\r\n";
    if (file.write(bytes) != bytes.size()) {
      file.cancelWriting();
      return false;
    }
  }
  return file.commit();
}

}  // namespace limnara
