// The browser's window: the caster's mountpoints to choose from, its casters and networks, the
// user's login, and the fetch's progress and faults.
#pragma once

#include "browser_arguments.h"
#include "table_fetch.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTabWidget;

namespace srctbl {

class MountpointFilter;
class MountpointModel;

class SourceTableWindow : public QDialog {
  Q_OBJECT

public:
  // Hands the chosen caster path to Rovanta; true when it was delivered.
  using HandBack = std::function<bool(std::string const &casterPath, QWidget &window)>;

  // Fetches the table at once, unless `arguments` name a fault, which the window then shows.
  SourceTableWindow(BrowserArguments arguments, HandBack handBack, FetchTimeouts timeouts = {},
                    QWidget *parent = nullptr);

  // Fetches the table again; the rows shown stay until the new table is in.
  void refresh();
  // Hands back the selected row and closes; with no row, or a choice that cannot be handed back,
  // the window stays open and says why.
  void accept() override;

private:
  void buildForm();
  void showTable(QByteArray const &table, QString const &answerKind);
  void showStatus(QString const &text);
  void fetching(bool on);
  void selectRow(int sourceRow);
  void keepSelection();
  void updateCount();

  BrowserArguments arguments_;
  HandBack handBack_;
  TableFetch *fetch_ = nullptr;
  MountpointModel *model_ = nullptr;
  MountpointFilter *filter_ = nullptr;
  QStandardItemModel *casters_ = nullptr;
  QStandardItemModel *networks_ = nullptr;
  bool handedBack_ = false;

  QTabWidget *tabs_ = nullptr;
  QLineEdit *filterEdit_ = nullptr;
  QCheckBox *rtcm3Only_ = nullptr;
  QCheckBox *noNmea_ = nullptr;
  QCheckBox *free_ = nullptr;
  QTableView *mountpoints_ = nullptr;
  QLabel *count_ = nullptr;
  QTableView *casterView_ = nullptr;
  QTableView *networkView_ = nullptr;
  QLabel *status_ = nullptr;
  QPushButton *cancelFetch_ = nullptr;
  QPushButton *refresh_ = nullptr;
  QLineEdit *user_ = nullptr;
  QLineEdit *password_ = nullptr;
  QDialogButtonBox *buttons_ = nullptr;
};

} // namespace srctbl
