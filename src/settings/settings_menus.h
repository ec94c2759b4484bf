// The settings dialogs the command loop and the list call.
#pragma once
#include <cstdint>

// The Set pull-down (menu 7) and the DEFAULT SETTINGS screen it leads to.
void setMenu();
void defaultSettings();
// The "New copy date" value of the DEFAULT SETTINGS screen and its one-time caution.
void showNewCopyDate();

// F4: the printer model table; loads a ready set of codes into the code slots.
void choosePrinterModel();
// The printer code editor: the overview of the seven slots and one entry window per slot.
void printerCodeEditor();
// slot: 0 Initialize, 1 FormFeed, 2 Special, 3 Pica, 4 Compress, 5 NLQ, 6 End.
void editCodeSlot(uint8_t slot);
void showCodeSlots();

// Alt-C: the colour grid.
void colorEditor();
// The role being edited: 1 NORMAL, 2 HIGHLITE, 3 MARK, 4 TODAY, 5 CURSOR; kept between openings.
extern uint8_t colorRole;
// The dialogs as at program start: the colour editor on the Normal role.
void resetSettingsDialogs();

// The user-defined box characters and the sample box of the DEFAULT SETTINGS screen.
void editBoxChars();
void drawBoxSample(uint8_t userDefined);

// Ctrl-S, L on the DEFAULT SETTINGS screen, Alt-U.
void askScrollSpeed();
void askPageLength();
void askStartExitPrefs();
