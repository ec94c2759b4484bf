// Every setting the settings screens, the code editor, the model table and the small dialogs
// change is in the 528-byte settings file after a normal end and in force again after a restart.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/input.h"
#include "console/screen.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "settings/settings_menus.h"
#include "settings/settings_record.h"
#include "shell/quillmark.h"
#include "support/test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;



constexpr uint16_t keyCtrlS = 0x1F13;
constexpr uint16_t keyAltU = 0x1600;

class SettingsPersistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = makeTempDir("drive");
    data = makeTempDir("data");
    ASSERT_FALSE(root.empty());
    ASSERT_FALSE(data.empty());
    std::ofstream(root + "/A.TXT") << "a\r\n";
    setenv("QUILDATA", data.c_str(), 1);
    fresh();
  }
  void TearDown() override {
    unsetenv("QUILDATA");
    harnessResetDrives();
    platformEnd();
    std::string cmd = "rm -rf '" + root + "' '" + data + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  }
  void fresh() {
    harnessReset();
    platformStart(PlatformMode::headless);
    harnessMapDrive('C', root);
    harnessSelectStart('C', "\\");
    colorRole = 1;  // as at the start of a program
  }
  static void entry(const char* text) {
    harnessText(text);
    harnessKey(keyEnter);
  }
  std::string root, data;
};

TEST_F(SettingsPersistTest, EverySettingChangedInTheDialogsSurvivesARestart) {
  harnessKey(keySpace);  // the title screen
  // The Set menu and the DEFAULT SETTINGS screen.
  harnessText("s");
  harnessText("s");
  harnessText("phtb");
  harnessText("n");
  harnessText("x");  // the caution
  harnessText("e");
  entry("*");
  harnessKey(keyEsc);
  harnessText("l");
  entry("72");
  entry("3");
  harnessText("s");  // the code editor, the Special slot
  harnessText("s");
  entry("7");
  entry("9");
  harnessKey(keyEnter);
  harnessKey(keyEsc);
  harnessText("c");  // the colours close the Set menu
  harnessText("m");
  harnessKey(keyRight);
  harnessKey(keyEnter);
  harnessKey(keyEsc);
  // From the list: a printer model, the scroll speed, the start and exit preferences.
  harnessKey(keyF4);
  harnessText("3");
  harnessKey(keyCtrlS);
  entry("50");
  harnessKey(keyAltU);
  harnessText("n");
  harnessText("y");
  harnessKey(keyEsc);
  harnessText("Y");
  ASSERT_EQ(runQuillmark(), 0);
  EXPECT_EQ(harnessPendingInput(), 0u);

  const Bytes file = readBytes(data + "/quil58.dat");
  ASSERT_EQ(file.size(), 528u);
  SettingsRecord saved;
  std::memcpy(&saved, file.data(), sizeof saved);
  EXPECT_EQ(saved.printMode, 2);
  EXPECT_EQ(saved.headerOff, 1);
  EXPECT_EQ(saved.printerSerial, 1);
  EXPECT_EQ(saved.userBoxOn, 1);
  EXPECT_EQ(saved.newCopyDate, 1);
  EXPECT_EQ(saved.userBoxChars[0], '*');
  EXPECT_EQ(saved.userBoxChars[1], '+');
  EXPECT_EQ(saved.pageLength, 72);
  EXPECT_EQ(saved.skipLines, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(saved.codeSpecial), 3), std::string("\x07\x09\xFF"));
  EXPECT_EQ(saved.colorMark, 0x01);
  EXPECT_EQ(saved.colorNormal, 0x07);
  const uint8_t init[] = {27, 64, 0xFF}, nlq[] = {27, 120, 1, 0xFF}, end[] = {27, 64, 0xFF};
  EXPECT_EQ(std::memcmp(saved.codeInit, init, 3), 0);
  EXPECT_EQ(std::memcmp(saved.codeNlq, nlq, 4), 0);
  EXPECT_EQ(std::memcmp(saved.codeEnd, end, 3), 0);
  EXPECT_EQ(saved.scrollSpeed, 50);
  EXPECT_EQ(saved.titlePause, 0);
  EXPECT_EQ(saved.clearOnExit, 1);

  // The second run reads them: no title key (the pause is off), the Set menu in the new mark
  // colour, the status bar with the print mode and header of the first run.
  fresh();
  harnessText("s");
  try {
    runQuillmark();
    FAIL() << "the run should wait in the Set menu";
  } catch (const HarnessInputExhausted&) {
  }
  EXPECT_EQ(harnessRowText(8).substr(55, 11), "[Esc] Abort");
  EXPECT_EQ(harnessAttr(8, 55), 0x01);
  EXPECT_EQ(harnessRowText(24).substr(9, 2), "II");
  EXPECT_EQ(harnessRowText(24).substr(22, 5), " OFF ");
  EXPECT_EQ(harnessRowText(24).substr(43, 25), "User Defined Box Graphics");

  // A run that only quits writes back exactly what it read.
  fresh();
  harnessKey(keyEsc);
  harnessText("Y");
  ASSERT_EQ(runQuillmark(), 0);
  EXPECT_EQ(readBytes(data + "/quil58.dat"), file);
}

}  // namespace
