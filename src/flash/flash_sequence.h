// The flash sequence: a check step, then the boot, system and user partitions in this order. It
// runs on timers and on what the device link reads from fastboot, never in a blocking wait, so
// the window answers throughout. The window supplies the images, the progress line and the boxes.
#pragma once

#include "flash_progress.h"
#include "flash_step_rule.h"

#include "core/device/fastboot_lines.h"

#include "platform/interpreter_words.h"

#include <QElapsedTimer>

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace device {
class DeviceLink;
}

struct FlashStep {
  char const *progress; // progress line set as the step starts
  char const *target;   // the partition's name on the device
  int rounds;           // one-second waits for fastboot to begin writing
  char const *error;    // shown when the step did not succeed
};

// Boot, system and user, in the order they are always written.
inline constexpr std::array<FlashStep, 3> kFlashSteps = {{
    {"flashing boot partition ", "boot", 10, "flash boot partition Error!"},
    {"flashing system partition ", "system", 30, "flash system partition Error!"},
    {"flashing user partition ", "usrfs", 30, "flash user partition Error!"},
}};

inline constexpr int kRoundMilliseconds = 1000;
inline constexpr int kCheckRounds = 3;

// The tail after the fastboot prefix that writes `path` to the step's partition, the path as one
// quoted word for the interpreter.
std::string flashArguments(FlashStep const &step, std::string_view path,
                           platform::Quoting quoting = platform::kConsoleQuoting);

// One row of the dialog: the step runs when its box is ticked and its path is not empty (blanks
// count as a path).
struct ImageChoice {
  bool ticked = false;
  std::string path; // 8-bit text in the system code page
};

// What the sequence needs from its window. All calls come from the user-interface thread.
class FlashHost {
public:
  virtual ~FlashHost() = default;
  // The row of step `index`, read as the step begins: a box unticked meanwhile is left out.
  virtual ImageChoice image(std::size_t index) const = 0;
  virtual void setProgress(QString const &text) = 0;
  virtual void appendProgress(QString const &text) = 0;
  // A step that never began writing: the error with OK and Cancel; true when the user chose OK
  // (stop), false to go on with the next step.
  virtual bool stopAfterTimeout(QString const &error) = 0;
  // A step that fastboot reported as failed: the error and fastboot's reason, with OK.
  virtual void reportFailure(QString const &error) = 0;
  // How far the whole sequence has come (0 to 100) and what happens now, in words; at the end,
  // what was flashed and how long it took.
  virtual void showProgress(int percent, QString const &words) = 0;
};

class FlashSequence : public QObject {
  Q_OBJECT

public:
  // Sends its lines through `device` and follows what it reads; both must outlive the sequence.
  // `roundMs` is the length of one round (tests shorten it).
  FlashSequence(device::DeviceLink &device, FlashHost &host, int roundMs = kRoundMilliseconds,
                QObject *parent = nullptr);

  // Starts the sequence; the caller has made sure that a device is connected.
  void start();
  bool isRunning() const { return phase_ != Phase::Idle; }
  // Lets the partition under way finish, never interrupting a write, and then ends the sequence.
  void stopAfterThisPartition();

signals:
  void finished();

private:
  enum class Phase { Idle, Checking, Pausing, Writing };

  void onTick();
  void onWriteSeen();
  void onFastbootEvent(device::FastbootEvent const &event);
  void pauseBefore(std::size_t step);
  void beginStep(std::size_t step);
  void succeed();
  void fail(std::string const &reason);
  void finish();
  void send(std::string_view fastbootTail);
  void show();
  QString summary() const;

  device::DeviceLink &device_;
  FlashHost &host_;
  QTimer tick_;
  Phase phase_ = Phase::Idle;
  std::size_t step_ = 0;
  int round_ = 0;
  // Set when fastboot began writing since the last line was sent, as a manual-reset event.
  bool writeSeen_ = false;
  // Reads fastboot's report of the step under way.
  FlashStepRule rule_;

  FlashProgress progress_;
  QElapsedTimer sequenceClock_, partitionClock_, waitingClock_;
  bool waiting_ = false;                                // fastboot waits for a receiver in fastboot mode
  bool stopAsked_ = false;                              // "Stop after this partition"
  std::string failure_;                                 // the partition whose step failed or timed out
  std::vector<std::pair<std::string, double>> flashed_; // partition and seconds
};
