#include "protected_store.h"

#include "system_error.h"

#include <windows.h>

#include <wincred.h>

#include <string>

namespace platform {
namespace {

// The limit since Windows 7 (5 * 512 bytes); MinGW's header still names Windows XP's 512.
constexpr DWORD kBlobLimit = 5 * 512;

// A generic credential "Rovanta/<entry>", as Credential Manager lists it under the current user.
std::wstring targetName(std::u16string const &entry) { return L"Rovanta/" + std::wstring(entry.begin(), entry.end()); }

ProtectedAnswer refused(DWORD code) {
  std::string text = systemErrorText(static_cast<int>(code));
  return {false,
          {},
          "Credential Manager refused it with error " + std::to_string(code) + (text.empty() ? "" : ": ") + text};
}

} // namespace

void readProtected(std::u16string const &entry, ProtectedDone done) {
  std::wstring target = targetName(entry);
  PCREDENTIALW credential = nullptr;
  if (!::CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
    DWORD code = ::GetLastError();
    done(code == ERROR_NOT_FOUND ? ProtectedAnswer{true, {}, {}} : refused(code));
    return;
  }
  // The secret is UTF-16 as it was written, so characters outside the code page survive.
  auto const *units = reinterpret_cast<char16_t const *>(credential->CredentialBlob);
  std::u16string secret(units, units + credential->CredentialBlobSize / sizeof(char16_t));
  ::CredFree(credential);
  done({true, std::move(secret), {}});
}

void writeProtected(std::u16string const &entry, std::u16string const &secret, ProtectedDone done) {
  DWORD size = static_cast<DWORD>(secret.size() * sizeof(char16_t));
  if (secret.size() > kBlobLimit / sizeof(char16_t)) {
    done({false,
          {},
          "it is longer than the " + std::to_string(kBlobLimit / sizeof(char16_t)) +
              " characters that Credential Manager keeps for one password"});
    return;
  }
  std::wstring target = targetName(entry);
  std::u16string blob = secret;
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target.data();
  credential.CredentialBlobSize = size;
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
  // Kept across log-ons on this machine, for this user alone; not carried to other machines.
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  bool written = ::CredWriteW(&credential, 0);
  DWORD code = written ? 0 : ::GetLastError();
  ::SecureZeroMemory(blob.data(), size);
  done(written ? ProtectedAnswer{true, {}, {}} : refused(code));
}

void removeProtected(std::u16string const &entry, ProtectedDone done) {
  std::wstring target = targetName(entry);
  if (::CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) || ::GetLastError() == ERROR_NOT_FOUND)
    done({true, {}, {}});
  else
    done(refused(::GetLastError()));
}

} // namespace platform
