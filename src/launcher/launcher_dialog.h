// The application launcher: up to three outside programs, each started with one click and then
// left to run on its own.
#pragma once

#include "ui/file_dialogs.h"

#include <QDialog>

#include <array>

class QLineEdit;
class QPushButton;
namespace settings {
class SettingsStore;
}

class LauncherDialog : public QDialog {
  Q_OBJECT

public:
  // The settings must outlive the dialog.
  explicit LauncherDialog(settings::SettingsStore &settings, QWidget *parent = nullptr);

  QPushButton *okButton = nullptr, *cancelButton = nullptr;
  // Whole command lines: the program's path and any arguments after it.
  std::array<QLineEdit *, 3> commandEdits{};
  std::array<QPushButton *, 3> browseButtons{};
  std::array<QPushButton *, 3> execButtons{};
  filedialogs::Request programChooser; // shared by the browse buttons

protected:
  void showEvent(QShowEvent *event) override;

private:
  void buildForm();
  void browse(std::size_t row);
  void exec(std::size_t row);
  void onOk();

  settings::SettingsStore &settings_;
};
