// The listing under a damaged file pattern and in a directory that another program removed.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "listing_fixture.h"

namespace {

// Rebuilds the screen with an unusable file pattern, or after the current directory was deleted on
// the host, and checks what is listed instead. Each test prepares the drive, clears listState so
// that no flag of an earlier read remains, calls rebuild and reads the result back: shown() takes
// the names from the screen cells, and currentDir() asks the DOS layer where the read ended up.
class DamagedListingTest : public ListingTest {
 protected:
  // Stops at the first blank cell or after 114 cells, six columns of 19 rows, so it sees one page
  // at most.
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (int n = 0; n < 114 && !entryName(n).empty(); ++n) out.push_back(entryName(n));
    return out;
  }
  // Drive 0 means the current drive. The path has no drive letter or leading backslash, so the
  // root gives an empty string.
  static std::string currentDir() {
    char dir[dosMaxDir + 1];
    EXPECT_EQ(dosGetCurrentDir(0, dir), dosOk);
    return dir;
  }
};

TEST_F(DamagedListingTest, AFileSpecThatIsEmptyHoldsNoPatternOrFailsListsEverything) {
  dir("SUB");
  file("A.TXT");
  file("B.DOC");
  const std::vector<std::string> everything = {"SUB", "A.TXT", "B.DOC"};
  struct Case {
    const char* spec;  // nullptr: 68 zero bytes
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {nullptr, everything},
      {"\\", everything},
      {"C:", everything},
      {"C:\\", everything},
      {"SUB\\", everything},
      {"NOPE\\*.*", everything},   // the read fails
      {"Q:*.*", everything},       // a drive that is not there
      {"*.TXT", {"A.TXT"}},        // a good pattern is used as it is
      {"C:\\*.DOC", {"B.DOC"}},
  };
  for (const Case& c : cases) {
    const std::string what = c.spec ? c.spec : "(empty)";
    std::memset(settings.fileSpec, 0, sizeof settings.fileSpec);
    if (c.spec) std::memcpy(settings.fileSpec, c.spec, std::strlen(c.spec));
    // Copied before the rebuild, so that comparing the 68 bytes shows whether falling back to
    // everything wrote into the setting.
    uint8_t stored[sizeof settings.fileSpec];
    std::memcpy(stored, settings.fileSpec, sizeof stored);
    listState = ListState{};
    rebuild();
    EXPECT_EQ(listState.readFailed, 0) << what;
    EXPECT_EQ(shown(), c.listed) << what;
    EXPECT_EQ(std::memcmp(stored, settings.fileSpec, sizeof stored), 0) << what << ": the stored bytes stay";
  }
}

TEST_F(DamagedListingTest, ARemovedCurrentDirectoryBecomesItsNearestExistingParent) {
  dir("A");
  dir("A/B");
  dir("A/B/C");
  file("A/IN_A.TXT");
  file("ROOT.TXT");
  struct Case {
    const char* removed;  // below the drive's root
    const char* nowIn;
    const char* firstFile;
  };
  const Case cases[] = {
      {"A/B/C", "A\\B", nullptr},
      {"A/B", "A", "IN_A.TXT"},
      {"A", "", "ROOT.TXT"},
  };
  for (const Case& c : cases) {
    // Puts back what the previous case deleted; each case removes a higher directory than the one
    // before.
    std::system(("mkdir -p '" + host("A/B/C") + "' && touch '" + host("A/IN_A.TXT") + "'").c_str());
    harnessSelectStart('C', "\\A\\B\\C");
    rebuild();
    ASSERT_EQ(listState.readFailed, 0);
    // Deleted on the host, so the DOS layer still has \A\B\C as its current directory when the
    // next rebuild reads.
    ASSERT_EQ(std::system(("rm -rf '" + host(c.removed) + "'").c_str()), 0);
    listState = ListState{};
    rebuild();  // Ctrl-R
    EXPECT_EQ(listState.readFailed, 0) << c.removed;
    EXPECT_EQ(dosGetDrive(), 2) << c.removed;
    EXPECT_EQ(currentDir(), c.nowIn) << c.removed;
    if (c.firstFile) {
      std::vector<std::string> names = shown();
      EXPECT_NE(std::find(names.begin(), names.end(), c.firstFile), names.end()) << c.removed;
    }
  }
}

TEST_F(DamagedListingTest, AnotherDriveWhoseCurrentDirectoryWentIsSelectedAtItsNearestParent) {
  const std::string other = harnessMapTempDrive('E');
  ASSERT_EQ(std::system(("mkdir -p '" + other + "/X/Y' && touch '" + other + "/X/IN_X.TXT'").c_str()), 0);
  // E: keeps \X\Y as its current directory while C: is selected, so the deletion hits a drive not
  // in use. Drives count from 0 for A:, which makes E: number 4.
  harnessSelectStart('E', "\\X\\Y");
  harnessSelectStart('C', "\\");
  ASSERT_EQ(std::system(("rm -rf '" + other + "/X/Y'").c_str()), 0);
  dosSelectDrive(4);
  EXPECT_EQ(dosGetDrive(), 4);
  listState = ListState{};
  rebuild();
  EXPECT_EQ(listState.readFailed, 0);
  EXPECT_EQ(dosGetDrive(), 4) << "the drive stays selected";
  EXPECT_EQ(currentDir(), "X");
  std::vector<std::string> names = shown();
  EXPECT_NE(std::find(names.begin(), names.end(), "IN_X.TXT"), names.end());
}

}  // namespace
