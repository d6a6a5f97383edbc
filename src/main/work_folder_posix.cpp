/*
 * Switches to home's rovanta-work folder when the current folder has no adbtool/ and PATH yields
 * both adb and fastboot, linking each into rovanta-work/adbtool/ under its own file name.
 */
#include "work_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString enterWorkFolder(QString const &home) {
  if (QFileInfo(QStringLiteral("adbtool")).isDir())
    return {};
  QString const adb = QStandardPaths::findExecutable(QStringLiteral("adb"));
  QString const fastboot = QStandardPaths::findExecutable(QStringLiteral("fastboot"));
  if (adb.isEmpty() || fastboot.isEmpty())
    return {};
  QDir work(QDir(home).filePath(QStringLiteral("rovanta-work")));
  if (!work.mkpath(QStringLiteral("adbtool")))
    return {};
  for (QString const &tool : {adb, fastboot}) {
    QString const link = work.filePath(QStringLiteral("adbtool/") + QFileInfo(tool).fileName());
    // A dangling link counts as there too: it is the user's to mend, not ours to replace.
    if (!QFileInfo(link).isSymLink() && !QFileInfo::exists(link))
      QFile::link(tool, link);
  }
  // Returns empty if the folder cannot be entered, even after the links were made.
  return QDir::setCurrent(work.path()) ? work.path() : QString();
}
