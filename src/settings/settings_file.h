// Where the settings file is, reading it at start and writing it at the end.
//
// The directory comes from QUILDATA (absent or empty: the current directory). It may be a DOS
// path ("C:\TOOLS", "\CFG", "CFG") or a host path ("/home/ann/.config/quillmark"): a value that
// starts with '/' names a host directory, whatever the drives map.
#pragma once
#include <cstdint>

// The directory (at most 65 characters), a backslash when needed, the 10-character file name.
extern char settingsPath[78];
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
// once the new one is complete. One beep when it cannot be written.
void saveSettings();
