#include "startup.h"
#include "work_folder.h"

#include "mainwindow/mainwindow.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Rovanta"));
  // The launcher may stay open; the application ends with the main window, not with its last one.
  QApplication::setQuitOnLastWindowClosed(false);
  // Before the console starts, which runs in the current folder.
  if (QString const work = enterWorkFolder(QDir::homePath()); !work.isEmpty())
    qInfo("No adbtool/ here: working in %s, whose adbtool/ points at the system's adb and fastboot.",
          qUtf8Printable(QDir::toNativeSeparators(work)));
  createApplicationWindows();
  QObject::connect(Form2, &TForm2::closed, &app, &QApplication::quit, Qt::QueuedConnection);
  QObject::connect(Form2, &TForm2::terminateRequested, &app, &QApplication::quit, Qt::QueuedConnection);
  Form2->show();
  app.exec();
  destroyApplicationWindows();
  return 0;
}
