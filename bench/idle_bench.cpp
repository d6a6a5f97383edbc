// Starts the real program offscreen with /bin/sh waiting in its console and an adb server (the
// fake one, on a private port) that lists no receiver, lets it settle (12 s), then counts how often all
// of its threads were woken (their context switches) and how much processor they took over a
// stretch of idle time. A waiting shell in a terminal emulator shows no wake-ups at all.
//
//   idle_bench [seconds] [program [arguments...]]
//
// The default is 30 s and the program built beside this benchmark. COMSPEC is /bin/sh unless the
// environment names another interpreter; the Windows build runs as "idle_bench 30 wine64
// Rovanta.exe" with COMSPEC naming cmd.exe (bench/run-idle-bench-wine.sh).
#include "testkit/fake_adb_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <map>
#include <unistd.h>

namespace {

double const kWakeUpTarget = 1.0; // per second
// The start's own work is over after a few seconds; the text cursor blinks for ten after the last
// input, as GNOME's does, and the idle stretch begins when it has stopped.
int const kSettleMs = 12000;

QByteArray readFile(QString const &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Thread {
  QByteArray name;
  long long switches = 0;
};

// Every thread of `pid` with its context switches so far, voluntary and not.
std::map<QString, Thread> threadsOf(qint64 pid) {
  std::map<QString, Thread> threads;
  QString const tasks = QStringLiteral("/proc/%1/task").arg(pid);
  for (QString const &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    Thread thread;
    thread.name = readFile(tasks + '/' + tid + QStringLiteral("/comm")).trimmed();
    for (QByteArray const &line : readFile(tasks + '/' + tid + QStringLiteral("/status")).split('\n'))
      if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
        thread.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    threads[tid] = thread;
  }
  return threads;
}

// The processor time the process has taken so far (all threads, user and system), in seconds.
double cpuSeconds(qint64 pid) {
  QByteArray const stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
  // The fields after the name, which may hold blanks: state is field 3, utime 14, stime 15.
  QList<QByteArray> const fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13)
    return 0;
  return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

void pause(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QStringList const args = app.arguments();
  int const seconds = args.size() > 1 ? args[1].toInt() : 30;
  QString const program = args.size() > 2 ? args[2] : QStringLiteral(ROVANTA_PROGRAM);
  QStringList const arguments = args.mid(3);
  if (seconds <= 0 || !QFileInfo(program).isExecutable()) {
    std::fprintf(stderr, "usage: idle_bench [seconds] [program [arguments...]]\n");
    return 2;
  }

  FakeAdbServer adb;
  if (!adb.listen()) {
    std::fprintf(stderr, "the fake adb server could not listen\n");
    return 1;
  }
  // The program keeps its settings beside itself: a copy in a scratch folder leaves the build alone.
  // A program run by another (wine64 Rovanta.exe) is copied in its place.
  QTemporaryDir folder;
  QString const measured = arguments.isEmpty() ? program : arguments.first();
  QString const copy = folder.filePath(QFileInfo(measured).fileName());
  // With an adbtool/ folder beside it the program stays in its own folder.
  if (!QFile::copy(measured, copy) || !QDir(folder.path()).mkdir(QStringLiteral("adbtool"))) {
    std::fprintf(stderr, "cannot copy %s\n", qPrintable(measured));
    return 1;
  }
  QProcess rovanta;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  if (!env.contains(QStringLiteral("COMSPEC")))
    env.insert(QStringLiteral("COMSPEC"), QStringLiteral("/bin/sh"));
  env.insert(QStringLiteral("ANDROID_ADB_SERVER_PORT"), QString::number(adb.port()));
  rovanta.setProcessEnvironment(env);
  rovanta.setWorkingDirectory(folder.path());
  rovanta.setProcessChannelMode(QProcess::ForwardedChannels);
  if (arguments.isEmpty())
    rovanta.start(copy, {});
  else
    rovanta.start(program, QStringList{copy} + arguments.mid(1));
  if (!rovanta.waitForStarted()) {
    std::fprintf(stderr, "cannot start %s: %s\n", qPrintable(program), qPrintable(rovanta.errorString()));
    return 1;
  }
  qint64 const pid = rovanta.processId();
  pause(kSettleMs);
  if (adb.trackingClients() == 0)
    std::fprintf(stderr, "note: the program does not follow the fake adb server\n");

  std::map<QString, Thread> const before = threadsOf(pid);
  double const cpuBefore = cpuSeconds(pid);
  QElapsedTimer clock;
  clock.start();
  pause(seconds * 1000);
  std::map<QString, Thread> const after = threadsOf(pid);
  double const cpuAfter = cpuSeconds(pid);
  double const elapsed = double(clock.elapsed()) / 1000.0;
  bool const ran = rovanta.state() == QProcess::Running;
  rovanta.terminate();
  if (!rovanta.waitForFinished(5000))
    rovanta.kill();
  if (!ran) {
    std::fprintf(stderr, "the program ended while it was measured\n");
    return 1;
  }

  long long total = 0;
  std::map<QByteArray, long long> byName;
  for (auto const &[tid, thread] : after) {
    auto const was = before.find(tid);
    long long const woken = thread.switches - (was == before.end() ? 0 : was->second.switches);
    total += woken;
    byName[thread.name] += woken;
  }
  double const rate = double(total) / elapsed;
  std::printf("idle for:                       %.1f s, %zu threads\n", elapsed, after.size());
  std::printf("wake-ups:                       %.2f a second (target <= %.0f a second): %s\n", rate, kWakeUpTarget,
              rate <= kWakeUpTarget ? "met" : "NOT MET");
  std::printf("processor:                      %.3f %% of a core\n", 100.0 * (cpuAfter - cpuBefore) / elapsed);
  for (auto const &[name, woken] : byName)
    if (woken > 0)
      std::printf("  woken in %-21s %.2f a second\n", (name + ':').constData(), double(woken) / elapsed);
  return 0;
}
