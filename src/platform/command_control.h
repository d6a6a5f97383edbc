// What the console's interpreter runs, and stopping it without ending the interpreter.
//
// The interpreter (sh, cmd.exe) runs its commands as child processes. A command is stopped by
// ending those processes and whatever they started; the interpreter keeps its process, working
// folder and variables and reads the next line. A loop or list that the interpreter runs itself
// is not a process: stopping ends the program it runs at that moment, and the interpreter goes on
// with its next step.
//
// Called from the user-interface thread; nothing here waits, so a timer can drive CommandStop.
#pragma once

#include "console_pipe.h"
#include "process_table.h"

#include <chrono>
#include <optional>
#include <vector>

namespace platform {

// The interpreter's entry in the process table; nothing once it has ended.
std::optional<ProcessEntry> interpreterEntry(std::vector<ProcessEntry> const &table, ProcessInfo const &interpreter);

// The processes of the commands the interpreter runs now (commandProcesses() on a fresh table;
// an empty answer is checked with a second look). Empty when it waits for input, and when it has
// ended.
std::vector<ProcessEntry> runningCommandProcesses(ProcessInfo const &interpreter);

// Whether the interpreter has ended (exited or killed). It is never reaped here, so its process id
// is not handed to another process while the program still holds it.
bool interpreterEnded(ProcessInfo const &interpreter);

// Ends whatever the interpreter leaves behind: gives the interpreter `grace` to end on its own,
// then ends everything in its session. POSIX: SIGHUP and SIGCONT, as a terminal's hang-up sends,
// to every process of the interpreter's session, and SIGKILL to those left after `grace` more; a
// process that made itself a daemon (setsid, as adb's server does) has left the session and is not
// touched. Windows: the interpreter's job is terminated. Waits at most twice `grace`; the
// interpreter itself is ended too.
void endInterpreterSession(ProcessInfo const &interpreter, std::chrono::milliseconds grace);

// One stop of the running command, advanced by its caller's timer.
// POSIX: SIGINT to each of the command's processes (never to a process group: the commands share
// the interpreter's), SIGTERM and SIGCONT to those left after kInterruptGrace, SIGKILL after
// kTerminateGrace more. Windows: the processes are ended at once, as Ctrl+C ends them
// (exit code STATUS_CONTROL_C_EXIT), and again if any is left.
// A process that starts while the stop runs gets the next escalation; the interpreter never gets
// anything.
class CommandStop {
public:
  enum class Progress {
    Working,   // processes are left; call advance() again
    Stopped,   // none is left
    Survivors, // some are still there kGiveUpAfter after the start (stuck in the system)
  };

  static constexpr std::chrono::milliseconds kInterruptGrace{500};
  static constexpr std::chrono::milliseconds kTerminateGrace{500};
  static constexpr std::chrono::milliseconds kGiveUpAfter{3000};

  // Looks at what runs and sends the first signal. `interpreter` must stay valid while the stop
  // runs.
  explicit CommandStop(ProcessInfo const &interpreter);

  // Whether anything ran when the stop began; when not, advance() says Stopped at once.
  bool foundCommand() const { return foundCommand_; }

  // Looks again and escalates as the time since the start asks. Never waits; call it every few
  // tens of milliseconds until it says something other than Working.
  Progress advance();

private:
  enum class Phase { Interrupt, Terminate, Kill };

  // The command's processes now, the ones seen before included.
  std::vector<ProcessEntry> look();
  void signalAll(std::vector<ProcessEntry> const &processes, Phase phase);

  ProcessInfo interpreter_;
  std::chrono::steady_clock::time_point start_;
  Phase phase_ = Phase::Interrupt;
  std::vector<ProcessEntry> known_;
  bool foundCommand_ = false;
};

} // namespace platform
