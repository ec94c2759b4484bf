// The whole of quillmark in the headless harness in a directory whose host path is longer than
// the host takes in one call: the list, entering and leaving, viewing, printing, redirecting,
// copying, moving, renaming, deleting and making a directory, and the settings file saved in a
// settings directory as deep.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/input.h"
#include "platform/dos_files.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "settings/settings_record.h"
#include "shell/quillmark.h"
#include "support/test_files.h"

namespace {

// A chain of directories of one name below a host directory; every host access to its bottom
// goes handle by handle.
struct Chain {
  std::string top;
  std::string name;
  int depth = 0;

  int open(int extra = 0, const char* last = nullptr) const {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int k = 0; fd >= 0 && k < depth + extra; ++k) {
      const int next = ::openat(fd, k < depth ? name.c_str() : last, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    return fd;
  }
  void make() const {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int k = 0; k < depth; ++k) {
      ::mkdirat(fd, name.c_str(), 0755);
      const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    ::close(fd);
  }
  std::string hostPath() const {
    std::string p = top;
    for (int k = 0; k < depth; ++k) p += "/" + name;
    return p;
  }
};

std::string readAt(int dirFd, const char* name) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "<missing>";
  std::string out;
  char buf[512];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  ::close(fd);
  return out;
}

void writeAt(int dirFd, const char* name, const std::string& content) {
  const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << name;
  ASSERT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
  ::close(fd);
}

// Empties a directory of a few levels (what a case left behind).
void clearAt(int dirFd) {
  const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = ::fdopendir(listFd);
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
  ::closedir(d);
  for (const std::string& n : names) {
    if (::unlinkat(dirFd, n.c_str(), 0) == 0) continue;
    const int sub = ::openat(dirFd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) {
      clearAt(sub);
      ::close(sub);
    }
    ::unlinkat(dirFd, n.c_str(), AT_REMOVEDIR);
  }
}

bool existsAt(int dirFd, const char* name) {
  struct stat st;
  return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string screenText() {
  std::string s;
  for (int row = 0; row < 25; ++row) s += harnessRowText(row) + "\n";
  return s;
}

bool stopsWaiting() {
  try {
    runQuillmark();
  } catch (const HarnessInputExhausted&) {
    return true;
  }
  return false;
}

std::string currentDir() {
  std::string out;
  EXPECT_EQ(dosGetCurrentDir(0, &out), dosOk);
  return out;
}

class DeepDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    root = makeTempDir("deep-drive");
    data = makeTempDir("deep-data");
    ASSERT_FALSE(root.empty());
    ASSERT_FALSE(data.empty());
    unsetenv("QUILDATA");
  }
  void TearDown() override {
    unsetenv("QUILDATA");
    harnessResetDrives();
    platformEnd();
    std::system(("rm -rf '" + root + "' '" + data + "' 2>/dev/null").c_str());
  }

  // A fresh harness in the bottom of `chain` (the drive's root is the chain's top), which holds
  // BELOW and NOTES.TXT; the settings directory is QUILDATA.
  void fresh(const Chain& chain, const std::string& settingsDir) {
    harnessResetDrives();
    harnessReset();
    platformStart(PlatformMode::headless);
    chain.make();
    const int bottom = chain.open();
    ASSERT_GE(bottom, 0);
    clearAt(bottom);
    ::mkdirat(bottom, "BELOW", 0755);
    writeAt(bottom, "NOTES.TXT", "deep notes\r\n");
    ::close(bottom);
    setenv("QUILDATA", settingsDir.c_str(), 1);
    harnessMapDrive('C', chain.top);
    std::string dos;
    for (int k = 0; k < chain.depth; ++k) dos += "\\" + std::string(1, char(chain.name[0] - 'a' + 'A'));
    harnessSelectStart('C', dos);
  }
  void keys(std::initializer_list<uint16_t> list) {
    for (uint16_t k : list) harnessKey(k);
  }

  std::string root, data;
};

TEST_F(DeepDirectory, EachCommandWorksInADirectoryPastTheHostsPathLimit) {
  // 2,500 levels of "a": 5,000 bytes of host path, and a DOS current directory of 4,999
  // characters, longer than the fixed form of the current directory holds.
  Chain chain{root, "a", 2500};
  ASSERT_GE(chain.hostPath().size(), 5000u);
  std::string dos = "A";
  for (int k = 1; k < 2500; ++k) dos += "\\A";
  SettingsRecord stored = builtInSettings;
  stored.titlePause = 0;
  stored.headerOff = 1;
  {
    const int dataFd = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    writeAt(dataFd, "quil58.dat", std::string(reinterpret_cast<const char*>(&stored), sizeof stored));
    ::close(dataFd);
  }
  struct Case {
    const char* what;
    std::vector<uint16_t> script;
    std::string below;  // the current directory below the start one ("-" when it is the start)
    std::function<void(int bottom)> check;
  };
  const uint16_t d = keyDown, e = keyEnter;
  // The cells: ".", "..", "BELOW", "NOTES.TXT".
  const std::vector<Case> cases = {
      {"started there", {}, "-",
       [](int) {
         EXPECT_NE(screenText().find("NOTES.TXT"), std::string::npos) << screenText();
         EXPECT_NE(harnessRowText(0).find("...A\\A\\A"), std::string::npos) << harnessRowText(0);
       }},
      {"entered further", {d, d, e}, "\\BELOW",
       [](int) { EXPECT_NE(harnessRowText(0).find("A\\A\\BELOW"), std::string::npos) << harnessRowText(0); }},
      {"and back up", {d, d, e, d, e}, "-", [](int) {}},
      {"viewed", {d, d, d, 'V', 'V'}, "-",
       [](int) { EXPECT_NE(screenText().find("deep notes"), std::string::npos) << screenText(); }},
      {"printed", {d, d, d, 'P', 'P', e}, "-",
       [](int) { EXPECT_NE(harnessPrinterBytes().find("deep notes"), std::string::npos); }},
      {"redirected", {d, d, d, 'R', 'R', 'O', 'U', 'T', '.', 'T', 'X', 'T', e}, "-",
       [](int bottom) { EXPECT_NE(readAt(bottom, "OUT.TXT").find("deep notes"), std::string::npos); }},
      {"copied", {d, d, d, keySpace, 'F', 'C', 'C', ':', 'B', 'E', 'L', 'O', 'W', e}, "-",
       [](int bottom) {
         EXPECT_EQ(readAt(bottom, "BELOW/NOTES.TXT"), "deep notes\r\n");
         EXPECT_TRUE(existsAt(bottom, "NOTES.TXT"));
       }},
      {"moved", {d, d, d, keySpace, 'F', 'M', 'C', ':', 'B', 'E', 'L', 'O', 'W', e}, "-",
       [](int bottom) {
         EXPECT_EQ(readAt(bottom, "BELOW/NOTES.TXT"), "deep notes\r\n");
         EXPECT_FALSE(existsAt(bottom, "NOTES.TXT"));
       }},
      {"renamed", {d, d, d, keyAltR, 'N', 'E', 'W', '.', 'T', 'X', 'T', e}, "-",
       [](int bottom) {
         EXPECT_EQ(readAt(bottom, "NEW.TXT"), "deep notes\r\n");
         EXPECT_FALSE(existsAt(bottom, "NOTES.TXT"));
       }},
      {"deleted", {d, d, d, keyAltD, 'y'}, "-", [](int bottom) { EXPECT_FALSE(existsAt(bottom, "NOTES.TXT")); }},
      {"a directory made", {keyF5, 'M', 'A', 'D', 'E', e}, "-",
       [](int bottom) { EXPECT_TRUE(existsAt(bottom, "MADE")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh(chain, data);
    for (uint16_t k : c.script) harnessKey(k);
    ASSERT_TRUE(stopsWaiting()) << screenText();
    const std::string expected = dos + (c.below == "-" ? "" : c.below);
    EXPECT_TRUE(currentDir() == expected) << currentDir().size() << " characters, not " << expected.size();
    // A directory past the limit is a directory, never "a file" that cannot be entered; only the
    // deleted file's cell tells so, the file being gone.
    if (std::string(c.what) != "deleted") {
      EXPECT_EQ(screenText().find("Not a Valid Text File"), std::string::npos) << screenText();
    }
    const int bottom = chain.open();
    ASSERT_GE(bottom, 0);
    c.check(bottom);
    ::close(bottom);
  }
}

TEST_F(DeepDirectory, TheRunEndsThereWithTheSettingsSavedInADirectoryAsDeep) {
  Chain chain{root, "a", 2500};
  Chain settingsChain{data, "b", 2500};
  settingsChain.make();
  fresh(chain, settingsChain.hostPath());
  keys({keyEnter, keyEsc, 'Y'});
  EXPECT_EQ(runQuillmark(), 0) << screenText();
  EXPECT_EQ(currentDir().size(), 2500u * 2 - 1);
  const int settings = settingsChain.open();
  ASSERT_GE(settings, 0);
  EXPECT_EQ(readAt(settings, "quil58.dat").size(), sizeof(SettingsRecord));
  ::close(settings);
}

}  // namespace
