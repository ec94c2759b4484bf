// Drives from QUILDRIVES, the start drive and directory, each drive's own current directory.
#include <climits>
#include <cstdlib>

#include "dos_fixture.h"

namespace {

// Runs with the process in `dir` and QUILDRIVES set, then puts both back.
class FromEnvironment : public DosDrive {
 protected:
  void SetUp() override {
    DosDrive::SetUp();
    char buf[PATH_MAX];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    savedCwd = buf;
    const char* d = std::getenv("QUILDRIVES");
    // Keeps an unset variable apart from one set to an empty string, so TearDown can put back
    // exactly what was there.
    hadDrives = d != nullptr;
    if (d) savedDrives = d;
  }
  void TearDown() override {
    // The working directory and the environment belong to the whole process, and later tests would
    // inherit them.
    ASSERT_EQ(chdir(savedCwd.c_str()), 0);
    if (hadDrives) setenv("QUILDRIVES", savedDrives.c_str(), 1);
    else unsetenv("QUILDRIVES");
    DosDrive::TearDown();
  }
  // A null spec removes the variable, which selects the default mapping. The mapping comes last
  // because it reads both the variable and the working directory, from which it takes the start
  // drive and directory.
  void start(const char* drives, const std::string& hostCwd) {
    if (drives) setenv("QUILDRIVES", drives, 1);
    else unsetenv("QUILDRIVES");
    ASSERT_EQ(chdir(hostCwd.c_str()), 0);
    dosMapDrivesFromEnvironment();
  }
  // Drives count from 1 here and 0 means the current one, while dosGetDrive() and dosSelectDrive()
  // count from 0: C: is 3 in the first and 2 in the others. The result has no leading backslash,
  // so the root is an empty string.
  std::string currentDir(uint8_t drive = 0) {
    char out[dosMaxDir + 1];
    EXPECT_EQ(dosGetCurrentDir(drive, out), dosOk);
    return out;
  }
  std::string savedCwd, savedDrives;
  bool hadDrives = false;
};

TEST_F(FromEnvironment, StartsOnTheDriveWithTheLongestRoot) {
  dir("c");
  dir("c/data");
  dir("c/data/Work Files");
  dir("e");
  std::string spec = "C=" + host("c") + ";E=" + host("c/data");
  // Both roots hold this directory. E: wins with the longer one, and only the rest of the path,
  // under its 8.3 alias, becomes the current directory.
  start(spec.c_str(), host("c/data/Work Files"));
  EXPECT_EQ(dosGetDrive(), 4);  // E:
  EXPECT_EQ(currentDir(), "WORKFI~1");
  EXPECT_EQ(currentDir(3), "");  // C: at its root
  EXPECT_EQ(dosSelectDrive(2), 5);  // five drives: A: to E:, only C: and E: mapped
  EXPECT_EQ(dosGetDrive(), 2);
  EXPECT_EQ(dosSelectDrive(3), 5);  // D: is not mapped: C: stays
  EXPECT_EQ(dosGetDrive(), 2);
  EXPECT_EQ(dosSelectDrive(0), 5);
  EXPECT_EQ(dosGetDrive(), 2);
}

TEST_F(FromEnvironment, EachDriveKeepsItsCurrentDirectory) {
  dir("c");
  dir("c/one");
  dir("d");
  dir("d/two");
  // Blanks around entries, small letters and a trailing slash are accepted. The entry without an
  // equals sign and the one without a path are skipped: dosSelectDrive below returns 4, for D:,
  // and not 26 for Z:.
  std::string spec = " c=" + host("c") + " ; d=" + host("d") + "/ ;bogus;Z=";
  start(spec.c_str(), host("c"));
  EXPECT_EQ(dosGetDrive(), 2);
  EXPECT_EQ(dosSelectDrive(0), 4);
  ASSERT_EQ(dosChangeDir("D:\\TWO"), dosOk);  // another drive's directory, drive unchanged
  EXPECT_EQ(dosGetDrive(), 2);
  ASSERT_EQ(dosChangeDir("ONE"), dosOk);
  EXPECT_EQ(currentDir(), "ONE");
  EXPECT_EQ(currentDir(4), "TWO");
  // A drive letter without a backslash starts from that drive's own directory, here TWO, although
  // C: is current.
  EXPECT_EQ(harnessHostPath("D:x.txt"), host("d/two/x.txt"));
  EXPECT_EQ(harnessHostPath("D:..\\..\\x.txt"), host("d/x.txt"));  // stays at the root
  dosSelectDrive(3);
  EXPECT_EQ(currentDir(), "TWO");
  EXPECT_EQ(currentDir(3), "ONE");
}

TEST_F(FromEnvironment, DefaultIsTheWholeFileSystemAsC) {
  dir("Start Here");
  start(nullptr, host("Start Here"));
  EXPECT_EQ(dosGetDrive(), 2);
  EXPECT_EQ(dosSelectDrive(2), 3);
  EXPECT_EQ(harnessHostPath("\\"), "/");
  EXPECT_EQ(harnessHostPath("."), host("Start Here"));
  // Outside every mapped root: C: at its root.
  dir("elsewhere");
  std::string spec = "D=" + host("elsewhere");
  start(spec.c_str(), "/");
  // 3 is D:, the one drive mapped here. The process stands outside its root, so it starts at that
  // root.
  EXPECT_EQ(dosGetDrive(), 3);
  EXPECT_EQ(currentDir(), "");
}

TEST_F(DosDrive, DirectoriesOfAnyDepthAreEnteredAndLeft) {
  // Forty levels of eight characters: 359 characters of DOS path, far past DOS's 64.
  std::string rel, dos;
  for (int i = 0; i < 40; ++i) {
    // Always eight characters, LEVEL000 to LEVEL039, so no alias is needed. Forty of them and 39
    // separators make the 359.
    const std::string level = "LEVEL0" + std::string(1, char('0' + i / 10)) + char('0' + i % 10);
    rel += (rel.empty() ? "" : "/") + level;
    dos += (dos.empty() ? "" : "\\") + level;
    dir(rel);
  }
  file(rel + "/deep.txt", "deep");
  // Cuts the last nine characters, a backslash and LEVEL039, to stop one level short.
  ASSERT_EQ(dosChangeDir(("\\" + dos.substr(0, dos.size() - 9)).c_str()), dosOk);
  ASSERT_EQ(dosChangeDir("LEVEL039"), dosOk);  // one more level, relative
  char out[dosMaxDir + 1];
  ASSERT_EQ(dosGetCurrentDir(0, out), dosOk);
  EXPECT_EQ(std::string(out), dos);
  uint16_t h;
  ASSERT_EQ(dosOpen("DEEP.TXT", 0, &h), dosOk);
  ASSERT_EQ(dosClose(h), dosOk);
  ASSERT_EQ(dosOpen(("C:\\" + dos + "\\DEEP.TXT").c_str(), 0, &h), dosOk);
  ASSERT_EQ(dosClose(h), dosOk);
  EXPECT_EQ(names(findAll("*.*", 0)), std::vector<std::string>{"DEEP.TXT"});
  ASSERT_EQ(dosChangeDir(".."), dosOk);
  ASSERT_EQ(dosGetCurrentDir(0, out), dosOk);
  EXPECT_EQ(std::string(out), dos.substr(0, dos.size() - 9));
  // Going up from the root succeeds and stays there.
  EXPECT_EQ(dosChangeDir("\\.."), dosOk);
  ASSERT_EQ(dosGetCurrentDir(0, out), dosOk);
  EXPECT_STREQ(out, "");
}

TEST_F(FromEnvironment, StartsInTheWorkingDirectoryHoweverDeep) {
  // Twelve levels of long mixed-case names: 8.3 aliases, a DOS path of 107 characters.
  std::string rel;
  for (int i = 1; i <= 12; ++i) {
    rel += (rel.empty() ? "" : "/") + std::string("Level Number ") + char('A' + i);
    dir(rel);
  }
  const std::string spec = "C=" + root;
  start(spec.c_str(), host(rel));
  EXPECT_EQ(dosGetDrive(), 2);
  const std::string cwd = currentDir();
  // Each level is alone in its directory, so each alias ends in ~1: twelve times eight characters
  // and eleven backslashes make 107.
  EXPECT_EQ(cwd.size(), 12 * 8 + 11u) << cwd;  // LEVELN~1 twelve times
  EXPECT_EQ(harnessHostPath("."), host(rel));
}

TEST_F(DosDrive, TypedHostPathsGoThroughTheDriveWithTheLongestRoot) {
  dir("d");
  dir("d/e");
  dir("d/e/Work Files");
  file("top.txt", "c");
  file("d/mid.txt", "d");
  file("d/e/Work Files/low.txt", "e");
  // The roots are nested, E: inside D: inside C:, so a path under d/e lies within all three and
  // the longest root has to decide.
  harnessMapDrive('D', host("d"));
  harnessMapDrive('E', host("d/e"));
  harnessMapDrive('C', root);  // C: current, at its root
  struct Case {
    std::string typed;
    std::string hostPath;  // "" for a path that no drive holds
  } cases[] = {
      {host("top.txt"), host("top.txt")},
      {host("d/mid.txt"), host("d/mid.txt")},
      {host("d/e/Work Files/low.txt"), host("d/e/Work Files/low.txt")},
      {host("d/e/../mid.txt"), host("d/mid.txt")},
      {host("d//e/./Work Files/"), host("d/e/Work Files")},
      {"/", ""},
      {root + "-not-a-drive/x.txt", ""},
  };
  // The cases also cover dot-dot, doubled and trailing slashes. The last one begins with the text
  // of C:'s root but is a sibling of it, so a root must match whole path components.
  for (const Case& c : cases) EXPECT_EQ(harnessHostPath(c.typed.c_str()), c.hostPath) << c.typed;

  // Every service takes them; one that no drive holds is a missing directory.
  uint16_t h;
  ASSERT_EQ(dosCreate((host("d/e/Work Files") + "/new.txt").c_str(), 0, &h), dosOk);
  ASSERT_EQ(dosClose(h), dosOk);
  EXPECT_TRUE(exists("d/e/Work Files/new.txt"));
  ASSERT_EQ(dosChangeDir(host("d/e/Work Files").c_str()), dosOk);
  EXPECT_EQ(dosGetDrive(), 2) << "the drive stays; E:'s directory changes";
  char out[dosMaxDir + 1];
  ASSERT_EQ(dosGetCurrentDir(5, out), dosOk);
  EXPECT_STREQ(out, "WORKFI~1");
  // The directory e is left out because an attribute mask of 0 asks for plain files only.
  EXPECT_EQ(names(findAll((host("d") + "/*.*").c_str(), 0)), std::vector<std::string>{"MID.TXT"});
  EXPECT_EQ(dosCreate("/nowhere-mapped/x.txt", 0, &h), dosErrPathNotFound);
  EXPECT_EQ(dosOpen("/nowhere-mapped/x.txt", 0, &h), dosErrPathNotFound);
  EXPECT_EQ(dosChangeDir("/nowhere-mapped"), dosErrPathNotFound);
  EXPECT_EQ(findAll("/nowhere-mapped/*.*", 0).size(), 0u);
}

TEST_F(DosDrive, HostPathsWrittenAsDosPaths) {
  dir("cfg");
  dir("other");
  harnessMapDrive('D', host("cfg"));
  char out[80];
  // Nothing of this name exists below cfg: the path is translated as text, keeping its long names
  // and small letters.
  ASSERT_EQ(dosFromHostPath((host("cfg") + "/.config/quill mark").c_str(), out, sizeof out), dosOk);
  EXPECT_STREQ(out, "D:\\.config\\quill mark");
  // The dot-dot is resolved before a drive is chosen; otherwise this would come out under C:.
  ASSERT_EQ(dosFromHostPath((host("other") + "/../cfg").c_str(), out, sizeof out), dosOk);
  EXPECT_STREQ(out, "D:\\");
  ASSERT_EQ(dosFromHostPath((host("other") + "/x").c_str(), out, sizeof out), dosOk);
  EXPECT_STREQ(out, "C:\\other\\x");
  EXPECT_EQ(dosFromHostPath("/", out, sizeof out), dosErrPathNotFound);
  EXPECT_EQ(dosFromHostPath("relative", out, sizeof out), dosErrPathNotFound);
  // "D:\long" needs eight bytes with its terminating zero, so six are refused and not filled with
  // a shortened path.
  EXPECT_EQ(dosFromHostPath((host("cfg") + "/long").c_str(), out, 6), dosErrPathNotFound);
  // The DOS path leads back to the host path.
  file("cfg/quil58.dat");
  ASSERT_EQ(dosFromHostPath((host("cfg") + "/quil58.dat").c_str(), out, sizeof out), dosOk);
  uint16_t h;
  ASSERT_EQ(dosOpen(out, 0, &h), dosOk);
  EXPECT_TRUE(dosHandleIsFile(h, "D:\\QUIL58.DAT"));
  ASSERT_EQ(dosClose(h), dosOk);
}

TEST_F(DosDrive, HarnessSelectStart) {
  dir("Sub");
  harnessSelectStart('C', "\\SUB");
  char out[dosMaxDir + 1];
  ASSERT_EQ(dosGetCurrentDir(0, out), dosOk);
  EXPECT_STREQ(out, "SUB");
  // A bad start directory or an unmapped letter throws, so a test set up wrongly stops instead of
  // going on from another place.
  EXPECT_THROW(harnessSelectStart('C', "\\NOPE"), std::runtime_error);
  EXPECT_THROW(harnessSelectStart('Q', "\\"), std::runtime_error);
  harnessResetDrives();
  EXPECT_EQ(dosSelectDrive(2), 0);  // nothing mapped after a reset
  EXPECT_EQ(dosGetCurrentDir(0, out), dosErrInvalidDrive);
}

}  // namespace
