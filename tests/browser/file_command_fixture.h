// A headless screen over a temporary drive C: for the viewer and the file commands: host files
// are made and checked directly, and entries are put into the list's model and drawn as the
// listing draws them, so that marks and the cursor cell are exactly what a test wants.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "browser/list_model.h"
#include "browser/listing.h"
#include "console/input.h"
#include "console/list_page.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/dos_files.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "settings/settings_menus.h"
#include "settings/settings_record.h"

class FileCommandTest : public ::testing::Test {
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
    mouseShow();  // as in the list, after the title screen
    root = harnessMapTempDrive('C');
    moveTo(layout.listTop, layout.listLeft);
    takeCursorCell();
  }
  void TearDown() override {
    harnessResetDrives();
    platformEnd();
  }

  // Host files under the drive's root.
  std::string host(const std::string& rel) const { return root + "/" + rel; }
  void file(const std::string& rel, const std::string& content = "x") const {
    std::ofstream out(host(rel), std::ios::binary | std::ios::trunc);
    out << content;
    ASSERT_TRUE(out.good()) << rel;
  }
  void dir(const std::string& rel) const { ASSERT_EQ(::mkdir(host(rel).c_str(), 0755), 0) << rel; }
  bool exists(const std::string& rel) const {
    struct stat st;
    return ::lstat(host(rel).c_str(), &st) == 0;
  }
  std::string content(const std::string& rel) const {
    std::ifstream in(host(rel), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  time_t mtime(const std::string& rel) const {
    struct stat st;
    if (::stat(host(rel).c_str(), &st) != 0) return 0;
    return st.st_mtime;
  }

  // List cells: entry n (0-based) in column order, as the listing draws it.
  static uint8_t cellRow(int n) { return static_cast<uint8_t>(layout.listTop + n % 19); }
  static uint8_t cellCol(int n) { return layout.listColumn(n / 19); }
  void entry(int n, const char* name, uint8_t status = statusPlain) {
    uint8_t row = cellRow(n), col = cellCol(n);
    uint8_t attribute = settings.colorNormal;
    if (status == statusDirectory) attribute = settings.colorHighlight;
    if (status == statusMarked || status == statusMarkedToday) attribute = settings.colorNormal;
    setPageEntry(static_cast<uint16_t>(n), name, status, attribute);
    listState.listNotEmpty = 1;
    if (n + 1 > entries) {
      entries = n + 1;
      listState.lastCellRow = row;
      listState.lastCellCol = col;
      listState.totalCount = static_cast<uint16_t>(entries);
      listState.nextIndex = static_cast<uint16_t>(entries + 1);
    }
  }
  static uint8_t status(int n) { return harnessChar(cellRow(n), cellCol(n) + 12); }
  static void cursorOn(int n) { moveTo(cellRow(n), cellCol(n)); takeCursorCell(); }

  // A row of the screen as text.
  static std::string row(int r) { return harnessRowText(r); }
  static std::string text(int r, int col, int length) { return harnessRowText(r).substr(col, length); }
  // Text padded with blanks to the 80 columns of a row.
  static std::string padded(const std::string& s) {
    std::string out = s.substr(0, 80);
    out.resize(80, ' ');
    return out;
  }

  // Runs a command until the script runs out in the middle of it; true when it did.
  template <typename F>
  static bool stopsForInput(F&& run) {
    try {
      run();
    } catch (const HarnessInputExhausted&) {
      return true;
    }
    return false;
  }

  std::string root;
  int entries = 0;
};
