/*
 * Runs the browser's dialog. The constructor sets up a MountpointModel behind a MountpointFilter
 * plus two QStandardItemModels, hands the caster's address and port to a TableFetch, and connects
 * its progress, fetched and failed signals to the status line. A fetched table goes through
 * showTable, which parses it, refills all three models, and then either keeps the previous
 * selection by mountpoint name or picks the mountpoint named on the command line. accept turns the
 * selected row and the login fields into a caster path and passes it to handBack_. The dialog
 * closes as Accepted only when that call succeeds, and handedBack_ stops a second hand-back.
 */
#include "source_table_window.h"

#include "caster_tables.h"
#include "chosen_path.h"
#include "mountpoint_filter.h"
#include "mountpoint_model.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace srctbl {

namespace {

QString caster(BrowserArguments const &arguments) {
  // Gives the caster as "address:port" for titles and messages, decoded in the local 8-bit
  // encoding.
  return QString::fromLocal8Bit(arguments.address + ':' + arguments.port);
}

QTableView *tableView(QWidget *parent, QString const &name, QAbstractItemModel *model) {
  // Shared set-up for all three tables: whole-row single selection, read-only cells, and sorting
  // by header click.
  auto *view = new QTableView(parent);
  view->setModel(model);
  view->setAccessibleName(name);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSortingEnabled(true);
  view->setAlternatingRowColors(true);
  // Tab leaves the table instead of walking its cells, so the keyboard reaches the other controls.
  view->setTabKeyNavigation(false);
  // One line per row: long fields (format details) are elided, their whole text is the tool tip.
  view->setWordWrap(false);
  view->verticalHeader()->setVisible(false);
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Fixed rows of one text line plus 6 pixels keep every row the same height.
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  // Columns sized to their contents grow to at most 240 pixels wide.
  view->horizontalHeader()->setMaximumSectionSize(240);
  return view;
}

QLabel *buddyLabel(QString const &text, QWidget *buddy, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  // The label's mnemonic moves focus to the buddy widget.
  label->setBuddy(buddy);
  return label;
}

} // namespace

SourceTableWindow::SourceTableWindow(BrowserArguments arguments, HandBack handBack, FetchTimeouts timeouts,
                                     QWidget *parent)
    : QDialog(parent), arguments_(std::move(arguments)), handBack_(std::move(handBack)) {
  // All models exist before buildForm, which hands them to the views.
  model_ = new MountpointModel(arguments_.position, this);
  filter_ = new MountpointFilter(this);
  filter_->setSourceModel(model_);
  filter_->setSortRole(MountpointModel::SortRole);
  casters_ = new QStandardItemModel(this);
  networks_ = new QStandardItemModel(this);
  // Empty fills only set the column titles, so the casters tab shows headers before any table
  // arrives.
  fillCasters(*casters_, {}, true);
  fillNetworks(*networks_, {}, true);
  fetch_ = new TableFetch(QString::fromLocal8Bit(arguments_.address), QString::fromLocal8Bit(arguments_.port), timeouts,
                          this);
  buildForm();

  connect(fetch_, &TableFetch::progress, this, [this](qint64 bytes) {
    // Progress carries the byte count received so far.
    showStatus(QStringLiteral("Fetching the table from %1: %2 bytes received").arg(caster(arguments_)).arg(bytes));
  });
  connect(fetch_, &TableFetch::fetched, this, [this](QByteArray const &table, QString const &kind) {
    fetching(false);
    showTable(table, kind);
  });
  connect(fetch_, &TableFetch::failed, this, [this](QString const &reason) {
    fetching(false);
    showStatus(QStringLiteral("Could not fetch the table: %1.").arg(reason));
  });

  // A faulty command line never starts a fetch; the status line shows the fault and the usage
  // instead.
  if (arguments_.error.empty())
    refresh();
  else
    showStatus(QStringLiteral("Cannot fetch a table: %1. Start the browser as %2")
                   .arg(QString::fromLocal8Bit(arguments_.error), QString::fromLatin1(kUsage)));
}

void SourceTableWindow::buildForm() {
  setWindowTitle(QStringLiteral("NTRIP Source Table - %1").arg(caster(arguments_)));
  resize(1000, 620);

  tabs_ = new QTabWidget(this);
  auto *streamTab = new QWidget;
  filterEdit_ = new QLineEdit(streamTab);
  filterEdit_->setAccessibleName(QStringLiteral("Filter"));
  filterEdit_->setPlaceholderText(QStringLiteral("text in any column"));
  filterEdit_->setClearButtonEnabled(true);
  rtcm3Only_ = new QCheckBox(QStringLiteral("R&TCM 3 only"), streamTab);
  noNmea_ = new QCheckBox(QStringLiteral("needs no &NMEA"), streamTab);
  free_ = new QCheckBox(QStringLiteral("fr&ee"), streamTab);
  // The view shows the proxy, so view rows must be mapped through filter_ to reach model rows.
  mountpoints_ = tableView(streamTab, QStringLiteral("Mountpoints"), filter_);
  count_ = new QLabel(streamTab);
  // Unnamed, the label is read by its text: the count itself.
  count_->setObjectName(QStringLiteral("count"));
  auto *filterRow = new QHBoxLayout;
  filterRow->addWidget(buddyLabel(QStringLiteral("&Filter:"), filterEdit_, streamTab));
  filterRow->addWidget(filterEdit_, 1);
  filterRow->addWidget(rtcm3Only_);
  filterRow->addWidget(noNmea_);
  filterRow->addWidget(free_);
  auto *streamLayout = new QVBoxLayout(streamTab);
  streamLayout->addLayout(filterRow);
  streamLayout->addWidget(mountpoints_, 1);
  streamLayout->addWidget(count_);
  tabs_->addTab(streamTab, QStringLiteral("&Mountpoints"));

  auto *casterTab = new QWidget;
  casterView_ = tableView(casterTab, QStringLiteral("Casters"), casters_);
  networkView_ = tableView(casterTab, QStringLiteral("Networks"), networks_);
  auto *casterLayout = new QVBoxLayout(casterTab);
  casterLayout->addWidget(buddyLabel(QStringLiteral("Ca&sters:"), casterView_, casterTab));
  casterLayout->addWidget(casterView_, 1);
  casterLayout->addWidget(buddyLabel(QStringLiteral("Net&works:"), networkView_, casterTab));
  casterLayout->addWidget(networkView_, 1);
  tabs_->addTab(casterTab, QStringLiteral("C&asters and networks"));

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  cancelFetch_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancelFetch_->setAccessibleName(QStringLiteral("Cancel fetching"));
  cancelFetch_->setAutoDefault(false);
  cancelFetch_->setVisible(false);
  refresh_ = new QPushButton(QStringLiteral("&Refresh"), this);
  refresh_->setAutoDefault(false);
  auto *statusRow = new QHBoxLayout;
  statusRow->addWidget(status_, 1);
  statusRow->addWidget(cancelFetch_);
  statusRow->addWidget(refresh_);

  user_ = new QLineEdit(this);
  user_->setAccessibleName(QStringLiteral("User-ID"));
  password_ = new QLineEdit(this);
  password_->setAccessibleName(QStringLiteral("Password"));
  password_->setEchoMode(QLineEdit::Password);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons_->button(QDialogButtonBox::Ok)->setDefault(true);
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(false);
  auto *loginRow = new QHBoxLayout;
  loginRow->addWidget(buddyLabel(QStringLiteral("&User-ID:"), user_, this));
  loginRow->addWidget(user_, 1);
  loginRow->addWidget(buddyLabel(QStringLiteral("&Password:"), password_, this));
  loginRow->addWidget(password_, 1);
  loginRow->addWidget(buttons_);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(tabs_, 1);
  layout->addLayout(statusRow);
  layout->addLayout(loginRow);

  if (model_->hasDistance()) {
    // Shown beside the mountpoint, where the eye looks when the nearest come first.
    mountpoints_->horizontalHeader()->moveSection(MountpointModel::Distance, MountpointModel::Mountpoint + 1);
    // Ascending distance puts the nearest stream first, and rows without a distance sort last.
    mountpoints_->sortByColumn(MountpointModel::Distance, Qt::AscendingOrder);
  } else {
    mountpoints_->sortByColumn(MountpointModel::Mountpoint, Qt::AscendingOrder);
  }
  mountpoints_->setFocus();
  // Sets the count for the empty table before any fetch.
  updateCount();

  // After each filter change, a selection the filter hid is replaced by the first row shown.
  connect(filterEdit_, &QLineEdit::textChanged, this, [this](QString const &text) {
    filter_->setText(text);
    keepSelection();
  });
  connect(rtcm3Only_, &QCheckBox::toggled, this, [this](bool on) {
    filter_->setRtcm3Only(on);
    keepSelection();
  });
  connect(noNmea_, &QCheckBox::toggled, this, [this](bool on) {
    filter_->setNoNmeaOnly(on);
    keepSelection();
  });
  connect(free_, &QCheckBox::toggled, this, [this](bool on) {
    filter_->setFreeOnly(on);
    keepSelection();
  });
  // The count follows every change in the proxy's rows: filtering, sorting and model resets.
  connect(filter_, &QAbstractItemModel::rowsInserted, this, &SourceTableWindow::updateCount);
  connect(filter_, &QAbstractItemModel::rowsRemoved, this, &SourceTableWindow::updateCount);
  connect(filter_, &QAbstractItemModel::modelReset, this, &SourceTableWindow::updateCount);
  connect(filter_, &QAbstractItemModel::layoutChanged, this, &SourceTableWindow::updateCount);
  connect(mountpoints_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    // OK is enabled only while a row is selected.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(mountpoints_->selectionModel()->hasSelection());
  });
  // A double click chooses a row through the same path as OK.
  connect(mountpoints_, &QTableView::doubleClicked, this, &SourceTableWindow::accept);
  connect(buttons_, &QDialogButtonBox::accepted, this, &SourceTableWindow::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &SourceTableWindow::reject);
  connect(refresh_, &QPushButton::clicked, this, &SourceTableWindow::refresh);
  connect(cancelFetch_, &QPushButton::clicked, this, [this] {
    // Cancelling hides its own button and re-enables Refresh right away.
    fetch_->cancel();
    fetching(false);
    showStatus(QStringLiteral("Fetching cancelled."));
  });
}

void SourceTableWindow::refresh() {
  // Refresh does nothing after a command-line fault.
  if (!arguments_.error.empty())
    return;
  fetching(true);
  showStatus(QStringLiteral("Fetching the table from %1").arg(caster(arguments_)));
  fetch_->start();
}

void SourceTableWindow::fetching(bool on) {
  // While a fetch runs, only Cancel is offered; Refresh comes back when the fetch ends.
  cancelFetch_->setVisible(on);
  refresh_->setEnabled(!on);
}

void SourceTableWindow::showStatus(QString const &text) {
  // A line breaks only between words, so a word longer than the window (an address of thousands of
  // characters) would widen the label, and the window with it, far off the screen. Zero-width
  // spaces in such words let it break anywhere in them; they show nothing.
  constexpr int kLongestRun = 40;
  QString shown;
  shown.reserve(text.size() + text.size() / kLongestRun);
  int run = 0;
  for (QChar c : text) {
    // A run counts non-space characters. With 100 in a row, a zero-width space goes in before the
    // 41st and the 81st.
    run = c.isSpace() ? 0 : run + 1;
    if (run > kLongestRun) {
      shown += QChar(0x200B);
      run = 1;
    }
    shown += c;
  }
  // A screen reader reads the message as its name, without the breaks put in for the eye.
  status_->setAccessibleName(text);
  status_->setText(shown);
}

void SourceTableWindow::showTable(QByteArray const &table, QString const &answerKind) {
  // The table bytes are viewed in place for parsing and for the UTF-8 check.
  std::string_view text(table.constData(), static_cast<std::size_t>(table.size()));
  caster::SourceTable parsed = caster::parseSourceTable(text);
  // One encoding decision covers the whole table and is used by all three models.
  bool utf8 = isUtf8(text);
  std::string selected;
  // The selected mountpoint is remembered by name, because setStreams resets the model and drops
  // every index.
  if (QModelIndexList rows = mountpoints_->selectionModel()->selectedRows(); !rows.isEmpty())
    selected = model_->stream(filter_->mapToSource(rows.front()).row()).mountpoint;

  model_->setStreams(std::move(parsed.streams), utf8);
  fillCasters(*casters_, parsed.casters, utf8);
  fillNetworks(*networks_, parsed.networks, utf8);
  // Columns are sized to the new contents, capped by the maximum section size.
  mountpoints_->resizeColumnsToContents();
  casterView_->resizeColumnsToContents();
  networkView_->resizeColumnsToContents();
  showStatus(QStringLiteral("%1 mountpoints, %2 casters and %3 networks (%4)")
                 .arg(model_->rowCount())
                 .arg(casters_->rowCount())
                 .arg(networks_->rowCount())
                 .arg(answerKind));

  if (!arguments_.choose.empty()) {
    // The command-line choice is taken out of arguments_, so only the first table fetched acts on
    // it and a later refresh does not.
    std::string wanted = std::exchange(arguments_.choose, {});
    int row = model_->rowOf(wanted);
    if (row < 0) {
      showStatus(
          QStringLiteral("%1 is not in the table of %2.").arg(QString::fromLocal8Bit(wanted), caster(arguments_)));
    } else {
      selectRow(row);
      // accept can still refuse, and its message then replaces the table summary.
      accept();
    }
    return;
  }
  // A remembered mountpoint that is in the new table is selected again; otherwise the first shown
  // row is.
  int row = selected.empty() ? -1 : model_->rowOf(selected);
  if (row >= 0)
    selectRow(row);
  else
    keepSelection();
}

void SourceTableWindow::selectRow(int sourceRow) {
  // A source row hidden by the filter has no proxy index, and then nothing changes.
  QModelIndex index = filter_->mapFromSource(model_->index(sourceRow, 0));
  if (!index.isValid())
    return;
  mountpoints_->setCurrentIndex(index);
  // ClearAndSelect with Rows replaces any selection with the whole row.
  mountpoints_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  mountpoints_->scrollTo(index);
}

// A row that the filter hides gives its selection up to the first row shown, so that Enter always
// chooses a row in sight.
void SourceTableWindow::keepSelection() {
  // Row 0 of the proxy is the first row in the current sort order; it is mapped to its source row
  // for selectRow.
  if (mountpoints_->selectionModel()->hasSelection() || filter_->rowCount() == 0)
    return;
  selectRow(filter_->mapToSource(filter_->index(0, 0)).row());
}

void SourceTableWindow::updateCount() {
  // Rows shown after filtering, out of all rows, for example "12 of 340 mountpoints".
  count_->setText(QStringLiteral("%1 of %2 mountpoints").arg(filter_->rowCount()).arg(model_->rowCount()));
}

void SourceTableWindow::accept() {
  // OK and a double click can both reach here; after a successful hand-back, further calls do
  // nothing.
  if (handedBack_)
    return;
  QModelIndexList rows = mountpoints_->selectionModel()->selectedRows();
  if (rows.isEmpty()) {
    showStatus(QStringLiteral("Choose a mountpoint first."));
    return;
  }
  // The first selected row is mapped from the proxy to the model's row.
  caster::StreamRecord const &stream = model_->stream(filter_->mapToSource(rows.front()).row());
  // The user ID and password are converted to the local 8-bit encoding.
  ChosenPath chosen =
      chosenPath(user_->text().toLocal8Bit().toStdString(), password_->text().toLocal8Bit().toStdString(),
                 arguments_.address, arguments_.port, stream.mountpoint);
  if (!chosen.problem.empty()) {
    showStatus(QStringLiteral("Cannot hand this choice to Rovanta: %1.").arg(QString::fromLocal8Bit(chosen.problem)));
    return;
  }
  // On any failure the dialog stays open with a message, so the user can change the choice or try
  // again.
  if (!handBack_(chosen.path, *this)) {
    showStatus(QStringLiteral("Rovanta did not take the choice: its NTRIP options dialog was not found."));
    return;
  }
  // Set only after handBack_ succeeds, so a failed attempt can be retried.
  handedBack_ = true;
  QDialog::accept();
}

} // namespace srctbl
