#include "app/update_check.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace limnara {

namespace {
constexpr const char* kDefaultAddress = "http://limnara.example.org/currentversion.txt";
constexpr const char* kDownloadPage = "http://limnara.example.org/download";
constexpr qsizetype kMostBytes = 10;
constexpr qsizetype kVersionBytes = 4;

bool IsVersionCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == ' ' || u == '.' ||
         u == '-' || u == '_';
}
}  // namespace

QUrl UpdateCheckAddress() {
  const QString fromEnvironment = qEnvironmentVariable("LIMNARA_UPDATE_ADDRESS");
  return QUrl(fromEnvironment.isEmpty() ? QString::fromLatin1(kDefaultAddress) : fromEnvironment);
}

QString DownloadPage() { return QString::fromLatin1(kDownloadPage); }

UpdateVerdict JudgeVersionText(const QByteArray& body, const QString& ours, QString* version) {
  if (body.size() < kVersionBytes) return UpdateVerdict::NotChecked;
  const QByteArray head = body.left(kVersionBytes);
  for (char c : head)
    if (!IsVersionCharacter(c)) return UpdateVerdict::NotChecked;
  const QString text = QString::fromLatin1(head);
  if (version) *version = text;
  return text == ours ? UpdateVerdict::UpToDate : UpdateVerdict::Different;
}

VersionFetch FetchVersionText(const QUrl& address, int timeoutMs) {
  VersionFetch result;
  if (!address.isValid() || address.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) != 0) return result;
  QNetworkProxyFactory::setUseSystemConfiguration(true);
  QNetworkAccessManager manager;
  QNetworkRequest request(address);
  request.setHeader(QNetworkRequest::UserAgentHeader,
                    QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  request.setTransferTimeout(timeoutMs);
  QPointer<QNetworkReply> reply = manager.get(request);
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  bool enough = false;
  const auto statusIs200 = [&reply] {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
  };
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    result.body += reply->read(kMostBytes - result.body.size());
    if (result.body.size() >= kMostBytes) {
      enough = statusIs200();
      loop.quit();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
    if (result.body.size() < kMostBytes) result.body += reply->read(kMostBytes - result.body.size());
    enough = reply->error() == QNetworkReply::NoError && statusIs200();
    loop.quit();
  });
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  deadline.start(timeoutMs);
  if (!reply->isFinished()) loop.exec();
  result.ok = enough;
  if (!result.ok) result.body.clear();
  if (reply) {
    reply->disconnect(&loop);
    reply->abort();
    delete reply;
  }
  return result;
}

}  // namespace limnara
