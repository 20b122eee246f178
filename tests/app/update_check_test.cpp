// The update check against a small HTTP server of the test's own on 127.0.0.1.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include "app/language_choice.h"
#include "app/update_check.h"
#include "program_fixture.h"
#include "platform/language_messages.h"

namespace limnara {
namespace {

using testing::EnsureProgramStarted;
using testing::NextAnswer;
using testing::ShownMessages;

// Answers every request with the status and body given, or not at all.
class VersionServer {
 public:
  // Listens on a port that the system picks, so there is no fixed number to clash with. With
  // answer false the connection is accepted and the request read, but nothing is sent back.
  VersionServer(int status, QByteArray body, bool answer = true)
      : status_(status), body_(std::move(body)), answer_(answer) {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    // The handler keeps a pointer to this object, which therefore must not be moved or copied. It
    // runs from the event loop of the test's own thread, so a fetch has to keep that loop turning
    // while it waits.
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          // A request may arrive in pieces, so they are gathered, and the reply waits for the
          // blank line that ends the header.
          request_ += socket->readAll();
          if (!answer_ || !request_.contains("\r\n\r\n")) return;
          socket->write("HTTP/1.1 " + QByteArray::number(status_) + " X\r\nContent-Length: " +
                        QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
          // Closes after the bytes still waiting have been written, so the body is not cut off.
          socket->disconnectFromHost();
        });
      }
    });
  }
  QUrl Address() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/currentversion.txt").arg(server_.serverPort()));
  }
  const QByteArray& Request() const { return request_; }

 private:
  QTcpServer server_;
  int status_;
  QByteArray body_;
  bool answer_;
  QByteArray request_;
};

TEST(UpdateCheck, JudgesOnlyFourVersionCharactersAtTheStart) {
  const QString ours = QStringLiteral(" 2.0");
  struct Case {
    QByteArray body;
    UpdateVerdict verdict;
  };
  // The body with a zero byte is given its length, because a plain literal would end at that byte
  // and turn into a case of two characters.
  const Case cases[] = {
      {" 2.0", UpdateVerdict::UpToDate},
      {" 2.0\r\n", UpdateVerdict::UpToDate},       // what follows the four characters is not read
      {" 2.0 beta 3", UpdateVerdict::UpToDate},
      {" 2.1", UpdateVerdict::Different},          // newer
      {" 1.9", UpdateVerdict::Different},          // older is offered as well
      {"2.0 ", UpdateVerdict::Different},          // position matters
      {" 2.", UpdateVerdict::NotChecked},          // never compare what was not received
      {"", UpdateVerdict::NotChecked},
      {"<!DOCTYPE html>", UpdateVerdict::NotChecked},  // an error page is no version
      {QByteArray(" 2\0.", 4), UpdateVerdict::NotChecked},
      {" 2\n0", UpdateVerdict::NotChecked},
  };
  for (const Case& c : cases) {
    // A marker text shows that the output is left alone when there is no verdict; otherwise it
    // receives the first four characters as they came, spaces included.
    QString version = QStringLiteral("untouched");
    EXPECT_EQ(JudgeVersionText(c.body, ours, &version), c.verdict) << c.body.toStdString();
    if (c.verdict == UpdateVerdict::NotChecked) EXPECT_EQ(version, QStringLiteral("untouched"));
    else EXPECT_EQ(version, QString::fromLatin1(c.body.left(4)));
  }
  // Case matters.
  EXPECT_EQ(JudgeVersionText("3.5B", QStringLiteral("3.5b"), nullptr), UpdateVerdict::Different);
  // The place for the version may be null when the caller wants the verdict alone.
  EXPECT_EQ(JudgeVersionText("3.5b", QStringLiteral("3.5b"), nullptr), UpdateVerdict::UpToDate);
}

TEST(UpdateCheck, ReadsAtMostTenBytesAndNamesTheProgramAsAgent) {
  VersionServer server(200, " 2.0 and a long text after it");
  const VersionFetch fetch = FetchVersionText(server.Address(), 5000);
  EXPECT_TRUE(fetch.ok);
  // Exactly ten bytes: the four of the version, then a space, the three letters of \"and\", a
  // space and one letter more.
  EXPECT_EQ(fetch.body, QByteArray(" 2.0 and a"));
  EXPECT_TRUE(server.Request().startsWith("GET /currentversion.txt "));
  EXPECT_TRUE(server.Request().contains("User-Agent: test_app")) << server.Request().toStdString();
}

TEST(UpdateCheck, NoAnswerEndsAtTheTimeout) {
  VersionServer server(200, " 2.0", false);
  QElapsedTimer clock;
  clock.start();
  const VersionFetch fetch = FetchVersionText(server.Address(), 300);
  EXPECT_FALSE(fetch.ok);
  // A second of slack on top of the 300 ms keeps a slow machine from failing the test.
  EXPECT_LT(clock.elapsed(), 300 + 1000);
}

// Runs the command against a server answering status and body; returns the one box shown.
QString CheckAgainst(int status, const QByteArray& body) {
  VersionServer server(status, body);
  // The command takes its address from the environment, which leads it to the local server; the
  // variable is removed again once the command has returned.
  qputenv("LIMNARA_UPDATE_ADDRESS", server.Address().toEncoded());
  ShownMessages().clear();
  // Cancel turns down the download that is offered for a different version. Ok is put back
  // afterwards as the answer for later boxes.
  NextAnswer() = MsgResult::Cancel;
  Form1->CheckforupdateClick();
  NextAnswer() = MsgResult::Ok;
  qunsetenv("LIMNARA_UPDATE_ADDRESS");
  EXPECT_EQ(ShownMessages().size(), 1);
  // The EXPECT above does not stop the function, and value(0) gives an empty string where no box
  // was shown instead of reading past the end.
  return ShownMessages().value(0);
}

TEST(UpdateCheckWindow, OneMessagePerOutcome) {
  EnsureProgramStarted();
  const QString upToDate = LangMsgUpToDate;
  EXPECT_EQ(CheckAgainst(200, " 2.0\r\n"), upToDate);
  // One of the two spaces belongs to the message, the other is the first of the four version
  // characters, \" 2.1\".
  EXPECT_EQ(CheckAgainst(200, " 2.1"), LangMsgDownloadVersion + QStringLiteral("  2.1 ?"));
  // The first two bodies would count as up to date, so there it is the status alone that makes the
  // check fail.
  for (const auto& [status, body] : {std::pair<int, QByteArray>{404, " 2.0"}, {500, " 2.0"}, {200, " 2."},
                                     {200, "<!DOCTYPE html>"}}) {
    const QString shown = CheckAgainst(status, body);
    EXPECT_NE(shown, upToDate) << status;
    EXPECT_FALSE(shown.startsWith(LangMsgDownloadVersion)) << status;
    EXPECT_TRUE(shown.contains(QStringLiteral("could not be made"))) << status;
  }
}

// The message of a check that could not be made speaks the interface language: the program's
// own text in each of the 24, English for a name that is none of them.
TEST(UpdateCheckWindow, TheFailureSpeaksTheInterfaceLanguage) {
  EnsureProgramStarted();
  const QString english = UpdateCheckFailedMessage(QStringLiteral("English"));
  QStringList texts;
  for (const QString& language : LanguageNames()) {
    const QString text = UpdateCheckFailedMessage(language);
    EXPECT_FALSE(text.trimmed().isEmpty()) << language.toStdString();
    EXPECT_FALSE(texts.contains(text)) << language.toStdString() << " repeats another language's text";
    texts << text;
  }
  EXPECT_EQ(texts.size(), 24);
  EXPECT_EQ(UpdateCheckFailedMessage(QStringLiteral("void")), english);
  // Changing the name is enough for this message; the other interface texts stay as they are, and
  // the name is put back at the end.
  const QString saved = Form1->LanguageName();
  Form1->SetLanguageName(QStringLiteral("French"));
  EXPECT_EQ(CheckAgainst(404, " 2.0"), UpdateCheckFailedMessage(QStringLiteral("French")));
  Form1->SetLanguageName(saved);
}

TEST(UpdateCheckWindow, ComparesWithTheVersionNotTheTitle) {
  EnsureProgramStarted();
  const QString title = Form1->windowTitle();
  // What a painting run leaves in the title.
  Form1->SetCaption("Elapsed time: 12 seconds");
  EXPECT_EQ(CheckAgainst(200, " 2.0"), LangMsgUpToDate);
  Form1->setWindowTitle(title);
  // The usual title ends with the version, which is why a check that read the title would pass
  // until a run had changed it.
  EXPECT_TRUE(Form1->windowTitle().endsWith(QString::fromLatin1(kProgramVersion)));
}

}  // namespace
}  // namespace limnara
