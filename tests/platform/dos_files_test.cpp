// Handles, file dates, entries (delete, rename, directories, attributes) and DOS error codes.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstdlib>
#include <ctime>

#include "dos_fixture.h"

namespace {

using Files = DosDrive;

// The path goes through the shell in single quotes, so it must not contain one. touch reads the
// time as local time. The ASSERT leaves only this helper; the calling test goes on.
void touchDate(const std::string& path, const char* when) {
  ASSERT_EQ(std::system(("touch -d '" + std::string(when) + "' '" + path + "'").c_str()), 0) << when;
}

TEST_F(Files, ReadWriteSeekThroughHandles) {
  uint16_t h, n;
  ASSERT_EQ(dosCreate("data.bin", 0, &h), dosOk);
  // DOS keeps handles 0 to 4 for the standard devices.
  EXPECT_GE(h, 5);
  ASSERT_EQ(dosWrite(h, "0123456789", 10, &n), dosOk);
  EXPECT_EQ(n, 10);
  uint64_t pos = 0;
  // The third argument is the origin: 0 the start, 1 the position, 2 the end. From the end at 10,
  // going back 4 gives 6, and the read then returns the last four characters.
  ASSERT_EQ(dosSeek(h, 0, 2, &pos), dosOk);
  EXPECT_EQ(pos, 10u);
  ASSERT_EQ(dosSeek(h, -4, 1, &pos), dosOk);
  EXPECT_EQ(pos, 6u);
  char buf[16] = {};
  ASSERT_EQ(dosRead(h, buf, sizeof buf, &n), dosOk);
  EXPECT_EQ(std::string(buf, n), "6789");
  // Past 4 GiB: offsets are 64-bit.
  ASSERT_EQ(dosSeek(h, 5LL << 30, 0, &pos), dosOk);
  ASSERT_EQ(dosWrite(h, "end", 3, &n), dosOk);
  ASSERT_EQ(dosSeek(h, 0, 2, &pos), dosOk);
  // The bytes skipped by the seek count towards the length, so the end is three past 5 GiB.
  EXPECT_EQ(pos, uint64_t(5LL << 30) + 3);
  // A write of nothing sets the length to the position.
  ASSERT_EQ(dosSeek(h, 4, 0, &pos), dosOk);
  ASSERT_EQ(dosWrite(h, "", 0, &n), dosOk);
  ASSERT_EQ(dosClose(h), dosOk);
  struct stat st;
  ASSERT_EQ(stat(host("data.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 4);

  ASSERT_EQ(dosOpen("DATA.BIN", 0, &h), dosOk);
  EXPECT_EQ(dosWrite(h, "x", 1, &n), dosErrAccessDenied);  // opened for reading
  ASSERT_EQ(dosRead(h, buf, 100, &n), dosOk);
  EXPECT_EQ(std::string(buf, n), "0123");
  // The end of the file is a successful read of no bytes, not an error.
  ASSERT_EQ(dosRead(h, buf, 100, &n), dosOk);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(dosClose(h), dosOk);
  EXPECT_EQ(dosClose(h), dosErrInvalidHandle);
  EXPECT_EQ(dosRead(h, buf, 1, &n), dosErrInvalidHandle);
}

TEST_F(Files, FileDatesPackAsDosPacksThem) {
  file("dated.txt");
  struct Case {
    const char* touch;
    uint16_t date, time;
  };
  // Seconds are stored in steps of two, so 31 comes back as 30. 0x0021 is year 0, month 1, day 1,
  // the earliest date the format holds, and the 1975 file is raised to it.
  const Case cases[] = {
      {"2023-07-04 13:45:31", dosPackDate(2023, 7, 4), dosPackTime(13, 45, 30)},
      {"1980-01-01 00:00:00", 0x0021, 0x0000},
      {"1999-12-31 23:59:58", dosPackDate(1999, 12, 31), dosPackTime(23, 59, 58)},
      {"2038-01-19 03:14:08", dosPackDate(2038, 1, 19), dosPackTime(3, 14, 8)},
      {"1975-06-15 12:00:00", 0x0021, 0x0000},  // before 1980: 1 January 1980 0:00
  };
  for (const Case& c : cases) {
    touchDate(host("dated.txt"), c.touch);
    uint16_t h, time, date;
    ASSERT_EQ(dosOpen("DATED.TXT", 0, &h), dosOk);
    ASSERT_EQ(dosGetFileTime(h, &time, &date), dosOk);
    EXPECT_EQ(date, c.date) << c.touch;
    EXPECT_EQ(time, c.time) << c.touch;
    ASSERT_EQ(dosClose(h), dosOk);
  }
  // The year counts from 1980, so 2023 is 43, above four bits of month and five of day. In the
  // time, 31 seconds are halved to 15.
  EXPECT_EQ(dosPackDate(2023, 7, 4), (43 << 9) | (7 << 5) | 4);
  EXPECT_EQ(dosPackTime(13, 45, 31), (13 << 11) | (45 << 5) | 15);
}

TEST_F(Files, SettingTheDateThroughTheHandle) {
  file("copy.txt");
  uint16_t h;
  ASSERT_EQ(dosOpen("COPY.TXT", 2, &h), dosOk);
  // The time comes before the date, the order of dosGetFileTime as well. Fourteen seconds is even
  // and so survives the packing.
  ASSERT_EQ(dosSetFileTime(h, dosPackTime(8, 30, 14), dosPackDate(2001, 9, 8)), dosOk);
  ASSERT_EQ(dosClose(h), dosOk);
  struct stat st;
  ASSERT_EQ(stat(host("copy.txt").c_str(), &st), 0);
  struct tm lt;
  // DOS dates carry no time zone and are taken as local time, so the comparison must not use UTC.
  localtime_r(&st.st_mtime, &lt);
  EXPECT_EQ(lt.tm_year + 1900, 2001);
  EXPECT_EQ(lt.tm_mon + 1, 9);
  EXPECT_EQ(lt.tm_mday, 8);
  EXPECT_EQ(lt.tm_hour, 8);
  EXPECT_EQ(lt.tm_min, 30);
  EXPECT_EQ(lt.tm_sec, 14);
  harnessSetFileTime(host("copy.txt"), 2010, 5, 6, 7, 8, 10);
  uint16_t time, date;
  ASSERT_EQ(dosOpen("COPY.TXT", 0, &h), dosOk);
  ASSERT_EQ(dosGetFileTime(h, &time, &date), dosOk);
  EXPECT_EQ(date, dosPackDate(2010, 5, 6));
  EXPECT_EQ(time, dosPackTime(7, 8, 10));
  ASSERT_EQ(dosClose(h), dosOk);
}

TEST_F(Files, InjectedWriteFaults) {
  uint16_t h, n;
  ASSERT_EQ(dosCreate("full.txt", 0, &h), dosOk);
  // Six bytes are allowed in total, not per write: the first write takes four, the next gets two
  // of its six, and the one after gets none.
  harnessFailWritesAfter(6);
  ASSERT_EQ(dosWrite(h, "abcd", 4, &n), dosOk);
  EXPECT_EQ(n, 4);
  ASSERT_EQ(dosWrite(h, "efghij", 6, &n), dosOk);  // a full disk: short count, no error
  EXPECT_EQ(n, 2);
  ASSERT_EQ(dosWrite(h, "k", 1, &n), dosOk);
  EXPECT_EQ(n, 0);
  // With false as the second argument the exhausted allowance gives an error code instead of a
  // short count.
  harnessFailWritesAfter(0, false);
  EXPECT_EQ(dosWrite(h, "k", 1, &n), dosErrWriteFault);
  EXPECT_EQ(n, 0);
  // A negative allowance ends the injection, and the same handle writes again.
  harnessFailWritesAfter(-1);
  ASSERT_EQ(dosWrite(h, "!", 1, &n), dosOk);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(dosClose(h), dosOk);
  struct stat st;
  ASSERT_EQ(stat(host("full.txt").c_str(), &st), 0);
  // Four, two and one bytes arrived; the refused writes added nothing.
  EXPECT_EQ(st.st_size, 7);
}

TEST_F(Files, DeleteRenameAndDirectories) {
  file("Old Name.txt");
  dir("Folder");
  file("Folder/inside.txt");
  // The old name is found by its 8.3 alias, while the new one is stored as typed, in small
  // letters.
  ASSERT_EQ(dosRename("OLDNAM~1.TXT", "new.txt"), dosOk);
  EXPECT_TRUE(exists("new.txt"));
  EXPECT_FALSE(exists("Old Name.txt"));
  ASSERT_EQ(dosRename("new.txt", "FOLDER\\moved.txt"), dosOk);  // a path on the same drive
  EXPECT_TRUE(exists("Folder/moved.txt"));
  ASSERT_EQ(dosRename("FOLDER", "Renamed Folder"), dosOk);
  EXPECT_TRUE(exists("Renamed Folder/inside.txt"));
  // The target already names the source itself. That must not be refused as an existing file, as
  // it is for two different files in ErrorsComeBackAsDosCodes.
  ASSERT_EQ(dosRename("\\RENAME~1\\inside.txt", "\\RENAME~1\\INSIDE.TXT"), dosOk);  // case only
  EXPECT_TRUE(exists("Renamed Folder/INSIDE.TXT"));
  EXPECT_FALSE(exists("Renamed Folder/inside.txt"));
  ASSERT_EQ(dosMakeDir("\\RENAME~1\\Sub"), dosOk);
  EXPECT_TRUE(exists("Renamed Folder/Sub"));
  ASSERT_EQ(dosRemoveDir("\\RENAME~1\\SUB"), dosOk);
  EXPECT_FALSE(exists("Renamed Folder/Sub"));
  ASSERT_EQ(dosDelete("RENAME~1\\MOVED.TXT"), dosOk);
  EXPECT_FALSE(exists("Renamed Folder/moved.txt"));
}

TEST_F(Files, AttributesMapToWritePermission) {
  file("doc.txt");
  ASSERT_EQ(dosSetAttributes("DOC.TXT", dosAttrReadOnly), dosOk);
  struct stat st;
  ASSERT_EQ(stat(host("doc.txt").c_str(), &st), 0);
  // Read-only clears the write bit of owner, group and others alike.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  uint16_t attr, h;
  ASSERT_EQ(dosGetAttributes("doc.txt", &attr), dosOk);
  EXPECT_EQ(attr, dosAttrReadOnly);
  EXPECT_EQ(dosDelete("DOC.TXT"), dosErrAccessDenied);
  // Creating over an existing file would empty it, so the read-only attribute blocks that as well
  // as deletion.
  EXPECT_EQ(dosCreate("DOC.TXT", 0, &h), dosErrAccessDenied);
  ASSERT_EQ(dosSetAttributes("DOC.TXT", 0), dosOk);
  ASSERT_EQ(stat(host("doc.txt").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  ASSERT_EQ(dosGetAttributes("doc.txt", &attr), dosOk);
  EXPECT_EQ(attr, 0);
  EXPECT_EQ(dosDelete("DOC.TXT"), dosOk);
  // A file created read-only still gives a handle that writes.
  uint16_t n;
  // The attribute applies to later opens; the handle from the creation itself keeps its right to
  // write.
  ASSERT_EQ(dosCreate("ro.txt", dosAttrReadOnly, &h), dosOk);
  ASSERT_EQ(dosWrite(h, "ok", 2, &n), dosOk);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(dosClose(h), dosOk);
  ASSERT_EQ(dosGetAttributes("RO.TXT", &attr), dosOk);
  EXPECT_EQ(attr, dosAttrReadOnly);
}

// qmcl's open: a pipe or a character device is read once from its start; the look-ahead takes
// nothing from a pipe (the bytes stay for the read). A terminal, a socket and a directory are
// refused; a pipe still is for dosOpen.
TEST_F(Files, AStreamOpensAPipeOrADeviceAndReadsItOnce) {
  // A host path is accepted only below a mapped root, so /dev needs a drive for the pipe, the null
  // device and the terminal.
  harnessMapDrive('D', "/dev");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Three bytes fit in the pipe's buffer, so the write does not block although nobody is reading
  // yet. The write end is closed next, which lets the second read below report the end instead of
  // waiting.
  ASSERT_EQ(::write(fds[1], "abc", 3), 3);
  ::close(fds[1]);
  const std::string piped = "/dev/fd/" + std::to_string(fds[0]);
  uint16_t h = 0;
  EXPECT_EQ(dosOpen(piped.c_str(), 0, &h), dosErrAccessDenied);
  ASSERT_EQ(dosOpenStream(piped.c_str(), &h), dosOk);
  char buf[16];
  // Zero means nothing was looked at; the read that follows still gets all three bytes.
  EXPECT_EQ(dosReadAhead(h, buf, sizeof buf), 0);
  uint16_t got = 0;
  ASSERT_EQ(dosRead(h, buf, sizeof buf, &got), dosOk);
  EXPECT_EQ(std::string(buf, got), "abc");
  ASSERT_EQ(dosRead(h, buf, sizeof buf, &got), dosOk);
  EXPECT_EQ(got, 0);
  dosClose(h);
  ::close(fds[0]);
  ASSERT_EQ(dosOpenStream("/dev/null", &h), dosOk);
  ASSERT_EQ(dosRead(h, buf, sizeof buf, &got), dosOk);
  EXPECT_EQ(got, 0);
  dosClose(h);

  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // ptsname returns a static buffer, so the name is copied.
  const std::string terminal = ::ptsname(master);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = host("sock");
  // sun_path is a short fixed array and strcpy does not check, so a long temporary path has to
  // stop the test here.
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sockPath.c_str());
  // Binding is what creates the socket's entry in the directory.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  dir("sub");
  struct Case {
    const char* what;
    std::string path;
    uint16_t code;
  } cases[] = {
      {"a terminal", terminal, dosErrAccessDenied},
      {"a socket", sockPath, dosErrAccessDenied},
      {"a directory", host("sub"), dosErrAccessDenied},
      {"a missing name", host("none.txt"), dosErrFileNotFound},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that the check below shows a refused open leaves the handle
    // untouched.
    h = 0;
    EXPECT_EQ(dosOpenStream(c.path.c_str(), &h), c.code) << c.what;
    EXPECT_EQ(h, 0) << c.what;
  }
  ::close(sock);
  ::close(master);
}

TEST_F(Files, ErrorsComeBackAsDosCodes) {
  file("a.txt");
  file("b.txt");
  dir("full");
  file("full/x");
  dir("empty");
  // A plain open of a FIFO for reading waits for a writer, so the PIPE case would hang if it were
  // opened without a check of its type.
  ASSERT_EQ(mkfifo(host("pipe").c_str(), 0644), 0);
  uint16_t h = 0;
  char cwd[dosMaxDir + 1];
  EXPECT_EQ(dosOpen("missing.txt", 0, &h), dosErrFileNotFound);
  EXPECT_EQ(dosOpen("\\NODIR\\a.txt", 0, &h), dosErrPathNotFound);
  // A file used as a directory counts as a missing path, not as a missing file.
  EXPECT_EQ(dosOpen("A.TXT\\B.TXT", 0, &h), dosErrPathNotFound);
  EXPECT_EQ(dosOpen("FULL", 0, &h), dosErrAccessDenied);
  EXPECT_EQ(dosOpen("PIPE", 0, &h), dosErrAccessDenied);  // and never blocks on it
  EXPECT_EQ(dosCreate("\\NODIR\\new.txt", 0, &h), dosErrPathNotFound);
  EXPECT_EQ(dosCreate("bad*name", 0, &h), dosErrPathNotFound);
  EXPECT_EQ(dosChangeDir("\\NODIR"), dosErrPathNotFound);
  EXPECT_EQ(dosChangeDir("A.TXT"), dosErrPathNotFound);
  EXPECT_EQ(dosDelete("missing.txt"), dosErrFileNotFound);
  EXPECT_EQ(dosDelete("FULL"), dosErrAccessDenied);
  EXPECT_EQ(dosRemoveDir("FULL"), dosErrAccessDenied);
  EXPECT_EQ(dosRemoveDir("NOSUCH"), dosErrPathNotFound);
  EXPECT_EQ(dosRemoveDir("\\"), dosErrAccessDenied);
  EXPECT_EQ(dosMakeDir("EMPTY"), dosErrAccessDenied);
  EXPECT_EQ(dosMakeDir(""), dosErrPathNotFound);
  EXPECT_EQ(dosMakeDir("\\NODIR\\X"), dosErrPathNotFound);
  EXPECT_EQ(dosRename("A.TXT", "b.txt"), dosErrAccessDenied);  // keeps both files
  EXPECT_TRUE(exists("a.txt"));
  EXPECT_EQ(dosRename("missing.txt", "c.txt"), dosErrFileNotFound);
  // Drive Q: is not mapped, but for a rename the differing drive is what gets reported.
  EXPECT_EQ(dosRename("A.TXT", "Q:\\A.TXT"), dosErrNotSameDevice);
  // Drives count from 1 here, so 4 is D: and the 26 below is Z:, neither of them mapped.
  EXPECT_EQ(dosGetCurrentDir(4, cwd), dosErrInvalidDrive);
  uint64_t space;
  EXPECT_EQ(dosFreeSpace(26, &space), dosErrInvalidDrive);
  EXPECT_EQ(dosOpen("E:A.TXT", 0, &h), dosErrInvalidDrive);
  // A drive's current directory can be neither removed nor renamed. After the change back to the
  // root the same removal succeeds.
  ASSERT_EQ(dosChangeDir("EMPTY"), dosOk);
  EXPECT_EQ(dosRemoveDir("\\EMPTY"), dosErrCurrentDirectory);
  EXPECT_EQ(dosRename("\\EMPTY", "\\OTHER"), dosErrAccessDenied);
  ASSERT_EQ(dosChangeDir("\\"), dosOk);
  EXPECT_EQ(dosRemoveDir("EMPTY"), dosOk);
  // Handles run out.
  std::vector<uint16_t> open;
  uint16_t rc;
  while ((rc = dosOpen("A.TXT", 0, &h)) == dosOk) open.push_back(h);
  EXPECT_EQ(rc, dosErrTooManyOpen);
  EXPECT_GE(open.size(), 15u);
  // Every handle is given back, so the exhaustion does not carry over into the next test.
  for (uint16_t x : open) EXPECT_EQ(dosClose(x), dosOk);
}

TEST_F(Files, SameFileByDeviceAndInode) {
  dir("Docs");
  file("Docs/Report.txt");
  // A relative link target is resolved from the link's own directory, so it names Docs in the
  // root.
  ASSERT_EQ(symlink("Docs/Report.txt", host("shortcut").c_str()), 0);
  file("other.txt");
  EXPECT_TRUE(dosSameFile("\\DOCS\\REPORT.TXT", "docs\\..\\Docs\\report.txt"));
  EXPECT_TRUE(dosSameFile("C:\\DOCS\\REPORT.TXT", "SHORTCUT"));
  EXPECT_TRUE(dosSameFile("\\DOCS", "C:DOCS\\."));
  EXPECT_FALSE(dosSameFile("\\DOCS\\REPORT.TXT", "OTHER.TXT"));
  // A name that does not exist gives false, not an error.
  EXPECT_FALSE(dosSameFile("\\DOCS\\REPORT.TXT", "MISSING.TXT"));
  uint16_t h;
  ASSERT_EQ(dosOpen("SHORTCUT", 0, &h), dosOk);
  // The handle was opened through the link, yet it matches the target's own path, because the file
  // behind the handle is compared and not its name.
  EXPECT_TRUE(dosHandleIsFile(h, "\\Docs\\Report.txt"));
  EXPECT_FALSE(dosHandleIsFile(h, "OTHER.TXT"));
  ASSERT_EQ(dosClose(h), dosOk);
}

TEST_F(Files, FreeSpaceAndEnvironment) {
  uint64_t space = 0;
  ASSERT_EQ(dosFreeSpace(0, &space), dosOk);
  EXPECT_GT(space, 0u);
  // The file need not exist; only the place where it would go matters.
  ASSERT_EQ(dosFreeSpaceAt("C:\\new.txt", &space), dosOk);
  EXPECT_GT(space, 0u);

  // Set before the block is requested, so that the variable is in it.
  setenv("QM_ENV_PROBE", "C:\\TOOLS", 1);
  size_t length = 0;
  const uint8_t* block = dosEnvironmentBlock(&length);
  ASSERT_GE(length, 2u);
  EXPECT_EQ(block[length - 1], 0);
  EXPECT_EQ(block[length - 2], 0);  // the last string's NUL, then the empty string
  std::string all(reinterpret_cast<const char*>(block), length);
  // The 22 is 21 characters and the terminating zero. Without an explicit length the string would
  // end before the zero, and a longer value with the same beginning would match too.
  EXPECT_NE(all.find(std::string("QM_ENV_PROBE=C:\\TOOLS\0", 22)), std::string::npos);
  unsetenv("QM_ENV_PROBE");
}

}  // namespace
