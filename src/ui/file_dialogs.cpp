/*
 * Asks the user for a file to open or save, through Qt's file dialogs or through a responder set
 * in their place, and returns an absolute path, or an empty string when nothing was chosen.
 */
#include "file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace filedialogs {
namespace {

// One responder for the whole program, empty until setResponder sets it.
std::function<QString(Request const &)> &responder() {
  static std::function<QString(Request const &)> instance;
  return instance;
}

} // namespace

QString qtFilter(QString const &filter) {
  // "Text|*.txt;*.log|All|*" becomes "Text (*.txt *.log);;All (*)"; an unpaired last part is
  // dropped.
  QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
  }
  return filters.join(QStringLiteral(";;"));
}

QString withDefaultSuffix(QString const &path, QString const &suffix) {
  // Only a dot in the file name counts, not one in a directory: "run" becomes "run.csv", while
  // "run.v2" stays.
  if (path.isEmpty() || suffix.isEmpty() || QFileInfo(path).fileName().contains(QLatin1Char('.')))
    return path;
  return path + QLatin1Char('.') + suffix;
}

QString ask(Request const &request) {
  QString chosen;
  if (responder()) {
    chosen = responder()(request);
  } else if (request.kind == Request::Kind::Open) {
    chosen = QFileDialog::getOpenFileName(request.parent, QString(), request.directory, qtFilter(request.filter));
  } else {
    QFileDialog dialog(request.parent, QString(), request.directory, qtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // Replacing an existing file is what the user asked for; no second question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = dialog.selectedFiles().constFirst();
  }
  // Empty means nothing was chosen and passes through unchanged.
  if (chosen.isEmpty())
    return chosen;
  chosen = QFileInfo(chosen).absoluteFilePath();
  return request.kind == Request::Kind::Save ? withDefaultSuffix(chosen, request.defaultSuffix) : chosen;
}

// An empty function brings back the real dialogs, since ask tests the responder before using it.
void setResponder(std::function<QString(Request const &)> r) { responder() = std::move(r); }

} // namespace filedialogs
