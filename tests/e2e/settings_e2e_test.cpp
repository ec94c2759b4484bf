// quillmark on a real terminal (tmux): a colour and a print setting changed through the Set menu,
// the DEFAULT SETTINGS screen and the colour grid are in force after the end and a new start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "support/tmux_session.h"

namespace {



bool waitWithout(TmuxSession& s, const std::string& text, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (s.capture().find(text) == std::string::npos) return true;
    usleep(20000);
  }
  return false;
}

void startPastTitle(TmuxSession& s, const std::string& root, const std::string& data) {
  TmuxOptions o;
  o.env = {"QUILDRIVES=C=" + root, "QUILDATA=" + data};
  o.dir = root;
  ASSERT_TRUE(startQuillmarkPastTitle(s, o, "Pmode:", "Space")) << s.capture();
}

// Opens the Set menu and returns its "[Esc] Abort" row with its colours; the menu stays open.
std::string setMenuRow(TmuxSession& s) {
  s.sendKeys({"s"});
  EXPECT_TRUE(s.waitForText("[Esc] Abort", 5000)) << s.capture();
  return s.styledRow(8);
}

void quit(TmuxSession& s) {
  ASSERT_TRUE(quitQuillmark(s)) << s.capture();
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_TRUE(s.restored());
}

}  // namespace

TEST(SettingsEndToEnd, ColourAndPrintModeChangedInTheMenusAreInForceAfterARestart) {
  const std::string root = makeTempDir("root");
  const std::string data = makeTempDir("data");
  ASSERT_FALSE(root.empty());
  ASSERT_FALSE(data.empty());
  std::ofstream(root + "/LETTER.TXT") << "Dear reader\r\n";

  std::string before, after;
  {
    TmuxSession s;
    startPastTitle(s, root, data);
    before = setMenuRow(s);
    s.sendKeys({"s"});
    ASSERT_TRUE(s.waitForText("DEFAULT SETTINGS", 5000)) << s.capture();
    ASSERT_TRUE(s.waitForText("PM1", 5000)) << s.capture();
    s.sendKeys({"p"});
    ASSERT_TRUE(s.waitForText("PM2", 5000)) << s.capture();
    // The mark colour, which is also the menu colour: one step right on the grid's top row.
    s.sendKeys({"c"});
    ASSERT_TRUE(s.waitForText("Pick one of these to change colors", 5000)) << s.capture();
    s.sendKeys({"m", "Right", "Enter"});
    ASSERT_TRUE(s.waitForText("in MARK     text.", 5000)) << s.capture();
    s.sendKeys({"Escape"});
    // The colours close the settings screen and the Set menu; the main screen is built again.
    ASSERT_TRUE(waitWithout(s, "Pick one of these", 5000)) << s.capture();
    ASSERT_TRUE(waitWithout(s, "DEFAULT SETTINGS", 5000)) << s.capture();
    ASSERT_TRUE(s.waitForText("Pmode: II", 5000)) << s.capture();
    after = setMenuRow(s);
    EXPECT_NE(after, before) << "the menu colour did not change";
    s.sendKeys({"Escape"});
    ASSERT_TRUE(waitWithout(s, "[Esc] Abort", 5000)) << s.capture();
    quit(s);
  }
  const std::vector<unsigned char> file = readBytes(data + "/quil58.dat");
  ASSERT_EQ(file.size(), 528u);
  EXPECT_EQ(file[0x003], 0x01);  // the mark colour
  EXPECT_EQ(file[0x007], 2);     // the print mode

  {
    TmuxSession s;
    startPastTitle(s, root, data);
    EXPECT_NE(s.row(24).find("Pmode: II"), std::string::npos) << s.row(24);
    EXPECT_EQ(setMenuRow(s), after) << "the menu is not in the stored mark colour";
    s.sendKeys({"s"});
    ASSERT_TRUE(s.waitForText("DEFAULT SETTINGS", 5000)) << s.capture();
    EXPECT_TRUE(s.waitForText("PM2", 5000)) << s.capture();
    s.sendKeys({"Escape"});
    ASSERT_TRUE(waitWithout(s, "DEFAULT SETTINGS", 5000)) << s.capture();
    s.sendKeys({"Escape"});
    ASSERT_TRUE(waitWithout(s, "[Esc] Abort", 5000)) << s.capture();
    quit(s);
  }

  std::string cleanup = "rm -rf '" + root + "' '" + data + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}
