#include "caster_password.h"

// A build without QtKeychain (a Windows build made where QtKeychain's source could not be had): no
// keychain ever takes the password, so the user is told that it will not be remembered.

QString CasterPasswordStore::load() { return {}; }

QString CasterPasswordStore::store(QString const &password) {
  return password.isEmpty() ? QString() : QStringLiteral("this build of Rovanta has no keychain");
}
