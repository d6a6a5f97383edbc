#include "protected_store.h"

// A platform with neither Credential Manager nor QtKeychain: nothing is ever stored, so the user is
// told that the password will not be remembered.

namespace platform {

void readProtected(std::u16string const &, ProtectedDone done) { done({true, {}, {}}); }

void writeProtected(std::u16string const &, std::u16string const &, ProtectedDone done) {
  done({false, {}, "this build of Rovanta has no keychain"});
}

void removeProtected(std::u16string const &, ProtectedDone done) { done({true, {}, {}}); }

} // namespace platform
