// Redirect>file: the character treatment of each print mode, and the dialog on a real drive.
#include "browser/list_model.h"
#include "print/redirect.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browser/listing.h"
#include "console/input.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "settings/settings_record.h"

namespace {

// One Conversion lives through the whole text, so what one block ends with still counts in the
// next. Mode, filter and box characters are not passed in: the caller fills the global settings
// first. blockSize must stay at or below 11400, the size of the local buffer.
std::string convert(const std::string& in, size_t blockSize = 11400) {
  Conversion conversion = startConversion();
  std::string out;
  uint8_t buffer[11400];
  for (size_t at = 0; at < in.size(); at += blockSize) {
    const size_t n = std::min(blockSize, in.size() - at);
    const uint16_t got = convertBlock(conversion, reinterpret_cast<const uint8_t*>(in.data() + at),
                                      static_cast<uint16_t>(n), buffer);
    // The text is appended by length, not as a C string, so a zero byte in the output survives;
    // the Mode0PassesAll case depends on it.
    out.append(reinterpret_cast<const char*>(buffer), got);
  }
  return out;
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The texts are std::string rather than char pointers because one case holds a zero byte.
struct ConvertCase {
  const char* name;
  uint8_t mode;
  uint8_t filter;
  std::string in;
  std::string out;
};

class ConvertTest : public ::testing::TestWithParam<ConvertCase> {};

// Starting from the built-in settings keeps a case from inheriting what an earlier test left in
// the global record.
TEST_P(ConvertTest, GivesTheCleanedText) {
  settings = builtInSettings;
  settings.printMode = GetParam().mode;
  settings.filterControls = GetParam().filter;
  EXPECT_EQ(convert(GetParam().in), GetParam().out);
  // The result does not depend on where the blocks fall.
  EXPECT_EQ(convert(GetParam().in, 1), GetParam().out);
  // Blocks of two bytes cut "A\r\n\r\n" into "A\r", "\n\r" and "\n", so a line end is split across
  // calls; blocks of one byte split it everywhere.
  EXPECT_EQ(convert(GetParam().in, 2), GetParam().out);
}

// Mode 2 lets one empty line of a run through, mode 3 none. Blanks are written before it is known
// whether ink follows: in "A\r\n  \r\n \r\n\r\nB" the two-blank line passes as the one empty line,
// the next line's blank passes too but its line end is dropped, and so B comes out as " B".
// Literals such as "\x1b" "B" are split because B would otherwise be read as another hex digit,
// and the explicit length 5 carries the zero byte into the string.
INSTANTIATE_TEST_SUITE_P(
    Modes, ConvertTest,
    ::testing::Values(
        ConvertCase{"Mode2CrLf", 2, 1, "A\r\n\r\n\r\n\r\nB", "A\r\n\r\nB"},
        ConvertCase{"Mode2Lf", 2, 1, "A\n\n\n\nB", "A\n\nB"},
        ConvertCase{"Mode3CrLf", 3, 1, "A\r\n\r\n\r\n\r\nB", "A\r\nB"},
        ConvertCase{"Mode3Lf", 3, 1, "A\n\n\n\nB\n", "A\nB\n"},
        ConvertCase{"Mode2BlanksOnlyLinesCountAsEmpty", 2, 1, "A\r\n  \r\n \r\n\r\nB", "A\r\n  \r\n B"},
        ConvertCase{"Mode2DropsFormFeedsAlways", 2, 0, "A\fB\r\n", "AB\r\n"},
        ConvertCase{"Mode2FilterOnDropsControls", 2, 1, "A\x1b" "B\tC\r\n", "AB\tC\r\n"},
        ConvertCase{"Mode2FilterOffKeepsControls", 2, 0, "A\x1b" "B\r\n", "A\x1b" "B\r\n"},
        ConvertCase{"Mode1FilterOn", 1, 1, "a\f\x1b" "b\t\r\n\x01", "ab\t\r\n"},
        ConvertCase{"Mode1FilterOff", 1, 0, "a\f\x1b" "b\r\n\r\n\r\n\r\n", "a\f\x1b" "b\r\n\r\n\r\n\r\n"},
        ConvertCase{"Mode0PassesAll", 0, 1, std::string("a\f\x1b\x00z", 5), std::string("a\f\x1b\x00z", 5)},
        ConvertCase{"ModeAboveThreeActsAsOne", 7, 1, "a\fb\r\n\r\n\r\n", "ab\r\n\r\n\r\n"},
        // Long lines: blanks and ink pass in runs, and only ink ends a run of empty lines.
        ConvertCase{"Mode2LongBlankOnlyLinesCountAsEmpty", 2, 1,
                    "Alpha beta gamma\r\n            \r\n                \r\n\r\ndelta epsilon zeta\r\n",
                    "Alpha beta gamma\r\n            \r\n                delta epsilon zeta\r\n"},
        ConvertCase{"Mode3BytesFrom0x80AreInk", 3, 1, "A\r\n\r\n\xB0\xB1\xB2 shading and text\r\n\r\n\r\nB",
                    "A\r\n\xB0\xB1\xB2 shading and text\r\nB"},
        ConvertCase{"Mode1FilterDropsControlsInsideLongWords", 1, 1, "abcdefghij\x1bklmnopqrstuvwxyz\r\n",
                    "abcdefghijklmnopqrstuvwxyz\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The run has 600 line ends, more than a one-byte counter can hold, so a count that wrapped around
// would let further empty lines through.
TEST(Convert, LongBlankRunStaysSqueezed) {
  settings = builtInSettings;
  settings.printMode = 2;
  std::string in = "A";
  for (int i = 0; i < 600; ++i) in += "\r\n";
  in += "B";
  EXPECT_EQ(convert(in), "A\r\n\r\nB");
}

TEST(Convert, UserBoxCharactersTranslateFirst) {
  settings = builtInSettings;
  settings.printMode = 1;
  settings.userBoxOn = 1;
  EXPECT_EQ(convert("\xC9\xCD\xBB\r\n"), "+-+\r\n");
}

}  // namespace

namespace {

// The file under the cursor on a real temporary drive C:.
class RedirectDialog : public ::testing::Test {
 protected:
  // The order matters: the harness is reset before the headless platform starts, and drive C: is
  // mapped before it is selected as the start. Selecting its root makes a bare typed name mean a
  // file directly in root.
  void SetUp() override {
    harnessReset();
    platformStart(PlatformMode::headless);
    settings = builtInSettings;
    windowStackReset();
    menuColor = settings.colorMark;
    root = harnessMapTempDrive('C');
    harnessSelectStart('C', "\\");
  }
  void TearDown() override { platformEnd(); }

  // Writes straight to the host directory, past the drive layer, so the name is case-sensitive and
  // takes forward slashes. The temporary stream closes at the end of the statement, so the content
  // is in the file before a redirect starts.
  void write(const std::string& name, const std::string& content) {
    std::ofstream(root + "/" + name, std::ios::binary) << content;
  }
  // A missing file reads as an empty string, just like an empty one; tests about absence therefore
  // use exists().
  std::string read(const std::string& name) {
    std::ifstream in(root + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // stat follows links, so a link that leads nowhere counts as absent.
  bool exists(const std::string& name) {
    struct stat st;
    return ::stat((root + "/" + name).c_str(), &st) == 0;
  }
  // The entry under the cursor as the listing draws it: 12 name bytes, then the status character.
  static void cursorOn(const char* name) {
    setPageEntry(0, name, statusPlain, 0x07);
    placeCursor(0);
  }
  // The column counts from 0 within the row's text. A column past the end of that text throws
  // instead of giving an empty string.
  static std::string screenText(int row, int col, int length) {
    return harnessRowText(row).substr(static_cast<size_t>(col), static_cast<size_t>(length));
  }
  // Runs the redirect until it waits for a key nobody typed.
  static bool runsUntilWait() {
    // The harness throws when a key is wanted and none is queued. That leaves redirectFile in the
    // middle of its dialog with the window still on the screen, which is how the tests read
    // messages. A caller that goes on to another redirect calls windowStackReset first. False
    // means the redirect ran to its end.
    try {
      redirectFile();
    } catch (const HarnessInputExhausted&) {
      return true;
    }
    return false;
  }

  // Host directory that stands for C:\; the helpers put it in front of each name they are given.
  std::string root;
};

// The name and Enter are queued before the call because redirectFile takes its input while it
// runs. Mode 2 turns the three empty lines between A and B into one, and the target keeps the
// lower-case spelling that was typed.
TEST_F(RedirectDialog, WritesTheCleanedCopyAndAsksForARescan) {
  settings.printMode = 2;
  write("SRC.TXT", "A\n\n\n\nB\n");
  cursorOn("SRC.TXT");
  harnessText("out.txt");
  harnessKey(keyEnter);
  redirectFile();
  EXPECT_EQ(read("out.txt"), "A\n\nB\n");
  EXPECT_EQ(rescanRequested, 1);
  EXPECT_EQ(read("SRC.TXT"), "A\n\n\n\nB\n");
}

TEST_F(RedirectDialog, FullBlocksWithNothingDroppedAreCopiedWhole) {
  // Three blocks of 11,400 bytes and a short one, every byte passing in mode 0: the cleaned
  // bytes of a full block fit the buffer's other half.
  settings.printMode = 0;
  std::string text;
  // The loop stops at 34,977 bytes or just above. Each line carries a byte from 0x80 up and an
  // escape byte, which a filtering mode could change or drop.
  for (int i = 0; text.size() < 3 * 11400 + 777; ++i) text += "line " + std::to_string(i) + " \xC4\x1B\r\n";
  write("BIG.TXT", text);
  cursorOn("BIG.TXT");
  harnessText("copy.txt");
  harnessKey(keyEnter);
  redirectFile();
  // A plain truth check, since a failed EXPECT_EQ would print both texts of about 35,000 bytes.
  EXPECT_TRUE(read("copy.txt") == text);
}

// The first run takes just Esc, the second just Enter on an empty name. No pending input at the
// end proves that both keys were read and that no further question was asked.
TEST_F(RedirectDialog, EscOrAnEmptyNameWritesNothing) {
  write("SRC.TXT", "text\r\n");
  cursorOn("SRC.TXT");
  harnessKey(keyEsc);
  redirectFile();
  harnessKey(keyEnter);
  redirectFile();
  EXPECT_EQ(harnessPendingInput(), 0u);
  EXPECT_EQ(rescanRequested, 0);
}

// The spellings differ in letter case, drive, leading backslash and ".\" but lead to one file, so
// comparing the typed text with the listed name is not enough. Opening the target for writing
// first would already have emptied the source.
TEST_F(RedirectDialog, TheSourceUnderAnotherSpellingIsRefusedAndKept) {
  write("SRC.TXT", "keep me\r\n");
  const char* spellings[] = {"src.txt", "C:\\SRC.TXT", "\\src.TXT", ".\\SRC.TXT"};
  for (const char* typed : spellings) {
    // The round before stopped at a key wait with its windows open; they are cleared so that the
    // message checked below comes from this round.
    windowStackReset();
    cursorOn("SRC.TXT");
    harnessText(typed);
    harnessKey(keyEnter);
    ASSERT_TRUE(runsUntilWait()) << typed;
    EXPECT_EQ(screenText(13, 10, 27), "Cannot copy file to itself!") << typed;
    EXPECT_EQ(harnessAttr(13, 10), 0x4E);
    EXPECT_EQ(read("SRC.TXT"), "keep me\r\n") << typed;
  }
}

// Here the names really differ. The hard link shares the source's inode and the symbolic link
// resolves to it, so the refusal has to rest on which file is meant, not on its path.
TEST_F(RedirectDialog, ALinkToTheSourceIsTheSourceToo) {
  write("SRC.TXT", "keep me\r\n");
  ASSERT_EQ(::link((root + "/SRC.TXT").c_str(), (root + "/HARD.TXT").c_str()), 0);
  ASSERT_EQ(::symlink("SRC.TXT", (root + "/SOFT.TXT").c_str()), 0);
  for (const char* typed : {"HARD.TXT", "soft.txt"}) {
    windowStackReset();
    cursorOn("SRC.TXT");
    harnessText(typed);
    harnessKey(keyEnter);
    ASSERT_TRUE(runsUntilWait()) << typed;
    EXPECT_EQ(screenText(13, 10, 27), "Cannot copy file to itself!") << typed;
    EXPECT_EQ(read("SRC.TXT"), "keep me\r\n") << typed;
  }
}

// 'x' is no answer and the question stays; 'N' then declines. If 'x' had ended the question, 'N'
// would still be queued and land in the name typed for the second run, which would then miss
// OLD.TXT.
TEST_F(RedirectDialog, AnExistingTargetIsOverwrittenOnlyAfterYes) {
  write("SRC.TXT", "new\r\n");
  write("OLD.TXT", "old\r\n");
  cursorOn("SRC.TXT");
  harnessText("old.txt");
  harnessKey(keyEnter);
  harnessKey('x');
  harnessKey('N');
  redirectFile();
  EXPECT_EQ(read("OLD.TXT"), "old\r\n");

  cursorOn("SRC.TXT");
  harnessText("old.txt");
  harnessKey(keyEnter);
  harnessKey('y');
  redirectFile();
  EXPECT_EQ(read("OLD.TXT"), "new\r\n");
}

// The question shows the resolved drive path, not the typed text, so the user sees which file is
// at stake when the name goes through a link or "..".
TEST_F(RedirectDialog, TheOverwriteQuestionNamesTheFileItWouldReplace) {
  write("SRC.TXT", "new\r\n");
  ASSERT_EQ(::mkdir((root + "/SUB").c_str(), 0755), 0);
  write("SUB/OLD.TXT", "old\r\n");
  ASSERT_EQ(::symlink("SUB/OLD.TXT", (root + "/LINK.TXT").c_str()), 0);
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"sub\\old.txt", "C:\\SUB\\OLD.TXT"},
      {"LINK.TXT", "C:\\SUB\\OLD.TXT"},  // the file the link leads to
      {"\\sub\\..\\SUB\\OLD.TXT", "C:\\SUB\\OLD.TXT"},
  };
  for (const auto& c : cases) {
    windowStackReset();
    cursorOn("SRC.TXT");
    harnessText(c.typed);
    harnessKey(keyEnter);
    ASSERT_TRUE(runsUntilWait()) << c.typed;
    EXPECT_EQ(screenText(13, 9, 30), " File Exist!  Overwrite? (y/n)") << c.typed;
    // The name field is 32 columns wide. "C:\SUB\OLD.TXT" takes 14 of them, and the other 18 must
    // be blanks, with nothing of the background showing through.
    EXPECT_EQ(screenText(14, 8, 32), std::string(c.shown) + std::string(32 - std::strlen(c.shown), ' '))
        << c.typed;
    EXPECT_EQ(harnessChar(15, 7), 0xC8) << "the window's bottom frame";
  }
  // A long name keeps its end, cut in the middle.
  const std::string deep = "a_directory_with_a_long_name/another_long_directory_name";
  std::filesystem::create_directories(root + "/" + deep);
  write(deep + "/TARGET.TXT", "old\r\n");
  windowStackReset();
  cursorOn("SRC.TXT");
  // The target is typed as a host path, yet the question below names it by its drive.
  harnessText((root + "/" + deep + "/TARGET.TXT").c_str());
  harnessKey(keyEnter);
  ASSERT_TRUE(runsUntilWait());
  // The full drive path has 70 characters. The field shows the first 9, three dots and the last
  // 20, which makes 32 and keeps the file name whole.
  EXPECT_EQ(screenText(14, 8, 32), "C:\\a_dire...tory_name\\TARGET.TXT");
}

// Another program puts a link under the target's name while the overwrite question is shown:
// the file the question was about is the only one the answer may replace.
TEST_F(RedirectDialog, ALinkSwappedInDuringTheOverwriteQuestionIsNeverFollowed) {
  // This directory is mapped to no drive, so a link to it leads out of everything the program can
  // address.
  char outsideDir[] = "/tmp/qm-outside-XXXXXX";
  ASSERT_NE(::mkdtemp(outsideDir), nullptr);
  const std::string secret = std::string(outsideDir) + "/SECRET.TXT";
  struct Case {
    const char* what;
    const char* askedLinkTo;  // the target was a link to this when asked (nullptr: a file)
    std::string swappedTo;    // what the link put in its place leads to
  };
  const Case cases[] = {
      {"file -> link out of every drive", nullptr, secret},
      {"file -> link to another file", nullptr, "B.TXT"},
      {"link -> link out of every drive", "A.TXT", secret},
      {"link -> link to another file", "A.TXT", "B.TXT"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh drive, because the one before left a swapped link under the target's
    // name.
    harnessResetDrives();
    root = harnessMapTempDrive('C');
    harnessSelectStart('C', "\\");
    windowStackReset();
    std::ofstream(secret, std::ios::binary) << "secret\r\n";
    write("SRC.TXT", "new\r\n");
    write("A.TXT", "aaa\r\n");
    write("B.TXT", "bbb\r\n");
    const std::string target = root + "/OLD.TXT";
    if (c.askedLinkTo) ASSERT_EQ(::symlink(c.askedLinkTo, target.c_str()), 0);
    else write("OLD.TXT", "old\r\n");
    // The result is dropped: the call takes up any change noted so far, so the check after the
    // redirect speaks of this run.
    dosListedFileChanged();
    cursorOn("SRC.TXT");
    harnessText("OLD.TXT");
    harnessKey(keyEnter);
    // The callback stands in the input queue between the Enter that confirms the name and the 'y'
    // that answers, so the swap happens while the question is open. A failed ASSERT in it leaves
    // the lambda, not the test.
    harnessRun([&] {
      ASSERT_EQ(::unlink(target.c_str()), 0);
      ASSERT_EQ(::symlink(c.swappedTo.c_str(), target.c_str()), 0);
    });
    harnessKey('y');
    harnessKey(keyEnter);  // read, the refusal's window closes
    // The counter runs on through the cases, so the check compares against its value just before
    // the redirect.
    const int beeps = harnessBeeps();
    redirectFile();
    // read() would put root in front of the name, so this file outside the drive is opened
    // directly.
    std::ifstream in(secret, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "secret\r\n") << c.what;
    EXPECT_EQ(read("A.TXT"), "aaa\r\n") << c.what;
    EXPECT_EQ(read("B.TXT"), "bbb\r\n") << c.what;
    char link[4096] = {};
    // readlink gives the length of the link's text, or -1 for something that is no link. A match
    // shows that the swapped-in link still stands and was not replaced by the copy.
    EXPECT_EQ(::readlink(target.c_str(), link, sizeof link - 1), ssize_t(c.swappedTo.size())) << c.what;
    EXPECT_EQ(harnessBeeps(), beeps + 1) << c.what << ": the write error window";
    EXPECT_TRUE(dosListedFileChanged()) << c.what << ": the list is read again";
    if (!c.askedLinkTo) {
      // Nothing is left beside.
      EXPECT_FALSE(exists(".OLD.TXT")) << c.what;
    }
  }
  ::unlink(secret.c_str());
  ::rmdir(outsideDir);
}

// A directory passes a check for existence but cannot be read as a file. Both halves show that the
// source must prove readable before the target is touched: an old one keeps its content even after
// 'y', and a new one is not created.
TEST_F(RedirectDialog, ASourceThatCannotBeReadLeavesTheTargetAlone) {
  ASSERT_EQ(::mkdir((root + "/SUBD").c_str(), 0755), 0);  // attributes, but no file to read
  write("OLD.TXT", "keep\r\n");
  cursorOn("SUBD");
  harnessText("OLD.TXT");
  harnessKey(keyEnter);
  harnessKey('y');
  ASSERT_TRUE(runsUntilWait());
  EXPECT_EQ(screenText(23, 1, 28), "File not found!  Press a key");
  EXPECT_EQ(read("OLD.TXT"), "keep\r\n");
  windowStackReset();
  cursorOn("SUBD");
  harnessText("NEW.TXT");
  harnessKey(keyEnter);
  ASSERT_TRUE(runsUntilWait());
  EXPECT_FALSE(exists("NEW.TXT"));
}

// With a limit of 0 not one byte gets through. The empty target must be gone although the run
// stops at a key wait and does not return normally.
TEST_F(RedirectDialog, AFullDiskWithNothingWrittenRemovesTheEmptyTarget) {
  write("SRC.TXT", "some text\r\n");
  cursorOn("SRC.TXT");
  harnessFailWritesAfter(0, true);
  harnessText("FULL.TXT");
  harnessKey(keyEnter);
  ASSERT_TRUE(runsUntilWait());
  EXPECT_EQ(screenText(9, 26, 30), " DISK FULL! Save not complete.");
  EXPECT_EQ(screenText(11, 7, 26), " DELETING FILE ...FULL.TXT");
  EXPECT_FALSE(exists("FULL.TXT"));
}

TEST_F(RedirectDialog, AFailedWriteLeavesAnExistingTargetWholeAndANewNameAbsent) {
  std::string text;
  for (int i = 0; text.size() < 3 * 11400 + 500; ++i) text += "line " + std::to_string(i) + "\r\n";
  struct Fault {
    long after;  // bytes that still go through
    bool diskFull;
  };
  // The text has at least 34,700 bytes, so the faults fall before the first byte, inside the first
  // block (5000) and ten bytes into the third (22,810). The later ones catch a target that was
  // already partly written.
  const Fault faults[] = {{0, true}, {5000, true}, {2 * 11400 + 10, true}, {0, false}, {5000, false}};
  for (bool existed : {true, false}) {
    for (const Fault& f : faults) {
      const std::string what = std::string(existed ? "existing" : "new") + " target, fault after " +
                               std::to_string(f.after) + (f.diskFull ? " (full)" : " (I/O)");
      // A new drive for each of the ten combinations, so that a file left by one cannot pass for
      // the result of another.
      harnessResetDrives();
      root = harnessMapTempDrive('C');
      harnessSelectStart('C', "\\");
      windowStackReset();
      write("SRC.TXT", text);
      if (existed) write("OLD.TXT", "old contents\r\n");
      cursorOn("SRC.TXT");
      harnessText("OLD.TXT");
      harnessKey(keyEnter);
      if (existed) harnessKey('Y');
      harnessKey(keyEnter);  // the failure's window waits for it
      harnessFailWritesAfter(f.after, f.diskFull);
      // The return value is dropped: the run may finish or stop at another wait, and what counts
      // is the state of the drive afterwards.
      runsUntilWait();
      // -1 switches the fault off again before the next round.
      harnessFailWritesAfter(-1);
      if (existed) EXPECT_EQ(read("OLD.TXT"), "old contents\r\n") << what;
      else EXPECT_FALSE(exists("OLD.TXT")) << what;
      // Nothing is left beside it.
      std::vector<std::string> left;
      // The directory is read from the host, not through the program's listing, so a leftover
      // whose name starts with a dot is found too.
      if (DIR* d = ::opendir(root.c_str())) {
        while (dirent* e = ::readdir(d))
          if (e->d_name[0] != '.' || (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")))
            left.push_back(e->d_name);
        ::closedir(d);
      }
      // readdir gives names in no fixed order, and the comparison below needs one.
      std::sort(left.begin(), left.end());
      const std::vector<std::string> expected =
          existed ? std::vector<std::string>{"OLD.TXT", "SRC.TXT"} : std::vector<std::string>{"SRC.TXT"};
      EXPECT_EQ(left, expected) << what;
    }
  }
}

// The target is named through a link. Putting a new file in the link's place would destroy the
// link, and a new file put in place of OLD.TXT would lose mode 0640 unless it was carried over.
TEST_F(RedirectDialog, AnExistingTargetTakesTheNewContentKeepingItsModeAndLinks) {
  write("SRC.TXT", "new\r\n");
  write("OLD.TXT", "old\r\n");
  ASSERT_EQ(::chmod((root + "/OLD.TXT").c_str(), 0640), 0);
  ASSERT_EQ(::symlink("OLD.TXT", (root + "/LINK.TXT").c_str()), 0);
  cursorOn("SRC.TXT");
  harnessText("LINK.TXT");
  harnessKey(keyEnter);
  harnessKey('Y');
  redirectFile();
  EXPECT_EQ(read("OLD.TXT"), "new\r\n");
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report a regular file even if the
  // link were intact.
  ASSERT_EQ(::lstat((root + "/LINK.TXT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat((root + "/OLD.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The name is accepted and the failure comes on creating the file. One beep and no rescan request:
// nothing on the drive changed.
TEST_F(RedirectDialog, ATargetInAMissingDirectoryIsAWriteError) {
  write("SRC.TXT", "some text\r\n");
  cursorOn("SRC.TXT");
  harnessText("NODIR\\OUT.TXT");
  harnessKey(keyEnter);
  harnessKey(keyEnter);  // the write error's window waits for it
  const int beeps = harnessBeeps();
  redirectFile();
  EXPECT_EQ(harnessBeeps(), beeps + 1);
  EXPECT_EQ(rescanRequested, 0);
}

// D: is mapped inside C:'s own directory, so the host path lies under two drives. The blank and
// the mixed case in "Out File.txt" must reach the disk as typed.
TEST_F(RedirectDialog, AHostPathTargetGoesThroughTheDriveThatHoldsIt) {
  write("SRC.TXT", "some text\r\n");
  ASSERT_EQ(::mkdir((root + "/dd").c_str(), 0755), 0);
  harnessMapDrive('D', root + "/dd");
  harnessSelectStart('C', "\\");
  cursorOn("SRC.TXT");
  harnessText((root + "/dd/Out File.txt").c_str());
  harnessKey(keyEnter);
  redirectFile();
  EXPECT_EQ(read("dd/Out File.txt"), "some text\r\n");
  EXPECT_EQ(rescanRequested, 1);
  // One that no drive holds is a missing directory: a write error, nothing made.
  rescanRequested = 0;
  cursorOn("SRC.TXT");
  // This path begins with the same characters as root but is a sibling of it, not a file below it.
  // Matching a drive by a bare string prefix would wrongly take it for C:.
  harnessText((root + "-not-mapped/OUT.TXT").c_str());
  harnessKey(keyEnter);
  harnessKey(keyEnter);  // the write error's window waits for it
  const int beeps = harnessBeeps();
  redirectFile();
  EXPECT_EQ(harnessBeeps(), beeps + 1);
  EXPECT_EQ(rescanRequested, 0);
}

// No key is queued, so a box that waited for one would end the test with the harness's exception.
// The blank columns afterwards show that it took its text off the screen.
TEST_F(RedirectDialog, NotATextFileBox) {
  notTextFileBox();
  // The box holds for eleven units and closes again by itself.
  EXPECT_EQ(harnessBeeps(), 1);
  EXPECT_EQ(screenText(9, 22, 22), std::string(22, ' '));
}

}  // namespace

namespace {

// The target keeps the source's charset; with box characters on each character becomes one.
class RedirectCharset : public RedirectDialog {
 protected:
  // The caller sets mode and box characters first. An old OUT.TXT is removed because its presence
  // would raise the overwrite question, for which no answer is queued.
  std::string redirect(const std::string& content) {
    write("SRC.TXT", content);
    if (exists("OUT.TXT")) ::unlink((root + "/OUT.TXT").c_str());
    cursorOn("SRC.TXT");
    harnessText("OUT.TXT");
    harnessKey(keyEnter);
    redirectFile();
    return read("OUT.TXT");
  }
  static std::string repeated(const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
  }
};

// With box characters on, a UTF-8 character of any length gives one output character: "ü" and "ß"
// become "##", not four signs. One invalid sequence makes the whole file count as single bytes, so
// in "caf\xC3\xA9 \xE9t\xE9" even the valid pair turns into "+#". In the cut case the first block
// holds 11,399 letters and the first byte of "é"; its second byte opens the next block.
TEST_F(RedirectCharset, EachSourceKeepsItsCharsetInEveryModeWithBoxCharactersOnAndOff) {
  // "é" cut by the 11,400-byte block's end, "╔" and "日" further on.
  const std::string cut = std::string(11399, 'a') + "\xC3\xA9\r\n\xE2\x95\x94\xE2\x95\x90 \xE6\x97\xA5\r\n";
  const struct {
    const char* what;
    std::string in;
    std::string boxOff;  // mode 1, filter on
    std::string boxOn;   // mode 1, filter on, box characters "+" ... "#"
  } cases[] = {
      {"ASCII", "plain\r\n", "plain\r\n", "plain\r\n"},
      {"code-page-437 box art", "\xC9\xCD\xBB caf\x82\r\n", "\xC9\xCD\xBB caf\x82\r\n", "+-+ caf#\r\n"},
      {"UTF-8 Latin", "Gr\xC3\xBC\xC3\x9F" "e\r\n", "Gr\xC3\xBC\xC3\x9F" "e\r\n", "Gr##e\r\n"},
      {"UTF-8 CJK and emoji", "\xE6\x97\xA5 \xF0\x9F\x98\x80\r\n", "\xE6\x97\xA5 \xF0\x9F\x98\x80\r\n", "# #\r\n"},
      {"UTF-8 box drawing", "\xE2\x94\x8C\xE2\x94\x80\xE2\x95\x97\r\n\xE2\x94\x82\r\n",
       "\xE2\x94\x8C\xE2\x94\x80\xE2\x95\x97\r\n\xE2\x94\x82\r\n", "+-+\r\n|\r\n"},
      {"invalid UTF-8", "caf\xC3\xA9 \xE9t\xE9\r\n", "caf\xC3\xA9 \xE9t\xE9\r\n", "caf+# #t#\r\n"},
      {"a character cut by the block's end", cut, cut, std::string(11399, 'a') + "#\r\n+- #\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    settings.printMode = 1;
    settings.userBoxOn = 0;
    EXPECT_EQ(redirect(c.in), c.boxOff);
    settings.userBoxOn = 1;
    EXPECT_EQ(redirect(c.in), c.boxOn);
    for (uint8_t mode : {0, 2, 3}) {
      settings.printMode = mode;
      for (uint8_t box : {0, 1}) {
        settings.userBoxOn = box;
        const std::string out = redirect(c.in);
        if (box) {
          // The built-in user characters lie below 0x80, so a byte from 0x80 up would be one that
          // escaped translation in this mode.
          for (unsigned char ch : out) ASSERT_LT(ch, 0x80) << int(mode);
        } else {
          EXPECT_EQ(out, c.boxOff) << int(mode);  // no empty lines, no control bytes
        }
      }
    }
  }
}

// "═" maps to 0xC4 and "é" to 0xFE, which a UTF-8 target gets as "─" and "■". The "é" grows from
// two bytes to three, so 35,000 bytes of pairs become 42,000: the output of a block can be longer
// than its input, and the buffer must allow for it.
TEST_F(RedirectCharset, UserBoxCharactersFrom0x80UpAreWrittenAsUtf8ToAUtf8Target) {
  settings.printMode = 1;
  settings.userBoxOn = 1;
  memcpy(settings.userBoxChars, "\xDA\xBF\xC0\xD9\xC5\xB3\xC4\xC3\xB4\xC2\xC1\xFE", 12);
  // Three blocks' worth of characters that all become three-byte user characters.
  const std::string in = repeated("\xE2\x95\x90\xC3\xA9", 7000) + "\r\n";
  const std::string out = redirect(in);
  EXPECT_EQ(out, repeated("\xE2\x94\x80\xE2\x96\xA0", 7000) + "\r\n");  // ─ and ■
  // A code-page-437 source keeps its bytes.
  EXPECT_EQ(redirect("\xCD\x82\r\n"), "\xC4\xFE\r\n");
}

TEST_F(RedirectCharset, A0x7FBeforeTheFirstUtf8CharacterIsWrittenTheSameWhereverTheBlockEnds) {
  settings.printMode = 1;
  settings.userBoxOn = 1;
  memcpy(settings.userBoxChars, "\xDA\xBF\xC0\xD9\xC5\xB3\xC4\xC3\xB4\xC2\xC1\xFE", 12);
  // 0x7F and "é" take the user's "other" character (0xFE, "■"); "é" comes only in the second
  // block when the first ends near the 0x7F.
  const std::string tail = "\x7F" "abc \xC3\xA9\r\n";
  // With 100 letters everything fits in one block. With 11,398 the 0x7F is the second to last byte
  // of the first block, with 11,399 the last, and "é" is not yet in view when it is converted.
  for (size_t lead : {size_t{100}, size_t{11398}, size_t{11399}}) {
    SCOPED_TRACE(lead);
    // The target's form for 0x7F hangs on a character that comes later: three UTF-8 bytes here,
    // the single byte 0xFE where none follows.
    EXPECT_EQ(redirect(std::string(lead, 'a') + tail),
              std::string(lead, 'a') + "\xE2\x96\xA0" "abc \xE2\x96\xA0\r\n");
  }
  // A file that never shows a character from 0x80 up keeps the code-page-437 byte.
  EXPECT_EQ(redirect(std::string(11399, 'a') + "\x7F\r\n"), std::string(11399, 'a') + "\xFE\r\n");
}

// Inputs a long fuzzing run found: 16 bytes of settings, then a text. The same text after a
// short run of letters and after one that puts the first block's end just inside it is written
// the same way.
TEST_F(RedirectCharset, FuzzFindingsWriteTheSameWhereverTheBlockEnds) {
  const std::string dir = QM_SOURCE_DIR "/fuzz/corpus/redirect_file";
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::strncmp(e->d_name, "finding-7f-", 11) == 0) names.push_back(e->d_name);
    ::closedir(d);
  }
  // A missing directory leaves the list empty, and the loop would then pass without testing
  // anything; the exact count prevents that.
  ASSERT_EQ(names.size(), 12u);
  // Two bits of the second settings byte pick the entry, so four are needed to cover each value;
  // "utf-8" fills two of them.
  static const char* const charsets[] = {"auto", "utf-8", "cp437", "utf-8"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string data = s.str();
    ASSERT_GE(data.size(), 16u);
    // Byte 0 gives the mode, byte 1 the switches, the box characters start at byte 2, and byte 14
    // moves the block's end. A byte 1 of 0x0B, for example, means box characters on, filter on and
    // charset entry 2, "cp437".
    const auto* setup = reinterpret_cast<const uint8_t*>(data.data());
    const std::string text = data.substr(16);
    ::setenv("QUILCHARSET", charsets[(setup[1] >> 2) & 3], 1);
    settings = builtInSettings;
    settings.printMode = static_cast<uint8_t>(setup[0] % 4);
    settings.userBoxOn = setup[1] & 1;
    settings.filterControls = (setup[1] >> 1) & 1;
    memcpy(settings.userBoxChars, setup + 2, sizeof settings.userBoxChars);
    // This gives 11,384 to 11,399 letters, so the first block ends between 16 bytes and 1 byte
    // into the text.
    const size_t near = 11400 - 1 - setup[14] % 16;
    const std::string a = redirect(std::string(near, 'a') + text);
    const std::string b = redirect(std::string(100, 'a') + text);
    // The letters pass unchanged, so cutting off as many bytes as were put in front leaves just
    // the converted text. The sizes are checked first because substr throws when it starts past
    // the end.
    ASSERT_GE(a.size(), near);
    ASSERT_GE(b.size(), 100u);
    EXPECT_EQ(a.substr(near), b.substr(100));
  }
  ::unsetenv("QUILCHARSET");
}

}  // namespace
