#include "console/main_frame.h"
#include "console/list_page.h"

// Stands in until the main frame lands.
ListState listState;
void drawMenuBar() {}
void drawTitleLine() {}
void drawStatusBar() {}
void drawFreeSpace() {}
void toggleBlink() {}
void toggleSound() {}
void toggleMarkAdvance() {}
void toggleBoxGraphics() {}
void toggleFilter() {}
void toggleLineNumbers() {}
void toggleInfoDisplay() {}
uint8_t topBarClick() { return 0; }
uint8_t statusBarClick() { return 0; }
uint8_t quitMenu() { return 'Y'; }
