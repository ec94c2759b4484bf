// The programs as a user and a packager meet them: arguments, exit statuses and streams, where
// the settings live when QUILDATA is unset, the installed tree, the manual pages and the package.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "console/input.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "shell/quillmark.h"
#include "support/test_files.h"

namespace {

// These tests start the built programs as child processes and judge them by exit status, by the
// two output streams and by the files they leave behind. run() forks, executes and hands back a
// Ran; shell() goes through it with /bin/sh, and have() and removeTree() go through shell(). The
// CommandLine fixture gives each test a temporary tree and an environment map that steers settings
// and printed output into it. One test also drives runQuillmark() inside the test process, and the
// last ones check build flags, manual pages and the Debian package with the tools that handle
// them.
struct Ran {
  int status = -1;  // the exit status; -1 when it did not exit
  std::string out, err;
};

// Runs `program` with `args` in `dir`, standard input from /dev/null (no terminal), with `env`
// over the test's environment (a value of nullptr unsets the variable).
Ran run(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
        const std::map<std::string, const char*>& env) {
  // Files rather than pipes take the output, so the child can write any amount while the parent
  // just waits for it. They sit in `dir` itself, so that directory must be writable and two runs
  // must not share it at the same time.
  const std::string outPath = dir + "/.stdout", errPath = dir + "/.stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    // This happens after the fork, so the test process keeps its own environment.
    for (const auto& [name, value] : env) value ? setenv(name.c_str(), value, 1) : unsetenv(name.c_str());
    // The files are opened before chdir(), so a relative `dir` still resolves against the test's
    // own directory.
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit() leaves without running the exit handlers or flushing the stdio buffers copied from
    // the test process. A status of 126 means the setup failed, and 127 below means execv()
    // returned, which it does only on failure.
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The array holds pointers into `program` and `args`, which outlive it, and execv() needs the
    // closing nullptr to find its end.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  Ran r;
  int ws = 0;
  // A failed fork or a child ended by a signal leaves the status at -1, which no expected status
  // equals.
  if (pid > 0 && waitpid(pid, &ws, 0) == pid && WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  r.out = readFile(outPath);
  r.err = readFile(errPath);
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return r;
}

// A shell command's status and what it wrote on both streams.
Ran shell(const std::string& command) {
  // The command starts in a fresh directory, so it should name its files by absolute path. rmdir()
  // removes only an empty directory: anything a command writes there keeps the directory in place.
  const std::string dir = makeTempDir("sh");
  Ran r = run("/bin/sh", {"-c", command}, dir, {});
  rmdir(dir.c_str());
  return r;
}

// `tool` goes into the command unquoted, so it must be a plain program name.
bool have(const char* tool) {
  return shell(std::string("command -v ") + tool + " >/dev/null").status == 0;
}

// The single quotes let the path contain spaces, but it must not contain a single quote.
// ADD_FAILURE records the problem without stopping the rest of a teardown.
void removeTree(const std::string& path) {
  if (!path.empty() && shell("rm -rf '" + path + "'").status != 0) ADD_FAILURE() << path;
}

const std::string kQuillmark = std::string(QM_BINARY_DIR) + "/quillmark";
const std::string kQmcl = std::string(QM_BINARY_DIR) + "/qmcl";
const std::string kVersion = QM_VERSION;

// Of the directories under `tmp`, only `work` is created. `home` and `xdg` are just paths at
// first, so a test can tell whether a program made them.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp = makeTempDir("cli");
    ASSERT_FALSE(tmp.empty());
    work = tmp + "/work";
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    home = tmp + "/home";
    xdg = tmp + "/xdg";
    // QUILDATA unset: the user's settings directory, in the temporary directory.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "QUILDATA"})
      if (const char* value = std::getenv(name)) saved[name] = value;
    // The values are raw pointers into `home` and `xdg`, so those strings must not change while
    // the map is in use. QUILPRN is relative: the printed job lands as out.prn in whichever
    // directory the program was started in.
    env = {{"QUILDATA", nullptr},     {"HOME", home.c_str()}, {"XDG_CONFIG_HOME", xdg.c_str()},
           {"QUILDRIVES", nullptr},   {"QUILPRN", "./out.prn"}, {"NO_COLOR", nullptr}};
  }
  // Tests may change these variables in the test process itself, so they are put back here, even
  // after a failed ASSERT in the test body.
  void TearDown() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "QUILDATA"}) {
      if (saved.count(name)) setenv(name, saved[name].c_str(), 1);
      else unsetenv(name);
    }
    removeTree(tmp);
  }

  std::string tmp, work, home, xdg;
  // Only variables that were set get an entry; a missing one tells TearDown() to unset the
  // variable.
  std::map<std::string, std::string> saved;
  std::map<std::string, const char*> env;
};

TEST_F(CommandLine, HelpVersionAndOtherArgumentsGiveTheirStatusOnTheirStream) {
  struct Case {
    const std::string* program;
    std::vector<std::string> args;
    int status;
    const char* out;  // what standard output starts with ("" : nothing written)
    const char* err;  // what standard error holds ("" : nothing written)
  } cases[] = {
      {&kQuillmark, {"--help"}, 0, "Usage: quillmark", ""},
      {&kQuillmark, {"--version"}, 0, "quillmark ", ""},
      {&kQuillmark, {"--help", "--version"}, 0, "Usage: quillmark", ""},
      {&kQuillmark, {"-h"}, 2, "", "quillmark: unknown option '-h'\nTry 'quillmark --help'"},
      {&kQuillmark, {"file.txt"}, 2, "", "quillmark: file.txt: No such file or directory\n"},
      {&kQuillmark, {".", "x"}, 2, "", "quillmark: more than one place to start: 'x'\nTry 'quillmark --help'"},
      {&kQuillmark, {}, 1, "", "needs a terminal"},
      {&kQuillmark, {"."}, 1, "", "needs a terminal"},
      {&kQmcl, {"--help"}, 0, "Usage: qmcl", ""},
      {&kQmcl, {"--version"}, 0, "qmcl (quillmark ", ""},
      {&kQmcl, {}, 2, "", "qmcl: no file named\nTry 'qmcl --help'"},
      {&kQmcl, {"NOSUCH.TXT"}, 1, "", "qmcl: NOSUCH.TXT: No such file or directory\n"},
      {&kQmcl, {"--bogus"}, 2, "", "qmcl: unknown option '--bogus'\nTry 'qmcl --help'"},
      {&kQmcl, {"-x", "a.txt"}, 2, "", "qmcl: unknown option '-x'\nTry 'qmcl --help'"},
      {&kQmcl, {"a.txt", "-n"}, 2, "", "qmcl: option '-n' needs a value\n"},
      {&kQmcl, {"-n", "0", "a.txt"}, 2, "", "qmcl: copies must be a number from 1 to 9999, not '0'\n"},
      {&kQmcl, {"-#x", "a.txt"}, 2, "", "qmcl: copies must be a number from 1 to 9999, not 'x'\n"},
      {&kQmcl, {"-m", "4", "a.txt"}, 2, "", "qmcl: the print mode must be 0, 1, 2 or 3, not '4'\n"},
      {&kQmcl, {"--pages=3-1", "a.txt"}, 2, "", "qmcl: pages must be FIRST-LAST"},
      {&kQmcl, {"--pages", "a.txt"}, 2, "", "qmcl: pages must be FIRST-LAST"},
      {&kQmcl, {"-o", "=x", "a.txt"}, 2, "", "qmcl: option '-o' needs NAME=VALUE, not '=x'\n"},
      {&kQmcl, {"-d", "", "a.txt"}, 2, "", "qmcl: option '-d' needs a queue name\n"},
  };
  for (const Case& c : cases) {
    std::string line = *c.program;
    for (const std::string& a : c.args) line += " " + a;
    const Ran r = run(*c.program, c.args, work, env);
    EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
    if (*c.out) EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << line << "\n" << r.out;
    else EXPECT_EQ(r.out, "") << line;
    if (*c.err) EXPECT_NE(r.err.find(c.err), std::string::npos) << line << "\n" << r.err;
    else EXPECT_EQ(r.err, "") << line;
  }
  // The version is the project's; the help names the environment and the settings in use.
  EXPECT_EQ(run(kQuillmark, {"--version"}, work, env).out, "quillmark " + kVersion + "\n");
  for (const std::string* program : {&kQuillmark, &kQmcl}) {
    const std::string help = run(*program, {"--help"}, work, env).out;
    for (const char* name : {"QUILDATA", "QUILDRIVES", "QUILPRN", "QUILCHARSET", "NO_COLOR"})
      EXPECT_NE(help.find(name), std::string::npos) << *program << " " << name;
    EXPECT_NE(help.find("Settings: " + xdg + "/quillmark"), std::string::npos) << help;
  }
  auto settingsLine = [&](std::map<std::string, const char*> e) {
    const std::string help = run(kQuillmark, {"--help"}, work, e).out;
    const size_t at = help.find("Settings: ");
    return at == std::string::npos ? help : help.substr(at, help.find('\n', at) - at);
  };
  env["XDG_CONFIG_HOME"] = nullptr;
  EXPECT_EQ(settingsLine(env), "Settings: " + home + "/.config/quillmark (made at the first save if missing)");
  env["QUILDATA"] = "/srv/cfg/";
  EXPECT_EQ(settingsLine(env), "Settings: /srv/cfg");
  env["QUILDATA"] = ".";
  EXPECT_EQ(settingsLine(env), "Settings: .");
  // A QUILDATA deeper than the host's path limit is named whole (never the current directory).
  std::string deep = "/tmp";
  while (deep.size() < 5000) deep += "/" + std::string(200, 'f');
  env["QUILDATA"] = deep.c_str();
  for (const std::string* program : {&kQuillmark, &kQmcl}) {
    const std::string help = run(*program, {"--help"}, work, env).out;
    EXPECT_NE(help.find("Settings: " + deep + "\n"), std::string::npos) << *program << "\n" << help;
  }
  EXPECT_FALSE(access(home.c_str(), F_OK) == 0) << "help makes no directory";
}

TEST_F(CommandLine, AnUnknownQuilcharsetStopsBothProgramsBeforeTheyDoAnything) {
  ASSERT_TRUE(std::ofstream(work + "/A.TXT") << "text\n");
  for (const char* value : {"bogus", "latin1", "UTF-16"}) {
    env["QUILCHARSET"] = value;
    const struct {
      const std::string* program;
      std::vector<std::string> args;
      std::string name;
    } runs[] = {{&kQuillmark, {}, "quillmark"}, {&kQmcl, {"A.TXT"}, "qmcl"}};
    for (const auto& p : runs) {
      const Ran r = run(*p.program, p.args, work, env);
      EXPECT_EQ(r.status, 2) << p.name << " " << value;
      EXPECT_EQ(r.err, p.name + ": QUILCHARSET=" + value + ": not auto, cp437 or utf-8\n");
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_NE(access((work + "/out.prn").c_str(), F_OK), 0) << "nothing printed";
  EXPECT_NE(access(xdg.c_str(), F_OK), 0) << "no settings written";
  // The known values (in any case) and an empty one go on as ever.
  for (const char* value : {"auto", "CP437", "utf-8", "UTF8", ""}) {
    env["QUILCHARSET"] = value;
    EXPECT_EQ(run(kQmcl, {"A.TXT"}, work, env).status, 0) << value;
  }
}

// A word that looks like an option is one, whatever files exist; after "--", or with a path in
// front, it is a file like any other.
TEST_F(CommandLine, AFileNamedLikeAnOptionIsPrintedAfterTheEndOfTheOptions) {
  for (const char* name : {"--help", "--version", "-n"}) writeFile(work + "/" + name, std::string("text of ") + name + "\r\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<const char*> printed;  // the files whose text reaches the printer, in order
  } cases[] = {
      {{"--help"}, 0, {}},
      {{"-n"}, 2, {}},
      {{"--", "--help"}, 0, {"--help"}},
      {{"--", "-n", "--version"}, 0, {"-n", "--version"}},
      {{"./-n"}, 0, {"-n"}},
  };
  for (const Case& c : cases) {
    const Ran r = run(kQmcl, c.args, work, env);
    EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.err;
    const std::string printed = readFile(work + "/out.prn");
    size_t at = 0;
    for (const char* name : c.printed) {
      at = printed.find(std::string("text of ") + name + "\r\n", at);
      EXPECT_NE(at, std::string::npos) << c.args.back() << ": " << name;
    }
    if (c.printed.empty()) {
      EXPECT_EQ(printed, "") << c.args.back();
    }
    unlink((work + "/out.prn").c_str());
  }
}

// --help and --version that cannot be written fail, as any output that is lost.
TEST_F(CommandLine, HelpAndVersionFailWhenTheirOutputCannotBeWritten) {
  for (const std::string* program : {&kQuillmark, &kQmcl})
    for (const char* option : {"--help", "--version"}) {
      const Ran r = shell("'" + *program + "' " + option + " > /dev/full");
      EXPECT_EQ(r.status, 1) << *program << " " << option;
      EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
}

// A pipe named on the command line prints as a file would: the shell's `cmd | qmcl /dev/stdin`
// and /dev/null (an empty file: the header and a form feed).
TEST_F(CommandLine, QmclPrintsAPipeOrDeviceItIsGiven) {
  struct Case {
    const char* what;
    std::string command;
    const char* text;  // in the printed job; nullptr: the job ends after its header
  } cases[] = {
      {"a pipe as standard input", "printf 'piped text\\r\\n' | '" + kQmcl + "' /dev/stdin", "piped text\r\n\f"},
      {"/dev/null", "'" + kQmcl + "' /dev/null", nullptr},
  };
  for (const Case& c : cases) {
    // run() is called directly, not shell(), because the command needs `work` as its directory and
    // the fixture's environment. For the pipe, the shell reports the status of its last command,
    // which is qmcl.
    const Ran r = run("/bin/sh", {"-c", c.command}, work, env);
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
    EXPECT_EQ(r.err, "") << c.what;
    const std::string printed = readFile(work + "/out.prn");
    const std::string end = c.text ? c.text : "\r\n\r\n\f";
    // The size must be strictly greater than the ending, so a job made of nothing but the ending,
    // without a header before it, does not pass.
    EXPECT_TRUE(printed.size() > end.size() && printed.compare(printed.size() - end.size(), end.size(), end) == 0)
        << c.what << ": " << printed.substr(printed.size() > 60 ? printed.size() - 60 : 0);
    unlink((work + "/out.prn").c_str());
  }
}

// A quillmark run without QUILDATA keeps its settings in the user's settings directory, and qmcl
// started from any other directory prints with them; QUILDATA=. is the directory of the start.
TEST_F(CommandLine, SettingsLiveInTheUsersSettingsDirectoryUnlessQuildataSaysOtherwise) {
  // A directory apart from `work`, so qmcl cannot come across the settings merely by being started
  // where they were saved.
  const std::string other = tmp + "/other";
  ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
  // Two blank lines between a and b: print mode 2 keeps one of them, mode 1 both.
  writeFile(other + "/T.TXT", "a\r\n\r\n\r\nb\r\n");
  // Prints T.TXT and counts the line feeds between the two letters. With "a\r\n\r\n\r\nb\r\n" and
  // a at 0, counting starts at 3 and stops at b, at 7, which gives 2; with one blank line dropped,
  // b is at 5 and the count is 1. A result of -1 means the letters were not found in order.
  auto blankLinesPrinted = [&](const std::map<std::string, const char*>& e) {
    unlink((other + "/out.prn").c_str());
    const Ran r = run(kQmcl, {"T.TXT"}, other, e);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string out = readFile(other + "/out.prn");
    // Searching from the end finds the text of the file even if the header before it contains the
    // same characters.
    const size_t a = out.rfind("a\r\n"), b = out.rfind("b\r\n");
    if (a == std::string::npos || b == std::string::npos || b < a) return -1;
    int lines = 0;
    for (size_t i = a + 3; i < b; ++i) lines += out[i] == '\n';
    return lines;
  };
  ASSERT_EQ(blankLinesPrinted(env), 2) << "no settings file yet: the defaults (mode 1)";

  struct Case {
    const char* xdg;  // nullptr: unset, so ~/.config
    std::string file;
  } cases[] = {{xdg.c_str(), xdg + "/quillmark/quil58.dat"},
               {nullptr, home + "/.config/quillmark/quil58.dat"}};
  for (const Case& c : cases) {
    // runQuillmark() runs in this process, so the real environment has to be set; the `env` map
    // reaches only child processes.
    c.xdg ? setenv("XDG_CONFIG_HOME", c.xdg, 1) : unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", home.c_str(), 1);
    unsetenv("QUILDATA");
    // The drive, the start directory and all the keys are set up before runQuillmark() is called,
    // since it does not return until the session is over. The input must therefore lead the
    // program to its end by itself.
    harnessReset();
    platformStart(PlatformMode::headless);
    harnessMapDrive('C', work);
    harnessSelectStart('C', "\\");
    harnessKey(keySpace);  // the title screen
    harnessText("2");      // print mode 2
    harnessKey(keyEsc);
    harnessText("Y");
    EXPECT_EQ(runQuillmark(), 0);
    platformEnd();
    harnessResetDrives();
    // The test process now points away from the saved file, so qmcl below can find it only through
    // the map it is given.
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", (tmp + "/nobody").c_str(), 1);

    EXPECT_EQ(readFile(c.file).size(), 528u) << c.file;
    struct stat st{};
    // The file name is cut off to look at the directory. The mask drops the file type bits,
    // leaving permissions that must admit the owner alone.
    ASSERT_EQ(stat(c.file.substr(0, c.file.rfind('/')).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(access((work + "/quil58.dat").c_str(), F_OK) == 0) << "nothing in the start directory";
    std::map<std::string, const char*> e = env;
    // A nullptr here makes run() unset the variable, so qmcl has to fall back to .config under
    // `home`.
    e["XDG_CONFIG_HOME"] = c.xdg;
    EXPECT_EQ(blankLinesPrinted(e), 1) << "qmcl elsewhere finds " << c.file;
    // The next case must start without settings, and the check after the loop expects that no
    // directory is left under `xdg`.
    removeTree(c.file.substr(0, c.file.rfind('/')));
  }

  // QUILDATA=.: the file of the current directory, and only that one.
  setenv("QUILDATA", ".", 1);
  // The same session again, now with QUILDATA set. The file is expected in `work`, so "." stands
  // for the start directory on the mapped drive.
  harnessReset();
  platformStart(PlatformMode::headless);
  harnessMapDrive('C', work);
  harnessSelectStart('C', "\\");
  harnessKey(keySpace);
  harnessText("2");
  harnessKey(keyEsc);
  harnessText("Y");
  EXPECT_EQ(runQuillmark(), 0);
  platformEnd();
  harnessResetDrives();
  unsetenv("QUILDATA");
  EXPECT_EQ(readFile(work + "/quil58.dat").size(), 528u);
  EXPECT_FALSE(access((xdg + "/quillmark").c_str(), F_OK) == 0);
  std::map<std::string, const char*> e = env;
  e["QUILDATA"] = ".";
  EXPECT_EQ(blankLinesPrinted(e), 2) << "another directory has no settings file";
  // Moving the file is the only change between the two prints, so the drop from 2 to 1 comes from
  // the settings file in qmcl's own directory.
  ASSERT_EQ(rename((work + "/quil58.dat").c_str(), (other + "/quil58.dat").c_str()), 0);
  EXPECT_EQ(blankLinesPrinted(e), 1);
}

TEST_F(CommandLine, TheInstalledTreeRunsFromAnyPrefix) {
  const std::string prefix = tmp + "/prefix with space";
  const Ran install = shell("cmake --install '" QM_BINARY_DIR "' --prefix '" + prefix + "'");
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  for (const char* file : {"bin/quillmark", "bin/qmcl", "share/man/man1/quillmark.1",
                           "share/man/man1/qmcl.1", "share/doc/quillmark/README.md",
                           "share/bash-completion/completions/quillmark",
                           "share/bash-completion/completions/qmcl"})
    EXPECT_EQ(access((prefix + "/" + file).c_str(), F_OK), 0) << file;
  EXPECT_EQ(access((prefix + "/bin/qmcl").c_str(), X_OK), 0);

  const Ran version = run(prefix + "/bin/quillmark", {"--version"}, work, env);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quillmark " + kVersion + "\n");
  writeFile(work + "/JOB.TXT", "first line\r\nsecond line\r\n");
  const Ran job = run(prefix + "/bin/qmcl", {"JOB.TXT"}, work, env);
  EXPECT_EQ(job.status, 0) << job.err;
  const std::string printed = readFile(work + "/out.prn");
  EXPECT_NE(printed.find("first line\r\nsecond line\r\n"), std::string::npos) << printed;
  EXPECT_EQ(printed.back(), '\f');
}

// The bash completion offers each option that the help names, the print modes after -m, and
// files only after "--"; quillmark is offered its own options.
TEST(BashCompletion, OffersTheOptionsTheHelpNames) {
  if (!have("bash")) GTEST_SKIP() << "no bash";
  const std::string file = std::string(QM_SOURCE_DIR) + "/completions/quillmark.bash";
  auto complete = [&](const std::string& words) {
    // COMP_WORDS as bash makes them: the words typed, the last one being completed.
    const Ran r = shell("bash -c 'source \"" + file + "\"; COMP_WORDS=(" + words +
                        "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); complete -p qmcl quillmark >/dev/null && "
                        "_${COMP_WORDS[0]}; printf \"%s\\n\" \"${COMPREPLY[@]}\"'");
    EXPECT_EQ(r.status, 0) << words << "\n" << r.err;
    return r.out;
  };
  const std::string options = complete("qmcl -");
  const std::string help = shell("'" + kQmcl + "' --help").out;
  // Each option of the help's option lines ("  -d QUEUE, -P QUEUE  what it does"): the words
  // before the description that start with a dash.
  size_t lines = 0;
  const std::regex option("(^|[ ,])(-#|--?[a-z][a-z-]*=?)");
  for (size_t at = help.find("\n  -"); at != std::string::npos; at = help.find("\n  -", at + 1)) {
    ++lines;
    std::string names = help.substr(at + 1, help.find('\n', at + 1) - at - 1);
    names = names.substr(0, names.find("  ", 2));
    for (std::sregex_iterator m(names.begin(), names.end(), option), end; m != end; ++m) {
      const std::string name = (*m)[2];
      if (name == "-#") continue;  // -#COPIES: the value follows at once
      EXPECT_NE(options.find(name + "\n"), std::string::npos) << name << "\n" << options;
    }
  }
  EXPECT_GE(lines, 10u) << help;
  EXPECT_EQ(complete("qmcl -m \"\""), "0\n1\n2\n3\n");
  EXPECT_NE(complete("quillmark --h").find("--help\n"), std::string::npos);
  EXPECT_EQ(complete("qmcl --li"), "--line-numbers\n");
}

// The compile line of the first source of a fresh configure with `options` (and a second
// configure of the same tree, which must keep what the first was given).
std::string compileLine(const std::string& options) {
  const std::string dir = makeTempDir("configure");
  const std::string configure = "cmake -S '" QM_SOURCE_DIR "' -B '" + dir +
                                "' -G Ninja -DQM_TESTS=OFF -DQM_BENCH=OFF "
                                "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_BUILD_TYPE=Release ";
  const Ran first = shell(configure + options);
  // No options are passed this time, so they must come from the CMake cache. The compile commands
  // are read after this run and thus show what survived it.
  const Ran second = shell(configure);
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(second.status, 0) << second.err;
  const std::string commands = readFile(dir + "/compile_commands.json");
  removeTree(dir);
  // Takes the first command entry up to the end of its line. If there is none, the whole file is
  // returned so that the caller's failure message shows it.
  const size_t at = commands.find("\"command\": ");
  return at == std::string::npos ? commands : commands.substr(at, commands.find('\n', at) - at);
}

TEST(BuildOptions, WarningsAreErrorsByDefaultAndAPackagersReleaseFlagsWin) {
  const std::string ours = compileLine("");
  // The spaces around the flags make these match whole arguments. The negative checks below leave
  // them out and so also reject longer flags such as -Werror=name.
  EXPECT_NE(ours.find(" -O2 -DNDEBUG "), std::string::npos) << ours;
  EXPECT_NE(ours.find(" -Werror "), std::string::npos) << ours;
  // The single quotes keep both release flags together as one argument for the shell.
  const std::string theirs = compileLine("-DQM_WERROR=OFF '-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DPACKAGER'");
  EXPECT_NE(theirs.find(" -O1 -DPACKAGER "), std::string::npos) << theirs;
  EXPECT_EQ(theirs.find("-O2"), std::string::npos) << theirs;
  EXPECT_EQ(theirs.find("-Werror"), std::string::npos) << theirs;
}

TEST(ManualPages, RenderWithoutAWarning) {
  ASSERT_TRUE(have("groff")) << "groff is missing: scripts/deps.sh installs groff-base";
  ASSERT_TRUE(have("mandoc")) << "mandoc is missing: scripts/deps.sh installs it";
  for (const char* page : {"quillmark.1", "qmcl.1"}) {
    const std::string path = std::string(QM_SOURCE_DIR) + "/man/" + page;
    const Ran r = shell("groff -man -ww -z '" + path + "'");
    EXPECT_EQ(r.status, 0) << page;
    EXPECT_EQ(r.err, "") << page;
    // mandoc's checks, warnings and worse (its style hints aside).
    const Ran lint = shell("mandoc -Tlint -Wwarning '" + path + "'");
    EXPECT_EQ(lint.status, 0) << page << "\n" << lint.out << lint.err;
    EXPECT_EQ(lint.out + lint.err, "") << page;
    const std::string text = readFile(path);
    for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH ENVIRONMENT",
                                ".SH FILES", ".SH EXIT STATUS", ".SH EXAMPLES", ".SH SEE ALSO"})
      EXPECT_NE(text.find(section), std::string::npos) << page << ": " << section;
    for (const char* name : {"QUILDATA", "QUILDRIVES", "QUILPRN", "QUILCHARSET", "NO_COLOR",
                             "TERM", "CUPS_SERVER", "lp (1)", "lpstat (1)"})
      EXPECT_NE(text.find(name), std::string::npos) << page << ": " << name;
  }
}

// Each way a program ends with a failure is in its page's EXIT STATUS, next to its status.
TEST(ManualPages, ExitStatusNamesEveryFailure) {
  struct Case {
    const char* page;
    const char* status;  // the .B line that opens the status's paragraph
    const char* words;
  } const cases[] = {
      {"quillmark.1", ".B 1", "not a terminal"},
      {"quillmark.1", ".B 1", "settings could not be saved"},
      {"quillmark.1", ".B 2", "argument"},
      {"quillmark.1", ".B 2", "QUILCHARSET"},
      {"qmcl.1", ".B 1", "not found"},
      {"qmcl.1", ".B 2", "printer"},
      {"qmcl.1", ".B 2", "QUILCHARSET"},
  };
  for (const Case& c : cases) {
    const std::string text = readFile(std::string(QM_SOURCE_DIR) + "/man/" + c.page);
    const size_t section = text.find(".SH EXIT STATUS");
    ASSERT_NE(section, std::string::npos) << c.page;
    const size_t end = text.find(".SH ", section + 1);
    const size_t at = text.find(std::string(c.status) + "\n", section);
    ASSERT_TRUE(at != std::string::npos && at < end) << c.page << ": " << c.status;
    const size_t next = std::min(text.find(".TP", at), end);
    // Words may be split over source lines.
    std::string paragraph = text.substr(at, next - at);
    for (char& ch : paragraph)
      if (ch == '\n') ch = ' ';
    EXPECT_NE(paragraph.find(c.words), std::string::npos)
        << c.page << " " << c.status << " lacks \"" << c.words << "\": " << paragraph;
  }
}

TEST(DebianPackage, HoldsTheProgramsAndManualPagesAndFindsItsDependencies) {
  // These tools are optional: without one of them the test is skipped, whereas a missing groff
  // fails the manual page test.
  for (const char* tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps"})
    if (!have(tool)) GTEST_SKIP() << tool << " is not installed: the package is not built";
  const std::string out = makeTempDir("deb");
  const Ran pack = shell("cpack -G DEB --config '" QM_BINARY_DIR "/CPackConfig.cmake' -B '" + out + "'");
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
  // The expected name is built from version and architecture, for example
  // quillmark_<version>_amd64.deb. tr removes the newline that would otherwise end up inside the
  // name.
  const std::string deb = out + "/quillmark_" + kVersion + "_" +
                          shell("dpkg --print-architecture | tr -d '\\n'").out + ".deb";
  ASSERT_EQ(access(deb.c_str(), F_OK), 0) << deb << "\n" << pack.out;
  const std::string list = shell("dpkg-deb -c '" + deb + "'").out;
  // The archive lists its paths with a leading "./". The manual pages are compressed here, unlike
  // those in the installed tree.
  for (const char* file : {"./usr/bin/quillmark", "./usr/bin/qmcl", "./usr/share/man/man1/quillmark.1.gz",
                           "./usr/share/man/man1/qmcl.1.gz", "./usr/share/doc/quillmark/README.md"})
    EXPECT_NE(list.find(file), std::string::npos) << file << "\n" << list;
  const std::string depends = shell("dpkg-deb -f '" + deb + "' Depends").out;
  // libcups2 is loaded when a CUPS route is first used, so the linker does not name it.
  for (const char* library : {"libc6", "libstdc++6", "libtinfo6", "libcups2"})
    EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
  removeTree(out);
}

}  // namespace
