// The process group of a printer command while it runs, kept track of so that a signal that ends
// the program ends the command too (and everything it started) instead of leaving it running.
#pragma once
#include <sys/types.h>

// The command's process group (its shell's pid) is noted; 0 forgets it. Without a terminal, whose
// own handlers take care of it, the ending signals (TERM, HUP, INT, QUIT; one ignored at the start
// stays ignored) get a handler that ends the group and then ends the program on the signal.
void childGroupNote(pid_t group);
// Ends a group: SIGTERM to it, SIGKILL after kChildGraceMs to what is left of it, its leader
// reaped. Async-signal-safe.
constexpr int kChildGraceMs = 500;
void childGroupEnd(pid_t group);
// From a signal handler (async-signal-safe): ends the noted group, if any, and forgets it.
void childGroupEndNow();
