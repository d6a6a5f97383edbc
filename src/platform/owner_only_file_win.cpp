#include "owner_only_file.h"

#include "codepage.h"

#include <windows.h>

#include <memory>
#include <vector>

namespace platform {
namespace {

int lastError() { return static_cast<int>(::GetLastError()); }

// The SID of the user this program runs as, copied out of the process token.
int currentUser(std::vector<char> &tokenUser) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
    return lastError();
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  tokenUser.resize(size);
  int err = ::GetTokenInformation(token, TokenUser, tokenUser.data(), size, &size) ? 0 : lastError();
  ::CloseHandle(token);
  return err;
}

int writeAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    DWORD chunk = data.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(data.size());
    DWORD written = 0;
    if (!::WriteFile(file, data.data(), chunk, &written, nullptr))
      return lastError();
    data.remove_prefix(written);
  }
  return 0;
}

} // namespace

int writeOwnerOnlyFile(std::string const &path, std::string_view data) {
  std::vector<char> tokenUser;
  if (int err = currentUser(tokenUser))
    return err;
  PSID user = reinterpret_cast<TOKEN_USER const *>(tokenUser.data())->User.Sid;

  // One ACE for the user, and protected: nothing is inherited from the folder, so not even
  // Administrators or SYSTEM get in through the folder's rules. The owner is not named through
  // the OWNER RIGHTS SID because an elevated administrator's files are owned by the
  // Administrators group.
  DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(user);
  auto aclBuffer = std::make_unique<char[]>(aclSize);
  auto *acl = reinterpret_cast<PACL>(aclBuffer.get());
  SECURITY_DESCRIPTOR descriptor;
  if (!::InitializeAcl(acl, aclSize, ACL_REVISION) ||
      !::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, user) ||
      !::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
      !::SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
    return lastError();
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};

  // The descriptor applies only to a file that is created: an existing file would keep its own.
  // So the old file goes first, and CREATE_NEW refuses one that someone slips in meanwhile.
  std::u16string widePath = ansiToWide(path);
  auto const *name = reinterpret_cast<wchar_t const *>(widePath.c_str());
  if (!::DeleteFileW(name) && ::GetLastError() != ERROR_FILE_NOT_FOUND)
    return lastError();
  HANDLE file = ::CreateFileW(name, GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return lastError();
  int err = writeAll(file, data);
  if (!::CloseHandle(file) && err == 0)
    err = lastError();
  return err;
}

} // namespace platform
