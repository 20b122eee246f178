/*
 * Asks a web address for a short version text and compares it with the program's own.
 * FetchVersionText returns at most the first ten bytes of a successful reply, and JudgeVersionText
 * reads the first four of such a body and gives the verdict. UpdateCheckAddress supplies the
 * address, and UpdateCheckFailedMessage the words for a check that gave no answer. The fetch waits
 * in a local event loop, so other events of the program go on being handled before it returns.
 */
#include "app/update_check.h"

#include <utility>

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
// Reading stops at this many bytes, however long the reply is.
constexpr qsizetype kMostBytes = 10;
// The compared part of the reply, as in "3.50"; a text of another length can therefore not match
// as ours.
constexpr qsizetype kVersionBytes = 4;

// Accepts ASCII letters, digits, space, dot, hyphen and underscore. Bytes from 0x80 up fail, and
// so does the "<" that opens an HTML page.
bool IsVersionCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == ' ' || u == '.' ||
         u == '-' || u == '_';
}
}  // namespace

// An unset variable and an empty one both lead to the built-in address.
QUrl UpdateCheckAddress() {
  const QString fromEnvironment = qEnvironmentVariable("LIMNARA_UPDATE_ADDRESS");
  return QUrl(fromEnvironment.isEmpty() ? QString::fromLatin1(kDefaultAddress) : fromEnvironment);
}

QString DownloadPage() { return QString::fromLatin1(kDownloadPage); }

// The message of a check that could not be made. The language tables have no line for it, so
// the program carries it itself, in each interface language.
QString UpdateCheckFailedMessage(const QString& language) {
  // English must stay first, since it is the answer for a language not found here.
  static const std::pair<const char*, const char*> messages[] = {
      {"English", "The update check could not be made: the program's web site did not answer with a version."},
      {"Afrikaans",
       "Die soektog na bywerkings kon nie gedoen word nie: die program se webwerf het nie met 'n weergawe "
       "geantwoord nie."},
      {"Arab", "تعذّر التحقق من وجود تحديثات: لم يُجب موقع البرنامج على الويب برقم إصدار."},
      {"Chinese", "无法检查更新：程序网站未返回版本信息。"},
      {"Czech", "Kontrolu aktualizací nebylo možné provést: webové stránky programu neodpověděly číslem verze."},
      {"Dutch", "Er kon niet op updates worden gecontroleerd: de website van het programma gaf geen versie terug."},
      {"Finnish", "Päivitysten tarkistus ei onnistunut: ohjelman verkkosivusto ei vastannut versiotiedolla."},
      {"French",
       "La recherche de mises à jour n'a pas pu être effectuée : le site web du programme n'a pas répondu par "
       "un numéro de version."},
      {"German", "Die Suche nach Updates war nicht möglich: Die Website des Programms hat keine Versionsangabe geliefert."},
      {"Greek",
       "Ο έλεγχος για ενημερώσεις δεν ήταν δυνατός: ο ιστότοπος του προγράμματος δεν απάντησε με αριθμό "
       "έκδοσης."},
      {"Hangul", "업데이트를 확인할 수 없습니다. 프로그램 웹사이트에서 버전 정보를 받지 못했습니다."},
      {"Hungarian", "A frissítések keresése nem sikerült: a program webhelye nem küldött verziószámot."},
      {"Italian", "Impossibile verificare gli aggiornamenti: il sito web del programma non ha risposto con una versione."},
      {"Japanese", "更新を確認できませんでした。プログラムのWebサイトからバージョン情報が返されませんでした。"},
      {"Latvian", "Atjauninājumu pārbaudi neizdevās veikt: programmas tīmekļa vietne neatbildēja ar versijas numuru."},
      {"Polish", "Nie udało się sprawdzić aktualizacji: witryna programu nie odpowiedziała numerem wersji."},
      {"Portuguese", "Não foi possível procurar atualizações: o site do programa não respondeu com uma versão."},
      {"Romanian",
       "Verificarea actualizărilor nu a putut fi efectuată: site-ul programului nu a răspuns cu o versiune."},
      {"Russian", "Не удалось проверить наличие обновлений: сайт программы не сообщил номер версии."},
      {"Serbian", "Провера ажурирања није могла да се изврши: веб-сајт програма није одговорио бројем верзије."},
      {"Slovenian", "Preverjanja posodobitev ni bilo mogoče izvesti: spletno mesto programa ni odgovorilo z različico."},
      {"Spanish", "No se pudo buscar actualizaciones: el sitio web del programa no respondió con una versión."},
      {"Swedish", "Det gick inte att söka efter uppdateringar: programmets webbplats svarade inte med någon version."},
      {"Turkish", "Güncelleme denetimi yapılamadı: programın web sitesi bir sürüm bilgisiyle yanıt vermedi."},
  };
  for (const auto& [name, text] : messages)
    if (language == QLatin1String(name)) return QString::fromUtf8(text);
  return QString::fromUtf8(messages[0].second);
}

// "3.50" followed by a line break is judged as "3.50", while "3.5" is too short and gives
// NotChecked. The test is for equality alone, so Different covers older and newer versions alike.
// The version argument may be null and is written only when all four characters pass.
UpdateVerdict JudgeVersionText(const QByteArray& body, const QString& ours, QString* version) {
  if (body.size() < kVersionBytes) return UpdateVerdict::NotChecked;
  const QByteArray head = body.left(kVersionBytes);
  for (char c : head)
    if (!IsVersionCharacter(c)) return UpdateVerdict::NotChecked;
  const QString text = QString::fromLatin1(head);
  if (version) *version = text;
  return text == ours ? UpdateVerdict::UpToDate : UpdateVerdict::Different;
}

// Result.ok is true if status 200 came with ten bytes or with a complete reply free of errors,
// within the time limit. In all other cases the body is empty. An ok result may still have an
// empty body, which JudgeVersionText turns into NotChecked.
VersionFetch FetchVersionText(const QUrl& address, int timeoutMs) {
  VersionFetch result;
  // Any scheme but http, https included, returns a failed result without a request being sent.
  if (!address.isValid() || address.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) != 0) return result;
  // Applies to the whole application, not just to this request.
  QNetworkProxyFactory::setUseSystemConfiguration(true);
  QNetworkAccessManager manager;
  QNetworkRequest request(address);
  request.setHeader(QNetworkRequest::UserAgentHeader,
                    QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  request.setTransferTimeout(timeoutMs);
  QPointer<QNetworkReply> reply = manager.get(request);
  QEventLoop loop;
  // The transfer timeout concerns a connection on which nothing moves; this timer limits the total
  // wait, even if bytes keep trickling in.
  QTimer deadline;
  deadline.setSingleShot(true);
  bool enough = false;
  const auto statusIs200 = [&reply] {
    // Without a status the attribute is an invalid QVariant, whose toInt() is 0, so the test
    // fails.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
  };
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    // Data may come in pieces, so each read asks for what is still missing from ten: after 4
    // bytes, at most 6 more.
    result.body += reply->read(kMostBytes - result.body.size());
    if (result.body.size() >= kMostBytes) {
      // Ten bytes are enough to decide, so the end of a longer reply is not waited for.
      enough = statusIs200();
      loop.quit();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
    if (result.body.size() < kMostBytes) result.body += reply->read(kMostBytes - result.body.size());
    // Finished is also emitted for failed requests, so both the error and the status are tested.
    // Replies shorter than ten bytes are accepted here.
    enough = reply->error() == QNetworkReply::NoError && statusIs200();
    loop.quit();
  });
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  deadline.start(timeoutMs);
  if (!reply->isFinished()) loop.exec();
  result.ok = enough;
  // Drops a partial text after a timeout or the body of an error page, so that it cannot be taken
  // for a version.
  if (!result.ok) result.body.clear();
  if (reply) {
    // Must come before abort(), which emits finished on a running reply: the handler above would
    // run again and could put bytes back into the cleared body.
    reply->disconnect(&loop);
    reply->abort();
    delete reply;
  }
  return result;
}

}  // namespace limnara
