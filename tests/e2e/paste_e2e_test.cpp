// Text pasted into an entry field on a real terminal arrives whole, however much more it is than
// the 15 keys the key buffer holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/tmux_session.h"

// Drives the program through tmux from the title screen to the redirect prompt, sends a long file
// name in one go, and checks it twice: on the screen and as a file in the temporary directory.
// Each key waits for the screen that the one before it brings up.
TEST(PasteEndToEnd, ALongPastedNameReachesTheEntryWhole) {
  std::string root = "/tmp/qm-e2e-paste-XXXXXX";
  ASSERT_NE(mkdtemp(root.data()), nullptr);
  std::ofstream(root + "/SOURCE.TXT") << "pasted\r\n";

  TmuxSession s;
  TmuxOptions o;
  o.command = QM_BINARY_DIR "/quillmark";
  o.env = {"QUILDRIVES=C=" + root, "QUILDATA=" + root};
  o.dir = root;
  ASSERT_TRUE(s.start(o));
  ASSERT_TRUE(s.waitForText("Press a key", 5000)) << s.capture();
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitForText("SOURCE.TXT", 5000)) << s.capture();
  s.sendKeys({"r"});
  ASSERT_TRUE(s.waitForText("edirect to an ASCII file", 5000)) << s.capture();
  s.sendKeys({"r"});
  ASSERT_TRUE(s.waitForText("Enter Filename to Redirect", 5000)) << s.capture();
  // 31 characters, more than twice the 15 keys the buffer holds.
  const std::string name = "a-name-of-thirty-characters.txt";
  s.sendText(name);
  ASSERT_TRUE(s.waitForText(name, 5000)) << s.capture();
  s.sendKeys({"Enter"});
  struct stat st;
  bool made = false;
  // Another process makes the file, so poll: 250 tries of 20 ms give it about 5 seconds.
  for (int i = 0; i < 250 && !made; ++i) {
    made = ::stat((root + "/" + name).c_str(), &st) == 0;
    if (!made) usleep(20000);
  }
  // EXPECT, not ASSERT, so a missing file still lets the program quit and the directory be
  // removed.
  EXPECT_TRUE(made) << s.capture();
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitForText("Quit Quillmark?", 5000)) << s.capture();
  s.sendKeys({"y"});
  EXPECT_TRUE(s.waitForExit(5000));
  std::system(("rm -rf '" + root + "'").c_str());
}
