// Directories whose host path is longer than the host takes in one call (PATH_MAX), and DOS
// current directories longer than the fixed-size form holds: every service works there.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos_fixture.h"
#include "platform/safe_files.h"

namespace {

// A chain of directories below a host directory, reached handle by handle as no single host
// call reaches its bottom.
struct Chain {
  std::vector<std::string> host;  // the host names, top first
  std::string dos;                // the same as the DOS path below the drive's root
  std::string hostBelow;          // "name/name/..."

  // A handle of the chain's bottom directory (or of `levels` levels below the top).
  int open(const std::string& root, size_t levels = size_t(-1)) const {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t k = 0; fd >= 0 && k < host.size() && k < levels; ++k) {
      const int next = ::openat(fd, host[k].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    return fd;
  }
};

// Makes `depth` levels named by `nameOf(level)` below root; `shortOf` is the level's 8.3 name.
template <class Name, class Short>
Chain makeChain(const std::string& root, int depth, Name nameOf, Short shortOf) {
  Chain c;
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int k = 0; k < depth; ++k) {
    const std::string name = nameOf(k);
    EXPECT_EQ(::mkdirat(fd, name.c_str(), 0755), 0) << k;
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
    c.host.push_back(name);
    c.dos += (c.dos.empty() ? "" : "\\") + shortOf(k);
    c.hostBelow += (c.hostBelow.empty() ? "" : "/") + name;
  }
  ::close(fd);
  return c;
}

std::string readAt(int dirFd, const char* name) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "<missing>";
  std::string out;
  char buf[256];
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

bool existsAt(int dirFd, const char* name) {
  struct stat st;
  return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string currentDir() {
  std::string out;
  EXPECT_EQ(dosGetCurrentDir(0, &out), dosOk);
  return out;
}

struct Tree {
  const char* what;
  int depth;
  std::string (*name)(int);
  std::string (*shortName)(int);
};

// 40 levels of 124 mixed-case characters: 5,000 bytes of host path, a short DOS path of aliases.
std::string longName(int k) {
  return "Level " + std::to_string(100 + k) + " " + std::string(114, 'x');
}
std::string longShort(int) { return "LEVEL1~1"; }
// 2,500 levels of one letter: 5,000 bytes of host path and 4,999 characters of DOS path.
std::string letterName(int) { return "a"; }
std::string letterShort(int) { return "A"; }

const Tree kTrees[] = {
    {"long names", 40, longName, longShort},
    {"one letter", 2500, letterName, letterShort},
};

TEST_F(DosDrive, EveryServiceWorksPastTheHostsPathLimit) {
  for (const Tree& t : kTrees) {
    SCOPED_TRACE(t.what);
    harnessResetDrives();
    root = harnessMapTempDrive('C');
    const Chain c = makeChain(root, t.depth, t.name, t.shortName);
    ASSERT_GE(root.size() + 1 + c.hostBelow.size(), 5000u);
    const int bottom = c.open(root);
    ASSERT_GE(bottom, 0);
    writeAt(bottom, "notes.txt", "deep notes");
    ASSERT_EQ(::mkdirat(bottom, "Below", 0755), 0);

    // Entered by its DOS path: the whole current directory comes back, never cut.
    ASSERT_EQ(dosChangeDir(("\\" + c.dos).c_str()), dosOk);
    const std::string dos = currentDir();
    EXPECT_EQ(dos.size(), c.dos.size());
    EXPECT_EQ(dos.substr(0, 9), c.dos.substr(0, 9));
    EXPECT_EQ(harnessHostPath("."), root + "/" + c.hostBelow);
    char fixed[dosMaxDir + 1];
    EXPECT_EQ(dosGetCurrentDir(0, fixed), dos.size() <= dosMaxDir ? dosOk : dosErrPathNotFound);

    // Listed: a directory is a directory, a file a file.
    const std::vector<Found> found = findAll("*.*", dosAttrDirectory);
    std::vector<std::string> listed;
    for (const Found& f : found) listed.push_back(f.name + (f.attribute & dosAttrDirectory ? "/" : ""));
    EXPECT_EQ(listed, (std::vector<std::string>{"./", "../", "BELOW/", "NOTES.TXT"}));

    // Into a subdirectory and back up.
    ASSERT_EQ(dosChangeDir("BELOW"), dosOk);
    EXPECT_EQ(currentDir(), dos + "\\BELOW");
    ASSERT_EQ(dosChangeDir(".."), dosOk);
    EXPECT_EQ(currentDir(), dos);

    // Read, and made new.
    uint16_t h, got;
    char buf[64] = {};
    ASSERT_EQ(dosOpen("NOTES.TXT", 0, &h), dosOk);
    ASSERT_EQ(dosRead(h, buf, sizeof buf, &got), dosOk);
    EXPECT_EQ(std::string(buf, got), "deep notes");
    ASSERT_EQ(dosClose(h), dosOk);
    ASSERT_EQ(dosCreate("NEW.TXT", 0, &h), dosOk);
    uint16_t wrote;
    ASSERT_EQ(dosWrite(h, "new", 3, &wrote), dosOk);
    ASSERT_EQ(dosClose(h), dosOk);
    EXPECT_EQ(readAt(bottom, "NEW.TXT"), "new");

    // Replaced beside itself after the question, as a copy or a redirect does it.
    FileIdentity asked;
    std::string shown;
    ASSERT_EQ(dosIdentifyFile("NOTES.TXT", &asked, &shown), dosOk);
    std::string expected = "C:\\";
    for (const std::string& n : c.host) expected += n + "\\";
    EXPECT_EQ(shown, expected + "notes.txt");
    ASSERT_EQ(dosCreateBeside("NOTES.TXT", &h, &asked), dosOk);
    ASSERT_EQ(dosWrite(h, "replaced", 8, &wrote), dosOk);
    ASSERT_EQ(dosCommitFile(h), dosOk);
    EXPECT_EQ(readAt(bottom, "notes.txt"), "replaced");

    // Renamed, moved down, deleted.
    ASSERT_EQ(dosRename("NEW.TXT", "RENAMED.TXT"), dosOk);
    EXPECT_TRUE(existsAt(bottom, "RENAMED.TXT"));
    ASSERT_EQ(dosRename("RENAMED.TXT", "BELOW\\MOVED.TXT"), dosOk);
    ASSERT_EQ(dosDelete("BELOW\\MOVED.TXT"), dosOk);
    EXPECT_FALSE(existsAt(bottom, "RENAMED.TXT"));

    // A directory made and removed; attributes set.
    ASSERT_EQ(dosMakeDir("Made Here"), dosOk);
    EXPECT_TRUE(existsAt(bottom, "Made Here"));
    ASSERT_EQ(dosRemoveDir("MADEHE~1"), dosOk);
    EXPECT_FALSE(existsAt(bottom, "Made Here"));
    ASSERT_EQ(dosSetAttributes("NOTES.TXT", dosAttrReadOnly), dosOk);
    uint16_t attribute = 0;
    ASSERT_EQ(dosGetAttributes("NOTES.TXT", &attribute), dosOk);
    EXPECT_EQ(attribute, dosAttrReadOnly);
    ASSERT_EQ(dosSetAttributes("NOTES.TXT", 0), dosOk);

    // A settings file saved and read there.
    ASSERT_EQ(dosReplaceFile("QUIL58.DAT", "settings", 8), dosOk);
    EXPECT_EQ(readAt(bottom, "QUIL58.DAT"), "settings");
    std::vector<std::string> left;
    if (DIR* d = fdopendir(::dup(bottom))) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] == '.' && e->d_name[1] != 0 && e->d_name[1] != '.') left.push_back(e->d_name);
      closedir(d);
    }
    EXPECT_EQ(left, std::vector<std::string>{});  // no hidden new file stays behind
    ASSERT_EQ(dosReadFileStart("QUIL58.DAT", buf, sizeof buf, &got), dosOk);
    EXPECT_EQ(std::string(buf, got), "settings");
    uint64_t free = 0;
    EXPECT_EQ(dosFreeSpace(0, &free), dosOk);
    EXPECT_GT(free, 0u);

    // The drive's root still holds: ".." above it stays there.
    ASSERT_EQ(dosChangeDir("\\..\\.."), dosOk);
    EXPECT_EQ(currentDir(), "");
    ::close(bottom);
  }
}

// Runs with the process in a directory and QUILDRIVES set, then puts both back.
class DeepStart : public DosDrive {
 protected:
  void SetUp() override {
    DosDrive::SetUp();
    saved = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(saved, 0);
    const char* d = std::getenv("QUILDRIVES");
    hadDrives = d != nullptr;
    if (d) savedDrives = d;
  }
  void TearDown() override {
    EXPECT_EQ(::fchdir(saved), 0);
    ::close(saved);
    if (hadDrives) setenv("QUILDRIVES", savedDrives.c_str(), 1);
    else unsetenv("QUILDRIVES");
    DosDrive::TearDown();
  }
  int saved = -1;
  std::string savedDrives;
  bool hadDrives = false;
};

TEST_F(DeepStart, StartsInAWorkingDirectoryPastTheHostsPathLimit) {
  for (const Tree& t : kTrees) {
    SCOPED_TRACE(t.what);
    const std::string top = root + "/" + t.what;
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    const Chain c = makeChain(top, t.depth, t.name, t.shortName);
    const int bottom = c.open(top);
    ASSERT_GE(bottom, 0);
    ASSERT_EQ(::fchdir(bottom), 0);
    ::close(bottom);
    setenv("QUILDRIVES", ("C=" + top).c_str(), 1);
    dosMapDrivesFromEnvironment();
    EXPECT_STREQ(dosStartProblem(), "");
    EXPECT_EQ(dosGetDrive(), 2);
    EXPECT_EQ(currentDir().size(), c.dos.size());
    EXPECT_EQ(harnessHostPath("."), top + "/" + c.hostBelow);
    ASSERT_EQ(::fchdir(saved), 0);
  }
}

TEST_F(DeepStart, AWorkingDirectoryThatCannotBeNamedSaysWhy) {
  // A working directory removed meanwhile has no name: the start says so, never silently C:\.
  dir("gone");
  ASSERT_EQ(::chdir(host("gone").c_str()), 0);
  ASSERT_EQ(::rmdir(host("gone").c_str()), 0);
  setenv("QUILDRIVES", ("C=" + root).c_str(), 1);
  dosMapDrivesFromEnvironment();
  EXPECT_STREQ(dosStartProblem(), "the working directory cannot be found: No such file or directory");
}

TEST_F(DeepStart, AWorkingDirectoryBelowOneThatCannotBeReadSaysWhy) {
  // The 8.3 names of the way down come from reading each parent; a parent the user may not read
  // leaves the working directory without a name, which the start says rather than starting at C:\.
  dir("locked");
  dir("locked/inner");
  ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
  ASSERT_EQ(::chdir(host("locked/inner").c_str()), 0);
  ASSERT_EQ(::chmod(host("locked").c_str(), 0), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Root reads every directory: the child gives that up first.
    if (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0) ::_exit(3);
    setenv("QUILDRIVES", ("C=" + root).c_str(), 1);
    dosMapDrivesFromEnvironment();
    ::_exit(std::strcmp(dosStartProblem(), "the working directory cannot be found: Permission denied") == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod(host("locked").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
