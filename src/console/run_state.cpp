#include "console/run_state.h"

#include "platform/clock.h"

DateSnapshot today;
TimeSnapshot nowTime;
uint8_t rescanRequested;
uint8_t refreshRequested;
uint8_t pageRangeRequested;
uint8_t previewRequested;
uint8_t pageRangeMode;
uint8_t topItem;
uint8_t startDrive;
char startDir[dosMaxDir + 1];

void takeDateTimeSnapshot() {
  dosGetDate(&today.year, &today.month, &today.day, &today.weekday);
  uint8_t hundredths = 0;
  dosGetTime(&nowTime.hour, &nowTime.minute, &nowTime.second, &hundredths);
}
