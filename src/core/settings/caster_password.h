// The caster password, kept in the operating system's keychain (Windows Credential Manager, the
// Secret Service on Linux) in one entry of this program, never in the settings file.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace settings {

class CasterPasswordStore {
public:
  CasterPasswordStore();
  ~CasterPasswordStore();

  // Starts reading the stored password and returns at once: a keychain may take its time, or
  // never answer (Credential Manager answers before this returns). `done` gets the password on this
  // thread when it answers (empty when none is stored, or when no keychain answered in time); never
  // after this store is gone.
  void startLoad(std::function<void(QString const &)> done);
  // Waits, with the windows drawn meanwhile, until a started read has its answer.
  void finishLoad();
  // Keeps `password` in the keychain; an empty one removes the entry. Returns why no keychain
  // took it, empty when one did; the password is never written anywhere else.
  QString store(QString const &password);

private:
  // Whether the keychain holds a password of ours as far as this run knows. Only then does an empty
  // password remove the entry: a stored password that could not be read at start-up must not go
  // because the field came up empty, and a run that never saw one has nothing to remove.
  bool held_ = false;
  struct Load;
  std::shared_ptr<Load> load_; // the read under way, shared with the keychain's answer
};

} // namespace settings
