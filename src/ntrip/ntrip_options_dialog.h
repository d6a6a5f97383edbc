// The NTRIP options dialog: caster login and the rover's or base's options. Confirming it composes
// the caster path, updates the histories, writes the start script "startntrip.sh" and, with a
// device connected, installs it there and reboots the device.
#pragma once

#include "core/settings/caster_path.h"
#include "core/settings/history.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <string>

class BrowserHandOff;
namespace device {
class DeviceLink;
}
class GnssFeed;
class PositionAverageDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace settings {
class SettingsStore;
}

namespace caster {
class CasterCheck;
struct CheckTarget;
} // namespace caster

enum class NtripRole { Base, Rover };

class NtripOptionsDialog : public QDialog {
  Q_OBJECT

public:
  // The settings, the device link and the receiver's feed must outlive the dialog.
  NtripOptionsDialog(settings::SettingsStore &settings, device::DeviceLink &device, GnssFeed &gnss,
                     QWidget *parent = nullptr);

  // Lays the dialog out for `role`, fills it from the settings and shows it modally.
  int openAs(NtripRole role);
  NtripRole role() const { return role_; }

  // Starts the source-table browser for the caster typed in; false when it could not be started.
  bool startBrowser();
  // A browser's reply, a caster path: fills address, port, mountpoint and user ID.
  void takeBrowserReply(QByteArray const &reply);

  // Checks the caster with the values as typed (nothing is stored); the findings show below the
  // buttons while it runs and go to the pane as one block when it ends. Cancel or closing ends it.
  void startCheck();
  bool checkRunning() const;
  // Where the receiver is by its own last fix, for the check's distance to the station; the GGA
  // sentence's position stands in while it gives none.
  void setReceiverPosition(std::function<std::optional<std::pair<double, double>>()> position) {
    receiverPosition_ = std::move(position);
  }

  // The selected item's index as the settings file and the base script take it: -1 when no item
  // is selected or its text was typed over by hand, as a Windows list reports it.
  static int selectedIndex(QComboBox const *box);

  QLabel *addressLabel = nullptr, *portLabel = nullptr, *mountpointLabel = nullptr, *userLabel = nullptr,
         *passwordLabel = nullptr, *sentenceLabel = nullptr, *restartIntervalLabel = nullptr, *fixrateLabel = nullptr;
  QComboBox *addressBox = nullptr, *mountpointBox = nullptr, *outputModeBox = nullptr, *restartIntervalBox = nullptr,
            *fixrateBox = nullptr, *positionTypeBox = nullptr;
  QLineEdit *portEdit = nullptr, *userEdit = nullptr, *passwordEdit = nullptr, *sentenceEdit = nullptr;
  std::array<QLineEdit *, 3> positionEdits{};
  QPushButton *browseButton = nullptr, *checkButton = nullptr, *okButton = nullptr, *cancelButton = nullptr;
  // The caster check's findings, verdict first; hidden until a check runs.
  QPlainTextEdit *checkFindings = nullptr;
  // Rover: "From receiver" puts a GGA built from the receiver's last fix into the sentence field;
  // off, with a tooltip saying why, while there is none. Base: "Average…" fills the reference
  // position from the receiver's fixes, and the note below it says what was used.
  QPushButton *fromReceiverButton = nullptr, *averageButton = nullptr;
  QLabel *averageNote = nullptr;
  PositionAverageDialog *averaging = nullptr; // made on the first "Average…"

signals:
  // Text for the console pane: the caster check's block of findings.
  void paneText(QString const &text);

public:
  void done(int result) override;

protected:
  bool nativeEvent(QByteArray const &eventType, void *message, qintptr *result) override;

private:
  void buildForm();
  void layOut();
  void fillFromSettings();
  // Writes the start script and takes the fields; false, with the dialog to stay open, when the
  // script could not be made or written.
  bool onOk();
  // Puts `entry` (the box's text) at the front of `history` and refills the box's list from it.
  void pushHistory(QComboBox *box, settings::History &history, std::string const &entry);
  void refillList(QComboBox *box, settings::History const &history);
  // The start script for the current role, with the base's reference position as read from its
  // fields; false, after saying which field or file stopped it, when it could not be written.
  bool writeStartScript(settings::CasterPathParts const &fields, std::array<std::string, 3> const &position);

  caster::CheckTarget checkTarget() const;
  void showFindings(QStringList const &findings, bool running);
  void stopCheck();
  void updateFromReceiver();
  void takeFromReceiver();
  void averagePosition();

  settings::SettingsStore &settings_;
  device::DeviceLink &device_;
  GnssFeed &gnss_;
  NtripRole role_ = NtripRole::Rover;
  BrowserHandOff *browsers_ = nullptr;
  caster::CasterCheck *check_ = nullptr;
  std::function<std::optional<std::pair<double, double>>()> receiverPosition_;
};
