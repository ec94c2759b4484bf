// The real printer routes of QUILPRN: a file, a missing directory, a command's pipe, a command
// that ends early or fails, a device that refuses writes, CUPS out of reach, and a print server
// that goes away in the middle of a job.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <sstream>

#include "print_fixture.h"
#include "support/cups_server.h"

namespace {

class RouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harnessPrinterCapture(false);
    settings = builtInSettings;
    suppressOutput = 0;
    prnError = 0;
    prnNotReady = 0;
    char tmpl[] = "/tmp/qm_routes_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    prnEndJob();
    unsetenv("QUILPRN");
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  static void route(const std::string& value) { setenv("QUILPRN", value.c_str(), 1); }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static std::string pattern(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
  }
  // Sends bytes as a job does, stopping at the first reported error; returns how many went.
  static size_t send(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      prnPutChar(static_cast<uint8_t>(bytes[i]));
      if (prnError != 0) return i;
    }
    return bytes.size();
  }
  // A process that runs (not gone, not a zombie).
  static bool processLives(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
  }
  std::string dir;
};

TEST_F(RouteTest, PathIsAppendedToJobAfterJob) {
  const std::string out = dir + "/out.prn";
  { std::ofstream(out) << "old"; }
  route(out);
  EXPECT_NE(lptStatus(0) & 0x08, 0);
  const std::string big = pattern(10000);
  // 10,000 bytes followed by a second job show that neither a full buffer nor a new job truncates
  // the file: "old" stays in front.
  EXPECT_EQ(send(big), big.size());
  EXPECT_TRUE(prnFinishJob());
  EXPECT_EQ(send("end"), 3u);
  EXPECT_TRUE(prnFinishJob());
  EXPECT_EQ(slurp(out), "old" + big + "end");
}

TEST_F(RouteTest, PathInAMissingDirectoryIsNotReady) {
  const std::string out = dir + "/missing/out.prn";
  route(out);
  EXPECT_EQ(lptStatus(0) & 0x08, 0);
  EXPECT_EQ(lptStatus(0) & 0x20, 0);  // not "out of paper"
  EXPECT_EQ(send("abc"), 0u);
  EXPECT_EQ(prnError, prnErrorFailed);
  EXPECT_EQ(prnNotReady, 1);
  // The job stays failed until the user answers "go on"; then the printer opens afresh.
  ASSERT_EQ(mkdir((dir + "/missing").c_str(), 0755), 0);
  EXPECT_EQ(send("abc"), 0u);
  EXPECT_EQ(lptStatus(0) & 0x08, 0);
  prnRestartJob();
  EXPECT_NE(lptStatus(0) & 0x08, 0);
  EXPECT_EQ(send("abc"), 3u);
  EXPECT_TRUE(prnFinishJob());
  // Only the third attempt is in the file; the bytes refused in the first two are not sent later.
  EXPECT_EQ(slurp(out), "abc");
}

TEST_F(RouteTest, APipeNobodyReadsIsNotReadyInsteadOfAHang) {
  const std::string fifo = dir + "/fifo";
  // Opening a FIFO for writing normally blocks until someone opens it for reading. Here the job
  // has to come back with an error instead.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  route(fifo);
  EXPECT_EQ(send("abc"), 0u);
  EXPECT_EQ(prnError, prnErrorFailed);
  EXPECT_EQ(prnNotReady, 1);
  prnFinishJob();
}

TEST_F(RouteTest, CommandGetsEachJobOnItsStandardInput) {
  // The command runs anew for each job, so it has to append; with a single '>' the second job
  // would wipe out the first.
  route("|cat >> '" + dir + "/piped'");
  EXPECT_NE(lptStatus(0) & 0x08, 0);
  const std::string big = pattern(100000);
  EXPECT_EQ(send(big), big.size());
  // The file is read straight afterwards, so this call must not return before the command has
  // taken all its input and ended.
  EXPECT_TRUE(prnFinishJob());
  EXPECT_EQ(send("two"), 3u);
  EXPECT_TRUE(prnFinishJob());
  EXPECT_EQ(slurp(dir + "/piped"), big + "two");
}

TEST_F(RouteTest, CommandThatEndsEarlyIsAWriteErrorNotTheProgramsEnd) {
  // After ten bytes head exits and the pipe has no reader. A write then raises SIGPIPE, whose
  // default action ends the process, so the channel has to turn it into a plain error. 400,000
  // bytes are far more than a pipe usually holds, so the failure must show while sending.
  route("|head -c 10 > /dev/null");
  const std::string big = pattern(400000);
  const size_t sent = send(big);
  EXPECT_LT(sent, big.size());
  EXPECT_EQ(prnError, prnErrorFailed);
  EXPECT_EQ(lptStatus(0) & 0x08, 0);
  EXPECT_FALSE(prnFinishJob());
}

TEST_F(RouteTest, SerialLosesTheBytesOfACommandThatEndedEarlySilently) {
  settings.printerSerial = 1;
  route("|head -c 10 > /dev/null");
  // The same broken pipe, but on the Serial route every byte counts as sent and even the job's end
  // reports success.
  EXPECT_EQ(send(pattern(400000)), 400000u);
  EXPECT_EQ(prnError, prnErrorNone);
  EXPECT_TRUE(prnFinishJob());
}

// A command given up on is stopped with everything it started, even one that ignores SIGTERM, and
// reaped: no process of it is left. Each command writes its pids (the shell's, the child's) first.
TEST_F(RouteTest, AnAbandonedCommandLeavesNoProcessBehind) {
  struct Case {
    const char* name;
    const char* command;
  } cases[] = {
      {"one command", "echo $$ > PIDS; exec sleep 1000"},
      {"a child of the shell", "sleep 1000 & echo $$ $! > PIDS; wait"},
      {"a pipeline", "sleep 1000 | sleep 1001 & echo $$ $! > PIDS; wait"},
      {"one that ignores SIGTERM", "trap '' TERM; sleep 1000 & echo $$ $! > PIDS; wait; wait"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pids = dir + "/pids";
    unlink(pids.c_str());
    std::string command = c.command;
    command.replace(command.find("PIDS"), 4, "'" + pids + "'");
    route("|" + command);
    EXPECT_EQ(send("abc"), 3u);
    prnFlushChannel();
    std::string written;
    for (int i = 0; i < 500 && (written = slurp(pids)).find('\n') == std::string::npos; ++i) usleep(10000);
    ASSERT_NE(written.find('\n'), std::string::npos);
    prnAbandonJob();
    // Every process is gone or, for a child the shell left to init, at most a zombie.
    std::istringstream in(written);
    for (long pid = 0; in >> pid;) {
      bool lives = processLives(pid);
      for (int i = 0; i < 100 && lives; ++i) {
        usleep(10000);
        lives = processLives(pid);
      }
      EXPECT_FALSE(lives) << pid;
    }
  }
}

TEST_F(RouteTest, CommandThatFailsIsReportedAtTheJobsEnd) {
  // cat reads everything, so no write fails; only the exit status 3, known once the command has
  // ended, tells of the trouble.
  route("|cat > /dev/null; exit 3");
  EXPECT_EQ(send("abc"), 3u);
  EXPECT_FALSE(prnFinishJob());
  EXPECT_EQ(prnError, prnErrorFailed);
  EXPECT_EQ(prnNotReady, 1);
}

TEST_F(RouteTest, FailedWriteIsSeenAtTheEndOfItsPage) {
  route("/dev/full");
  settings.headerOff = 1;
  settings.pageLength = 4;
  settings.skipLines = 1;
  startFile(printState, layoutFromSettings());
  for (unsigned char b : std::string("A\r\nB\r\nC\r")) {
    formatByte(printState, b);
    EXPECT_EQ(prnError, prnErrorNone);
  }
  formatByte(printState, '\n');  // the page ends: its bytes are written and refused
  EXPECT_EQ(prnError, prnErrorFailed);
  EXPECT_EQ(lptStatus(0) & 0x08, 0);
}

TEST_F(RouteTest, FailedWriteIsSeenAtTheFilesEnd) {
  route("/dev/full");
  settings.headerOff = 1;
  startFile(printState, layoutFromSettings());
  for (unsigned char b : std::string("A\r\n")) formatByte(printState, b);
  EXPECT_EQ(prnError, prnErrorNone);
  endFile(printState);
  EXPECT_EQ(prnError, prnErrorFailed);
}

TEST_F(RouteTest, ValueThatNamesNoPrinterIsNotReady) {
  // A name without a slash is no path, and a bar with nothing or only blanks behind it names no
  // command.
  for (const char* value : {"lp0", "|", "|  "}) {
    // Ends the failed job of the value before; otherwise its failure would answer for the new one.
    prnEndJob();
    route(value);
    EXPECT_EQ(lptStatus(0) & 0x08, 0) << value;
    EXPECT_EQ(send("a"), 0u) << value;
    EXPECT_EQ(prnError, prnErrorFailed) << value;
    EXPECT_FALSE(prnFinishJob()) << value;
  }
}

TEST_F(RouteTest, CupsOutOfReachIsAFailedWrite) {
  // The CUPS library takes its server from this variable; nothing is expected to listen on that
  // local port. It is unset at the end so that later tests do not inherit it.
  setenv("CUPS_SERVER", "127.0.0.1:9", 1);
  for (const char* value : {"cups", "cups:office", "cups-raw:office"}) {
    prnEndJob();
    route(value);
    EXPECT_EQ(lptStatus(0) & 0x08, 0) << value;
    EXPECT_EQ(send("a"), 0u) << value;
    EXPECT_EQ(prnNotReady, 1) << value;
  }
  unsetenv("CUPS_SERVER");
}

TEST_F(RouteTest, PrintServerKilledMidJobIsAFailedWriteAndPrintsNothing) {
  if (!CupsServer::missing().empty()) GTEST_SKIP() << CupsServer::missing();
  CupsServer cups;
  ASSERT_TRUE(cups.start()) << cups.failure();
  // The order matters: the first value needs a living server and the second kills it.
  for (const char* value : {"cups-raw:textq", "cups:textq"}) {
    SCOPED_TRACE(value);
    route(value);
    EXPECT_NE(lptStatus(0) & 0x08, 0);
    EXPECT_EQ(send(pattern(10000)), 10000u);
    // Writes the buffer out, so that a job is really under way on the server before anything
    // happens to it.
    prnFlushChannel();
    EXPECT_EQ(prnError, prnErrorNone);
    if (std::string(value) == "cups:textq") {
      cups.kill();
      // The rest of the job meets the dead connection within a buffer or two.
      send(pattern(100000));
      prnFlushChannel();
      EXPECT_EQ(prnError, prnErrorFailed);
      EXPECT_EQ(prnNotReady, 1);
      EXPECT_EQ(lptStatus(0) & 0x08, 0);
      const std::string broke = "QUILPRN=cups:textq: the connection to the print server at " + cups.socketPath() + " broke (";
      // Only the text up to the bracket is compared; the detail inside it is left open.
      EXPECT_EQ(std::string(prnFailureReason()).substr(0, broke.size()), broke);
      EXPECT_FALSE(prnFinishJob());
    } else {
      // A job that ends well reaches the printer whole.
      EXPECT_TRUE(prnFinishJob());
      std::string job;
      ASSERT_TRUE(cups.nextJob("textq", &job, 20000)) << cups.log();
      EXPECT_EQ(job, pattern(10000));
    }
  }
  // The one job received is the complete first one; the broken job must not count as received.
  EXPECT_EQ(cups.jobsReceived("textq"), 1u);
}

TEST_F(RouteTest, APrintServerThatStandsStillForAWhileIsNoFailure) {
  if (!CupsServer::missing().empty()) GTEST_SKIP() << CupsServer::missing();
  CupsServer cups;
  ASSERT_TRUE(cups.start()) << cups.failure();
  route("cups-raw:textq");
  const std::string big = pattern(8 << 20);
  EXPECT_EQ(send(big.substr(0, 1000)), 1000u);
  // The first bytes are flushed so that the connection is already open when the server stops
  // responding.
  prnFlushChannel();
  cups.pause(true);
  // The server is woken from a second thread, because the main one may be blocked in send until
  // the server reads again. Destroying a thread that was not joined ends the program, so only an
  // EXPECT, which does not return early, stands before the join.
  std::thread later([&cups] {
    usleep(500000);
    cups.pause(false);
  });
  EXPECT_EQ(send(big.substr(1000)), big.size() - 1000);
  later.join();
  EXPECT_TRUE(prnFinishJob()) << prnFailureReason();
  std::string job;
  ASSERT_TRUE(cups.nextJob("textq", &job, 20000)) << cups.log();
  EXPECT_EQ(job, big);
}

// A job's attributes reach the print server: its name, copies and options over the queue's saved
// ones, a queue of its own over QUILPRN's, raw bytes on request. (The user's saved options, read
// from the home directory once a process, are the end-to-end tests'.)
TEST_F(RouteTest, AJobCarriesItsAttributesAndTheSavedOptions) {
  if (!CupsServer::missing().empty()) GTEST_SKIP() << CupsServer::missing();
  CupsServer cups;
  ASSERT_TRUE(cups.start()) << cups.failure();
  ASSERT_TRUE(cups.admin("lpadmin -p textq -o job-priority-default=77"));
  struct Case {
    const char* quilprn;
    PrnJobAttributes attributes;
    const char* queue;     // that gets the job
    const char* format;    // as the job says
    const char* copies;
    const char* priority;  // the saved option, or the job's over it
  };
  const Case cases[] = {
      {"cups-raw:textq", {"REPORT.TXT", 2, {}, "", false}, "textq", "application/vnd.cups-raw", "2", "77"},
      {"cups-text:rawq", {"Big and 2 more", 0, {"job-priority=12"}, "textq", false}, "textq", "text/plain", "1", "12"},
      {"cups:textq", {"", 3, {}, "", true}, "textq", "application/vnd.cups-raw", "3", "77"},
      {"cups-raw:rawq", {"", 0, {}, "", false}, "rawq", "application/vnd.cups-raw", "1", "50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quilprn);
    route(c.quilprn);
    prnSetJobAttributes(c.attributes);
    EXPECT_EQ(send("hello\r\n"), 7u);
    EXPECT_TRUE(prnFinishJob()) << prnFailureReason();
    std::string job;
    ASSERT_TRUE(cups.nextJob(c.queue, &job, 20000)) << cups.log();
    const std::string title = c.attributes.title.empty() ? "Quillmark" : c.attributes.title;
    EXPECT_EQ(cups.lastJobAttribute(c.queue, "job-name"), title);
    EXPECT_EQ(cups.lastJobAttribute(c.queue, "document-format-supplied"), c.format);
    EXPECT_EQ(cups.lastJobAttribute(c.queue, "copies"), c.copies);
    EXPECT_EQ(cups.lastJobAttribute(c.queue, "job-priority"), c.priority);
  }
  prnSetJobAttributes(PrnJobAttributes{});
}

// An option for a job is NAME=VALUE with a name of printable characters.
TEST(JobOptions, AreNameEqualsValue) {
  const struct {
    const char* option;
    bool good;
  } cases[] = {{"sides=two-sided-long-edge", true}, {"media=A4", true}, {"x=", true},
               {"sides", false}, {"=A4", false}, {"my option=1", false}, {"", false}};
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(prnCheckJobOption(c.option, &why), c.good) << c.option;
    EXPECT_EQ(why.empty(), c.good) << c.option << ": " << why;
  }
}

}  // namespace
