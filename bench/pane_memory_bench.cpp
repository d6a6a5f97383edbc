// Writes gigabytes of console text through the output pane at its default memory limit and
// prints, each with its target: resident memory after it, a search for a word of the first
// megabyte, a dump of all of it (checked byte for byte by a hash of what was written), and the
// memory after Clear.
//
//   pane_memory_bench [gigabytes]      (default 4)
#include "mainwindow/console_pane.h"
#include "mainwindow/pane_text.h"
#include "mainwindow/text_search.h"

#include "process_status.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

double const kMemoryTargetMiB = 512;
char const kNeedle[] = "needle-of-the-first-megabyte";

// Resident memory now, in MiB: all of it, and what is not backed by a file (the text in memory;
// pages of the spill file the kernel may drop count only in the first).
struct Resident {
  double all = 0, anonymous = 0;
};

Resident resident() {
  double const mib = 1 << 20;
  return {double(processStatusBytes("VmRSS:")) / mib, double(processStatusBytes("RssAnon:")) / mib};
}

// FNV-1a, over the bytes as they were written and as the dump gave them back.
struct Hash {
  std::uint64_t value = 14695981039346656037ull;
  void add(std::string_view bytes) {
    for (unsigned char c : bytes)
      value = (value ^ c) * 1099511628211ull;
  }
};

// A console chunk of about 64 KiB: numbered log lines of 70 characters.
std::string chunk(std::uint64_t &line, bool needle) {
  std::string text;
  text.reserve(66000);
  while (text.size() < 65000) {
    char buffer[80];
    bool const once = needle && line == 4;
    std::snprintf(buffer, sizeof buffer, "%012llu %s\n", static_cast<unsigned long long>(line),
                  once ? "needle-of-the-first-megabyte here, once only ...."
                       : "logcat-like line of the receiver's own services ..");
    ++line;
    text += buffer;
  }
  return text;
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  double const gigabytes = argc > 1 ? std::atof(argv[1]) : 4;
  auto const total = std::uint64_t(gigabytes * double(1ull << 30));

  ConsolePane pane;
  pane.resize(800, 600);
  pane.show();
  Hash written;
  std::uint64_t bytes = 0, line = 0;
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; bytes < total; ++i) {
    std::string text = chunk(line, i == 0);
    auto entry = std::make_shared<console::PaneEntry const>(console::makePaneEntry({text, "\n"}));
    written.add(text);
    written.add("\n");
    bytes += text.size() + 1;
    pane.appendEntry(entry);
    if (i % 64 == 0)
      app.processEvents();
  }
  app.processEvents();
  double const seconds = double(timer.elapsed()) / 1000;
  Resident const after = resident();
  PaneText const &text = pane.text();
  std::printf("text written:        %.2f GiB in %.1f s (%.0f MB/s)\n", double(bytes) / double(1ull << 30), seconds,
              double(bytes) / 1e6 / seconds);
  std::printf("in memory / on disk: %.0f MiB / %.0f MiB\n", double(text.bytesInMemory()) / (1 << 20),
              double(text.bytesOnDisk()) / (1 << 20));
  std::printf("resident after:      %.0f MiB (not file-backed %.0f MiB), target at most %.0f MiB: %s\n", after.all,
              after.anonymous, kMemoryTargetMiB, after.all <= kMemoryTargetMiB ? "met" : "MISSED");

  timer.restart();
  TextRange found = findNext(text, TextMatcher(QString::fromLatin1(kNeedle), false), 0);
  std::printf("find in first MiB:   %s at byte %lld in %lld ms\n",
              found.isValid() && found.start < (1 << 20) ? "found" : "NOT FOUND", static_cast<long long>(found.start),
              static_cast<long long>(timer.elapsed()));

  QTemporaryDir folder;
  QString const dumpPath = folder.filePath(QStringLiteral("dump.txt"));
  timer.restart();
  QString const problem = pane.saveToFile(dumpPath);
  double const dumpSeconds = double(timer.elapsed()) / 1000;
  QFile dump(dumpPath);
  Hash dumped;
  std::uint64_t dumpedBytes = 0;
  if (dump.open(QIODevice::ReadOnly)) {
    while (!dump.atEnd()) {
      QByteArray piece = dump.read(1 << 20);
      dumped.add({piece.constData(), std::size_t(piece.size())});
      dumpedBytes += std::uint64_t(piece.size());
    }
  }
  bool const same = problem.isEmpty() && dumpedBytes == bytes && dumped.value == written.value;
  std::printf("dump:                %.2f GiB in %.1f s, byte for byte: %s%s\n",
              double(dumpedBytes) / double(1ull << 30), dumpSeconds, same ? "yes" : "NO",
              problem.isEmpty() ? "" : qPrintable(QStringLiteral(" (%1)").arg(problem)));
  std::printf("resident after dump: %.0f MiB (not file-backed %.0f MiB)\n", resident().all, resident().anonymous);
  dump.remove();

  pane.clearAll();
  std::printf("resident after Clear: %.0f MiB\n", resident().all);
  return same && found.isValid() && after.all <= kMemoryTargetMiB ? 0 : 1;
}
