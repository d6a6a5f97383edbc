#include "caster_password.h"

#include "protected_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace settings {

namespace {

std::u16string const kEntry = u"NTRIP caster password";

// A keychain that asks the user to unlock it needs time; one that is not there fails at once.
constexpr int kAnswerTimeoutMs = 30000;

// Runs one write or removal and waits for its answer with the windows drawn meanwhile, so that a
// keychain that never answers cannot hang the program. An answer after the wait gave up goes to
// nobody.
platform::ProtectedAnswer await(std::function<void(platform::ProtectedDone)> const &start) {
  auto answer = std::make_shared<std::optional<platform::ProtectedAnswer>>();
  start([answer](platform::ProtectedAnswer const &given) { *answer = given; });
  QDeadlineTimer deadline(kAnswerTimeoutMs);
  while (!*answer && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return answer->value_or(platform::ProtectedAnswer{false, {}, "the system's keychain did not answer"});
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
  // A store that cannot read counts as holding nothing: the field comes up empty.
  platform::readProtected(kEntry, [load = load_](platform::ProtectedAnswer const &answer) {
    load->answer(answer.ok ? QString::fromStdU16String(answer.secret) : QString());
  });
  if (!load_->answered)
    QTimer::singleShot(kAnswerTimeoutMs, [load = load_] { load->answer(QString()); });
}

void CasterPasswordStore::finishLoad() {
  while (load_ && !load_->answered)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

QString CasterPasswordStore::store(QString const &password) {
  if (password.isEmpty()) {
    if (held_ && await([](platform::ProtectedDone done) { platform::removeProtected(kEntry, std::move(done)); }).ok)
      held_ = false;
    return {};
  }
  std::u16string secret = password.toStdU16String();
  platform::ProtectedAnswer answer =
      await([&secret](platform::ProtectedDone done) { platform::writeProtected(kEntry, secret, std::move(done)); });
  if (!answer.ok)
    return QString::fromStdString(answer.problem);
  held_ = true;
  return {};
}

} // namespace settings
