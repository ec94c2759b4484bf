/*
 * Holds the run state shared between the layers, fills the date and time snapshots from the clock,
 * and puts the console layer back to its starting values.
 */
#include "console/layout.h"
#include "console/run_state.h"

#include "console/help.h"
#include "console/input.h"
#include "console/list_page.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/clock.h"
#include "settings/settings_record.h"

DateSnapshot today;
TimeSnapshot nowTime;
uint8_t rescanRequested;
uint8_t refreshRequested;
uint8_t pageRangeRequested;
uint8_t previewRequested;
uint8_t pageRangeMode;
uint8_t topItem;
uint8_t startDrive;
std::string startDir;

void takeDateTimeSnapshot() {
  dosGetDate(&today.year, &today.month, &today.day, &today.weekday);
  uint8_t hundredths = 0;
  dosGetTime(&nowTime.hour, &nowTime.minute, &nowTime.second, &hundredths);
}

// The start record assumes an 80×25 page, so the window's far corner is then taken from layout.
// The snapshots, startDrive and startDir keep their values.
void resetConsole() {
  console = kConsoleAtStart;
  console.winRight = layout.lastCol;
  console.winBottom = layout.lastRow;
  menuColor = builtInSettings.colorMark;
  windowStackReset();
  mouse = MouseState{};
  keyAvailable = 0;
  listState = ListState{};
  rescanRequested = refreshRequested = pageRangeRequested = previewRequested = pageRangeMode = 0;
  topItem = 0;
  menuItem = 0;
  barRow = 0;
  pullDownKeyValue = 0;
  helpKind = 0;
}
