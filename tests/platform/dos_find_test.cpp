// Find first / find next on a real tree: wildcards, attribute masks, the find transfer area.
#include <sys/stat.h>

#include <cstdlib>
#include <map>

#include "dos_fixture.h"

namespace {

// Builds one fixed tree on the temporary drive before each test and checks what find first and
// find next report for it. The root holds entries that differ in kind, so each attribute mask
// picks its own subset; DOS holds names that differ in length and extension, for the wildcards.
// Most checks run a whole search through findAll and compare short names in the order returned.
// The others install their own FindData, since a search goes with the area that is current, and
// detach it at the end.
class Find : public DosDrive {
 protected:
  void SetUp() override {
    DosDrive::SetUp();
    file("AUTOEXEC.BAT");
    file("readme.txt", "hello");
    file("locked.txt");
    // With no write bit left the file shows as read-only; file() opens for writing, so the mode
    // changes after the content is in.
    ASSERT_EQ(chmod(host("locked.txt").c_str(), 0444), 0);
    file(".profile");
    dir("DOS");
    dir(".git");
    ASSERT_EQ(mkfifo(host("pipe").c_str(), 0644), 0);
    // The targets are relative to the links' own directory. The first two links show as what they
    // lead to, a file and a directory; the third leads nowhere and shows as a system entry, like
    // the pipe.
    ASSERT_EQ(symlink("readme.txt", host("filelink").c_str()), 0);
    ASSERT_EQ(symlink("DOS", host("dirlink").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", host("dangling").c_str()), 0);
    file("DOS/a.txt");
    file("DOS/abc.doc");
    file("DOS/ac.txt");
    file("DOS/abcd.txt");
    file("DOS/noext");
    dir("DOS/sub");
  }
  using V = std::vector<std::string>;
};

// Mask bits add kinds to the normal files, and an entry needs all of its own bits: GIT~1, hidden
// and a directory, is missing under either bit alone and appears when both are given.
TEST_F(Find, MaskSelectsAsDosDoes) {
  // Normal files always (read-only too, links followed); nothing hidden, system or a directory.
  EXPECT_EQ(names(findAll("*.*", 0)), (V{"AUTOEXEC.BAT", "FILELINK", "LOCKED.TXT", "README.TXT"}));
  EXPECT_EQ(names(findAll("*.*", dosAttrDirectory)),
            (V{"AUTOEXEC.BAT", "DIRLINK", "DOS", "FILELINK", "LOCKED.TXT", "README.TXT"}));
  EXPECT_EQ(names(findAll("*.*", dosAttrHidden)),
            (V{"AUTOEXEC.BAT", "FILELINK", "LOCKED.TXT", "PROFIL~1", "README.TXT"}));
  EXPECT_EQ(names(findAll("*.*", dosAttrHidden | dosAttrDirectory)),
            (V{"AUTOEXEC.BAT", "DIRLINK", "DOS", "FILELINK", "GIT~1", "LOCKED.TXT", "PROFIL~1",
               "README.TXT"}));
  EXPECT_EQ(names(findAll("*.*", dosAttrSystem)),
            (V{"AUTOEXEC.BAT", "DANGLING", "FILELINK", "LOCKED.TXT", "PIPE", "README.TXT"}));
}

TEST_F(Find, AttributesOfEachKind) {
  std::map<std::string, uint8_t> a;
  // 0x16 is hidden, system and directory together, so one search returns the whole root.
  for (const Found& f : findAll("*.*", 0x16)) a[f.name] = f.attribute;
  EXPECT_EQ(a["README.TXT"], 0);
  EXPECT_EQ(a["LOCKED.TXT"], dosAttrReadOnly);
  EXPECT_EQ(a["DOS"], dosAttrDirectory);
  EXPECT_EQ(a["DIRLINK"], dosAttrDirectory);
  EXPECT_EQ(a["GIT~1"], dosAttrDirectory | dosAttrHidden);
  EXPECT_EQ(a["PROFIL~1"], dosAttrHidden);
  EXPECT_EQ(a["PIPE"], dosAttrSystem);
  EXPECT_EQ(a["DANGLING"], dosAttrSystem);
  uint16_t attr = 0xFF;
  ASSERT_EQ(dosGetAttributes("LOCKED.TXT", &attr), dosOk);
  EXPECT_EQ(attr, dosAttrReadOnly);
  ASSERT_EQ(dosGetAttributes("\\", &attr), dosOk);
  EXPECT_EQ(attr, dosAttrDirectory);
  ASSERT_EQ(dosGetAttributes("DOS\\..\\DOS\\SUB", &attr), dosOk);
  EXPECT_EQ(attr, dosAttrDirectory);
}

TEST_F(Find, NamesOnlyFindsTheSameEntriesOfTheSameKinds) {
  // Every mask gives the same names; each kind the same attribute but read-only, which is not
  // told; nothing is looked up for a plain file, so it has no size or date.
  for (uint16_t mask : {0, 0x02, 0x04, 0x10, 0x16}) {
    SCOPED_TRACE(mask);
    std::map<std::string, uint8_t> full, quick;
    for (const Found& f : findAll("*.*", mask)) full[f.name] = f.attribute;
    for (const Found& f : findAll("*.*", mask | dosFindNamesOnly)) quick[f.name] = f.attribute;
    // Normal files match under every mask, so the key is already there and this changes a value
    // without adding an entry.
    full["LOCKED.TXT"] &= uint8_t(~dosAttrReadOnly);
    EXPECT_EQ(quick, full);
  }
  FindData dta;
  dosSetDta(&dta);
  ASSERT_EQ(dosFindFirst("READ*.*", dosFindNamesOnly), dosOk);
  EXPECT_STREQ(dta.name, "README.TXT");
  EXPECT_EQ(dta.size64, 0u);
  EXPECT_EQ(dta.date, 0);
  dosSetDta(nullptr);
}

TEST_F(Find, DotEntriesInSubdirectoriesOnly) {
  uint16_t end = 0;
  EXPECT_EQ(names(findAll("C:\\DOS\\*.*", dosAttrDirectory, &end)),
            (V{".", "..", "A.TXT", "ABC.DOC", "ABCD.TXT", "AC.TXT", "NOEXT", "SUB"}));
  EXPECT_EQ(end, dosErrNoMoreFiles);
  EXPECT_EQ(names(findAll("C:\\DOS\\SUB\\*.*", dosAttrDirectory)), (V{".", ".."}));
  EXPECT_EQ(names(findAll("C:\\DOS\\*.*", 0)), (V{"A.TXT", "ABC.DOC", "ABCD.TXT", "AC.TXT", "NOEXT"}));
  std::vector<Found> dots = findAll("\\DOS\\*.*", dosAttrDirectory);
  EXPECT_EQ(dots[0].attribute, dosAttrDirectory);
  EXPECT_EQ(dots[1].attribute, dosAttrDirectory);
}

TEST_F(Find, WildcardsMatchTheShortName) {
  // The specs are relative to DOS; in the root the dot entries that some cases expect would not
  // exist.
  ASSERT_EQ(dosChangeDir("\\DOS"), dosOk);
  struct Case {
    const char* spec;
    V want;
  };
  const Case cases[] = {
      {"*.TXT", {"A.TXT", "ABCD.TXT", "AC.TXT"}},
      {"*.txt", {"A.TXT", "ABCD.TXT", "AC.TXT"}},
      {"A?C.*", {"ABC.DOC"}},
      {"A??.*", {"A.TXT", "ABC.DOC", "AC.TXT"}},  // '?' also matches the blank after a short name
      {"A*.*", {"A.TXT", "ABC.DOC", "ABCD.TXT", "AC.TXT"}},
      {"*", {".", "..", "NOEXT", "SUB"}},         // no extension
      {"*.", {".", "..", "NOEXT", "SUB"}},
      {"?.*", {".", "A.TXT"}},
      {"ABC*.DOC", {"ABC.DOC"}},
      {"*.D?C", {"ABC.DOC"}},
      {"abc.doc", {"ABC.DOC"}},                   // no wildcard: that one entry
      {"..\\DOS\\AC.*", {"AC.TXT"}},
      {"Z*.*", {}},
  };
  for (const Case& c : cases) {
    uint16_t end = 0;
    EXPECT_EQ(names(findAll(c.spec, dosAttrDirectory, &end)), c.want) << c.spec;
    EXPECT_EQ(end, dosErrNoMoreFiles) << c.spec;
  }
}

TEST_F(Find, TransferAreaNameAndSize) {
  FindData dta;
  std::memset(&dta, 'Z', sizeof dta);
  dosSetDta(&dta);
  ASSERT_EQ(dosFindFirst("README.TXT", 0), dosOk);
  EXPECT_STREQ(dta.name, "README.TXT");
  // README.TXT is 10 characters with its NUL at index 10, so 11 is the first byte left alone.
  EXPECT_EQ(dta.name[11], 'Z');  // bytes after the NUL stay as they were
  EXPECT_EQ(dta.name[12], 'Z');
  EXPECT_EQ(dta.size, 5u);
  EXPECT_EQ(dta.size64, 5u);
  EXPECT_EQ(dosFindNext(), dosErrNoMoreFiles);
  EXPECT_EQ(dosFindNext(), dosErrNoMoreFiles);

  // A sparse file over 4 GiB: the low 32 bits, and the whole size beside them.
  file("big.bin", "");
  // The shift binds before the or: 5 * 2^30 + 7 = 5368709127 bytes, which leaves 1073741831 in the
  // low 32 bits.
  ASSERT_EQ(truncate(host("big.bin").c_str(), 5LL << 30 | 7), 0);
  ASSERT_EQ(dosFindFirst("BIG.BIN", 0), dosOk);
  EXPECT_EQ(dta.size64, uint64_t(5LL << 30 | 7));
  EXPECT_EQ(dta.size, uint32_t((5LL << 30 | 7) & 0xFFFFFFFF));
  dosSetDta(nullptr);
}

TEST_F(Find, TwoSearchesSideBySide) {
  FindData a, b;
  dosSetDta(&a);
  ASSERT_EQ(dosFindFirst("\\DOS\\*.TXT", 0), dosOk);
  dosSetDta(&b);
  ASSERT_EQ(dosFindFirst("*.BAT", 0), dosOk);
  EXPECT_STREQ(b.name, "AUTOEXEC.BAT");
  EXPECT_EQ(dosFindNext(), dosErrNoMoreFiles);
  // Switching back resumes the first search where it stood; the one made in b changed neither its
  // position nor its name.
  dosSetDta(&a);
  EXPECT_STREQ(a.name, "A.TXT");
  ASSERT_EQ(dosFindNext(), dosOk);
  EXPECT_STREQ(a.name, "ABCD.TXT");
  ASSERT_EQ(dosFindNext(), dosOk);
  EXPECT_STREQ(a.name, "AC.TXT");
  EXPECT_EQ(dosFindNext(), dosErrNoMoreFiles);
  dosSetDta(nullptr);
}

TEST_F(Find, FailuresComeBackAsDosCodes) {
  uint16_t end = 0;
  EXPECT_TRUE(findAll("Q*.*", 0, &end).empty());
  EXPECT_EQ(end, dosErrNoMoreFiles);
  EXPECT_TRUE(findAll("\\NOSUCH\\*.*", 0, &end).empty());
  EXPECT_EQ(end, dosErrPathNotFound);
  // A file in the place of a directory is a path error, just as a missing directory is.
  EXPECT_TRUE(findAll("README.TXT\\*.*", 0, &end).empty());
  EXPECT_EQ(end, dosErrPathNotFound);
  EXPECT_TRUE(findAll("Q:*.*", 0, &end).empty());
  EXPECT_EQ(end, dosErrInvalidDrive);
  // Even without a wildcard, a name that matches nothing gives the usual end of a search, not a
  // missing file.
  EXPECT_TRUE(findAll("nosuch.txt", 0, &end).empty());
  EXPECT_EQ(end, dosErrNoMoreFiles);
}

TEST_F(Find, DatesAreTheLastWriteInLocalTime) {
  ASSERT_EQ(std::system(("touch -d '2024-02-29 23:59:59' '" + host("readme.txt") + "'").c_str()), 0);
  FindData dta;
  dosSetDta(&dta);
  ASSERT_EQ(dosFindFirst("README.TXT", 0), dosOk);
  EXPECT_EQ(dta.date, dosPackDate(2024, 2, 29));
  // DOS time keeps seconds in steps of two: 59 / 2 = 29, which reads back as 58.
  EXPECT_EQ(dta.time, dosPackTime(23, 59, 58));
  dosSetDta(nullptr);
}

}  // namespace
