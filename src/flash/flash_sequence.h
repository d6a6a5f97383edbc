// The flash sequence apart from the window that runs it: the check step, the three flash steps
// with their rounds, and the command lines they send. The window supplies the console, the wait on
// the "writing" event, the message loop, the progress line and the error box (FlashHost).
#pragma once

#include "mainwindow/writing_event.h"

#include <array>
#include <string>
#include <string_view>

// How the hidden console's interpreter reads a quoted word.
enum class Quoting {
  Sh,  // single quotes; a quote inside becomes '\''
  Cmd, // double quotes
};

#ifdef _WIN32
inline constexpr Quoting kConsoleQuoting = Quoting::Cmd;
#else
inline constexpr Quoting kConsoleQuoting = Quoting::Sh;
#endif

// `path` as one word for the interpreter, so that blanks and shell characters in it name one file
// and run nothing. cmd.exe has no escape for a double quote inside quotes, and Windows file names
// cannot hold one, so double quotes are left out there.
std::string quotedForInterpreter(std::string_view path, Quoting quoting);

struct FlashStep {
  std::string_view progress; // progress line set as the step starts
  std::string_view target;   // the partition's name on the device
  int rounds;                // one-second waits for the word "writing"
  std::string_view error;    // shown when the word never came
};

// Boot, system and user, in the order they are always written.
inline constexpr std::array<FlashStep, 3> kFlashSteps = {{
    {"flashing boot partition ", "boot", 10, "flash boot partition Error!"},
    {"flashing system partition ", "system", 30, "flash system partition Error!"},
    {"flashing user partition ", "usrfs", 30, "flash user partition Error!"},
}};

inline constexpr int kWaitMilliseconds = 1000;
inline constexpr int kCheckRounds = 3;

std::string checkCommandLine();
std::string flashCommandLine(FlashStep const &step, std::string_view path, Quoting quoting = kConsoleQuoting);

// What the sequence needs from its window. All calls come from the user-interface thread.
class FlashHost {
public:
  virtual ~FlashHost() = default;
  // Hands a line to the console; this resets the "writing" event.
  virtual void send(std::string const &line) = 0;
  // Waits at most `milliseconds` for the "writing" event.
  virtual WaitResult waitForWriting(int milliseconds) = 0;
  // Lets waiting window messages run, among them the console output that may set the event.
  virtual void processEvents() = 0;
  virtual void setProgress(std::string_view text) = 0;
  virtual void appendProgress(std::string_view text) = 0;
  // Shows the step's error with OK and Cancel; true when the user chose OK (stop).
  virtual bool stopAfterError(std::string_view error) = 0;
};

// One row of the dialog: the step runs when its box is ticked and its path is not empty (blanks
// count as a path).
struct ImageChoice {
  bool ticked = false;
  std::string path;
};

// Runs the check step, then boot, system and user in this order. The caller has made sure that a
// device is connected.
void runFlashSequence(FlashHost &host, std::array<ImageChoice, 3> const &images);
