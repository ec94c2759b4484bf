#include "settings/settings_menus.h"

// Stands in until the settings dialogs land.
void setMenu() {}
void choosePrinterModel() {}
void colorEditor() {}
void askScrollSpeed() {}
void askStartExitPrefs() {}
