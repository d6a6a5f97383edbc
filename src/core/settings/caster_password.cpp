#include "caster_password.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <type_traits>

#include <qt6keychain/keychain.h>

namespace settings {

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

struct CasterPasswordStore::Load {
  bool answered = false;
  std::function<void(QString const &)> done;

  void answer(QString const &password) {
    if (answered)
      return;
    answered = true;
    if (done)
      done(password);
  }
};

CasterPasswordStore::CasterPasswordStore() = default;

CasterPasswordStore::~CasterPasswordStore() {
  if (load_)
    load_->done = nullptr; // an answer after this comes to nobody
}

void CasterPasswordStore::startLoad(std::function<void(QString const &)> done) {
  load_ = std::make_shared<Load>();
  load_->done = [this, done = std::move(done)](QString const &password) {
    held_ = !password.isEmpty();
    done(password);
  };
  auto *job = new QKeychain::ReadPasswordJob(kService);
  QObject::connect(job, &QKeychain::Job::finished, job, [job, load = load_](QKeychain::Job *) {
    load->answer(job->error() == QKeychain::NoError ? job->textData() : QString());
  });
  // The job stays until it ends (it deletes itself then); the wait for it does not.
  QTimer::singleShot(kAnswerTimeoutMs, job, [load = load_] { load->answer(QString()); });
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(kEntry);
  job->start();
}

void CasterPasswordStore::finishLoad() {
  while (load_ && !load_->answered)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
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

} // namespace settings
