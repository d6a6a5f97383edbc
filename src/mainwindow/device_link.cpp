// Connecting to the device and following its state in the Device menu and the status bar.
#include "mainwindow.h"

#include "device_words.h"
#include "messages.h"
#include "writing_event.h"

#include "platform/tool_names.h"

#include <QAction>

void TForm2::Connect1Click() {
  setStatusText(QStringLiteral("Connecting"));
  QByteArray adb(platform::kAdb.data(), qsizetype(platform::kAdb.size()));
  // Restarts the adb server before asking for the device's state and serial number; Connect1 is
  // disabled only later, by CheckDeviceWords, when the output names a device.
  for (char const *tail : {" kill-server", " start-server", " get-state", " get-serialno"})
    SendCommand(adb + tail);
  // Nothing has answered yet; the output decides the state when it arrives.
  if (Connect1->isEnabled())
    setStatusText(QStringLiteral("Disconnect"));
}

void TForm2::Disconnect1Click() {
  SendCommand(QByteArray(platform::kAdb.data(), qsizetype(platform::kAdb.size())) + " kill-server");
  setStatusText(QStringLiteral("Disconnect"));
  // Disconnecting does not wait for output: Connect is enabled again at once, and UpdateDeviceMenu
  // then disables Disconnect and the device commands.
  Connect1->setEnabled(true);
  UpdateDeviceMenu();
}

void TForm2::UpdateDeviceMenu() {
  // Disconnect and each listed device item are enabled exactly while Connect1 is disabled;
  // sendDeviceCommands tests Disconnect1 as well.
  Disconnect1->setEnabled(!Connect1->isEnabled());
  for (QAction *item : {Logcat1, Processes1, ifconfig1, Updateapp1, Stopstartup1, Rungnsstest1, Runntripclient1,
                        Runntripserver1, UpdateQAapp1, RunQAapp1, DeleteQAapp1})
    item->setEnabled(Disconnect1->isEnabled());
}

void TForm2::CheckDeviceWords(std::string const &chunk, int &unknownCount) {
  ChunkVerdict verdict = checkDeviceWords(chunk);
  switch (verdict.word) {
  case DeviceWord::Failure: {
    int before = unknownCount;
    // unknownCount builds up across chunks; whether the failure notice shows depends on
    // reachesOddCount for the count before and after this chunk.
    unknownCount += verdict.failureLines;
    if (reachesOddCount(before, unknownCount))
      messages::notify(this, QStringLiteral("Connection Fail !\r\nPlease Check Device Power and Connection !"));
    break;
  }
  case DeviceWord::Device:
    setStatusText(QStringLiteral("Connected"));
    Connect1->setEnabled(false);
    UpdateDeviceMenu();
    break;
  case DeviceWord::Writing:
    // With no WritingEvent set, a Writing word signals nothing.
    if (WritingEvent)
      WritingEvent->SetEvent();
    break;
  case DeviceWord::Rebooting:
    setStatusText(QStringLiteral("Disonnected"));
    Connect1->setEnabled(true);
    UpdateDeviceMenu();
    messages::notify(this, QStringLiteral("rebooting, device disconnected !"));
    break;
  case DeviceWord::None:
    break;
  }
}
