// The platform on a real terminal (tmux): keys, the mouse, a size notice, and the terminal given
// back on every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "support/tmux_session.h"

namespace {

// Each byte goes through uint8_t so that box-drawing bytes above 0x7F do not turn negative as
// plain char. Nothing clips at the right edge, so callers must keep col plus the length within the
// row.
void text(int row, int col, const char* s, uint8_t attr) {
  for (; *s; ++s, ++col) {
    screenCell(row, col) = cp437Cell(static_cast<uint8_t>(*s), attr);
  }
}

// A small program of the platform: shows the last key and click; q ends it, c crashes it.
int demo() {
  if (!platformStart(PlatformMode::terminal)) return 3;
  for (Cell& cell : screenCells) cell = cp437Cell(' ', 0x07);
  biosSetCursorShape(0x20, 0);
  text(0, 0, "TERMINAL CHECK", 0x1F);
  static const uint8_t box[] = {0xC9, 0xCD, 0xBB, 0};
  text(1, 0, reinterpret_cast<const char*>(box), 0x07);
  text(24, 70, "LAST ROW", 0x4E);
  uint16_t buttons = 0;
  const bool mouse = mouseDriverReset(&buttons) != 0;
  text(2, 0, mouse ? "MOUSE YES" : "MOUSE NO", 0x07);
  text(3, 0, videoIsColor() ? "COLOR YES" : "COLOR NO", 0x07);
  if (mouse) mouseDriverShow();
  uint16_t lastButtons = 0;
  int changes = 0;
  try {
  for (;;) {
    uint16_t key = 0;
    if (biosTakeKeyDropRest(&key)) {
      char line[32];
      std::snprintf(line, sizeof line, "KEY %04X", key);
      text(4, 0, line, 0x07);
      // The word holds the scan code above the character: 0x10 and 0x71 for q. It is compared
      // after the line is drawn, and the break leads to the ordinary platformEnd.
      if (key == 0x1071) break;  // q
      // The signal is raised with the terminal still taken over and platformEnd not called, so
      // only the platform's own crash handling can restore it.
      if (key == 0x2E63) raise(SIGSEGV);  // c
      continue;
    }
    if (mouse) {
      uint16_t b = 0, x = 0, y = 0;
      mouseDriverRead(&b, &x, &y);
      if (b != lastButtons) {
        char line[40];
        // The mouse position comes in units of eight to a cell, so x 80, y 40 is cell 10, 5. The
        // trailing blanks wipe what a longer earlier line left.
        std::snprintf(line, sizeof line, "BUTTONS %u AT %u %u   ", b, x / 8, y / 8);
        text(5, 0, line, 0x07);
        std::snprintf(line, sizeof line, "CHANGES %d", ++changes);
        text(6, 0, line, 0x07);
        lastButtons = b;
        // Reads the mouse again without waiting, so a release right behind its press is counted as
        // a change of its own.
        continue;
      }
    }
    // Reached only when there was neither a key nor a button change; without the wait the loop
    // would spin.
    waitForInput(20);
  }
  } catch (const SizeNoticeQuit&) {
    platformEnd();
    return 4;  // ended from the size notice
  }
  text(4, 0, "BYE     ", 0x07);
  platformEnd();
  return 0;
}

// The test binary doubles as the program under test: startDemo runs it again with this filter and
// the variable set. Leaving through std::exit hands demo's own return value to the shell in place
// of the test framework's result.
TEST(TerminalDemo, Run) {
  if (!std::getenv("QM_TERMINAL_DEMO")) GTEST_SKIP() << "runs only inside the tmux tests";
  std::exit(demo());
}

class TerminalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  }
  // Launches this same executable inside tmux. prefix is put in front of the command as shell
  // text, and extraEnv defaults to a filler entry so that the list needs no special case.
  bool startDemo(int cols = 80, int rows = 25, const char* term = "tmux-256color",
                 const char* locale = "C.UTF-8", const char* prefix = "",
                 const char* extraEnv = "QM_NOTHING=1") {
    TmuxOptions o;
    o.term = term;
    o.cols = cols;
    o.rows = rows;
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    o.command = std::string(prefix) + self + " --gtest_filter=TerminalDemo.Run --gtest_brief=1";
    // LC_ALL outranks LANG and the other LC_ variables, so a locale inherited from the machine
    // cannot leak into the demo.
    o.env = {"QM_TERMINAL_DEMO=1", std::string("LANG=") + locale, std::string("LC_ALL=") + locale, extraEnv};
    return session.start(o);
  }
  // Tests that loop call startDemo again on this one session, each time after the previous demo
  // has ended.
  TmuxSession session;
};

class TerminalKinds : public TerminalSession, public ::testing::WithParamInterface<const char*> {};

// The same tmux pane described by different terminfo entries: the keys tmux sends must decode
// whichever entry the program loaded.
TEST_P(TerminalKinds, KeysMouseAndScreenThenTheTerminalIsGivenBack) {
  const bool linuxConsole = std::strcmp(GetParam(), "linux") == 0;  // no alternate screen there
  ASSERT_TRUE(startDemo(80, 25, GetParam()));
  ASSERT_TRUE(session.waitForText("TERMINAL CHECK", 10000)) << session.capture();
  EXPECT_TRUE(session.waitForText("╔═╗", 1000));
  EXPECT_TRUE(session.waitForText("MOUSE YES", 1000));
  EXPECT_TRUE(session.waitForText("COLOR YES", 1000));
  EXPECT_EQ(session.row(24).substr(70), "LAST ROW");
  EXPECT_EQ(session.alternateScreen(), !linuxConsole);
  EXPECT_TRUE(session.mouseReporting());
  EXPECT_FALSE(session.cursorVisible());

  // Scan code above character: Up has no character and gives 4800, C-b gives 30 with control code
  // 02, and Alt-P gives 19 with 00.
  struct { const char* key; const char* shows; } keys[] = {
      {"Up", "KEY 4800"},     {"PageDown", "KEY 5100"}, {"Home", "KEY 4700"}, {"End", "KEY 4F00"},
      {"F1", "KEY 3B00"},     {"F10", "KEY 4400"},      {"M-p", "KEY 1900"},  {"C-b", "KEY 3002"},
      {"BSpace", "KEY 0E08"}, {"Enter", "KEY 1C0D"},    {"Tab", "KEY 0F09"},  {"Escape", "KEY 011B"},
      {"a", "KEY 1E61"},
  };
  for (const auto& k : keys) {
    session.sendKeys({k.key});
    EXPECT_TRUE(session.waitForText(k.shows, 2000)) << k.key << "\n" << session.capture();
  }
  session.sendText("é");
  EXPECT_TRUE(session.waitForText("KEY 0082", 2000)) << session.capture();

  // A click as the terminal reports it (SGR encoding): column 10, row 5.
  session.sendText("\x1b[<0;11;6M");
  EXPECT_TRUE(session.waitForText("BUTTONS 1 AT 10 5", 2000)) << session.capture();
  session.sendText("\x1b[<0;11;6m");
  EXPECT_TRUE(session.waitForText("BUTTONS 0 AT 10 5", 2000)) << session.capture();
  EXPECT_TRUE(session.waitForText("CHANGES 2", 2000)) << session.capture();
  // Press and release in one read: the program still sees the button down, then up.
  session.sendText("\x1b[<2;21;8M\x1b[<2;21;8m");
  // The count runs on from the first click's 2: the press makes 3, the release 4. Had the two been
  // merged, the state would never have differed from 0 and the count would stay at 2.
  EXPECT_TRUE(session.waitForText("CHANGES 4", 2000)) << session.capture();
  EXPECT_TRUE(session.waitForText("BUTTONS 0 AT 20 7", 2000)) << session.capture();

  session.sendKeys({"q"});
  ASSERT_TRUE(session.waitForExit(5000)) << session.capture();
  EXPECT_EQ(session.exitStatus(), 0);
  EXPECT_TRUE(session.restored());
  if (!linuxConsole) {
    EXPECT_EQ(session.capture().find("TERMINAL CHECK"), std::string::npos) << "back on the normal screen";
  }
}

INSTANTIATE_TEST_SUITE_P(Terminfo, TerminalKinds,
                         ::testing::Values("tmux-256color", "xterm-256color", "screen", "linux"));

TEST_F(TerminalSession, SignalsGiveTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    ASSERT_TRUE(startDemo());
    ASSERT_TRUE(session.waitForText("TERMINAL CHECK", 10000));
    ASSERT_TRUE(session.signalCommand(sig));
    ASSERT_TRUE(session.waitForExit(5000)) << sig;
    // 128 plus the number is how the shell reports a command ended by a signal, so SIGTERM (15)
    // gives 143.
    EXPECT_EQ(session.exitStatus(), 128 + sig);
    EXPECT_TRUE(session.restored()) << "signal " << sig;
  }
}

TEST_F(TerminalSession, ACrashGivesTheTerminalBack) {
  ASSERT_TRUE(startDemo());
  ASSERT_TRUE(session.waitForText("TERMINAL CHECK", 10000));
  session.sendKeys({"c"});
  ASSERT_TRUE(session.waitForExit(5000));
  EXPECT_NE(session.exitStatus(), 0);
  EXPECT_TRUE(session.restored());
}

TEST_F(TerminalSession, WithoutUtf8BoxesAreDrawnWithTheLineDrawingSet) {
  ASSERT_TRUE(startDemo(80, 25, "tmux-256color", "C"));
  ASSERT_TRUE(session.waitForText("TERMINAL CHECK", 10000));
  // tmux keeps line-drawing cells as the VT100 letters in the alternate set (shifted out).
  EXPECT_EQ(session.row(1), "lqk");
  const std::string escapes = session.captureEscapes();
  // The hex escape stops at l, which is no hex digit, so the string is shift-out followed by lqk.
  EXPECT_NE(escapes.find("\x0elqk"), std::string::npos) << escapes.substr(0, 120);
  session.sendKeys({"q"});
  ASSERT_TRUE(session.waitForExit(5000));
  EXPECT_TRUE(session.restored());
}

TEST_F(TerminalSession, AStopGivesTheTerminalBack) {
  // With job control the shell sees the stop and goes on: its record of the modes is the stopped
  // program's terminal.
  ASSERT_TRUE(startDemo(80, 25, "tmux-256color", "C.UTF-8", "set -m; "));
  ASSERT_TRUE(session.waitForText("TERMINAL CHECK", 10000));
  ASSERT_TRUE(session.signalCommand(SIGTSTP));
  ASSERT_TRUE(session.waitForExit(5000));
  // The demo is stopped, not ended: job control makes the shell report 128 plus the stop signal
  // and carry on, which is the exit seen here.
  EXPECT_EQ(session.exitStatus(), 128 + SIGTSTP);
  EXPECT_TRUE(session.restored());
}

TEST_F(TerminalSession, ATerminalWithoutMouseOrColoursGetsNeither) {
  ASSERT_TRUE(startDemo(80, 25, "vt100"));
  ASSERT_TRUE(session.waitForText("TERMINAL CHECK", 10000)) << session.capture();
  EXPECT_TRUE(session.waitForText("MOUSE NO", 1000));
  EXPECT_FALSE(session.mouseReporting());
  const std::string escapes = session.captureEscapes();
  // Bright white on blue shows as a monochrome adapter shows it: bright, no colour.
  EXPECT_NE(escapes.find("\x1b[1mTERMINAL CHECK"), std::string::npos) << escapes.substr(0, 80);
  EXPECT_EQ(escapes.find("[44m"), std::string::npos);
  EXPECT_EQ(escapes.find("48;"), std::string::npos);
  session.sendKeys({"Up"});
  EXPECT_TRUE(session.waitForText("KEY 4800", 2000));
  session.sendKeys({"q"});
  ASSERT_TRUE(session.waitForExit(5000));
  EXPECT_TRUE(session.restored());
}

TEST_F(TerminalSession, NoColorMakesTheDisplayMonochrome) {
  ASSERT_TRUE(startDemo(80, 25, "tmux-256color", "C.UTF-8", "", "NO_COLOR=1"));
  ASSERT_TRUE(session.waitForText("COLOR NO", 10000)) << session.capture();
  const std::string escapes = session.captureEscapes();
  EXPECT_NE(escapes.find("\x1b[1mTERMINAL CHECK"), std::string::npos) << escapes.substr(0, 80);
  EXPECT_EQ(escapes.find("48;"), std::string::npos);
  session.sendKeys({"q"});
  ASSERT_TRUE(session.waitForExit(5000));
}

// The notice fits the width (wrapped at words) and says the size; what is typed or clicked while
// it is up is dropped, so nothing acts on the hidden screen, but q ends the program.
TEST_F(TerminalSession, ASmallTerminalShowsANoticeUntilItGrows) {
  for (int cols : {20, 40, 79}) {
    ASSERT_TRUE(startDemo(cols, 12));
    ASSERT_TRUE(session.waitForText("80x24", 10000)) << session.capture();
    ASSERT_TRUE(session.waitForText("quit", 2000)) << session.capture();
    // Joining the non-empty rows with single spaces undoes the wrapping, so the text on screen can
    // be compared whole with what sizeNoticeLines gives for the same size; a cut word or lost line
    // shows as a difference.
    std::string joined;
    for (int r = 0; r < 12; ++r) {
      const std::string row = session.row(r);
      EXPECT_LE(row.size(), static_cast<size_t>(cols)) << row;
      if (row.empty()) continue;
      if (!joined.empty()) joined += ' ';
      joined += row;
    }
    std::string notice;
    for (const std::string& line : sizeNoticeLines(cols, 12)) notice += (notice.empty() ? "" : " ") + line;
    EXPECT_EQ(joined, notice);
    EXPECT_EQ(session.capture().find("TERMINAL CHECK"), std::string::npos);
    session.sendKeys({"Up"});
    session.sendText("\x1b[<0;3;3M\x1b[<0;3;3m");
    // Gives the demo time to read the key and the click while the notice is still up; resized at
    // once, they might be read by the screen that follows.
    usleep(200 * 1000);
    session.resize(90, 30);
    EXPECT_TRUE(session.waitForText("TERMINAL CHECK", 5000)) << session.capture();
    EXPECT_EQ(session.row(24).substr(70), "LAST ROW");
    EXPECT_EQ(session.capture().find("KEY "), std::string::npos) << cols << "\n" << session.capture();
    EXPECT_EQ(session.capture().find("BUTTONS"), std::string::npos) << cols << "\n" << session.capture();
    session.sendKeys({"q"});
    ASSERT_TRUE(session.waitForExit(5000));
    EXPECT_TRUE(session.restored());
  }
  for (const char* quit : {"q", "Escape", "C-c"}) {
    // One column short with enough rows, so the width alone raises the notice.
    ASSERT_TRUE(startDemo(79, 24));
    ASSERT_TRUE(session.waitForText("80x24", 10000)) << session.capture();
    session.sendKeys({quit});
    ASSERT_TRUE(session.waitForExit(5000)) << quit;
    // 4 proves the key was taken by the notice: q on the demo screen would give 0, and C-c
    // arriving as SIGINT would give 130.
    EXPECT_EQ(session.exitStatus(), 4) << quit;
    EXPECT_TRUE(session.restored());
  }
}

}  // namespace
