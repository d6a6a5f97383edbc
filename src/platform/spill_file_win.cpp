#include "spill_file.h"

#include "file_helpers_win.h"

#include <windows.h>

#include <atomic>
#include <string>

namespace platform {
namespace {

int lastError() { return static_cast<int>(::GetLastError()); }

class MappedView : public SpillView {
public:
  MappedView(void const *base, std::size_t skip, std::size_t size) : base_(base), skip_(skip), size_(size) {}
  ~MappedView() override {
    if (base_)
      ::UnmapViewOfFile(base_);
  }
  std::string_view bytes() const override { return {static_cast<char const *>(base_) + skip_, size_}; }
  void release() const override {
    // On pages that are not locked, this takes them out of the working set.
    if (base_)
      ::VirtualUnlock(const_cast<void *>(base_), skip_ + size_);
  }

private:
  void const *base_;
  std::size_t skip_, size_;
};

int seek(HANDLE file, std::uint64_t at) {
  LARGE_INTEGER to;
  to.QuadPart = LONGLONG(at);
  return ::SetFilePointerEx(file, to, nullptr, FILE_BEGIN) ? 0 : lastError();
}

} // namespace

struct SpillFile::Native {
  HANDLE file = INVALID_HANDLE_VALUE;
  std::uint64_t end = 0;
};

SpillFile::SpillFile() = default;
SpillFile::~SpillFile() { close(); }

int SpillFile::open() {
  close();
  wchar_t folder[MAX_PATH + 1];
  DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH)
    return length == 0 ? lastError() : ERROR_BUFFER_OVERFLOW;
  OwnerOnlySecurity security;
  if (int err = security.init())
    return err;
  static std::atomic<unsigned> serial{0};
  std::wstring name = std::wstring(folder) + L"rovanta-pane-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                      std::to_wstring(serial++) + L".tmp";
  // Deleted by the system when its last handle closes, also when the program is ended by force.
  HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, security.attributes(), CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return lastError();
  native_ = std::make_unique<Native>();
  native_->file = file;
  return 0;
}

bool SpillFile::isOpen() const { return native_ != nullptr; }

void SpillFile::close() {
  if (native_)
    ::CloseHandle(native_->file);
  native_.reset();
}

int SpillFile::append(std::string_view data, std::shared_ptr<SpillView const> &view) {
  view.reset();
  if (!native_)
    return ERROR_INVALID_HANDLE;
  std::uint64_t const at = native_->end;
  int err = seek(native_->file, at);
  if (!err)
    err = writeAll(native_->file, data);
  if (err) {
    // A part written before the failure gives its room back; the next piece goes in its place.
    if (seek(native_->file, at) == 0)
      ::SetEndOfFile(native_->file);
    return err;
  }
  native_->end = at + data.size();
  if (data.empty()) {
    view = std::make_shared<MappedView>(nullptr, 0, 0);
    return 0;
  }
  SYSTEM_INFO system;
  ::GetSystemInfo(&system);
  std::uint64_t const start = at / system.dwAllocationGranularity * system.dwAllocationGranularity;
  std::size_t const skip = std::size_t(at - start);
  // The view keeps the mapping, and the mapping the file, for as long as it is needed.
  HANDLE mapping = ::CreateFileMappingW(native_->file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping)
    return lastError();
  void const *base =
      ::MapViewOfFile(mapping, FILE_MAP_READ, DWORD(start >> 32), DWORD(start & 0xFFFFFFFFu), skip + data.size());
  err = base ? 0 : lastError();
  ::CloseHandle(mapping);
  if (err)
    return err;
  view = std::make_shared<MappedView>(base, skip, data.size());
  return 0;
}

} // namespace platform
