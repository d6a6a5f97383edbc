// Makes Wine's Credential Manager refuse while the object lives, as Windows' refuses a user whose
// profile is not loaded: Wine keeps the credentials under one key of the user's registry, encrypted
// with a key kept in a value there. That value is taken out, and the current user may not write the
// key, so that Wine cannot make a new one: every write and read is refused (error 5).
#pragma once

#include <windows.h>

#include <aclapi.h>

#include <vector>

namespace test {

inline bool underWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

class RefusedCredentials {
public:
  RefusedCredentials() {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kStore, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
      return;
    DWORD size = 0;
    if (::RegQueryValueExW(key, kValue, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
      value_.resize(size);
      if (::RegQueryValueExW(key, kValue, nullptr, &type_, value_.data(), &size) || ::RegDeleteValueW(key, kValue))
        value_.clear();
      hadValue_ = !value_.empty();
    }
    PACL old = nullptr;
    active_ = ::GetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old, nullptr,
                                &saved_) == ERROR_SUCCESS &&
              denyWrites(key, old);
    ::RegCloseKey(key);
  }
  ~RefusedCredentials() {
    HKEY key = nullptr;
    if (saved_ && !::RegOpenKeyExW(HKEY_CURRENT_USER, kStore, 0, WRITE_DAC | READ_CONTROL, &key)) {
      PACL old = nullptr;
      BOOL present = FALSE;
      BOOL defaulted = FALSE;
      ::GetSecurityDescriptorDacl(saved_, &present, &old, &defaulted);
      ::SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, old, nullptr);
      ::RegCloseKey(key);
    }
    ::LocalFree(saved_);
    if (hadValue_ && !::RegOpenKeyExW(HKEY_CURRENT_USER, kStore, 0, KEY_SET_VALUE, &key)) {
      ::RegSetValueExW(key, kValue, 0, type_, value_.data(), static_cast<DWORD>(value_.size()));
      ::RegCloseKey(key);
    }
  }
  RefusedCredentials(RefusedCredentials const &) = delete;
  RefusedCredentials &operator=(RefusedCredentials const &) = delete;

  // Whether Credential Manager refuses now.
  bool active() const { return active_; }

private:
  static constexpr wchar_t const *kStore = L"Software\\Wine\\Credential Manager";
  static constexpr wchar_t const *kValue = L"EncryptionKey";

  // A denial for the current user before the key's own entries: one after a grant would not count.
  static bool denyWrites(HKEY key, PACL old) {
    std::vector<char> user = currentUser();
    if (user.empty())
      return false;
    PSID self = reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid;
    ACL_SIZE_INFORMATION sizes{};
    if (old)
      ::GetAclInformation(old, &sizes, sizeof sizes, AclSizeInformation);
    std::vector<char> buffer(sizeof(ACL) + sizeof(ACCESS_DENIED_ACE) + ::GetLengthSid(self) + sizes.AclBytesInUse);
    auto *acl = reinterpret_cast<PACL>(buffer.data());
    bool done = ::InitializeAcl(acl, static_cast<DWORD>(buffer.size()), ACL_REVISION) &&
                ::AddAccessDeniedAce(acl, ACL_REVISION, KEY_SET_VALUE | KEY_CREATE_SUB_KEY, self);
    for (DWORD i = 0; done && i < sizes.AceCount; ++i) {
      void *ace = nullptr;
      done =
          ::GetAce(old, i, &ace) && ::AddAce(acl, ACL_REVISION, MAXDWORD, ace, static_cast<ACE_HEADER *>(ace)->AceSize);
    }
    return done && ::SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr) ==
                       ERROR_SUCCESS;
  }

  static std::vector<char> currentUser() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
      return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> user(size);
    if (!::GetTokenInformation(token, TokenUser, user.data(), size, &size))
      user.clear();
    ::CloseHandle(token);
    return user;
  }

  std::vector<BYTE> value_;
  DWORD type_ = REG_BINARY;
  bool hadValue_ = false;
  PSECURITY_DESCRIPTOR saved_ = nullptr;
  bool active_ = false;
};

} // namespace test
