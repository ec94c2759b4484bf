// A fresh headless screen, default settings and an empty window stack for each dialog test, and
// the readers the tests use on the 80×25 cells.
#pragma once
#include "support/headless_screen.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/input.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "settings/settings_menus.h"
#include "settings/settings_record.h"

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startHeadlessScreen();
    resetSettingsDialogs();
  }
  void TearDown() override { platformEnd(); }

  // Runs a dialog on the scripted input and stops it where it waits for more, leaving its screen
  // as drawn; false when the dialog ended on its own.
  template <class F>
  static bool stopsWaiting(F dialog) {
    try {
      dialog();
    } catch (const HarnessInputExhausted&) {
      return true;
    }
    return false;
  }

  static std::string textAt(int row, int col, size_t length) {
    return harnessRowText(row).substr(static_cast<size_t>(col), length);
  }
  static void keys(std::initializer_list<uint16_t> list) {
    for (uint16_t k : list) harnessKey(k);
  }
  // One entry typed and accepted with Enter.
  static void entry(const char* text) {
    harnessText(text);
    harnessKey(keyEnter);
  }
  static std::string slotBytes(const uint8_t* slot) {
    return std::string(reinterpret_cast<const char*>(slot), kCodeSlotBytes);
  }
  static std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
  }
};
