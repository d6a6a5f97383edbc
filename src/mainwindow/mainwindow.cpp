/*
 * Builds TForm2's widgets and menus, starts a hidden command interpreter over console pipes, and
 * keeps it running until the window is destroyed. The constructor runs buildForm before
 * FormCreate, so every widget exists when the pipes are made and the interpreter starts. Typed or
 * sent lines go through submit, which keeps the shell depth and the history and hands the text to
 * the ConsoleWriter. TShowConsole reads the interpreter's output. FormDestroy, called from the
 * destructor, posts EXIT, stops the reader, then releases the writer, the event, the process
 * handles and the pipe ends in that order.
 */
#include "mainwindow.h"

#include "ansi_text.h"
#include "command_entry.h"
#include "console_pane.h"
#include "console_writer.h"
#include "file_dialogs.h"
#include "form_font.h"
#include "messages.h"
#include "show_console.h"
#include "writing_event.h"

#include "flash/flashdlg.h"
#include "launcher/navappdlg.h"
#include "ntrip/tcpoptdlg.h"
#include "platform/codepage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

TForm2 *Form2 = nullptr;

namespace {

// Drops only the last extension and puts ".ini" in its place, beside the executable:
// "C:/tools/rov.v2.exe" gives "C:/tools/rov.v2.ini", and a name with no dot keeps all of it.
QString settingsPathBeside(QString const &executable) {
  QFileInfo info(executable);
  QString name = info.fileName();
  qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0)
    name.truncate(dot);
  return info.absolutePath() + QLatin1Char('/') + name + QStringLiteral(".ini");
}

} // namespace

TForm2::TForm2(QString const &iniFileName, QWidget *parent) : QMainWindow(parent) {
  buildForm();
  setWindowTitle(applicationCaption());
  FormCreate(iniFileName);
}

TForm2::~TForm2() { FormDestroy(); }

void TForm2::buildForm() {
  resize(784, 541);
  setFont(formFont());

  auto *central = new QWidget(this);
  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  CommandRun = new QComboBox(central);
  CommandRun->setObjectName(QStringLiteral("CommandRun"));
  CommandRun->setEditable(true);
  // The history is kept by submit(); the box must not add lines on its own.
  CommandRun->setInsertPolicy(QComboBox::NoInsert);
  CommandRun->setFixedHeight(21);
  // Enter in the command box is the usual way to run a line, because Button1 below is never shown.
  connect(CommandRun->lineEdit(), &QLineEdit::returnPressed, this, &TForm2::Button1Click);
  CommandText = new ConsolePane(central);
  CommandText->setObjectName(QStringLiteral("CommandText"));
  CommandText->setFont(formFont());
  CommandText->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(CommandRun);
  layout->addWidget(CommandText);
  Button1 = new QPushButton(QStringLiteral("Run"), central);
  // Kept hidden, but connected to the same slot, so a click and Enter do the same thing.
  Button1->setGeometry(701, 19, 75, 25);
  Button1->setVisible(false);
  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  setCentralWidget(central);

  PopupMenu1 = new QMenu(this);
  DumpScreenOutput1 = PopupMenu1->addAction(QStringLiteral("Dump Screen Output"), this, &TForm2::DumpScreenOutput1Click);
  connect(CommandText, &QWidget::customContextMenuRequested, this,
          [this](QPoint const &at) { PopupMenu1->popup(CommandText->viewport()->mapToGlobal(at)); });

  // Shows "Disconnect" until setStatusText replaces it.
  statusPanel_ = new QLabel(QStringLiteral("Disconnect"));
  statusPanel_->setMinimumWidth(100);
  statusBar()->addWidget(statusPanel_);
  consoleProblem_ = new QLabel;
  consoleProblem_->setVisible(false);
  // Stretch 1 gives the console-problem label all the remaining width of the status bar.
  statusBar()->addWidget(consoleProblem_, 1);
  statusBar()->setFixedHeight(19);

  // Adds a Latin-1 caption bound to a member slot, and returns the action so it can be stored in
  // its field.
  auto action = [this](QMenu *menu, char const *caption, void (TForm2::*handler)()) {
    return menu->addAction(QString::fromLatin1(caption), this, handler);
  };
  QMenu *device = menuBar()->addMenu(QStringLiteral("&Device"));
  Connect1 = action(device, "Connect", &TForm2::Connect1Click);
  Disconnect1 = action(device, "Disconnect", &TForm2::Disconnect1Click);
  Disconnect1->setEnabled(false);
  device->addSeparator();
  Logcat1 = action(device, "logcat", &TForm2::Logcat1Click);
  Processes1 = action(device, "processes", &TForm2::Processes1Click);
  ifconfig1 = action(device, "ifconfig", &TForm2::ifconfig1Click);
  device->addSeparator();
  Updateapp1 = action(device, "Update app", &TForm2::Updateapp1Click);
  device->addSeparator();
  Stopstartup1 = action(device, "Stop startup", &TForm2::Stopstartup1Click);
  device->addSeparator();
  Rungnsstest1 = action(device, "Run gnsstest", &TForm2::Rungnsstest1Click);
  Runntripclient1 = action(device, "Run ntripclient", &TForm2::Runntripclient1Click);
  Runntripserver1 = action(device, "Run ntripserver", &TForm2::Runntripserver1Click);
  device->addSeparator();
  UpdateQAapp1 = action(device, "Update QAapp", &TForm2::UpdateQAapp1Click);
  RunQAapp1 = action(device, "Run QAapp", &TForm2::RunQAapp1Click);
  DeleteQAapp1 = action(device, "Delete QAapp", &TForm2::DeleteQAapp1Click);
  device->addSeparator();
  Exit1 = action(device, "Exit", &TForm2::Exit1Click);
  Select1 = action(menuBar()->addMenu(QStringLiteral("&Firmware")), "Select", &TForm2::Select1Click);
  QMenu *ntrip = menuBar()->addMenu(QStringLiteral("&Ntrip"));
  Rover1 = action(ntrip, "Rover", &TForm2::Rover1Click);
  // Base shares Rover1's slot, and Rover1Click tells the two apart by sender().
  Source1 = action(ntrip, "Base", &TForm2::Rover1Click);
  Navigate1 = action(menuBar()->addMenu(QStringLiteral("&Application")), "Navigate", &TForm2::Navigate1Click);
}

void TForm2::FormCreate(QString const &iniFileName) {
  // Each failed pipe step is reported, but the interpreter start is still tried.
  for (platform::SystemError const &error : platform::createConsolePipes(pipes_))
    messages::reportSystemError(QString::fromStdString(error.operation), error.code);
  CommandText->clearAll();
  if (platform::startInterpreter(pipes_, ProcessInfo)) {
    platform::closeInterpreterEnds(pipes_);
    WritingEvent = new TEvent;
    // The writer's error callback may run away from the GUI thread, so the report is queued onto
    // this window's thread.
    writer_ = std::make_unique<ConsoleWriter>(pipes_.stdinWrite, [this](int code) {
      QMetaObject::invokeMethod(
          this, [code] { messages::reportSystemError(QStringLiteral("WriteFile"), code); }, Qt::QueuedConnection);
    });
    ConsoleThread = new TShowConsole(pipes_.stdoutRead, pipes_.stderrRead, this);
  } else {
    // On failure WritingEvent, writer_ and ConsoleThread stay null, so submit only updates the
    // history and FormDestroy skips them.
    QString comspec = qEnvironmentVariable("COMSPEC");
    consoleProblem_->setText(comspec.isEmpty() ? tr("Console not running: COMSPEC names no interpreter")
                                               : tr("Console not running: cannot start \"%1\"").arg(comspec));
    consoleProblem_->setVisible(true);
  }
  Button1->setEnabled(true);
  ShellLevel = 1;
  // An empty name selects the ini file beside the executable.
  IniFileName = iniFileName.isEmpty() ? settingsPathBeside(QApplication::applicationFilePath()) : iniFileName;
  UpdateDeviceMenu();
}

void TForm2::closeEvent(QCloseEvent *event) {
  // A refused save leaves the window open and does not emit closed.
  if (!FormClose()) {
    event->ignore();
    return;
  }
  event->accept();
  emit closed();
}

bool TForm2::FormClose() { return SaveSettings(); }

void TForm2::FormDestroy() {
  // EXIT is queued while the writer still exists, and the reader is stopped before the writer is
  // reset.
  if (writer_)
    writer_->post("EXIT");
  if (ConsoleThread) {
    ConsoleThread->Stop();
    delete ConsoleThread;
    ConsoleThread = nullptr;
  }
  writer_.reset();
  delete WritingEvent;
  WritingEvent = nullptr;
  platform::closeProcessHandles(ProcessInfo);
  platform::closeProgramEnds(pipes_);
  platform::closeInterpreterEnds(pipes_);
}

void TForm2::Exit1Click() {
  // Deleting and nulling the event here makes the later delete in FormDestroy act on null.
  delete WritingEvent;
  WritingEvent = nullptr;
  close();
}

void TForm2::Button1Click() { submit(CommandRun->currentText()); }

int TForm2::SendCommand(QByteArray const &line) {
  QString text = fromAnsi(std::string_view(line.data(), std::size_t(line.size())));
  CommandRun->setEditText(text);
  return submit(text);
}

int TForm2::submit(QString const &text) {
  // The event is reset before anything is posted for this line.
  if (WritingEvent)
    WritingEvent->ResetEvent();
  QString sent = text;
  // Cls clears the pane and sends an empty line instead. Shell raises the depth, and Exit lowers
  // it until it reaches the outermost level. For example, "cmd" takes ShellLevel to 2, one "exit"
  // takes it back to 1, and the next "exit" emits terminateRequested. That Exit is still posted
  // below.
  switch (classifyCommand(text)) {
  case CommandWord::Cls:
    CommandText->clearAll();
    sent.clear();
    break;
  case CommandWord::Shell:
    ++ShellLevel;
    break;
  case CommandWord::Exit:
    if (ShellLevel == 1)
      emit terminateRequested();
    else
      --ShellLevel;
    break;
  case CommandWord::Ordinary:
    break;
  }
  if (writer_)
    writer_->post(toAnsi(sent));
  // The history finds a line whatever its letter case, and keeps it where it stands.
  int place = CommandRun->findText(text, Qt::MatchFixedString);
  if (place < 0) {
    // A line not found goes to the top of the history and yields 0. A found line returns its
    // current index and is not moved.
    CommandRun->insertItem(0, text);
    place = 0;
  }
  CommandRun->setEditText(QString());
  return place;
}

void TForm2::setStatusText(QString const &text) { statusPanel_->setText(text); }

QString TForm2::statusText() const { return statusPanel_->text(); }

void TForm2::Select1Click() { FlashDialog->exec(); }

void TForm2::Rover1Click() {
  // The dialog mode is set from the action that fired and is left unchanged for any other sender.
  if (sender() == Rover1)
    TcpOptDialog->DialogMode = 3;
  else if (sender() == Source1)
    TcpOptDialog->DialogMode = 2;
  TcpOptDialog->exec();
}

void TForm2::Navigate1Click() {
  // Opened without a modal loop and brought to the front, unlike the Firmware and Ntrip dialogs,
  // which use exec.
  NavAppDialog->show();
  NavAppDialog->raise();
  NavAppDialog->activateWindow();
}

void TForm2::DumpScreenOutput1Click() {
  QString fileName = filedialogs::ask(
      {this, filedialogs::Request::Kind::Save, QString(), QStringLiteral("all files|*.*"), QStringLiteral("txt")});
  // An empty name means the dialog was cancelled.
  if (fileName.isEmpty())
    return;
  // saveToFile returns an empty string on success, otherwise the reason it failed, which is shown
  // after the file name.
  QString problem = CommandText->saveToFile(fileName);
  if (!problem.isEmpty())
    messages::show({this, messages::Icon::Error, QApplication::applicationName(),
                    tr("Cannot create file \"%1\". %2").arg(fileName, problem), messages::Buttons::Ok});
}
