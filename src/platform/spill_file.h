// A file of the program's own for data moved out of memory, in the user's temporary folder: only
// the current user can open it, and it is gone once it is closed, whichever way the program ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {

// A read-only view of bytes written to a spill file. It stays valid while the view lives, also
// after the file itself was closed.
class SpillView {
public:
  virtual ~SpillView() = default;
  virtual std::string_view bytes() const = 0;
  // The bytes are not needed again soon: they leave the program's memory (the system may keep them
  // cached) and are read from the file again when next asked for.
  virtual void release() const = 0;
};

class SpillFile {
public:
  SpillFile();
  ~SpillFile();
  SpillFile(SpillFile const &) = delete;
  SpillFile &operator=(SpillFile const &) = delete;

  // Creates the file in the user's temporary folder ($TMPDIR or /tmp; %TEMP%). Returns 0 or the
  // system error code.
  int open();
  bool isOpen() const;
  void close();

  // Appends `data` and gives a view of it. Returns 0 or the system error code of the failed step;
  // on a failure the file keeps what it held and `view` is left empty.
  int append(std::string_view data, std::shared_ptr<SpillView const> &view);

private:
  struct Native;
  std::unique_ptr<Native> native_;
};

} // namespace platform
