#include "main_window.h"

#include "build_stamp.h"

QString applicationCaption() {
  return QStringLiteral("Rovanta V00R01C03preview@" ROVANTA_BUILD_DATE " " ROVANTA_BUILD_TIME);
}
