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
    hadDrives = d != nullptr;
    if (d) savedDrives = d;
  }
  void TearDown() override {
    ASSERT_EQ(chdir(savedCwd.c_str()), 0);
    if (hadDrives) setenv("QUILDRIVES", savedDrives.c_str(), 1);
    else unsetenv("QUILDRIVES");
    DosDrive::TearDown();
  }
  void start(const char* drives, const std::string& hostCwd) {
    if (drives) setenv("QUILDRIVES", drives, 1);
    else unsetenv("QUILDRIVES");
    ASSERT_EQ(chdir(hostCwd.c_str()), 0);
    dosMapDrivesFromEnvironment();
  }
  std::string currentDir(uint8_t drive = 0) {
    char out[65];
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
  std::string spec = " c=" + host("c") + " ; d=" + host("d") + "/ ;bogus;Z=";
  start(spec.c_str(), host("c"));
  EXPECT_EQ(dosGetDrive(), 2);
  EXPECT_EQ(dosSelectDrive(0), 4);
  ASSERT_EQ(dosChangeDir("D:\\TWO"), dosOk);  // another drive's directory, drive unchanged
  EXPECT_EQ(dosGetDrive(), 2);
  ASSERT_EQ(dosChangeDir("ONE"), dosOk);
  EXPECT_EQ(currentDir(), "ONE");
  EXPECT_EQ(currentDir(4), "TWO");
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
  EXPECT_EQ(dosGetDrive(), 3);
  EXPECT_EQ(currentDir(), "");
}

TEST_F(DosDrive, CurrentDirectoryNeverPassesSixtyFourCharacters) {
  // Twelve levels of eight characters: the DOS form grows by nine characters a level.
  std::string rel;
  std::string dos;
  for (int i = 0; i < 8; ++i) {
    rel += (rel.empty() ? "" : "/") + std::string("LEVEL00") + char('0' + i);
    dir(rel);
  }
  EXPECT_EQ(dosChangeDir("\\LEVEL000\\LEVEL001\\LEVEL002\\LEVEL003\\LEVEL004\\LEVEL005\\LEVEL006"), dosOk);
  char out[65];
  ASSERT_EQ(dosGetCurrentDir(0, out), dosOk);
  EXPECT_EQ(std::strlen(out), 62u);
  EXPECT_EQ(dosChangeDir("LEVEL007"), dosErrPathNotFound);  // 71 characters
  ASSERT_EQ(dosGetCurrentDir(0, out), dosOk);
  EXPECT_EQ(std::strlen(out), 62u);
  EXPECT_EQ(dosChangeDir("\\.."), dosOk);
  ASSERT_EQ(dosGetCurrentDir(0, out), dosOk);
  EXPECT_STREQ(out, "");
}

TEST_F(DosDrive, HostPathsWrittenAsDosPaths) {
  dir("cfg");
  dir("other");
  harnessMapDrive('D', host("cfg"));
  char out[80];
  ASSERT_EQ(dosFromHostPath((host("cfg") + "/.config/quill mark").c_str(), out, sizeof out), dosOk);
  EXPECT_STREQ(out, "D:\\.config\\quill mark");
  ASSERT_EQ(dosFromHostPath((host("other") + "/../cfg").c_str(), out, sizeof out), dosOk);
  EXPECT_STREQ(out, "D:\\");
  ASSERT_EQ(dosFromHostPath((host("other") + "/x").c_str(), out, sizeof out), dosOk);
  EXPECT_STREQ(out, "C:\\other\\x");
  EXPECT_EQ(dosFromHostPath("/", out, sizeof out), dosErrPathNotFound);
  EXPECT_EQ(dosFromHostPath("relative", out, sizeof out), dosErrPathNotFound);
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
  char out[65];
  ASSERT_EQ(dosGetCurrentDir(0, out), dosOk);
  EXPECT_STREQ(out, "SUB");
  EXPECT_THROW(harnessSelectStart('C', "\\NOPE"), std::runtime_error);
  EXPECT_THROW(harnessSelectStart('Q', "\\"), std::runtime_error);
  harnessResetDrives();
  EXPECT_EQ(dosSelectDrive(2), 0);  // nothing mapped after a reset
  EXPECT_EQ(dosGetCurrentDir(0, out), dosErrInvalidDrive);
}

}  // namespace
