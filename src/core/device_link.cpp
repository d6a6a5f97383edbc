/*
 * Ties the console to the device state. Commands go out as lines through the console, and every
 * chunk the console shows comes back through take. There the adb word check may change the state
 * or raise signals, and a fastboot reader for each pipe turns the same chunk into step events.
 */
#include "device_link.h"

#include "ansi_text.h"
#include "console.h"
#include "device_words.h"

#include "platform/tool_names.h"

DeviceLink::DeviceLink(Console &console, QObject *parent) : QObject(parent), console_(console) {
  connect(&console, &Console::chunkShown, this,
          [this](QString const &, int pipe, std::string const &raw) { take(pipe, raw); });
}

// Stores the state before any signal, so slots see it, then emits the text and the state
// separately, each only when it changed, text first.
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

void DeviceLink::connectDevice() {
  setState(state_, QStringLiteral("Connecting"));
  for (std::string_view tail : {"kill-server", "start-server", "get-state", "get-serialno"})
    sendAdb(tail);
  // Nothing has answered yet; the output decides the state when it arrives.
  if (!isConnected())
    setState(state_, QStringLiteral("Disconnect"));
}

void DeviceLink::disconnectDevice() {
  sendAdb("kill-server");
  setState(DeviceState::Disconnected, QStringLiteral("Disconnect"));
}

void DeviceLink::markDisconnected() { setState(DeviceState::Disconnected, QStringLiteral("Disconnect")); }

// Sends nothing while disconnected; the command's lines are built with the adb path.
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

void DeviceLink::sendLine(std::string const &line) { console_.submit(fromAnsi(line)); }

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
    setState(DeviceState::Connected, QStringLiteral("Connected"));
    break;
  case DeviceWord::Writing:
    emit writeSeen();
    break;
  case DeviceWord::Rebooting:
    setState(DeviceState::Disconnected, QStringLiteral("Disonnected"));
    emit rebooting();
    break;
  case DeviceWord::None:
    break;
  }
  // Each pipe has its own reader, so interleaved output and error lines never merge into one line;
  // pipeIndex must be 0 or 1.
  for (FastbootEvent const &event : fastbootLines_[pipeIndex].take(chunk))
    emit fastbootEvent(event);
}
