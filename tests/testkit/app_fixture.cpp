#include "app_fixture.h"

#include "core/console/console.h"
#include "core/settings/settings.h"
#include "mainwindow/console_pane.h"
#include "mainwindow/main_window.h"
#include "ntrip/ntrip_options_dialog.h"
#include "platform/line_end.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

int testSlowdown() { return std::max(1, qEnvironmentVariableIntValue("ROVANTA_TEST_SLOWDOWN")); }

QByteArray systemLineEnd() { return {platform::kLineEnd.data(), qsizetype(platform::kLineEnd.size())}; }

AppFixture::AppFixture() : AppFixture(Options{}) {}

AppFixture::AppFixture(Options options) : options_(std::move(options)) {
  QDir source(QStringLiteral(ROVANTA_FIXTURE_TOOLS));
  QDir(dir_.path()).mkdir(QStringLiteral("adbtool"));
  for (QString const &name : source.entryList(QDir::Files)) {
    QString target = dir_.path() + QStringLiteral("/adbtool/") + name;
    QFile::copy(source.filePath(name), target);
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
  }
  previousDir_ = QDir::currentPath();
  QDir::setCurrent(dir_.path());
  previousComspec_ = qgetenv("COMSPEC");
  qputenv("COMSPEC", options_.comspec.toLocal8Bit());
  previousAdbPort_ = qgetenv("ANDROID_ADB_SERVER_PORT");
  // Port 0 is no port: the program follows no server, and starts none.
  QByteArray port = "0";
  if (options_.fakeAdbServer && adbServer_.listen())
    port = QByteArray::number(adbServer_.port());
  qputenv("ANDROID_ADB_SERVER_PORT", port);
  messages::setResponder([this](messages::Box const &box) {
    boxes.append(box);
    if (!answers.empty()) {
      messages::Answer answer = answers.front();
      answers.pop_front();
      return answer;
    }
    return box.buttons == messages::Buttons::YesNo ? messages::Answer::Yes : messages::Answer::Ok;
  });
  filedialogs::setResponder([this](filedialogs::Request const &request) {
    fileRequests.append(request);
    if (fileAnswers.empty())
      return QString();
    QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  });
  if (options_.startWindows)
    startWindows();
}

AppFixture::~AppFixture() {
  stopWindows();
  messages::setResponder({});
  filedialogs::setResponder({});
  QDir::setCurrent(previousDir_);
  if (previousComspec_.isNull())
    qunsetenv("COMSPEC");
  else
    qputenv("COMSPEC", previousComspec_);
  if (previousAdbPort_.isNull())
    qunsetenv("ANDROID_ADB_SERVER_PORT");
  else
    qputenv("ANDROID_ADB_SERVER_PORT", previousAdbPort_);
}

void AppFixture::startWindows() {
  application_ = std::make_unique<Application>(iniFile());
  // The keychain is asked when the password is first needed; a test has it asked at once and
  // goes on once it answered, so that a dialog opens without waiting for it.
  application_->settings().awaitPassword();
}

void AppFixture::stopWindows() { application_.reset(); }

QString AppFixture::path(QString const &name) const { return dir_.filePath(name); }

void AppFixture::type(QString const &line) {
  main().commandBox->setEditText(line);
  // Keys go to the combo box, which hands them to its line edit, as with a real keyboard.
  QTest::keyClick(main().commandBox, Qt::Key_Return);
}

void AppFixture::send(QByteArray const &line) { console().submitLine(line.toStdString()); }

QString AppFixture::pane() const { return main().pane->wholeText(); }

bool AppFixture::waitForPane(QString const &text, int ms) const {
  // Only the text shown since the last look (and a little before, for a match across the two)
  // is searched, so that waiting on a flood does not copy the whole pane again and again.
  qsizetype from = 0;
  return QTest::qWaitFor(
      [&] {
        ConsolePane const *pane = main().pane;
        qsizetype shown = pane->shownLength();
        if (shown < from)
          from = 0; // cleared
        bool found = pane->wholeText(std::max<qsizetype>(0, from - 2 * text.size() - 2)).contains(text);
        from = shown;
        return found;
      },
      ms * testSlowdown());
}

bool AppFixture::sync(int ms) {
  QString marker = QStringLiteral("sync-%1-done").arg(++syncCount_);
  send(QByteArray("echo sync-") + QByteArray::number(syncCount_) + "-done");
  // The whole line: the interpreter ends it as the system's text does (cmd.exe: CR LF).
  return waitForPane(marker + QLatin1String(systemLineEnd()), ms);
}

void AppFixture::openNtripThrough(QAction *item, std::function<void()> const &whileOpen) {
  QTimer::singleShot(0, &ntrip(), [&] {
    whileOpen();
    if (ntrip().isVisible())
      ntrip().cancelButton->click();
  });
  item->trigger();
}

void AppFixture::setScenario(QString const &scenario) const {
  writeToolFile(QStringLiteral("scenario"), scenario.toUtf8());
}

void AppFixture::writeToolFile(QString const &name, QByteArray const &content) const {
  QFile file(path(QStringLiteral("adbtool/") + name));
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(content);
}

QStringList AppFixture::toolCalls() const {
  QFile file(path(QStringLiteral("adbtool/calls.log")));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void AppFixture::clearToolCalls() const { QFile::remove(path(QStringLiteral("adbtool/calls.log"))); }
