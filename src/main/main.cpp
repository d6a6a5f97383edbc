#include "application.h"
#include "work_folder.h"

#include "ui/cursor_blink.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[]) {
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Rovanta"));
  // The launcher may stay open; the application ends with the main window, not with its last one.
  QApplication::setQuitOnLastWindowClosed(false);
  // Before the console starts, which runs in the current folder.
  if (QString const work = enterWorkFolder(QDir::homePath()); !work.isEmpty())
    qInfo("No adbtool/ here: working in %s, whose adbtool/ points at the system's adb and fastboot.",
          qUtf8Printable(QDir::toNativeSeparators(work)));
  CursorBlinkTimeout blink;
  Application app;
  return app.run();
}
