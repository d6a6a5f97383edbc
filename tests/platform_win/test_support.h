// Helpers shared by the Win32 tests: paths beside the test program, files in the temporary folder,
// a scoped environment variable, and waiting for output with a time limit.
#pragma once

#include "console_pipe.h"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace test {

// Folder of the running test program, with a trailing backslash; the helper programs lie there.
inline std::wstring programFolder() {
  wchar_t path[MAX_PATH];
  DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

inline std::wstring probePath() { return programFolder() + L"console_probe.exe"; }

inline std::string narrow(std::wstring const &wide) {
  int size = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
  return text;
}

// A fresh path in the temporary folder (the file itself is not created).
inline std::wstring tempPath(wchar_t const *name) {
  wchar_t folder[MAX_PATH];
  DWORD length = ::GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder, length) + L"rovanta-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + name;
}

// A file in the temporary folder holding `text`; returns its path.
inline std::string tempFileWith(std::wstring const &name, std::string const &text) {
  std::string path = narrow(tempPath(name.c_str()));
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The bytes of the file at `path`, empty if it cannot be read.
inline std::string fileContents(std::string const &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream all;
  all << file.rdbuf();
  return all.str();
}

// Sets an environment variable for the lifetime of the object, then puts the old value back.
class ScopedEnvironment {
public:
  ScopedEnvironment(wchar_t const *name, std::wstring const &value) : name_(name) {
    DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size > 0) {
      old_.resize(size);
      old_.resize(::GetEnvironmentVariableW(name, old_.data(), size));
      hadOld_ = true;
    }
    ::SetEnvironmentVariableW(name, value.c_str());
  }
  ~ScopedEnvironment() { ::SetEnvironmentVariableW(name_, hadOld_ ? old_.c_str() : nullptr); }
  ScopedEnvironment(ScopedEnvironment const &) = delete;
  ScopedEnvironment &operator=(ScopedEnvironment const &) = delete;

private:
  wchar_t const *name_;
  std::wstring old_;
  bool hadOld_ = false;
};

// Reads the pipe as the console's reader does, until the collected text holds `wanted` or
// `timeoutMs` has passed; returns everything collected.
inline std::string readUntil(platform::NativeHandle pipe, std::string const &wanted, DWORD timeoutMs = 10000) {
  std::string collected;
  ULONGLONG end = ::GetTickCount64() + timeoutMs;
  while (collected.find(wanted) == std::string::npos && ::GetTickCount64() < end) {
    std::string chunk = platform::pipeReadAvailable(pipe, 65536);
    if (chunk.empty())
      ::Sleep(10);
    collected += chunk;
  }
  return collected;
}

// Sets `stop` after `delayMs` unless the object goes first: bounds a write that may wait.
class StopAfter {
public:
  StopAfter(std::atomic<bool> &stop, DWORD delayMs)
      : cancel_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), thread_([this, &stop, delayMs] {
          if (::WaitForSingleObject(cancel_, delayMs) == WAIT_TIMEOUT)
            stop = true;
        }) {}
  ~StopAfter() {
    ::SetEvent(cancel_);
    thread_.join();
    ::CloseHandle(cancel_);
  }
  StopAfter(StopAfter const &) = delete;
  StopAfter &operator=(StopAfter const &) = delete;

private:
  HANDLE cancel_;
  std::thread thread_;
};

// Owns the pipes and the process of one started console; closes whatever is left.
struct Console {
  platform::ConsolePipes pipes;
  platform::ProcessInfo info;

  Console() = default;
  Console(Console const &) = delete;
  Console &operator=(Console const &) = delete;
  ~Console() {
    if (info.process != platform::kNoHandle)
      ::TerminateProcess(info.process, 0);
    platform::closeProcessHandles(info);
    platform::closeInterpreterEnds(pipes);
    platform::closeProgramEnds(pipes);
  }
};

} // namespace test
