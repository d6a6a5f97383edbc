#include "caster_password.h"

namespace settings {

// A build without QtKeychain (a Windows build made where QtKeychain's source could not be had): no
// keychain ever takes the password, so the user is told that it will not be remembered.

struct CasterPasswordStore::Load {};

CasterPasswordStore::CasterPasswordStore() = default;

CasterPasswordStore::~CasterPasswordStore() = default;

void CasterPasswordStore::startLoad(std::function<void(QString const &)> done) { done(QString()); }

void CasterPasswordStore::finishLoad() {}

QString CasterPasswordStore::store(QString const &password) {
  return password.isEmpty() ? QString() : QStringLiteral("this build of Rovanta has no keychain");
}

} // namespace settings
