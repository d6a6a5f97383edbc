// Splitting any text as a caster path never fails, and six parts free of separators come back
// as they were composed (the sentence may hold colons).
#include "core/settings/caster_path.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  std::string_view input(reinterpret_cast<char const *>(data), size);
  settings::SplitCasterPath(input);

  // The input as six parts, separated by 0x01.
  settings::CasterPathParts parts;
  std::string *fields[] = {&parts.user, &parts.password,   &parts.address,
                           &parts.port, &parts.mountpoint, &parts.sentence};
  std::size_t field = 0;
  for (char c : input) {
    if (c == '\x01') {
      if (++field == 6)
        break;
    } else if (field == 5 ? c != '\x01' : (c != ':' && c != '@' && c != '/')) {
      *fields[field] += c;
    }
  }
  if (settings::SplitCasterPath(settings::ComposeCasterPath(parts)) != parts)
    std::abort();
  return 0;
}
