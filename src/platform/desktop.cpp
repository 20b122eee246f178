#include "platform/desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QVariantMap>

namespace limnara {

QString DocumentsFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation) : folder;
}

bool OpenWebPage(const QString& url) { return QDesktopServices::openUrl(QUrl(url)); }

namespace {
constexpr const char* kBackgroundSchema = "org.gnome.desktop.background";

bool RunGSettings(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished(1000);
    return false;
  }
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
}  // namespace

bool SetDesktopWallpaper(const QString& pictureFile, QString* error) {
  const QString noSetting = QStringLiteral("This desktop has no background setting that Limnara can change.");
  const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
  if (program.isEmpty() || !RunGSettings(program, {QStringLiteral("list-keys"), kBackgroundSchema})) {
    if (error) *error = noSetting;
    return false;
  }
  const QString uri = QUrl::fromLocalFile(QFileInfo(pictureFile).absoluteFilePath()).toString();
  bool done = RunGSettings(program, {QStringLiteral("set"), kBackgroundSchema, QStringLiteral("picture-uri"), uri});
  // Newer desktops keep a second picture for their dark look; older ones lack the key.
  RunGSettings(program, {QStringLiteral("set"), kBackgroundSchema, QStringLiteral("picture-uri-dark"), uri});
  // Not tiled, stretched over the screen.
  RunGSettings(program, {QStringLiteral("set"), kBackgroundSchema, QStringLiteral("picture-options"),
                         QStringLiteral("stretched")});
  if (!done && error) *error = noSetting;
  return done;
}

bool TaskbarProgressAvailable() { return QDBusConnection::sessionBus().isConnected(); }

void SetTaskbarProgress(int percent) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/limnara/LauncherEntry"),
                                                   QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                   QStringLiteral("Update"));
  QVariantMap properties;
  properties.insert(QStringLiteral("progress-visible"), percent >= 0);
  properties.insert(QStringLiteral("progress"), percent < 0 ? 0.0 : std::min(percent, 100) / 100.0);
  signal << QStringLiteral("application://limnara.desktop") << properties;
  bus.send(signal);
}

int LocaleIdFor(const QLocale& locale) {
  switch (locale.language()) {
    case QLocale::French: return 1036;
    case QLocale::German: return 1031;
    case QLocale::Italian: return 1040;
    case QLocale::Czech: return 1029;
    case QLocale::Polish: return 1045;
    case QLocale::Dutch: return 1043;
    case QLocale::Finnish: return 1035;
    case QLocale::Russian: return 1049;
    case QLocale::Romanian: return 1048;
    case QLocale::Arabic: return 1025;
    case QLocale::Spanish: return 3082;
    case QLocale::Afrikaans: return 1078;
    case QLocale::Swedish: return 1053;
    case QLocale::Greek: return 1032;
    case QLocale::Latvian: return 1062;
    case QLocale::Hungarian: return 1038;
    case QLocale::Turkish: return 1055;
    case QLocale::Chinese: return locale.script() == QLocale::TraditionalChineseScript ? 1028 : 2052;
    case QLocale::Serbian: return locale.script() == QLocale::CyrillicScript ? 3098 : 2074;
    case QLocale::Portuguese: return locale.territory() == QLocale::Brazil ? 1046 : 2070;
    case QLocale::Japanese: return 1041;
    case QLocale::Korean: return 1042;
    case QLocale::Slovenian: return 1060;
    default: return 1033;
  }
}

int UserLocaleId() { return LocaleIdFor(QLocale::system()); }

}  // namespace limnara
