#include "caster_reply.h"

#include <windows.h>

namespace platform {

bool sendCasterReply(std::string const &casterPath, std::uintptr_t senderWindow) {
  for (wchar_t const *caption : {L"NTRIP Client Options", L"NTRIP Server Options"}) {
    HWND dialog = ::FindWindowW(nullptr, caption);
    if (dialog == nullptr)
      continue;
    COPYDATASTRUCT data{};
    data.cbData = static_cast<DWORD>(casterPath.size() + 1); // the zero byte ends the text
    data.lpData = const_cast<char *>(casterPath.c_str());
    DWORD_PTR result = 0;
    // A hung dialog must not hang the browser with it.
    if (::SendMessageTimeoutW(dialog, WM_COPYDATA, static_cast<WPARAM>(senderWindow), reinterpret_cast<LPARAM>(&data),
                              SMTO_ABORTIFHUNG, 5000, &result) != 0)
      return true;
  }
  return false;
}

} // namespace platform
