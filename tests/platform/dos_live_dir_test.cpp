// Directories that other programs change while the program runs: 8.3 names keep naming the files
// they were shown for, and a listed name whose file was replaced is never deleted, renamed or
// overwritten.
#include <cstdio>

#include "dos_fixture.h"

namespace {

class LiveDir : public DosDrive {
 protected:
  // The listing's two passes, as the browser reads a directory.
  std::vector<std::string> list(const char* spec = "C:\\*.*") const {
    std::vector<std::string> out;
    for (const Found& f : findAll(spec, dosAttrDirectory))
      if (f.attribute == dosAttrDirectory) out.push_back(f.name);
    for (const Found& f : findAll(spec, 0))
      if (f.attribute != dosAttrDirectory) out.push_back(f.name);
    return out;
  }
  std::string behind(const std::string& shortName) const {
    return harnessHostPath(("C:\\" + shortName).c_str());
  }
  // Puts a new file in the place of `rel` (the old one is still there while the new one is
  // made, so the two never share an inode).
  void replace(const std::string& rel, const std::string& content) const {
    file(rel + ".new", content);
    ASSERT_EQ(std::rename(host(rel + ".new").c_str(), host(rel).c_str()), 0);
  }
  // Removes `rel` and makes a new file under the name at once: the host usually gives the new
  // file the inode just freed, so only the size and the inode's change time tell them apart.
  // With `clockMoved` the new file is made only once the host's clock for inode times has moved
  // on from the old file's change time (the clock is coarse: a few milliseconds a step).
  void remake(const std::string& rel, const std::string& content, bool clockMoved = false) const {
    struct stat old;
    ASSERT_EQ(::stat(host(rel).c_str(), &old), 0);
    ASSERT_EQ(::unlink(host(rel).c_str()), 0);
    for (int i = 0; clockMoved && i < 100000; ++i) {
      file(rel, content);
      struct stat now;
      ASSERT_EQ(::stat(host(rel).c_str(), &now), 0);
      if (now.st_ctim.tv_sec != old.st_ctim.tv_sec || now.st_ctim.tv_nsec != old.st_ctim.tv_nsec) return;
      ASSERT_EQ(::unlink(host(rel).c_str()), 0);
    }
    file(rel, content);
  }
  std::string content(const std::string& rel) const {
    std::string out;
    if (FILE* f = std::fopen(host(rel).c_str(), "rb")) {
      int c;
      while ((c = std::fgetc(f)) != EOF) out.push_back(char(c));
      std::fclose(f);
    }
    return out;
  }
};

TEST_F(LiveDir, AnAliasKeepsItsFileWhenANameThatSortsFirstAppears) {
  for (const char* h : {"verylongfilename_1.txt", "verylongfilename_2.txt", "verylongfilename_3.txt"})
    file(h);
  EXPECT_EQ(list(), (std::vector<std::string>{"VERYLO~1.TXT", "VERYLO~2.TXT", "VERYLO~3.TXT"}));
  file("verylongfilename0.txt");  // sorts before all three
  EXPECT_EQ(list(), (std::vector<std::string>{"VERYLO~1.TXT", "VERYLO~2.TXT", "VERYLO~3.TXT",
                                              "VERYLO~4.TXT"}));
  EXPECT_EQ(behind("VERYLO~1.TXT"), host("verylongfilename_1.txt"));
  EXPECT_EQ(behind("VERYLO~3.TXT"), host("verylongfilename_3.txt"));
  EXPECT_EQ(behind("VERYLO~4.TXT"), host("verylongfilename0.txt"));
}

TEST_F(LiveDir, TheAliasOfAFileThatWentIsNeverGivenToAnother) {
  for (const char* h : {"verylongfilename_1.txt", "verylongfilename_2.txt", "verylongfilename_3.txt"})
    file(h);
  list();
  ASSERT_EQ(::unlink(host("verylongfilename_2.txt").c_str()), 0);
  file("verylongfilename_9.txt");
  EXPECT_EQ(list(), (std::vector<std::string>{"VERYLO~1.TXT", "VERYLO~3.TXT", "VERYLO~4.TXT"}));
  EXPECT_EQ(behind("VERYLO~4.TXT"), host("verylongfilename_9.txt"));
  uint16_t attribute = 0;
  EXPECT_EQ(dosGetAttributes("C:\\VERYLO~2.TXT", &attribute), dosErrFileNotFound);
  // The file coming back under its old host name gets its old alias back.
  file("verylongfilename_2.txt");
  list();
  EXPECT_EQ(behind("VERYLO~2.TXT"), host("verylongfilename_2.txt"));
}

TEST_F(LiveDir, PlainNamesStayWithTheirFiles) {
  file("readme.txt");
  file("foo.txt");
  EXPECT_EQ(list(), (std::vector<std::string>{"FOO.TXT", "README.TXT"}));
  file("README.TXT");  // sorts before readme.txt, but README.TXT is taken
  EXPECT_EQ(list(), (std::vector<std::string>{"FOO.TXT", "README.TXT", "README~1.TXT"}));
  EXPECT_EQ(behind("README.TXT"), host("readme.txt"));
  EXPECT_EQ(behind("README~1.TXT"), host("README.TXT"));
  // A plain name whose file went is free again: a new file of that name shows as itself.
  ASSERT_EQ(::unlink(host("foo.txt").c_str()), 0);
  list();
  file("FOO.TXT");
  EXPECT_EQ(list(), (std::vector<std::string>{"FOO.TXT", "README.TXT", "README~1.TXT"}));
  EXPECT_EQ(behind("FOO.TXT"), host("FOO.TXT"));
}

TEST_F(LiveDir, AliasesNumberInTheNaturalOrderOfTheHostNames) {
  struct Case {
    std::vector<const char*> hosts;  // in the order the aliases are numbered
  };
  const Case cases[] = {
      {{"quarterly_1.txt", "quarterly_2.txt", "quarterly_10.txt"}},
      {{"report 9.txt", "report 10.txt", "report 100.txt"}},
      {{"longname a01", "longname a1", "longname a2"}},  // equal values: the bytes decide
      {{"imagefile-2-3", "imagefile-2-20", "imagefile-10-1"}},
      {{"longnamea9z", "longnamea10", "longnameb"}},
  };
  for (const Case& c : cases) {
    harnessResetDrives();
    root = harnessMapTempDrive('C');
    for (auto it = c.hosts.rbegin(); it != c.hosts.rend(); ++it) file(*it);
    std::vector<std::string> shown = list();  // in 8.3-name order: ~1, ~2, ~3
    ASSERT_EQ(shown.size(), c.hosts.size());
    std::vector<std::string> hostsInAliasOrder;
    for (const std::string& s : shown) hostsInAliasOrder.push_back(behind(s));
    std::vector<std::string> expected;
    for (const char* h : c.hosts) expected.push_back(host(h));
    EXPECT_EQ(hostsInAliasOrder, expected) << c.hosts.front();
  }
}

// Every act that loses or replaces a file, on a listed name whose file was replaced since.
TEST_F(LiveDir, ActsOnAListedNameWhoseFileWasReplacedAreRefused) {
  struct Act {
    const char* what;
    uint16_t (*run)();
    uint16_t refusedWith;
  };
  const Act acts[] = {
      {"delete", [] { return dosDelete("VERYLO~1.TXT"); }, dosErrFileNotFound},
      {"rename", [] { return dosRename("VERYLO~1.TXT", "OTHER.TXT"); }, dosErrFileNotFound},
      {"overwrite",
       [] {
         uint16_t h = 0;
         uint16_t rc = dosCreate("VERYLO~1.TXT", 0, &h);
         if (rc == dosOk) dosClose(h);
         return rc;
       },
       dosErrFileNotFound},
      {"overwrite beside",
       [] {
         uint16_t h = 0;
         uint16_t rc = dosCreateBeside("VERYLO~1.TXT", &h);
         return rc == dosOk ? dosCommitFile(h) : rc;
       },
       dosErrFileNotFound},
  };
  for (const Act& act : acts) {
    // Renamed over the listed name (another inode), or removed and made again (usually the same
    // inode), with another size or the same one.
    for (int way = 0; way < 3; ++way) {
      harnessResetDrives();
      root = harnessMapTempDrive('C');
      file("verylongfilename_1.txt", "listed");
      list();
      const std::string now = way == 2 ? "LISTED" : "new";
      if (way == 0) replace("verylongfilename_1.txt", now);
      else remake("verylongfilename_1.txt", now, way == 2);
      EXPECT_EQ(act.run(), act.refusedWith) << act.what << ", way " << way;
      EXPECT_EQ(content("verylongfilename_1.txt"), now) << act.what;
      EXPECT_FALSE(exists("OTHER.TXT")) << act.what;
      EXPECT_TRUE(dosListedFileChanged()) << act.what;
      EXPECT_FALSE(dosListedFileChanged()) << act.what << ": told once";
      // Once listed again the name stands for the new file.
      list();
      EXPECT_EQ(act.run(), dosOk) << act.what;
      EXPECT_FALSE(dosListedFileChanged()) << act.what;
    }
  }
}

TEST_F(LiveDir, ADirectoryPutInTheListedOnesPlaceIsNotRemoved) {
  dir("long directory name");
  list();
  dir("long directory name.new");
  ASSERT_EQ(::rmdir(host("long directory name").c_str()), 0);
  ASSERT_EQ(std::rename(host("long directory name.new").c_str(), host("long directory name").c_str()), 0);
  EXPECT_EQ(dosRemoveDir("LONGDI~1"), dosErrPathNotFound);
  EXPECT_TRUE(exists("long directory name"));
  EXPECT_TRUE(dosListedFileChanged());
  list();
  EXPECT_EQ(dosRemoveDir("LONGDI~1"), dosOk);
}

TEST_F(LiveDir, NewContentWrittenBesideReplacesOnlyTheFileItWasMadeFor) {
  struct Case {
    const char* what;
    bool existed;
    bool otherWrites;  // another program writes the name while the new content is made
    uint16_t commit;
    const char* after;  // the file's content afterwards ("" = absent)
  };
  const Case cases[] = {
      {"existing", true, false, dosOk, "new"},
      {"new name", false, false, dosOk, "new"},
      {"existing, replaced meanwhile", true, true, dosErrAccessDenied, "other"},
      {"new name, taken meanwhile", false, true, dosErrAccessDenied, "other"},
  };
  for (const Case& c : cases) {
    harnessResetDrives();
    root = harnessMapTempDrive('C');
    if (c.existed) file("OUT.TXT", "old");
    uint16_t h = 0;
    ASSERT_EQ(dosCreateBeside("OUT.TXT", &h), dosOk) << c.what;
    uint16_t written = 0;
    ASSERT_EQ(dosWrite(h, "new", 3, &written), dosOk);
    EXPECT_EQ(content("OUT.TXT"), c.existed ? "old" : "") << c.what << ": untouched while written";
    if (c.otherWrites) replace("OUT.TXT", "other");
    EXPECT_EQ(dosCommitFile(h), c.commit) << c.what;
    EXPECT_EQ(content("OUT.TXT"), c.after) << c.what;
    EXPECT_EQ(list(), std::vector<std::string>{"OUT.TXT"}) << c.what << ": nothing left beside";
    EXPECT_EQ(names(findAll("*.*", dosAttrHidden)), std::vector<std::string>{"OUT.TXT"}) << c.what;
  }
  // Closed without the commit: the new content is dropped.
  uint16_t h = 0;
  ASSERT_EQ(dosCreateBeside("OUT.TXT", &h), dosOk);
  ASSERT_EQ(dosClose(h), dosOk);
  EXPECT_EQ(content("OUT.TXT"), "other");
  EXPECT_EQ(names(findAll("*.*", dosAttrHidden)), std::vector<std::string>{"OUT.TXT"});
}

// The overwrite question: what the user was asked about (dosIdentifyFile) is the only file an
// overwrite replaces, whatever is put under the name meanwhile.
TEST_F(LiveDir, AnOverwriteReplacesOnlyTheFileTheUserWasAskedAbout) {
  enum Swap { none, toFile, toLink, toOutsideLink };
  struct Case {
    const char* what;
    const char* askedLinkTo;  // OUT.TXT was a link to this when asked (nullptr: a file)
    Swap swap;
    bool afterCreate;         // the swap comes after the new content was begun
    uint16_t create, commit;
    const char* replaced;     // the file that gets the new content ("" none)
  };
  const Case cases[] = {
      {"file, unchanged", nullptr, none, false, dosOk, dosOk, "c/OUT.TXT"},
      {"file -> link out of every drive", nullptr, toOutsideLink, false, dosErrFileNotFound, 0, ""},
      {"file -> link out of every drive, after the create", nullptr, toOutsideLink, true, dosOk,
       dosErrAccessDenied, ""},
      {"file -> another file", nullptr, toFile, false, dosErrFileNotFound, 0, ""},
      {"link -> link to another file", "A.TXT", toLink, false, dosErrFileNotFound, 0, ""},
      {"link -> link out of every drive", "A.TXT", toOutsideLink, false, dosErrFileNotFound, 0, ""},
      // The new content was begun for the file the link named: that file, asked about, gets it.
      {"link -> link out of every drive, after the create", "A.TXT", toOutsideLink, true, dosOk,
       dosOk, "c/A.TXT"},
      {"link, unchanged", "A.TXT", none, false, dosOk, dosOk, "c/A.TXT"},
      {"link out of every drive, unchanged", "../outside/SECRET.TXT", none, false, dosOk, dosOk,
       "outside/SECRET.TXT"},
  };
  for (const Case& c : cases) {
    harnessResetDrives();
    root = harnessMapTempDrive('C');
    dir("c");
    dir("outside");
    file("outside/SECRET.TXT", "secret");
    file("c/A.TXT", "aaa");
    file("c/B.TXT", "bbb");
    harnessMapDrive('C', host("c"));
    if (c.askedLinkTo) ASSERT_EQ(::symlink(c.askedLinkTo, host("c/OUT.TXT").c_str()), 0);
    else file("c/OUT.TXT", "old");
    FileIdentity asked;
    char shown[dosPathRoom];
    ASSERT_EQ(dosIdentifyFile("OUT.TXT", &asked, shown, sizeof shown), dosOk) << c.what;
    const auto doSwap = [&] {
      if (c.swap == none) return;
      ASSERT_EQ(::unlink(host("c/OUT.TXT").c_str()), 0);
      if (c.swap == toFile) {
        file("c/OUT.TXT", "new file");
      } else {
        const std::string to = c.swap == toLink ? "B.TXT" : host("outside/SECRET.TXT");
        ASSERT_EQ(::symlink(to.c_str(), host("c/OUT.TXT").c_str()), 0);
      }
    };
    if (!c.afterCreate) doSwap();
    uint16_t h = 0;
    EXPECT_EQ(dosCreateBeside("OUT.TXT", &h, &asked), c.create) << c.what;
    if (c.create == dosOk) {
      uint16_t written = 0;
      ASSERT_EQ(dosWrite(h, "new", 3, &written), dosOk);
      if (c.afterCreate) doSwap();
      EXPECT_EQ(dosCommitFile(h), c.commit) << c.what;
    } else {
      EXPECT_TRUE(dosListedFileChanged()) << c.what << ": the list is to be read again";
    }
    // Only the file asked about took the new content; every other file is as it was.
    for (const char* f : {"outside/SECRET.TXT", "c/A.TXT", "c/B.TXT"}) {
      const std::string was = std::string(f) == "outside/SECRET.TXT" ? "secret"
                              : std::string(f) == "c/A.TXT"          ? "aaa"
                                                                     : "bbb";
      EXPECT_EQ(content(f), std::string(f) == c.replaced ? "new" : was) << c.what << ": " << f;
    }
    if (c.swap == none) {
      EXPECT_EQ(content("c/OUT.TXT"), "new") << c.what;
    }
    // Nothing is left beside.
    std::vector<std::string> hidden;
    for (const Found& f : findAll("C:\\*.*", dosAttrHidden))
      if (f.attribute & dosAttrHidden) hidden.push_back(f.name);
    EXPECT_TRUE(hidden.empty()) << c.what << ": " << (hidden.empty() ? "" : hidden.front());
  }
}

TEST_F(LiveDir, TheOverwriteQuestionNamesTheFileItWouldReplace) {
  dir("c");
  dir("c/SUB");
  dir("outside");
  file("outside/SECRET.TXT", "secret");
  file("c/SUB/OUT.TXT", "old");
  harnessMapDrive('C', host("c"));
  ASSERT_EQ(::symlink("SUB/OUT.TXT", host("c/LINK.TXT").c_str()), 0);
  ASSERT_EQ(::symlink(host("outside/SECRET.TXT").c_str(), host("c/AWAY.TXT").c_str()), 0);
  const struct {
    const char* path;
    std::string shown;
  } cases[] = {
      {"SUB\\out.txt", "C:\\SUB\\OUT.TXT"},
      {"LINK.TXT", "C:\\SUB\\OUT.TXT"},
      {"AWAY.TXT", host("outside/SECRET.TXT")},
  };
  for (const auto& c : cases) {
    FileIdentity id;
    char shown[dosPathRoom];
    ASSERT_EQ(dosIdentifyFile(c.path, &id, shown, sizeof shown), dosOk) << c.path;
    EXPECT_EQ(std::string(shown), c.shown) << c.path;
  }
  FileIdentity id;
  char shown[dosPathRoom];
  EXPECT_EQ(dosIdentifyFile("NONE.TXT", &id, shown, sizeof shown), dosErrFileNotFound);
  EXPECT_EQ(dosIdentifyFile("SUB", &id, shown, sizeof shown), dosErrAccessDenied);
}

TEST_F(LiveDir, OnlyTheDirectoryListedLastIsChecked) {
  dir("SUB");
  file("SUB/A.TXT", "listed");
  file("B.TXT", "listed");
  list("C:\\SUB\\*.*");
  list("C:\\*.*");  // another directory listed since: SUB's listing is over
  replace("SUB/A.TXT", "new");
  EXPECT_EQ(dosDelete("C:\\SUB\\A.TXT"), dosOk);
  // A listed name that is unchanged acts as always; so does a name that came after the listing.
  file("C.TXT");
  EXPECT_EQ(dosDelete("C.TXT"), dosOk);
  EXPECT_EQ(dosDelete("B.TXT"), dosOk);
  EXPECT_FALSE(dosListedFileChanged());
}

}  // namespace
