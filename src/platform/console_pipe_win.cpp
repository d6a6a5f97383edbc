#include "console_pipe.h"

#include "codepage.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <memory>

namespace platform {
namespace {

// Inheritable, no security descriptor: used for the pipes and for the interpreter's process and
// thread, so that the interpreter's ends can be handed to it.
SECURITY_ATTRIBUTES inheritable() { return {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE}; }

void closeHandle(NativeHandle &handle) {
  if (handle != kNoHandle)
    ::CloseHandle(handle);
  handle = kNoHandle;
}

int createPipe(NativeHandle &readEnd, NativeHandle &writeEnd) {
  SECURITY_ATTRIBUTES attributes = inheritable();
  // Windows' default anonymous pipe holds about 4 KiB, which caps a reader that looks between
  // pauses at 4 KiB a look; the size is a hint that the system rounds as it likes.
  if (!::CreatePipe(&readEnd, &writeEnd, &attributes, static_cast<DWORD>(kPipeSize)))
    return static_cast<int>(::GetLastError());
  return 0;
}

// The program's ends must not leak into the interpreter or anything it starts (adb's server
// would otherwise keep the pipes open after the interpreter has gone).
int makeNotInheritable(NativeHandle handle) {
  return ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0) ? 0 : static_cast<int>(::GetLastError());
}

void step(std::vector<SystemError> &errors, char const *name, int code) {
  if (code != 0)
    errors.push_back({name, code});
}

// COMSPEC at whatever length it has; empty when unset. The loop covers a value that grows
// between the size query and the read.
std::wstring environmentVariable(wchar_t const *name) {
  std::wstring value;
  DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  while (size > value.size()) {
    value.resize(size);
    size = ::GetEnvironmentVariableW(name, value.data(), size);
  }
  value.resize(size);
  return value;
}

// Limits inheritance to the listed handles, whatever else the program holds as inheritable at
// the moment (another thread may be creating pipes of its own).
class HandleList {
public:
  explicit HandleList(std::array<HANDLE, 3> const &handles) : handles_(handles) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_ = std::make_unique<char[]>(size);
    auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.get());
    if (::InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      list_ = list;
      if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                       sizeof(HANDLE) * handles_.size(), nullptr, nullptr)) {
        ::DeleteProcThreadAttributeList(list_);
        list_ = nullptr;
      }
    }
  }
  ~HandleList() {
    if (list_)
      ::DeleteProcThreadAttributeList(list_);
  }
  HandleList(HandleList const &) = delete;
  HandleList &operator=(HandleList const &) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

private:
  std::array<HANDLE, 3> handles_; // the list points here until it is deleted
  std::unique_ptr<char[]> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A job whose processes all end when its last handle closes (when the console is ended, or this
// program ends in any way). A process started with CREATE_BREAKAWAY_FROM_JOB, as a server that
// makes itself a daemon may be, leaves it.
HANDLE interpreterJob() {
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (!job)
    return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
  if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    ::CloseHandle(job);
    return nullptr;
  }
  return job;
}

// Sleep between write attempts while the interpreter does not read.
constexpr DWORD kFullPipeWaitMs = 10;

} // namespace

std::vector<SystemError> createConsolePipes(ConsolePipes &p) {
  std::vector<SystemError> errors;
  step(errors, "InputPipe CreatePipe", createPipe(p.stdinRead, p.stdinWrite));
  step(errors, "Stdin SetHandleInformation", makeNotInheritable(p.stdinWrite));
  step(errors, "OutputPipe CreatePipe", createPipe(p.stdoutRead, p.stdoutWrite));
  step(errors, "Stdout SetHandleInformation", makeNotInheritable(p.stdoutRead));
  step(errors, "ErrorPipe CreatePipe", createPipe(p.stderrRead, p.stderrWrite));
  step(errors, "Stderr SetHandleInformation", makeNotInheritable(p.stderrRead));
  return errors;
}

std::string interpreterCommandLine() {
  std::wstring comspec = environmentVariable(L"COMSPEC");
  return wideToAnsi(std::u16string(comspec.begin(), comspec.end()));
}

InterpreterStart startInterpreter(ConsolePipes const &p, ProcessInfo &info) {
  using Outcome = InterpreterStart::Outcome;
  info = {};
  // CreateProcessW may write into the command line, so it gets a copy of its own.
  std::wstring commandLine = environmentVariable(L"COMSPEC");
  if (commandLine.empty())
    return {Outcome::NoInterpreter};
  if (p.stdinRead == kNoHandle || p.stdoutWrite == kNoHandle || p.stderrWrite == kNoHandle)
    return {Outcome::Failed, ERROR_INVALID_HANDLE};

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.StartupInfo.hStdInput = p.stdinRead;
  startup.StartupInfo.hStdOutput = p.stdoutWrite;
  startup.StartupInfo.hStdError = p.stderrWrite;
  HandleList inherited({p.stdinRead, p.stdoutWrite, p.stderrWrite});
  startup.lpAttributeList = inherited.get();

  // A console of its own that is never shown, at background priority; suspended until it is in
  // its job, so that nothing it starts escapes the job.
  DWORD flags = CREATE_NEW_CONSOLE | PROCESS_MODE_BACKGROUND_BEGIN | CREATE_SUSPENDED;
  if (startup.lpAttributeList)
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  else
    startup.StartupInfo.cb = sizeof startup.StartupInfo;
  SECURITY_ATTRIBUTES processAttributes = inheritable();
  SECURITY_ATTRIBUTES threadAttributes = inheritable();
  PROCESS_INFORMATION created{};
  if (!::CreateProcessW(nullptr, commandLine.data(), &processAttributes, &threadAttributes, TRUE, flags, nullptr,
                        nullptr, &startup.StartupInfo, &created))
    return {Outcome::Failed, static_cast<int>(::GetLastError())};
  info.process = created.hProcess;
  info.thread = created.hThread;
  info.processId = static_cast<long>(created.dwProcessId);
  // Without a job (the system refused one) the interpreter still runs; only what it leaves
  // behind when it ends is not ended with it.
  info.job = interpreterJob();
  if (info.job && !::AssignProcessToJobObject(info.job, created.hProcess)) {
    ::CloseHandle(info.job);
    info.job = kNoHandle;
  }
  ::ResumeThread(created.hThread);
  return {Outcome::Started};
}

void closeInterpreterEnds(ConsolePipes &p) {
  closeHandle(p.stdinRead);
  closeHandle(p.stdoutWrite);
  closeHandle(p.stderrWrite);
}

void closeProgramEnds(ConsolePipes &p) {
  closeHandle(p.stdinWrite);
  closeHandle(p.stdoutRead);
  closeHandle(p.stderrRead);
}

void closeProcessHandles(ProcessInfo &info) {
  closeHandle(info.job);
  closeHandle(info.process);
  closeHandle(info.thread);
  info = {};
}

int pipeWriteLine(NativeHandle pipe, std::string_view text, std::atomic<bool> const &stop) {
  if (pipe == kNoHandle)
    return ERROR_INVALID_HANDLE;
  // A blocking WriteFile on a full pipe can be ended by nothing but the interpreter reading.
  // In the non-blocking mode a write takes what fits (possibly nothing) and returns, so the
  // loop can look at `stop` between attempts. Only this handle changes mode: the interpreter's
  // read end stays blocking, as programs expect of their standard input.
  DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  if (!::SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr))
    return static_cast<int>(::GetLastError());
  std::string line(text);
  line += kLineEnd;
  std::size_t done = 0;
  while (done < line.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(line.size() - done, MAXDWORD));
    DWORD written = 0;
    if (!::WriteFile(pipe, line.data() + done, chunk, &written, nullptr))
      return static_cast<int>(::GetLastError());
    done += written;
    if (written == 0) {
      if (stop.load())
        return ERROR_OPERATION_ABORTED;
      ::Sleep(kFullPipeWaitMs);
    }
  }
  return 0;
}

std::string pipeReadAvailable(NativeHandle pipe, std::size_t cap) {
  if (pipe == kNoHandle)
    return {};
  DWORD waiting = 0;
  if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0)
    return {};
  std::string chunk(std::min<std::size_t>(waiting, cap), '\0');
  DWORD got = 0;
  if (!::ReadFile(pipe, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr))
    got = 0;
  chunk.resize(got);
  return chunk;
}

} // namespace platform
