// The real terminal: raw keys, the alternate screen, mouse reporting, resize and restoring it all.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string>

#include "platform/child_group.h"
#include "platform/host.h"
#include "platform/screen_output.h"
#include "platform/temp_files.h"
#include "platform/video.h"

// Last: term.h defines macros for every capability name (lines, columns ...).
#include <curses.h>
#include <term.h>

namespace {

int ttyIn = 0;
int ttyOut = 1;

termios savedTermios;
bool haveSavedTermios = false;
KeyDecoder decoder;
ScreenOutput output;
std::string outBuffer;
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
bool terminalGone = false;
bool tooSmall = false;
int termRows = 25, termCols = 80;
bool mouseReporting = false;

// Written by the signal handlers: the sequence that gives the terminal back.
char restoreSeq[512];
size_t restoreLen = 0;

const char* cap(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return nullptr;
  return s;
}

// A capability's text as it is sent: its padding ("$<5>", "$<50>", "$<2*/>") is a delay that only
// a real terminal on a slow serial line needs, and is dropped (tputs would send it as NUL bytes at
// the line's speed); it never reaches the terminal as text.
std::string sendable(const char* s) {
  std::string out;
  if (s == nullptr) return out;
  for (size_t i = 0; s[i] != 0; ++i) {
    if (s[i] == '$' && s[i + 1] == '<') {
      size_t j = i + 2;
      while (s[j] != 0 && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.' || s[j] == '*' || s[j] == '/'))
        ++j;
      if (s[j] == '>' && j > i + 2) {
        i = j;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

std::string capOr(const char* name, const char* fallback) {
  const char* s = cap(name);
  return s ? sendable(s) : std::string(fallback);
}

// The screen is drawn with ANSI (VT100) sequences: a terminal whose cursor addressing is of
// another kind (a VT52) cannot show it.
bool addressesAnsi() {
  const char* cup = cap("cup");
  if (cup == nullptr) return false;
  return sendable(tiparm(cup, 4, 9)) == "\x1b[5;10H";
}

uint64_t bytesSent = 0;

// The terminal is gone (end of input, an I/O error): the program ends as on a hang-up.
void hangUp() {
  terminalGone = true;
  tempFilesRemoveNow();
  raise(SIGHUP);
  // SIGHUP is ignored (nohup): without a terminal the program cannot go on waiting for keys.
  _exit(128 + SIGHUP);
}

void writeAll(const char* data, size_t length) {
  bytesSent += length;
  while (length > 0 && !terminalGone) {
    ssize_t n = write(ttyOut, data, length);
    if (n > 0) {
      data += n;
      length -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{ttyOut, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      hangUp();
    }
  }
}

void writeString(const std::string& s) { writeAll(s.data(), s.size()); }

// Async-signal-safe: the modes off, the screen back, line mode back.
void restoreFromSignal() {
  if (restoreLen > 0) {
    size_t done = 0;
    while (done < restoreLen) {
      ssize_t n = write(ttyOut, restoreSeq + done, restoreLen - done);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        break;
      }
      done += static_cast<size_t>(n);
    }
  }
  if (haveSavedTermios) tcsetattr(ttyIn, TCSAFLUSH, &savedTermios);
}

void onFatalSignal(int sig) {
  int saved = errno;
  // The hidden file of a new content being written goes first: nothing is left beside its target.
  tempFilesRemoveNow();
  // A printer command running for the program ends with it, not as an orphan.
  childGroupEndNow();
  restoreFromSignal();
  restoreLen = 0;
  haveSavedTermios = false;
  signal(sig, SIG_DFL);
  errno = saved;
  raise(sig);
}

// Wakes the input wait from a signal handler.
void wakeInputWait() {
  if (wakePipe[1] >= 0) {
    char c = 1;
    ssize_t ignored = write(wakePipe[1], &c, 1);
    (void)ignored;
  }
}

void onResize(int) {
  int saved = errno;
  resized = 1;
  wakeInputWait();
  errno = saved;
}

void onContinue(int) {
  // Back from a stop: raw mode again and everything repainted.
  int saved = errno;
  continued = 1;
  resized = 1;
  wakeInputWait();
  errno = saved;
}

void onStop(int) {
  // Ctrl-Z from outside (kill -TSTP): the terminal is given back, then the process stops; when
  // it is continued the modes are set up again and the screen repainted.
  int saved = errno;
  restoreFromSignal();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  // Continued here (or the stop was discarded, as in an orphaned process group).
  struct sigaction sa{};
  sa.sa_handler = onStop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
  continued = 1;
  resized = 1;
  if (wakePipe[1] >= 0) {
    char c = 1;
    ssize_t ignored = write(wakePipe[1], &c, 1);
    (void)ignored;
  }
  errno = saved;
}

termios rawTermios;

void enterModes(bool dropInput);

// Every signal the terminal handles, with its handler. `keepIgnored`: a signal ignored by whoever
// started the program (nohup) stays ignored.
struct HandledSignal {
  int signal;
  void (*handler)(int);
  int flags;
  bool keepIgnored;
};
const HandledSignal kHandled[] = {
    {SIGTERM, onFatalSignal, 0, true},         {SIGHUP, onFatalSignal, 0, true},
    {SIGINT, onFatalSignal, 0, true},          {SIGQUIT, onFatalSignal, 0, true},
    {SIGABRT, onFatalSignal, 0, false},        {SIGSEGV, onFatalSignal, 0, false},
    {SIGBUS, onFatalSignal, 0, false},         {SIGFPE, onFatalSignal, 0, false},
    {SIGILL, onFatalSignal, 0, false},         {SIGWINCH, onResize, SA_RESTART, false},
    {SIGCONT, onContinue, SA_RESTART, false},  {SIGTSTP, onStop, 0, false},
};
constexpr size_t kHandledCount = sizeof kHandled / sizeof kHandled[0];
struct sigaction previous[kHandledCount];

void installSignals() {
  for (size_t i = 0; i < kHandledCount; ++i) sigaction(kHandled[i].signal, nullptr, &previous[i]);
  for (size_t i = 0; i < kHandledCount; ++i) {
    const HandledSignal& h = kHandled[i];
    if (h.keepIgnored && previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction sa{};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = h.handler;
    sa.sa_flags = h.flags;
    sigaction(h.signal, &sa, nullptr);
  }
}

// The dispositions found at the start come back (an ignored SIGHUP stays ignored).
void resetSignals() {
  for (size_t i = 0; i < kHandledCount; ++i) sigaction(kHandled[i].signal, &previous[i], nullptr);
}

constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
std::string enterSeq;     // alternate screen, keypad mode, Alt as Esc, mouse reporting
std::string restoreRest;  // what the restore sends after the mouse and Alt modes

// xterm's Alt: by default it sets the meta bit (Alt-a arrives as U+00E1 in UTF-8), and terminfo's
// rmm only turns that bit off, so that Alt is then lost. Where the terminal is of xterm's kind
// (it has the meta mode capabilities), metaSendsEscape (1036) and altSendsEscape (1039) are
// switched on, after asking for their state (DECRQM); at the end each is switched off again
// unless the answer said it was on before. Until an answer shows that the terminal knows the
// mode, Alt is also taken in its meta-bit form (the decoder's meta8).
struct AltMode {
  int number;
  int state;  // the answer to the request: -1 none yet, 0 unknown to the terminal, 1 set, 2 reset ...
};
AltMode altModes[] = {{1036, -1}, {1039, -1}};
bool xtermAlt = false;

void appendMode(std::string& out, int number, char final) {
  out += "\x1b[?";
  out += std::to_string(number);
  out += final;
}

// The sequence the signal handlers and the end send; rebuilt when a mode answer arrives.
void buildRestore() {
  std::string restore;
  if (mouseReporting) restore += kMouseOff;
  if (xtermAlt) {
    for (const AltMode& m : altModes)
      if (m.state < 0 || m.state == 2) appendMode(restore, m.number, 'l');
  }
  restore += restoreRest;
  restoreLen = 0;
  std::memcpy(restoreSeq, restore.data(), std::min(restore.size(), sizeof restoreSeq));
  restoreLen = std::min(restore.size(), sizeof restoreSeq);
}

void takeModeReports() {
  int number = 0, state = 0;
  while (decoder.popModeReport(&number, &state)) {
    for (AltMode& m : altModes) {
      if (m.number != number || m.state >= 0) continue;
      m.state = state;
      // A terminal that knows metaSendsEscape now sends Alt as an Esc prefix, and one that
      // answers without knowing it is not of xterm's kind: characters from U+0080 are what
      // they are. (A terminal that does not answer keeps the meta-bit form until it sends an
      // Alt key as an Esc prefix.)
      if (number == 1036) decoder.setMeta8(false);
      buildRestore();
    }
  }
}

void buildSequences(const TermProfile& profile) {
  enterSeq.clear();
  enterSeq += capOr("smcup", "");
  enterSeq += capOr("smkx", "");
  if (!profile.enterAcs.empty()) enterSeq += capOr("enacs", "");  // some sets need enabling first
  xtermAlt = cap("smm") != nullptr && cap("rmm") != nullptr;
  if (xtermAlt) {
    for (AltMode& m : altModes) {
      m.state = -1;
      appendMode(enterSeq, m.number, '$');
      enterSeq += 'p';
    }
    for (const AltMode& m : altModes) appendMode(enterSeq, m.number, 'h');
  }
  decoder.setMeta8(xtermAlt);
  // Buttons with drag (1000, 1002), motion without a button (1003, where the terminal has it: the
  // pointer is drawn where the mouse is), SGR coordinates (1006).
  if (mouseReporting) enterSeq += "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
  enterSeq += profile.hideCursor;

  restoreRest.clear();
  restoreRest += capOr("rmkx", "");
  restoreRest += capOr("sgr0", "\x1b[0m");
  restoreRest += capOr("rmacs", "");
  // The cursor's shape back to the terminal's own default (DECSCUSR 0): terminfo's Se is often a
  // steady block instead.
  if (const char* ss = cap("Ss")) restoreRest += sendable(tiparm(ss, 0));
  restoreRest += capOr("cnorm", "\x1b[?25h");
  restoreRest += capOr("rmcup", "");
  buildRestore();
}

void enterModes(bool dropInput) {
  tcsetattr(ttyIn, dropInput ? TCSAFLUSH : TCSANOW, &rawTermios);
  writeString(enterSeq);
  writeString(capOr("clear", "\x1b[H\x1b[2J"));
  output.invalidate();
}

void readSize() {
  winsize ws{};
  if (ioctl(ttyOut, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    termRows = ws.ws_row;
    termCols = ws.ws_col;
  }
}

bool sizeTooSmall() { return termRows < kMinScreenRows || termCols < kMinScreenCols; }

// The notice, in the form that fits the terminal, from the top left. While it is up, q, Esc and
// Ctrl-C end the program and other keys and clicks are dropped (deliverDecoded).
void showSizeNotice() {
  std::string out = "\x1b[0m";
  out += capOr("clear", "\x1b[H\x1b[2J");
  int row = 0;
  for (const std::string& line : sizeNoticeLines(termCols, termRows)) {
    out += "\x1b[" + std::to_string(++row) + ";1H";
    out += line;
  }
  writeString(out);
  output.invalidate();
}

void handleResize() {
  resized = 0;
  readSize();
  tooSmall = sizeTooSmall();
  if (continued && tooSmall) {
    continued = 0;
    enterModes(false);
  }
  if (tooSmall) {
    showSizeNotice();
  } else {
    // A resize repaints everything; a return from a stop sets the modes up again first.
    if (continued) {
      continued = 0;
      enterModes(false);
    } else {
      writeString("\x1b[0m" + capOr("clear", "\x1b[H\x1b[2J"));
      output.invalidate();
    }
    host::screenResizedTo(termCols, termRows);
    host::terminalFlush();
  }
}

void drainWake() {
  char buf[64];
  while (read(wakePipe[0], buf, sizeof buf) > 0) {
  }
}

int keyOfCap(const char* name, uint16_t key) {
  const char* s = cap(name);
  if (s) decoder.addSequence(s, key);
  return 0;
}

void loadTerminfoKeys() {
  static const struct { const char* name; uint16_t key; } keys[] = {
      {"kcuu1", 0x4800}, {"kcud1", 0x5000}, {"kcub1", 0x4B00}, {"kcuf1", 0x4D00},
      {"khome", 0x4700}, {"kend", 0x4F00},  {"kpp", 0x4900},   {"knp", 0x5100},
      {"kich1", 0x5200}, {"kdch1", 0x5300}, {"kcbt", 0x0F00},  {"kf1", 0x3B00},
      {"kf2", 0x3C00},   {"kf3", 0x3D00},   {"kf4", 0x3E00},   {"kf5", 0x3F00},
      {"kf6", 0x4000},   {"kf7", 0x4100},   {"kf8", 0x4200},   {"kf9", 0x4300},
      {"kf10", 0x4400},  {"kf11", 0x8500},  {"kf12", 0x8600},  {"kent", 0x1C0D},
  };
  for (const auto& k : keys) keyOfCap(k.name, k.key);
}

TermProfile buildProfile(bool utf8) {
  TermProfile p;
  p.utf8 = utf8;
  p.localeGlyphs = !utf8;
  const char* noColor = getenv("NO_COLOR");
  const int colours = tigetnum(const_cast<char*>("colors"));
  const char* colorterm = getenv("COLORTERM");
  if ((noColor && *noColor) || colours < 8) {
    p.depth = ColorDepth::mono;
  } else if (colorterm && (strcmp(colorterm, "truecolor") == 0 || strcmp(colorterm, "24bit") == 0)) {
    p.depth = ColorDepth::direct;
  } else if (colours >= 256) {
    p.depth = ColorDepth::c256;
  } else if (colours >= 16) {
    p.depth = ColorDepth::c16;
  } else {
    p.depth = ColorDepth::c8;
  }
  if (!utf8) {
    const char* acsc = cap("acsc");
    const char* smacs = cap("smacs");
    const char* rmacs = cap("rmacs");
    if (acsc && smacs && rmacs) {
      for (size_t i = 0; acsc[i] && acsc[i + 1]; i += 2) {
        unsigned char letter = static_cast<unsigned char>(acsc[i]);
        if (letter < 128) p.acs[letter] = acsc[i + 1];
      }
      p.enterAcs = sendable(smacs);
      p.exitAcs = sendable(rmacs);
    }
  }
  p.hideCursor = capOr("civis", "");
  p.showCursor = capOr("cnorm", "");
  // Scrolling: the region in its ECMA-48 form only, with index and reverse index.
  const char* csr = cap("csr");
  const char* ind = cap("ind");
  const char* ri = cap("ri");
  if (csr && std::strncmp(csr, "\x1b[", 2) == 0 && ind && ri) {
    p.scrollRegion = true;
    p.index = ind;
    p.reverseIndex = ri;
    p.backColorErase = tigetflag(const_cast<char*>("bce")) > 0;
  }
  if (const char* ss = cap("Ss")) {
    // DECSCUSR: 3 a blinking underline, 1 a blinking block, as the PC cursor blinks.
    p.underlineCursor = sendable(tiparm(ss, 3));
    p.blockCursor = sendable(tiparm(ss, 1));
  }
  return p;
}

// Reads what is waiting (poll said so) and decodes it.
void readInput() {
  uint8_t buf[4096];
  ssize_t n = read(ttyIn, buf, sizeof buf);
  if (n > 0) {
    decoder.feed(buf, static_cast<size_t>(n), host::realMs());
    takeModeReports();
  } else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) hangUp();
}

// Drops leftover mouse and key reports: asks for the cursor position and reads until the answer
// (ESC [ row ; col R) or about 200 ms pass.
void drainInput() {
  static const char dsr[] = "\x1b[6n";
  writeAll(dsr, sizeof dsr - 1);
  uint64_t deadline = host::realMs() + 200;
  std::string seen;
  for (;;) {
    uint64_t now = host::realMs();
    if (now >= deadline || terminalGone) break;
    pollfd p{ttyIn, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(deadline - now)) <= 0) break;
    char buf[256];
    ssize_t n = read(ttyIn, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<size_t>(n));
    size_t esc = seen.rfind("\x1b[");
    if (esc != std::string::npos) {
      size_t i = esc + 2;
      while (i < seen.size() && ((seen[i] >= '0' && seen[i] <= '9') || seen[i] == ';')) ++i;
      if (i < seen.size() && seen[i] == 'R') break;
    }
    if (seen.size() > 65536) seen.erase(0, seen.size() - 64);
  }
}

// Hands decoded input to the keyboard buffer and the mouse driver. A button going down or up
// ends the delivery: what came after it waits for the next look, so that a program polling the
// button state sees a click whose press and release arrived together.
// A key decoded while the 15-key buffer was full (pasted text) waits here, and the decoder keeps
// the rest, until the program has taken keys.
InputEvent heldKey;
bool holdingKey = false;
constexpr uint16_t kCtrlZ = 0x2C1A;

bool deliverDecoded() {
  if (tooSmall) {
    // The screen is not shown: what is typed or clicked now would act unseen. Only a release
    // counts, so that no button stays down.
    InputEvent e;
    while (decoder.pop(&e)) {
      if (e.isMouse && e.mouse.action == MouseReport::release)
        host::mouseApplyReport({MouseReport::release, -1, -1, -1});
      if (!e.isMouse && quitsFromSizeNotice(e.key)) throw SizeNoticeQuit{};
    }
    return false;
  }
  bool got = false;
  if (holdingKey) {
    if (!host::keyBufferPut(heldKey.key)) return false;
    holdingKey = false;
    got = true;
  }
  InputEvent e;
  while (decoder.pop(&e)) {
    got = true;
    if (!e.isMouse && e.key == kCtrlZ) {
      // Ctrl-Z suspends the program as the terminal's own suspend key would: the terminal is
      // given back and the process stops; `fg` sets the modes up again and repaints the screen.
      raise(SIGTSTP);
      continue;
    }
    if (!e.isMouse) {
      if (!host::keyBufferPut(e.key)) {
        heldKey = e;
        holdingKey = true;
        break;
      }
      continue;
    }
    host::mouseApplyReport(e.mouse);
    if (e.mouse.action == MouseReport::press || e.mouse.action == MouseReport::release) break;
  }
  return got;
}

}  // namespace

namespace host {

bool terminalActive = false;
bool terminalCannotAddress = false;
bool terminalNotAnsi = false;

void terminalDropTypedAhead() {
  holdingKey = false;
  InputEvent e;
  while (decoder.pop(&e))
    if (e.isMouse) host::mouseApplyReport(e.mouse);
}

bool terminalStartOn(int inFd, int outFd) {
  if (terminalActive) return true;
  ttyIn = inFd;
  ttyOut = outFd;
  return terminalStart();
}

bool terminalStart() {
  if (terminalActive) return true;
  if (!isatty(ttyIn) || !isatty(ttyOut)) return false;
  setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset && (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0);
  int err = 0;
  terminalCannotAddress = false;
  terminalNotAnsi = false;
  // The terminfo entry of an earlier start is let go first (setupterm makes a new one each time).
  if (cur_term != nullptr) del_curterm(cur_term);
  if (setupterm(nullptr, ttyOut, &err) != OK) {
    terminalCannotAddress = err == 0;  // an unknown or a hard-copy terminal
    return false;
  }
  // Without cursor addressing (TERM=dumb, a glass tty) no screen can be drawn: nothing is sent.
  if (cap("cup") == nullptr) {
    terminalCannotAddress = true;
    return false;
  }
  terminalNotAnsi = !addressesAnsi();
  if (terminalNotAnsi) return false;
  if (tcgetattr(ttyIn, &savedTermios) != 0) return false;
  haveSavedTermios = true;

  rawTermios = savedTermios;
  rawTermios.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  rawTermios.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  rawTermios.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  rawTermios.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  rawTermios.c_cflag |= CS8;
  rawTermios.c_cc[VMIN] = 1;
  rawTermios.c_cc[VTIME] = 0;

  if (pipe(wakePipe) == 0) {
    for (int fd : wakePipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }

  // Mouse reporting where the terminal describes it (terminfo's mouse key or mouse set-up).
  const char* kmous = cap("kmous");
  mouseReporting = (kmous && *kmous) || cap("XM") != nullptr;
  mouseAvailable = mouseReporting;

  utf8Screen = utf8;
  TermProfile profile = buildProfile(utf8);
  colorDisplay = profile.depth != ColorDepth::mono;
  output.setProfile(profile);
  decoder = KeyDecoder{};
  decoder.setUtf8(utf8);
  loadTerminfoKeys();
  buildSequences(profile);

  terminalGone = false;
  terminalActive = true;
  installSignals();
  enterModes(true);
  readSize();
  tooSmall = sizeTooSmall();
  if (tooSmall) showSizeNotice();
  else setScreenSize(termCols, termRows);
  return true;
}

void terminalEnd() {
  if (!terminalActive) return;
  terminalFlush();
  if (mouseReporting) writeAll(kMouseOff, sizeof kMouseOff - 1);
  drainInput();
  writeAll(restoreSeq, restoreLen);
  if (cap("rmcup") == nullptr) {
    // No alternate screen: the program's last screen stays, and the shell goes on from the
    // start of its last row, cleared, not from wherever the cursor was (over the title box).
    std::string below = sendable(tiparm(cap("cup"), termRows - 1, 0));
    below += capOr("el", "\x1b[K");
    writeString(below);
  }
  if (haveSavedTermios) tcsetattr(ttyIn, TCSAFLUSH, &savedTermios);
  haveSavedTermios = false;
  restoreLen = 0;
  resetSignals();
  for (int& fd : wakePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  terminalActive = false;
}

void terminalFlush() {
  if (!terminalActive || terminalGone) return;
  if (resized) handleResize();
  if (tooSmall) return;
  ScreenImage image{};
  image.cells = screenCells;
  image.rows = screenRows;
  image.cols = screenCols;
  image.scrolls = host::pendingScrolls().data();
  image.scrollCount = static_cast<int>(host::pendingScrolls().size());
  Pointer p = pointer();
  image.pointerVisible = p.visible && mouseAvailable;
  image.pointerRow = p.row;
  image.pointerCol = p.col;
  image.screenMask = p.screenMask;
  image.cursorMask = p.cursorMask;
  image.cursorVisible = cursorVisible();
  image.cursorRow = cursorRow;
  image.cursorCol = cursorCol;
  image.cursorUnderline = cursorUnderline();
  outBuffer.clear();
  output.render(image, outBuffer);
  host::pendingScrolls().clear();
  writeString(outBuffer);
}

bool terminalPump(int timeoutMs) {
  if (!terminalActive) return false;
  const uint64_t start = realMs();
  bool looked = false;
  for (;;) {
    const uint64_t now = realMs();
    decoder.expire(now);
    bool got = deliverDecoded();
    if (resized) {
      handleResize();
      got = true;
    }
    if (got || terminalGone) return got;
    int remaining = -1;
    if (timeoutMs >= 0) {
      uint64_t spent = now - start;
      remaining = spent >= static_cast<uint64_t>(timeoutMs) ? 0 : timeoutMs - static_cast<int>(spent);
      if (remaining == 0 && looked) return false;
    }
    int wait = remaining;
    const int esc = decoder.msUntilExpiry(now);
    if (esc >= 0 && (wait < 0 || esc < wait)) wait = esc;
    pollfd fds[2] = {{ttyIn, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    const int ready = poll(fds, wakePipe[0] >= 0 ? 2 : 1, wait);
    looked = true;
    if (ready > 0) {
      if (fds[1].revents & POLLIN) drainWake();
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) readInput();
    } else if (ready < 0 && errno != EINTR) {
      return false;
    }
    if (timeoutMs == 0) {
      // Only a look: what came is decoded and the program goes on.
      decoder.expire(realMs());
      got = deliverDecoded();
      if (resized) {
        handleResize();
        got = true;
      }
      return got;
    }
  }
}

uint64_t terminalBytesSent() { return bytesSent; }

void terminalBell() {
  if (!terminalActive) return;
  writeString(capOr("bel", "\a"));
}

}  // namespace host
