/*
 * Connects the program to the user's desktop: where documents go, opening a web page, progress on
 * the launcher entry and the locale identifier. The progress call remembers the last state it
 * sent, so its result depends on earlier calls; the other functions keep no state of their own.
 * Failures mostly fall back to something usable, such as the home folder or a copied address.
 */
#include "platform/desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>
#include <QVariantMap>
#include <algorithm>

#include "platform/dialogs.h"

namespace limnara {

namespace {
// Has no ".desktop" suffix; SetTaskbarProgress adds it when it builds the launcher's address.
constexpr const char* kDesktopEntryId = "org.example.limnara";
}  // namespace

QString DocumentsFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Qt returns an empty string when it cannot determine the location; the home folder then stands
  // in.
  return folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation) : folder;
}

QString DocumentsFile(const QString& fileName) {
  const QString folder = DocumentsFolder();
  QDir().mkpath(folder);
  return QDir(folder).filePath(fileName);
}

bool OpenWebPage(const QString& url) {
  if (QDesktopServices::openUrl(QUrl(url))) return true;
  // Copied before the box opens, so the address can be pasted while the box still waits.
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(url);
  MessageBox({QStringLiteral("No web browser could be opened for this page. Its address has been copied, so that you "
                             "can paste it into a browser:\n\n%1")
                  .arg(url),
              QApplication::applicationName(), MsgButtons::Ok, MsgIcon::Warning, true});
  return false;
}

QString DesktopEntryId() { return QString::fromLatin1(kDesktopEntryId); }

bool TaskbarProgressAvailable() { return QDBusConnection::sessionBus().isConnected(); }

void SetTaskbarProgress(int percent) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  const bool visible = percent >= 0;
  // Maps 50 to 0.5 and caps 150 at 1.0. A negative percent gives 0.0 with the bar hidden, so -1
  // and -5 count as the same state.
  const double progress = visible ? std::min(percent, 100) / 100.0 : 0.0;
  // Every signal wakes each dock on the bus: only a change is worth one.
  static bool sent = false;
  static bool sentVisible = false;
  static double sentProgress = 0.0;
  // Comparing doubles exactly works because equal percents give the same quotient. The first call
  // passes since nothing has been sent yet.
  if (sent && sentVisible == visible && sentProgress == progress) return;
  QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/limnara/LauncherEntry"),
                                                   QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                   QStringLiteral("Update"));
  QVariantMap properties;
  properties.insert(QStringLiteral("progress-visible"), visible);
  properties.insert(QStringLiteral("progress"), progress);
  // The signal carries the entry's address first, then the property map; listeners match the
  // address to the launcher they show.
  signal << QStringLiteral("application://%1.desktop").arg(DesktopEntryId()) << properties;
  // The state is recorded only after the bus accepts the message, so a failed send is tried again
  // on the next call, even with the same percent.
  if (!bus.send(signal)) return;
  sent = true;
  sentVisible = visible;
  sentProgress = progress;
}

// Mostly the language alone decides and the territory is ignored: Canadian French also gives 1036.
// Chinese and Serbian are split by script, Portuguese by territory.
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
    // Traditional script gives 1028, any other 2052.
    case QLocale::Chinese: return locale.script() == QLocale::TraditionalChineseScript ? 1028 : 2052;
    case QLocale::Serbian: return locale.script() == QLocale::CyrillicScript ? 3098 : 2074;
    // Only Brazil gets 1046; Portugal and every other territory get 2070.
    case QLocale::Portuguese: return locale.territory() == QLocale::Brazil ? 1046 : 2070;
    case QLocale::Japanese: return 1041;
    case QLocale::Korean: return 1042;
    case QLocale::Slovenian: return 1060;
    // English of any territory ends here too, as does each language not listed.
    default: return 1033;
  }
}

int UserLocaleId() { return LocaleIdFor(QLocale::system()); }

}  // namespace limnara
