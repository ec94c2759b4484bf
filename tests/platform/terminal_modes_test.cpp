// The modes a real terminal is switched into at the start and back at the end, read from the
// bytes the program sends to a pseudo-terminal, for several terminfo entries.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace {

class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  // What the program sent, until nothing more comes for 50 ms.
  std::string read() {
    std::string out;
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) break;
      char buf[4096];
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  // Typed on the terminal (or the terminal's answer to a request).
  void type(const std::string& bytes) { EXPECT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

 private:
  int master_ = -1, slave_ = -1;
};

// The DEC private modes a sequence sets (final 'h') or resets ('l'), in order.
std::vector<std::pair<int, char>> privateModes(const std::string& s) {
  std::vector<std::pair<int, char>> out;
  for (size_t i = s.find("\x1b[?"); i != std::string::npos; i = s.find("\x1b[?", i + 1)) {
    size_t j = i + 3;
    std::vector<int> numbers{0};
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) {
      if (s[j] == ';') numbers.push_back(0);
      else numbers.back() = numbers.back() * 10 + (s[j] - '0');
      ++j;
    }
    if (j < s.size() && (s[j] == 'h' || s[j] == 'l'))
      for (int n : numbers) out.emplace_back(n, s[j]);
  }
  return out;
}

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Each terminal kind, and what it answers about metaSendsEscape before the program switches it.
TEST(TerminalModes, EveryModeSwitchedAtTheStartIsSwitchedBackAtTheEnd) {
  struct Case {
    const char* term;
    bool xterm;          // xterm's kind: Alt is switched to an Esc prefix
    const char* answer;  // the terminal's answer to the mode requests ("" none)
    bool restores1036;   // the end switches metaSendsEscape off again
  } cases[] = {
      {"xterm-256color", true, "", true},
      {"xterm-256color", true, "\x1b[?1036;2$y\x1b[?1039;2$y", true},
      {"xterm", true, "\x1b[?1036;1$y\x1b[?1039;2$y", false},  // the user had it on
      {"screen", false, "", false},
      {"linux", false, "", false},
  };
  const char* oldTerm = std::getenv("TERM");
  const std::string savedTerm = oldTerm ? oldTerm : "";
  const bool wasHeadless = host::headless;
  host::headless = false;
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    setenv("TERM", c.term, 1);
    ASSERT_TRUE(host::terminalStartOn(pty.slave(), pty.slave())) << c.term;
    const std::string start = pty.read();
    pty.type(c.answer);
    host::terminalPump(50);
    pty.type("\x1b[1;1R");  // the answer to the cursor position request of the end
    host::terminalEnd();
    const std::string end = pty.read();

    EXPECT_FALSE(has(start, "\x1b[?1034l")) << c.term << ": the meta bit off loses Alt in xterm";
    EXPECT_EQ(has(start, "\x1b[?1036h"), c.xterm) << c.term;
    EXPECT_EQ(has(start, "\x1b[?1036$p"), c.xterm) << c.term;
    EXPECT_TRUE(has(start, "\x1b[?1000h") && has(start, "\x1b[?1002h") && has(start, "\x1b[?1003h") &&
                has(start, "\x1b[?1006h"))
        << c.term;
    EXPECT_EQ(has(end, "\x1b[?1036l"), c.restores1036) << c.term;
    for (const auto& [mode, final] : privateModes(start)) {
      if (mode == 1036 && !c.restores1036) continue;
      const char back = final == 'h' ? 'l' : 'h';
      bool found = false;
      for (const auto& m : privateModes(end)) found = found || (m.first == mode && m.second == back);
      EXPECT_TRUE(found) << c.term << ": mode " << mode << final << " is not undone at the end";
    }
  }
  if (savedTerm.empty()) unsetenv("TERM");
  else setenv("TERM", savedTerm.c_str(), 1);
  host::headless = wasHeadless;
}

// Padding ("$<50>" in vt100's clear, "$<2>" in its sgr0) never reaches the terminal as text. At the end the cursor's shape goes
// back to the terminal's default (DECSCUSR 0), not to terminfo's Se (a steady block in xterm's
// and tmux's entries); a terminal without the shape capability gets no shape sequence at all.
TEST(TerminalModes, PaddingIsNeverTextAndTheCursorShapeGoesBackToTheTerminalsDefault) {
  struct Case {
    const char* term;
    bool shapes;  // the entry has Ss
  } cases[] = {{"vt100", false}, {"xterm-256color", true}, {"tmux-256color", true}, {"linux", false}};
  const char* oldTerm = std::getenv("TERM");
  const std::string savedTerm = oldTerm ? oldTerm : "";
  const bool wasHeadless = host::headless;
  host::headless = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    setenv("TERM", c.term, 1);
    ASSERT_TRUE(host::terminalStartOn(pty.slave(), pty.slave()));
    // A screen with the cursor shown, so that its shape is set.
    biosSetCursorPos(3, 4);
    biosSetCursorShape(6, 7);
    host::terminalFlush();
    const std::string start = pty.read();
    pty.type("\x1b[1;1R");
    host::terminalEnd();
    const std::string end = pty.read();
    EXPECT_FALSE(has(start, "$<")) << start;
    EXPECT_FALSE(has(end, "$<")) << end;
    EXPECT_EQ(has(end, "\x1b[0 q"), c.shapes) << end;
    EXPECT_FALSE(has(end, "\x1b[2 q")) << end;
    if (!c.shapes) {
      EXPECT_FALSE(has(start + end, " q")) << start << end;
    }
  }
  if (savedTerm.empty()) unsetenv("TERM");
  else setenv("TERM", savedTerm.c_str(), 1);
  host::headless = wasHeadless;
}

// A terminal without an alternate screen (a VT100) keeps the program's last screen: the end puts
// the cursor at the start of the last row, which it clears, so that the shell goes on below the
// screen and not over the title box. A terminal with one gets its own screen back and no move.
TEST(TerminalModes, WithoutAnAlternateScreenTheEndLeavesTheCursorOnTheLastRow) {
  struct Case {
    const char* term;
    std::string after;  // what the end sends last ("" nothing of its own)
  } cases[] = {{"vt100", "\x1b[25;1H\x1b[K"}, {"xterm-256color", ""}};
  const char* oldTerm = std::getenv("TERM");
  const std::string savedTerm = oldTerm ? oldTerm : "";
  const bool wasHeadless = host::headless;
  host::headless = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(ioctl(pty.slave(), TIOCSWINSZ, &size), 0);
    setenv("TERM", c.term, 1);
    ASSERT_TRUE(host::terminalStartOn(pty.slave(), pty.slave()));
    biosSetCursorPos(3, 7);
    host::terminalFlush();
    pty.read();
    pty.type("\x1b[1;1R");
    host::terminalEnd();
    const std::string end = pty.read();
    if (c.after.empty()) {
      EXPECT_FALSE(has(end, "\x1b[25;1H")) << end;
    } else {
      ASSERT_GE(end.size(), c.after.size());
      EXPECT_EQ(end.substr(end.size() - c.after.size()), c.after) << end;
    }
  }
  if (savedTerm.empty()) unsetenv("TERM");
  else setenv("TERM", savedTerm.c_str(), 1);
  host::headless = wasHeadless;
}

// A terminal whose cursor addressing is not ANSI's (a VT52) is refused before anything is sent.
TEST(TerminalModes, AVt52IsRefusedWithoutASingleByte) {
  const char* oldTerm = std::getenv("TERM");
  const std::string savedTerm = oldTerm ? oldTerm : "";
  const bool wasHeadless = host::headless;
  host::headless = false;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  setenv("TERM", "vt52", 1);
  EXPECT_FALSE(host::terminalStartOn(pty.slave(), pty.slave()));
  EXPECT_TRUE(host::terminalNotAnsi);
  EXPECT_FALSE(host::terminalCannotAddress);
  EXPECT_EQ(pty.read(), "");
  setenv("TERM", "vt100", 1);
  EXPECT_TRUE(host::terminalStartOn(pty.slave(), pty.slave()));
  EXPECT_FALSE(host::terminalNotAnsi);
  pty.type("\x1b[1;1R");
  host::terminalEnd();
  if (savedTerm.empty()) unsetenv("TERM");
  else setenv("TERM", savedTerm.c_str(), 1);
  host::headless = wasHeadless;
}

// Alt-a as xterm sends it with the meta bit in a UTF-8 locale (U+00E1) is Alt-A until the
// terminal has said that it knows metaSendsEscape; after that it is the letter a-acute.
TEST(TerminalModes, TheMetaBitFormOfAltCountsUntilTheTerminalAnswers) {
  struct Case {
    const char* term;
    const char* answer;
    uint16_t key;
  } cases[] = {
      {"xterm-256color", "", 0x1E00},
      {"xterm-256color", "\x1b[?1036;2$y", 0x00A0},
      {"xterm-256color", "\x1b[?1036;0$y", 0x00A0},  // a terminal of another kind
      {"xterm-256color", "\x1b" "d", 0x00A0},        // no answer, but Alt-D as an Esc prefix
      {"screen", "", 0x00A0},
  };
  const char* oldTerm = std::getenv("TERM");
  const std::string savedTerm = oldTerm ? oldTerm : "";
  const char* oldLocale = std::getenv("LC_ALL");
  const std::string savedLocale = oldLocale ? oldLocale : "";
  setenv("LC_ALL", "C.UTF-8", 1);
  const bool wasHeadless = host::headless;
  host::headless = false;
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    setenv("TERM", c.term, 1);
    ASSERT_TRUE(host::terminalStartOn(pty.slave(), pty.slave())) << c.term;
    pty.read();
    pty.type(c.answer);
    host::terminalPump(50);
    pty.type("\xc3\xa1");
    if (std::string(c.answer) == "\x1b" "d") {
      EXPECT_EQ(biosReadKey(), 0x2000);
    }
    EXPECT_EQ(biosReadKey(), c.key) << c.term << " answer " << std::string(c.answer).size();
    pty.type("\x1b[1;1R");
    host::terminalEnd();
    pty.read();
  }
  if (savedTerm.empty()) unsetenv("TERM");
  else setenv("TERM", savedTerm.c_str(), 1);
  if (savedLocale.empty()) unsetenv("LC_ALL");
  else setenv("LC_ALL", savedLocale.c_str(), 1);
  host::headless = wasHeadless;
}

// The idle wait of the polling loops sleeps until the terminal sends something, however long
// that takes; only while a mouse button is held does it end on its own, so that a held click
// repeats.
TEST(TerminalModes, TheIdleWaitSleepsUntilInputUnlessAButtonIsHeld) {
  const char* oldTerm = std::getenv("TERM");
  const std::string savedTerm = oldTerm ? oldTerm : "";
  const bool wasHeadless = host::headless;
  host::headless = false;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  setenv("TERM", "xterm-256color", 1);
  ASSERT_TRUE(host::terminalStartOn(pty.slave(), pty.slave()));
  pty.read();
  uint16_t buttons = 0;
  ASSERT_NE(mouseDriverReset(&buttons), 0);

  std::thread typist([&pty] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pty.type("x");
  });
  waitForInput(20);
  uint16_t key = 0;
  EXPECT_TRUE(biosPeekKey(&key)) << "the wait ended before the key came";
  EXPECT_EQ(key, 0x2D78);
  typist.join();
  biosFlushKeys();

  pty.type("\x1b[<0;11;6M");  // the left button goes down and stays down
  host::terminalPump(50);
  uint16_t x = 0, y = 0;
  mouseDriverRead(&buttons, &x, &y);
  ASSERT_EQ(buttons, 1);
  std::thread late([&pty] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    pty.type("y");
  });
  waitForInput(20);
  EXPECT_FALSE(biosPeekKey(&key)) << "with a button held the wait ends by itself";
  late.join();

  pty.type("\x1b[<0;11;6m\x1b[1;1R");
  host::terminalEnd();
  pty.read();
  if (savedTerm.empty()) unsetenv("TERM");
  else setenv("TERM", savedTerm.c_str(), 1);
  host::headless = wasHeadless;
}

// The pointer follows the mouse without a button held (motion tracking): each move to another
// cell sends that change, and reports that leave it in its cell send nothing.
TEST(TerminalModes, ThePointerFollowsMotionAndStillnessCostsNothing) {
  const char* oldTerm = std::getenv("TERM");
  const std::string savedTerm = oldTerm ? oldTerm : "";
  const bool wasHeadless = host::headless;
  host::headless = false;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  setenv("TERM", "xterm-256color", 1);
  ASSERT_TRUE(host::terminalStartOn(pty.slave(), pty.slave()));
  uint16_t buttons = 0;
  ASSERT_NE(mouseDriverReset(&buttons), 0);
  mouseDriverShow();
  videoFlush();
  pty.read();

  pty.type("\x1b[<35;21;11M");  // motion, no button: column 20, row 10
  host::terminalPump(50);
  uint16_t x = 0, y = 0;
  mouseDriverRead(&buttons, &x, &y);
  EXPECT_EQ(x, 160);
  EXPECT_EQ(y, 80);
  videoFlush();
  EXPECT_TRUE(has(pty.read(), "\x1b[11;21H")) << "the pointer is drawn in its new cell";
  pty.type("\x1b[<35;21;11M\x1b[<35;21;11M");  // the same cell again
  host::terminalPump(50);
  videoFlush();
  EXPECT_EQ(pty.read(), "");

  pty.type("\x1b[1;1R");
  host::terminalEnd();
  pty.read();
  if (savedTerm.empty()) unsetenv("TERM");
  else setenv("TERM", savedTerm.c_str(), 1);
  host::headless = wasHeadless;
}

}  // namespace
