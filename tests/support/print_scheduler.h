/*
 * Start writes a complete cupsd configuration under the private folder, launches the daemon
 * through ChildProcess and polls it with lpstat until it answers. AddPdfQueue then registers
 * queues through Tool, and Pages polls a queue's output folder for finished files. The
 * command-line tools find the scheduler through the CUPS_SERVER variable they inherit, so
 * UsePrivatePrintService or IsolateFromTheDesktop must have run before Start.
 */
#pragma once
// A print scheduler of the test's own, on the test program's private print-service socket, with
// PDF queues whose pages are written into the test's folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

#include "support/private_desktop.h"

namespace limnara::testing {

class PrintScheduler {
 public:
  // The daemon is ended first, so no queue is still in use when its settings file goes. Those
  // files lie outside the private folder, so clearing that folder would not remove them.
  ~PrintScheduler() {
    Stop();
    for (const QString& file : queueConfigs_) QFile::remove(file);
  }

  // Empty when the scheduler runs; else why it cannot here.
  QString Start() {
    if (QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")}).isEmpty())
      return QStringLiteral("cupsd is not installed; ./check installs it");
    const QString root = Folder();
    // The log folder must exist before the launch: ChildProcess creates the output file but not
    // its folder.
    for (const char* sub : {"spool", "tmp", "cache", "state", "log"}) QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(root + QStringLiteral("/tmp"), QFileDevice::Permissions(0x7777));
    Write(root + QStringLiteral("/cups-files.conf"),
          QStringLiteral("ServerRoot %1\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nRequestRoot %1/spool\n"
                         "TempDir %1/tmp\nCacheDir %1/cache\nStateDir %1/state\nErrorLog %1/log/error_log\n"
                         "AccessLog %1/log/access_log\nPageLog %1/log/page_log\nPrintcap %1/printcap\n")
              .arg(root));
    Write(root + QStringLiteral("/cupsd.conf"),
          QStringLiteral("Listen %1\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                         "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
              .arg(PrintServiceSocket()));
    // With -f cupsd stays in the foreground, so the process that ChildProcess holds is the
    // scheduler itself and Stop reaches it. A false answer means only that no process could be
    // made; a cupsd that exits at once shows up as the timeout below.
    if (!daemon_.Start({QStringLiteral("/usr/sbin/cupsd"), QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                        QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")},
                       root + QStringLiteral("/log/stdout")))
      return QStringLiteral("cupsd could not be started");
    // The pauses add up to 1000 x 20 ms = 20 s, plus the time the lpstat runs take.
    for (int i = 0; i < 1000; ++i) {
      QString said;
      if (Tool(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &said) && said == QLatin1String("scheduler is running")) return {};
      QThread::msleep(20);
    }
    return QStringLiteral("cupsd did not answer");
  }

  void Stop() {
    daemon_.Stop();
    QFile::remove(PrintServiceSocket());
  }

  // A queue whose pages cups-pdf writes into OutputFolder(name). Its settings file, named after
  // the device address, must lie in the system's print configuration, the one place cups-pdf
  // reads it from.
  QString AddPdfQueue(const QString& name, bool makeDefault) {
    // The queue name appears both here and in the device address given to lpadmin: "q" gives
    // cups-pdf-q.conf and cups-pdf:/q. The two must stay in step.
    const QString config = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(name);
    QDir().mkpath(OutputFolder(name));
    if (!Write(config, QStringLiteral("Out %1\nLog %2/log\n").arg(OutputFolder(name), Folder())))
      return QStringLiteral("cups-pdf's settings cannot be written here (%1)").arg(config);
    // Noted before lpadmin runs, so the file is removed even when adding the queue fails.
    queueConfigs_ << config;
    QString said;
    if (!Tool(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("cups-pdf:/") + name,
                                          QStringLiteral("-P"), QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd")}, &said))
      return QStringLiteral("lpadmin could not add the queue: ") + said;
    if (makeDefault && !Tool(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name})) return QStringLiteral("no default queue");
    return {};
  }

  QString OutputFolder(const QString& queue) const { return Folder() + QStringLiteral("/pages-") + queue; }

  // The pages a queue wrote, waiting for the first up to the given time.
  QStringList Pages(const QString& queue, int waitMs) const {
    QStringList pages;
    // The folder is read before the time is checked, so a waitMs of 0 still looks once. With 250
    // it looks at 0, 100, 200 and 300 ms, then gives up with an empty list. It returns at the
    // first look that finds a file, so pages finished later need another call.
    for (int waited = 0;; waited += 100) {
      pages = QDir(OutputFolder(queue)).entryList({QStringLiteral("*.pdf")}, QDir::Files);
      if (!pages.isEmpty() || waited >= waitMs) break;
      QThread::msleep(100);
    }
    for (QString& p : pages) p = OutputFolder(queue) + QLatin1Char('/') + p;
    return pages;
  }

  // lpadmin, cupsreject, cupsdisable and the like on the test's scheduler.
  static bool Tool(const QString& name, const QStringList& arguments, QString* said = nullptr) {
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")}), arguments);
    // A tool that is not found, does not finish within 30 s, crashes or exits with a nonzero code
    // gives false.
    const bool ok = run.waitForFinished(30000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    // Filled on failure too; with the channels merged it holds the tool's error text, which
    // AddPdfQueue passes on.
    if (said) *said = QString::fromUtf8(run.readAll()).trimmed();
    return ok;
  }

  // The process number keeps test programs running side by side from sharing a queue's settings
  // file: "a" in process 4711 gives "limnara-a-4711".
  static QString QueueName(const char* stem) { return QStringLiteral("limnara-%1-%2").arg(QLatin1String(stem)).arg(getpid()); }

 private:
  static QString Folder() { return PrivateFolder() + QStringLiteral("/cups"); }
  static bool Write(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
  }

  ChildProcess daemon_;
  QStringList queueConfigs_;
};

}  // namespace limnara::testing
