// The caster password's store on Windows: Credential Manager, read back by a second process as the
// next run of the program reads it.
#include "protected_store.h"
#include "refused_credentials.h"
#include "system_error.h"
#include "test_support.h"

#include <doctest.h>

#include <windows.h>

#include <wincred.h>

#include <cstring>
#include <fstream>
#include <iterator>

using namespace platform;

namespace {

// An entry of this run alone, so that nothing the program itself stored is touched.
std::u16string testEntry(char16_t const *name) {
  std::string pid = std::to_string(::GetCurrentProcessId());
  return u"test " + std::u16string(pid.begin(), pid.end()) + u" " + name;
}

ProtectedAnswer call(auto start) {
  ProtectedAnswer got;
  bool answered = false;
  start([&](ProtectedAnswer const &answer) {
    got = answer;
    answered = true;
  });
  REQUIRE_MESSAGE(answered, "Credential Manager answers before the call returns");
  return got;
}

ProtectedAnswer write(std::u16string const &entry, std::u16string const &secret) {
  return call([&](ProtectedDone done) { writeProtected(entry, secret, done); });
}

ProtectedAnswer remove(std::u16string const &entry) {
  return call([&](ProtectedDone done) { removeProtected(entry, done); });
}

// What another process reads for `entry`: "found:<secret>", "none:" or "refused:<why>".
std::u16string readElsewhere(std::u16string const &entry) {
  std::wstring file = test::tempPath(L"credential.txt");
  std::wstring command = L"\"" + test::programFolder() + L"credential_reader.exe\" \"" +
                         std::wstring(entry.begin(), entry.end()) + L"\" \"" + file + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  REQUIRE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                           &startup, &process));
  REQUIRE(::WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0);
  DWORD status = 1;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  REQUIRE(status == 0);
  std::ifstream in(file.c_str(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  ::DeleteFileW(file.c_str());
  return std::u16string(reinterpret_cast<char16_t const *>(bytes.data()), bytes.size() / 2);
}

std::string utf8(std::u16string const &text) {
  std::wstring wide(text.begin(), text.end());
  int size =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr, nullptr);
  return out;
}

} // namespace

TEST_CASE("a password is stored, read by the next process, replaced and removed") {
  std::u16string entry = testEntry(u"cycle");
  CHECK(utf8(readElsewhere(entry)) == "none:");

  REQUIRE(write(entry, u"first").ok);
  CHECK(utf8(readElsewhere(entry)) == "found:first");

  // As Credential Manager lists it: a generic credential of the current user, named for Rovanta and
  // the entry, kept on this machine, the password as UTF-16.
  std::wstring target = L"Rovanta/" + std::wstring(entry.begin(), entry.end());
  PCREDENTIALW credential = nullptr;
  REQUIRE(::CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential));
  CHECK(credential->Persist == CRED_PERSIST_LOCAL_MACHINE);
  CHECK(credential->CredentialBlobSize == 10);
  CHECK(std::memcmp(credential->CredentialBlob, u"first", 10) == 0);
  ::CredFree(credential);

  REQUIRE(write(entry, u"second, longer").ok);
  CHECK(utf8(readElsewhere(entry)) == "found:second, longer");
  REQUIRE(write(entry, u"3").ok);
  CHECK(utf8(readElsewhere(entry)) == "found:3");

  ProtectedAnswer removed = remove(entry);
  CHECK(removed.ok);
  CHECK(utf8(readElsewhere(entry)) == "none:");
  // Removing what is not there is no failure: the entry is gone either way.
  CHECK(remove(entry).ok);
}

TEST_CASE("characters outside the code page and the size limit") {
  struct Row {
    char const *name;
    std::u16string secret;
  };
  // Code page 1252 has none of the check mark, the Japanese, the emoji (a surrogate pair) or the
  // Cyrillic; every one must come back as it went in.
  std::u16string const rows[] = {
      u"Grüße ✓ 日本語 😀 пароль", std::u16string(1280, u'x'),       // the limit: 2560 bytes of blob
      std::u16string(639, u'é') + u"😀" + std::u16string(639, u'z'), // the limit, with a pair
  };
  for (std::u16string const &secret : rows) {
    CAPTURE(secret.size());
    std::u16string entry = testEntry(u"wide");
    REQUIRE(write(entry, secret).ok);
    CHECK(readElsewhere(entry) == u"found:" + secret);
    remove(entry);
  }
}

TEST_CASE("a password over the limit is refused with the limit named, and the stored one stays") {
  std::u16string entry = testEntry(u"long");
  REQUIRE(write(entry, u"kept").ok);
  ProtectedAnswer refused = write(entry, std::u16string(1281, u'x'));
  CHECK_FALSE(refused.ok);
  CHECK(refused.problem == "it is longer than the 1280 characters that Credential Manager keeps for one password");
  CHECK(utf8(readElsewhere(entry)) == "found:kept");
  remove(entry);
}

TEST_CASE("a refused write says why, and the stored password stays") {
  if (!test::underWine())
    return; // only Wine's store can be made to refuse from here
  std::u16string stored = testEntry(u"refused");
  std::u16string fresh = testEntry(u"refused new");
  REQUIRE(write(stored, u"before").ok);
  {
    test::RefusedCredentials refusing;
    REQUIRE(refusing.active());
    for (std::u16string const &entry : {stored, fresh}) {
      ProtectedAnswer answer = write(entry, u"after");
      CHECK_FALSE(answer.ok);
      // The user is told the system's error code and its description.
      std::string const told = "Credential Manager refused it with error ";
      REQUIRE(answer.problem.starts_with(told));
      int code = std::stoi(answer.problem.substr(told.size()));
      CHECK(code != 0);
      CHECK(answer.problem == told + std::to_string(code) + ": " + systemErrorText(code));
    }
  }
  CHECK(utf8(readElsewhere(stored)) == "found:before");
  CHECK(utf8(readElsewhere(fresh)) == "none:");
  CHECK(write(fresh, u"new").ok);
  CHECK(utf8(readElsewhere(fresh)) == "found:new");
  remove(stored);
  remove(fresh);
}
