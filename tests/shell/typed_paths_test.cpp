// Every field that takes a name or a path takes one of any length the host allows, whole, and
// refuses one it cannot take whole with a message: nothing is ever made, replaced or printed
// under a cut name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "browser/drive_dir.h"
#include "browser/file_ops.h"
#include "browser/list_cursor.h"
#include "browser/listing_fixture.h"
#include "console/windows.h"
#include "print/page_formatter.h"
#include "print/print_job.h"
#include "print/printer_channel.h"
#include "print/redirect.h"

namespace {

class TypedPaths : public ListingTest {
 protected:
  // A path of exactly `length` characters written with backslashes, ending in `last`: directories
  // of 50 characters, the last one as long as it takes.
  static std::string longPath(size_t length, const std::string& last) {
    std::string p;
    for (int i = 0; p.size() + 50 + 1 + 60 + last.size() < length; ++i)
      p += std::string(50, static_cast<char>('a' + i % 26)) + "\\";
    p += std::string(length - p.size() - 1 - last.size(), 'z') + "\\" + last;
    return p;
  }
  static std::string hostForm(std::string dos) {
    for (char& c : dos)
      if (c == '\\') c = '/';
    return dos;
  }
  // The directories of a path (all but its last part) made on the drive.
  void makeParents(const std::string& dos) const {
    const std::string h = hostForm(dos);
    std::filesystem::create_directories(host(h.substr(0, h.rfind('/'))));
  }
  // Every entry under the drive's root, as paths relative to it.
  std::set<std::string> tree() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
      out.insert(std::filesystem::relative(e.path(), root).string());
    return out;
  }
  // The cursor on SRC.TXT, the only file of the page.
  void cursorOnSource() {
    file("SRC.TXT", "source\r\n");
    rebuild();
    ASSERT_EQ(entryName(0), "SRC.TXT");
    moveTo(cellRow(0), cellCol(0));
    takeCursorCell();
  }
  bool screenSays(const std::string& words) const {
    for (int r = 0; r < 25; ++r)
      if (harnessRowText(r).find(words) != std::string::npos) return true;
    return false;
  }
};

struct Field {
  const char* name;
  const char* last;  // the last part of the typed path ("" for a directory typed whole)
  std::function<void()> run;
  bool sourceGoes;  // the source file is gone afterwards
  bool newIsDirectory;
};

TEST_F(TypedPaths, EachFieldTakesALongPathWholeAndRefusesOneTooLongForTheHost) {
  settings.headerOff = 1;
  settings.codeInit[0] = 0xFF;
  settings.codeEnd[0] = 0xFF;
  settings.picaOn = 0;
  const Field fields[] = {
      {"redirect target", "OUT.TXT", [] { redirectFile(); }, false, false},
      {"copy destination", "", [] { copyMarked(false); }, false, false},
      {"move destination", "", [] { copyMarked(true); }, true, false},
      {"rename", "NEW.TXT", [] { renameEntry(); }, true, false},
      {"make directory", "NEWDIR", [] { makeDirectory(); }, false, true},
      {"print job's file name", "PRINTED.TXT", [] { runPrintJob(); }, false, false},
      {"directory path", "LAST", [] { changePath(); }, false, false},
  };
  for (const Field& f : fields) {
    for (const size_t length : {size_t(66), size_t(300), size_t(5000)}) {
      const std::string what = std::string(f.name) + ", " + std::to_string(length) + " characters";
      SCOPED_TRACE(what);
      harnessResetDrives();
      root = harnessMapTempDrive('C');
      harnessSelectStart('C', "\\");
      windowStackReset();
      harnessResetPrinter();
      resetPrintEngine();
      cursorOnSource();
      const bool copying = std::string(f.last).empty();
      const std::string typed = copying ? longPath(length, "dest") : longPath(length, f.last);
      const bool fits = length <= kPathFieldMost;
      // What the path names is ready where a command needs it: the directory to copy to, the
      // file to print, the directory to enter; every other command makes the last part.
      std::string made = hostForm(typed);
      if (fits) {
        makeParents(typed);
        if (copying) {
          std::filesystem::create_directory(host(made));
          made += "/SRC.TXT";
        }
        if (std::string(f.name) == "print job's file name") file(made, "printed\r\n");
        if (std::string(f.name) == "directory path") std::filesystem::create_directory(host(made));
      }
      if (copying) toggleMark();
      const std::set<std::string> before = tree();
      harnessText(typed.c_str());
      harnessKey(keyEnter);
      if (!fits) {
        harnessRun([&] { EXPECT_TRUE(screenSays("Too long: at most 4095 characters")); });
        harnessKey(keyEnter);  // the message waits for a key
      }
      const int beeps = harnessBeeps();
      f.run();
      EXPECT_EQ(harnessPendingInput(), 0u);
      std::set<std::string> after = tree();
      if (!fits) {
        EXPECT_EQ(after, before) << "nothing made under a cut name";
        EXPECT_GE(harnessBeeps(), beeps + 1);
        EXPECT_EQ(harnessPrinterBytes(), "");
        continue;
      }
      if (std::string(f.name) == "print job's file name") {
        EXPECT_EQ(harnessPrinterBytes(), "printed\r\n\f");
        EXPECT_EQ(after, before);
      } else if (std::string(f.name) == "directory path") {
        EXPECT_TRUE(dosSameFile(".", ("\\" + typed).c_str())) << "the typed directory is current";
        EXPECT_EQ(after, before);
      } else {
        struct stat st;
        ASSERT_EQ(::stat(host(made).c_str(), &st), 0) << made;
        EXPECT_EQ(S_ISDIR(st.st_mode), f.newIsDirectory);
        EXPECT_EQ(after.count("SRC.TXT"), f.sourceGoes ? 0u : 1u);
        // Nothing else appeared: no file under a cut name.
        std::set<std::string> expected = before;
        expected.insert(made);
        if (f.sourceGoes) expected.erase("SRC.TXT");
        EXPECT_EQ(after, expected);
      }
    }
  }
}

}  // namespace
