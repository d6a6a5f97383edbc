// Everything the settings file holds, in one place: read once when the program starts, changed by
// the dialogs when they are confirmed, written once when the main window closes. The caster
// password travels in the caster path in memory only; the file never holds it.
#pragma once

#include "core/settings/caster_password.h"
#include "core/settings/history.h"

#include <QString>

#include <array>
#include <string>

namespace settings {

struct NtripSettings {
  std::string casterPath; // "user:password@address:port/mountpoint:gga"
  History hostHistory;
  History mountpointHistory;
  std::string sentence; // the GGA sentence field
  // The selected items of the dialog's lists: -1 when none is selected.
  long outMode = 0;
  long failStart = 1;
  long fixrate = 0;
  long positionType = 1;
  std::array<std::string, 3> position; // the base's reference position
};

struct Settings {
  NtripSettings ntrip;
  std::array<std::string, 3> images;       // boot, system and user partition images
  std::array<std::string, 3> applications; // the launcher's command lines
  long paneMemoryMiB = 256;                // the output pane's text in memory; more goes to disk
  long gnssPanel = 1;                      // 1: the GNSS panel shows itself when NMEA arrives; 0: the user closed it
};

// Texts are 8-bit in the system code page, as in the file, byte for byte. A missing file or key
// gives the value a first run starts with; so does a file that cannot be read, and then `problem`
// gets the reason in words (UTF-8).
Settings readSettingsFile(std::string const &path, std::string *problem = nullptr);

struct SettingsWrite {
  int error = 0;          // 0, or the system error code of the failed write
  std::string unreadable; // the file there cannot be read (why, UTF-8): it was left alone
};
// Updates each key where it stands and keeps every other line; the password part of the caster
// path is left out. A failure leaves the old file whole, and a file that cannot be read is never
// written over (its lines would be lost).
SettingsWrite writeSettingsFile(Settings const &settings, std::string const &path);

// The settings of this run, with the caster password kept in the system's keychain.
class SettingsStore {
public:
  // Saves to `path`; reads from `readFrom`, or from `path` when it is empty (a settings file beside
  // a program whose folder the user cannot write is read, and saved in the user's own folder).
  explicit SettingsStore(QString path, QString readFrom = QString())
      : path_(std::move(path)), readFrom_(readFrom.isEmpty() ? path_ : std::move(readFrom)) {}

  QString const &path() const { return path_; }
  QString const &readFrom() const { return readFrom_; }
  Settings &values() { return values_; }
  Settings const &values() const { return values_; }

  // Reads the file. A password typed into the file by hand is used as it stands; otherwise the
  // keychain is asked only when the password is first needed, so that one that wants unlocking
  // does not ask at every start, and one that never answers does not hold the start back.
  void load();
  // Why the file read by load() could not be read (the system's words), empty when it was read or
  // was not there.
  QString const &readProblem() const { return readProblem_; }
  // Puts the keychain's password into the caster path, if the path has none: asks the keychain the
  // first time and waits for its answer, with the windows drawn meanwhile. Before the password is
  // shown.
  void awaitPassword();

  struct SaveOutcome {
    int fileError = 0; // 0, or the system error code of the failed file write
    // Not saved, because the file at path() could not be read (this is why): saving would lose
    // what it holds.
    QString unreadable;
    // Set by the first save of a run that went elsewhere than readFrom(): the file it was read from.
    QString movedFrom;
    QString keychainProblem; // set the first time in a run that no keychain took the password
  };
  // Writes the file, and moves the password to the keychain if this run looked at it or was given
  // one (the keychain's entry is otherwise left as it is). A file that could not be read at the
  // start is not written over.
  SaveOutcome save();

private:
  QString path_;
  QString readFrom_;
  QString readProblem_;
  Settings values_;
  CasterPasswordStore passwords_;
  bool passwordAsked_ = false; // the file held it, or the keychain was asked
  bool keychainProblemTold_ = false;
  bool movedTold_ = false;
};

} // namespace settings
