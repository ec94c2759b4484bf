// Printing end to end: quillmark on a real terminal (tmux) printing two marked files to a file
// target, and the real qmcl binary on fixture files with a settings file that quillmark wrote,
// checked by its printed bytes, its exit status, its standard error and its screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "support/tmux_session.h"

namespace {




bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The file's last-write time in local time, as the header prints it.
void setStamp(const std::string& path, int year, int month, int day, int hour, int minute) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  const time_t when = mktime(&t);
  timeval times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

void removeTree(const std::string& dir) {
  if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
}

// The printed forms of the header: "Mar.  3 1991 " and "  9:05 AM".
std::string printedDate(int year, int month, int day) {
  static const char* names[] = {"", "Jan.", "Feb.", "Mar.", "Apr.", "May ", "June",
                                "July", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."};
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s %2d %4d ", names[month], day, year);
  return buf;
}
std::string printedTime(int hour, int minute) {
  const int shown = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
  char buf[48];
  std::snprintf(buf, sizeof buf, " %2d:%02d %cM", shown, minute, hour >= 12 ? 'P' : 'A');
  return buf;
}

// The boxed header of a file printed at `now`, stamped 3 March 1991 9:05.
std::string header(const std::string& name, time_t now, const char* fileDateLabel) {
  tm t{};
  localtime_r(&now, &t);
  auto h = [](int n) { return std::string(static_cast<size_t>(n), '\xC4'); };
  std::string s;
  s += "\xDA" + h(15) + "\xC2" + h(60) + "\xBF\r\n";
  s += "\xB3 Filename:     \xB3 " + name + std::string(59 - name.size(), ' ') + "\xB3\r\n";
  s += "\xC3" + h(15) + "\xC5" + h(25) + "\xC2" + h(10) + "\xC2" + h(23) + "\xB4\r\n";
  s += "\xB3 Current date: \xB3 " + printedDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) +
       printedTime(t.tm_hour, t.tm_min) + "  \xB3" + fileDateLabel + "\xB3 " + printedDate(1991, 3, 3) +
       printedTime(9, 5) + "\xB3\r\n";
  s += "\xC0" + h(15) + "\xC1" + h(25) + "\xC1" + h(10) + "\xC1" + h(23) + "\xD9\r\n";
  s += "\r\n";
  return s;
}

// The minutes between two instants, one instant in each.
std::vector<time_t> minutesBetween(time_t from, time_t to) {
  std::vector<time_t> out;
  for (time_t t = from - from % 60; t <= to; t += 60) out.push_back(t);
  return out;
}


// Polls one row until it differs from `before`.
bool waitForChange(TmuxSession& s, int row, const std::string& before, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (s.row(row) != before) return true;
    usleep(20000);
  }
  return false;
}

// Starts quillmark in `dir` on drive C: = `root`, past the title screen to the list.
bool startQuillmark(TmuxSession& s, const std::string& root, const std::string& dir,
                    const std::vector<std::string>& env) {
  TmuxOptions o;
  o.env = env;
  o.env.push_back("QUILDRIVES=C=" + root);
  o.dir = dir;
  return startQuillmarkPastTitle(s, o, "PATH:C:\\");
}

// The settings file as quillmark writes it at its end, with the print mode and header setting
// changed in place (offsets 0x007 and 0x006 of the record).
void settingsFromQuillmark(const std::string& data, uint8_t printMode, uint8_t headerOff) {
  const std::string root = makeTempDir("qm-root");
  ASSERT_FALSE(root.empty());
  {
    TmuxSession s;
    ASSERT_TRUE(startQuillmark(s, root, root, {"QUILDATA=" + data})) << s.capture();
    ASSERT_TRUE(quitQuillmark(s)) << s.capture();
    EXPECT_EQ(s.exitStatus(), 0);
  }
  removeTree(root);
  std::string record = readFile(data + "/quil58.dat");
  ASSERT_EQ(record.size(), 528u);
  record[0x006] = static_cast<char>(headerOff);
  record[0x007] = static_cast<char>(printMode);
  writeFile(data + "/quil58.dat", record);
}

struct QmclRun {
  int status = -1;
  std::string err;
};

// The real qmcl without a terminal: standard input from /dev/null, standard output to a file.
QmclRun runQmcl(const std::string& dir, const std::vector<std::string>& env, const std::string& args) {
  const std::string errPath = dir + "/.stderr";
  std::string command = "cd '" + dir + "' && env";
  for (const std::string& e : env) command += " '" + e + "'";
  command += " '" QM_BINARY_DIR "/qmcl' " + args + " < /dev/null > '" + dir + "/.stdout' 2> '" + errPath + "'";
  QmclRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.err = readFile(errPath);
  ::unlink(errPath.c_str());
  ::unlink((dir + "/.stdout").c_str());
  return run;
}

std::string numberedLines(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += "L" + std::to_string(i) + "\r\n";
  return s;
}

// Text lines ("L...") on each printed page, pages ended by form feeds.
std::vector<int> linesPerPrintedPage(const std::string& out) {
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

class QmclEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root = makeTempDir("qmcl");
    data = makeTempDir("qmcl-data");
    ASSERT_FALSE(root.empty());
    ASSERT_FALSE(data.empty());
    out = root + "/OUT.PRN";
  }
  void TearDown() override {
    removeTree(root);
    removeTree(data);
  }
  // The environment of a run: drive C: is the fixture directory.
  std::vector<std::string> env(const std::string& printer) const {
    return {"QUILDRIVES=C=" + root, "QUILDATA=" + data, "QUILPRN=" + printer};
  }
  std::string root, data, out;
};

}  // namespace

using PrintEndToEnd = QmclEndToEnd;  // the same temporary drive and data directory

TEST_F(PrintEndToEnd, TwoMarkedFilesPrintToTheFileTarget) {
  const std::string work = root + "/WORK";
  ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
  const std::string printer = root + "/PRINTED.PRN";
  writeFile(work + "/ALPHA.TXT", "alpha line\r\n");
  writeFile(work + "/BETA.TXT", "beta one\r\n\r\nbeta two\r\n");
  writeFile(work + "/GAMMA.TXT", "not marked\r\n");
  for (const char* n : {"ALPHA.TXT", "BETA.TXT", "GAMMA.TXT"}) setStamp(work + "/" + n, 1991, 3, 3, 9, 5);

  TmuxSession s;
  ASSERT_TRUE(startQuillmark(s, root, work, {"QUILDATA=" + data, "QUILPRN=" + printer})) << s.capture();
  // The grid: ".", "..", then the files in order from row 5; the cursor starts on ".".
  ASSERT_TRUE(s.waitForRow(7, "ALPHA.TXT", 5000)) << s.capture();
  s.sendKeys({"Down", "Down"});
  ASSERT_TRUE(s.waitForRow(1, "ALPHA.TXT", 5000)) << s.row(1);
  std::string before = s.row(7);
  s.sendKeys({"Space"});
  ASSERT_TRUE(waitForChange(s, 7, before, 5000)) << s.row(7);
  s.sendKeys({"Down"});
  ASSERT_TRUE(s.waitForRow(1, "BETA.TXT", 5000)) << s.row(1);
  before = s.row(8);
  s.sendKeys({"Space"});
  ASSERT_TRUE(waitForChange(s, 8, before, 5000)) << s.row(8);

  s.sendKeys({"p"});
  ASSERT_TRUE(s.waitForText("Preview # of Printed Pages", 5000)) << s.capture();
  const time_t started = time(nullptr);
  s.sendKeys({"p"});

  // Each marked file in list order: its header, its text, the closing form feed; GAMMA.TXT not.
  // The header carries the minute of printing.
  auto expectedAt = [](time_t minute) {
    return header("ALPHA.TXT", minute, "File Date:") + "alpha line\r\n\f" +
           header("BETA.TXT", minute, "File Date:") + "beta one\r\n\nbeta two\r\n\f";
  };
  std::string printed;
  bool matched = false;
  for (int waited = 0; waited < 5000 && !matched; waited += 20) {
    usleep(20000);
    printed = readFile(printer);
    for (time_t minute : minutesBetween(started, time(nullptr)))
      if (printed == expectedAt(minute)) matched = true;
  }
  EXPECT_TRUE(matched) << "printed " << printed.size() << " bytes:\n" << printed;
  // Both files are unmarked again.
  EXPECT_TRUE(s.waitForRow(7, "ALPHA.TXT   \u2502", 5000)) << s.row(7);
  EXPECT_TRUE(s.waitForRow(8, "BETA.TXT    \u2502", 5000)) << s.row(8);
  EXPECT_EQ(printed.find("not marked"), std::string::npos);

  ASSERT_TRUE(quitQuillmark(s)) << s.capture();
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_TRUE(s.restored());
  EXPECT_EQ(readFile(data + "/quil58.dat").size(), 528u);
}

// A slow printer: the page counter moves while it takes the file. An abort (Esc, then Esc for all
// or T for this file) drops what it has not taken, and the form feed and the End code ("E") reach
// it right after the text it took.
TEST_F(PrintEndToEnd, ThePageCounterMovesWhileASlowPrinterTakesTheFileAndEscAborts) {
  settingsFromQuillmark(data, 0, 1);
  std::string record = readFile(data + "/quil58.dat");
  record[0x0AE] = 'E';
  record[0x0AF] = static_cast<char>(0xFF);
  writeFile(data + "/quil58.dat", record);
  const std::string work = root + "/WORK";
  ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + " of the report\r\n";
  writeFile(work + "/BIG.TXT", big);
  for (const char* answer : {"Escape", "t"}) {
    SCOPED_TRACE(answer);
    const std::string out = work + "/OUT";
    ::unlink(out.c_str());
    // A printer that takes 8 KiB every 50 ms.
    const std::string slow =
        "|while [ \"$(head -c 8192 | tee -a '" + out + "' | wc -c)\" -gt 0 ]; do sleep 0.05; done";
    TmuxSession s;
    ASSERT_TRUE(startQuillmark(s, root, work, {"QUILDATA=" + data, "QUILPRN=" + slow})) << s.capture();
    ASSERT_TRUE(s.waitForRow(7, "BIG.TXT", 5000)) << s.capture();
    s.sendKeys({"Down", "Down"});
    ASSERT_TRUE(s.waitForRow(1, "BIG.TXT", 5000)) << s.row(1);
    const std::string before = s.row(7);
    s.sendKeys({"Space"});
    ASSERT_TRUE(waitForChange(s, 7, before, 5000)) << s.row(7);
    s.sendKeys({"p"});
    ASSERT_TRUE(s.waitForText("Preview # of Printed Pages", 5000)) << s.capture();
    s.sendKeys({"p"});
    ASSERT_TRUE(s.waitForText(" Printing. Press [Esc] to abort", 5000)) << s.capture();
    auto pageShown = [&s]() {
      const std::string row = s.row(2);
      const size_t at = row.find(" PAGE # : ");
      return at == std::string::npos ? -1 : std::atoi(row.substr(at + 10, 5).c_str());
    };
    const int first = pageShown();
    usleep(600000);
    const int later = pageShown();
    EXPECT_GE(first, 1) << s.row(2);
    EXPECT_GT(later, first) << s.row(2);
    s.sendKeys({"Escape"});
    ASSERT_TRUE(s.waitForText("[Esc] Abort ALL  [T]his file or  [C]ontinue", 5000)) << s.capture();
    s.sendKeys({answer});
    // The job ends: the menu bar is drawn again over the status window.
    ASSERT_TRUE(s.waitForRow(3, "Redirect>file", 10000)) << s.capture();
    EXPECT_EQ(s.capture().find("Printing. Press"), std::string::npos);
    EXPECT_EQ(s.capture().find("The form feed"), std::string::npos);
    ASSERT_TRUE(quitQuillmark(s)) << s.capture();
    EXPECT_EQ(s.exitStatus(), 0);
    EXPECT_TRUE(s.restored());
    const std::string printed = readFile(out);
    ASSERT_GT(printed.size(), 2u);
    EXPECT_EQ(printed.substr(printed.size() - 2), "\fE");
    const std::string text = printed.substr(0, printed.size() - 2);
    EXPECT_LT(text.size(), big.size());
    EXPECT_TRUE(big.compare(0, text.size(), text) == 0) << text.size();
  }
}

// A printer command that never reads: the program stays alive while it waits. Esc opens the
// abort question at once, Esc ends the job, and no Esc is left over for the Quit menu.
TEST_F(PrintEndToEnd, APrinterThatNeverReadsLeavesEscWorking) {
  const std::string work = root + "/WORK";
  ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + " of the report\r\n";
  writeFile(work + "/BIG.TXT", big);
  for (const char* answer : {"Escape", "t"}) {
    SCOPED_TRACE(answer);
    const std::string pidFile = work + "/PID";
    ::unlink(pidFile.c_str());
    TmuxSession s;
    ASSERT_TRUE(startQuillmark(s, root, work,
                               {"QUILDATA=" + data, "QUILPRN=|echo $$ > '" + pidFile + "'; exec sleep 600"}))
        << s.capture();
    ASSERT_TRUE(s.waitForRow(7, "BIG.TXT", 5000)) << s.capture();
    s.sendKeys({"Down", "Down"});
    ASSERT_TRUE(s.waitForRow(1, "BIG.TXT", 5000)) << s.row(1);
    const std::string before = s.row(7);
    s.sendKeys({"Space"});
    ASSERT_TRUE(waitForChange(s, 7, before, 5000)) << s.row(7);
    s.sendKeys({"p"});
    ASSERT_TRUE(s.waitForText("Preview # of Printed Pages", 5000)) << s.capture();
    s.sendKeys({"p"});
    ASSERT_TRUE(s.waitForText(" Printing. Press [Esc] to abort", 5000)) << s.capture();
    usleep(300000);  // the pipe is full: the printer has stopped taking bytes
    s.sendKeys({"Escape"});
    ASSERT_TRUE(s.waitForText("[Esc] Abort ALL  [T]his file or  [C]ontinue", 2000)) << s.capture();
    s.sendKeys({answer});
    // The file ends at once; the form feed and the End code wait for a printer that takes
    // nothing, and are given up, with the reason.
    ASSERT_TRUE(s.waitForText("the printer took nothing for 2 s", 5000)) << s.capture();
    EXPECT_NE(s.row(10).find("The form feed and the End code were"), std::string::npos) << s.capture();
    EXPECT_NE(s.row(13).find("|echo $$ > "), std::string::npos) << s.capture();  // the route's reason
    // The command is stopped and reaped.
    const long pid = std::atol(readFile(pidFile).c_str());
    ASSERT_GT(pid, 0);
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << pid;
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForRow(3, "Redirect>file", 5000)) << s.capture();
    usleep(300000);
    EXPECT_EQ(s.capture().find("Quit Quillmark?"), std::string::npos) << s.capture();
    EXPECT_EQ(s.capture().find("PRINTER NOT READY"), std::string::npos) << s.capture();
    ASSERT_TRUE(quitQuillmark(s)) << s.capture();
    EXPECT_EQ(s.exitStatus(), 0);
    EXPECT_TRUE(s.restored());
  }
}

// A copy of the marked-files menu on a file that takes a while: "Copying to:" is on the screen
// while the copy runs (not only after it), and the free row of the status says how far it is.
TEST_F(PrintEndToEnd, ALongCopyShowsItsStatusAndHowFarItIs) {
  const std::string work = root + "/WORK";
  ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((root + "/TEMP").c_str(), 0755), 0);
  constexpr off_t kBytes = off_t{1} << 30;
  {
    std::ofstream f(work + "/BIG.DAT");
  }
  ASSERT_EQ(::truncate((work + "/BIG.DAT").c_str(), kBytes), 0);
  TmuxSession s;
  ASSERT_TRUE(startQuillmark(s, root, work, {"QUILDATA=" + data})) << s.capture();
  ASSERT_TRUE(s.waitForRow(7, "BIG.DAT", 5000)) << s.capture();
  s.sendKeys({"Down", "Down"});
  ASSERT_TRUE(s.waitForRow(1, "BIG.DAT", 5000)) << s.row(1);
  const std::string before = s.row(7);
  s.sendKeys({"Space"});
  ASSERT_TRUE(waitForChange(s, 7, before, 5000)) << s.row(7);
  s.sendKeys({"f"});
  ASSERT_TRUE(s.waitForText("[C]opy", 5000)) << s.capture();
  s.sendKeys({"c"});
  ASSERT_TRUE(s.waitForText("Enter path to copy to:", 5000)) << s.capture();
  s.sendText("TEMP");
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitForText("Copying to: \\TEMP\\BIG.DAT", 5000)) << s.capture();
  EXPECT_TRUE(s.waitForText("% copied: ", 5000)) << s.capture();
  ASSERT_TRUE(s.waitForRow(3, "Redirect>file", 60000)) << s.capture();
  struct stat st{};
  ASSERT_EQ(::stat((root + "/TEMP/BIG.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, kBytes);
  ::unlink((root + "/TEMP/BIG.DAT").c_str());
  ::unlink((work + "/BIG.DAT").c_str());
  ASSERT_TRUE(quitQuillmark(s)) << s.capture();
}

TEST_F(QmclEndToEnd, ModeTwoWithTheHeaderGivesFiftyFiveLinesThenFiftyFour) {
  settingsFromQuillmark(data, 2, 0);
  writeFile(root + "/REPORT.TXT", numberedLines(200));
  setStamp(root + "/REPORT.TXT", 1991, 3, 3, 9, 5);
  const time_t started = time(nullptr);
  const QmclRun run = runQmcl(root, env(out), "report.txt");
  const time_t ended = time(nullptr);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string printed = readFile(out);
  bool headerMatched = false;
  for (time_t minute : minutesBetween(started, ended))
    if (printed.rfind(header("REPORT.TXT", minute, " File:D/T "), 0) == 0) headerMatched = true;
  EXPECT_TRUE(headerMatched) << printed.substr(0, 500);
  const std::vector<int> pages = linesPerPrintedPage(printed);
  ASSERT_EQ(pages.size(), 5u);  // four pages and nothing after the final form feed
  EXPECT_EQ(pages[0], 55);
  EXPECT_EQ(pages[1], 54);
  EXPECT_EQ(pages[2], 54);
  EXPECT_EQ(pages[3], 200 - 55 - 54 - 54);
  EXPECT_EQ(pages[4], 0);
  EXPECT_EQ(printed.back(), '\f');

  // Mode 2 is in force: a run of empty lines keeps one of them.
  ::unlink(out.c_str());
  writeFile(root + "/GAPS.TXT", "A\r\n\r\n\r\n\r\nB\r\n");
  EXPECT_EQ(runQmcl(root, env(out), "GAPS.TXT").status, 0);
  const std::string gaps = readFile(out);
  const std::string tail = "\xD9\r\n\r\nA\r\n\nB\r\n\f";
  ASSERT_GE(gaps.size(), tail.size());
  EXPECT_EQ(gaps.substr(gaps.size() - tail.size()), tail);
}

TEST_F(QmclEndToEnd, ModeZeroAddsAFinalFormFeedOnlyWhenTheFileLacksOne) {
  settingsFromQuillmark(data, 0, 1);
  writeFile(root + "/FF.TXT", "page one\r\n\fpage two\f");
  writeFile(root + "/NOFF.TXT", "page one\r\n\fpage two\r\n");
  struct Case {
    const char* name;
    const char* printed;
  } cases[] = {{"FF.TXT", "page one\r\n\fpage two\f"}, {"NOFF.TXT", "page one\r\n\fpage two\r\n\f"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(out.c_str());
    const QmclRun run = runQmcl(root, env(out), c.name);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(out), c.printed);
  }
}

TEST_F(QmclEndToEnd, WithoutASettingsFileTheBuiltInDefaultsPrint) {
  // Mode 1 with the header, 66 lines a page less 6 to skip: 55 lines, then 54 on every page.
  writeFile(root + "/A.TXT", numberedLines(130));
  setStamp(root + "/A.TXT", 1991, 3, 3, 9, 5);
  const QmclRun run = runQmcl(root, env(out), "A.TXT");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string printed = readFile(out);
  EXPECT_EQ(printed.substr(0, 1), "\xDA");
  const std::vector<int> pages = linesPerPrintedPage(printed);
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[0], 55);
  EXPECT_EQ(pages[1], 54);
  EXPECT_EQ(pages[2], 130 - 55 - 54);
  EXPECT_FALSE(exists(data + "/quil58.dat"));  // qmcl never writes the settings
}

TEST_F(QmclEndToEnd, AMissingFileExitsOneAndSaysSoOnStandardError) {
  const QmclRun run = runQmcl(root, env(out), "NOPE.TXT");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "qmcl: NOPE.TXT: No such file or directory\n");
  EXPECT_FALSE(exists(out));
  // No argument at all: a usage error; a name of blanks only is still a name.
  const QmclRun none = runQmcl(root, env(out), "");
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "qmcl: no file named\nTry 'qmcl --help' for more information.\n");
  const QmclRun blank = runQmcl(root, env(out), "' '");
  EXPECT_EQ(blank.status, 1);
  EXPECT_EQ(blank.err, "qmcl:  : No such file or directory\n");
}

// A printer that fails, at the start or in the middle of the job: exit status 2 and the reason,
// naming the route and the host's cause, on standard error.
TEST_F(QmclEndToEnd, APrinterThatFailsExitsTwoAndSaysWhy) {
  writeFile(root + "/A.TXT", numberedLines(3000));
  const std::string nowhere = root + "/NO-SUCH-DIR/OUT.PRN";
  const std::string longCommand = "|cat > /dev/null; exit 3 # " + std::string(5000, 'c');
  struct Case {
    std::string quilprn;
    std::string reason;
  } cases[] = {
      {"relative.prn", "QUILPRN=relative.prn is not a printer route (a path must contain \"/\")"},
      {"|  ", "QUILPRN=|   names no command after \"|\""},
      {nowhere, nowhere + ": No such file or directory"},
      {root, root + ": Is a directory"},
      {"/dev/full", "/dev/full: No space left on device"},
      {"|false", "|false: the command exited with status 1"},
      {"|cat > /dev/null; exit 3", "|cat > /dev/null; exit 3: the command exited with status 3"},
      {"|kill -TERM $$", "|kill -TERM $$: the command was ended by signal 15 (Terminated)"},
      // A route longer than any fixed room keeps its reason whole.
      {longCommand, longCommand + ": the command exited with status 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quilprn);
    const QmclRun run = runQmcl(root, env(c.quilprn), "A.TXT");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "qmcl: printer not ready: " + c.reason + "\n");
  }
  EXPECT_FALSE(exists(root + "/NO-SUCH-DIR"));
}

TEST_F(QmclEndToEnd, OnATerminalTheStatusWindowsShowWhilePrinting) {
  settingsFromQuillmark(data, 2, 0);
  std::string big;
  for (int i = 0; i < 40000; ++i) big += "line " + std::to_string(i) + " of the report\r\n";
  writeFile(root + "/BIG.TXT", big);
  // A printer that takes nothing for a while: qmcl waits on it with its windows up.
  const std::string piped = root + "/PIPED.PRN";
  TmuxSession s;
  TmuxOptions o;
  o.command = QM_BINARY_DIR "/qmcl BIG.TXT";
  o.env = env("|sleep 2; cat > '" + piped + "'");
  o.dir = root;
  ASSERT_TRUE(s.start(o));
  ASSERT_TRUE(s.waitForText("Printing...", 5000)) << s.capture();
  EXPECT_EQ(s.row(12).substr(15), "\u2551 Quillmark Command Line Companion   Printing...  \u2551");
  EXPECT_NE(s.row(14).find("\u2551 BIG.TXT "), std::string::npos) << s.row(14);
  EXPECT_NE(s.row(15).find("\u2551  Pmode: 2 "), std::string::npos) << s.row(15);
  EXPECT_NE(s.row(19).find("\u2551Your default data found at:"), std::string::npos) << s.row(19);
  EXPECT_NE(s.row(20).find(data), std::string::npos) << s.row(20);
  ASSERT_TRUE(s.waitForExit(10000)) << s.capture();
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_TRUE(s.restored());
  const std::string printed = readFile(piped);
  EXPECT_NE(printed.find("line 39999 of the report\r\n"), std::string::npos);
  EXPECT_EQ(printed.back(), '\f');
}

// The CUPS library is loaded only by a job on a CUPS route (the dynamic loader's own trace says
// which libraries a run opened).
TEST_F(QmclEndToEnd, OnlyACupsRouteLoadsTheCupsLibrary) {
  writeFile(root + "/A.TXT", "a\r\n");
  struct Case {
    std::string printer;
    bool loads;
  } cases[] = {{out, false}, {"|cat > /dev/null", false}, {"cups:NOSUCHQUEUE", true}};
  for (const Case& c : cases) {
    std::vector<std::string> e = env(c.printer);
    e.push_back("LD_DEBUG=files");
    e.push_back("CUPS_SERVER=127.0.0.1:9");
    const QmclRun run = runQmcl(root, e, "a.txt");
    EXPECT_EQ(run.err.find("libcups") != std::string::npos, c.loads) << c.printer;
  }
}

// On a terminal a printer that never reads does not hold qmcl: Esc ends it at once.
TEST_F(QmclEndToEnd, OnATerminalEscEndsAJobWhosePrinterNeverReads) {
  std::string big;
  for (int i = 0; i < 40000; ++i) big += "line " + std::to_string(i) + " of the report\r\n";
  writeFile(root + "/BIG.TXT", big);
  TmuxSession s;
  TmuxOptions o;
  o.command = QM_BINARY_DIR "/qmcl BIG.TXT";
  o.env = env("|sleep 600");
  o.dir = root;
  ASSERT_TRUE(s.start(o));
  ASSERT_TRUE(s.waitForText("Printing...", 5000)) << s.capture();
  usleep(300000);  // the pipe is full
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitForText("Form feed and End code not sent:", 5000)) << s.capture();
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitForExit(3000)) << s.capture();
  EXPECT_TRUE(s.restored());
}

TEST_F(QmclEndToEnd, OnATerminalAMissingFileShowsTheBoxUntilAKey) {
  TmuxSession s;
  TmuxOptions o;
  o.command = QM_BINARY_DIR "/qmcl NOPE.TXT";
  o.env = env(out);
  o.dir = root;
  ASSERT_TRUE(s.start(o));
  ASSERT_TRUE(s.waitForText("File not found.", 5000)) << s.capture();
  EXPECT_NE(s.row(10).find("\u2551  Error!"), std::string::npos) << s.row(10);
  EXPECT_NE(s.row(11).find("File not found."), std::string::npos);
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitForExit(5000)) << s.capture();
  EXPECT_EQ(s.exitStatus(), 1);
  EXPECT_TRUE(s.restored());
  // Once the screen is given back, the reason stands in the terminal.
  EXPECT_NE(s.capture().find("qmcl: NOPE.TXT: No such file or directory"), std::string::npos) << s.capture();
}

// A print server that takes connections and never answers them: a loopback listener that keeps
// what it takes, until it is stopped or, after `closeAfterMs`, goes away on its own.
class SilentPrintServer {
 public:
  explicit SilentPrintServer(int closeAfterMs = -1) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    taker_ = std::thread([this, closeAfterMs] {
      std::vector<int> taken;
      const auto start = std::chrono::steady_clock::now();
      for (;;) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (stop_ || (closeAfterMs >= 0 && ms >= closeAfterMs)) break;
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 20) == 1) taken.push_back(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC));
      }
      ::close(listener_);
      for (int fd : taken) ::close(fd);
    });
  }
  ~SilentPrintServer() {
    stop_ = true;
    if (taker_.joinable()) taker_.join();
  }
  int port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread taker_;
};

// Without a terminal qmcl gives a print server that never answers up after 15 s, with the reason;
// one that goes away while it is waited for is said to have gone away, not to refuse connections,
// and the cause given is the connection's own, not the library's look-up answer.
TEST_F(QmclEndToEnd, APrintServerThatNeverAnswersIsGivenUpWithTheReason) {
  writeFile(root + "/A.TXT", "a line\r\n");
  struct Case {
    const char* name;
    int closeAfterMs;  // -1: never
    const char* reason;
  } cases[] = {
      {"silent", -1, "did not answer in 15 s"},
      {"killed", 1500, "went away without answering (now: Connection refused)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SilentPrintServer server(c.closeAfterMs);
    ASSERT_GT(server.port(), 0);
    std::vector<std::string> e = env("cups");
    e.push_back("CUPS_SERVER=" + server.address());
    const auto start = std::chrono::steady_clock::now();
    const QmclRun run = runQmcl(root, e, "A.TXT");
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("qmcl: printer not ready: QUILPRN=cups: the print server at " + server.address() + " " +
                                c.reason,
                            0),
              0u)
        << run.err;
    EXPECT_LT(seconds, 40) << run.err;
  }
}

// On a terminal the wait for a silent print server is shown, and Esc ends it.
TEST_F(QmclEndToEnd, OnATerminalTheWaitForASilentPrintServerIsShownAndEscEndsIt) {
  writeFile(root + "/A.TXT", "a line\r\n");
  SilentPrintServer server;
  ASSERT_GT(server.port(), 0);
  TmuxSession s;
  TmuxOptions o;
  o.command = QM_BINARY_DIR "/qmcl A.TXT";
  o.env = env("cups");
  o.env.push_back("CUPS_SERVER=" + server.address());
  o.dir = root;
  ASSERT_TRUE(s.start(o));
  ASSERT_TRUE(s.waitForText("Waiting for the print server. [Esc] gives up", 5000)) << s.capture();
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitForExit(5000)) << s.capture();
  EXPECT_TRUE(s.restored());
}

namespace {

// A process that runs (a zombie has ended).
bool processLives(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Every pid in the file has ended within a second.
void expectEnded(const std::string& pidFile) {
  std::istringstream in(readFile(pidFile));
  int count = 0;
  for (long pid = 0; in >> pid; ++count) {
    bool lives = processLives(pid);
    for (int i = 0; i < 100 && lives; ++i) {
      usleep(10000);
      lives = processLives(pid);
    }
    EXPECT_FALSE(lives) << pid;
  }
  EXPECT_GT(count, 0) << "no pid in " << pidFile;
}

bool waitForLine(const std::string& path, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    if (readFile(path).find('\n') != std::string::npos) return true;
    usleep(10000);
  }
  return false;
}

// Printer commands that do not end when their input closes: one that never reads, one that reads
// everything and then goes on with a child of its own. PIDS: where each writes the pids to end.
struct LingeringCommand {
  const char* name;
  const char* command;
};
const LingeringCommand kLingering[] = {
    {"never reads", "echo $$ > PIDS; exec sleep 1000"},
    {"reads, then sleeps", "cat > /dev/null; sleep 1000 & echo $$ $! > PIDS; wait"},
};
std::string withPidFile(const char* command, const std::string& pidFile) {
  std::string c = command;
  c.replace(c.find("PIDS"), 4, "'" + pidFile + "'");
  return "|" + c;
}

}  // namespace

// At a job's normal end qmcl waits for its command to end; on a terminal the wait is shown, and
// Esc ends the command and everything it started, with the reason.
TEST_F(QmclEndToEnd, OnATerminalEscEndsACommandThatDoesNotEndAtTheJobsEnd) {
  writeFile(root + "/A.TXT", "a line\r\n");
  for (const LingeringCommand& c : kLingering) {
    SCOPED_TRACE(c.name);
    const std::string pids = root + "/PIDS";
    ::unlink(pids.c_str());
    TmuxSession s;
    TmuxOptions o;
    o.command = QM_BINARY_DIR "/qmcl A.TXT";
    o.env = env(withPidFile(c.command, pids));
    o.dir = root;
    ASSERT_TRUE(s.start(o));
    ASSERT_TRUE(s.waitForText("Waiting for the command to end. [Esc] ends it", 5000)) << s.capture();
    ASSERT_TRUE(waitForLine(pids, 5000));
    s.sendKeys({"Escape"});
    ASSERT_TRUE(s.waitForText("ended with Esc", 5000)) << s.capture();
    expectEnded(pids);
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForExit(5000)) << s.capture();
    EXPECT_EQ(s.exitStatus(), 2);
    EXPECT_TRUE(s.restored());
  }
}

// quillmark's status window says it waits for the command, and Esc ends it with the reason.
TEST_F(PrintEndToEnd, TheStatusWindowWaitsForACommandThatDoesNotEndAndEscEndsIt) {
  const std::string work = root + "/WORK";
  ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
  writeFile(work + "/A.TXT", "a line\r\n");
  const std::string pids = work + "/PIDS";
  TmuxSession s;
  ASSERT_TRUE(startQuillmark(s, root, work, {"QUILDATA=" + data, "QUILPRN=" + withPidFile(kLingering[1].command, pids)}))
      << s.capture();
  ASSERT_TRUE(s.waitForRow(7, "A.TXT", 5000)) << s.capture();
  s.sendKeys({"Down", "Down"});
  ASSERT_TRUE(s.waitForRow(1, "A.TXT", 5000)) << s.row(1);
  const std::string before = s.row(7);
  s.sendKeys({"Space"});
  ASSERT_TRUE(waitForChange(s, 7, before, 5000)) << s.row(7);
  s.sendKeys({"p"});
  ASSERT_TRUE(s.waitForText("Preview # of Printed Pages", 5000)) << s.capture();
  s.sendKeys({"p"});
  ASSERT_TRUE(s.waitForRow(3, "Waiting for the printer command to end. [Esc] ends it", 5000)) << s.capture();
  ASSERT_TRUE(waitForLine(pids, 5000));
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitForText("ended with Esc", 5000)) << s.capture();
  EXPECT_NE(s.capture().find("PRINTER NOT READY"), std::string::npos) << s.capture();
  expectEnded(pids);
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitForRow(3, "Redirect>file", 5000)) << s.capture();
  ASSERT_TRUE(quitQuillmark(s)) << s.capture();
  EXPECT_EQ(s.exitStatus(), 0);
}

// qmcl without a terminal, ended by a signal while its command runs (waiting for it to read, or
// for it to end): the command and what it started end too, and qmcl ends on the signal.
TEST_F(QmclEndToEnd, WithoutATerminalASignalEndsTheCommandWithQmcl) {
  std::string big;
  for (int i = 0; i < 40000; ++i) big += "line " + std::to_string(i) + " of the report\r\n";
  writeFile(root + "/BIG.TXT", big);
  writeFile(root + "/A.TXT", "a line\r\n");
  struct Wait {
    const char* name;
    const char* file;
    const char* command;
  } waits[] = {
      {"for it to read", "BIG.TXT", "echo $$ > PIDS; exec sleep 1000"},
      {"for it to end", "A.TXT", "cat > /dev/null; sleep 1000 & echo $$ $! > PIDS; wait"},
  };
  for (const Wait& w : waits) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
      SCOPED_TRACE(std::string(w.name) + " " + strsignal(sig));
      const std::string pids = root + "/PIDS";
      ::unlink(pids.c_str());
      std::vector<std::string> e = env(withPidFile(w.command, pids));
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) ::signal(s, SIG_DFL);
        const int in = ::open("/dev/null", O_RDONLY);
        const int outFd = ::open("/dev/null", O_WRONLY);
        ::dup2(in, 0);
        ::dup2(outFd, 1);
        ::dup2(outFd, 2);
        if (::chdir(root.c_str()) != 0) _exit(126);
        for (const std::string& v : e) ::putenv(const_cast<char*>(v.c_str()));
        ::execl(QM_BINARY_DIR "/qmcl", "qmcl", w.file, static_cast<char*>(nullptr));
        _exit(127);
      }
      ASSERT_TRUE(waitForLine(pids, 5000));
      usleep(200000);  // qmcl is in its wait
      ASSERT_EQ(::kill(child, sig), 0);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << std::hex << status;
      expectEnded(pids);
    }
  }
}

// quillmark ended by a signal while its command runs ends the command too.
TEST_F(PrintEndToEnd, ASignalEndsTheCommandWithQuillmark) {
  const std::string work = root + "/WORK";
  ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
  writeFile(work + "/A.TXT", "a line\r\n");
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const std::string pids = work + "/PIDS";
    ::unlink(pids.c_str());
    TmuxSession s;
    ASSERT_TRUE(startQuillmark(s, root, work, {"QUILDATA=" + data, "QUILPRN=" + withPidFile(kLingering[1].command, pids)}))
        << s.capture();
    ASSERT_TRUE(s.waitForRow(7, "A.TXT", 5000)) << s.capture();
    s.sendKeys({"Down", "Down"});
    ASSERT_TRUE(s.waitForRow(1, "A.TXT", 5000)) << s.row(1);
    const std::string before = s.row(7);
    s.sendKeys({"Space"});
    ASSERT_TRUE(waitForChange(s, 7, before, 5000)) << s.row(7);
    s.sendKeys({"p"});
    ASSERT_TRUE(s.waitForText("Preview # of Printed Pages", 5000)) << s.capture();
    s.sendKeys({"p"});
    ASSERT_TRUE(waitForLine(pids, 5000));
    // quillmark is the parent of the command's shell (the first pid written).
    const long shell = std::atol(readFile(pids).c_str());
    std::ifstream stat("/proc/" + std::to_string(shell) + "/stat");
    std::string line;
    ASSERT_TRUE(std::getline(stat, line));
    const long parent = std::atol(line.substr(line.rfind(')') + 4).c_str());
    ASSERT_GT(parent, 1);
    ASSERT_EQ(::kill(static_cast<pid_t>(parent), sig), 0);
    ASSERT_TRUE(s.waitForExit(5000)) << s.capture();
    EXPECT_EQ(s.exitStatus(), 128 + sig);
    EXPECT_TRUE(s.restored());
    expectEnded(pids);
  }
}

// A file qmcl may not read is told with the system's reason, by its host name and by its DOS
// path. Root reads everything: as root the run gives that power up through setpriv.
TEST_F(QmclEndToEnd, AFileWithoutReadPermissionIsToldAsPermissionDenied) {
  writeFile(root + "/NOREAD.TXT", "secret\r\n");
  ASSERT_EQ(::chmod((root + "/NOREAD.TXT").c_str(), 0), 0);
  ASSERT_EQ(::chmod(root.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(data.c_str(), 0777), 0);
  std::string drop;
  if (::geteuid() == 0) {
    if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0)
      GTEST_SKIP() << "setpriv cannot give up root here";
    drop = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  const std::string errPath = root + "/.stderr";
  std::string command = "cd '" + root + "' && " + drop + "env";
  for (const std::string& e : env("/dev/null")) command += " '" + e + "'";
  command += " '" QM_BINARY_DIR "/qmcl' NOREAD.TXT 'C:\\NOREAD.TXT' < /dev/null > /dev/null 2> '" + errPath + "'";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_EQ(readFile(errPath), "qmcl: NOREAD.TXT: Permission denied\nqmcl: C:\\NOREAD.TXT: Permission denied\n");
}
