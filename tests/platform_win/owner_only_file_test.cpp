// Files for secrets: only the current user may open them.
#include "owner_only_file.h"
#include "test_support.h"

#include <doctest.h>

#include <windows.h>

#include <aclapi.h>

#include <fstream>
#include <sstream>
#include <vector>

using namespace platform;

namespace {

std::string contents(std::wstring const &path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  std::ostringstream all;
  all << file.rdbuf();
  return all.str();
}

std::vector<char> currentUser() {
  HANDLE token = nullptr;
  REQUIRE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<char> user(size);
  REQUIRE(::GetTokenInformation(token, TokenUser, user.data(), size, &size));
  ::CloseHandle(token);
  return user;
}

// Wine keeps no security descriptor for files on a Unix file system: it makes one up from the
// file's mode, always adds SYSTEM and never marks the DACL protected.
bool underWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// The file's DACL allows full access to the current user and to nobody else; on Windows it is
// also protected from the folder's inheritable entries.
void checkOwnerOnly(std::wstring const &path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  REQUIRE(::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                  nullptr, &descriptor) == ERROR_SUCCESS);
  REQUIRE(dacl != nullptr);
  std::vector<char> user = currentUser();
  PSID self = reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid;
  bool wine = underWine();
  if (!wine) {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    REQUIRE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
    CHECK((control & SE_DACL_PROTECTED) != 0);
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID system = nullptr;
  REQUIRE(::AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
  int selfEntries = 0;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE *ace = nullptr;
    REQUIRE(::GetAce(dacl, i, reinterpret_cast<void **>(&ace)));
    REQUIRE(ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE);
    PSID who = &ace->SidStart;
    if (::EqualSid(who, self)) {
      ++selfEntries;
      CHECK((ace->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS);
    } else {
      CHECK_MESSAGE((wine && ::EqualSid(who, system)), "an entry for someone other than the user");
    }
  }
  CHECK(selfEntries == 1);
  ::FreeSid(system);
  ::LocalFree(descriptor);
}

} // namespace

TEST_CASE("a secret file is readable by its user alone, new or replaced") {
  std::wstring path = test::tempPath(L"startntrip.sh");
  ::DeleteFileW(path.c_str());
  SUBCASE("new file") {}
  SUBCASE("an older, longer file with default access is replaced") {
    std::ofstream(path.c_str(), std::ios::binary) << std::string(100, 'o');
  }
  std::string script = "#!/bin/sh\nntripclient -u user -p secret\n";
  CHECK(writeOwnerOnlyFile(test::narrow(path), script) == 0);
  CHECK(contents(path) == script);
  checkOwnerOnly(path);
  ::DeleteFileW(path.c_str());
}

TEST_CASE("a secret file in a missing folder is reported, not written") {
  std::wstring path = test::tempPath(L"no-such-folder\\startntrip.sh");
  CHECK(writeOwnerOnlyFile(test::narrow(path), "x") == ERROR_PATH_NOT_FOUND);
}
