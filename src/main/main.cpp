#include "application.h"

#include <QApplication>

int main(int argc, char *argv[]) {
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Rovanta"));
  // The launcher may stay open; the application ends with the main window, not with its last one.
  QApplication::setQuitOnLastWindowClosed(false);
  Application app;
  return app.run();
}
