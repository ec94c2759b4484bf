/*
 * Switches the host between the full-screen terminal and headless running; host::headless holds
 * the mode last asked for, even when terminalStart fails.
 */
#include "platform/platform.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/host.h"

namespace host {
bool headless = false;
const Headless* headlessSide = nullptr;
}  // namespace host

namespace {
bool exitHookInstalled = false;
}  // namespace

bool platformHasTerminal() { return isatty(0) && isatty(1); }

bool platformStart(PlatformMode mode) {
  if (mode == PlatformMode::headless) {
    // A terminal left up by an earlier start is ended before the mode changes.
    if (host::terminalActive) host::terminalEnd();
    host::headless = true;
    return true;
  }
  host::headless = false;
  if (!host::terminalStart()) return false;
  // Registered once however often the terminal starts, as atexit runs a function once per
  // registration.
  if (!exitHookInstalled) {
    // Any exit() restores the terminal too.
    std::atexit(platformEnd);
    exitHookInstalled = true;
  }
  return true;
}

void platformEnd() { host::terminalEnd(); }

bool platformTerminalCannotAddress() { return host::terminalCannotAddress; }
bool platformTerminalNotAnsi() { return host::terminalNotAnsi; }
