#include "mainwindow.h"

#include "ansi_text.h"

#include "flash/flashdlg.h"
#include "launcher/navappdlg.h"
#include "messages.h"
#include "ntrip/caster_path.h"
#include "ntrip/settings_text.h"
#include "ntrip/tcpoptdlg.h"
#include "platform/codepage.h"
#include "platform/profile_file.h"
#include "platform/system_error.h"

#include <QComboBox>
#include <QLineEdit>

// Writes every key, in a fixed order, whether or not it changed: the first save creates the file
// with its sections and keys in that order, later saves update each key where it stands. The file
// is replaced whole or not at all, so a failure loses nothing that was stored before.
bool TForm2::SaveSettings() {
  // The keychain is waited for in a local event loop, where a second close request could arrive.
  static bool saving = false;
  if (saving)
    return false;
  saving = true;

  namespace keys = ntrip::settings;
  std::string const path = toAnsi(IniFileName);
  platform::ProfileFile ini = platform::ProfileFile::load(path);
  auto text = [&](char const *section, std::string const &key, std::string const &value) {
    ini.writeString(section, key, keys::storedValue(value));
  };
  auto edit = [&](char const *section, char const *key, QLineEdit const *box) {
    text(section, key, toAnsi(box->text()));
  };

  TTcpOptDialog const *ntrip = TcpOptDialog;
  // The password goes to the keychain; the file gets the path with an empty password part.
  ntrip::CasterPathParts parts = ntrip::SplitCasterPath(ntrip->CasterPath);
  TcpOptDialog->PasswordStore.store(QString::fromStdU16String(platform::ansiToWide(parts.password)), this);
  parts.password.clear();
  text(keys::kSection, "path", ntrip::ComposeCasterPath(parts));
  for (int i = 0; i < ntrip::kHistorySize; ++i)
    text(keys::kSection, keys::hostHistoryKey(i), ntrip->HostHistory[i]);
  for (int i = 0; i < ntrip::kHistorySize; ++i)
    text(keys::kSection, keys::mountpointHistoryKey(i), ntrip->MountpointHistory[i]);
  edit(keys::kSection, "gxgga", ntrip->Str);
  ini.writeInteger(keys::kSection, "outmode", TTcpOptDialog::SelectedIndex(ntrip->OutMode));
  ini.writeInteger(keys::kSection, "failstart", TTcpOptDialog::SelectedIndex(ntrip->FailStart));
  ini.writeInteger(keys::kSection, "fixrate", TTcpOptDialog::SelectedIndex(ntrip->Fixrate));
  ini.writeInteger(keys::kSection, "postype", TTcpOptDialog::SelectedIndex(ntrip->RefPosTypeP));
  edit(keys::kSection, "posx", ntrip->RefPos1);
  edit(keys::kSection, "posy", ntrip->RefPos2);
  edit(keys::kSection, "posz", ntrip->RefPos3);
  edit("application", "app1", NavAppDialog->LabeledEdit1);
  edit("application", "app2", NavAppDialog->LabeledEdit2);
  edit("application", "app3", NavAppDialog->LabeledEdit3);
  edit("image", "boot", FlashDialog->Edit1);
  edit("image", "system", FlashDialog->Edit2);
  edit("image", "user", FlashDialog->Edit3);

  bool closeAnyway = true;
  if (int code = ini.save(path); code != 0) {
    QString reason = QString::fromStdString(platform::systemErrorText(code));
    messages::Answer answer =
        messages::show({this, messages::Icon::Error, QStringLiteral("Error"),
                        QStringLiteral("The settings could not be saved to \"%1\": %2.\n\nClose without saving them?")
                            .arg(IniFileName, reason),
                        messages::Buttons::YesNo});
    closeAnyway = answer == messages::Answer::Yes;
  }
  saving = false;
  return closeAnyway;
}
