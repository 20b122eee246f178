// The desktop background, set through the interface of the desktop the user runs. Every outside
// program gets its arguments as a list (no shell), and a path put into a settings value or a
// script is written as a string literal of that language, so no file name changes what runs.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include "platform/desktop.h"

namespace limnara {

namespace {

// The limit holds for each program run and for the D-Bus call, not for the whole change, which can
// run several programs in turn.
constexpr int kToolTimeoutMs = 10000;

// ok means a normal exit with code 0. Output can be filled even when ok is false, so callers check
// ok first.
struct ToolRun {
  bool ok = false;
  QString output;
};

// Blocks the calling thread until the program ends or the time is up. A program that is not
// installed gives the same result as one that failed: ok false and no output.
ToolRun RunTool(const QString& name, const QStringList& arguments) {
  ToolRun run;
  const QString program = QStandardPaths::findExecutable(name);
  if (program.isEmpty()) return run;
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(program, arguments);
  // Also false when the program could not be started. After the kill, the short second wait lets
  // the process end before the QProcess is destroyed.
  if (!process.waitForFinished(kToolTimeoutMs)) {
    process.kill();
    process.waitForFinished(1000);
    return run;
  }
  run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  run.output = QString::fromUtf8(process.readAllStandardOutput());
  return run;
}

// A string in GVariant's text form, the form gsettings reads its values in.
QString GVariantString(const QString& text) {
  QString out = QStringLiteral("'");
  for (const QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
      out += QLatin1Char('\\') + c;
    else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    else
      out += c;
  }
  return out + QLatin1Char('\'');
}

// Reads back a string gsettings printed in GVariant's text form; false when it is not one.
bool ParseGVariantString(QString text, QString* value) {
  // gsettings ends its output with a line feed, which must go before the closing quote can be
  // checked. value is written only when the whole text has been read, so a false return leaves it
  // as it was.
  text = text.trimmed();
  if (text.size() < 2) return false;
  // Both quotes are accepted because GVariant prints a text that contains a single quote between
  // double quotes.
  const QChar quote = text.front();
  if ((quote != QLatin1Char('\'') && quote != QLatin1Char('"')) || text.back() != quote) return false;
  QString out;
  // The bounds leave out the opening and the closing quote.
  for (qsizetype i = 1; i + 1 < text.size(); ++i) {
    QChar c = text[i];
    if (c != QLatin1Char('\\')) {
      out += c;
      continue;
    }
    // A backslash just before the last character has escaped the closing quote, so the string
    // never ended.
    if (++i >= text.size() - 1) return false;
    c = text[i];
    // On entry i stands on the u or U. Adding the digit count leaves it on the last digit, and the
    // loop's own step moves past it. When too few digits remain, the closing quote falls into the
    // slice and the conversion fails.
    const auto hex = [&](int digits) {
      bool ok = false;
      const char32_t code = text.mid(i + 1, digits).toUInt(&ok, 16);
      if (!ok) return false;
      out += QString::fromUcs4(&code, 1);
      i += digits;
      return true;
    };
    switch (c.unicode()) {
      case 'n': out += QLatin1Char('\n'); break;
      case 't': out += QLatin1Char('\t'); break;
      case 'r': out += QLatin1Char('\r'); break;
      case 'b': out += QLatin1Char('\b'); break;
      case 'f': out += QLatin1Char('\f'); break;
      case 'v': out += QLatin1Char('\v'); break;
      case 'a': out += QLatin1Char('\a'); break;
      case 'u': if (!hex(4)) return false; break;
      case 'U': if (!hex(8)) return false; break;
      // A backslash or quote after a backslash stands for itself.
      default: out += c; break;
    }
  }
  *value = out;
  return true;
}

// A string literal of the shell's scripting language (JavaScript).
QString ScriptString(const QString& text) {
  QString out = QStringLiteral("\"");
  for (const QChar c : text) {
    // U+2028 and U+2029 count as line ends in JavaScript and could break a string literal in older
    // engines, so they are escaped like control characters.
    const ushort u = c.unicode();
    if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
      out += QLatin1Char('\\') + c;
    else if (u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029)
      out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
    else
      out += c;
  }
  return out + QLatin1Char('"');
}

// Why a desktop did not take the picture, as the middle of the user's sentence.
struct Outcome {
  bool done = false;
  QString reason;
};

Outcome Taken() { return {true, {}}; }
Outcome NotTaken(const QString& reason) { return {false, reason}; }

const QString& NoAnswer() {
  static const QString text = QStringLiteral("the desktop's settings did not answer");
  return text;
}
const QString& Differs() {
  static const QString text = QStringLiteral("the desktop's setting still names another picture afterwards");
  return text;
}

// The order in the list matters: SetThroughGSettings treats the first key as required and the
// later ones as optional.
struct GSettingsValue {
  const char* key;
  QString value;  // as the key holds it; written as a GVariant string
};

// One schema's keys through gsettings, each read back afterwards.
Outcome SetThroughGSettings(const char* schemaName, const std::vector<GSettingsValue>& values) {
  const QString schema = QString::fromLatin1(schemaName);
  // Listing the keys first shows that both the tool and the schema are there before anything is
  // written, and tells which optional keys can be set.
  const ToolRun keys = RunTool(QStringLiteral("gsettings"), {QStringLiteral("list-keys"), schema});
  if (!keys.ok) return NotTaken(NoAnswer());
  const QStringList known = keys.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const GSettingsValue& v : values) {
    const QString key = QString::fromLatin1(v.key);
    // Older releases of a desktop lack a newer key (the dark look's picture); the first key is
    // the one that must be there.
    if (!known.contains(key)) {
      // v refers to the element inside the vector, so comparing addresses identifies the first
      // entry.
      if (&v == &values.front()) return NotTaken(NoAnswer());
      continue;
    }
    if (!RunTool(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, GVariantString(v.value)}).ok)
      return NotTaken(NoAnswer());
  }
  // A set that exits with 0 does not prove that the value was kept, so a fresh process reads each
  // key again. This pass skips the same keys as the first, since reading an absent key would fail
  // the whole change.
  for (const GSettingsValue& v : values) {
    const QString key = QString::fromLatin1(v.key);
    if (!known.contains(key)) continue;
    const ToolRun read = RunTool(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key});
    QString stored;
    if (!read.ok || !ParseGVariantString(read.output, &stored)) return NotTaken(NoAnswer());
    if (stored != v.value) return NotTaken(Differs());
  }
  return Taken();
}

// Writes the same picture to each last-image property the channel lists, then reads all of them
// back. One failed write or differing value makes the whole result a failure; properties already
// written are not put back.
Outcome SetOnXfce(const QString& path) {
  const QString channel = QStringLiteral("xfce4-desktop");
  const ToolRun list = RunTool(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), channel, QStringLiteral("-l")});
  if (!list.ok) return NotTaken(NoAnswer());
  const QStringList properties = list.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QStringList images;
  for (const QString& p : properties)
    if (p.endsWith(QLatin1String("/last-image"))) images << p;
  if (images.isEmpty()) {
    // A desktop that never had a picture: one for the first workspace of every monitor.
    for (const QScreen* screen : QGuiApplication::screens())
      images << QStringLiteral("/backdrop/screen0/monitor%1/workspace0/last-image").arg(screen->name());
    // With a screen named HDMI-1 the loop gives
    // /backdrop/screen0/monitorHDMI-1/workspace0/last-image; this name serves when no screen is
    // reported.
    if (images.isEmpty()) images << QStringLiteral("/backdrop/screen0/monitor0/workspace0/last-image");
  }
  const auto set = [&](const QString& property, const char* type, const QString& value) {
    QStringList arguments{QStringLiteral("-c"), channel, QStringLiteral("-p"), property};
    // xfconf-query creates a property only with -n, and then needs its type; one that exists is
    // changed with -s alone.
    if (!properties.contains(property)) arguments << QStringLiteral("-n") << QStringLiteral("-t") << QString::fromLatin1(type);
    arguments << QStringLiteral("-s") << value;
    return RunTool(QStringLiteral("xfconf-query"), arguments).ok;
  };
  // The style property sits beside the picture's, so its name is found by swapping the last part
  // of the path. Its result is not looked at: a picture that is in place counts even if the
  // stretching was not taken.
  for (const QString& image : images) {
    if (!set(image, "string", path)) return NotTaken(NoAnswer());
    // Stretched over the screen.
    const QString style = image.left(image.size() - int(qstrlen("last-image"))) + QStringLiteral("image-style");
    set(style, "int", QStringLiteral("3"));
  }
  for (const QString& image : images) {
    const ToolRun read = RunTool(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), channel, QStringLiteral("-p"), image});
    if (!read.ok) return NotTaken(NoAnswer());
    QString stored = read.output;
    // Only the line feed added by the tool is removed; trimming would also take spaces that belong
    // to the path.
    if (stored.endsWith(QLatin1Char('\n'))) stored.chop(1);
    if (stored != path) return NotTaken(Differs());
  }
  return Taken();
}

// Plasma is changed by a script run inside its shell. The address enters it through ScriptString,
// and the script's printed lines are the only evidence of what was stored.
Outcome SetOnPlasma(const QString& uri) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return NotTaken(NoAnswer());
  // Sets every desktop's picture, stretched, and prints what each holds afterwards.
  const QString script = QStringLiteral(
                             "var url = %1;\n"
                             "var held = [];\n"
                             "var all = desktops();\n"
                             "for (var i = 0; i < all.length; ++i) {\n"
                             "  var d = all[i];\n"
                             "  d.wallpaperPlugin = \"org.kde.image\";\n"
                             "  d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
                             "  d.writeConfig(\"Image\", url);\n"
                             "  d.writeConfig(\"FillMode\", 0);\n"
                             "  held.push(d.readConfig(\"Image\"));\n"
                             "}\n"
                             "print(held.join(\"\\n\"));\n")
                             .arg(ScriptString(uri));
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                                                     QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
  call << script;
  const QDBusReply<QString> reply = bus.call(call, QDBus::Block, kToolTimeoutMs);
  // An invalid reply covers an absent shell, a refused call and a timeout alike.
  if (!reply.isValid()) return NotTaken(NoAnswer());
  const QStringList held = reply.value().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Nothing printed means that no desktop was shown to hold the picture, so it is no success.
  if (held.isEmpty()) return NotTaken(Differs());
  // The encoded address contains no line feed, so splitting at line feeds cannot cut it apart.
  for (const QString& h : held)
    if (h.trimmed() != uri) return NotTaken(Differs());
  return Taken();
}

}  // namespace

// The first entry that is known decides, whatever its case. In "ubuntu:GNOME" the first name
// matches nothing and is passed over, and the second gives Gnome.
DesktopKind DesktopFromList(const QString& xdgCurrentDesktop) {
  for (const QString& entry : xdgCurrentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    const QString name = entry.trimmed().toLower();
    if (name == QLatin1String("gnome") || name == QLatin1String("unity") || name == QLatin1String("budgie") ||
        name == QLatin1String("gnome-classic") || name == QLatin1String("gnome-flashback"))
      return DesktopKind::Gnome;
    if (name == QLatin1String("x-cinnamon") || name == QLatin1String("cinnamon")) return DesktopKind::Cinnamon;
    if (name == QLatin1String("mate")) return DesktopKind::Mate;
    if (name == QLatin1String("xfce")) return DesktopKind::Xfce;
    if (name == QLatin1String("kde")) return DesktopKind::Plasma;
  }
  return DesktopKind::Unknown;
}

bool SetDesktopWallpaper(const QString& pictureFile, QString* error) {
  // Other processes resolve relative paths against their own folder, so the path is made absolute
  // here.
  const QString path = QFileInfo(pictureFile).absoluteFilePath();
  const QString uri = QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
  const QString desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
  const QString stretched = QStringLiteral("stretched");
  Outcome outcome;
  switch (DesktopFromList(desktops)) {
    case DesktopKind::Gnome:
      outcome = SetThroughGSettings("org.gnome.desktop.background",
                                    {{"picture-uri", uri}, {"picture-uri-dark", uri}, {"picture-options", stretched}});
      break;
    case DesktopKind::Cinnamon:
      outcome = SetThroughGSettings("org.cinnamon.desktop.background", {{"picture-uri", uri}, {"picture-options", stretched}});
      break;
    case DesktopKind::Mate:
      // MATE's key holds a plain path, where the GNOME and Cinnamon keys hold a URI.
      outcome = SetThroughGSettings("org.mate.background", {{"picture-filename", path}, {"picture-options", stretched}});
      break;
    case DesktopKind::Xfce: outcome = SetOnXfce(path); break;
    case DesktopKind::Plasma: outcome = SetOnPlasma(uri); break;
    case DesktopKind::Unknown:
      outcome = NotTaken(desktops.isEmpty()
                             ? QStringLiteral("the desktop does not say which desktop it is")
                             : QStringLiteral("Limnara does not know how to set the background of this desktop (%1)").arg(desktops));
      break;
  }
  // error may be null and is left untouched on success. Both texts go into one arg call, so a "%2"
  // inside a file name is not taken for a placeholder.
  if (!outcome.done && error)
    *error = QStringLiteral("The picture was saved as \"%1\", but it could not be made the desktop background: %2. "
                            "You can choose this file as the background in the desktop's own settings.")
                 .arg(QDir::toNativeSeparators(path), outcome.reason);
  return outcome.done;
}

}  // namespace limnara
