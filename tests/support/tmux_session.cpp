/*
 * Drives a program in a private tmux server by building shell command lines and reading what they
 * print. start() makes a temporary directory for the socket, the configuration and two result
 * files, and the other calls reach the pane through that socket. A wrapper shell in the pane
 * writes the result files when the command ends, and exitStatus() and lineMode() read them.
 * Waiting is done by polling. kill() removes the server and the directory, after which the object
 * can be started again.
 */
#include "support/tmux_session.h"

#include <fcntl.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// A quote inside the text closes the string, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'. The result can be quoted again for a further shell.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

// The exit status is dropped, so a failed command looks like one that printed nothing.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// A file that does not exist reads as "", which exitStatus() and commandPid() rely on.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

TmuxSession::~TmuxSession() { kill(); }

// args is shell text as it stands: callers quote whatever comes from outside.
std::string TmuxSession::tmux(const std::string& args) {
  return run("tmux -S " + quote(socket_) + " " + args + " 2>/dev/null");
}

std::string TmuxSession::format(const std::string& name) {
  // Unquoted, the # would begin a shell comment.
  std::string v = tmux("display-message -p -t qm " + quote("#{" + name + "}"));
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}

bool TmuxSession::start(const TmuxOptions& o) {
  kill();
  char tmpl[] = "/tmp/qm-tmux-XXXXXX";
  if (!mkdtemp(tmpl)) return false;
  dir_ = tmpl;
  socket_ = dir_ + "/socket";
  {
    // The inner block closes the stream, so the file is complete before tmux reads it.
    std::ofstream conf(dir_ + "/tmux.conf");
    conf << "set -g default-terminal " << quote(o.term) << "\n"
         << "set -g status off\n"
         << "set -g escape-time 10\n"
         << "set -g history-limit 100\n";
  }
  std::string envs;
  bool locale = false;
  for (const std::string& e : o.env) {
    envs += " " + quote(e);
    if (e.rfind("LANG=", 0) == 0 || e.rfind("LC_ALL=", 0) == 0) locale = true;
  }
  if (!locale) envs = " LANG=C.UTF-8 LC_ALL=C.UTF-8" + envs;
  // In the wrapper, $? is saved first because stty would replace it. The status gets its final
  // name last, by a rename, so once it exists both files are complete.
  const std::string inner = o.command;
  // The wrapper: run the command, then record how it ended and the terminal's modes.
  const std::string wrapper = "env" + envs + " sh -c " + quote(inner) + "; echo $? > " +
                              quote(dir_ + "/status.tmp") + "; stty -a > " + quote(dir_ + "/stty") +
                              " 2>&1; mv " + quote(dir_ + "/status.tmp") + " " +
                              quote(dir_ + "/status") + "; exec sleep 100000";
  std::string args = "-f " + quote(dir_ + "/tmux.conf") + " new-session -d -s qm -x " +
                     std::to_string(o.cols) + " -y " + std::to_string(o.rows);
  if (!o.dir.empty()) args += " -c " + quote(o.dir);
  // The command is now quoted three times, one layer for each shell that parses it: the one of
  // system(), the one tmux starts and the wrapper.
  args += " " + quote("sh -c " + quote(wrapper));
  // The tmux server may outlive the test (a killed test leaves it): it takes none of the test's
  // open files (a lock the test runs under would be held for as long as it lives).
  for (int fd = 3; fd < 1024; ++fd) {
    // A negative result means the number is not open. The flag stays set afterwards, so programs
    // this process executes later do not inherit these files either.
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC)) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
  int rc = system(("tmux -S " + quote(socket_) + " " + args + " >/dev/null 2>&1").c_str());
  running_ = rc == 0;
  return running_;
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
  for (const std::string& k : keys) tmux("send-keys -t qm " + quote(k));
}

void TmuxSession::sendText(const std::string& text) { tmux("send-keys -t qm -l " + quote(text)); }

void TmuxSession::resize(int cols, int rows) {
  tmux("resize-window -t qm -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

std::string TmuxSession::capture() {
  std::string raw = tmux("capture-pane -p -t qm");
  std::string out, line;
  std::istringstream in(raw);
  bool first = true;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Blank rows stay as empty lines, so row numbers hold: "ab  ", "", "cd" gives "ab\n\ncd".
    if (!first) out.push_back('\n');
    out += line;
    first = false;
  }
  return out;
}

std::string TmuxSession::captureEscapes() { return tmux("capture-pane -p -e -t qm"); }

std::string TmuxSession::row(int index) {
  std::istringstream in(capture());
  std::string line;
  for (int i = 0; std::getline(in, line); ++i) {
    if (i == index) return line;
  }
  return "";
}

std::string TmuxSession::styledRow(int index) {
  std::istringstream in(tmux("capture-pane -p -e -t qm"));
  std::string line;
  for (int i = 0; std::getline(in, line); ++i) {
    if (i == index) return line;
  }
  return "";
}

bool TmuxSession::waitForRow(int index, const std::string& text, int timeoutMs) {
  // Only the sleeps are counted, not the time tmux takes. A timeout of 100 gives five looks, at 0
  // to 80.
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (row(index).find(text) != std::string::npos) return true;
    usleep(20000);
  }
  return false;
}

bool TmuxSession::waitForText(const std::string& text, int timeoutMs) {
  for (int waited = 0;; waited += 20) {
    if (capture().find(text) != std::string::npos) return true;
    // Tested after the look, so even a timeout of 0 looks once.
    if (waited >= timeoutMs) return false;
    sleepMs(20);
  }
}

pid_t TmuxSession::commandPid() {
  std::string pane = format("pane_pid");
  if (pane.empty()) return 0;
  std::string children = readFile("/proc/" + pane + "/task/" + pane + "/children");
  std::istringstream in(children);
  long pid = 0;
  // No child is left when the pane's own process has become the final sleep.
  if (!(in >> pid)) return 0;
  // The wrapper runs "env ... sh -c COMMAND": take the deepest descendant that is not sleep's.
  for (;;) {
    std::string sub = readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::istringstream s(sub);
    long child = 0;
    // Only the first child is followed at each level, so a command with children of its own yields
    // a descendant's id.
    if (!(s >> child)) break;
    pid = child;
  }
  std::string comm = readFile("/proc/" + std::to_string(pid) + "/comm");
  if (comm.rfind("sleep", 0) == 0) return 0;
  return static_cast<pid_t>(pid);
}

bool TmuxSession::signalCommand(int sig) {
  pid_t pid = commandPid();
  // The check matters: kill() with pid 0 would signal the test's own process group.
  return pid > 0 && ::kill(pid, sig) == 0;
}

bool TmuxSession::waitForExit(int timeoutMs) {
  for (int waited = 0;; waited += 20) {
    if (exitStatus() >= 0) return true;
    if (waited >= timeoutMs) return false;
    sleepMs(20);
  }
}

int TmuxSession::exitStatus() {
  if (dir_.empty()) return -1;
  std::string s = readFile(dir_ + "/status");
  if (s.empty()) return -1;
  return std::atoi(s.c_str());
}

bool TmuxSession::alternateScreen() { return format("alternate_on") == "1"; }
bool TmuxSession::cursorVisible() { return format("cursor_flag") == "1"; }
bool TmuxSession::mouseReporting() { return format("mouse_any_flag") == "1"; }
bool TmuxSession::keypadMode() { return format("keypad_cursor_flag") == "1"; }

bool TmuxSession::lineMode() {
  if (exitStatus() < 0) return false;
  // Separators become blanks so that whole words match: "-icanon" does not contain " icanon ".
  std::string s = " " + readFile(dir_ + "/stty");
  for (char& c : s) {
    if (c == '\n' || c == ';') c = ' ';
  }
  return s.find(" icanon ") != std::string::npos && s.find(" echo ") != std::string::npos &&
         s.find(" icrnl ") != std::string::npos;
}

bool TmuxSession::restored() {
  // The status comes first, so tmux is not asked while the command runs. If the server is gone,
  // the formats are empty and cursorVisible() makes this false.
  return exitStatus() >= 0 && !alternateScreen() && cursorVisible() && !mouseReporting() &&
         !keypadMode() && lineMode();
}

void TmuxSession::kill() {
  if (!socket_.empty()) {
    // The server must be stopped while its socket still exists. Clearing both paths makes a second
    // call do nothing.
    tmux("kill-server");
    running_ = false;
  }
  if (!dir_.empty()) {
    run("rm -rf " + quote(dir_));
    dir_.clear();
    socket_.clear();
  }
}

bool startQuillmarkPastTitle(TmuxSession& s, TmuxOptions options, const std::string& listShows,
                             const char* titleKey) {
  options.command = QM_BINARY_DIR "/quillmark";
  if (!s.start(options) || !s.waitForText("Press a key", 5000)) return false;
  s.sendKeys({titleKey});
  return s.waitForText(listShows, 5000);
}

bool quitQuillmark(TmuxSession& s) {
  s.sendKeys({"Escape"});
  if (!s.waitForText("Quit Quillmark?", 5000)) return false;
  s.sendKeys({"y"});
  return s.waitForExit(5000);
}
