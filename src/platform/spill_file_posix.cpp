/*
 * Backs the spill file with a temporary file that is unlinked at once. append writes each piece
 * with pwrite at the running end offset, then maps just that piece read-only into a MappedView.
 * Each view owns its own mapping, so it stays readable after close releases the descriptor.
 */
#include "spill_file.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {
namespace {

class MappedView : public SpillView {
public:
  MappedView(void *base, std::size_t length, std::size_t skip, std::size_t size)
      : base_(base), length_(length), skip_(skip), size_(size) {}
  ~MappedView() override {
    if (base_)
      ::munmap(base_, length_);
  }
  std::string_view bytes() const override { return {static_cast<char const *>(base_) + skip_, size_}; }
  // MADV_DONTNEED drops the pages of a shared file mapping; the next access reads them back from
  // the file.
  void release() const override {
    if (base_)
      ::madvise(base_, length_, MADV_DONTNEED);
  }

private:
  void *base_;
  // length is the mapped span from the page boundary, skip is the bytes before the piece, and size
  // is the piece.
  std::size_t length_, skip_, size_;
};

// pwrite leaves the file position alone. A short write resumes with the rest, and EINTR retries.
int writeAll(int fd, std::string_view data, off_t at) {
  while (!data.empty()) {
    ssize_t n = ::pwrite(fd, data.data(), data.size(), at);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    data.remove_prefix(std::size_t(n));
    at += n;
  }
  return 0;
}

} // namespace

struct SpillFile::Native {
  int fd = -1;
  // end is the offset for the next piece: the sum of all successful appends.
  off_t end = 0;
};

SpillFile::SpillFile() = default;
SpillFile::~SpillFile() { close(); }

int SpillFile::open() {
  close();
  char const *folder = std::getenv("TMPDIR");
  std::string name = std::string(folder && *folder ? folder : "/tmp") + "/rovanta-pane-XXXXXX";
  // mkstemp makes it 0600; unlinked at once, so nothing is left behind whatever ends the program.
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0)
    return errno;
  ::unlink(name.c_str());
  native_ = std::make_unique<Native>();
  native_->fd = fd;
  return 0;
}

bool SpillFile::isOpen() const { return native_ != nullptr; }

void SpillFile::close() {
  if (native_)
    ::close(native_->fd);
  native_.reset();
}

int SpillFile::append(std::string_view data, std::shared_ptr<SpillView const> &view) {
  view.reset();
  if (!native_)
    return EBADF;
  off_t const at = native_->end;
  if (int err = writeAll(native_->fd, data, at)) {
    // A part written before the failure gives its room back; the next piece goes in its place.
    [[maybe_unused]] int const truncated = ::ftruncate(native_->fd, at);
    return err;
  }
  native_->end = at + off_t(data.size());
  if (data.empty()) {
    // mmap refuses a length of zero, so an empty piece gets a view with no mapping.
    view = std::make_shared<MappedView>(nullptr, 0, 0, 0);
    return 0;
  }
  auto const page = off_t(::sysconf(_SC_PAGESIZE));
  // mmap needs a page-aligned offset. With 4096-byte pages, a piece at 10000 maps from 8192 with
  // skip 1808.
  off_t const start = at / page * page;
  std::size_t const skip = std::size_t(at - start);
  void *base = ::mmap(nullptr, skip + data.size(), PROT_READ, MAP_SHARED, native_->fd, start);
  // The bytes stay written, and end has already moved past them.
  if (base == MAP_FAILED)
    return errno;
  view = std::make_shared<MappedView>(base, skip + data.size(), skip, data.size());
  return 0;
}

} // namespace platform
