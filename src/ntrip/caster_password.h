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
  // A stored password that could not be read must not be removed because the field came up empty.
  bool unreadable_ = false;
  bool told_ = false;
};
