// The caster password, kept in the operating system's keychain (Windows Credential Manager, macOS
// Keychain, Secret Service on Linux) in one entry of this program, never in the settings file.
#pragma once

#include <QString>

class QWidget;

class CasterPasswordStore {
public:
  // The stored password; empty when none is stored or no keychain answered.
  QString load();
  // Keeps `password` in the keychain; an empty one removes the entry. When no keychain answers,
  // the user is told once per run that the password will not be remembered; it is never written
  // anywhere else.
  void store(QString const &password, QWidget *parent);

private:
  // Whether the keychain holds a password of ours as far as this run knows. Only then does an empty
  // password remove the entry: a stored password that could not be read at start-up must not go
  // because the field came up empty, and a run that never saw one has nothing to remove.
  bool held_ = false;
  bool told_ = false;
};
