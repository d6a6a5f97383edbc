// The ready-made device commands of the Device menu: fixed adb lines, sent only while connected.
#include "mainwindow.h"

#include "platform/tool_names.h"

#include <QAction>

void TForm2::sendDeviceCommands(std::initializer_list<char const *> tails) {
  if (!Disconnect1->isEnabled())
    return;
  QByteArray adb(platform::kAdb.data(), qsizetype(platform::kAdb.size()));
  for (char const *tail : tails)
    SendCommand(adb + tail);
}

void TForm2::Logcat1Click() { sendDeviceCommands({" shell dmesg"}); }

void TForm2::Processes1Click() { sendDeviceCommands({" shell ps"}); }

void TForm2::ifconfig1Click() { sendDeviceCommands({" shell ifconfig"}); }

// Each program is pushed before its mode is set; the gnsstest folder is made before the push.
void TForm2::Updateapp1Click() {
  sendDeviceCommands({" push ./app/ntripserver /vendor/app/ntripserver/",
                      " shell chmod 755 /vendor/app/ntripserver/ntripserver",
                      " push ./app/ntripclient /vendor/app/ntripclient/",
                      " shell chmod 755 /vendor/app/ntripclient/ntripclient", " shell mkdir /vendor/app/gnsstest",
                      " push ./app/gnsstest /vendor/app/gnsstest/", " shell chmod 755 /vendor/app/gnsstest/gnsstest"});
}

// The start script goes first, so that it cannot start the programs again.
void TForm2::Stopstartup1Click() {
  sendDeviceCommands(
      {" shell killall -9 startntrip.sh", " shell killall -9 ntripclient", " shell killall -9 ntripserver"});
}

void TForm2::Rungnsstest1Click() {
  sendDeviceCommands({" shell /vendor/app/gnsstest/gnsstest -D /dev/ttyHSL1 -B 115200"});
}

void TForm2::Runntripclient1Click() { sendDeviceCommands({" shell /vendor/app/ntripclient/startntripclient.sh"}); }

void TForm2::Runntripserver1Click() { sendDeviceCommands({" shell /vendor/app/ntripserver/startntripserver.sh"}); }

void TForm2::UpdateQAapp1Click() {
  sendDeviceCommands({" push ./app/smdtest /vendor/app/gnsstest/", " shell chmod 755 /vendor/app/gnsstest/smdtest",
                      " push ./app/startqatest.sh /vendor/app/gnsstest/",
                      " shell chmod 755 /vendor/app/gnsstest/startqatest.sh"});
}

void TForm2::RunQAapp1Click() { sendDeviceCommands({" shell /vendor/app/gnsstest/startqatest.sh"}); }

void TForm2::DeleteQAapp1Click() { sendDeviceCommands({" shell rm /vendor/app/gnsstest/startqatest.sh"}); }
