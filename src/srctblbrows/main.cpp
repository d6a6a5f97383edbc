// srctblbrows: fetches an NTRIP caster's source table, lets the user choose a mountpoint, and hands
// the choice back to Rovanta's NTRIP options dialog. Exit status 0 when a choice was handed back,
// 1 when the window was closed without one.
#include "platform/caster_reply.h"
#include "source_table_window.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  // QApplication has taken its own options out of argv.
  srctbl::BrowserArguments arguments = srctbl::parseBrowserArguments({argv + 1, argv + argc});
  if (arguments.help) {
    std::printf("usage: %s\n", srctbl::kUsage.data());
    return 0;
  }
  if (!arguments.error.empty())
    std::fprintf(stderr, "srctblbrows: %s\nusage: %s\n", arguments.error.c_str(), srctbl::kUsage.data());
  srctbl::SourceTableWindow window(std::move(arguments), [](std::string const &casterPath, QWidget &sender) {
    return platform::sendCasterReply(casterPath, static_cast<std::uintptr_t>(sender.winId()));
  });
  return window.exec() == QDialog::Accepted ? 0 : 1;
}
