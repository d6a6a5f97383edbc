#include "caster_password.h"

#include <QEventLoop>
#include <QTimer>

#include <type_traits>

#include <qt6keychain/keychain.h>

namespace {

QString const kService = QStringLiteral("Rovanta");
QString const kEntry = QStringLiteral("NTRIP caster password");

// A keychain that asks the user to unlock it needs time; one that is not there fails at once.
constexpr int kAnswerTimeoutMs = 30000;

struct Outcome {
  QKeychain::Error error = QKeychain::OtherError;
  QString errorText = QStringLiteral("the keychain did not answer");
  QString password;
};

// Runs `job` and waits for it in a local event loop, so the window keeps being drawn and a
// keychain that never answers cannot hang the program. The job deletes itself when it ends, even
// after the wait gave up on it.
template <typename Job> Outcome run(Job *job) {
  Outcome outcome;
  QEventLoop loop;
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *) {
    outcome.error = job->error();
    outcome.errorText = job->errorString();
    if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>)
      outcome.password = job->textData();
    loop.quit();
  });
  QTimer::singleShot(kAnswerTimeoutMs, &loop, &QEventLoop::quit);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(kEntry);
  job->start();
  loop.exec();
  return outcome;
}

} // namespace

QString CasterPasswordStore::load() {
  Outcome outcome = run(new QKeychain::ReadPasswordJob(kService));
  QString password = outcome.error == QKeychain::NoError ? outcome.password : QString();
  held_ = !password.isEmpty();
  return password;
}

QString CasterPasswordStore::store(QString const &password) {
  if (password.isEmpty()) {
    if (held_ && run(new QKeychain::DeletePasswordJob(kService)).error == QKeychain::NoError)
      held_ = false;
    return {};
  }
  auto *job = new QKeychain::WritePasswordJob(kService);
  job->setTextData(password);
  Outcome outcome = run(job);
  if (outcome.error != QKeychain::NoError)
    return outcome.errorText.isEmpty() ? QStringLiteral("no reason given") : outcome.errorText;
  held_ = true;
  return {};
}
