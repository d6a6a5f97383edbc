#include "file_helpers_win.h"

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

} // namespace

int OwnerOnlySecurity::init() {
  if (int err = currentUser(tokenUser_))
    return err;
  PSID user = reinterpret_cast<TOKEN_USER const *>(tokenUser_.data())->User.Sid;

  // One ACE for the user, and protected: nothing is inherited from the folder, so not even
  // Administrators or SYSTEM get in through the folder's rules. The owner is not named through
  // the OWNER RIGHTS SID because an elevated administrator's files are owned by the
  // Administrators group.
  DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(user);
  acl_ = std::make_unique<char[]>(aclSize);
  auto *acl = reinterpret_cast<PACL>(acl_.get());
  if (!::InitializeAcl(acl, aclSize, ACL_REVISION) ||
      !::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, user) ||
      !::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
      !::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
    return lastError();
  attributes_ = {sizeof attributes_, &descriptor_, FALSE};
  return 0;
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

} // namespace platform
