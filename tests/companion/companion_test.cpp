// qmcl in the headless harness: the printed bytes, the windows and the exit status.
#include "companion/companion.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "console/input.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "print/page_formatter.h"
#include "print/printer_channel.h"
#include "settings/settings_record.h"
#include "support/test_files.h"

namespace {

// One file printed as `qmcl NAME` prints it, on the started platform.
int printNamed(const std::string& name, bool interactive) {
  QmclRequest request;
  request.files = {name};
  std::strcpy(fileName, name.c_str());
  return runCompanion(request, interactive, true);
}

class Companion : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QUILDATA", ".", 1);  // the settings file beside the printed files
    harnessReset();
    platformStart(PlatformMode::headless);
    settings = builtInSettings;
    windowStackReset();
    root = harnessMapTempDrive('C');
    harnessSelectStart('C', "\\");
  }
  void TearDown() override {
    prnStatusTested = 0;
    platformEnd();
  }

  void write(const std::string& name, const std::string& content) {
    std::ofstream(root + "/" + name, std::ios::binary) << content;
  }
  void storeSettings(const SettingsRecord& record) {
    write("quil58.dat", std::string(reinterpret_cast<const char*>(&record), sizeof record));
  }
  int print(const char* name, bool interactive = true) { return printNamed(name, interactive); }
  static std::string lines(int count) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += "L" + std::to_string(i) + "\r\n";
    return s;
  }
  // Text lines ("L...") on each page of the printed stream, pages ended by form feeds.
  static std::vector<int> linesPerPrintedPage(const std::string& out) {
    std::vector<int> pages(1, 0);
    bool lineStart = true;
    for (char c : out) {
      if (c == '\f') {
        pages.push_back(0);
        lineStart = true;
        continue;
      }
      if (lineStart && c == 'L') ++pages.back();
      lineStart = c == '\n';
    }
    return pages;
  }

  static std::string screenText(int row, int col, int length) {
    return harnessRowText(row).substr(static_cast<size_t>(col), static_cast<size_t>(length));
  }
  std::string root;
};

TEST_F(Companion, ModeTwoWithHeaderFillsFiftyFiveLinesThenFiftyFour) {
  SettingsRecord record = builtInSettings;
  record.printMode = 2;
  storeSettings(record);
  write("REPORT.TXT", lines(200));
  EXPECT_EQ(print("report.txt"), companionPrinted);
  const std::vector<int> pages = linesPerPrintedPage(harnessPrinterBytes());
  ASSERT_GE(pages.size(), 4u);
  EXPECT_EQ(pages[0], 55);
  EXPECT_EQ(pages[1], 54);
  EXPECT_EQ(pages[2], 54);
  EXPECT_EQ(pages[3], 200 - 55 - 54 - 54);
  // The final form feed, and nothing after it.
  EXPECT_EQ(harnessPrinterBytes().back(), '\f');
  EXPECT_EQ(harnessPrinterJobsEnded(), 1);
}

TEST_F(Companion, ModeTwoSqueezesBlankRuns) {
  SettingsRecord record = builtInSettings;
  record.printMode = 2;
  record.headerOff = 1;
  storeSettings(record);
  write("A.TXT", "A\r\n\r\n\r\n\r\nB\r\n");
  EXPECT_EQ(print("A.TXT"), companionPrinted);
    // A carriage return in column 0 is never sent; the third empty line is squeezed out.
  EXPECT_EQ(harnessPrinterBytes(), "A\r\n\nB\r\n\f");
}

TEST_F(Companion, ModeZeroEndsWithAFormFeedUnlessTheFileDoes) {
  SettingsRecord record = builtInSettings;
  record.printMode = 0;
  record.headerOff = 1;
  storeSettings(record);
  write("FF.TXT", "page\f");
  write("NOFF.TXT", "page\r\n");
  EXPECT_EQ(print("FF.TXT"), companionPrinted);
  EXPECT_EQ(harnessPrinterBytes(), "page\f");
  harnessResetPrinter();
  EXPECT_EQ(print("NOFF.TXT"), companionPrinted);
  EXPECT_EQ(harnessPrinterBytes(), "page\r\n\f");
}

// A file that ends where its page ends gets no second form feed, and an empty file none at all.
TEST_F(Companion, AFileEndingAtAPageEndGetsOneFormFeed) {
  SettingsRecord record = builtInSettings;
  record.headerOff = 1;
  storeSettings(record);
  write("SIXTY.TXT", lines(60));
  write("EMPTY.TXT", "");
  EXPECT_EQ(print("SIXTY.TXT"), companionPrinted);
  EXPECT_EQ(harnessPrinterBytes(), lines(60) + "\f");
  harnessResetPrinter();
  EXPECT_EQ(print("EMPTY.TXT"), companionPrinted);
  EXPECT_EQ(harnessPrinterBytes(), "");
}

TEST_F(Companion, WithoutASettingsFileTheDefaultsPrintAndNoPathWindowShows) {
  write("A.TXT", "hello\r\n");
  harnessKeyWhileBusy(0x1E61);  // an ordinary key while printing is dropped
  EXPECT_EQ(print("A.TXT"), companionPrinted);
  const std::string out = harnessPrinterBytes();
  EXPECT_NE(out.find("hello"), std::string::npos);
  // The header is on by default: the boxed header stands before the text.
  EXPECT_LT(out.find("A.TXT"), out.find("hello"));
  EXPECT_EQ(out.back(), '\f');
}

// Without QUILDATA the settings come from the user's settings directory, whatever the depth of
// the home: the job prints with them, and the path window shows where they were found.
TEST_F(Companion, SettingsFromTheUsersSettingsDirectoryOfAnyDepthPrintAndShowTheirPath) {
  unsetenv("QUILDATA");
  SettingsRecord record = builtInSettings;
  record.printMode = 2;
  record.headerOff = 1;
  for (size_t depth : {1u, 30u}) {
    std::string home = root + "/home";
    for (size_t i = 0; i < depth; ++i) home += "/deep-directory";
    ASSERT_EQ(std::system(("mkdir -p '" + home + "/quillmark'").c_str()), 0);
    std::ofstream(home + "/quillmark/quil58.dat", std::ios::binary)
        << std::string(reinterpret_cast<const char*>(&record), sizeof record);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    write("A.TXT", "A\r\n\r\n\r\n\r\nB\r\n");
    harnessResetPrinter();
    EXPECT_EQ(print("A.TXT"), companionPrinted) << depth;
    EXPECT_EQ(harnessPrinterBytes(), "A\r\n\nB\r\n\f") << depth;
    // The path stood inside its window: closing the windows leaves nothing of it behind.
    for (int row = 18; row <= 24; ++row)
      EXPECT_EQ(harnessRowText(row).find_first_not_of(' '), std::string::npos) << depth << " row " << row;
  }
  unsetenv("XDG_CONFIG_HOME");
}

TEST_F(Companion, SetupAndEndCodesFrameTheJob) {
  SettingsRecord record = builtInSettings;
  record.headerOff = 1;
  record.codeInit[0] = 27;
  record.codeInit[1] = 64;
  record.codeInit[2] = 0xFF;
  record.codeEnd[0] = 'E';
  record.codeEnd[1] = 0xFF;
  record.picaOn = 0;
  storeSettings(record);
  write("A.TXT", "x\r\n");
  EXPECT_EQ(print("A.TXT"), companionPrinted);
  EXPECT_EQ(harnessPrinterBytes(), "\x1b@x\r\n\fE");
}

TEST_F(Companion, EscStopsWithOneFormFeed) {
  SettingsRecord record = builtInSettings;
  record.headerOff = 1;
  record.printMode = 0;  // no form feeds at the page ends
  storeSettings(record);
  write("A.TXT", lines(1000));
  write("B.TXT", "second file\r\n");
  harnessKeyWhileBusy(keyEsc);
  // Esc ends the run as printed: the files after the stopped one are not printed.
  QmclRequest request;
  request.files = {"A.TXT", "B.TXT"};
  EXPECT_EQ(runCompanionFiles(request, true), companionPrinted);
  // The keyboard is looked at between slices of the file: the job stops early, with one form feed
  // and nothing after it.
  const std::string out = harnessPrinterBytes();
  EXPECT_LT(out.size(), lines(1000).size() / 4);
  EXPECT_EQ(out.back(), '\f');
  EXPECT_EQ(out.find('\f'), out.size() - 1);
}

// Esc on a printer that is behind: what it has not taken is dropped and the form feed and the
// End code follow what it took; a printer that takes nothing for 2 s has them given up, said so.
TEST_F(Companion, EscOnASlowOrStalledPrinterEndsWithTheFormFeedAndTheEndCode) {
  SettingsRecord record = builtInSettings;
  record.headerOff = 1;
  record.printMode = 0;
  record.codeEnd[0] = 'E';
  record.codeEnd[1] = 0xFF;
  storeSettings(record);
  write("A.TXT", lines(40000));
  struct Case {
    const char* name;
    int stallWaits;  // -1: for good
  } cases[] = {{"stalled", -1}, {"slow", 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harnessResetPrinter();
    windowStackReset();
    harnessPrinterStallAtByte(2000, c.stallWaits);
    harnessKeyAfterPrinted(keyEsc, 2000);
    if (c.stallWaits > 0) {
      // Esc ended the file: the run still ends as printed.
      EXPECT_EQ(print("A.TXT"), companionStopped);
    } else {
      // The box waits for a key that nobody types.
      EXPECT_THROW(print("A.TXT"), HarnessInputExhausted);
      EXPECT_GE(harnessVirtualMs(), 2000u);
      EXPECT_EQ(screenText(1, 22, 32), "Form feed and End code not sent:");
      EXPECT_EQ(screenText(2, 22, 32), "the printer took nothing for 2 s");
      EXPECT_EQ(screenText(3, 22, 11), "Press a key");
    }
    const std::string out = harnessPrinterBytes();
    EXPECT_EQ(out.substr(2000), c.stallWaits > 0 ? "\fE" : "");
    EXPECT_EQ(out.substr(0, 2000), lines(40000).substr(0, 2000));
  }
}

TEST_F(Companion, LongPathsAndDeepDirectoriesPrint) {
  // Ten levels: a DOS path of 90 characters and a host path longer still.
  std::string rel, dos;
  for (int i = 0; i < 10; ++i) {
    const std::string level = "Level_0" + std::to_string(i);
    rel += "/" + level;
    dos += "\\" + std::string("LEVEL_0") + std::to_string(i);
    ASSERT_EQ(::mkdir((root + rel).c_str(), 0755), 0);
  }
  SettingsRecord record = builtInSettings;
  record.headerOff = 1;
  storeSettings(record);
  write(rel.substr(1) + "/quil58.dat", std::string(reinterpret_cast<const char*>(&record), sizeof record));
  const std::string longFile(200, 'n');
  write(rel.substr(1) + "/deep.txt", "deep\r\n");
  write(rel.substr(1) + "/" + longFile + ".txt", "long\r\n");
  struct Case {
    const char* what;
    std::string startDir;  // DOS directory qmcl is started in
    std::string typed;
    const char* printed;
  } cases[] = {
      {"a long absolute host path", "\\", root + rel + "/deep.txt", "deep\r\n\f"},
      {"a long DOS path", "\\", "C:" + dos + "\\deep.txt", "deep\r\n\f"},
      {"a short name inside the deep directory", dos, "deep.txt", "deep\r\n\f"},
      {"a 200-character name", dos, longFile + ".txt", "long\r\n\f"},
  };
  for (const Case& c : cases) {
    harnessResetPrinter();
    harnessSelectStart('C', c.startDir);
        EXPECT_EQ(printNamed(c.typed.c_str(), false), companionPrinted) << c.what;
    EXPECT_EQ(harnessPrinterBytes(), c.printed) << c.what;
    char cwd[dosMaxDir + 1];
    ASSERT_EQ(dosGetCurrentDir(0, cwd), dosOk);
    EXPECT_EQ("\\" + std::string(cwd), c.startDir == "\\" ? "\\" : c.startDir) << c.what;
  }
}

TEST_F(Companion, TheHeaderShowsTheNameOnDiskUnlessEveryPartIsAnEightThreeName) {
  ASSERT_EQ(::mkdir((root + "/Work").c_str(), 0755), 0);
  write("Work/My Report.txt", "x\r\n");
  write("Work/notes.txt", "x\r\n");
  struct Case {
    std::string typed;
    std::string named;
  } cases[] = {
      {"work\\notes.txt", "WORK\\NOTES.TXT"},  // 8.3 parts: as always, in capitals
      {"work\\myrepo~1.txt", "WORK\\MYREPO~1.TXT"},
      {"Work/my report.txt", "Work/My Report.txt"},
      {root + "/Work/notes.txt", (root + "/Work/notes.txt").substr(0, 55)},
  };
  for (const Case& c : cases) {
    harnessResetPrinter();
        EXPECT_EQ(printNamed(c.typed.c_str(), false), companionPrinted) << c.typed;
    const std::string out = harnessPrinterBytes();
    const size_t at = out.find("Filename:     \xB3 ");
    ASSERT_NE(at, std::string::npos) << c.typed;
    EXPECT_EQ(out.substr(at + 16, c.named.size() + 1), c.named + " ") << c.typed;
  }
}

// A pipe or a device named on the command line prints as a file does: read once, to its end,
// in the blocks a pipe gives (a writer that pauses between parts), with the name as typed and
// the file date left blank (a pipe has none).
TEST_F(Companion, APipeOrADeviceNamedOnTheCommandLinePrints) {
  SettingsRecord record = builtInSettings;
  record.printMode = 0;
  storeSettings(record);
  harnessMapDrive('D', "/dev");  // holds /dev/fd and /dev/null
  harnessSelectStart('C', "\\");
  // Longer than a read block, shorter than a pipe's buffer: a writer never waits for the reader.
  const std::string body = lines(6000);
  const std::string utf8 = "caf\xC3\xA9 na\xC3\xAFve\r\n";  // the look-ahead meets no seek
  struct Case {
    const char* what;
    const char* kind;  // "fifo": a named pipe in the drive, "fd": /dev/fd/N of a pipe, "null"
    std::string text;
    std::string printed;  // what reaches the printer
  } cases[] = {
      {"a named pipe with a writer", "fifo", body, body},
      {"a pipe through /dev/fd", "fd", body, body},
      {"UTF-8 text through a pipe", "fd", utf8, "caf\x82 na\x8Bve\r\n"},
      {"/dev/null is an empty file", "null", "", ""},
  };
  for (const Case& c : cases) {
    harnessResetPrinter();
    std::string typed;
    int fds[2] = {-1, -1};
    std::thread writer;
    auto feed = [&c](int fd) {
      // Two writes apart: the reader meets a short read before the end.
      const size_t half = c.text.size() / 2;
      (void)!::write(fd, c.text.data(), half);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      for (size_t at = half; at < c.text.size();) {
        const ssize_t n = ::write(fd, c.text.data() + at, c.text.size() - at);
        if (n <= 0) break;
        at += size_t(n);
      }
      ::close(fd);
    };
    if (std::string(c.kind) == "fifo") {
      const std::string path = root + "/PIPE.TXT";
      ::unlink(path.c_str());
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      typed = "pipe.txt";
      writer = std::thread([path, feed] { feed(::open(path.c_str(), O_WRONLY)); });
    } else if (std::string(c.kind) == "fd") {
      ASSERT_EQ(::pipe(fds), 0);
      typed = "/dev/fd/" + std::to_string(fds[0]);
      const int w = fds[1];
      writer = std::thread([w, feed] { feed(w); });
    } else {
      typed = "/dev/null";
    }
        EXPECT_EQ(printNamed(typed.c_str(), false), companionPrinted) << c.what;
    // A reader of its own lets the named pipe's writer go when the job never opened the pipe.
    const int spare = std::string(c.kind) == "fifo" ? ::open((root + "/PIPE.TXT").c_str(), O_RDONLY | O_NONBLOCK) : -1;
    if (writer.joinable()) writer.join();
    if (spare >= 0) ::close(spare);
    if (fds[0] >= 0) ::close(fds[0]);
    // The header's box, its blank line, then the text, whole and once, and the final form feed.
    const std::string out = harnessPrinterBytes();
    const std::string want = "\xD9\r\n\r\n" + std::string(c.printed) + "\f";
    EXPECT_TRUE(out.size() >= want.size() && out.compare(out.size() - want.size(), want.size(), want) == 0)
        << c.what << ": " << out.size() << " bytes, ending "
        << out.substr(out.size() > 40 ? out.size() - 40 : 0);
    const size_t name = out.find("Filename:     \xB3 ");
    ASSERT_NE(name, std::string::npos) << c.what;
    std::string shown = typed;
    if (shown == "pipe.txt") shown = "PIPE.TXT";
    if (shown[0] == '/') for (char& ch : shown) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(out.substr(name + 16, shown.size()), shown) << c.what;
    const size_t date = out.find(" File:D/T ");
    ASSERT_NE(date, std::string::npos) << c.what;
    EXPECT_EQ(out.substr(date + 12, 22), std::string(22, ' ')) << c.what;
  }
}

TEST_F(Companion, AMissingFileShowsTheBoxAndExitsOne) {
  harnessKey(keyEnter);
  EXPECT_EQ(print("NOPE.TXT"), companionFileNotFound);
  EXPECT_EQ(harnessPrinterBytes(), "");
  EXPECT_EQ(harnessPendingInput(), 0u);
}

TEST_F(Companion, AMissingFileBoxStandsInTheBuiltInHighlight) {
    EXPECT_THROW(printNamed("NOPE.TXT", true), HarnessInputExhausted);
  EXPECT_EQ(harnessRowText(10).substr(23, 6), "Error!");
  EXPECT_EQ(harnessRowText(11).substr(23, 15), "File not found.");
  EXPECT_EQ(harnessAttr(10, 23), 0x31);
}

TEST_F(Companion, APrinterNotReadyPrintsNothingAndExitsTwo) {
  write("A.TXT", "hello\r\n");
  harnessPrinterNotReady(true);
  harnessKey(keyEnter);
  EXPECT_EQ(print("A.TXT"), companionPrinterFailed);
  EXPECT_EQ(harnessPrinterBytes(), "");
}

// The printer box keeps its text and shows the reason on its free row, cut to the frame.
TEST_F(Companion, APrinterNotReadyBoxSaysWhyOnItsFreeRow) {
  write("A.TXT", "hello\r\n");
  struct Case {
    bool capture;
    const char* quilprn;
    const char* row3;  // columns 20-60
  } cases[] = {
      {true, "", "\xBA the printer is switched off           \xBA"},
      {false, "relative.prn", "\xBA QUILPRN=relative.prn is not a printer \xBA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quilprn);
    harnessPrinterCapture(c.capture);
    harnessPrinterNotReady(c.capture);
    setenv("QUILPRN", c.quilprn, 1);
    EXPECT_THROW(print("A.TXT"), HarnessInputExhausted);
    EXPECT_EQ(harnessRowText(2).substr(23, 31), " Printer not ready. Press a key");
    EXPECT_EQ(harnessRowText(3).substr(20, 41), c.row3);
    EXPECT_EQ(harnessAttr(3, 22), 0x31);
    windowStackReset();
  }
  unsetenv("QUILPRN");
}

TEST_F(Companion, APrinterFailingMidJobStopsAtOnceAndExitsTwo) {
  SettingsRecord record = builtInSettings;
  record.headerOff = 1;
  storeSettings(record);
  write("A.TXT", lines(100));
  harnessPrinterFailAtByte(20);
  EXPECT_EQ(print("A.TXT", false), companionPrinterFailed);
  EXPECT_LE(harnessPrinterBytes().size(), 20u);
}

// Each file is a job of its own, in the order given; one that cannot be read is told in the
// system's words and skipped, whether it is named as a host path or as a DOS path on a drive.
TEST_F(Companion, EachFilePrintsInOrderAsItsOwnJobAndAnUnreadableOneIsToldAndSkipped) {
  write("A.TXT", "alpha\r\n");
  write("B.TXT", "beta\r\n");
  ASSERT_EQ(mkdir((root + "/DIR").c_str(), 0755), 0);
  QmclRequest request;
  request.files = {root + "/A.TXT", root + "/NOPE.TXT", root + "/DIR", "NOPE.TXT", "DIR",
                   root + "/A.TXT/X", "B.TXT"};
  testing::internal::CaptureStderr();
  EXPECT_EQ(runCompanionFiles(request, false), companionFileNotFound);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "qmcl: " + root + "/NOPE.TXT: No such file or directory\n"
            "qmcl: " + root + "/DIR: Is a directory\n"
            "qmcl: NOPE.TXT: No such file or directory\n"
            "qmcl: DIR: Is a directory\n"
            "qmcl: " + root + "/A.TXT/X: Not a directory\n");
  const std::string out = harnessPrinterBytes();
  const size_t alpha = out.find("alpha\r\n"), beta = out.find("beta\r\n");
  ASSERT_NE(alpha, std::string::npos);
  ASSERT_NE(beta, std::string::npos);
  EXPECT_LT(alpha, beta);
  EXPECT_EQ(harnessPrinterJobsEnded(), 2) << "the files that could not be read make no job";
  // Both files printed whole, each with its header and its last form feed.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), 2);
  EXPECT_NE(out.find(root + "/A.TXT"), std::string::npos) << "the header names the file as typed";
}

// In a terminal a file that cannot be read holds nothing up when more files follow: no box waits
// for a key (the harness has none to give), and the message waits for the terminal's end.
TEST_F(Companion, InATerminalOnlyTheLastFilesBoxWaitsForAKey) {
  write("A.TXT", "alpha\r\n");
  QmclRequest request;
  request.files = {"NOPE.TXT", "A.TXT"};
  companionMessages.clear();
  EXPECT_EQ(runCompanionFiles(request, true), companionFileNotFound);
  EXPECT_NE(harnessPrinterBytes().find("alpha"), std::string::npos);
  EXPECT_EQ(companionMessages, "qmcl: NOPE.TXT: No such file or directory\n");
  request.files = {"A.TXT", "NOPE.TXT"};
  EXPECT_THROW(runCompanionFiles(request, true), HarnessInputExhausted);
  EXPECT_EQ(harnessRowText(11).substr(23, 15), "File not found.");
  companionMessages.clear();
}

// The options change what the stored settings say for this run only.
TEST_F(Companion, TheRequestOverridesTheStoredSettings) {
  SettingsRecord record = builtInSettings;
  record.headerOff = 1;
  storeSettings(record);
  write("A.TXT", "a\r\n\r\n\r\nb\r\n");
  write("L.TXT", lines(200));
  struct Case {
    const char* what;
    const char* file;
    void (*change)(QmclRequest&);
    bool (*holds)(const std::string& out);
  } cases[] = {
      {"stored: no header, mode 1", "A.TXT", [](QmclRequest&) {},
       [](const std::string& o) { return o.find("Filename:") == std::string::npos && o.find("a\r\n\n\nb\r\n") != std::string::npos; }},
      {"-m 2 squeezes the blank lines", "A.TXT", [](QmclRequest& r) { r.mode = 2; },
       [](const std::string& o) { return o.find("a\r\n\nb\r\n") != std::string::npos; }},
      {"--header", "A.TXT", [](QmclRequest& r) { r.header = 1; },
       [](const std::string& o) { return o.find("Filename:") != std::string::npos; }},
      {"--line-numbers", "A.TXT", [](QmclRequest& r) { r.lineNumbers = true; },
       [](const std::string& o) { return o.find("    1 a\r\n") != std::string::npos && o.find("    4 b\r\n") != std::string::npos; }},
      {"--pages=2-2: lines 61 to 120", "L.TXT", [](QmclRequest& r) { r.pageRange = true; r.firstPage = 2; r.lastPage = 2; },
       [](const std::string& o) {
         return o.rfind("L61\r\n", 0) == 0 && o.find("L120\r\n\f") != std::string::npos && o.back() == '\f' &&
                o.find("L121") == std::string::npos && o.find("L60\r") == std::string::npos;
       }},
  };
  for (const Case& c : cases) {
    harnessResetPrinter();
    QmclRequest request;
    request.files = {c.file};
    c.change(request);
    EXPECT_EQ(runCompanionFiles(request, false), companionPrinted) << c.what;
    EXPECT_TRUE(c.holds(harnessPrinterBytes())) << c.what << "\n" << harnessPrinterBytes().substr(0, 300);
  }
  EXPECT_EQ(readFile(root + "/quil58.dat").size(), sizeof record) << "the settings file is left as it was";
}

TEST_F(Companion, WithoutATerminalNothingWaits) {
  EXPECT_EQ(print("NOPE.TXT", false), companionFileNotFound);
  write("A.TXT", "hello\r\n");
  EXPECT_EQ(print("A.TXT", false), companionPrinted);
}

// The words are joined with their blanks removed only when none of them names a file (or is
// standard input) and the joined name does.
TEST(CompanionName, TheWordsAreJoinedOnlyWhenNoneNamesAFileAndTheJoinedOneDoes) {
  harnessReset();
  const std::string root = harnessMapTempDrive('C');
  harnessSelectStart('C', "\\");
  for (const char* name : {"my doc.txt", "mydoc.txt", "a.txt", "b.txt"}) std::ofstream(root + "/" + name) << "x";
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> files;
  } cases[] = {
      {{"my", "doc.txt"}, {"mydoc.txt"}},
      {{"my doc.txt"}, {"my doc.txt"}},
      {{"a.txt", "b.txt"}, {"a.txt", "b.txt"}},
      {{"a.txt", "nope.txt"}, {"a.txt", "nope.txt"}},
      {{"a", ".txt"}, {"a.txt"}},
      {{"no", "such.txt"}, {"no", "such.txt"}},
      {{"-", "a", ".txt"}, {"-", "a", ".txt"}},
      {{"C:\\A.TXT"}, {"C:\\A.TXT"}},
  };
  for (const Case& c : cases) {
    QmclRequest request;
    request.files = c.words;
    takeFileNames(request);
    EXPECT_EQ(request.files, c.files) << c.words[0];
  }
  // No length limit but the host's: a 200-character name split in two is taken whole.
  const std::string longName(100, 'a'), more(100, 'b');
  std::ofstream(root + "/" + longName + more) << "x";
  QmclRequest request;
  request.files = {longName, more};
  takeFileNames(request);
  EXPECT_EQ(request.files, std::vector<std::string>{longName + more});
  harnessResetDrives();
}

}  // namespace

namespace {

// The header's name line: "│ Filename:     │ " + the name field + "│".
std::string tail(const std::string& out, const std::string& end) {
  return out.size() < end.size() ? out : out.substr(out.size() - end.size());
}

std::string nameLine(const std::string& out) {
  const size_t at = out.find("\r\n") + 2;
  return out.substr(at, out.find("\r\n", at) - at);
}

TEST_F(Companion, AUtf8FileAndItsUtf8NamePrintAsCharactersOnEachRouteKind) {
  write("Gr\xC3\xBC\xC3\x9F" "e.txt", "K\xC3\xB6ln \xE2\x80\x94 \xE6\x97\xA5\r\n");
  // A raw printer: code page 437, the name field 59 characters wide as always.
  EXPECT_EQ(print("Gr\xC3\xBC\xC3\x9F" "e.txt", false), companionPrinted);
  std::string out = harnessPrinterBytes();
  EXPECT_EQ(nameLine(out), "\xB3 Filename:     \xB3 Gr\x81\xE1" "e.txt" + std::string(50, ' ') + "\xB3");
  EXPECT_EQ(tail(out, "\r\nK\x94ln - \xFE\r\n\f"), "\r\nK\x94ln - \xFE\r\n\f");
  // A plain-text queue: UTF-8 throughout, the box's right edge in the same column.
  harnessResetPrinter();
  harnessPrinterTextRoute(true);
  EXPECT_EQ(print("Gr\xC3\xBC\xC3\x9F" "e.txt", false), companionPrinted);
  out = harnessPrinterBytes();
  EXPECT_EQ(nameLine(out), "\u2502 Filename:     \u2502 Gr\u00FC\u00DF" "e.txt" + std::string(50, ' ') + "\u2502");
  EXPECT_EQ(tail(out, "\r\nK\xC3\xB6ln \xE2\x80\x94 \xE6\x97\xA5\r\n\f"), "\r\nK\xC3\xB6ln \xE2\x80\x94 \xE6\x97\xA5\r\n\f");
  // QUILCHARSET=cp437: every byte of the text a code-page-437 character, as always (the name is
  // shown in code page 437 either way).
  harnessResetPrinter();
  setenv("QUILCHARSET", "cp437", 1);
  EXPECT_EQ(print("Gr\xC3\xBC\xC3\x9F" "e.txt", false), companionPrinted);
  unsetenv("QUILCHARSET");
  out = harnessPrinterBytes();
  EXPECT_EQ(nameLine(out), "\xB3 Filename:     \xB3 Gr\x81\xE1" "e.txt" + std::string(50, ' ') + "\xB3");
  EXPECT_EQ(tail(out, "\r\nK\xC3\xB6ln \xE2\x80\x94 \xE6\x97\xA5\r\n\f"), "\r\nK\xC3\xB6ln \xE2\x80\x94 \xE6\x97\xA5\r\n\f");
}

TEST_F(Companion, AUtf8NameThatCodePage437LacksPrintsAsItsCharactersOnlyOnAPlainTextQueue) {
  write("\u65E5\u672C\u8A9E notes.txt", "n\r\n");
  EXPECT_EQ(print("\u65E5\u672C\u8A9E notes.txt", false), companionPrinted);
  EXPECT_EQ(nameLine(harnessPrinterBytes()),
            "\xB3 Filename:     \xB3 \xFE\xFE\xFE notes.txt" + std::string(46, ' ') + "\xB3");
  harnessResetPrinter();
  harnessPrinterTextRoute(true);
  EXPECT_EQ(print("\u65E5\u672C\u8A9E notes.txt", false), companionPrinted);
  EXPECT_EQ(nameLine(harnessPrinterBytes()),
            "\u2502 Filename:     \u2502 \u65E5\u672C\u8A9E notes.txt" + std::string(43, ' ') + "\u2502");
}

}  // namespace
