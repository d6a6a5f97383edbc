// A second process for the Credential Manager tests: reads one of the program's entries as the
// next run of Rovanta would and writes what it found into a file, as UTF-16.
//   credential_reader ENTRY FILE   FILE gets "found:" and the secret, "none:", or "refused:" and why
#include "protected_store.h"

#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t **argv) {
  if (argc != 3)
    return 2;
  std::wstring entry(argv[1]);
  std::u16string text;
  platform::readProtected(std::u16string(entry.begin(), entry.end()), [&](platform::ProtectedAnswer const &answer) {
    if (!answer.ok)
      text = u"refused:" + std::u16string(answer.problem.begin(), answer.problem.end());
    else if (answer.secret.empty())
      text = u"none:";
    else
      text = u"found:" + answer.secret;
  });
  HANDLE file = ::CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return 1;
  DWORD written = 0;
  bool ok = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(char16_t)), &written, nullptr);
  ::CloseHandle(file);
  return ok ? 0 : 1;
}
