/*
 * Checks one image path before flashing and gives a sentence naming the partition and path when
 * the path is missing, a folder, not a file, unreadable or empty. It gives an empty string when at
 * least one byte could be read.
 */
#include "image_check.h"

#include "core/text/ansi_text.h"
#include "platform/whole_file.h"

QString imageProblem(QString const &partition, std::string const &path) {
  using Outcome = platform::FileRead::Outcome;
  // One byte says whether it can be read and whether it is empty; a FIFO or device is never opened.
  platform::FileRead const read = platform::readWholeFile(path, 1);
  QString const named = QStringLiteral("The %1 image \"%2\"").arg(partition, text::fromAnsi(path));
  switch (read.outcome) {
  case Outcome::Missing:
    return named + QStringLiteral(" does not exist.");
  case Outcome::Folder:
    return named + QStringLiteral(" is a folder, not a file.");
  case Outcome::NotAFile:
    return named + QStringLiteral(" is %1, not a file.").arg(QLatin1String(read.kind));
  case Outcome::Failed: {
    QString reason = QString::fromStdString(platform::readProblem(read));
    if (reason.endsWith(u'.'))
      reason.chop(1);
    return named + QStringLiteral(" cannot be read: %1.").arg(reason);
  }
  case Outcome::Read:
    break;
  }
  return read.bytes.empty() ? named + QStringLiteral(" is empty (0 bytes).") : QString();
}
