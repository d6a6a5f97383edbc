// Makes Wine's Credential Manager refuse every write while the object lives, as Windows' refuses
// them for a user whose profile is not loaded (error 1312): Wine keeps the credentials under one
// key of the user's registry, a subkey for each, and writes to those keys are denied here.
#pragma once

#include <windows.h>

#include <aclapi.h>

#include <string>
#include <utility>
#include <vector>

namespace test {

inline bool underWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

class RefusedCredentials {
public:
  RefusedCredentials() {
    std::wstring const store = L"Software\\Wine\\Credential Manager";
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, store.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
      return;
    std::vector<std::wstring> paths{store};
    wchar_t name[256];
    for (DWORD i = 0, length = 256; ::RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) == 0;
         ++i, length = 256)
      paths.push_back(store + L"\\" + name);
    ::RegCloseKey(key);
    active_ = true;
    for (std::wstring const &path : paths)
      active_ = deny(path) && active_;
  }
  ~RefusedCredentials() {
    for (auto &[path, saved] : saved_) {
      HKEY key = nullptr;
      if (!::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, WRITE_DAC | READ_CONTROL, &key)) {
        PACL old = nullptr;
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        ::GetSecurityDescriptorDacl(saved, &present, &old, &defaulted);
        ::SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, old, nullptr);
        ::RegCloseKey(key);
      }
      ::LocalFree(saved);
    }
  }
  RefusedCredentials(RefusedCredentials const &) = delete;
  RefusedCredentials &operator=(RefusedCredentials const &) = delete;

  // Whether writes are refused now.
  bool active() const { return active_; }

private:
  bool deny(std::wstring const &path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, WRITE_DAC | READ_CONTROL, &key))
      return false;
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR saved = nullptr;
    EXPLICIT_ACCESSW denial{};
    denial.grfAccessPermissions = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE;
    denial.grfAccessMode = DENY_ACCESS;
    denial.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    denial.Trustee.ptstrName = const_cast<LPWSTR>(L"CURRENT_USER");
    PACL denying = nullptr;
    bool done = ::GetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old, nullptr,
                                  &saved) == ERROR_SUCCESS;
    if (done)
      saved_.emplace_back(path, saved);
    done = done && ::SetEntriesInAclW(1, &denial, old, &denying) == ERROR_SUCCESS &&
           ::SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, denying, nullptr) ==
               ERROR_SUCCESS;
    ::LocalFree(denying);
    ::RegCloseKey(key);
    return done;
  }

  std::vector<std::pair<std::wstring, PSECURITY_DESCRIPTOR>> saved_;
  bool active_ = false;
};

} // namespace test
