// Where the settings file is, reading it at start and writing it at the end.
#pragma once
#include <cstdint>

extern char settingsPath[78];
void locateSettingsFile();
void loadSettings();
void saveSettings();
