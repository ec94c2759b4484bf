// A fresh headless console for every test: harness reset, default settings, empty window stack,
// mouse driver reset, console fields at their start values.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/dialog_draw.h"
#include "console/input.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "settings/settings_record.h"

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harnessReset();
    platformStart(PlatformMode::headless);
    resetSettings();
    resetConsole();
    setWindow(0, 0, 24, 79);
    moveTo(0, 0);
    mouseReset();
  }
  void TearDown() override { platformEnd(); }

  // Fills the page with a pattern no routine draws: character and attribute from the cell number.
  static void fillPattern() {
    for (int i = 0; i < screenRows * screenCols; ++i) {
      screenCells[i] = cp437Cell(static_cast<uint8_t>('a' + i % 26), static_cast<uint8_t>(i % 251));
    }
  }
  static std::string page() {
    return std::string(reinterpret_cast<const char*>(screenCells), sizeof screenCells);
  }
  static uint8_t ch(int row, int col) { return cellByte(screenCell(row, col)); }
  static uint8_t at(int row, int col) { return screenCell(row, col).attr; }
  static std::string text(int row, int col, int length) {
    std::string s;
    for (int c = col; c < col + length; ++c) s += static_cast<char>(ch(row, c));
    return s;
  }
};
