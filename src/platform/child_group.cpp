/*
 * Remembers one running process group and ends it when asked or when an ending signal arrives.
 * childGroupNote installs the handlers and records the group; the handler goes through
 * childGroupEndNow to childGroupEnd, removes the temporary files, then lets the signal take its
 * default effect.
 */
#include "platform/child_group.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <initializer_list>

#include "platform/host.h"
#include "platform/temp_files.h"

namespace {

volatile sig_atomic_t noted = 0;
bool handlersInstalled = false;

void onEndingSignal(int sig) {
  const int saved = errno;
  childGroupEndNow();
  tempFilesRemoveNow();
  signal(sig, SIG_DFL);
  errno = saved;
  // The signal is blocked while its own handler runs, so it strikes on return, now with the
  // default action.
  raise(sig);
}

// Without a terminal nothing else catches the ending signals.
void installHandlers() {
  if (handlersInstalled || host::terminalActive) return;
  handlersInstalled = true;
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    struct sigaction old{};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler != SIG_DFL) continue;  // ignored (nohup) or taken care of
    struct sigaction sa{};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = onEndingSignal;
    sigaction(sig, &sa, nullptr);
  }
}

}  // namespace

void childGroupNote(pid_t group) {
  if (group > 0) installHandlers();
  noted = static_cast<sig_atomic_t>(group);
}

void childGroupEnd(pid_t group) {
  // A group of 0 would make kill signal the caller's own group.
  if (group <= 0) return;
  kill(-group, SIGTERM);
  bool reaped = false;
  const timespec step{0, 5 * 1000 * 1000};
  for (int waited = 0; waited < kChildGraceMs; waited += 5) {
    int status = 0;
    // An unreaped leader still counts as a member of the group, so the probe with signal 0 can
    // fail only after this.
    if (!reaped && waitpid(group, &status, WNOHANG) == group) reaped = true;
    if (reaped && kill(-group, 0) != 0) return;  // nothing of the group is left
    nanosleep(&step, nullptr);
  }
  kill(-group, SIGKILL);
  if (!reaped) {
    int status = 0;
    while (waitpid(group, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void childGroupEndNow() {
  const int saved = errno;
  const pid_t group = static_cast<pid_t>(noted);
  noted = 0;
  childGroupEnd(group);
  errno = saved;
}
