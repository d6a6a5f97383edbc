#include "file_dialogs.h"

#include "platform/file_kinds.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace filedialogs {
namespace {

std::function<QString(Request const &)> &responder() {
  static std::function<QString(Request const &)> instance;
  return instance;
}

} // namespace

QString qtFilter(QString const &filter, bool programs) {
  QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (!platform::kProgramsByExtension && (patterns == QLatin1String("*.*") || (programs && i == 0)))
      patterns = QStringLiteral("*");
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
  }
  return filters.join(QStringLiteral(";;"));
}

QString withDefaultSuffix(QString const &path, QString const &suffix) {
  if (path.isEmpty() || suffix.isEmpty() || QFileInfo(path).fileName().contains(QLatin1Char('.')))
    return path;
  return path + QLatin1Char('.') + suffix;
}

QString ask(Request const &request) {
  QString chosen;
  if (responder()) {
    chosen = responder()(request);
  } else if (request.kind == Request::Kind::Open) {
    QFileDialog dialog(request.parent, QString(), request.directory, qtFilter(request.filter, request.programs));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (request.programs && !platform::kProgramsByExtension) {
      // The programs filter shows executable files and folders; the others every file.
      QString const programFilter = dialog.nameFilters().value(0);
      auto follow = [&dialog, programFilter](QString const &selected) {
        QDir::Filters shown = QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot;
        dialog.setFilter(selected == programFilter ? shown | QDir::Executable : shown);
      };
      QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
      follow(programFilter);
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = dialog.selectedFiles().constFirst();
  } else {
    QFileDialog dialog(request.parent, QString(), request.directory, qtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // Replacing an existing file is what the user asked for; no second question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = dialog.selectedFiles().constFirst();
  }
  if (chosen.isEmpty())
    return chosen;
  chosen = QFileInfo(chosen).absoluteFilePath();
  return request.kind == Request::Kind::Save ? withDefaultSuffix(chosen, request.defaultSuffix) : chosen;
}

void setResponder(std::function<QString(Request const &)> r) { responder() = std::move(r); }

} // namespace filedialogs
