// The console reader's wait on Win32: no look at all while nothing comes, output found as it comes
// (the byte the wait took handed on first), a wake-up from another thread, and the interpreter's end.
#include "output_wait.h"
#include "test_support.h"

#include <doctest.h>

#include <windows.h>

#include <atomic>
#include <thread>

using namespace platform;

namespace {

// Waits until something other than a look comes, at most `timeoutMs`; counts the looks meanwhile.
OutputWait::Event waitForEvent(OutputWait &wait, int &looks, DWORD timeoutMs = 5000) {
  ULONGLONG end = ::GetTickCount64() + timeoutMs;
  for (;;) {
    OutputWait::Event event = wait.wait();
    if (event != OutputWait::Event::Output || ::GetTickCount64() >= end)
      return event;
    ++looks;
  }
}

} // namespace

TEST_CASE("the reader's wait sleeps longer while nothing comes and wakes for a line, output and the end") {
  test::ScopedEnvironment comspec(L"COMSPEC", L"\"" + test::probePath() + L"\" report");
  test::Console console;
  REQUIRE(createConsolePipes(console.pipes).empty());
  REQUIRE(startInterpreter(console.pipes, console.info).outcome == InterpreterStart::Outcome::Started);
  closeInterpreterEnds(console.pipes);
  CHECK(test::readUntil(console.pipes.stdoutRead, "\n").find("flags=") == 0);
  OutputWait wait(console.pipes.stdoutRead, console.pipes.stderrRead, console.info);

  SUBCASE("idle, the wait ends only for a wake-up") {
    int looks = 0;
    std::thread waker([&] {
      ::Sleep(2000);
      wait.wake();
    });
    CHECK(waitForEvent(wait, looks) == OutputWait::Event::Woken);
    waker.join();
    CHECK(looks == 0);
  }

  SUBCASE("output ends the wait and is read whole, also after a wake-up cancelled the reads") {
    std::atomic<bool> stop = false;
    for (std::string line : {"first", "second"}) {
      INFO(line);
      wait.wake();
      REQUIRE(wait.wait() == OutputWait::Event::Woken);
      CHECK(wait.read(0, 4096).empty());
      REQUIRE(pipeWriteLine(console.pipes.stdinWrite, line, stop) == 0);
      ULONGLONG start = ::GetTickCount64();
      std::string got;
      while (got.size() < line.size() + 2 && ::GetTickCount64() - start < 5000) {
        CHECK(wait.wait() == OutputWait::Event::Output);
        got += wait.read(0, 4096);
      }
      CHECK(got == line + "\r\n");
    }
  }

  SUBCASE("the interpreter's end is said once, and at once") {
    ::TerminateProcess(console.info.process, 1);
    int looks = 0;
    CHECK(waitForEvent(wait, looks) == OutputWait::Event::InterpreterEnded);
    CHECK(looks <= 1);
    CHECK_FALSE(wait.endedNow());
  }

  SUBCASE("endedNow sees the end without waiting") {
    CHECK_FALSE(wait.endedNow());
    ::TerminateProcess(console.info.process, 1);
    ::WaitForSingleObject(console.info.process, 5000);
    CHECK(wait.endedNow());
    CHECK_FALSE(wait.endedNow());
  }
}
