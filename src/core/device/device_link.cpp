#include "device_link.h"

#include "core/console/line_console.h"
#include "core/device/adb_tracker.h"
#include "core/device/device_words.h"
#include "core/device/receiver_option.h"
#include "core/device/receiver_status.h"

#include "platform/tool_names.h"

namespace device {

DeviceLink::DeviceLink(console::LineConsole &console, QObject *parent)
    : QObject(parent), console_(console),
      tracker_(new AdbTracker(QString::fromLatin1(platform::kAdb.data(), qsizetype(platform::kAdb.size())), this)) {
  connect(&console, &console::LineConsole::chunkShown, this,
          [this](console::ConsoleChunk const &chunk) { take(chunk.pipeIndex, chunk.raw); });
  connect(tracker_, &AdbTracker::devicesChanged, this, &DeviceLink::followReceivers);
  connect(tracker_, &AdbTracker::trackingChanged, this, &DeviceLink::followReceivers);
}

void DeviceLink::start() { tracker_->start(); }

DeviceLink::~DeviceLink() = default;

bool DeviceLink::followsReceivers() const { return tracker_->isTracking(); }

QString DeviceLink::receiverProblem() const { return tracker_->problem(); }

void DeviceLink::setState(DeviceState state, QString const &text) {
  bool changed = state != state_;
  state_ = state;
  if (text != statusText_) {
    statusText_ = text;
    emit statusTextChanged(text);
  }
  if (changed)
    emit stateChanged(state);
}

void DeviceLink::followReceivers() {
  bool following = tracker_->isTracking();
  receivers_ = following ? tracker_->devices() : std::vector<adbhost::Device>();
  // A receiver in its bootloader is seen by fastboot only.
  for (adbhost::Device const &device : fastbootDevices_)
    if (!findReceiver(receivers_, device.serial))
      receivers_.push_back(device);
  if (following) {
    chosen_ = chooseReceiver(receivers_, chosen_, session_);
    adbhost::Device const *chosen = findReceiver(receivers_, chosen_);
    bool ready = session_ && chosen && chosen->state == adbhost::DeviceState::Device;
    setState(ready ? DeviceState::Connected : DeviceState::Disconnected,
             receiverStatusText(receivers_, chosen_, session_));
  } else if (following_) {
    // The words in the console decide again, from the state as it stands.
    setState(state_, isConnected() ? QStringLiteral("Connected") : QStringLiteral("Disconnect"));
  }
  following_ = following;
  emit receiversChanged();
}

void DeviceLink::selectReceiver(std::string const &serial) {
  if (serial == chosen_)
    return;
  chosen_ = serial;
  // A connection was to the receiver chosen before.
  endConnection(QStringLiteral("Disconnect"));
}

void DeviceLink::setFastbootDevices(std::vector<adbhost::Device> devices) {
  fastbootDevices_ = std::move(devices);
  followReceivers();
}

void DeviceLink::connectDevice() {
  if (following_) {
    std::string serial = chooseReceiver(receivers_, chosen_, false);
    if (serial.empty() && receivers_.size() > 1) {
      emit receiverChoiceNeeded();
      return;
    }
    chosen_ = serial;
  }
  setState(state_, QStringLiteral("Connecting"));
  for (std::string_view tail : {"kill-server", "start-server", "get-state", "get-serialno"})
    sendAdb(tail);
  if (following_) {
    // The server's list says when the receiver is ready, also after the restart above.
    session_ = !chosen_.empty();
    followReceivers();
    return;
  }
  // Nothing has answered yet; the output decides the state when it arrives.
  if (!isConnected())
    setState(state_, QStringLiteral("Disconnect"));
}

void DeviceLink::disconnectDevice() {
  sendAdb("kill-server");
  endConnection(QStringLiteral("Disconnect"));
}

void DeviceLink::markDisconnected() { endConnection(QStringLiteral("Disconnect")); }

void DeviceLink::endConnection(QString const &fallbackText) {
  session_ = false;
  if (!following_)
    setState(DeviceState::Disconnected, fallbackText);
  followReceivers();
}

bool DeviceLink::run(DeviceCommand command) {
  if (!isConnected())
    return false;
  for (std::string const &line : deviceCommandLines(command, platform::kAdb))
    sendLine(line);
  return true;
}

void DeviceLink::sendAdb(std::string_view tail) { sendLine(std::string(platform::kAdb) + " " + std::string(tail)); }

void DeviceLink::sendFastboot(std::string_view tail) {
  sendLine(std::string(platform::kFastboot) + " " + std::string(tail));
}

void DeviceLink::sendLine(std::string const &line) {
  // With several receivers attached, adb and fastboot refuse to guess which one is meant.
  bool addressed = !chosen_.empty() && receivers_.size() > 1;
  console_.submitLine(addressed ? withReceiverOption(line, serialWord(chosen_, platform::kConsoleQuoting)) : line);
}

void DeviceLink::take(int pipeIndex, std::string const &chunk) {
  ChunkVerdict verdict = checkDeviceWords(chunk);
  switch (verdict.word) {
  case DeviceWord::Failure: {
    int before = failureLines_;
    failureLines_ += verdict.failureLines;
    if (reachesOddCount(before, failureLines_))
      emit connectionFailed();
    break;
  }
  case DeviceWord::Device:
    // While the server's list is live, a word in the console proves nothing ("echo device").
    if (following_)
      break;
    session_ = true;
    setState(DeviceState::Connected, QStringLiteral("Connected"));
    break;
  case DeviceWord::Writing:
    emit writeSeen();
    break;
  case DeviceWord::Rebooting:
    // While the server's list is live, it shows the receiver go and come back.
    if (!following_) {
      session_ = false;
      setState(DeviceState::Disconnected, QStringLiteral("Disonnected"));
    }
    emit rebooting();
    break;
  case DeviceWord::None:
    break;
  }
  for (FastbootEvent const &event : fastbootLines_[pipeIndex].take(chunk))
    emit fastbootEvent(event);
}

} // namespace device
