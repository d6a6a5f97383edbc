// The main window: console command line, output pane, device menu and status bar. It owns the
// hidden console (interpreter, pipes, reader and writer threads) from FormCreate to FormDestroy.
#pragma once

#include "platform/console_pipe.h"

#include <QMainWindow>

#include <memory>
#include <string>

class ConsolePane;
class ConsoleWriter;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class TEvent;
class TShowConsole;

class TForm2 : public QMainWindow {
  Q_OBJECT

public:
  // `iniFileName` empty: the settings file beside the executable.
  explicit TForm2(QString const &iniFileName = QString(), QWidget *parent = nullptr);
  ~TForm2() override;

  // Hands one command line (8-bit text in the system code page, without line end) to the console
  // exactly as if typed. Returns the line's place in the history, 0 when it was just added.
  int SendCommand(QByteArray const &line);
  // Makes Disconnect1 and the eleven device commands follow Connect1.
  void UpdateDeviceMenu();
  // The connection checks on one chunk of console output; run by the reader's ShowOutput.
  void CheckDeviceWords(std::string const &chunk, int &unknownCount);

  void setStatusText(QString const &text);
  QString statusText() const;

  QComboBox *CommandRun = nullptr;
  ConsolePane *CommandText = nullptr;
  QPushButton *Button1 = nullptr;
  QMenu *PopupMenu1 = nullptr;
  QAction *DumpScreenOutput1 = nullptr;

  QAction *Connect1 = nullptr, *Disconnect1 = nullptr, *Logcat1 = nullptr, *Processes1 = nullptr,
          *ifconfig1 = nullptr, *Updateapp1 = nullptr, *Stopstartup1 = nullptr, *Rungnsstest1 = nullptr,
          *Runntripclient1 = nullptr, *Runntripserver1 = nullptr, *UpdateQAapp1 = nullptr, *RunQAapp1 = nullptr,
          *DeleteQAapp1 = nullptr, *Exit1 = nullptr, *Select1 = nullptr, *Rover1 = nullptr, *Source1 = nullptr,
          *Navigate1 = nullptr;

  TShowConsole *ConsoleThread = nullptr; // null when the interpreter failed to start
  int ShellLevel = 1;
  platform::ProcessInfo ProcessInfo;
  QString IniFileName;
  TEvent *WritingEvent = nullptr; // null when the interpreter failed to start, and after Exit

signals:
  // The console's own "EXIT" at the outermost level: the application ends without closing the
  // window the ordinary way, so the settings are not saved.
  void terminateRequested();
  // The window was closed (close box or "Exit") and the settings were saved: the application ends.
  void closed();

public slots:
  void Button1Click();
  void Connect1Click();
  void Disconnect1Click();
  void Logcat1Click();
  void Processes1Click();
  void ifconfig1Click();
  void Updateapp1Click();
  void Stopstartup1Click();
  void Rungnsstest1Click();
  void Runntripclient1Click();
  void Runntripserver1Click();
  void UpdateQAapp1Click();
  void RunQAapp1Click();
  void DeleteQAapp1Click();
  void Exit1Click();
  void Select1Click();
  void Rover1Click();
  void Navigate1Click();
  void DumpScreenOutput1Click();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void buildForm();
  void FormCreate(QString const &iniFileName);
  // Returns false when the close should not go on (a failed save the user did not accept).
  bool FormClose();
  void FormDestroy();
  bool SaveSettings();
  int submit(QString const &text);
  // Sends the adb prefix followed by each tail, only while a device is connected.
  void sendDeviceCommands(std::initializer_list<char const *> tails);

  platform::ConsolePipes pipes_;
  std::unique_ptr<ConsoleWriter> writer_;
  QLabel *statusPanel_ = nullptr;
  QLabel *consoleProblem_ = nullptr;
};

extern TForm2 *Form2;

// "Rovanta V00R01C03preview@Apr 23 2021 14:39:13": name, version and the build's date and time.
QString applicationCaption();
