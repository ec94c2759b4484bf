// A signal that ends quillmark in the middle of writing a new content (a copy, a redirect, the
// settings file at the end) leaves no hidden ".NAME.XXXXXX" file beside the target: the program
// is held inside the write's system call, signalled there, and ends on the signal with the
// terminal given back.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/test_files.h"
#include "support/tmux_session.h"

namespace {

// The hidden names in a directory (".NAME.XXXXXX" and any other that starts with '.').
std::vector<std::string> hiddenNames(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != ".." && name[0] == '.') out.push_back(name);
    }
    closedir(d);
  }
  return out;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool waitForFile(const std::string& path, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    if (exists(path)) return true;
    usleep(10000);
  }
  return false;
}

class SignalCleanup : public ::testing::Test {
 protected:
  void SetUp() override {
    root = makeTempDir("sigroot");
    data = makeTempDir("sigdata");
    ASSERT_FALSE(root.empty());
    ASSERT_FALSE(data.empty());
    ASSERT_EQ(mkdir((root + "/SUB").c_str(), 0755), 0);
    writeFile(root + "/A.TXT", std::string(200000, 'a') + "\r\n");
    mark = root + ".held";
  }
  void TearDown() override {
    std::system(("rm -rf '" + root + "' '" + data + "' '" + mark + "'").c_str());
  }

  // quillmark on drive C: = root, held at the first call named `call`.
  bool start(TmuxSession& s, const char* call) {
    TmuxOptions o;
    o.env = {"QUILDRIVES=C=" + root, "QUILDATA=" + data, "LD_PRELOAD=" QM_TEST_HOLD_CALL,
             std::string("QM_HOLD_CALL=") + call, "QM_HOLD_MARK=" + mark,
             // A sanitizer build's runtime need not come first for the preloaded library.
             "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    o.dir = root;
    return startQuillmarkPastTitle(s, o, "A.TXT");
  }

  std::string root, data, mark;
};

TEST_F(SignalCleanup, EachEndingSignalDuringACopyARedirectOrTheSaveLeavesNoHiddenFile) {
  const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
  struct Operation {
    const char* what;
    const char* call;                   // where it is held
    // From the list, with the cursor on A.TXT: each key, and the text to wait for after it.
    std::vector<std::pair<std::string, std::string>> keys;
    std::string text;                   // typed into the field the keys open
    const char* directory;              // where the hidden file is, below root ("" for data)
    const char* target;                 // the file the new content was for, in that directory
  } operations[] = {
      {"copy", "copy_file_range",
       {{"Down", ""}, {"Space", "A.TXT       \u2190"}, {"f", "[C]opy"}, {"c", "Enter path to copy to:"}}, "SUB", "/SUB",
       "A.TXT"},
      {"redirect", "fsync", {{"Down", ""}, {"r", "[R]edirect"}, {"r", "Enter Filename to Redirect:"}}, "OUT.TXT", "/",
       "OUT.TXT"},
      {"settings save", "fsync", {{"Down", ""}, {"Escape", "Quit Quillmark?"}, {"y", ""}}, "", "", "quil58.dat"},
  };
  for (const Operation& op : operations) {
    for (int sig : signals) {
      SCOPED_TRACE(std::string(op.what) + ", signal " + std::to_string(sig));
      unlink(mark.c_str());
      TmuxSession s;
      ASSERT_TRUE(start(s, op.call)) << s.capture();
      for (const auto& [key, shows] : op.keys) {
        s.sendKeys({key});
        if (!shows.empty()) {
          ASSERT_TRUE(s.waitForText(shows, 5000)) << s.capture();
        }
      }
      if (!op.text.empty()) {
        s.sendText(op.text);
        s.sendKeys({"Enter"});
      }
      ASSERT_TRUE(waitForFile(mark, 10000)) << s.capture();
      const std::string dir = op.directory[0] ? root + op.directory : data;
      ASSERT_EQ(hiddenNames(dir).size(), 1u) << s.capture();  // the new content, held
      ASSERT_TRUE(s.signalCommand(sig));
      ASSERT_TRUE(s.waitForExit(5000)) << s.capture();
      EXPECT_EQ(s.exitStatus(), 128 + sig);
      EXPECT_TRUE(s.restored());
      EXPECT_EQ(hiddenNames(dir), std::vector<std::string>{});
      // The target was never put in place: no half copy, no half settings file.
      EXPECT_FALSE(exists(dir + "/" + op.target));
    }
  }
}

}  // namespace
