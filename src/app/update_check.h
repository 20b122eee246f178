#pragma once
// The update check: a short version text fetched from the program's web site and compared with
// the version this program was built as.
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace limnara {

// The version the program was built as, in the four characters the site's version text
// begins with. The window title ends with it, but the title is not read: a run of the
// painting effect writes its elapsed time there.
constexpr const char* kProgramVersion = " 2.0";

// The address of the version text: the environment variable LIMNARA_UPDATE_ADDRESS when it
// is set and not empty, otherwise the program's own site.
QUrl UpdateCheckAddress();
// The page the download offer opens.
QString DownloadPage();
// What the user is told when the check could not be made, in the interface language (the
// internal name: "English", "French", ..., "Hangul"); English for any other name.
QString UpdateCheckFailedMessage(const QString& language);

enum class UpdateVerdict { UpToDate, Different, NotChecked };

// Judges what the site answered. Only four version characters (letters, digits, space, '.',
// '-', '_') count as a version; anything shorter or other (an error page's "<!DO", control
// bytes) means the check could not be made. *version receives the four characters otherwise.
UpdateVerdict JudgeVersionText(const QByteArray& body, const QString& ours, QString* version);

struct VersionFetch {
  bool ok = false;  // an answer with status 200 came within the time allowed
  QByteArray body;  // at most 10 bytes of it
};

// Fetches at most 10 bytes of the address over HTTP, with the system's proxy settings and the
// program file's name as user agent. The windows keep being served while it waits, for at
// most timeoutMs milliseconds.
VersionFetch FetchVersionText(const QUrl& address, int timeoutMs);

constexpr int kUpdateCheckTimeoutMs = 10000;

}  // namespace limnara
