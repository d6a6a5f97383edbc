#include "startup.h"

#include "mainwindow/mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Rovanta"));
  // The launcher may stay open; the application ends with the main window, not with its last one.
  QApplication::setQuitOnLastWindowClosed(false);
  createApplicationWindows();
  QObject::connect(Form2, &TForm2::closed, &app, &QApplication::quit, Qt::QueuedConnection);
  QObject::connect(Form2, &TForm2::terminateRequested, &app, &QApplication::quit, Qt::QueuedConnection);
  Form2->show();
  app.exec();
  destroyApplicationWindows();
  return 0;
}
