// The settings dialogs the command loop and the list call.
#pragma once
#include <cstdint>

void setMenu();
void choosePrinterModel();
void colorEditor();
void askScrollSpeed();
void askStartExitPrefs();
