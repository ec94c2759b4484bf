// The whole of quillmark in the headless harness: start-up in a subdirectory, the end through the
// Quit menu back in the start drive and directory with the settings file written, the keys of the
// Quit menu, the walk from menu to menu with Left and Right, and a directory that cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "console/input.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/dos_files.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "settings/settings_file.h"
#include "settings/settings_record.h"
#include "shell/quillmark.h"
#include "support/test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;



void writeBytes(const std::string& path, const void* data, size_t n) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}

std::string screenText() {
  std::string s;
  for (int row = 0; row < 25; ++row) s += harnessRowText(row) + "\n";
  return s;
}

// The screen without the free space of the host's disk (row 1, columns 66-78), which other
// programs change between two runs.
std::string screenOfTheRun() {
  std::string s = screenText();
  s.replace(81 + 66, 13, 13, '.');
  return s;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = makeTempDir("drive");
    data = makeTempDir("data");
    ASSERT_FALSE(root.empty());
    ASSERT_FALSE(data.empty());
    ASSERT_EQ(::mkdir((root + "/SUB").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/SUB/DEEP").c_str(), 0755), 0);
    writeBytes(root + "/SUB/NOTES.TXT", "notes\r\n", 7);
    setenv("QUILDATA", data.c_str(), 1);
    fresh();
  }
  void TearDown() override {
    unsetenv("QUILDATA");
    harnessResetDrives();
    platformEnd();
    std::string cmd = "rm -rf '" + root + "' '" + data + "'";
    if (!other.empty()) cmd += " '" + other + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  }

  // A fresh harness with the drive mapped and the user in C:\SUB.
  void fresh() {
    harnessReset();
    platformStart(PlatformMode::headless);
    harnessMapDrive('C', root);
    if (!other.empty()) harnessMapDrive('D', other);
    harnessSelectStart('C', "\\SUB");
  }

  void keys(std::initializer_list<uint16_t> list) {
    for (uint16_t k : list) harnessKey(k);
  }
  // Runs the program on the scripted keys and stops it where it waits for more; false when it
  // ended on its own.
  static bool stopsWaiting() {
    try {
      runQuillmark();
    } catch (const HarnessInputExhausted&) {
      return true;
    }
    return false;
  }
  std::string settingsFile() const { return data + "/quil58.dat"; }
  static std::string currentDir() {
    char dir[dosMaxDir + 1];
    EXPECT_EQ(dosGetCurrentDir(0, dir), dosOk);
    return dir;
  }

  std::string root, data, other;
};

constexpr uint16_t kTitleKey = keySpace;

TEST_F(ShellTest, EndsInTheStartDirectoryWithTheSettingsWritten) {
  // Down twice from "." to DEEP, Enter goes in: the run is elsewhere before it ends.
  keys({kTitleKey, keyDown, keyDown, keyEnter});
  ASSERT_TRUE(stopsWaiting());
  EXPECT_NE(harnessRowText(0).find("PATH:C:\\SUB\\DEEP"), std::string::npos) << screenText();

  fresh();
  keys({kTitleKey, keyDown, keyDown, keyEnter, keyEsc, 'Y'});
  EXPECT_EQ(runQuillmark(), 0);
  EXPECT_EQ(harnessPendingInput(), 0u);
  EXPECT_EQ(dosGetDrive(), 2);
  EXPECT_EQ(currentDir(), "SUB");
  EXPECT_EQ(harnessBeeps(), 1) << "the missing settings file";
  const Bytes onDisk = readBytes(settingsFile());
  ASSERT_EQ(onDisk.size(), 528u);
  EXPECT_EQ(std::memcmp(onDisk.data(), &settings, 528), 0);
  // The screen left behind: cleared, the cursor an underline at row 3, column 7.
  EXPECT_EQ(harnessRowText(3), std::string(80, ' '));
  EXPECT_EQ(harnessAttr(3, 7), 0x07);
  EXPECT_EQ(harnessCursorRow(), 3);
  EXPECT_EQ(harnessCursorCol(), 7);
  EXPECT_TRUE(harnessCursorVisible());
}

TEST_F(ShellTest, ATreeDeeperThanSixtyFourCharactersIsWalkedCopiedIntoAndPrintedFrom) {
  // \SUB\DEEP and eight levels of eight characters: an 81-character current directory.
  std::string rel = "SUB/DEEP", dos = "\\SUB\\DEEP";
  for (int i = 0; i < 8; ++i) {
    rel += "/LEVEL_0" + std::to_string(i);
    dos += "\\LEVEL_0" + std::to_string(i);
    ASSERT_EQ(::mkdir((root + "/" + rel).c_str(), 0755), 0);
  }
  ASSERT_EQ(::mkdir((root + "/" + rel + "/BELOW").c_str(), 0755), 0);
  writeBytes(root + "/" + rel + "/NOTES.TXT", "deep notes\r\n", 12);
  SettingsRecord stored = builtInSettings;
  stored.titlePause = 0;
  writeBytes(settingsFile(), &stored, sizeof stored);
  // The cells: ".", "..", "BELOW", "NOTES.TXT".
  struct Case {
    const char* what;
    std::vector<uint16_t> script;
    std::string dirAfter;  // "" when the run ends
    std::string titleEnd;  // the end of the path on the title line
  } cases[] = {
      {"started there", {}, dos, "LEVEL_07"},
      {"entered further", {keyDown, keyDown, keyEnter}, dos + "\\BELOW", "LEVEL_07\\BELOW"},
      {"and back up", {keyDown, keyDown, keyEnter, keyDown, keyEnter}, dos, "LEVEL_07"},
      {"a copy into the level below",
       {keyDown, keyDown, keyDown, keySpace, 'F', 'C', 'C', ':', 'B', 'E', 'L', 'O', 'W', keyEnter},
       dos, "LEVEL_07"},
      {"the file under the cursor printed", {keyDown, keyDown, keyDown, 'P', 'P', keyEnter}, dos,
       "LEVEL_07"},
  };
  for (const Case& c : cases) {
    fresh();
    harnessSelectStart('C', dos);
    for (uint16_t k : c.script) harnessKey(k);
    ASSERT_TRUE(stopsWaiting()) << c.what;
    EXPECT_EQ("\\" + currentDir(), c.dirAfter) << c.what;
    const std::string title = harnessRowText(0);
    const size_t end = title.find_last_not_of(" \xBB\xCD");
    EXPECT_NE(title.find("..."), std::string::npos) << c.what << ": " << title;
    EXPECT_EQ(title.substr(0, end + 1).substr(end + 1 - c.titleEnd.size()), c.titleEnd)
        << c.what << ": " << title;
  }
  EXPECT_EQ(readFile(root + "/" + rel + "/BELOW/NOTES.TXT"), "deep notes\r\n");
  EXPECT_NE(harnessPrinterBytes().find("deep notes"), std::string::npos);

  // The run ends back in the deep start directory.
  fresh();
  harnessSelectStart('C', dos);
  keys({keyDown, keyDown, keyEnter, keyEsc, 'Y'});
  EXPECT_EQ(runQuillmark(), 0);
  EXPECT_EQ("\\" + currentDir(), dos);
}

TEST_F(ShellTest, EndsOnTheStartDriveAfterAnotherDriveWasChosen) {
  other = makeTempDir("other");
  ASSERT_FALSE(other.empty());
  fresh();
  keys({kTitleKey, 'X', 'D'});
  ASSERT_TRUE(stopsWaiting());
  EXPECT_NE(harnessRowText(0).find("PATH:D:\\"), std::string::npos) << screenText();

  fresh();
  keys({kTitleKey, 'X', 'D', 'Q', 'Y'});
  EXPECT_EQ(runQuillmark(), 0);
  EXPECT_EQ(dosGetDrive(), 2);
  EXPECT_EQ(currentDir(), "SUB");
  EXPECT_EQ(readBytes(settingsFile()).size(), 528u);
}

TEST_F(ShellTest, OnlyYesInTheQuitMenuEndsTheRun) {
  struct Case {
    const char* what;
    std::vector<uint16_t> script;
  } ends[] = {
      {"Esc, N, Esc, Y", {keyEsc, 'N', keyEsc, 'Y'}},
      {"q, n, q, y", {'q', 'n', 'q', 'y'}},
      {"Esc cancels the menu", {keyEsc, keyEsc, 'Q', keyEnter}},
      {"Enter on [N]o", {keyEsc, keyDown, keyEnter, keyEsc, 'Y'}},
  };
  for (const Case& c : ends) {
    fresh();
    harnessKey(kTitleKey);
    for (uint16_t k : c.script) harnessKey(k);
    EXPECT_EQ(runQuillmark(), 0) << c.what;
    EXPECT_EQ(harnessPendingInput(), 0u) << c.what;
  }
  // N goes back to the list, which then waits for more.
  unlink(settingsFile().c_str());
  fresh();
  keys({kTitleKey, keyEsc, 'N'});
  EXPECT_TRUE(stopsWaiting());
  EXPECT_EQ(harnessRowText(7).find("[Y]es"), std::string::npos) << "the Quit menu is closed";
  EXPECT_EQ(readBytes(settingsFile()).size(), 0u) << "nothing is saved before the end";
}

TEST_F(ShellTest, LeftAndRightWalkFromMenuToMenuWithoutTheList) {
  // The text each pull-down shows while it waits.
  const char* const menuText[10] = {
      nullptr,          "[V]iew file",  "Preview # of Printed Pages",          "[C]opy   mark files",
      "[R]edirect to",  "Enter letter", "[D] change Dir", "[S]ettings",
      "[H]elp screen",  "Quit Quillmark?"};
  struct Walk {
    uint16_t key;
    uint8_t first;
    uint16_t arrow;
    int steps;
  } walks[] = {
      {'V', 1, keyRight, 9},   // View, Print, File, ... Help, Quit and View again
      {'V', 1, keyLeft, 9},    // View, Quit, Help, ... Print and View again
      {keyEsc, 9, keyRight, 1},
      {'H', 8, keyRight, 2},
      {'P', 2, keyLeft, 2},
  };
  for (const Walk& w : walks) {
    uint8_t item = w.first;
    for (int step = 0; step <= w.steps; ++step) {
      fresh();
      harnessKey(kTitleKey);
      harnessKey(w.key);
      for (int i = 0; i < step; ++i) harnessKey(w.arrow);
      ASSERT_TRUE(stopsWaiting());
      EXPECT_NE(screenText().find(menuText[item]), std::string::npos)
          << "menu " << int(item) << " after " << step << " arrows\n" << screenText();
      item = w.arrow == keyRight ? (item == 9 ? 1 : item + 1) : (item == 1 ? 9 : item - 1);
    }
  }
  // The walk ends where Y ends the run: Right from File six times reaches Quit.
  fresh();
  keys({kTitleKey, 'F', keyRight, keyRight, keyRight, keyRight, keyRight, keyRight, 'Y'});
  EXPECT_EQ(runQuillmark(), 0);
  EXPECT_EQ(harnessPendingInput(), 0u);
}

TEST_F(ShellTest, StoredSettingsAreUsedAndTheScreenIsClearedAtExitWhenAsked) {
  SettingsRecord stored = builtInSettings;
  stored.titlePause = 0;  // no key for the title screen
  stored.clearOnExit = 1;
  stored.printMode = 7;   // kept as it is
  stored.reservedText[5] = 0x42;
  writeBytes(settingsFile(), &stored, sizeof stored);
  keys({keyEsc, 'Y'});
  EXPECT_EQ(runQuillmark(), 0);
  EXPECT_EQ(harnessBeeps(), 0);
  EXPECT_EQ(harnessCursorRow(), 0);
  EXPECT_EQ(harnessCursorCol(), 0);
  const Bytes onDisk = readBytes(settingsFile());
  ASSERT_EQ(onDisk.size(), 528u);
  EXPECT_EQ(std::memcmp(onDisk.data(), &stored, 528), 0);
}

TEST_F(ShellTest, ADirectoryThatCannotBeReadEvenAtTheRootEndsTheRun) {
  // A file spec that only the root could read is taken as *.* where it fails.
  ASSERT_EQ(::mkdir((root + "/DATA").c_str(), 0755), 0);
  writeBytes(root + "/DATA/A.TXT", "a", 1);
  SettingsRecord stored = builtInSettings;
  stored.titlePause = 0;
  std::memset(stored.fileSpec, 0, sizeof stored.fileSpec);
  std::memcpy(stored.fileSpec, "DATA\\*.*", 8);
  writeBytes(settingsFile(), &stored, sizeof stored);
  keys({keyEsc, 'Y'});
  EXPECT_EQ(runQuillmark(), 0);
  EXPECT_EQ(shellStopMessage[0], 0);
  EXPECT_EQ(currentDir(), "SUB");
  EXPECT_EQ(std::memcmp(settings.fileSpec, "DATA\\*.*", 9), 0) << "the stored bytes stay";

  // Nowhere to read, the drive's root gone with everything in it: the run ends by itself, with
  // the settings saved.
  fresh();
  ASSERT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
  EXPECT_EQ(runQuillmark(), 1);
  EXPECT_NE(std::string(shellStopMessage).find("cannot read the directory"), std::string::npos);
  EXPECT_EQ(readBytes(settingsFile()).size(), 528u);
  EXPECT_TRUE(harnessCursorVisible());
}

TEST_F(ShellTest, SettingsThatCannotBeWrittenAtTheEndAreToldAndEndTheRunWithOne) {
  struct Case {
    const char* what;
    std::string dataDir;
    long writesAllowed;  // bytes the disk still takes; negative: no fault
    std::string reason;
  };
  const Case cases[] = {
      // The directory that is missing, not the file it would hold.
      {"a settings directory that went", data + "/gone", -1, data + "/gone: No such directory"},
      {"a full disk", data, 0, "No space left on device"},
      {"a disk that fills up midway", data, 100, "No space left on device"},
  };
  for (const Case& c : cases) {
    setenv("QUILDATA", c.dataDir.c_str(), 1);
    fresh();
    harnessFailWritesAfter(c.writesAllowed);
    keys({kTitleKey, keyEsc, 'Y'});
    EXPECT_EQ(runQuillmark(), 1) << c.what;
    EXPECT_EQ(std::string(settingsSaveError),
              "quillmark: settings not saved to " + c.dataDir + "/quil58.dat: " + c.reason)
        << c.what;
    EXPECT_FALSE(readBytes(c.dataDir + "/quil58.dat").size() == 528u) << c.what;
  }
  // Saved: no word, and 0.
  setenv("QUILDATA", data.c_str(), 1);
  fresh();
  keys({kTitleKey, keyEsc, 'Y'});
  EXPECT_EQ(runQuillmark(), 0);
  EXPECT_EQ(settingsSaveError[0], 0);
}

TEST_F(ShellTest, RedirectActsOnNonEmptyFilesOnly) {
  writeBytes(root + "/SUB/EMPTY.TXT", "", 0);
  SettingsRecord stored = builtInSettings;
  stored.titlePause = 0;
  writeBytes(settingsFile(), &stored, sizeof stored);
  struct Case {
    const char* entry;
    int downs;
    bool prompted;
    int beeps;
  } cases[] = {
      {".", 0, false, 1},  // "Not a Valid Text File!"
      {"EMPTY.TXT", 3, false, 0},
      {"NOTES.TXT", 4, true, 0},
  };
  for (const Case& c : cases) {
    fresh();
    for (int i = 0; i < c.downs; ++i) harnessKey(keyDown);
    keys({'R', 'R'});
    ASSERT_TRUE(stopsWaiting());
    EXPECT_EQ(screenText().find("Enter Filename to Redirect") != std::string::npos, c.prompted)
        << c.entry << "\n" << screenText();
    EXPECT_EQ(harnessBeeps(), c.beeps) << c.entry;
  }
}

// Alt-P in the list: the command loop shows the page counts of the file under the cursor, and a
// key gives back the list exactly as it was, the cursor on the same entry.
TEST_F(ShellTest, AltPShowsThePageCountsAndGivesTheListBack) {
  keys({kTitleKey, keyDown, keyDown, keyDown});
  ASSERT_TRUE(stopsWaiting());
  const std::string list = screenOfTheRun();
  const int row = harnessCursorRow(), col = harnessCursorCol();
  ASSERT_NE(harnessRowText(1).find("NOTES.TXT"), std::string::npos) << list;

  fresh();
  keys({kTitleKey, keyDown, keyDown, keyDown, keyAltP});
  ASSERT_TRUE(stopsWaiting());
  EXPECT_EQ(harnessRowText(16).substr(1, 30), "NOTES.TXT    In print mode   \xBA") << screenText();
  EXPECT_NE(harnessRowText(19).find("1 page(s)."), std::string::npos) << screenText();

  fresh();
  keys({kTitleKey, keyDown, keyDown, keyDown, keyAltP, keySpace});
  ASSERT_TRUE(stopsWaiting());
  EXPECT_EQ(screenOfTheRun(), list);
  EXPECT_EQ(harnessCursorRow(), row);
  EXPECT_EQ(harnessCursorCol(), col);
}

// A run leaves nothing to the next run in the same process: what a second run shows is what a
// first run shows, after a run that turned SKIPS off in the Print menu and chose another colour
// role in the colour editor.
TEST_F(ShellTest, ASecondRunInTheSameProcessStartsAsTheFirst) {
  struct Look {
    const char* what;
    std::vector<uint16_t> script;  // stops waiting for more
  } looks[] = {
      {"the Print menu", {kTitleKey, 'P'}},
      {"the colour editor", {kTitleKey, keyAltC}},
  };
  std::vector<std::string> first;
  for (const Look& look : looks) {
    fresh();
    for (uint16_t k : look.script) harnessKey(k);
    ASSERT_TRUE(stopsWaiting()) << look.what;
    first.push_back(screenOfTheRun());
  }
  fresh();
  keys({kTitleKey, 'P', 'O', keyEsc, keyAltC, 'H', keyEsc, keyEsc, 'Y'});
  ASSERT_EQ(runQuillmark(), 0);
  ASSERT_EQ(harnessPendingInput(), 0u);
  for (size_t i = 0; i < std::size(looks); ++i) {
    fresh();
    for (uint16_t k : looks[i].script) harnessKey(k);
    ASSERT_TRUE(stopsWaiting()) << looks[i].what;
    EXPECT_EQ(screenOfTheRun(), first[i]) << looks[i].what;
  }
}

TEST_F(ShellTest, DiskFullBoxWaitsForAKeyAndLeavesTheScreenAsItWas) {
  clearScreen();
  console.attr = 0x4E;
  const std::string before = screenText();
  EXPECT_THROW(diskFullBox(), HarnessInputExhausted);
  EXPECT_EQ(harnessRowText(2).substr(4, 30), " DISK FULL! Save not complete.");
  EXPECT_EQ(harnessAttr(2, 4), 0x4E);
  EXPECT_EQ(harnessChar(1, 1), 0xC9);
  EXPECT_EQ(harnessChar(3, 78), 0xBC);
  EXPECT_EQ(harnessBeeps(), 1);

  fresh();
  windowStackReset();
  clearScreen();
  harnessKey(keyEnter);
  diskFullBox();
  EXPECT_EQ(screenText(), before);
  EXPECT_EQ(harnessPendingInput(), 0u);
  EXPECT_EQ(windowDepth(), 0);
}

}  // namespace

// A terminal reports a press where it was made, also outside the pointer's current limits or
// beyond the 80x25 screen. Such a press changes nothing: not the screen, not the settings, not
// the drawn pointer, and the program goes on waiting.
TEST_F(ShellTest, PressesOutsideThePointerLimitsDoNothing) {
  struct Click {
    int col, row;
    unsigned button;
  };
  struct Case {
    const char* what;
    std::vector<uint16_t> before;
    std::vector<Click> clicks;
  } cases[] = {
      {"Quit QM on the menu bar with the Quit menu open", {keyEsc}, {{70, 3, 1}}},
      {"a double click on the title line", {}, {{40, 0, 1}, {40, 0, 1}}},
      {"the information line", {}, {{10, 1, 1}}},
      {"Print on the menu bar with the Print menu open", {'P'}, {{10, 3, 1}}},
      {"status bar column 0", {}, {{0, 24, 1}}},
      {"status bar column 79", {}, {{79, 24, 1}}},
      {"right of the screen on the status row", {}, {{95, 24, 1}}},
      {"below the screen", {}, {{40, 30, 1}, {40, 30, 2}}},
      {"the title line with the File menu open", {'F'}, {{20, 0, 1}, {20, 0, 2}}},
      {"the title line with the View menu open", {'V'}, {{5, 0, 1}, {30, 20, 1}}},
      {"the title line with the Redirect menu open", {'R'}, {{30, 0, 1}, {70, 20, 2}}},
      {"the title line with the Drive menu open", {'X'}, {{45, 0, 1}, {5, 20, 1}}},
      {"the title line with the Dir menu open", {'D'}, {{50, 0, 1}, {5, 22, 2}}},
      {"the title line with the Set menu open", {'S'}, {{55, 0, 1}, {5, 22, 1}}},
      {"the title line with the Help menu open", {'H'}, {{60, 0, 1}, {5, 22, 1}}},
  };
  // The screen without the free space figure of row 1, which other programs change.
  auto steadyScreen = [] {
    std::string s = screenText();
    s.replace(81 + 69, 10, 10, '#');
    return s;
  };
  for (const Case& c : cases) {
    fresh();
    harnessKey(kTitleKey);
    for (uint16_t k : c.before) harnessKey(k);
    ASSERT_TRUE(stopsWaiting()) << c.what;
    const std::string screen = steadyScreen();
    const Bytes stored(reinterpret_cast<const uint8_t*>(&settings),
                       reinterpret_cast<const uint8_t*>(&settings) + 528);
    const int pointerRow = harnessPointerRow(), pointerCol = harnessPointerCol();

    fresh();
    harnessKey(kTitleKey);
    for (uint16_t k : c.before) harnessKey(k);
    for (const Click& k : c.clicks) harnessClick(k.col, k.row, k.button);
    if (!stopsWaiting()) {
      ADD_FAILURE() << c.what << ": the run ended";
      continue;
    }
    EXPECT_EQ(steadyScreen(), screen) << c.what;
    EXPECT_EQ(std::memcmp(&settings, stored.data(), 528), 0) << c.what;
    EXPECT_EQ(harnessPointerRow(), pointerRow) << c.what;
    EXPECT_EQ(harnessPointerCol(), pointerCol) << c.what;
  }
}
