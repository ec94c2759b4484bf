// Program-wide run state that the command loop owns and every layer may read or set:
// the requests to the command loop, the date and time snapshot, and the top-bar menu number.
#pragma once
#include <cstdint>
#include <string>

#include "platform/dos_files.h"

struct DateSnapshot {
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t weekday;  // 0 = Sunday
};
struct TimeSnapshot {
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
};

extern DateSnapshot today;
extern TimeSnapshot nowTime;
// Takes both snapshots from the clock.
void takeDateTimeSnapshot();

extern uint8_t rescanRequested;     // read and draw the directory again before the next command
extern uint8_t refreshRequested;    // rebuild the whole screen
extern uint8_t pageRangeRequested;  // Ctrl-P: print the file under the cursor from page n to m
extern uint8_t previewRequested;    // Alt-P: the page counts of the file under the cursor
extern uint8_t pageRangeMode;

// The drive (0 = A:) and directory (no drive letter, no leading backslash) current at start;
// a directory read that fails selects startDrive again.
extern uint8_t startDrive;
extern std::string startDir;

// 1 View, 2 Print, 3 File, 4 Redirect, 5 X Drive, 6 Dir, 7 Set, 8 Help, 9 Quit; 10 = view the file.
extern uint8_t topItem;

// The console layer as at program start: the console record, the window stack, the mouse and
// keyboard state, the list page, the requests and the menus' positions.
void resetConsole();
