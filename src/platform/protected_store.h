// Secrets of the current user, kept by the operating system: Windows Credential Manager directly,
// elsewhere the system's keychain (the Secret Service on Linux) through QtKeychain. Never a copy
// anywhere else.
#pragma once

#include <functional>
#include <string>

namespace platform {

struct ProtectedAnswer {
  bool ok = false;       // done as asked; a read or removal that found nothing is done too
  std::u16string secret; // what a read found: empty when nothing is stored
  std::string problem;   // UTF-8, a phrase for the user: why the store did not do it
};

using ProtectedDone = std::function<void(ProtectedAnswer const &)>;

// `entry` names one of the program's secrets. Each call answers `done` once, on the calling
// thread: before it returns where the store answers at once (Credential Manager), later from the
// thread's Qt event loop where it may not (a keychain that waits to be unlocked, or never answers).
void readProtected(std::u16string const &entry, ProtectedDone done);
// Replaces the entry's secret with `secret` (not empty).
void writeProtected(std::u16string const &entry, std::u16string const &secret, ProtectedDone done);
void removeProtected(std::u16string const &entry, ProtectedDone done);

} // namespace platform
