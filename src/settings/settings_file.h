// Where the settings file is, reading it at start and writing it at the end.
//
// The directory comes from QUILDATA. It may be a DOS path ("C:\TOOLS", "\CFG", "CFG", "." for the
// current directory) or a host path ("/home/ann/cfg"): a value that starts with '/' names a host
// directory, whatever the drives map. Absent or empty, it is the user's settings directory
// (~/.config/quillmark, or $XDG_CONFIG_HOME/quillmark), made at the first save; the current
// directory when the host names no home at all.
#pragma once
#include <cstddef>
#include <cstdint>

// The directory from the variable named exactly QUILDATA, or the user's settings directory (either
// of any length the host allows: a directory deeper than the host's path limit too), a separator
// when needed, the 10-character file name. The room holds the longest string the environment of a
// started program may hold (131,072 bytes).
constexpr size_t kSettingsPathBytes = 131072 + 12;
// The longest directory taken: the separator, the file name and the NUL follow it.
constexpr size_t kSettingsDirectoryMost = kSettingsPathBytes - 12;
extern char settingsPath[kSettingsPathBytes];
// QUILDATA is longer than any path the host takes: there is no settings file to read, and a
// save says so (it is never cut to name another directory).
extern bool settingsPathTooLong;
// True when settingsPath lies in the user's settings directory (QUILDATA absent or empty).
extern bool settingsInConfigHome;
// Builds settingsPath from the environment and the display (quil58.dat on a colour screen,
// quil58.mon on a monochrome one), without touching the keyboard.
void buildSettingsPath();
// buildSettingsPath, then takes one key, if any, emptying the keyboard buffer: keys typed before
// the program started are dropped.
void locateSettingsFile();
// Reads up to `count` bytes of the file over the start of the record; false (nothing read) when
// it cannot be opened. The record's other bytes keep what they held.
bool readSettingsFile(uint16_t count);
// Reads the file over the defaults already in the record (one beep when it cannot be opened),
// then makes colorNormalCopy equal to colorNormal.
void loadSettings();
// Writes the 528 bytes of the record as the new settings file; the old file is replaced only
// once the new one is complete. The user's settings directory is made first when it is missing.
// One beep and false when it cannot be written; then settingsSaveError says so:
// "quillmark: settings not saved to PATH: REASON".
bool saveSettings();
extern char settingsSaveError[kSettingsPathBytes + 200];
