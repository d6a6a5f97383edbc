/*
 * Runs each protected-store call as a QtKeychain job under one service name. start wires the job's
 * finished signal to a lambda that turns the job's error and data into a ProtectedAnswer and
 * passes it to done, so the answer arrives later from the event loop.
 */
#include "protected_store.h"

#include <QObject>
#include <QString>

#include <qt6keychain/keychain.h>

#include <type_traits>

namespace platform {
namespace {

QString const kService = QStringLiteral("Rovanta");

// Starts `job` for `entry`; its answer comes from the event loop. The job deletes itself when it
// ends, even when nobody waits for it any more.
template <typename Job> void start(Job *job, std::u16string const &entry, ProtectedDone done) {
  QObject::connect(job, &QKeychain::Job::finished, job, [job, done = std::move(done)](QKeychain::Job *) {
    ProtectedAnswer answer;
    // EntryNotFound counts as done, so reading a missing entry gives ok with an empty secret, and
    // removing an absent entry succeeds.
    answer.ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    if (!answer.ok) {
      QString reason = job->errorString().isEmpty() ? QStringLiteral("no reason given") : job->errorString();
      answer.problem = QStringLiteral("the system's keychain refused it (%1)").arg(reason).toStdString();
    }
    // Only a read job has textData; if constexpr keeps that call out of the write and delete
    // instantiations.
    if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>)
      answer.secret = job->textData().toStdU16String();
    done(answer);
  });
  job->setAutoDelete(true);
  // With no fallback, an unavailable keychain makes the job fail instead of storing the secret
  // elsewhere.
  job->setInsecureFallback(false);
  job->setKey(QString::fromStdU16String(entry));
  job->start();
}

} // namespace

void readProtected(std::u16string const &entry, ProtectedDone done) {
  start(new QKeychain::ReadPasswordJob(kService), entry, std::move(done));
}

void writeProtected(std::u16string const &entry, std::u16string const &secret, ProtectedDone done) {
  auto *job = new QKeychain::WritePasswordJob(kService);
  job->setTextData(QString::fromStdU16String(secret));
  start(job, entry, std::move(done));
}

void removeProtected(std::u16string const &entry, ProtectedDone done) {
  start(new QKeychain::DeletePasswordJob(kService), entry, std::move(done));
}

} // namespace platform
