// A program running in a detached tmux session, for end-to-end tests on a real terminal.
//
//   TmuxSession s;
//   TmuxOptions o;
//   o.command = QM_BINARY_DIR "/quillmark";
//   o.env = {"QUILDATA=/tmp/x"};
//   ASSERT_TRUE(s.start(o));
//   ASSERT_TRUE(s.waitForText("QUIT", 5000));
//   s.sendKeys({"Escape", "y"});
//   ASSERT_TRUE(s.waitForExit(5000));
//   EXPECT_TRUE(s.restored());
//
// Each session has its own tmux server (a private socket in a temporary directory), so tests may
// run in parallel. The command runs under /bin/sh -c inside a wrapper shell which, when the
// command ends, records its exit status and the terminal modes (stty -a) and keeps the pane open,
// so the screen can still be captured and the modes checked. The destructor kills the server.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

struct TmuxOptions {
  int cols = 80;
  int rows = 25;
  std::string command;            // a shell command line
  // "NAME=value", added to the command's environment. Without a LANG or LC_ALL entry the command
  // runs in the C.UTF-8 locale, whatever the test's own environment.
  std::vector<std::string> env;
  std::string dir;                // working directory; empty: the current one
  std::string term = "tmux-256color";  // TERM inside the pane (tmux's default-terminal)
};

class TmuxSession {
 public:
  TmuxSession() = default;
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;
  ~TmuxSession();

  // Starts the session; false when tmux is missing or the session could not be made.
  bool start(const TmuxOptions& options);
  // tmux key names, one key each: "Enter", "Escape", "Up", "F1", "BSpace", "M-p" (Alt-P),
  // "C-b" (Ctrl-B), "a".
  void sendKeys(const std::vector<std::string>& keys);
  // Literal text (UTF-8), sent byte for byte as if typed; may hold escape sequences.
  void sendText(const std::string& text);
  // Resizes the window (and so the program's terminal).
  void resize(int cols, int rows);

  // The pane's text, rows separated by '\n', trailing blanks of a row removed.
  std::string capture();
  // The same with the escape sequences of attributes and character sets (capture-pane -e).
  std::string captureEscapes();
  // One row of the pane (from 0); "" beyond the last.
  std::string row(int index);
  // One row of the pane with its colours: the text with tmux's SGR escape sequences in it
  // (capture-pane -e), so two rows drawn in different attributes compare unequal.
  std::string styledRow(int index);
  // Polls the pane every 20 ms until `text` appears anywhere in it; false after timeoutMs.
  bool waitForText(const std::string& text, int timeoutMs);
  // The same for one row: polls until `text` appears in row `index`.
  bool waitForRow(int index, const std::string& text, int timeoutMs);

  // The process id of the command (a child of the wrapper shell); 0 when it is not running.
  pid_t commandPid();
  // Sends a signal to the command.
  bool signalCommand(int sig);
  // Waits until the command has ended; false after timeoutMs.
  bool waitForExit(int timeoutMs);
  // The command's exit status as the shell reports it (128 + signal number after a signal);
  // -1 while it runs.
  int exitStatus();

  // The pane's terminal modes, as tmux sees them now.
  bool alternateScreen();  // the program's alternate screen is showing
  bool cursorVisible();
  bool mouseReporting();   // any mouse reporting mode on
  bool keypadMode();       // application cursor keys on
  // After the command ended: the terminal is in line mode again (icanon and echo on).
  bool lineMode();
  // All of it: ended, normal screen, cursor visible, mouse reporting off, keypad mode off,
  // line mode.
  bool restored();

  // Kills the session and its server (the destructor does this too).
  void kill();

 private:
  std::string tmux(const std::string& args);
  std::string format(const std::string& name);
  std::string dir_;
  std::string socket_;
  bool running_ = false;
};

// quillmark in a session: started with `options` (the command is filled in), the title screen
// answered with `titleKey`, until `listShows` appears; false when it did not get there.
bool startQuillmarkPastTitle(TmuxSession& s, TmuxOptions options, const std::string& listShows,
                             const char* titleKey = "Enter");
// Esc, Y in the Quit menu, and the end of the program; false when it did not end.
bool quitQuillmark(TmuxSession& s);
