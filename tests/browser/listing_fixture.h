// A headless main screen over a temporary drive C: files are made on the host, the directory is
// read and drawn by the listing as the screen rebuild does, and the list loop runs on scripted
// keys and clicks.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "browser/list_loop.h"
#include "browser/list_model.h"
#include "browser/listing.h"
#include "console/input.h"
#include "console/list_page.h"
#include "console/main_frame.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/dos_files.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "settings/settings_menus.h"
#include "settings/settings_record.h"

class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harnessReset();
    platformStart(PlatformMode::headless);
    resetSettings();
    resetSettingsDialogs();
    resetConsole();
    resetBrowser();
    console.attr = settings.colorNormal;
    setWindow(0, 0, 24, 79);
    mouseReset();
    mouseMainLimits();
    listState.infoDisplay = 1;
    root = harnessMapTempDrive('C');
    startDrive = 2;
    takeDateTimeSnapshot();
    readDirectory();  // the empty drive: no directory is remembered as told about
    listState = ListState{};
    listState.infoDisplay = 1;
  }
  void TearDown() override {
    harnessResetDrives();
    platformEnd();
  }

  std::string host(const std::string& rel) const { return root + "/" + rel; }
  void file(const std::string& rel, const std::string& content = "x") const {
    {
      std::ofstream out(host(rel), std::ios::binary | std::ios::trunc);
      out << content;
      ASSERT_TRUE(out.good()) << rel;
    }
    // An old date, so that no file is a today file unless a test says so.
    harnessSetFileTime(host(rel), 2020, 1, 2, 3, 4, 6);
  }
  void dir(const std::string& rel) const { ASSERT_EQ(::mkdir(host(rel).c_str(), 0755), 0) << rel; }
  // `count` files F0000.TXT, F0001.TXT ...
  void files(int count, const std::string& under = "") const {
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%04d.TXT", i);
      file(under.empty() ? name : under + "/" + name);
    }
  }

  // The screen rebuild: clear, title box, read, first page, menu bar, title line.
  void rebuild() {
    menuColor = settings.colorMark;
    console.attr = settings.colorNormal;
    setWindow(0, 0, 24, 79);
    clearWindow();
    drawTitleBox();
    readDirectory();
    showFirstPage();
    drawMenuBar();
    drawTitleLine();
    moveTo(layout.listTop, layout.listLeft);
    takeCursorCell();
  }

  // One key that makes the list loop return.
  uint8_t press(uint16_t key) {
    harnessKey(key);
    return listLoop();
  }
  // Scripted keys, then Esc so that the loop returns.
  uint8_t keys(std::initializer_list<uint16_t> list) {
    for (uint16_t k : list) harnessKey(k);
    harnessKey(keyEsc);
    return listLoop();
  }


 public:
  // Entry n (0-based) in column order.
  static uint8_t cellRow(int n) { return static_cast<uint8_t>(layout.listTop + n % 19); }
  static uint8_t cellCol(int n) { return layout.listColumn(n / 19); }
  static std::string text(int row, int col, int length) {
    std::string s;
    for (int c = col; c < col + length; ++c) s += static_cast<char>(harnessChar(row, c));
    return s;
  }
  static std::string name(int row, int col) {
    std::string s = text(row, col, 12);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  static std::string entryName(int n) { return name(cellRow(n), cellCol(n)); }
  static uint8_t status(int row, int col) { return harnessChar(row, col + 12); }
  static bool cellAll(int row, int col, uint8_t attribute) {
    for (int i = 0; i < 13; ++i)
      if (harnessAttr(row, col + i) != attribute) return false;
    return true;
  }
  static void cursorAt(int row, int col) {
    EXPECT_EQ(console.cursorRow, row);
    EXPECT_EQ(console.cursorCol, col);
  }


 protected:
  std::string root;
};
