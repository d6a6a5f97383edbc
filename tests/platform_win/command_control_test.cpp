// Stopping what Wine's cmd.exe runs: the command's process tree ends, cmd.exe stays with its
// folder and variables.
#include "command_control.h"
#include "console_pipe.h"
#include "test_support.h"

#include <doctest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <vector>

using namespace platform;

namespace {

// Started cmd.exe (COMSPEC) on the console's pipes, ready for lines.
struct Interpreter : test::Console {
  Interpreter() {
    REQUIRE(createConsolePipes(pipes).empty());
    REQUIRE(startInterpreter(pipes, info).outcome == InterpreterStart::Outcome::Started);
    closeInterpreterEnds(pipes);
  }
  void send(std::string const &line) {
    std::atomic<bool> stop = false;
    REQUIRE(pipeWriteLine(pipes.stdinWrite, line, stop) == 0);
  }
  // Sends `line` with an echo of a marker whose output differs from the line itself, and returns
  // everything printed up to the marker. One line: Wine's cmd.exe loses what follows the first line
  // of a read from a pipe.
  std::string ask(std::string const &line) {
    std::string number = std::to_string(++asked);
    // No blank before "&": echo would print it.
    send(line + "& echo answer-" + number + "-%OS%");
    std::string wanted = "answer-" + number + "-Windows_NT\r\n";
    std::string text = test::readUntil(pipes.stdoutRead, wanted);
    INFO(text);
    REQUIRE(text.find(wanted) != std::string::npos);
    return text;
  }
  int asked = 0;
};

// Waits until `count` processes run for the interpreter; false after ten seconds.
bool waitForCommandProcesses(ProcessInfo const &info, std::size_t count) {
  ULONGLONG end = ::GetTickCount64() + 10000;
  while (runningCommandProcesses(info).size() != count)
    if (::GetTickCount64() > end)
      return false;
    else
      ::Sleep(20);
  return true;
}

CommandStop::Progress runStop(CommandStop &stop) {
  CommandStop::Progress progress;
  while ((progress = stop.advance()) == CommandStop::Progress::Working)
    ::Sleep(20);
  return progress;
}

} // namespace

TEST_CASE("cmd.exe waiting for input runs no command; its console host is not one") {
  Interpreter cmd;
  cmd.ask("ver");
  CHECK(runningCommandProcesses(cmd.info).empty());
  CommandStop stop(cmd.info);
  CHECK_FALSE(stop.foundCommand());
  CHECK(stop.advance() == CommandStop::Progress::Stopped);
  CHECK_FALSE(interpreterEnded(cmd.info));
}

TEST_CASE("a long command and the programs it started are ended; cmd.exe keeps its folder and variables") {
  struct Case {
    char const *name;
    std::string line;
    std::size_t processes; // how many run once the command is under way
  };
  Case const cases[] = {
      {"a program with a child of its own", "\"" + test::narrow(test::probePath()) + "\" tree", 2},
      {"ping", "ping -n 1000 127.0.0.1", 1},
  };
  std::wstring folder = test::tempPath(L"stop-folder");
  // Wine hands out the same few process ids again, so a failed run may have left the folder.
  REQUIRE((::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS));
  for (auto const &c : cases) {
    INFO(std::string(c.name));
    Interpreter cmd;
    cmd.ask("cd /d \"" + test::narrow(folder) + "\"");
    cmd.ask("set \"ROVANTA_MARK=kept\"");

    cmd.send(c.line);
    REQUIRE(waitForCommandProcesses(cmd.info, c.processes));
    CommandStop stop(cmd.info);
    CHECK(stop.foundCommand());
    CHECK(runStop(stop) == CommandStop::Progress::Stopped);
    CHECK(runningCommandProcesses(cmd.info).empty());
    CHECK_FALSE(interpreterEnded(cmd.info));

    // cmd.exe does not echo the lines it reads from a pipe; its prompt ends in ">", no line end.
    CHECK(cmd.ask("cd").find(test::narrow(folder) + "\r\n") != std::string::npos);
    std::string mark = cmd.ask("echo mark=%ROVANTA_MARK%");
    CHECK_MESSAGE(mark.find("mark=kept\r\n") != std::string::npos, mark);
  }
  ::RemoveDirectoryW(folder.c_str());
}

TEST_CASE("after EXIT the interpreter has ended and nothing is its command") {
  Interpreter cmd;
  cmd.send("EXIT");
  REQUIRE(::WaitForSingleObject(cmd.info.process, 10000) == WAIT_OBJECT_0);
  CHECK(interpreterEnded(cmd.info));
  CHECK(runningCommandProcesses(cmd.info).empty());
  CHECK_FALSE(CommandStop(cmd.info).foundCommand());
}

TEST_CASE("ending the interpreter's session ends cmd.exe and every program it left in its job") {
  Interpreter cmd;
  REQUIRE(cmd.info.job != kNoHandle);
  cmd.send("\"" + test::narrow(test::probePath()) + "\" tree");
  REQUIRE(waitForCommandProcesses(cmd.info, 2));
  std::vector<HANDLE> tree;
  for (ProcessEntry const &process : runningCommandProcesses(cmd.info))
    if (HANDLE handle = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process.id)))
      tree.push_back(handle);
  REQUIRE(tree.size() == 2);
  endInterpreterSession(cmd.info, std::chrono::milliseconds(200));
  CHECK(interpreterEnded(cmd.info));
  for (HANDLE handle : tree) {
    CHECK(::WaitForSingleObject(handle, 5000) == WAIT_OBJECT_0);
    ::CloseHandle(handle);
  }
}
