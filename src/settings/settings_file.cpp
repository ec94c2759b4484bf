#include "settings/settings_file.h"

// Stands in until the settings file lands.
char settingsPath[78];
void locateSettingsFile() {}
void loadSettings() {}
void saveSettings() {}
