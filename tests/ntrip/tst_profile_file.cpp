// The settings file's reader and writer: the rules of Windows' profile functions that technicians
// rely on when they edit the file by hand, and a save that never leaves a half-written file.
#include "core/settings/settings.h"
#include "platform/profile_file.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using platform::ProfileFile;

namespace {

// Writes `text` to `path`, as an earlier run left the file; false when it cannot be written.
bool writeOld(QString const &path, QByteArray const &text) {
  // WriteOnly creates or truncates the file; true only when the open worked and every byte was
  // written.
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The arguments of one writeString call, applied in the list's order by textAfter.
struct Write {
  char const *section;
  char const *key;
  char const *value;
};

QByteArray textAfter(QByteArray const &before, QList<Write> const &writes) {
  // Parses the text, applies each write in order, and returns the whole text as it would be saved.
  ProfileFile file = ProfileFile::parse(before.toStdString());
  for (Write const &w : writes)
    file.writeString(w.section, w.key, w.value);
  return QByteArray::fromStdString(file.text());
}

#ifdef Q_OS_UNIX
// What reading `path` says as the unprivileged user "nobody", in a child process, since the tests
// run as root, who may read any plain file: the read's outcome and error code, or -1 when the
// child could not become nobody.
std::pair<int, int> readAsNobody(std::string const &path) {
  // No "nobody" account gives -1, which the caller turns into a skip.
  passwd const *nobody = ::getpwnam("nobody");
  if (!nobody)
    return {-1, 0};
  // The pipe carries the child's two ints, outcome and error code, back to the parent.
  int fds[2];
  if (::pipe(fds) != 0)
    return {-1, 0};
  pid_t child = ::fork();
  if (child == 0) {
    int answer[2] = {-1, 0};
    // The group is changed first, since once the user id is no longer root the process may no
    // longer change its group; if either call fails, the child sends -1.
    if (::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0) {
      platform::FileRead read = platform::readWholeFile(path);
      answer[0] = static_cast<int>(read.outcome);
      answer[1] = read.error;
    }
    // _exit ends the child without running the test process's exit handlers and destructors a
    // second time.
    ssize_t written = ::write(fds[1], answer, sizeof answer);
    ::_exit(written == sizeof answer ? 0 : 1);
  }
  ::close(fds[1]);
  // Stays at -1 if the child sends nothing or too little.
  int answer[2] = {-1, 0};
  ssize_t got = ::read(fds[0], answer, sizeof answer);
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  // A short read counts as a failed child, so only a full answer reaches the caller.
  return got == sizeof answer ? std::pair{answer[0], answer[1]} : std::pair{-1, 0};
}
#endif

} // namespace

// Lets a QTest data column hold a list of writes.
Q_DECLARE_METATYPE(QList<Write>)

class TestProfileFile : public QObject {
  Q_OBJECT

private slots:
  void readString_data();
  void readString();
  void readInteger_data();
  void readInteger();
  void writeString_data();
  void writeString();
  void storedValuesReadBackAsWritten_data();
  void storedValuesReadBackAsWritten();
  void lineBreaksNeverAddLines_data();
  void lineBreaksNeverAddLines();
  void saveReplacesTheFileWhole();
  void saveCreatesOrFollows_data();
  void saveCreatesOrFollows();
  void failedSaveKeepsTheOldFile();
  void missingFileReadsAsEmpty();
  void unreadableFileSaysWhy_data();
  void unreadableFileSaysWhy();
  void unreadableToItsUser();
  void readOnlyFileIsNotReplaced();
};

// The reader's rules: section and key names match regardless of case, blanks around names and
// values are dropped, one matching pair of quotes around a value is removed, and only the first
// key and the first section of a name count.
void TestProfileFile::readString_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QByteArray>("section");
  QTest::addColumn<QByteArray>("key");
  QTest::addColumn<QByteArray>("value");
  QTest::newRow("plain") << QByteArray("[ntrip]\npath=u:@h:2101/M:\n") << QByteArray("ntrip") << QByteArray("path")
                         << QByteArray("u:@h:2101/M:");
  QTest::newRow("names in capitals") << QByteArray("[NTRIP]\r\nPATH=x\r\n") << QByteArray("ntrip") << QByteArray("path")
                                     << QByteArray("x");
  QTest::newRow("mixed-case query") << QByteArray("[image]\nboot=b.img\n") << QByteArray("IMAGE") << QByteArray("Boot")
                                    << QByteArray("b.img");
  // The blanks after the value are dropped as well as those around the name.
  QTest::newRow("blanks around name and value") << QByteArray("[ntrip]\n  gxgga  =  $GPGGA,1  \n")
                                                << QByteArray("ntrip") << QByteArray("gxgga") << QByteArray("$GPGGA,1");
  QTest::newRow("blanks inside the brackets")
      << QByteArray(" [ ntrip ] \nposx=1\n") << QByteArray("ntrip") << QByteArray("posx") << QByteArray("1");
  QTest::newRow("double quotes") << QByteArray("[ntrip]\nposx=\"25.06\"\n") << QByteArray("ntrip") << QByteArray("posx")
                                 << QByteArray("25.06");
  QTest::newRow("single quotes") << QByteArray("[ntrip]\nposx='25.06'\n") << QByteArray("ntrip") << QByteArray("posx")
                                 << QByteArray("25.06");
  // A quote is removed only as one of a matching pair at both ends, so a single, trailing or
  // mismatched quote stays in the value.
  QTest::newRow("quote at the start only")
      << QByteArray("[ntrip]\nposx=\"25.06\n") << QByteArray("ntrip") << QByteArray("posx") << QByteArray("\"25.06");
  QTest::newRow("quote at the end only") << QByteArray("[ntrip]\nposx=25.06'\n") << QByteArray("ntrip")
                                         << QByteArray("posx") << QByteArray("25.06'");
  QTest::newRow("mixed quotes") << QByteArray("[ntrip]\nposx=\"25.06'\n") << QByteArray("ntrip") << QByteArray("posx")
                                << QByteArray("\"25.06'");
  // A value of one quote character keeps it: a pair needs two characters.
  QTest::newRow("lone quote") << QByteArray("[ntrip]\nposx=\"\n") << QByteArray("ntrip") << QByteArray("posx")
                              << QByteArray("\"");
  // Blanks are trimmed before the quotes come off, so blanks inside the quotes stay.
  QTest::newRow("quotes keep inner blanks")
      << QByteArray("[ntrip]\nposx = \" 25 \" \n") << QByteArray("ntrip") << QByteArray("posx") << QByteArray(" 25 ");
  QTest::newRow("empty value") << QByteArray("[ntrip]\nhosthist3=\n") << QByteArray("ntrip") << QByteArray("hosthist3")
                               << QByteArray("");
  // The value is everything after the first '=', later ones included.
  QTest::newRow("equals sign in the value") << QByteArray("[application]\napp1=run a=b\n") << QByteArray("application")
                                            << QByteArray("app1") << QByteArray("run a=b");
  QTest::newRow("first of two equal keys")
      << QByteArray("[ntrip]\nposx=1\nPOSX=2\n") << QByteArray("ntrip") << QByteArray("posx") << QByteArray("1");
  QTest::newRow("key in another section") << QByteArray("[image]\npath=x\n[ntrip]\n") << QByteArray("ntrip")
                                          << QByteArray("path") << QByteArray("<fallback>");
  // The second [ntrip] is never searched, so its posx is not found.
  QTest::newRow("only the first section of a name")
      << QByteArray("[ntrip]\na=1\n[image]\n[ntrip]\nposx=2\n") << QByteArray("ntrip") << QByteArray("posx")
      << QByteArray("<fallback>");
  QTest::newRow("missing key") << QByteArray("[ntrip]\nposx=1\n") << QByteArray("ntrip") << QByteArray("posy")
                               << QByteArray("<fallback>");
  QTest::newRow("missing section") << QByteArray("[ntrip]\nposx=1\n") << QByteArray("image") << QByteArray("boot")
                                   << QByteArray("<fallback>");
  // A key above the first section header belongs to no section.
  QTest::newRow("key before any section")
      << QByteArray("posx=1\n[ntrip]\n") << QByteArray("ntrip") << QByteArray("posx") << QByteArray("<fallback>");
  QTest::newRow("no line end at the end")
      << QByteArray("[ntrip]\r\nposx=1") << QByteArray("ntrip") << QByteArray("posx") << QByteArray("1");
  // A lone CR ends a line just as LF and CR LF do.
  QTest::newRow("lone CR line ends") << QByteArray("[ntrip]\rposx=1\rposy=2\r") << QByteArray("ntrip")
                                     << QByteArray("posy") << QByteArray("2");
  QTest::newRow("line without equals sign")
      << QByteArray("[ntrip]\nposx\n") << QByteArray("ntrip") << QByteArray("posx") << QByteArray("<fallback>");
  // The byte-order mark is skipped, so the first section is still found.
  QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[ntrip]\nposx=1\n") << QByteArray("ntrip")
                                   << QByteArray("posx") << QByteArray("1");
  // Bytes beyond ASCII pass through unchanged.
  QTest::newRow("UTF-8 value") << QByteArray("[image]\nboot=/home/j\xC3\xB6rg/boot.img\n") << QByteArray("image")
                               << QByteArray("boot") << QByteArray("/home/j\xC3\xB6rg/boot.img");
}

void TestProfileFile::readString() {
  QFETCH(QByteArray, text);
  QFETCH(QByteArray, section);
  QFETCH(QByteArray, key);
  QFETCH(QByteArray, value);
  ProfileFile file = ProfileFile::parse(text.toStdString());
  QCOMPARE(QByteArray::fromStdString(file.readString(section.toStdString(), key.toStdString(), "<fallback>")), value);
}

// The integer rules: an optional sign, then decimal digits or hexadecimal after "0x", "0X" or "$";
// quotes come off first; anything else, leftover text or a value too large for long gives the
// default, 99 here.
void TestProfileFile::readInteger_data() {
  QTest::addColumn<QByteArray>("value");
  QTest::addColumn<long>("expected");
  QTest::newRow("decimal") << QByteArray("3") << 3L;
  QTest::newRow("minus one") << QByteArray("-1") << -1L;
  QTest::newRow("plus sign") << QByteArray("+2") << 2L;
  QTest::newRow("hex 0x") << QByteArray("0x1F") << 31L;
  QTest::newRow("hex 0X lower digits") << QByteArray("0Xff") << 255L;
  QTest::newRow("hex $") << QByteArray("$10") << 16L;
  QTest::newRow("negative hex") << QByteArray("-$10") << -16L;
  QTest::newRow("quoted") << QByteArray("\"7\"") << 7L;
  QTest::newRow("0x without digits") << QByteArray("0x") << 99L;
  QTest::newRow("$ without digits") << QByteArray("$") << 99L;
  QTest::newRow("letters") << QByteArray("abc") << 99L;
  QTest::newRow("number then text") << QByteArray("15s") << 99L;
  // Without a hex prefix, "f" is a leftover character and the whole value is refused.
  QTest::newRow("hex digit in decimal") << QByteArray("1f") << 99L;
  QTest::newRow("empty") << QByteArray("") << 99L;
  QTest::newRow("decimal point") << QByteArray("1.0") << 99L;
  // An overflowing value gives the default; it is not clamped to the largest long.
  QTest::newRow("too large") << QByteArray("99999999999999999999") << 99L;
}

void TestProfileFile::readInteger() {
  QFETCH(QByteArray, value);
  QFETCH(long, expected);
  ProfileFile file = ProfileFile::parse(("[ntrip]\nfailstart=" + value + "\n").toStdString());
  QCOMPARE(file.readInteger("ntrip", "failstart", 99), expected);
  // A missing key gives the default too, whatever the present key holds.
  QCOMPARE(file.readInteger("ntrip", "missing", 99), 99L);
}

// The writer's rules: a key is changed in place on its own line, a new key follows the section's
// last key, a new section goes at the end, and every other line and line end stays as it was.
void TestProfileFile::writeString_data() {
  QTest::addColumn<QByteArray>("before");
  QTest::addColumn<QList<Write>>("writes");
  QTest::addColumn<QByteArray>("after");
  // Into an empty text the sections appear in the order they are first written, with LF line ends,
  // and an empty value is written as "hosthist0=".
  QTest::newRow("first save into no file")
      << QByteArray()
      << QList<Write>{{"ntrip", "path", "u:@h:2101/M:"}, {"ntrip", "hosthist0", ""}, {"image", "boot", "b.img"}}
      << QByteArray("[ntrip]\npath=u:@h:2101/M:\nhosthist0=\n[image]\nboot=b.img\n");
  QTest::newRow("update in place") << QByteArray("[ntrip]\r\nposx=1\r\nposy=2\r\n")
                                   << QList<Write>{{"ntrip", "posx", "3"}}
                                   << QByteArray("[ntrip]\r\nposx=3\r\nposy=2\r\n");
  // The update writes the new value only and keeps the file's capitals in both names.
  QTest::newRow("update keeps the file's spelling")
      << QByteArray("[NTRIP]\nPOSX=1\n") << QList<Write>{{"ntrip", "posx", "3"}} << QByteArray("[NTRIP]\nPOSX=3\n");
  // Writing the value the line already reads as leaves its blanks untouched.
  QTest::newRow("same value leaves the line as it is")
      << QByteArray("[ntrip]\n  posx = 1  \n") << QList<Write>{{"ntrip", "posx", "1"}}
      << QByteArray("[ntrip]\n  posx = 1  \n");
  // A changed value rewrites the whole line as key=value, so the blanks around it go.
  QTest::newRow("blanks around an updated key")
      << QByteArray("[ntrip]\n  posx = 1  \n") << QList<Write>{{"ntrip", "posx", "2"}}
      << QByteArray("[ntrip]\nposx=2\n");
  QTest::newRow("only the first of two equal keys")
      << QByteArray("[ntrip]\nposx=1\nPOSX=2\n") << QList<Write>{{"ntrip", "posx", "3"}}
      << QByteArray("[ntrip]\nposx=3\nPOSX=2\n");
  QTest::newRow("update to empty") << QByteArray("[ntrip]\nhosthist0=h\n") << QList<Write>{{"ntrip", "hosthist0", ""}}
                                   << QByteArray("[ntrip]\nhosthist0=\n");
  // The new key goes right after posx, ahead of the blank line and comment that lead into the next
  // section.
  QTest::newRow("new key after the section's last key")
      << QByteArray("[ntrip]\nposx=1\n\n; image files\n[image]\nboot=b\n") << QList<Write>{{"ntrip", "posy", "2"}}
      << QByteArray("[ntrip]\nposx=1\nposy=2\n\n; image files\n[image]\nboot=b\n");
  QTest::newRow("new key into a section without keys")
      << QByteArray("[ntrip]\n\n[image]\n") << QList<Write>{{"ntrip", "posx", "1"}}
      << QByteArray("[ntrip]\nposx=1\n\n[image]\n");
  // The new section takes the file's CR LF line ends.
  QTest::newRow("new section at the end, CR LF file")
      << QByteArray("[ntrip]\r\nposx=1\r\n") << QList<Write>{{"application", "app1", "x.exe"}}
      << QByteArray("[ntrip]\r\nposx=1\r\n[application]\r\napp1=x.exe\r\n");
  // The last line gets a line end first, in the file's own style, so the new header starts on a
  // line of its own.
  QTest::newRow("new section after a last line without line end")
      << QByteArray("[ntrip]\r\nposx=1") << QList<Write>{{"image", "boot", "b"}}
      << QByteArray("[ntrip]\r\nposx=1\r\n[image]\r\nboot=b\r\n");
  QTest::newRow("new key after a last line without line end")
      << QByteArray("[ntrip]\nposx=1") << QList<Write>{{"ntrip", "posy", "2"}}
      << QByteArray("[ntrip]\nposx=1\nposy=2\n");
  // The comment, the line without '=', and the blank lines at the end all stay; posz still lands
  // in [ntrip], though written after the change to [mine].
  QTest::newRow("unknown lines kept in place")
      << QByteArray("; by hand\n[ntrip]\nnote without equals\nposx=1\n[mine]\nk=v\n\n\n")
      << QList<Write>{{"ntrip", "posx", "2"}, {"mine", "k", "w"}, {"ntrip", "posz", "3"}}
      << QByteArray("; by hand\n[ntrip]\nnote without equals\nposx=2\nposz=3\n[mine]\nk=w\n\n\n");
  // Each rewritten line keeps its own line end, so a file mixing CR LF and LF stays mixed.
  QTest::newRow("each line keeps its own line end")
      << QByteArray("[ntrip]\r\nposx=1\nposy=2\r\n") << QList<Write>{{"ntrip", "posx", "3"}, {"ntrip", "posy", "4"}}
      << QByteArray("[ntrip]\r\nposx=3\nposy=4\r\n");
  QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF[ntrip]\nposx=1\n")
                                        << QList<Write>{{"ntrip", "posx", "2"}}
                                        << QByteArray("\xEF\xBB\xBF[ntrip]\nposx=2\n");
  // The key is looked up only in the first [ntrip], as the reader does, so it is added there and
  // the later section's posx=2 stays untouched.
  QTest::newRow("key in a later section of the same name")
      << QByteArray("[ntrip]\na=1\n[image]\n[ntrip]\nposx=2\n") << QList<Write>{{"ntrip", "posx", "3"}}
      << QByteArray("[ntrip]\na=1\nposx=3\n[image]\n[ntrip]\nposx=2\n");
}

void TestProfileFile::writeString() {
  QFETCH(QByteArray, before);
  QFETCH(QList<Write>, writes);
  QFETCH(QByteArray, after);
  QCOMPARE(textAfter(before, writes), after);
}

// Values that trimming or quote removal would change on a plain read, and must still come back as
// written.
void TestProfileFile::storedValuesReadBackAsWritten_data() {
  QTest::addColumn<QByteArray>("value");
  QTest::newRow("plain") << QByteArray("25.06186550");
  QTest::newRow("empty") << QByteArray("");
  QTest::newRow("inner blanks") << QByteArray("C:\\My Apps\\x.exe -v");
  QTest::newRow("leading blank") << QByteArray(" x");
  QTest::newRow("trailing tab") << QByteArray("x\t");
  QTest::newRow("double-quoted path") << QByteArray("\"C:\\a b\\x.exe\"");
  QTest::newRow("single-quoted") << QByteArray("'x'");
  QTest::newRow("quote at one end") << QByteArray("\"x");
  QTest::newRow("lone quote") << QByteArray("'");
  QTest::newRow("only blanks") << QByteArray("   ");
}

void TestProfileFile::storedValuesReadBackAsWritten() {
  QFETCH(QByteArray, value);
  ProfileFile file = ProfileFile::parse("");
  // Written into an empty file, the key is reported as Inserted.
  QCOMPARE(file.writeString("image", "boot", value.toStdString()), ProfileFile::Write::Inserted);
  ProfileFile reread = ProfileFile::parse(file.text());
  QCOMPARE(QByteArray::fromStdString(reread.readString("image", "boot", "<fallback>")), value);
  // Writing the same value again is reported as Unchanged, so the stored form reads back to
  // exactly the value.
  QCOMPARE(reread.writeString("image", "boot", value.toStdString()), ProfileFile::Write::Unchanged);
  // Values that read back unchanged anyway are written plain.
  if (QByteArray::fromStdString(ProfileFile::parse("[s]\nk=" + value.toStdString() + "\n").readString("s", "k", "")) ==
      value)
    QVERIFY(QByteArray::fromStdString(file.text()).contains("boot=" + value + "\n"));
}

// Line-break characters are removed from the value rather than starting a new line.
void TestProfileFile::lineBreaksNeverAddLines_data() {
  QTest::addColumn<QByteArray>("value");
  QTest::addColumn<QByteArray>("stored");
  QTest::newRow("GGA pasted with its CR LF") << QByteArray("$GPGGA,1*76\r\n") << QByteArray("$GPGGA,1*76");
  // "x\npath=evil" becomes the single line "xpath=evil", so no path key appears, which the final
  // read checks.
  QTest::newRow("a key pasted after a newline") << QByteArray("x\npath=evil") << QByteArray("xpath=evil");
  QTest::newRow("lone CR") << QByteArray("a\rb") << QByteArray("ab");
}

void TestProfileFile::lineBreaksNeverAddLines() {
  QFETCH(QByteArray, value);
  QFETCH(QByteArray, stored);
  ProfileFile file = ProfileFile::parse("[ntrip]\ngxgga=old\n");
  // Replacing "old" reports Updated.
  QCOMPARE(file.writeString("ntrip", "gxgga", value.toStdString()), ProfileFile::Write::Updated);
  QCOMPARE(QByteArray::fromStdString(file.text()), "[ntrip]\ngxgga=" + stored + "\n");
  QCOMPARE(file.readString("ntrip", "path", "<none>"), std::string("<none>"));
}

// The saved file is the loaded text with the changes: the comment, the capitals, the other section
// and the CR LF line ends all stay, and the new section is added at the end with CR LF.
void TestProfileFile::saveReplacesTheFileWhole() {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("rovanta.ini"));
  QVERIFY(writeOld(path, "[NTRIP]\r\n; kept\r\nPosX=1\r\n[other]\r\nk=v\r\n"));
  // Owner-only permissions, checked again after the save.
  QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  ProfileFile file = ProfileFile::load(path.toStdString());
  file.writeString("ntrip", "posx", "2");
  file.writeString("image", "boot", "b.img");
  // save returns 0 on success and an error code otherwise.
  QCOMPARE(file.save(path.toStdString()), 0);
  QFile saved(path);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  QCOMPARE(saved.readAll(), QByteArray("[NTRIP]\r\n; kept\r\nPosX=2\r\n[other]\r\nk=v\r\n[image]\r\nboot=b.img\r\n"));
  // The permissions the user gave the file stay, and no temporary file is left behind.
  QFileDevice::Permissions others =
      QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
  // Group and other bits are still clear, so the replacement did not take the folder's default
  // permissions.
  QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
  // Only the settings file is left in the folder, so the save left no temporary file behind.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("rovanta.ini")});
}

void TestProfileFile::saveCreatesOrFollows_data() {
  QTest::addColumn<bool>("exists");
  QTest::addColumn<bool>("linked");
  QTest::newRow("no file yet") << false << false;
  QTest::newRow("existing file") << true << false;
  QTest::newRow("file reached through a link") << true << true;
}

// When linked, the path is a symbolic link to real.ini; the save must write through to its target.
void TestProfileFile::saveCreatesOrFollows() {
  QFETCH(bool, exists);
  QFETCH(bool, linked);
  QTemporaryDir dir;
  QString real = dir.filePath(QStringLiteral("real.ini"));
  QString path = linked ? dir.filePath(QStringLiteral("rovanta.ini")) : real;
  if (exists)
    QVERIFY(writeOld(real, "[ntrip]\nposx=1\n"));
  if (linked)
    QVERIFY(QFile::link(real, path));
  // When no file exists yet, loading gives an empty text and the write inserts the section.
  ProfileFile file = ProfileFile::load(path.toStdString());
  file.writeString("ntrip", "posx", "2");
  QCOMPARE(file.save(path.toStdString()), 0);
  QFile saved(real);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  QCOMPARE(saved.readAll(), QByteArray("[ntrip]\nposx=2\n"));
  // The path is still a link exactly when it was one, so the save did not replace the link with a
  // plain file.
  QCOMPARE(QFileInfo(path).isSymLink(), linked);
}

void TestProfileFile::failedSaveKeepsTheOldFile() {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("rovanta.ini"));
  QVERIFY(writeOld(path, "[ntrip]\nposx=1\n"));
  ProfileFile file = ProfileFile::load(path.toStdString());
  file.writeString("ntrip", "posx", "2");
  // A save into a missing folder returns ENOENT.
  QCOMPARE(file.save(dir.filePath(QStringLiteral("no-such-folder/rovanta.ini")).toStdString()), ENOENT);
  // Something in the way where the new text is written first (a folder, as even root cannot
  // write over one): the save fails and says why.
  QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("rovanta.ini.new")));
  // The save writes the new text beside the target under a ".new" name before replacing it, as the
  // folder in the way shows, and returns EISDIR; the old file stays as it was.
  QCOMPARE(file.save(path.toStdString()), EISDIR);
  QFile kept(path);
  QVERIFY(kept.open(QIODevice::ReadOnly));
  QCOMPARE(kept.readAll(), QByteArray("[ntrip]\nposx=1\n"));
}

void TestProfileFile::missingFileReadsAsEmpty() {
  QTemporaryDir dir;
  ProfileFile file = ProfileFile::load(dir.filePath(QStringLiteral("none.ini")).toStdString());
  // A missing file gives an empty text and no failure.
  QCOMPARE(file.text(), std::string());
  QCOMPARE(file.readString("ntrip", "path", "fallback"), std::string("fallback"));
  file.writeString("ntrip", "path", "p");
  // A file created here gets this system's line ends.
  QCOMPARE(file.text(), std::string("[ntrip]\npath=p\n"));
}

void TestProfileFile::unreadableFileSaysWhy_data() {
  QTest::addColumn<QString>("kind");
  // Only the POSIX build compares the text; elsewhere it only has to be non-empty.
  QTest::addColumn<QString>("reason"); // what the reason says (POSIX)
  QTest::newRow("a folder") << "folder"
                            << "Is a directory";
#ifdef Q_OS_UNIX
  // A FIFO that nobody writes would hold a plain open or read up for ever.
  QTest::newRow("a FIFO") << "fifo"
                          << "it is a FIFO, not a plain file";
#endif
}

void TestProfileFile::unreadableFileSaysWhy() {
  QFETCH(QString, kind);
  QFETCH(QString, reason);
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("rovanta.ini"));
  if (kind == QLatin1String("folder")) {
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("rovanta.ini")));
  } else {
#ifdef Q_OS_UNIX
    QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
#endif
  }
  // A value load must overwrite, to prove it sets problem on failure.
  std::string problem = "<untouched>";
  // The load puts an explanation into problem whenever the file exists but cannot be read.
  ProfileFile file = ProfileFile::load(path.toStdString(), &problem);
  QCOMPARE(file.text(), std::string());
  QVERIFY(!problem.empty() && problem != "<untouched>");
#ifdef Q_OS_UNIX
  QCOMPARE(QString::fromStdString(problem), reason);
#endif
  // A missing file is no problem: a first run.
  ProfileFile::load(dir.filePath(QStringLiteral("none.ini")).toStdString(), &problem);
  // problem held a reason from the load above; a missing file clears it to empty, not just leaves
  // it alone.
  QCOMPARE(problem, std::string());
}

void TestProfileFile::unreadableToItsUser() {
#ifndef Q_OS_UNIX
  QSKIP("Permissions that shut the user out are tested on POSIX.");
#else
  QTemporaryDir dir;
  // The folder can be passed through by anyone but not listed, so "nobody" reaches the file by
  // name and only the file's own mode refuses the read.
  QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ExeGroup | QFileDevice::ExeOther));
  QString path = dir.filePath(QStringLiteral("rovanta.ini"));
  QVERIFY(writeOld(path, "[ntrip]\nposx=1\n"));
  // As after one run under sudo: the file belongs to root, mode 600.
  QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  // The check comes after the files are made, so both are removed with the folder either way.
  if (::geteuid() != 0)
    QSKIP("Needs root, to hand the file to another user than the one who reads it.");
  auto [outcome, error] = readAsNobody(path.toStdString());
  if (outcome < 0)
    QSKIP("No user \"nobody\" to read the file as.");
  // The read as "nobody" fails with EACCES rather than reporting a missing or empty file.
  QCOMPARE(outcome, int(platform::FileRead::Outcome::Failed));
  QCOMPARE(error, EACCES);
  // readProblem gives the system's text for EACCES.
  QCOMPARE(platform::readProblem({platform::FileRead::Outcome::Failed, {}, EACCES, ""}),
           std::string("Permission denied"));
#endif
}

// The file is read-only for everyone while its folder stays writable.
void TestProfileFile::readOnlyFileIsNotReplaced() {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("rovanta.ini"));
  QVERIFY(writeOld(path, "[ntrip]\nposx=1\n"));
  // Read-only, though the folder may be written: a rename would replace it all the same.
  QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
  ProfileFile file = ProfileFile::load(path.toStdString());
  file.writeString("ntrip", "posx", "2");
#ifdef Q_OS_WIN
  QCOMPARE(file.save(path.toStdString()), 5); // ERROR_ACCESS_DENIED
#else
  // save checks the file's own write permission and returns EACCES, so the file is neither
  // replaced nor left with a temporary beside it.
  QCOMPARE(file.save(path.toStdString()), EACCES);
#endif
  QFile kept(path);
  QVERIFY(kept.open(QIODevice::ReadOnly));
  QCOMPARE(kept.readAll(), QByteArray("[ntrip]\nposx=1\n"));
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("rovanta.ini")});
  // Gives write back so the read-only file cannot get in the way when the temporary folder is
  // removed.
  QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

// A QCoreApplication is enough for the file tests, so no GUI is started.
QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profile_file.moc"
