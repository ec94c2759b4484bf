// The settings file: where QUILDATA puts it, what a load takes from files of every length, the
// bytes a save writes, and a save that fails part-way leaving the old settings whole.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "console/screen.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "settings/settings_file.h"
#include "settings/settings_record.h"
#include "support/unprivileged.h"

namespace {

using Bytes = std::vector<uint8_t>;

// mkdtemp writes the final name into its argument, hence the local array in place of a literal. An
// empty result means failure, which SetUp asserts against.
std::string makeTempDir() {
  char templ[] = "/tmp/qm-settings-XXXXXX";
  const char* made = mkdtemp(templ);
  return made ? made : "";
}

// A failure is only recorded, not fatal, so TearDown still goes on to the second tree.
void removeTree(const std::string& path) {
  std::string cmd = "rm -rf '" + path + "'";
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
}

// A file that cannot be opened gives an empty vector, so a missing file shows up as size 0 in the
// checks.
Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // ASSERT_TRUE returns from this helper only; the calling case runs on, already marked as failed.
  ASSERT_TRUE(out.good()) << path;
}

// A raw copy of the global record, for comparison with the bytes on disk.
Bytes recordBytes() {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&settings);
  return Bytes(p, p + sizeof settings);
}

// n bytes that differ from the defaults almost everywhere.
Bytes pattern(size_t n) {
  Bytes b(n);
  // The sum wraps at 256: byte 0 is 0x35, byte 1 is 0x3C, byte 29 is 0. As 7 is odd, 256
  // consecutive bytes all differ, so data shifted by a few places cannot pass as equal.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 0x35);
  return b;
}

// Gives an empty list for a directory that cannot be opened. The order is that of readdir, so
// callers compare at most one name.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// Gives each case two temporary directories: one mapped as drive C, the other named by QUILDATA.
// HOME points to a path below the second that does not exist yet, which keeps the real home
// directory out of reach.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harnessReset();
    platformStart(PlatformMode::headless);
    settings = builtInSettings;
    // The colour text segment. It is set before the path is built, because file() expects the
    // colour name quil58.dat and not quil58.mon.
    console.videoSegment = 0xB800;
    drive = makeTempDir();
    data = makeTempDir();
    ASSERT_FALSE(drive.empty());
    ASSERT_FALSE(data.empty());
    harnessMapDrive('C', drive);
    // Cleared as well, since the search also finds QUILDATA at the end of this longer name.
    unsetenv("OLDQUILDATA");
    setenv("QUILDATA", data.c_str(), 1);
    // The user's settings directory, should a case leave QUILDATA unset.
    home = data + "/home";
    const char* userHome = std::getenv("HOME");
    // Copied into a string at once: the pointer from getenv need not survive the setenv that
    // follows.
    savedHome = userHome ? userHome : "";
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    // The path is worked out here and kept. A case that changes the environment has to call this
    // again before it loads or saves.
    buildSettingsPath();
  }
  void TearDown() override {
    unsetenv("QUILDATA");
    unsetenv("OLDQUILDATA");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", savedHome.c_str(), 1);
    harnessResetDrives();
    platformEnd();
    removeTree(drive);
    removeTree(data);
  }
  std::string file() const { return data + "/quil58.dat"; }

  std::string drive, data, home, savedHome;
};

TEST_F(SettingsFileTest, PathFollowsTheVariableAndTheBackslashRule) {
  const std::string long70(70, 'L');
  const std::string long300 = "/" + std::string(299, 'L');
  const std::string long5000 = "/" + std::string(140000, 'L');
  std::string deep5000;  // past the host's path limit, reached directory by directory
  while (deep5000.size() < 5000) deep5000 += "/" + std::string(99, 'D');
  using Env = std::vector<std::pair<const char*, std::string>>;
  struct Case {
    Env env;  // set in this order; QUILDATA absent unless named
    bool colour;
    std::string path;
  } cases[] = {
      {{{"QUILDATA", "C:\\TOOLS"}}, true, "C:\\TOOLS\\quil58.dat"},
      {{{"QUILDATA", "C:\\TOOLS\\"}}, true, "C:\\TOOLS\\quil58.dat"},
      {{{"QUILDATA", "D:\\CFG"}}, false, "D:\\CFG\\quil58.mon"},
      // Absent or empty: the user's settings directory; "." the current directory.
      {{}, true, "/cfg/quillmark/quil58.dat"},
      {{{"QUILDATA", ""}}, false, "/cfg/quillmark/quil58.mon"},
      {{{"QUILDATA", "."}}, true, ".\\quil58.dat"},
      {{{"QUILDATA", "C:\\X\t"}}, true, "C:\\X\\quil58.dat"},  // a control character becomes '\'
      {{{"QUILDATA", "/home/ann/.config/quillmark"}}, true, "/home/ann/.config/quillmark/quil58.dat"},
      {{{"QUILDATA", "/home/ann/cfg/"}}, false, "/home/ann/cfg/quil58.mon"},
      // Any length, never cut.
      {{{"QUILDATA", long70}}, true, long70 + "\\quil58.dat"},
      {{{"QUILDATA", long300}}, true, long300 + "/quil58.dat"},
      {{{"QUILDATA", deep5000}}, true, deep5000 + "/quil58.dat"},
      // Only the variable named exactly QUILDATA counts, wherever the name stands elsewhere.
      {{{"OLDQUILDATA", "C:\\OLD"}}, true, "/cfg/quillmark/quil58.dat"},
      {{{"XQUILDATA", "/x"}}, true, "/cfg/quillmark/quil58.dat"},
      {{{"NOTES", "see_QUILDATA_docs"}}, true, "/cfg/quillmark/quil58.dat"},
      {{{"FOO", "QUILDATA=/evil"}, {"QUILDATA", "/good"}}, true, "/good/quil58.dat"},
      {{{"XQUILDATA", "/x"}, {"QUILDATA", "C:\\CFG"}, {"QUILDATAX", "/y"}}, true, "C:\\CFG\\quil58.dat"},
  };
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  const char* const names[] = {"QUILDATA", "OLDQUILDATA", "XQUILDATA", "NOTES", "FOO", "QUILDATAX"};
  for (const Case& c : cases) {
    std::string what;
    for (const auto& [name, value] : c.env) what += std::string(name) + "=" + value.substr(0, 40) + " ";
    SCOPED_TRACE(what);
    for (const char* name : names) unsetenv(name);
    for (const auto& [name, value] : c.env) setenv(name, value.c_str(), 1);
    harnessSetColor(c.colour);
    detectVideo();
    std::memset(settingsPath, 'x', sizeof settingsPath);
    buildSettingsPath();
    EXPECT_EQ(std::string(settingsPath), c.path);
    EXPECT_FALSE(settingsPathTooLong);
  }
  for (const char* name : names) unsetenv(name);

  // Longer than any environment string a started program gets: refused, with a word at the save,
  // and not read.
  setenv("QUILDATA", long5000.c_str(), 1);
  buildSettingsPath();
  EXPECT_TRUE(settingsPathTooLong);
  EXPECT_FALSE(settingsInConfigHome);
  EXPECT_FALSE(readSettingsFile(sizeof settings));
  EXPECT_FALSE(saveSettings());
  EXPECT_STREQ(settingsSaveError, "quillmark: settings not saved: QUILDATA is longer than 131072 bytes");
  unsetenv("QUILDATA");
}

TEST_F(SettingsFileTest, SaveWritesTheRecordByteForByteAndLoadReadsItBack) {
  const Bytes written = pattern(sizeof settings);
  std::memcpy(&settings, written.data(), sizeof settings);
  // Two words get values whose halves differ, so swapped bytes would be noticed.
  settings.pageLength = 0x1234;
  settings.lptIndex = 0xBEEF;
  saveSettings();
  const Bytes onDisk = readBytes(file());
  ASSERT_EQ(onDisk.size(), 528u);
  EXPECT_EQ(onDisk, recordBytes());
  // Words low byte first, at their offsets.
  EXPECT_EQ(onDisk[0x0D0], 0x34);
  EXPECT_EQ(onDisk[0x0D1], 0x12);
  EXPECT_EQ(onDisk[0x0C5], 0xEF);
  EXPECT_EQ(onDisk[0x0C6], 0xBE);
  EXPECT_EQ(harnessBeeps(), 0);

  // Wipes the pattern from memory, so the comparison below can succeed only with bytes read from
  // the file.
  settings = builtInSettings;
  loadSettings();
  EXPECT_EQ(harnessBeeps(), 0);
  Bytes expected = onDisk;
  // The file holds 0x35 and 0x3C in its first two bytes; after the load both are 0x35.
  expected[0x001] = expected[0x000];  // the copy of the normal colour follows the normal colour
  EXPECT_EQ(recordBytes(), expected);
  EXPECT_EQ(settings.pageLength, 0x1234);
}

TEST_F(SettingsFileTest, LoadTakesTheLeadingBytesOfAShortFileAndNoMoreThanTheRecord) {
  struct Case {
    size_t length;
  } cases[] = {{100}, {528}, {700}};
  for (const Case& c : cases) {
    const Bytes content = pattern(c.length);
    writeBytes(file(), content);
    settings = builtInSettings;
    loadSettings();
    Bytes expected(reinterpret_cast<const uint8_t*>(&builtInSettings),
                   reinterpret_cast<const uint8_t*>(&builtInSettings) + sizeof settings);
    // With 100 bytes, offsets 0 to 99 come from the file and 100 to 527 stay default. With 700,
    // the bytes from 528 on are ignored.
    std::memcpy(expected.data(), content.data(), std::min(c.length, sizeof settings));
    expected[0x001] = expected[0x000];
    EXPECT_EQ(recordBytes(), expected) << c.length << "-byte file";
    // A save writes the full record whatever was there: the short file grows to 528 bytes and the
    // long one shrinks to it.
    saveSettings();
    EXPECT_EQ(readBytes(file()).size(), 528u) << c.length << "-byte file";
  }
  // A short or long file is not an error, so no beep is due.
  EXPECT_EQ(harnessBeeps(), 0);
}

TEST_F(SettingsFileTest, NoFieldIsCorrectedOnLoad) {
  Bytes content(reinterpret_cast<const uint8_t*>(&builtInSettings),
                reinterpret_cast<const uint8_t*>(&builtInSettings) + sizeof settings);
  content[0x007] = 7;      // printMode
  content[0x0C1] = 250;    // scrollSpeed
  content[0x0CD] = 9;      // sortMode
  content[0x0D0] = 0xFF;   // pageLength 0xFFFF
  content[0x0D1] = 0xFF;
  content[0x0D6] = 0xA5;   // the reserved text area is kept as read
  content[0x20F] = 0x5A;
  writeBytes(file(), content);
  loadSettings();
  EXPECT_EQ(settings.printMode, 7);
  EXPECT_EQ(settings.scrollSpeed, 250);
  EXPECT_EQ(settings.sortMode, 9);
  EXPECT_EQ(settings.pageLength, 0xFFFF);
  saveSettings();
  // The file comes back unchanged even though a load copies byte 0 into byte 1, because both are
  // 0x07 in the defaults.
  EXPECT_EQ(readBytes(file()), content);
}

TEST_F(SettingsFileTest, MissingFileOrDirectoryBeepsOnceAndKeepsTheDefaults) {
  // Differs from the default 0x07, so a load that fell back to the defaults would be caught.
  settings.colorNormal = 0x1E;  // what the record held stays
  loadSettings();
  EXPECT_EQ(harnessBeeps(), 1);
  EXPECT_EQ(settings.colorNormal, 0x1E);

  const std::string missing = data + "/no/such/dir";
  setenv("QUILDATA", missing.c_str(), 1);
  buildSettingsPath();
  settings = builtInSettings;
  loadSettings();
  EXPECT_EQ(harnessBeeps(), 2);
  EXPECT_EQ(recordBytes(), Bytes(reinterpret_cast<const uint8_t*>(&builtInSettings),
                                 reinterpret_cast<const uint8_t*>(&builtInSettings) + 528));
  saveSettings();
  EXPECT_EQ(harnessBeeps(), 3);
  // A directory named by QUILDATA is not created by a save, unlike the user's settings directory
  // in a later case.
  EXPECT_TRUE(namesIn(data).empty());
}

TEST_F(SettingsFileTest, DosPathsResolveThroughTheDrives) {
  ASSERT_EQ(::mkdir((drive + "/cfg").c_str(), 0755), 0);
  struct Case {
    const char* value;
  } cases[] = {{"C:\\CFG"}, {"\\cfg\\"}, {"C:/CFG/"}, {"CFG"}};
  // The host directory is lower case and C: is the current drive, so these values cover letter
  // case, a missing drive letter, forward slashes and a relative path.
  for (const Case& c : cases) {
    // Removes the previous round's file, so each spelling has to create its own.
    unlink((drive + "/cfg/quil58.dat").c_str());
    setenv("QUILDATA", c.value, 1);
    buildSettingsPath();
    settings = builtInSettings;
    // The default is 1, so reading back 3 proves that the load found the saved file.
    settings.printMode = 3;
    saveSettings();
    EXPECT_EQ(readBytes(drive + "/cfg/quil58.dat").size(), 528u) << c.value;
    settings = builtInSettings;
    loadSettings();
    EXPECT_EQ(settings.printMode, 3) << c.value;
  }
  EXPECT_EQ(harnessBeeps(), 0);
  // QUILDATA=.: the current directory of the current drive.
  setenv("QUILDATA", ".", 1);
  buildSettingsPath();
  saveSettings();
  EXPECT_EQ(readBytes(drive + "/quil58.dat").size(), 528u);
  EXPECT_FALSE(access(home.c_str(), F_OK) == 0) << "nothing is made in the home directory";
}

TEST_F(SettingsFileTest, WithoutQuildataTheUsersSettingsDirectoryIsFoundAndMadePrivateAtTheFirstSave) {
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    std::string dir;  // "" : the current directory
  } cases[] = {
      {"/x", "/home/ann", "/x/quillmark"},
      {"/x/", "/home/ann", "/x/quillmark"},
      {nullptr, "/home/ann", "/home/ann/.config/quillmark"},
      {"", "/home/ann/", "/home/ann/.config/quillmark"},
      {"rel/cfg", "/home/ann", "/home/ann/.config/quillmark"},  // only an absolute path counts
      {nullptr, "", ""},
      {"rel", nullptr, ""},
  };
  unsetenv("QUILDATA");
  for (const Case& c : cases) {
    // A null row removes the variable and an empty string sets it to nothing; both must lead on to
    // HOME.
    c.xdg ? setenv("XDG_CONFIG_HOME", c.xdg, 1) : unsetenv("XDG_CONFIG_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    buildSettingsPath();
    EXPECT_EQ(std::string(settingsPath), c.dir.empty() ? "quil58.dat" : c.dir + "/quil58.dat")
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    // The flag is false only for the rows where neither variable gives a directory and the bare
    // file name remains.
    EXPECT_EQ(settingsInConfigHome, !c.dir.empty());
  }

  // Neither the directory nor its parents exist until the first save makes them, owner only;
  // the next run (here: qmcl's reading) finds the file there.
  for (bool viaXdg : {true, false}) {
    // The top directory does not exist either, so the save has three levels to make, for example
    // xdg, deep and quillmark.
    const std::string top = data + (viaXdg ? "/xdg" : "/home");
    const std::string dir = top + (viaXdg ? "/deep/quillmark" : "/.config/quillmark");
    viaXdg ? setenv("XDG_CONFIG_HOME", (top + "/deep").c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", (data + "/home").c_str(), 1);
    buildSettingsPath();
    settings = builtInSettings;
    settings.printMode = 2;
    saveSettings();
    EXPECT_EQ(harnessBeeps(), 0);
    EXPECT_EQ(readBytes(dir + "/quil58.dat"), recordBytes());
    struct stat st{};
    ASSERT_EQ(stat(dir.c_str(), &st), 0) << dir;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    ASSERT_EQ(stat((dir + "/..").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a missing parent is made private too";
    // Back to print mode 1, so the 2 expected below must come from the file.
    settings = builtInSettings;
    ASSERT_TRUE(readSettingsFile(513));
    EXPECT_EQ(settings.printMode, 2);
  }
  EXPECT_TRUE(namesIn(drive).empty()) << "nothing lands in the current directory";

  // An existing directory keeps its mode; a file in its place is a failed save (one beep).
  const std::string open = data + "/open";
  ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((open + "/quillmark").c_str(), 0755), 0);
  setenv("XDG_CONFIG_HOME", open.c_str(), 1);
  buildSettingsPath();
  saveSettings();
  struct stat st{};
  ASSERT_EQ(stat((open + "/quillmark").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  const std::string blocked = data + "/blocked";
  ASSERT_EQ(::mkdir(blocked.c_str(), 0755), 0);
  // A plain file takes the name the directory would need, so the directory can be neither made nor
  // used.
  writeBytes(blocked + "/quillmark", Bytes{1});
  setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
  buildSettingsPath();
  // The beep counter runs on through the case, so the failed save is measured as a difference.
  const int beeps = harnessBeeps();
  saveSettings();
  EXPECT_EQ(harnessBeeps(), beeps + 1);
}

TEST_F(SettingsFileTest, AFailedSaveLeavesTheOldSettingsWhole) {
  const Bytes old = pattern(528);
  writeBytes(file(), old);
  struct Case {
    long bytesBeforeFault;
    bool diskFull;
  } cases[] = {{0, true}, {100, true}, {527, true}, {200, false}};
  for (const Case& c : cases) {
    settings = builtInSettings;
    const int beeps = harnessBeeps();
    harnessFailWritesAfter(c.bytesBeforeFault, c.diskFull);
    saveSettings();
    // A negative count switches the fault off, so it cannot reach beyond this one save.
    harnessFailWritesAfter(-1);
    EXPECT_EQ(harnessBeeps(), beeps + 1) << c.bytesBeforeFault;
    EXPECT_EQ(readBytes(file()), old) << c.bytesBeforeFault;
    // Checked after every failure: whatever the save wrote before the fault must have been removed
    // again.
    EXPECT_EQ(namesIn(data), std::vector<std::string>{"quil58.dat"}) << "no temporary file is left";
  }
  saveSettings();  // the disk has room again
  EXPECT_EQ(readBytes(file()), recordBytes());
}

TEST_F(SettingsFileTest, SaveKeepsALinkAndThePermissionsOfTheOldFile) {
  const std::string real = drive + "/real.dat";
  writeBytes(real, pattern(528));
  // A mode narrower than usual, so a newly created file with default permissions would be noticed.
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(real.c_str(), file().c_str()), 0);
  saveSettings();
  struct stat st;
  // lstat looks at the link itself, while the stat below follows it. A save that moved a new file
  // onto the link's name would leave a regular file here.
  ASSERT_EQ(::lstat(file().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(readBytes(real), recordBytes());
}

// Root may write any file: the save runs in a child that has given that power up.
TEST_F(SettingsFileTest, AReadOnlyFileIsNotReplaced) {
  const Bytes old = pattern(528);
  writeBytes(file(), old);
  ASSERT_EQ(::chmod(file().c_str(), 0444), 0);
  ASSERT_TRUE(giveToUnprivileged(data));
  const std::optional<std::string> beeps = runUnprivileged(
      data, file(),
      [] {
        saveSettings();
        return std::to_string(harnessBeeps());
      },
      W_OK);
  if (!beeps) GTEST_SKIP() << "no process here can be without the power to write every file";
  EXPECT_EQ(*beeps, "1");
  EXPECT_EQ(readBytes(file()), old);
}

TEST_F(SettingsFileTest, APipeInThePlaceOfTheFileIsNeitherReadNorReplaced) {
  // Opening a pipe for reading normally waits for a writer, and there is none here: a plain open
  // would hang the test.
  ASSERT_EQ(::mkfifo(file().c_str(), 0644), 0);
  loadSettings();  // does not block on the pipe
  EXPECT_EQ(harnessBeeps(), 1);
  saveSettings();
  EXPECT_EQ(harnessBeeps(), 2);
  struct stat st;
  // Still a pipe after the save, so no regular file was moved over its name.
  ASSERT_EQ(::lstat(file().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(SettingsFileTest, TheFileWrittenWithoutChangesHoldsTheBuiltInDefaults) {
  // The bytes of a first run's file, field by field from their offsets.
  Bytes expected(528, 0);
  const struct {
    size_t offset;
    Bytes bytes;
  } fields[] = {
      {0x000, {0x07, 0x07, 0x31, 0x1F, 0x6E, 0x09}},  // normal, its copy, highlight, mark, cursor, today
      {0x006, {0, 1, 0}},                             // header on, print mode 1, reserved
      {0x009, {'*', '.', '*'}},                       // the file spec, then zeros
      {0x04D, {0x07, 0, 0, 0, 0}},
      {0x052, {'+', '+', '+', '+', '+', '|', '-', '+', '+', '+', '+', '#', 0, 0, 0}},
      {0x0B9, {66, 0, 1, 0, 0, 1, 0, 0, 75, 0, 0, 0}},  // through printerSerial
      {0x0C5, {0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0}},             // port, sort key, mode, label
      {0x0D0, {66, 0, 6, 0, 60, 0}},                           // page length, skip, lines per page
      {0x20C, {1, 0, 0, 0}},                                   // title pause, clear at exit
  };
  // Lays the listed bytes over the zeros; offsets not named in the table are expected to stay 0.
  for (const auto& f : fields)
    for (size_t i = 0; i < f.bytes.size(); ++i) expected[f.offset + i] = f.bytes[i];
  // From 0x061 up to 0x0B9 are 88 bytes, eight slots of 11, each filled with the end mark 0xFF.
  for (size_t slot = 0x061; slot < 0x0B9; slot += 11)
    for (size_t i = 0; i < 11; ++i) expected[slot + i] = 0xFF;
  // First byte of the second slot, 0x061 + 11. The 0xFF behind it ends the code after this one
  // byte.
  expected[0x06C] = 0x0C;  // FormFeed

  saveSettings();
  const Bytes onDisk = readBytes(file());
  ASSERT_EQ(onDisk.size(), 528u);
  // Compared byte by byte, so a failure names the offset, which can be looked up in the table
  // above.
  for (size_t i = 0; i < 528; ++i)
    EXPECT_EQ(onDisk[i], expected[i]) << "offset 0x" << std::hex << i;
}

}  // namespace

namespace {

// A save that cannot be made says why in the host's words, for what stands in the way.
TEST_F(SettingsFileTest, AFailedSaveGivesTheReasonOfWhatStandsInTheWay) {
  struct Case {
    const char* what;
    std::function<void(const std::string& file)> make;
    std::string reason;
  } cases[] = {
      {"a directory", [](const std::string& f) { ASSERT_EQ(::mkdir(f.c_str(), 0755), 0); }, "Is a directory"},
      {"a named pipe", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, "Not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::system(("rm -rf '" + file() + "'").c_str());
    c.make(file());
    EXPECT_FALSE(saveSettings());
    EXPECT_EQ(std::string(settingsSaveError), "quillmark: settings not saved to " + file() + ": " + c.reason);
  }
  std::system(("rm -rf '" + file() + "'").c_str());

  // A settings directory whose name the file system cannot hold: the system's own words.
  const std::string tooLong = data + "/" + std::string(256, 'n');
  setenv("QUILDATA", tooLong.c_str(), 1);
  buildSettingsPath();
  EXPECT_FALSE(saveSettings());
  EXPECT_EQ(std::string(settingsSaveError),
            "quillmark: settings not saved to " + tooLong + "/quil58.dat: " + std::strerror(ENAMETOOLONG));

  // A QUILDATA directory that does not exist (it is not made): the directory that is missing.
  const std::string missing = data + "/missing";
  setenv("QUILDATA", missing.c_str(), 1);
  buildSettingsPath();
  EXPECT_FALSE(saveSettings());
  EXPECT_EQ(std::string(settingsSaveError),
            "quillmark: settings not saved to " + missing + "/quil58.dat: " + missing + ": No such directory");

  // A settings directory that cannot be made: the reason the directory could not be made, not
  // the missing file it would hold.
  unsetenv("QUILDATA");
  const std::string refused = "/sys/qm-settings-test";
  setenv("XDG_CONFIG_HOME", refused.c_str(), 1);
  const int made = ::mkdir((refused).c_str(), 0700);
  const int why = errno;
  if (made == 0) {
    ::rmdir(refused.c_str());
    GTEST_SKIP() << "the host lets " << refused << " be made";
  }
  buildSettingsPath();
  ASSERT_TRUE(settingsInConfigHome);
  EXPECT_FALSE(saveSettings());
  EXPECT_EQ(std::string(settingsSaveError),
            "quillmark: settings not saved to " + refused + "/quillmark/quil58.dat: " + std::strerror(why));
}

TEST_F(SettingsFileTest, ADanglingLinkWhereTheFileShouldBeIsWrittenThrough) {
  ASSERT_EQ(::mkdir((data + "/real").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("real/kept.dat", file().c_str()), 0);
  ASSERT_TRUE(saveSettings()) << settingsSaveError;
  struct stat st;
  ASSERT_EQ(::lstat(file().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));  // the link stays
  ASSERT_EQ(::stat((data + "/real/kept.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, static_cast<off_t>(sizeof settings));
  EXPECT_TRUE(namesIn(data + "/real") == std::vector<std::string>{"kept.dat"});
}

}  // namespace
