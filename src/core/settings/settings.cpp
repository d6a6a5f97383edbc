#include "settings.h"

#include "core/settings/caster_path.h"
#include "core/text/ansi_text.h"

#include "platform/profile_file.h"

#include <utility>

namespace settings {

namespace {

constexpr char const *kDefaultPosition[] = {"25.06186550", "121.64574778", "136.969"};

// Calls `visit(section, key, member, first-run value)` for every key of the file, in the order a
// first save writes them. The one list of key names, for reading and writing alike.
template <typename SettingsT, typename Visit> void forEachKey(SettingsT &s, Visit &&visit) {
  NtripSettings defaults;
  auto &n = s.ntrip;
  visit("ntrip", "path", n.casterPath, defaultCasterPath());
  for (int i = 0; i < kHistorySize; ++i)
    visit("ntrip", "hosthist" + std::to_string(i), n.hostHistory[std::size_t(i)], std::string());
  for (int i = 0; i < kHistorySize; ++i)
    visit("ntrip", "mntphist" + std::to_string(i), n.mountpointHistory[std::size_t(i)], std::string());
  visit("ntrip", "gxgga", n.sentence, std::string(kDefaultSentence));
  visit("ntrip", "outmode", n.outMode, defaults.outMode);
  visit("ntrip", "failstart", n.failStart, defaults.failStart);
  visit("ntrip", "fixrate", n.fixrate, defaults.fixrate);
  visit("ntrip", "postype", n.positionType, defaults.positionType);
  char const *positionKeys[] = {"posx", "posy", "posz"};
  for (std::size_t i = 0; i < 3; ++i)
    visit("ntrip", positionKeys[i], n.position[i], std::string(kDefaultPosition[i]));
  for (std::size_t i = 0; i < 3; ++i)
    visit("application", "app" + std::to_string(i + 1), s.applications[i], std::string());
  char const *imageKeys[] = {"boot", "system", "user"};
  for (std::size_t i = 0; i < 3; ++i)
    visit("image", imageKeys[i], s.images[i], std::string());
  visit("view", "gnsspanel", s.gnssPanel, 1L);
}

struct Reader {
  platform::ProfileFile const &file;
  void operator()(char const *section, std::string const &key, std::string &value, std::string const &fallback) {
    value = file.readString(section, key, fallback);
  }
  void operator()(char const *section, std::string const &key, long &value, long fallback) {
    value = file.readInteger(section, key, fallback);
  }
};

struct Writer {
  platform::ProfileFile &file;
  void operator()(char const *section, std::string const &key, std::string const &value, std::string const &) {
    file.writeString(section, key, value);
  }
  void operator()(char const *section, std::string const &key, long value, long) {
    file.writeInteger(section, key, value);
  }
};

} // namespace

Settings readSettingsFile(std::string const &path, std::string *problem) {
  platform::ProfileFile file = platform::ProfileFile::load(path, problem);
  Settings settings;
  forEachKey(settings, Reader{file});
  // Set by hand when needed, so not written: a first save does not add it to every file.
  settings.paneMemoryMiB = file.readInteger("console", "panememory", settings.paneMemoryMiB);
  return settings;
}

SettingsWrite writeSettingsFile(Settings const &settings, std::string const &path) {
  Settings stored = settings;
  CasterPathParts parts = SplitCasterPath(stored.ntrip.casterPath);
  parts.password.clear();
  stored.ntrip.casterPath = ComposeCasterPath(parts);
  SettingsWrite result;
  // Read again: lines edited by hand while the program ran are kept.
  platform::ProfileFile file = platform::ProfileFile::load(path, &result.unreadable);
  if (!result.unreadable.empty())
    return result;
  forEachKey(std::as_const(stored), Writer{file});
  result.error = file.save(path);
  return result;
}

void SettingsStore::load() {
  std::string problem;
  values_ = readSettingsFile(text::toAnsi(readFrom_), &problem);
  readProblem_ = QString::fromStdString(problem);
  passwordAsked_ = !SplitCasterPath(values_.ntrip.casterPath).password.empty();
}

void SettingsStore::awaitPassword() {
  // A second caller while the first waits (a close during the dialog's wait) waits for the same answer.
  if (!std::exchange(passwordAsked_, true))
    passwords_.startLoad([this](QString const &stored) {
      CasterPathParts now = SplitCasterPath(values_.ntrip.casterPath);
      if (stored.isEmpty() || !now.password.empty())
        return;
      now.password = text::toAnsi(stored);
      values_.ntrip.casterPath = ComposeCasterPath(now);
    });
  passwords_.finishLoad();
}

SettingsStore::SaveOutcome SettingsStore::save() {
  SaveOutcome outcome;
  if (passwordAsked_)
    awaitPassword(); // a read under way ends first: its answer may fill the path
  CasterPathParts parts = SplitCasterPath(values_.ntrip.casterPath);
  // A password this run neither asked the keychain for nor was given stays there as it is.
  if (passwordAsked_ || !parts.password.empty()) {
    QString problem = passwords_.store(text::fromAnsi(parts.password));
    if (!problem.isEmpty() && !keychainProblemTold_) {
      keychainProblemTold_ = true;
      outcome.keychainProblem = problem;
    }
  }
  // What could not be read at the start is not written over, even if it can be read now: the
  // values of this run started from defaults, not from it.
  if (!readProblem_.isEmpty() && readFrom_ == path_) {
    outcome.unreadable = readProblem_;
    return outcome;
  }
  SettingsWrite written = writeSettingsFile(values_, text::toAnsi(path_));
  outcome.fileError = written.error;
  outcome.unreadable = QString::fromStdString(written.unreadable);
  if (outcome.fileError == 0 && outcome.unreadable.isEmpty() && readFrom_ != path_ && !std::exchange(movedTold_, true))
    outcome.movedFrom = readFrom_;
  return outcome;
}

} // namespace settings
