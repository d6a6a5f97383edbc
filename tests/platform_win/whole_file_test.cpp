// Files read without blocking and replaced whole: a folder or a device is named, not read; a
// read-only file is not replaced; a failed replacement leaves the old file as it was.
#include "test_support.h"
#include "whole_file.h"

#include <doctest.h>

#include <windows.h>

using namespace platform;

TEST_CASE("what a path names is read, or named") {
  std::string path = test::tempFileWith(L"whole-read.ini", "[ntrip]\r\nposx=1\r\n");
  FileRead read = readWholeFile(path);
  CHECK(read.outcome == FileRead::Outcome::Read);
  CHECK(read.bytes == "[ntrip]\r\nposx=1\r\n");
  CHECK(readWholeFile(path, 1).bytes == "[");
  ::DeleteFileA(path.c_str());
  CHECK(readWholeFile(path).outcome == FileRead::Outcome::Missing);

  std::string folder = test::narrow(test::tempPath(L"whole-folder.ini"));
  REQUIRE(::CreateDirectoryA(folder.c_str(), nullptr));
  FileRead folderRead = readWholeFile(folder);
  CHECK(folderRead.outcome == FileRead::Outcome::Folder);
  CHECK(unreadable(folderRead));
  CHECK(!readProblem(folderRead).empty());
  ::RemoveDirectoryA(folder.c_str());

  // A device name would wait for input.
  FileRead device = readWholeFile("CONIN$");
  CHECK(device.outcome != FileRead::Outcome::Read);
}

TEST_CASE("a read-only file is not replaced, a failed replacement keeps the old file") {
  std::string path = test::tempFileWith(L"whole-replace.log", "old log\r\n");
  REQUIRE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  CHECK(writeProtection(path) == ERROR_ACCESS_DENIED);
  REQUIRE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  CHECK(writeProtection(path) == 0);

  // Something in the way of the new file: the old one stays as it was.
  std::string blocker = path + ".new";
  REQUIRE(::CreateDirectoryA(blocker.c_str(), nullptr));
  CHECK(replaceWholeFile(path, [](PieceWriter const &write) { write("new log\r\n"); }) != 0);
  CHECK(test::fileContents(path) == "old log\r\n");
  ::RemoveDirectoryA(blocker.c_str());

  CHECK(replaceWholeFile(path, [](PieceWriter const &write) {
          write("new ");
          write("log\r\n");
        }) == 0);
  CHECK(test::fileContents(path) == "new log\r\n");
  CHECK(::GetFileAttributesA(blocker.c_str()) == INVALID_FILE_ATTRIBUTES);
  ::DeleteFileA(path.c_str());
  // A first save creates the file.
  CHECK(replaceWholeFile(path, [](PieceWriter const &write) { write("first\r\n"); }) == 0);
  CHECK(test::fileContents(path) == "first\r\n");
  ::DeleteFileA(path.c_str());
}
