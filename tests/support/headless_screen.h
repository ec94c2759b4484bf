// A fresh headless screen for the dialog tests: harness reset, the settings and console layers as
// at program start, the display detected, the mouse driver reset, the
// cursor hidden and the page cleared in the normal colour.
#pragma once
#include "console/input.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "settings/settings_record.h"

inline void startHeadlessScreen(bool color = true) {
  harnessReset();
  harnessSetColor(color);
  platformStart(PlatformMode::headless);
  resetSettings();
  resetConsole();
  detectVideo();
  detectAdapter();
  mouseReset();
  hideCursor();
  setWindow(0, 0, 24, 79);
  console.attr = settings.colorNormal;
  clearWindow();
}
