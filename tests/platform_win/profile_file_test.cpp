// The settings file reader and writer against Windows' own profile functions as the reference:
// each case runs through ProfileFile and through Get/WritePrivateProfileStringA on the same text.
#include "profile_file.h"
#include "test_support.h"

#include <doctest.h>

#include <windows.h>

using namespace platform;

namespace {

// Each case gets a file of its own: the system keeps profile files cached between calls.
std::string freshFile(std::string const &text) {
  // Numbers the files 1, 2, 3 and so on across all cases of this run.
  static int serial = 0;
  return test::tempFileWith(L"profile-" + std::to_wstring(++serial) + L".ini", text);
}

std::string systemRead(std::string const &path, char const *section, char const *key) {
  char value[4096];
  // A missing section or key makes the system return "<fallback>", and readString gets the same
  // default, so the missing cases are compared as well. The length returned leaves out the NUL,
  // and values are capped by the 4096-byte buffer.
  DWORD length = ::GetPrivateProfileStringA(section, key, "<fallback>", value, sizeof value, path.c_str());
  return std::string(value, length);
}

} // namespace

TEST_CASE("reading a key gives what Windows' GetPrivateProfileString gives") {
  struct Case {
    char const *name;
    char const *text;
    char const *section;
    char const *key;
  };
  // Each case gives only the input text. The expected value is whatever the system returns for it,
  // so no case states an answer of its own. The cases cover names in any case, blanks, quotes at
  // one or both ends, duplicate keys and sections, missing parts, comment lines and both line-end
  // forms.
  Case const cases[] = {
      {"plain", "[ntrip]\r\npath=u:@h:2101/M:\r\n", "ntrip", "path"},
      {"names in capitals", "[NTRIP]\r\nPATH=x\r\n", "ntrip", "path"},
      {"mixed-case query", "[image]\r\nboot=b.img\r\n", "IMAGE", "Boot"},
      {"blanks around name and value", "[ntrip]\r\n  gxgga  =  $GPGGA,1  \r\n", "ntrip", "gxgga"},
      {"blanks inside the brackets", "[ ntrip ]\r\nposx=1\r\n", "ntrip", "posx"},
      {"double quotes", "[ntrip]\r\nposx=\"25.06\"\r\n", "ntrip", "posx"},
      {"single quotes", "[ntrip]\r\nposx='25.06'\r\n", "ntrip", "posx"},
      {"quote at the start only", "[ntrip]\r\nposx=\"25.06\r\n", "ntrip", "posx"},
      {"quote at the end only", "[ntrip]\r\nposx=25.06'\r\n", "ntrip", "posx"},
      {"mixed quotes", "[ntrip]\r\nposx=\"25.06'\r\n", "ntrip", "posx"},
      {"quotes with blanks outside", "[ntrip]\r\nposx = \" 25 \" \r\n", "ntrip", "posx"},
      {"empty value", "[ntrip]\r\nhosthist3=\r\n", "ntrip", "hosthist3"},
      {"equals sign in the value", "[application]\r\napp1=run.exe a=b\r\n", "application", "app1"},
      {"first of two equal keys", "[ntrip]\r\nposx=1\r\nPOSX=2\r\n", "ntrip", "posx"},
      {"key in another section", "[image]\r\npath=x\r\n[ntrip]\r\n", "ntrip", "path"},
      {"section given twice", "[ntrip]\r\na=1\r\n[image]\r\n[ntrip]\r\nposx=2\r\n", "ntrip", "posx"},
      {"missing key", "[ntrip]\r\nposx=1\r\n", "ntrip", "posy"},
      {"missing section", "[ntrip]\r\nposx=1\r\n", "image", "boot"},
      {"key before any section", "posx=1\r\n[ntrip]\r\n", "ntrip", "posx"},
      {"LF line ends", "[ntrip]\nposx=1\nposy=2\n", "ntrip", "posy"},
      {"no line end at the end", "[ntrip]\r\nposx=1", "ntrip", "posx"},
      {"comment line", "[ntrip]\r\n;posx=1\r\n", "ntrip", ";posx"},
      {"line without equals sign", "[ntrip]\r\nposx\r\n", "ntrip", "posx"},
      {"8-bit value", "[image]\r\nboot=C:\\obraz\xb3.img\r\n", "image", "boot"},
  };
  for (auto const &c : cases) {
    INFO(std::string(c.name));
    std::string path = freshFile(c.text);
    // Both readers get the same text, section, key and default. Any difference in case folding,
    // trimming or quote removal therefore fails this check.
    CHECK(ProfileFile::parse(c.text).readString(c.section, c.key, "<fallback>") == systemRead(path, c.section, c.key));
    ::DeleteFileA(path.c_str());
  }
}

TEST_CASE("writing keys leaves the file as Windows' WritePrivateProfileString leaves it") {
  struct Write {
    char const *section;
    char const *key;
    char const *value;
  };
  struct Case {
    char const *name;
    char const *text;
    // Applied in order. Each write goes to our in-memory file and, through the system, to the file
    // on disk.
    std::vector<Write> writes;
    // Set where Wine's layout differs from ours on purpose; the values must still read the same.
    char const *wineLayoutDiffers = nullptr;
  };
  Case const cases[] = {
      {"first save into no file", "", {{"ntrip", "path", "u:@h:2101/M:"}, {"image", "boot", "b.img"}}},
      {"update in place", "[ntrip]\r\nposx=1\r\nposy=2\r\n", {{"ntrip", "posx", "3"}}},
      {"update a key spelled in capitals", "[NTRIP]\r\nPOSX=1\r\n", {{"ntrip", "posx", "3"}}},
      {"update to the same value", "[ntrip]\r\nposx=1\r\n", {{"ntrip", "posx", "1"}}},
      {"update to empty", "[ntrip]\r\nhosthist0=h\r\n", {{"ntrip", "hosthist0", ""}}},
      {"new key ends its section", "[ntrip]\r\nposx=1\r\n[image]\r\nboot=b\r\n", {{"ntrip", "posy", "2"}}},
      {"new key before a blank line",
       "[ntrip]\r\nposx=1\r\n\r\n[image]\r\nboot=b\r\n",
       {{"ntrip", "posy", "2"}},
       "Wine rebuilds the file and drops the blank line; Windows and we keep it"},
      {"new section at the end", "[ntrip]\r\nposx=1\r\n", {{"application", "app1", "x.exe"}}},
      {"unknown lines kept", "; by hand\r\n[ntrip]\r\nnote\r\nposx=1\r\n[mine]\r\nk=v\r\n", {{"ntrip", "posx", "2"}}},
      {"blanks around an updated key", "[ntrip]\r\n  posx = 1  \r\n", {{"ntrip", "posx", "2"}}},
      {"quoted value updated", "[ntrip]\r\nposx=\"1\"\r\n", {{"ntrip", "posx", "2"}}},
      {"value with blanks at its ends",
       "[ntrip]\r\n",
       {{"ntrip", "gxgga", " a b "}},
       "we quote the value so that it reads back with its blanks; Windows' writer would lose them"},
  };
  for (auto const &c : cases) {
    INFO(std::string(c.name));
    std::string path = freshFile(c.text);
    ProfileFile ours = ProfileFile::parse(c.text);
    for (auto const &w : c.writes) {
      ours.writeString(w.section, w.key, w.value);
      // REQUIRE, because a failed system write would leave no reference to compare against.
      REQUIRE(::WritePrivateProfileStringA(w.section, w.key, w.value, path.c_str()));
    }
    // Here the layouts may differ, so the values are compared instead of the text. Our saved text
    // is read back both by our parser and by the system from a file of its own.
    if (c.wineLayoutDiffers) {
      INFO(std::string(c.wineLayoutDiffers));
      // Our file, read by Windows' own reader, gives what was written, as it does to ours.
      ProfileFile saved = ProfileFile::parse(ours.text());
      std::string ourPath = freshFile(ours.text());
      for (auto const &w : c.writes) {
        CHECK(saved.readString(w.section, w.key, "<fallback>") == std::string(w.value));
        CHECK(systemRead(ourPath, w.section, w.key) == std::string(w.value));
      }
      ::DeleteFileA(ourPath.c_str());
    } else {
      // With no layout exception, our text must equal the system's file byte for byte, including
      // line ends, blank lines and the position of new keys.
      CHECK(ours.text() == test::fileContents(path));
    }
    ::DeleteFileA(path.c_str());
  }
}

TEST_CASE("a saved file reads back through Windows' profile functions") {
  // Starts from an empty file on disk, so load, the writes and save all run through the real file
  // path.
  std::string path = freshFile("");
  ProfileFile file = ProfileFile::load(path);
  file.writeString("ntrip", "path", "u:@caster.example:2101/MNT:");
  file.writeInteger("ntrip", "outmode", -1);
  file.writeString("application", "app1", "C:\\Program Files\\x.exe -v");
  REQUIRE(file.save(path) == 0);
  CHECK(systemRead(path, "ntrip", "path") == "u:@caster.example:2101/MNT:");
  // GetPrivateProfileIntA returns a UINT, so a stored -1 comes back as static_cast<UINT>(-1).
  // Getting the default 7 instead would mean the key was not found.
  CHECK(::GetPrivateProfileIntA("ntrip", "outmode", 7, path.c_str()) == static_cast<UINT>(-1));
  // A value holding blanks, a backslash path and a switch reads back whole. This shows save wrote
  // it in a form the system parses unchanged.
  CHECK(systemRead(path, "application", "app1") == "C:\\Program Files\\x.exe -v");
  ::DeleteFileA(path.c_str());
}
