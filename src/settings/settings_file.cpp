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
bool settingsPathTooLong = false;

namespace {

constexpr char kAssignment[] = "QUILDATA=";
constexpr size_t kAssignmentChars = sizeof kAssignment - 1;
constexpr size_t kDirectoryRoom = kSettingsDirectoryMost;

// The console's beep: silent when the sound is off.
void beep() {
  if (!settings.soundOff) speakerBeep();
}

}  // namespace

void buildSettingsPath() {
  size_t length = 0;
  const uint8_t* block = dosEnvironmentBlock(&length);

  // The variable named exactly QUILDATA: the first string of the block that starts "QUILDATA="
  // (not one that only holds the name, as NOTES=see_QUILDATA_docs or FOO=QUILDATA=/x do).
  const uint8_t* value = nullptr;
  for (size_t i = 0; block && i < length && block[i] != 0;) {
    size_t end = i;
    while (end < length && block[end] != 0) ++end;
    if (end - i >= kAssignmentChars && std::memcmp(block + i, kAssignment, kAssignmentChars) == 0) {
      value = block + i + kAssignmentChars;
      break;
    }
    i = end + 1;
  }

  size_t n = 0;
  settingsPathTooLong = false;
  for (const uint8_t* c = value; c && *c != 0x00 && *c != 0x0D && *c != 0x0A; ++c) {
    if (n == kDirectoryRoom) {
      // Longer than any path the host takes: refused whole, never cut to another directory.
      settingsPathTooLong = true;
      n = 0;
      break;
    }
    settingsPath[n++] = static_cast<char>(*c);
  }
  settingsInConfigHome = false;
  if (n == 0 && !settingsPathTooLong && hostConfigHome(settingsPath, sizeof settingsPath - 12)) {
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
  if (settingsPathTooLong) return false;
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

char settingsSaveError[kSettingsPathBytes + 200];

bool saveSettings() {
  settingsSaveError[0] = 0;
  if (settingsPathTooLong) {
    beep();
    std::snprintf(settingsSaveError, sizeof settingsSaveError,
                  "quillmark: settings not saved: QUILDATA is longer than %zu bytes", kDirectoryRoom);
    return false;
  }
  if (settingsInConfigHome) {
    const char* slash = std::strrchr(settingsPath, '/');
    if (slash && !hostMakePrivateDirectory(settingsPath, static_cast<size_t>(slash - settingsPath))) {
      // The directory's own failure, not the missing file it leads to.
      beep();
      std::snprintf(settingsSaveError, sizeof settingsSaveError, "quillmark: settings not saved to %s: %s",
                    settingsPath, hostMakeDirectoryReason());
      return false;
    }
  }
  if (dosReplaceFile(settingsPath, &settings, sizeof settings) == dosOk) return true;
  beep();
  std::snprintf(settingsSaveError, sizeof settingsSaveError, "quillmark: settings not saved to %s: %s",
                dosReplaceFailedPath(), dosReplaceFailedReason());
  return false;
}
