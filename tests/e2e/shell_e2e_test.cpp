// quillmark on a real terminal (tmux): a setting changed in one run is written to the settings
// file at the end and shown by the next run; every end restores the terminal. Without a terminal
// the program refuses to start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "support/tmux_session.h"

namespace {



// One run: past the title screen, `keys` in the list, then Esc and Y.
void runOnce(const std::string& root, const std::string& data, const std::vector<std::string>& keys,
             std::string* statusBar) {
  TmuxSession s;
  TmuxOptions o;
  o.command = QM_BINARY_DIR "/quillmark";
  o.env = {"QUILDRIVES=C=" + root, "QUILDATA=" + data};
  o.dir = root;
  ASSERT_TRUE(s.start(o));
  ASSERT_TRUE(s.waitForText("Press a key", 5000)) << s.capture();
  s.sendKeys({"Space"});
  ASSERT_TRUE(s.waitForText("PATH:C:\\", 5000)) << s.capture();
  ASSERT_TRUE(s.waitForText("Pmode:", 5000)) << s.capture();
  if (!keys.empty()) s.sendKeys(keys);
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitForText("Quit Quillmark?", 5000)) << s.capture();
  *statusBar = s.row(24);
  s.sendKeys({"y"});
  ASSERT_TRUE(s.waitForExit(5000)) << s.capture();
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_TRUE(s.restored());
}

}  // namespace

TEST(ShellEndToEnd, SettingsSurviveFromOneRunToTheNextAndTheTerminalIsRestored) {
  const std::string root = makeTempDir("root");
  const std::string data = makeTempDir("data");
  ASSERT_FALSE(root.empty());
  ASSERT_FALSE(data.empty());
  const std::string file = data + "/quil58.dat";

  std::string statusBar;
  runOnce(root, data, {"3"}, &statusBar);  // print mode 3
  EXPECT_NE(statusBar.find("III"), std::string::npos) << statusBar;
  std::vector<unsigned char> bytes = readBytes(file);
  ASSERT_EQ(bytes.size(), 528u);
  EXPECT_EQ(bytes[0x007], 3);

  runOnce(root, data, {}, &statusBar);
  EXPECT_NE(statusBar.find("III"), std::string::npos) << "read back: " << statusBar;
  EXPECT_EQ(readBytes(file), bytes);

  std::string cleanup = "rm -rf '" + root + "' '" + data + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

TEST(ShellEndToEnd, WithoutATerminalItSaysSoAndEndsWithStatusOne) {
  FILE* p = popen(QM_BINARY_DIR "/quillmark </dev/null 2>&1", "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = pclose(p);
  EXPECT_EQ(out, "quillmark: needs a terminal\n");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

// A terminal without cursor addressing, or with a VT52's, cannot show the screen: quillmark says
// so before it sends anything and ends with status 1; qmcl prints its file as it does without a
// terminal.
TEST(ShellEndToEnd, ATerminalWithoutCursorAddressingIsRefused) {
  if (system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const std::string dir = makeTempDir("dumb");
  ASSERT_FALSE(dir.empty());
  {
    std::ofstream(dir + "/NOTE.TXT") << "one line\r\n";
  }
  struct Case {
    const char* term;
    const char* message;
  } cases[] = {
      {"dumb", "quillmark: this terminal cannot show full-screen programs (TERM=dumb)"},
      {"glasstty", "quillmark: this terminal cannot show full-screen programs (TERM=glasstty)"},
      // Cursor addressing of its own kind, not ANSI's.
      {"vt52", "quillmark: this terminal does not take ANSI (VT100) cursor addressing, which the screen is drawn with (TERM=vt52)"},
  };
  for (const Case& c : cases) {
    const char* term = c.term;
    TmuxSession s;
    TmuxOptions o;
    o.term = term;
    o.command = QM_BINARY_DIR "/quillmark";
    o.env = {"QUILDATA=" + dir};
    o.dir = dir;
    ASSERT_TRUE(s.start(o));
    ASSERT_TRUE(s.waitForExit(5000)) << term << "\n" << s.capture();
    EXPECT_EQ(s.exitStatus(), 1) << term;
    std::string shown = s.row(0) + s.row(1);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    EXPECT_EQ(shown, c.message) << s.capture();
    EXPECT_FALSE(s.alternateScreen()) << term;
    EXPECT_FALSE(s.mouseReporting()) << term;
    EXPECT_TRUE(s.restored()) << term;

    TmuxSession q;
    o.command = QM_BINARY_DIR "/qmcl NOTE.TXT";
    o.env = {"QUILDATA=" + dir, "QUILPRN=./OUT.PRN"};
    ASSERT_TRUE(q.start(o));
    ASSERT_TRUE(q.waitForExit(5000)) << term << "\n" << q.capture();
    EXPECT_EQ(q.exitStatus(), 0) << term << "\n" << q.capture();
    EXPECT_FALSE(q.alternateScreen()) << term;
    const std::vector<unsigned char> printed = readBytes(dir + "/OUT.PRN");
    const std::string text(printed.begin(), printed.end());
    EXPECT_NE(text.find("one line"), std::string::npos) << term;
    unlink((dir + "/OUT.PRN").c_str());
  }
  std::string cleanup = "rm -rf '" + dir + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

// A VT100's terminfo entry pads its capabilities ("$<50>" after clear, "$<2>" after sgr0): the
// padding never shows on the screen, neither while the program runs nor on the shell's screen
// after it.
TEST(ShellEndToEnd, AVt100ShowsNoPadding) {
  if (system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const std::string dir = makeTempDir("vt100");
  ASSERT_FALSE(dir.empty());
  TmuxSession s;
  TmuxOptions o;
  o.term = "vt100";
  o.command = QM_BINARY_DIR "/quillmark";
  o.env = {"QUILDRIVES=C=" + dir, "QUILDATA=" + dir};
  o.dir = dir;
  ASSERT_TRUE(s.start(o));
  ASSERT_TRUE(s.waitForText("Press a key", 5000)) << s.capture();
  s.sendKeys({"Space"});
  ASSERT_TRUE(s.waitForText("Pmode:", 5000)) << s.capture();
  EXPECT_EQ(s.capture().find("$<"), std::string::npos) << s.capture();
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitForText("Quit Quillmark?", 5000)) << s.capture();
  s.sendKeys({"y"});
  ASSERT_TRUE(s.waitForExit(5000)) << s.capture();
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_EQ(s.capture().find("$<"), std::string::npos) << s.capture();
  std::string cleanup = "rm -rf '" + dir + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

// Ctrl-Z suspends quillmark as it does a pager: the shell's screen and line mode come back, and
// `fg` brings the program's screen back as it was.
TEST(ShellEndToEnd, CtrlZSuspendsAndFgRedrawsTheScreen) {
  if (system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  if (system("bash --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash is not installed";
  const std::string dir = makeTempDir("suspend");
  ASSERT_FALSE(dir.empty());
  {
    std::ofstream(dir + "/NOTE.TXT") << "one line\r\n";
  }
  TmuxSession s;
  TmuxOptions o;
  o.command = "bash --norc --noprofile -i";
  o.env = {"QUILDRIVES=C=" + dir, "QUILDATA=" + dir, "PS1=shell$ "};
  o.dir = dir;
  ASSERT_TRUE(s.start(o));
  ASSERT_TRUE(s.waitForText("shell$", 5000)) << s.capture();
  s.sendText(QM_BINARY_DIR "/quillmark\n");
  ASSERT_TRUE(s.waitForText("Press a key", 5000)) << s.capture();
  s.sendKeys({"Space"});
  ASSERT_TRUE(s.waitForText("Pmode:", 5000)) << s.capture();
  ASSERT_TRUE(s.waitForText("NOTE.TXT", 5000)) << s.capture();
  usleep(200000);
  const std::string shown = s.capture();
  s.sendKeys({"C-z"});
  ASSERT_TRUE(s.waitForText("Stopped", 5000)) << s.capture();
  EXPECT_FALSE(s.alternateScreen());
  EXPECT_FALSE(s.mouseReporting());
  EXPECT_TRUE(s.cursorVisible());
  s.sendText("fg\n");
  ASSERT_TRUE(s.waitForText("Pmode:", 5000)) << s.capture();
  usleep(300000);
  EXPECT_EQ(s.capture(), shown);
  EXPECT_TRUE(s.alternateScreen());
  EXPECT_TRUE(s.mouseReporting());
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitForText("Quit Quillmark?", 5000)) << s.capture();
  s.sendKeys({"y"});
  ASSERT_TRUE(s.waitForText("shell$", 5000)) << s.capture();
  s.sendText("exit\n");
  ASSERT_TRUE(s.waitForExit(5000)) << s.capture();
  std::string cleanup = "rm -rf '" + dir + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}
