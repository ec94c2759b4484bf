// A fresh headless screen for the dialog tests: harness reset, built-in settings, an empty window
// stack, the console at its start values, the display detected, the mouse driver reset, the
// cursor hidden and the page cleared in the normal colour.
#pragma once
#include "console/input.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "settings/settings_record.h"

inline void startHeadlessScreen(bool color = true) {
  harnessReset();
  harnessSetColor(color);
  platformStart(PlatformMode::headless);
  settings = builtInSettings;
  windowStackReset();
  console = Console{};
  console.bannerFill = 0xFA;
  detectVideo();
  detectAdapter();
  mouseReset();
  hideCursor();
  menuColor = settings.colorMark;
  setWindow(0, 0, 24, 79);
  console.attr = settings.colorNormal;
  clearWindow();
}
