#include "settings/settings_file.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/config_home.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "platform/safe_files.h"
#include "platform/video.h"
#include "settings/settings_record.h"

char settingsPath[kSettingsPathBytes];
bool settingsInConfigHome = false;

namespace {

// Only the start of the environment is searched, as much as one DOS environment can hold.
constexpr size_t kEnvironmentSearched = 32768;
constexpr size_t kDirectoryChars = 65;
constexpr char kVariable[] = "QUILDATA";
constexpr size_t kVariableChars = sizeof kVariable - 1;

// The console's beep: silent when the sound is off.
void beep() {
  if (!settings.soundOff) speakerBeep();
}

}  // namespace

void buildSettingsPath() {
  size_t length = 0;
  const uint8_t* block = dosEnvironmentBlock(&length);
  if (length > kEnvironmentSearched) length = kEnvironmentSearched;

  // The first place the eight characters occur, anywhere in the block; the directory starts
  // just after the character that follows them (the equals sign).
  size_t start = length;
  for (size_t i = 0; block && i + kVariableChars <= length; ++i) {
    if (std::memcmp(block + i, kVariable, kVariableChars) == 0) {
      start = i + kVariableChars + 1;
      break;
    }
  }

  size_t n = 0;
  for (size_t i = start; i < length && n < kDirectoryChars; ++i) {
    uint8_t c = block[i];
    if (c == 0x00 || c == 0x0D || c == 0x0A) break;
    settingsPath[n++] = static_cast<char>(c);
  }
  settingsInConfigHome = false;
  if (n == 0 && hostConfigHome(settingsPath, sizeof settingsPath - 12)) {
    n = std::strlen(settingsPath);
    settingsInConfigHome = true;
  }
  if (n > 0) {
    // A host directory ("/home/ann/.config/quillmark") is joined with its own separator.
    const char separator = settingsPath[0] == '/' ? '/' : '\\';
    uint8_t last = static_cast<uint8_t>(settingsPath[n - 1]);
    if (last < 0x20) settingsPath[n - 1] = separator;
    else if (last != '\\' && last != static_cast<uint8_t>(separator)) settingsPath[n++] = separator;
  }
  // The display the console detects: an equipment word with bits 4-5 set is monochrome.
  const bool monochrome = (biosEquipmentWord() & 0x30) == 0x30;
  const char* name = monochrome ? "quil58.mon" : "quil58.dat";
  std::memcpy(settingsPath + n, name, 11);
}

void locateSettingsFile() {
  buildSettingsPath();
  uint16_t key;
  biosTakeKeyDropRest(&key);
}

bool readSettingsFile(uint16_t count) {
  if (count > sizeof settings) count = sizeof settings;
  uint16_t got = 0;
  // A file shorter than the record replaces only its leading bytes; nothing past the record's
  // end is read.
  return dosReadFileStart(settingsPath, &settings, count, &got) == dosOk;
}

void loadSettings() {
  if (!readSettingsFile(sizeof settings)) {
    beep();
    return;
  }
  settings.colorNormalCopy = settings.colorNormal;
}

char settingsSaveError[4200];

bool saveSettings() {
  settingsSaveError[0] = 0;
  if (settingsInConfigHome) {
    const char* slash = std::strrchr(settingsPath, '/');
    if (slash) hostMakePrivateDirectory(settingsPath, static_cast<size_t>(slash - settingsPath));
  }
  if (dosReplaceFile(settingsPath, &settings, sizeof settings) == dosOk) return true;
  beep();
  std::snprintf(settingsSaveError, sizeof settingsSaveError, "quillmark: settings not saved to %s: %s",
                dosReplaceFailedPath(), dosReplaceFailedReason());
  return false;
}
