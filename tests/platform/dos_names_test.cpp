// 8.3 names and aliases of host names, and how typed paths resolve to host entries.
#include <map>

#include "dos_fixture.h"

namespace {

using Names = DosDrive;

// Host name → the 8.3 name the program sees, all in one directory.
const std::vector<std::pair<std::string, std::string>> kTable = {
    {"readme.txt", "README~1.TXT"},        // collides with README.TXT, which sorts first
    {"README.TXT", "README.TXT"},
    {"My Report.final.txt", "MYREPO~1.TXT"},
    {"My Report.txt", "MYREPO~2.TXT"},
    {"archive.tar.gz", "ARCHIV~1.GZ"},
    {"LongFileName.html", "LONGFI~1.HTM"},
    {"a+b=c.txt", "A_B_C~1.TXT"},
    {"[x].txt", "_X_~1.TXT"},
    {"Stra\xc3\x9f" "e.txt", "STRA_E~1.TXT"},  // one '_' for a UTF-8 character
    {"bad\xff" "byte", "BAD_BY~1"},
    {"\x01" "ctrl", "_CTRL~1"},
    {".bashrc", "BASHRC~1"},
    {"x.y.z", "XY~1.Z"},
    {"name with spaces", "NAMEWI~1"},
    {"   ", "_~1"},                          // never an empty name
    {"file.", "FILE~1"},
    {"ext.toolong", "EXT~1.TOO"},
    {"abcdef~1.txt", "ABCDEF~1.TXT"},        // a plain name an alias must not take
    {"abcdefghij.txt", "ABCDEF~2.TXT"},
    {"a", "A"},
    {"Mixed.Doc", "MIXED.DOC"},
    {"ABCDEFGH.TXT", "ABCDEFGH.TXT"},
    {"{ok}~$.!#", "{OK}~$.!#"},
};

TEST_F(Names, HostNamesShowAsPlainNamesOrAliases) {
  for (const auto& [h, shortName] : kTable) file(h);
  std::map<std::string, uint8_t> seen;
  for (const Found& f : findAll("*.*", dosAttrHidden)) seen[f.name] = f.attribute;
  // Together with the lookups below, equal counts prove that no two files share a short name and
  // that nothing extra is listed.
  EXPECT_EQ(seen.size(), kTable.size());
  for (const auto& [h, shortName] : kTable) {
    EXPECT_TRUE(seen.count(shortName)) << "host name '" << h << "' should show as " << shortName;
    // The 8.3 name leads back to the host name.
    EXPECT_EQ(harnessHostPath(("C:\\" + shortName).c_str()), root + "/" + h) << shortName;
  }
  EXPECT_EQ(seen["BASHRC~1"], dosAttrHidden);
  EXPECT_EQ(seen["README.TXT"], 0);
}

TEST_F(Names, AliasesNumberInBytewiseOrderWhateverTheCreationOrder) {
  std::vector<std::string> hosts;
  // Numbers 101 to 112 all have three digits, so their bytewise order is also their numeric order.
  for (int i = 1; i <= 12; ++i) hosts.push_back("Quarterly report " + std::to_string(100 + i) + ".txt");
  dir("one");
  dir("two");
  for (const std::string& h : hosts) file("one/" + h);
  for (auto it = hosts.rbegin(); it != hosts.rend(); ++it) file("two/" + *it);
  std::vector<std::string> one = names(findAll("C:\\ONE\\*.TXT", 0));
  std::vector<std::string> two = names(findAll("C:\\TWO\\*.TXT", 0));
  EXPECT_EQ(one, two);
  ASSERT_EQ(one.size(), 12u);
  // ~1..~9 keep six characters of the base; from ~10 on the base gives one up.
  EXPECT_EQ(harnessHostPath("\\ONE\\QUARTE~1.TXT"), host("one/" + hosts[0]));
  // hosts counts from 0, so ~9 is hosts[8]. Both alias forms fill the eight places of the base:
  // QUARTE~9 is 6 + 2, QUART~10 is 5 + 3.
  EXPECT_EQ(harnessHostPath("\\ONE\\QUARTE~9.TXT"), host("one/" + hosts[8]));
  EXPECT_EQ(harnessHostPath("\\ONE\\QUART~10.TXT"), host("one/" + hosts[9]));
  EXPECT_EQ(harnessHostPath("\\ONE\\QUART~12.TXT"), host("one/" + hosts[11]));
}

TEST_F(Names, HostNamesAsTheyAreOnDiskInTheScreensCodePage) {
  file("README.TXT");
  file("readme.txt");
  file("My Report.txt");
  file("caf\xc3\xa9.txt");           // e acute: code page 437 has it
  file("\xe6\x97\xa5\xe6\x9c\xac.txt");  // two characters it lacks
  file("bad\xff\xfe\xc3.txt");      // bytes that are not UTF-8, one a sequence cut short
  file("tab\there");
  // aliased tells whether the host name differs from a plain 8.3 name, not how it was typed: "my
  // report.txt" names the file by its long name and still gives true. readme.txt is aliased
  // because README.TXT holds the plain name.
  struct Case {
    const char* typed;
    const char* shown;
    bool aliased;
  } cases[] = {
      {"README.TXT", "README.TXT", false},
      {"README~1.TXT", "readme.txt", true},
      {"MYREPO~1.TXT", "My Report.txt", true},
      {"my report.txt", "My Report.txt", true},
      {"caf\xc3\xa9.txt", "caf\x82.txt", true},
      {"\xe6\x97\xa5\xe6\x9c\xac.txt", "\xFE\xFE.txt", true},
      {"bad\xff\xfe\xc3.txt", "bad\xFE\xFE\xFE.txt", true},
      {"tab\there", "tab\xFEhere", true},
  };
  for (const Case& c : cases) {
    char out[256];
    // Starts as the opposite of the expected value, so a call that leaves it unset fails the
    // check.
    bool aliased = !c.aliased;
    ASSERT_EQ(dosHostName(c.typed, out, sizeof out, &aliased), dosOk) << c.typed;
    // 0xFE stands for one character, not one byte: two three-byte characters give two of them,
    // while three stray bytes give three.
    EXPECT_STREQ(out, c.shown) << c.typed;
    EXPECT_EQ(aliased, c.aliased) << c.typed;
  }
  // Room for five characters and the NUL: a longer name is cut to fit and the call still succeeds.
  char cut[6];
  ASSERT_EQ(dosHostName("MYREPO~1.TXT", cut, sizeof cut, nullptr), dosOk);
  EXPECT_STREQ(cut, "My Re");
  char out[16];
  EXPECT_EQ(dosHostName("NOPE.TXT", out, sizeof out, nullptr), dosErrFileNotFound);

  struct Path {
    const char* typed;
    bool all83;
  } paths[] = {
      {"C:\\WORK\\NOTES.TXT", true}, {"work/notes.txt", true}, {"..\\A", true},
      {"my report.txt", false},     {"\\LONGDIRNAME\\A", false}, {"A.B.C", false},
      {"", false},
  };
  // The form alone decides: WORK doesn't exist on this drive and still passes, and ".." is
  // accepted as a part. "my report" has nine characters, A.B.C has two dots, and an empty path is
  // refused.
  for (const Path& p : paths) EXPECT_EQ(dosAll83(p.typed), p.all83) << p.typed;
}

TEST_F(Names, TypedPathsResolveInEveryForm) {
  dir("Sub Dir");
  dir("Sub Dir/deeper");
  file("Sub Dir/My Report.final.txt");
  const std::string target = host("Sub Dir/My Report.final.txt");
  const char* forms[] = {
      "C:\\SUBDIR~1\\MYREPO~1.TXT",
      "\\subdir~1\\myrepo~1.txt",
      target.c_str(),  // the host path itself
      "C:/sub dir/my report.FINAL.txt",
      "\\SUBDIR~1\\DEEPER\\..\\.\\MYREPO~1.TXT",
      "\\..\\..\\SUBDIR~1\\MYREPO~1.TXT",  // nothing goes above the root
      "C:\\SUBDIR~1\\\\MYREPO~1.TXT",
  };
  for (const char* f : forms) EXPECT_EQ(harnessHostPath(f), target) << f;

  // From here on the paths start two levels down, which gives the leading ".." something to climb.
  ASSERT_EQ(dosChangeDir("\\SUBDIR~1\\DEEPER"), dosOk);
  EXPECT_EQ(harnessHostPath("..\\MYREPO~1.TXT"), target);
  // A drive letter without a backslash after it is still relative to the current directory.
  EXPECT_EQ(harnessHostPath("C:..\\my report.final.txt"), target);
  // Two of the three ".." reach the root; the third has no effect.
  EXPECT_EQ(harnessHostPath("..\\..\\..\\SUBDIR~1\\MYREPO~1.TXT"), target);
  char cwd[dosMaxDir + 1];
  ASSERT_EQ(dosGetCurrentDir(0, cwd), dosOk);
  // The result has no drive letter and no leading backslash, and it uses the short names.
  EXPECT_STREQ(cwd, "SUBDIR~1\\DEEPER");
}

TEST_F(Names, ExactNameBeforeCaseBeforeAlias) {
  file("readme.txt", "lower");
  file("README.TXT", "upper");
  EXPECT_EQ(harnessHostPath("readme.txt"), host("readme.txt"));
  EXPECT_EQ(harnessHostPath("README.TXT"), host("README.TXT"));
  // This spelling matches neither file exactly but both when case is ignored; 'R' (0x52) sorts
  // before 'r' (0x72), so the upper-case file wins.
  EXPECT_EQ(harnessHostPath("Readme.Txt"), host("README.TXT"));  // the first in bytewise order
  EXPECT_EQ(harnessHostPath("README~1.TXT"), host("readme.txt"));
  EXPECT_EQ(harnessHostPath("readme~1.txt"), host("readme.txt"));
  file("plain");
  EXPECT_EQ(harnessHostPath("PLAIN."), host("plain"));  // a final dot without extension
}

TEST_F(Names, NewNamesAreMadeExactlyAsTyped) {
  uint16_t h;
  ASSERT_EQ(dosCreate("quil58.dat", 0, &h), dosOk);
  ASSERT_EQ(dosClose(h), dosOk);
  EXPECT_TRUE(exists("quil58.dat"));
  ASSERT_EQ(dosMakeDir("New Folder"), dosOk);
  EXPECT_TRUE(exists("New Folder"));
  // The directory is found by its alias, while the last part is new and keeps its spaces and case.
  ASSERT_EQ(dosCreate("\\NEWFOL~1\\Notes Today.txt", 0, &h), dosOk);
  ASSERT_EQ(dosClose(h), dosOk);
  EXPECT_TRUE(exists("New Folder/Notes Today.txt"));
  // Creating an existing name (in any spelling) reuses the host entry.
  ASSERT_EQ(dosCreate("QUIL58.DAT", 0, &h), dosOk);
  ASSERT_EQ(dosClose(h), dosOk);
  // The host tells case apart, so a second file in the typed spelling would show up here.
  EXPECT_FALSE(exists("QUIL58.DAT"));
  std::vector<std::string> listing = names(findAll("*.*", dosAttrDirectory));
  EXPECT_EQ(listing, (std::vector<std::string>{"NEWFOL~1", "QUIL58.DAT"}));
}

TEST_F(Names, ChangesThroughTheServicesAndOnTheHostRenewTheNames) {
  file("Long Name One.txt");
  // This listing ties ~1 to the first file. "Again" sorts before "One", so numbering afresh later
  // would give ~1 to the other file.
  EXPECT_EQ(names(findAll("*.*", 0)), std::vector<std::string>{"LONGNA~1.TXT"});
  // A name that sorts first gets a free number once the directory changes: ~1 stays.
  file("Long Name Again.txt");
  // No listing comes between the new file and these lookups: resolving a path also takes in the
  // changed directory.
  EXPECT_EQ(harnessHostPath("LONGNA~1.TXT"), host("Long Name One.txt"));
  EXPECT_EQ(harnessHostPath("LONGNA~2.TXT"), host("Long Name Again.txt"));
  ASSERT_EQ(dosRename("LONGNA~2.TXT", "short.txt"), dosOk);
  EXPECT_TRUE(exists("short.txt"));
  // The new name fits 8.3 and shows as itself, so ~2 is gone while ~1 stays with its file.
  EXPECT_EQ(names(findAll("*.*", 0)), (std::vector<std::string>{"LONGNA~1.TXT", "SHORT.TXT"}));
  EXPECT_EQ(harnessHostPath("LONGNA~1.TXT"), host("Long Name One.txt"));
  ASSERT_EQ(dosDelete("SHORT.TXT"), dosOk);
  EXPECT_EQ(names(findAll("*.*", 0)), std::vector<std::string>{"LONGNA~1.TXT"});
}

}  // namespace
