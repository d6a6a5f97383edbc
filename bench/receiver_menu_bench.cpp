// Runs the real main window with the Receiver submenu open while the fake adb server (on a private
// port) lists 1,000 receivers, and prints the longest time the window went without answering (the
// largest gap between two ticks of a 5 ms timer) while the list arrives and then changes as a bench
// of receivers changes it: the same list again, one receiver rebooting (offline, then device), one
// unplugged and plugged in again, and the server gone and back with the whole list.
//
//   receiver_menu_bench [receivers]      (default 1000)
#include "testkit/app_fixture.h"

#include "core/device/device_link.h"
#include "mainwindow/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double const kTargetMs = 50;

// `count` receivers in state "device", but `offline` in the other state; short lines, as the
// server's answer is at most 64 KiB. `without` is left out.
QByteArray receiverList(int count, int offline = -1, int without = -1) {
  QByteArray lines;
  for (int i = 0; i < count; ++i)
    if (i != without)
      lines += QByteArray("RX") + QByteArray::number(i).rightJustified(4, '0') +
               (i == offline ? " offline" : " device") + " model:GNSS_RX transport_id:" + QByteArray::number(i + 1) +
               "\n";
  return lines;
}

// The longest gap between ticks of a 5 ms timer while `step` runs and `settled` becomes true (or
// 5 s pass), in milliseconds.
double longestGap(std::function<void()> const &step, std::function<bool()> const &settled) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0, longest = 0;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    qint64 now = clock.elapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  tick.start();
  step();
  while (!settled() && clock.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  // A little longer, for work that follows the change.
  QTest::qWait(100);
  longest = std::max(longest, clock.elapsed() - last);
  return double(longest);
}

} // namespace

int main(int argc, char *argv[]) {
  QApplication qtApp(argc, argv);
  int const count = argc > 1 ? std::max(20, std::atoi(argv[1])) : 1000;
  AppFixture::Options options;
  options.fakeAdbServer = true;
  AppFixture app(options);
  MainWindow &window = app.main();
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) {
    std::fprintf(stderr, "the main window did not appear\n");
    return 1;
  }
  QMenu *menu = window.receiverMenu;
  auto open = [&] {
    menu->popup(window.geometry().center());
    return QTest::qWaitForWindowExposed(menu);
  };
  if (!open()) {
    std::fprintf(stderr, "the Receiver submenu did not open\n");
    return 1;
  }
  auto listed = [&](int n) { return [&app, n] { return int(app.device().receivers().size()) == n; }; };
  auto itemSays = [&](int index, char const *state) {
    return [menu, index, state] {
      QList<QAction *> items = menu->actions();
      return index < items.size() && items[index]->text().endsWith(QLatin1String(state) + QLatin1Char(')'));
    };
  };

  struct Result {
    char const *what;
    double ms;
  };
  std::vector<Result> results;
  results.push_back(
      {"the list arrives", longestGap([&] { app.adbServer().setDevices(receiverList(count)); }, listed(count))});
  // The list arriving closed the menu (most of it changed); it is open for the rest.
  if (!open()) {
    std::fprintf(stderr, "the Receiver submenu did not open again\n");
    return 1;
  }
  results.push_back({"the same list again",
                     longestGap([&] { app.adbServer().setDevices(receiverList(count)); }, [] { return false; })});
  int const middle = count / 2;
  results.push_back(
      {"one receiver goes offline",
       longestGap([&] { app.adbServer().setDevices(receiverList(count, middle)); }, itemSays(middle, "offline"))});
  results.push_back({"and comes back",
                     longestGap([&] { app.adbServer().setDevices(receiverList(count)); }, itemSays(middle, "device"))});
  results.push_back(
      {"one receiver unplugged",
       longestGap([&] { app.adbServer().setDevices(receiverList(count, -1, middle)); }, listed(count - 1))});
  results.push_back(
      {"and plugged in again", longestGap([&] { app.adbServer().setDevices(receiverList(count)); }, listed(count))});
  bool const stillOpen = menu->isVisible();
  results.push_back({"the server gone", longestGap([&] { app.adbServer().stop(); }, listed(0))});
  results.push_back({"and back with the whole list",
                     longestGap([&] { app.adbServer().listen(app.adbServer().port()); }, listed(count))});

  double worst = 0;
  for (Result const &result : results) {
    std::printf("%-30s longest unanswered %6.1f ms\n", result.what, result.ms);
    worst = std::max(worst, result.ms);
  }
  std::printf("receivers %d, submenu open through the small changes: %s\n", count, stillOpen ? "yes" : "no");
  std::printf("worst %.1f ms (target <= %.0f ms)\n", worst, kTargetMs);
  return 0;
}
