// The hidden console on Win32: the pipes, the interpreter start, and the two pipe operations.
#include "console_pipe.h"
#include "system_error.h"
#include "test_support.h"

#include <doctest.h>

#include <windows.h>

#include <atomic>

using namespace platform;

namespace {

// The query goes through REQUIRE, so a handle the system cannot answer for ends the test case with
// an error instead of counting as "not inheritable".
bool inheritable(NativeHandle handle) {
  DWORD flags = 0;
  REQUIRE(::GetHandleInformation(handle, &flags));
  return (flags & HANDLE_FLAG_INHERIT) != 0;
}

// A plain pipe with nothing behind it, for the pipe operations on their own.
struct RawPipe {
  // A null member means the end is not owned: the destructor skips it, so a subcase that closes an
  // end itself must set it to null first, or the handle would be closed twice.
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  // No security attributes, so neither end can be inherited; size 0 lets the system choose the
  // buffer, and the stop test passes 4096 so that a large write fills it quickly.
  explicit RawPipe(DWORD size = 0) { REQUIRE(::CreatePipe(&read, &write, nullptr, size)); }
  ~RawPipe() {
    if (read)
      ::CloseHandle(read);
    if (write)
      ::CloseHandle(write);
  }
};

// Calls pipeReadAvailable until it returns empty, taking at most 1 MiB (1 << 20) per call. The
// reading tests show that call never blocks, so this returns as soon as the waiting bytes are
// taken, even while the write end is still open.
std::string readAll(HANDLE pipe) {
  std::string all;
  for (std::string chunk; !(chunk = pipeReadAvailable(pipe, 1 << 20)).empty();)
    all += chunk;
  return all;
}

} // namespace

// An empty result from createConsolePipes means success. Afterwards the interpreter's three ends
// (stdin read, stdout and stderr write) must carry HANDLE_FLAG_INHERIT and the program's three
// must not; a child holding the program's input end could keep its own input open after the
// program closes it.
TEST_CASE("the six pipe steps leave only the interpreter's ends inheritable") {
  test::Console console;
  auto &p = console.pipes;
  CHECK(createConsolePipes(p).empty());
  for (NativeHandle handle : {p.stdinRead, p.stdoutWrite, p.stderrWrite})
    CHECK(inheritable(handle));
  for (NativeHandle handle : {p.stdinWrite, p.stdoutRead, p.stderrRead})
    CHECK_FALSE(inheritable(handle));
}

TEST_CASE("a pipe takes far more than Windows' default 4 KiB while nobody reads") {
  test::Console console;
  REQUIRE(createConsolePipes(console.pipes).empty());
  // The watchdog sets stop after 5000 ms. A pipe with a small buffer would hold the 256 KiB write
  // until then, and pipeWriteLine would not return 0.
  std::atomic<bool> stop = false;
  test::StopAfter watchdog(stop, 5000);
  CHECK(pipeWriteLine(console.pipes.stdinWrite, std::string(256 * 1024, 'x'), stop) == 0);
}

TEST_CASE("the interpreter starts hidden, on the pipes, and inherits nothing else") {
  HANDLE strayRead = nullptr;
  HANDLE strayWrite = nullptr;
  // An inheritable pipe unrelated to the console. It shows whether the start hands the child every
  // inheritable handle or only the three pipe ends.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  REQUIRE(::CreatePipe(&strayRead, &strayWrite, &inherit, 0));

  // COMSPEC names the probe with "report", so the started interpreter prints how it was started
  // and then echoes its input.
  test::ScopedEnvironment comspec(L"COMSPEC", L"\"" + test::probePath() + L"\" report");
  test::Console console;
  REQUIRE(createConsolePipes(console.pipes).empty());
  REQUIRE(startInterpreter(console.pipes, console.info).outcome == InterpreterStart::Outcome::Started);
  CHECK(console.info.processId != 0);
  // Drops the program's copies of the child's ends, so that only the interpreter holds them from
  // here on.
  closeInterpreterEnds(console.pipes);

  // STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW, SW_HIDE, the three pipes as standard handles,
  // and a console of its own (CREATE_NEW_CONSOLE): no other process is attached to it.
  CHECK(test::readUntil(console.pipes.stdoutRead, "\n") ==
        "flags=101 show=0 stdin=pipe stdout=pipe stderr=pipe console=1\n");

  // doctest runs the test case again from the top for each SUBCASE, so each subcase gets a new
  // stray pipe and a new interpreter. Once strayWrite is closed here, an inherited copy in the
  // child would keep the pipe alive, and PeekNamedPipe would succeed instead of failing with
  // ERROR_BROKEN_PIPE.
  SUBCASE("a handle the program made inheritable for something else stays in the program") {
    ::CloseHandle(strayWrite);
    DWORD waiting = 0;
    CHECK_FALSE(::PeekNamedPipe(strayRead, nullptr, 0, nullptr, &waiting, nullptr));
    CHECK(::GetLastError() == ERROR_BROKEN_PIPE);
  }
  SUBCASE("the program's end of the input is not inherited: closing it ends the input") {
    ::CloseHandle(strayWrite);
    std::atomic<bool> stop = false;
    CHECK(pipeWriteLine(console.pipes.stdinWrite, "hello", stop) == 0);
    // pipeWriteLine adds CR LF and the probe copies bytes unchanged, so exactly "hello\r\n" comes
    // back.
    CHECK(test::readUntil(console.pipes.stdoutRead, "hello\r\n") == "hello\r\n");
    closeProgramEnds(console.pipes);
    // The probe's copy loop ends only at end of input. If the child had inherited stdinWrite,
    // closing the program's end would not end its input, and the 10-second wait would time out.
    CHECK(::WaitForSingleObject(console.info.process, 10000) == WAIT_OBJECT_0);
  }
  ::CloseHandle(strayRead);
}

TEST_CASE("a line goes out as its bytes and CR LF, nothing more") {
  struct Case {
    char const *name;
    std::string text;
    std::string bytes;
  };
  // The empty text still gives CR LF. Text that already ends in CR LF gets a second one, so input
  // is never trimmed. The 8-bit byte passes through with no code page conversion.
  Case const cases[] = {
      {"empty line (CLS)", "", "\r\n"},
      {"command", "adbtool\\adb devices", "adbtool\\adb devices\r\n"},
      {"8-bit text", "dir caf\xe9", "dir caf\xe9\r\n"},
      {"already ends in CR LF", "echo\r\n", "echo\r\n\r\n"},
  };
  for (auto const &c : cases) {
    INFO(std::string(c.name));
    // A new pipe for each case, so readAll sees only this case's bytes.
    RawPipe pipe;
    std::atomic<bool> stop = false;
    CHECK(pipeWriteLine(pipe.write, c.text, stop) == 0);
    CHECK(readAll(pipe.read) == c.bytes);
  }
}

TEST_CASE("a write that the interpreter does not take gives up when told to stop") {
  // The 4096-byte buffer with no reader means the 4 MiB write can only end through the stop flag,
  // which is set after 300 ms.
  RawPipe pipe(4096);
  std::atomic<bool> stop = false;
  test::StopAfter stopper(stop, 300);
  ULONGLONG start = ::GetTickCount64();
  int result = pipeWriteLine(pipe.write, std::string(4 * 1024 * 1024, 'x'), stop);
  ULONGLONG elapsed = ::GetTickCount64() - start;
  CHECK(result == ERROR_OPERATION_ABORTED);
  // The bounds 250 and 5000 leave room for the coarse tick count. Together they show the write
  // ended soon after stop was set, not at once and not after a long wait.
  CHECK(elapsed >= 250);
  CHECK(elapsed < 5000);
}

TEST_CASE("reading takes what waits, up to the cap, and never blocks") {
  // Each SUBCASE reruns the case, so every subcase starts with a new, empty pipe.
  RawPipe pipe;
  SUBCASE("empty pipe: empty at once") {
    ULONGLONG start = ::GetTickCount64();
    CHECK(pipeReadAvailable(pipe.read, 4096).empty());
    CHECK(::GetTickCount64() - start < 100);
  }
  SUBCASE("five bytes waiting: those five bytes") {
    DWORD written = 0;
    // The embedded NUL shows the result is counted by length, not cut at the first zero byte.
    REQUIRE(::WriteFile(pipe.write, "ab\0cd", 5, &written, nullptr));
    CHECK(pipeReadAvailable(pipe.read, 4096) == std::string("ab\0cd", 5));
    CHECK(pipeReadAvailable(pipe.read, 4096).empty());
  }
  SUBCASE("more than the cap: the rest stays for the next read") {
    DWORD written = 0;
    REQUIRE(::WriteFile(pipe.write, "abcde", 5, &written, nullptr));
    // A cap of 3 against 5 waiting bytes: "abc" now, and "de" stays for the next read.
    CHECK(pipeReadAvailable(pipe.read, 3) == "abc");
    CHECK(pipeReadAvailable(pipe.read, 3) == "de");
  }
  SUBCASE("writer gone: empty, not an error or a block") {
    ::CloseHandle(pipe.write);
    // Nulled so that the RawPipe destructor does not close it again.
    pipe.write = nullptr;
    CHECK(pipeReadAvailable(pipe.read, 4096).empty());
  }
  SUBCASE("no handle: empty") { CHECK(pipeReadAvailable(kNoHandle, 4096).empty()); }
}

TEST_CASE("COMSPEC's interpreter runs a command line, and after EXIT a write fails with the system's words") {
  wchar_t comspec[MAX_PATH];
  // This case runs the real interpreter named by COMSPEC, so it cannot run without one.
  REQUIRE_MESSAGE(::GetEnvironmentVariableW(L"COMSPEC", comspec, MAX_PATH) > 0, "COMSPEC must name cmd.exe");
  test::Console console;
  REQUIRE(createConsolePipes(console.pipes).empty());
  REQUIRE(startInterpreter(console.pipes, console.info).outcome == InterpreterStart::Outcome::Started);
  closeInterpreterEnds(console.pipes);
  std::atomic<bool> stop = false;

  CHECK(pipeWriteLine(console.pipes.stdinWrite, "echo rovanta-%OS%", stop) == 0);
  // The interpreter's own output, such as the echoed command line, comes through as well, so only
  // the marker's presence is checked. The echoed command holds %OS% unexpanded and cannot match,
  // so a match shows the command ran.
  CHECK(test::readUntil(console.pipes.stdoutRead, "rovanta-Windows_NT\r\n").find("rovanta-Windows_NT\r\n") !=
        std::string::npos);

  CHECK(pipeWriteLine(console.pipes.stdinWrite, "EXIT", stop) == 0);
  REQUIRE(::WaitForSingleObject(console.info.process, 10000) == WAIT_OBJECT_0);
  // Once the interpreter has exited, no one holds the read end, and the write fails with
  // ERROR_NO_DATA (232) instead of blocking.
  int code = pipeWriteLine(console.pipes.stdinWrite, "echo too late", stop);
  CHECK(code == ERROR_NO_DATA);
  std::string text = formatSystemError("WriteFile", code);
  CHECK(text.rfind("WriteFile failed with error 232: ", 0) == 0);
  CHECK(text.size() > std::string("WriteFile failed with error 232: ").size());
  CHECK(text.find_first_of("\r\n") == std::string::npos);
}

TEST_CASE("no interpreter is started without COMSPEC or with a missing program") {
  // An empty COMSPEC and a program that does not exist. In both cases the outcome is not Started
  // and info keeps kNoHandle and process id 0.
  std::wstring const values[] = {L"", L"C:\\rovanta\\no-such-interpreter.exe"};
  for (auto const &value : values) {
    INFO(test::narrow(value));
    test::ScopedEnvironment comspec(L"COMSPEC", value);
    test::Console console;
    REQUIRE(createConsolePipes(console.pipes).empty());
    CHECK(startInterpreter(console.pipes, console.info).outcome != InterpreterStart::Outcome::Started);
    CHECK(console.info.process == kNoHandle);
    CHECK(console.info.processId == 0);
  }
}
