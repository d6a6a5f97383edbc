/*
 * Gives the caption: version, '@', then the build date and time.
 */
#include "main_window.h"

#include "build_stamp.h"
#include "rovanta_version.h"

QString applicationCaption() {
  return QStringLiteral("Rovanta " ROVANTA_CAPTION_VERSION "@" ROVANTA_BUILD_DATE " " ROVANTA_BUILD_TIME);
}
