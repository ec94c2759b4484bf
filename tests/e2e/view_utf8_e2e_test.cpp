// The viewer on a real terminal (tmux): a UTF-8 file shows its own characters (wide ones in two
// cells), in a locale that is not UTF-8 one cell per character through code page 437, and under
// QUILCHARSET=cp437 byte by byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "support/test_files.h"
#include "support/tmux_session.h"

namespace {

// Starts quillmark in a directory holding one UTF-8 file, views it and returns the first row.
std::string firstRowViewed(const std::string& charset, const std::string& locale = "") {
  const std::string root = makeTempDir("root");
  const std::string data = makeTempDir("data");
  EXPECT_FALSE(root.empty());
  EXPECT_FALSE(data.empty());
  const std::string work = root + "/WORK";
  EXPECT_EQ(::mkdir(work.c_str(), 0755), 0);
  writeFile(work + "/UTF8.TXT",
            "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln \xE2\x80\x94 \xE2\x80\x9Cquotes\xE2\x80\x9D \xC2\xBD "
            "\xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E |\n\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 end\n");

  TmuxSession s;
  TmuxOptions o;
  o.command = QM_BINARY_DIR "/quillmark";
  o.env = {"QUILDRIVES=C=" + root, "QUILDATA=" + data};
  if (!charset.empty()) o.env.push_back("QUILCHARSET=" + charset);
  if (!locale.empty()) o.env.push_back("LC_ALL=" + locale);
  o.dir = work;
  std::string row;
  if (s.start(o) && s.waitForText("Press a key", 5000)) {
    s.sendKeys({"Enter"});
    EXPECT_TRUE(s.waitForText("PATH:C:\\WORK", 5000)) << s.capture();
    s.sendKeys({"Down", "Down"});  // past "." and ".." onto the file
    EXPECT_TRUE(s.waitForRow(1, "UTF8.TXT", 5000)) << s.row(1);
    s.sendKeys({"v"});
    EXPECT_TRUE(s.waitForText("[V]iew file", 5000)) << s.capture();
    s.sendKeys({"v"});
    EXPECT_TRUE(s.waitForText("[~Esc~~]", 5000)) << s.capture();
    EXPECT_TRUE(s.waitForText("end", 5000)) << s.capture();
    row = s.row(0) + "\n" + s.row(1);
    s.sendKeys({"Escape"});
  } else {
    ADD_FAILURE() << s.capture();
  }
  s.kill();
  std::string cleanup = "rm -rf '" + root + "' '" + data + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
  return row;
}

}  // namespace

TEST(ViewUtf8EndToEnd, TheFilesOwnCharactersAndCodePage437OnRequest) {
  // Every character as it is; the three CJK characters take two columns each, so the bar after
  // them stands where the terminal puts it.
  const std::string shown = firstRowViewed("");
  EXPECT_NE(shown.find("Gr\u00FC\u00DFe aus K\u00F6ln \u2014 \u201Cquotes\u201D \u00BD \u20AC "
                       "\u65E5\u672C\u8A9E |"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("\n\u250C\u2500\u2510 end"), std::string::npos) << shown;
  // A locale that is not UTF-8: one cell per character through code page 437, each shown by the
  // terminal's plain stand-ins (one '#' each for the characters the code page has not).
  const std::string plain = firstRowViewed("", "C");
  EXPECT_NE(plain.find("GruBe aus Koln - \"quotes\" % # ### |"), std::string::npos) << plain;
  // Every byte a code-page-437 character, as on the PC.
  const std::string bytes = firstRowViewed("cp437");
  EXPECT_NE(bytes.find("Gr\u251C\u255D\u251C\u0192e aus K\u251C\u2562ln"), std::string::npos) << bytes;
}
