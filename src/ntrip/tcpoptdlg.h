// The NTRIP options dialog: caster login and the rover's or base's options. Confirming it composes
// the caster path, updates the histories, writes the start script "startntrip.sh" and, with a
// device connected, installs it there and reboots the device.
#pragma once

#include "ntrip/caster_password.h"
#include "ntrip/caster_path.h"
#include "ntrip/history.h"

#include <QDialog>

#include <string>

class BrowserHandOff;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TTcpOptDialog : public QDialog {
  Q_OBJECT

public:
  explicit TTcpOptDialog(QWidget *parent = nullptr);

  int DialogMode = 0;     // 2 base, 3 rover; set by the opener before each show
  std::string CasterPath; // 8-bit text; holds the password in memory only
  ntrip::History HostHistory;
  ntrip::History MountpointHistory;
  CasterPasswordStore PasswordStore;

  QLabel *LabelAddr = nullptr, *LabelPort = nullptr, *LabelMntPnt = nullptr, *LabelUser = nullptr,
         *LabelPasswd = nullptr, *LabelStr = nullptr, *Label1 = nullptr, *Label2 = nullptr;
  QComboBox *Addr = nullptr, *MntPnt = nullptr, *OutMode = nullptr, *FailStart = nullptr, *Fixrate = nullptr,
            *RefPosTypeP = nullptr;
  QLineEdit *Port = nullptr, *User = nullptr, *Passwd = nullptr, *Str = nullptr, *RefPos1 = nullptr, *RefPos2 = nullptr,
            *RefPos3 = nullptr;
  QPushButton *BtnNtrip = nullptr, *BtnOk = nullptr, *BtnCancel = nullptr;

  // Reads the "ntrip" section of the settings file, and the password from the keychain.
  void LoadSettings();
  // Lays the dialog out for DialogMode and fills the fields from CasterPath and the histories.
  void FormShow();
  void BtnOkClick();
  void BtnNtripClick();
  // Puts the box's text at the front of `history` and refills the box's list from it.
  void PushHistory(QComboBox *box, ntrip::History &history);
  bool StartProgram(std::string const &commandLine);
  // A browser's reply, a caster path: fills Addr, Port, MntPnt and User.
  void OnCopyData(QByteArray const &reply);

  // The selected item's index as the settings file and the base script take it: -1 when no item
  // is selected or its text was typed over by hand, as a Windows list reports it.
  static int SelectedIndex(QComboBox const *box);

  void setVisible(bool visible) override;

protected:
  bool nativeEvent(QByteArray const &eventType, void *message, qintptr *result) override;

private:
  void buildForm();
  void FormCreate();
  // The start script for the current mode; false when it could not be written.
  bool writeStartScript(ntrip::CasterPathParts const &fields);

  BrowserHandOff *browsers_ = nullptr;
};

extern TTcpOptDialog *TcpOptDialog;
