/*
 * Builds the surroundings a test program runs in: environment variables, folders and a session bus
 * that all hang off one private folder. UsePrivatePrintService sets that folder, and the address
 * functions derive their paths from it at each call, so it must come first. IsolateFromTheDesktop
 * calls it, writes the bus configuration and runs dbus-daemon as a ChildProcess until
 * EndIsolation. LauncherWatch joins that bus over a connection of its own and records the updates
 * it hears.
 */
#include "support/private_desktop.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace limnara::testing {

namespace {
QString folder;
// Owned here: made by IsolateFromTheDesktop, deleted by EndIsolation, and null when no bus was
// launched.
ChildProcess* bus = nullptr;

void Put(const char* name, const QString& value) { qputenv(name, QFile::encodeName(value)); }
}  // namespace

// The first argument is the program, so the list must not be empty. True means only that the fork
// worked; a program that cannot be executed ends later with code 127.
bool ChildProcess::Start(const QStringList& arguments, const QString& standardOutput) {
  // A program still held is ended first, since its process number is about to be overwritten.
  Stop();
  std::vector<QByteArray> bytes;
  for (const QString& a : arguments) bytes.push_back(QFile::encodeName(a));
  // These pointers lead into the arrays in bytes, so they are taken once that list is complete,
  // and it must outlive execvp.
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  const QByteArray out = standardOutput.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(standardOutput);
  const pid_t parent = getpid();
  // Strings and vectors are built before this point because the child of a threaded program should
  // not allocate memory between fork and exec.
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The child ends with the test program, whatever ends that.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, its death signal would never come; a changed
    // parent number reveals that.
    if (getppid() != parent) _exit(127);
    const int fd = ::open(out.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and output buffers copied from
    // the test program.
    _exit(127);
  }
  pid_ = pid;
  return true;
}

// Allows 200 x 10 ms = 2 s for an orderly end, then kills. The child is reaped either way, and
// clearing pid_ keeps a later call from signalling a reused process number.
void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    // Zero means still running; the child's number means it was reaped, and -1 that there is no
    // such child to wait for.
    if (waitpid(pid_, nullptr, WNOHANG) != 0) {
      pid_ = -1;
      return;
    }
    QThread::msleep(10);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

QString PrivateFolder() { return folder; }
QString DocumentsFolderOfTests() { return folder + QStringLiteral("/Documents"); }
QString PrintServiceSocket() { return folder + QStringLiteral("/cups.sock"); }
// The wait at the end of IsolateFromTheDesktop looks for this same socket file, so the two paths
// must change together.
QString SessionBusAddress() { return QStringLiteral("unix:path=") + folder + QStringLiteral("/bus"); }

void UsePrivatePrintService(const QString& own) {
  folder = own;
  QDir().mkpath(folder);
  Put("CUPS_SERVER", PrintServiceSocket());
}

// XDG_CONFIG_HOME must already name an existing folder, as RunWindowTests arranges before it calls
// prepare; user-dirs.dirs is written there.
void IsolateFromTheDesktop(const QString& own) {
  UsePrivatePrintService(own);
  const QString runtime = folder + QStringLiteral("/runtime");
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  Put("XDG_RUNTIME_DIR", runtime);
  qunsetenv("XDG_CURRENT_DESKTOP");
  // Pictures and pages written to the documents folder land here too.
  QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"));
  if (dirs.open(QIODevice::WriteOnly))
    dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(DocumentsFolderOfTests()) + "\"\n");
  dirs.close();
  // Set before the steps that can return early, so that without a bus the program finds no
  // listener here instead of reaching the desktop's bus.
  Put("DBUS_SESSION_BUS_ADDRESS", SessionBusAddress());

  // The bus starts only the settings services the desktop tests use, never the desktop's own.
  const QString services = folder + QStringLiteral("/services");
  // QFile::copy does not make folders. A service file that is not installed is simply not copied,
  // and the bus then cannot start that service.
  QDir().mkpath(services);
  for (const char* name : {"ca.desrt.dconf.service", "org.xfce.Xfconf.service"})
    QFile::copy(QStringLiteral("/usr/share/dbus-1/services/") + QString::fromLatin1(name),
                services + QLatin1Char('/') + QString::fromLatin1(name));
  const QString config = folder + QStringLiteral("/bus.conf");
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return;
  // Escaping keeps a path containing & or < from breaking the XML.
  file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                            "<busconfig>\n"
                            "  <type>session</type>\n"
                            "  <listen>%1</listen>\n"
                            "  <servicedir>%2</servicedir>\n"
                            "  <policy context=\"default\">\n"
                            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                            "    <allow eavesdrop=\"true\"/>\n"
                            "    <allow own=\"*\"/>\n"
                            "  </policy>\n"
                            "</busconfig>\n")
                 .arg(SessionBusAddress().toHtmlEscaped(), services.toHtmlEscaped())
                 .toUtf8());
  // Closing flushes the text to disk before the daemon reads it.
  file.close();
  bus = new ChildProcess;
  // --nofork keeps the daemon in the process that ChildProcess can stop. Success here does not yet
  // mean it listens, hence the wait of up to 5 s for its socket.
  if (!bus->Start({QStringLiteral("dbus-daemon"), QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config},
                  folder + QStringLiteral("/bus.log")))
    return;
  // Qt connects once and keeps the answer: the bus must listen before anything asks for it.
  for (int i = 0; i < 500 && !QFileInfo::exists(folder + QStringLiteral("/bus")); ++i) QThread::msleep(10);
}

LauncherWatch::LauncherWatch() {
  QDBusConnection bus = QDBusConnection::connectToBus(SessionBusAddress(), QStringLiteral("launcher-watch"));
  // The empty service and path match any sender and object. The result is false when the bus could
  // not be reached, which Listening reports.
  listening_ = bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"),
                           this, SLOT(Hear(QDBusMessage)));
}

LauncherWatch::~LauncherWatch() { QDBusConnection::disconnectFromBus(QStringLiteral("launcher-watch")); }

void LauncherWatch::Hear(const QDBusMessage& message) {
  const QList<QVariant> args = message.arguments();
  if (args.size() != 2) return;
  // The property map arrives still packed, and qdbus_cast unpacks it. Absent keys read as false
  // and 0: an update with only progress 0.5 is recorded as not visible, 0.5.
  const QVariantMap properties = qdbus_cast<QVariantMap>(args[1]);
  heard.push_back({args[0].toString(), properties.value(QStringLiteral("progress-visible")).toBool(),
                   properties.value(QStringLiteral("progress")).toDouble()});
}

// Deleting stops the daemon and waits for its end, so main can remove the folder afterwards.
// Without a bus, or on a second call, this does nothing.
void EndIsolation() {
  delete bus;
  bus = nullptr;
}

}  // namespace limnara::testing
