// Bringing the host up and down.
#pragma once

enum class PlatformMode { terminal, headless };

// True when standard input and output are terminals.
bool platformHasTerminal();
// Terminal: alternate screen, raw keys, mouse reporting, signal handlers that restore the terminal.
// Headless: the harness (see harness.h). Returns false when the terminal cannot be set up.
bool platformStart(PlatformMode mode);
// After platformStart(terminal) failed: true when the terminal is there but has no cursor
// addressing (TERM=dumb), so that no full screen can be shown on it.
bool platformTerminalCannotAddress();
// ... or true when its cursor addressing is not ANSI's (a VT52): the screen is drawn with ANSI
// (VT100) sequences.
bool platformTerminalNotAnsi();
// Restores the terminal (normal screen, cursor visible, mouse off, line mode). Safe to call twice.
void platformEnd();
