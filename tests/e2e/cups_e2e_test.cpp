// Printing through a real print server: a private CUPS daemon (tests/support/cups_server.h) whose
// queues end at listeners of this test. qmcl and quillmark print through each CUPS route and the
// listener's bytes are compared with what the same job gives on the file route: untouched on the
// raw routes, as UTF-8 on the text routes. Then the ways a print server fails.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "support/cups_server.h"
#include "support/test_files.h"
#include "support/tmux_session.h"

namespace {

void removeTree(const std::string& dir) {
  if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
}

void setStamp(const std::string& path) {
  tm t{};
  t.tm_year = 91;
  t.tm_mon = 2;
  t.tm_mday = 3;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_isdst = -1;
  const time_t when = mktime(&t);
  timeval times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

// Code page 437 as UTF-8, by the C library's own table.
std::string cp437ToUtf8(const std::string& in) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out(in.size() * 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  EXPECT_NE(iconv(cd, &src, &srcLeft, &dst, &dstLeft), static_cast<size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

// The header's "Current date:" field holds the minute of printing: blanked out, in both forms
// of the header's bar (one code page 437 byte, or three bytes of UTF-8).
std::string maskNow(std::string s) {
  const std::string label = "Current date: ";
  for (size_t at = s.find(label); at != std::string::npos; at = s.find(label, at + 1)) {
    size_t field = at + label.size() + (s[at + label.size()] == '\xB3' ? 2 : 4);
    for (size_t i = field; i < field + 22 && i < s.size(); ++i) s[i] = '#';
  }
  return s;
}

// Every printable code page 437 byte, 16 a line, and a box.
std::string everyCharacter() {
  std::string s = "Quillmark print server check\r\n";
  for (int hi = 2; hi < 16; ++hi) {
    for (int lo = 0; lo < 16; ++lo) {
      const int b = hi * 16 + lo;
      if (b != 0x7F) s += static_cast<char>(b);
    }
    s += "\r\n";
  }
  return s + "Box: \xC9\xCD\xCD\xBB \xDA\xC4\xBF \xB3 \xC0\xC4\xD9 \xC8\xCD\xBC\r\n";
}

struct QmclRun {
  int status = -1;
  std::string err;
};

// The real qmcl without a terminal, in `dir`, with extra environment entries.
QmclRun runQmcl(const std::string& dir, const std::vector<std::string>& env, const std::string& name) {
  std::string command = "cd '" + dir + "' && env";
  for (const std::string& e : env) command += " '" + e + "'";
  command += " '" QM_BINARY_DIR "/qmcl' " + name + " < /dev/null > /dev/null 2> '" + dir + "/.stderr'";
  QmclRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.err = readFile(dir + "/.stderr");
  ::unlink((dir + "/.stderr").c_str());
  return run;
}

// The CUPS routes that send the bytes of the file route: the queue whose printer gets the job and
// the form of the bytes. (The PDF routes have tests of their own.)
struct CupsRoute {
  const char* quilprn;
  const char* queue;
  bool text;  // the plain-text route: the job's bytes as UTF-8
};
constexpr CupsRoute kRoutes[] = {
    {"cups-text", "rawq", true},
    {"cups-text:textq", "textq", true},
    {"cups-raw", "rawq", false},
    {"cups-raw:textq", "textq", false},
};

class CupsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = CupsServer::missing();
    if (!why.empty()) GTEST_SKIP() << why;
    root = makeTempDir("cups-root");
    data = makeTempDir("cups-data");
    ASSERT_FALSE(root.empty());
    ASSERT_FALSE(data.empty());
    ASSERT_TRUE(cups.start()) << cups.failure();
  }
  void TearDown() override {
    removeTree(root);
    removeTree(data);
  }
  std::vector<std::string> env(const std::string& printer) const {
    return {"QUILDRIVES=C=" + root, "QUILDATA=" + data, "QUILPRN=" + printer};
  }
  // The bytes a job gives on the file route, as the printer of `route` must get them.
  static std::string expectedAt(const CupsRoute& route, const std::string& fileRoute) {
    return maskNow(route.text ? cp437ToUtf8(fileRoute) : fileRoute);
  }
  // No printer got a job beyond those taken.
  void expectNoMoreJobs(size_t rawq, size_t textq) {
    EXPECT_EQ(cups.jobsReceived("rawq"), rawq);
    EXPECT_EQ(cups.jobsReceived("textq"), textq);
  }
  CupsServer cups;
  std::string root, data;
};

TEST_F(CupsEndToEnd, QmclThroughEachRouteDeliversTheFileRoutesBytes) {
  writeFile(root + "/CUPSTEST.TXT", everyCharacter());
  setStamp(root + "/CUPSTEST.TXT");
  const QmclRun ref = runQmcl(root, env(root + "/REF.PRN"), "CUPSTEST.TXT");
  ASSERT_EQ(ref.status, 0) << ref.err;
  const std::string fileRoute = readFile(root + "/REF.PRN");
  ASSERT_NE(fileRoute.find("\xB3 Filename:"), std::string::npos);
  size_t rawq = 0, textq = 0;
  for (const CupsRoute& route : kRoutes) {
    SCOPED_TRACE(route.quilprn);
    const QmclRun run = runQmcl(root, env(route.quilprn), "CUPSTEST.TXT");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::string job;
    ASSERT_TRUE(cups.nextJob(route.queue, &job, 20000)) << cups.log();
    ++(std::string(route.queue) == "rawq" ? rawq : textq);
    EXPECT_EQ(maskNow(job), expectedAt(route, fileRoute));
  }
  expectNoMoreJobs(rawq, textq);
}

TEST_F(CupsEndToEnd, QmclReachesAPrintServerByHostAndPort) {
  writeFile(root + "/A.TXT", everyCharacter());
  const QmclRun ref = runQmcl(root, env(root + "/REF.PRN"), "A.TXT");
  ASSERT_EQ(ref.status, 0) << ref.err;
  std::vector<std::string> e = env("cups-raw:textq");
  e.push_back("CUPS_SERVER=127.0.0.1:" + std::to_string(cups.port()));
  const QmclRun run = runQmcl(root, e, "A.TXT");
  EXPECT_EQ(run.status, 0) << run.err;
  std::string job;
  ASSERT_TRUE(cups.nextJob("textq", &job, 20000)) << cups.log();
  EXPECT_EQ(maskNow(job), maskNow(readFile(root + "/REF.PRN")));

  // Where nothing listens, qmcl says so.
  cups.stop();
  e.back() = "CUPS_SERVER=127.0.0.1:" + std::to_string(cups.port());
  const QmclRun down = runQmcl(root, e, "A.TXT");
  EXPECT_EQ(down.status, 2);
  EXPECT_EQ(down.err, "qmcl: printer not ready: QUILPRN=cups-raw:textq: cannot reach the print server at 127.0.0.1:" +
                          std::to_string(cups.port()) + " (Connection refused)\n");
}

// Each way the print server can fail qmcl, in order (each case's set-up stays for the next, unless
// it undoes it): exit status 2, the reason on standard error, nothing printed anywhere.
TEST_F(CupsEndToEnd, QmclSaysWhyThePrintServerTookNoJob) {
  writeFile(root + "/A.TXT", "hello\r\n");
  const std::string down = ": cannot reach the print server at " + cups.socketPath() + " (No such file or directory)";
  struct Case {
    const char* before;  // a command line of the client tools, or "stop" for the daemon's end
    const char* quilprn;
    const char* after;
    std::string reason;
  } cases[] = {
      {"", "cups:nosuch", "", "QUILPRN=cups:nosuch: no such queue on the print server"},
      {"", "cups-raw:nosuch", "", "QUILPRN=cups-raw:nosuch: no such queue on the print server"},
      {"cupsdisable textq", "cups-raw:textq", "cupsenable textq",
       "QUILPRN=cups-raw:textq: the queue is stopped (cupsenable textq)"},
      {"cupsreject textq", "cups:textq", "cupsaccept textq",
       "QUILPRN=cups:textq: the queue rejects jobs (cupsaccept textq)"},
      {"lpadmin -x rawq", "cups", "", "QUILPRN=cups: no default printer (set QUILPRN=cups:QUEUE, or lpoptions -d QUEUE)"},
      {"", "cups-raw", "",
       "QUILPRN=cups-raw: no default printer (set QUILPRN=cups-raw:QUEUE, or lpoptions -d QUEUE)"},
      {"stop", "cups", "", "QUILPRN=cups" + down},
      {"", "cups-raw:textq", "", "QUILPRN=cups-raw:textq" + down},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quilprn);
    if (std::string(c.before) == "stop") {
      cups.stop();
    } else if (*c.before) {
      ASSERT_TRUE(cups.admin(c.before));
    }
    const QmclRun run = runQmcl(root, env(c.quilprn), "A.TXT");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "qmcl: printer not ready: " + c.reason + "\n");
    if (*c.after) {
      ASSERT_TRUE(cups.admin(c.after));
    }
  }
  expectNoMoreJobs(0, 0);
}

// qmcl on a terminal stopped with Esc in the middle of a long file: through each route the
// printer gets the start of what the file route gets for the whole file, then the one form feed
// of a stopped job. The file is long enough (20 MB) for the job to be far from its end when
// the Esc is seen.
TEST_F(CupsEndToEnd, QmclOnATerminalStopsAtEscWithAFormFeed) {
  std::string big;
  for (int i = 0; i < 600000; ++i) big += "line " + std::to_string(i) + " of a long report \xC4\xC4\r\n";
  writeFile(root + "/BIG.TXT", big);
  const QmclRun ref = runQmcl(root, env(root + "/REF.PRN"), "BIG.TXT");
  ASSERT_EQ(ref.status, 0) << ref.err;
  const std::string fileRoute = readFile(root + "/REF.PRN");
  size_t rawq = 0, textq = 0;
  for (const CupsRoute& route : kRoutes) {
    SCOPED_TRACE(route.quilprn);
    TmuxSession s;
    TmuxOptions o;
    o.command = QM_BINARY_DIR "/qmcl BIG.TXT";
    o.env = env(route.quilprn);
    for (const std::string& e : cups.env()) o.env.push_back(e);
    o.dir = root;
    ASSERT_TRUE(s.start(o));
    ASSERT_TRUE(s.waitForText("Printing...", 10000)) << s.capture();
    s.sendKeys({"Escape"});
    ASSERT_TRUE(s.waitForExit(10000)) << s.capture();
    EXPECT_EQ(s.exitStatus(), 0);
    EXPECT_TRUE(s.restored());
    std::string job;
    ASSERT_TRUE(cups.nextJob(route.queue, &job, 20000)) << cups.log();
    ++(std::string(route.queue) == "rawq" ? rawq : textq);
    const std::string whole = expectedAt(route, fileRoute);
    const std::string stopped = maskNow(job);
    ASSERT_FALSE(stopped.empty());
    EXPECT_EQ(stopped.back(), '\f');
    EXPECT_LT(stopped.size(), whole.size());
    EXPECT_EQ(whole.compare(0, stopped.size() - 1, stopped, 0, stopped.size() - 1), 0)
        << "the stopped job is not the start of the whole one";
    EXPECT_EQ(cups.jobTitles(route.queue).back(), "BIG.TXT");  // named after the file
  }
  expectNoMoreJobs(rawq, textq);
}

// qmcl on a terminal asks the print server whether the queue is ready before it prints: a server
// that does not answer does not hold it. Esc ends qmcl at once, as an Esc during the job does
// (exit status 0), with the terminal put back and nothing printed.
TEST_F(CupsEndToEnd, QmclOnATerminalEscGivesUpAPrintServerThatDoesNotAnswer) {
  writeFile(root + "/A.TXT", "hello\r\n");
  cups.pause(true);
  TmuxSession s;
  TmuxOptions o;
  o.command = QM_BINARY_DIR "/qmcl A.TXT";
  o.env = env("cups-raw:textq");
  for (const std::string& e : cups.env()) o.env.push_back(e);
  o.dir = root;
  const bool started = s.start(o);
  usleep(500000);  // qmcl waits on the server
  s.sendKeys({"Escape"});
  const bool exited = s.waitForExit(3000);
  cups.pause(false);
  ASSERT_TRUE(started);
  ASSERT_TRUE(exited) << s.capture();
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_TRUE(s.restored());
  usleep(300000);
  expectNoMoreJobs(0, 0);
}

// quillmark on a terminal, printing four jobs in one session: the file under the cursor, two
// marked files, a page range, and a long file stopped with Esc (Abort ALL). Its jobs through
// each CUPS route reach the printer as the same jobs through a file do.
class QuillmarkThroughCups : public CupsEndToEnd {
 protected:
  void SetUp() override {
    CupsEndToEnd::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    work = root + "/WORK";
    ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
    writeFile(work + "/ALPHA.TXT", "alpha \xC9\xCD\xBB line\r\n");
    writeFile(work + "/BETA.TXT", "beta one\r\n\r\nbeta two \xB0\xB1\xB2\r\n");
    std::string lines;
    for (int i = 1; i <= 300; ++i) lines += "line " + std::to_string(i) + "\r\n";
    writeFile(work + "/LONG.TXT", lines);
    std::string big;
    for (int i = 0; i < 60000; ++i) big += "line " + std::to_string(i) + " of a long report \xC4\xC4\r\n";
    writeFile(work + "/BIG.TXT", big);
    for (const char* n : {"ALPHA.TXT", "BETA.TXT", "LONG.TXT", "BIG.TXT"}) setStamp(work + "/" + n);
  }

  bool start(TmuxSession& s, const std::string& printer) {
    TmuxOptions o;
    o.env = env(printer);
    for (const std::string& e : cups.env()) o.env.push_back(e);
    o.dir = work;
    return startQuillmarkPastTitle(s, o, "PATH:") && s.waitForRow(7, "ALPHA.TXT", 5000);
  }
  // Moves the cursor bar onto `name` (the information line names the file under it).
  static bool goTo(TmuxSession& s, const std::string& name) {
    if (s.waitForRow(1, name, 200)) return true;
    for (const char* key : {"Down", "Up"}) {
      for (int i = 0; i < 8; ++i) {
        const std::string before = s.row(1);
        s.sendKeys({key});
        // ("." and ".." both read DIRECTORY: the line may stay as it was.)
        for (int waited = 0; waited < 300 && s.row(1) == before; waited += 10) usleep(10000);
        if (s.row(1).find(name) != std::string::npos) return true;
      }
    }
    return false;
  }
  // The job's keys; `delivered` waits until the printer has the job and returns its bytes.
  template <class Delivered>
  void printJobs(TmuxSession& s, bool stopWithEsc, std::vector<std::string>* jobs, Delivered delivered) {
    ASSERT_TRUE(goTo(s, "ALPHA.TXT")) << s.capture();
    s.sendKeys({"p"});
    ASSERT_TRUE(s.waitForText("Preview # of Printed Pages", 5000)) << s.capture();
    s.sendKeys({"p"});
    ASSERT_TRUE(s.waitForText("\u2551ALPHA.TXT    \u2551", 5000)) << s.capture();
    s.sendKeys({"Enter"});
    jobs->push_back(delivered());

    mark(s, 7);
    ASSERT_TRUE(goTo(s, "BETA.TXT")) << s.capture();
    mark(s, 8);
    s.sendKeys({"p"});
    ASSERT_TRUE(s.waitForText("Preview # of Printed Pages", 5000)) << s.capture();
    s.sendKeys({"p"});
    jobs->push_back(delivered());

    ASSERT_TRUE(goTo(s, "BIG.TXT")) << s.capture();
    s.sendKeys({"p"});
    ASSERT_TRUE(s.waitForText("Preview # of Printed Pages", 5000)) << s.capture();
    s.sendKeys({"p"});
    ASSERT_TRUE(s.waitForText("\u2551BIG.TXT      \u2551", 5000)) << s.capture();
    if (!stopWithEsc) {
      s.sendKeys({"Enter"});
    } else {
      // A slow print server: let go a moment at a time until the job is under way (an Esc while
      // the job is being opened ends it without a document), then held still while Esc is typed
      // and let go for a millisecond at a time, so that the job is far from the file's end when
      // the Esc has waited out its delay and is seen.
      cups.pause(true);
      s.sendKeys({"Enter"});
      const bool printing = s.waitForText("Printing. Press [Esc] to abort", 5000);
      for (int i = 0; i < 5000 && s.row(2).find(" PAGE # : 00001") != std::string::npos; ++i) {
        cups.pause(false);
        usleep(200);
        cups.pause(true);
      }
      s.sendKeys({"Escape"});
      usleep(100000);
      bool asked = false;
      for (int i = 0; i < 1000 && !asked; ++i) {
        cups.pause(false);
        usleep(1000);
        cups.pause(true);
        usleep(10000);
        asked = s.capture().find("[Esc] Abort ALL  [T]his file or  [C]ontinue") != std::string::npos;
      }
      cups.pause(false);
      ASSERT_TRUE(printing) << s.capture();
      ASSERT_TRUE(asked) << s.capture();
      s.sendKeys({"Escape"});
    }
    jobs->push_back(delivered());

    ASSERT_TRUE(goTo(s, "LONG.TXT")) << s.capture();
    s.sendKeys({"C-p"});
    ASSERT_TRUE(s.waitForText("\u2551LONG.TXT     \u2551", 5000)) << s.capture();
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText("Start at page:", 5000)) << s.capture();
    s.sendKeys({"2", "Enter"});
    ASSERT_TRUE(s.waitForText("Last page    :", 5000)) << s.capture();
    s.sendKeys({"3", "Enter"});
    jobs->push_back(delivered());
  }

  // Marks the file under the cursor bar, on `row`.
  static void mark(TmuxSession& s, int row) {
    const std::string unmarked = s.row(row);
    s.sendKeys({"Space"});
    for (int waited = 0; waited < 5000 && s.row(row) == unmarked; waited += 20) usleep(20000);
    EXPECT_NE(s.row(row), unmarked);
  }
  static bool quit(TmuxSession& s) { return quitQuillmark(s); }

  std::string work;
};

TEST_F(QuillmarkThroughCups, EachRouteGetsTheJobsOfTheFileRoute) {
  // The file route: each job is appended to the file; it has ended when the file stops growing
  // on a form feed.
  const std::string out = root + "/OUT.PRN";
  std::vector<std::string> reference;
  {
    TmuxSession s;
    ASSERT_TRUE(start(s, out)) << s.capture();
    size_t seen = 0;
    printJobs(s, false, &reference, [&]() {
      std::string all;
      for (int waited = 0, still = 0; waited < 20000 && still < 5; waited += 20) {
        usleep(20000);
        const std::string now = readFile(out);
        still = now.size() > seen && now == all && now.back() == '\f' ? still + 1 : 0;
        all = now;
      }
      std::string job = all.substr(seen);
      seen = all.size();
      return job;
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(quit(s)) << s.capture();
  }
  ASSERT_EQ(reference.size(), 4u);
  EXPECT_NE(reference[1].find("beta two"), std::string::npos);
  EXPECT_EQ(reference[3].find("line 55\r\n"), std::string::npos);  // page 1 is left out
  EXPECT_NE(reference[3].find("line 56\r\n"), std::string::npos);

  size_t rawq = 0, textq = 0;
  for (const CupsRoute& route : kRoutes) {
    SCOPED_TRACE(route.quilprn);
    TmuxSession s;
    ASSERT_TRUE(start(s, route.quilprn)) << s.capture();
    std::vector<std::string> jobs;
    printJobs(s, true, &jobs, [&]() {
      std::string job;
      EXPECT_TRUE(cups.nextJob(route.queue, &job, 20000)) << s.capture() << cups.log();
      ++(std::string(route.queue) == "rawq" ? rawq : textq);
      return maskNow(job);
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(quit(s)) << s.capture();
    EXPECT_EQ(s.exitStatus(), 0);
    ASSERT_EQ(jobs.size(), 4u);
    for (size_t i : {0, 1, 3}) EXPECT_EQ(jobs[i], expectedAt(route, reference[i])) << "job " << i;
    // Esc: the long file up to where it was stopped, then the form feed of an aborted job.
    const std::string whole = expectedAt(route, reference[2]);
    const std::string& stopped = jobs[2];
    ASSERT_FALSE(stopped.empty());
    EXPECT_EQ(stopped.back(), '\f');
    EXPECT_LT(stopped.size(), whole.size());
    EXPECT_EQ(whole.compare(0, stopped.size() - 1, stopped, 0, stopped.size() - 1), 0)
        << "the stopped job is not the start of the whole one";
    // Each job is named after its file; the marked job after its first file and how many more.
    const std::vector<std::string> titles = cups.jobTitles(route.queue);
    ASSERT_GE(titles.size(), 4u);
    const std::vector<std::string> last(titles.end() - 4, titles.end());
    EXPECT_EQ(last[0], "ALPHA.TXT");
    EXPECT_NE(last[1].find(" and 1 more"), std::string::npos) << last[1];
    EXPECT_EQ(last[2], "BIG.TXT");
  }
  expectNoMoreJobs(rawq, textq);
}
// quillmark asks "Print Error!  Continue?" with the print server's reason on the row below: for a
// queue that does not exist, at the job's first byte, and for a daemon killed in the middle of
// the job. Declined, the job ends without the not-ready box and prints nothing.
// A print server that stops taking the document (held still mid-job) does not hold the program:
// Esc opens the abort question within moments, Esc ends the job, and no Esc reaches the Quit
// menu.
TEST_F(QuillmarkThroughCups, AStalledPrintServerLeavesEscWorking) {
  // The raw bytes, and the pages laid out as a PDF.
  for (const char* route : {"cups-raw:rawq", "cups:rawq"}) {
  SCOPED_TRACE(route);
  TmuxSession s;
  ASSERT_TRUE(start(s, route)) << s.capture();
  ASSERT_TRUE(goTo(s, "BIG.TXT")) << s.capture();
  s.sendKeys({"p"});
  ASSERT_TRUE(s.waitForText("Preview # of Printed Pages", 5000)) << s.capture();
  s.sendKeys({"p"});
  ASSERT_TRUE(s.waitForText("\u2551BIG.TXT      \u2551", 5000)) << s.capture();
  cups.pause(true);
  s.sendKeys({"Enter"});
  // Let the daemon go a moment at a time until the document is under way, then hold it.
  auto page = [&s]() {
    const std::string row = s.row(2);
    const size_t at = row.find(" PAGE # : ");
    return at == std::string::npos ? -1 : std::atoi(row.substr(at + 10, 5).c_str());
  };
  for (int i = 0; i < 5000 && page() < 3; ++i) {
    cups.pause(false);
    usleep(200);
    cups.pause(true);
  }
  ASSERT_GE(page(), 3) << s.capture();
  usleep(500000);  // the connection fills up
  s.sendKeys({"Escape"});
  const bool asked = s.waitForText("[Esc] Abort ALL  [T]his file or  [C]ontinue", 3000);
  s.sendKeys({"Escape"});
  const bool ended = s.waitForRow(3, "Redirect>file", 5000);
  cups.pause(false);
  ASSERT_TRUE(asked) << s.capture();
  ASSERT_TRUE(ended) << s.capture();
  usleep(300000);
  EXPECT_EQ(s.capture().find("Quit Quillmark?"), std::string::npos) << s.capture();
  EXPECT_EQ(s.capture().find("PRINTER NOT READY"), std::string::npos) << s.capture();
  ASSERT_TRUE(quit(s)) << s.capture();
  }
}

// A print server that stops answering while the job is being opened (its queue looked up): Esc
// opens the abort question all the same, and T or Esc end the job as an abort does, with no
// "Print Error!" question, no not-ready box and no key left for the Quit menu.
TEST_F(QuillmarkThroughCups, APrintServerThatDoesNotAnswerTheJobsOpeningLeavesEscWorking) {
  struct Case {
    const char* file;
    const char* answer;  // to the abort question
    const char* route;
  } cases[] = {{"BIG.TXT", "Escape", "cups-raw:rawq"}, {"ALPHA.TXT", "t", "cups-raw:rawq"},
               {"BIG.TXT", "Escape", "cups:rawq"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.route);
    TmuxSession s;
    ASSERT_TRUE(start(s, c.route)) << s.capture();
    ASSERT_TRUE(goTo(s, c.file)) << s.capture();
    s.sendKeys({"p"});
    ASSERT_TRUE(s.waitForText("Preview # of Printed Pages", 5000)) << s.capture();
    s.sendKeys({"p"});
    ASSERT_TRUE(s.waitForText("\u2551" + std::string(c.file), 5000)) << s.capture();
    cups.pause(true);
    s.sendKeys({"Enter"});
    const bool printing = s.waitForText("Printing. Press [Esc] to abort", 5000);
    usleep(300000);  // the queue's look-up waits on the server
    s.sendKeys({"Escape"});
    const bool asked = s.waitForText("[Esc] Abort ALL  [T]his file or  [C]ontinue", 3000);
    s.sendKeys({c.answer});
    const bool ended = s.waitForRow(3, "Redirect>file", 3000);
    cups.pause(false);
    ASSERT_TRUE(printing) << s.capture();
    ASSERT_TRUE(asked) << s.capture();
    ASSERT_TRUE(ended) << s.capture();
    usleep(300000);
    const std::string screen = s.capture();
    EXPECT_EQ(screen.find("Print Error!"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Quit Quillmark?"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("PRINTER NOT READY"), std::string::npos) << screen;
    ASSERT_TRUE(quit(s)) << s.capture();
  }
  expectNoMoreJobs(0, 0);
}

TEST_F(QuillmarkThroughCups, ThePrintErrorQuestionSaysWhy) {
  struct Case {
    const char* quilprn;
    bool killMidJob;
    std::string reason;
  } cases[] = {
      {"cups:nosuch", false, "QUILPRN=cups:nosuch: no such queue on the print server"},
      {"cups-raw:textq", true, "QUILPRN=cups-raw:textq: the connection to the print server at " + cups.socketPath() + " broke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quilprn);
    TmuxSession s;
    ASSERT_TRUE(start(s, c.quilprn)) << s.capture();
    ASSERT_TRUE(goTo(s, "BIG.TXT")) << s.capture();
    s.sendKeys({"p"});
    ASSERT_TRUE(s.waitForText("Preview # of Printed Pages", 5000)) << s.capture();
    s.sendKeys({"p"});
    ASSERT_TRUE(s.waitForText("\u2551BIG.TXT      \u2551", 5000)) << s.capture();
    if (c.killMidJob) cups.pause(true);
    s.sendKeys({"Enter"});
    if (c.killMidJob) {
      // Let the daemon go a moment at a time until the page counter shows the job under way, far
      // from the end of the file.
      auto page = [&s]() {
        const std::string row = s.row(2);
        const size_t at = row.find(" PAGE # : ");
        return at == std::string::npos ? -1 : std::atoi(row.substr(at + 10, 5).c_str());
      };
      // On a loaded machine a slice of 0.2 ms may let the daemon do nothing, so a slice that
      // brings no new page is doubled (up to 20 ms: the file is 1,000 pages long), and the walk
      // ends after 60 s.
      useconds_t slice = 200;
      int last = page();
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (last < 3 && std::chrono::steady_clock::now() < until) {
        cups.pause(false);
        usleep(slice);
        cups.pause(true);
        const int now = page();
        if (now == last && slice < 20000) slice *= 2;
        last = now;
      }
      ASSERT_GE(page(), 3) << s.capture();
      cups.kill();

    }
    ASSERT_TRUE(s.waitForRow(3, "Print Error!  Continue?  (y/n)", 10000)) << s.capture();
    // The reason on the free row, and on one more when it is longer (the frame's blank and
    // "║" are three bytes and one): the two rows read as the reason, broken at a blank.
    auto inner = [&s](int row) {
      std::string text = s.row(row).substr(4);
      const size_t end = text.find_last_not_of(" \u2551");
      return end == std::string::npos ? std::string() : text.substr(0, end + 1);
    };
    const std::string shown = c.reason.size() <= 76 ? inner(4) : inner(4) + " " + inner(5);
    // The reason whole: what once was cut at the frame ("(Broken pipe)") is there too.
    EXPECT_EQ(shown.compare(0, c.reason.size(), c.reason), 0) << s.capture();
    if (c.killMidJob) {
      EXPECT_EQ(shown.back(), ')') << s.capture();
    }
    s.sendKeys({"n"});
    ASSERT_TRUE(s.waitForRow(3, "Redirect>file", 5000)) << s.capture();
    EXPECT_EQ(s.capture().find("PRINTER NOT READY"), std::string::npos);
    ASSERT_TRUE(quit(s)) << s.capture();
  }
  expectNoMoreJobs(0, 0);
}

// The tests' print server ends with the test that started it, even when that test is killed while
// the daemon is held still, and it holds none of the test's open files (a lock the test runs
// under, say).
TEST(PrivatePrintServer, EndsWithItsTestAndHoldsNoneOfItsFiles) {
  if (!CupsServer::missing().empty()) GTEST_SKIP() << CupsServer::missing();
  const std::string dir = makeTempDir("cups-owner");
  const std::string marker = dir + "/held";
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t test = fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    const int held = open(marker.c_str(), O_WRONLY | O_CREAT, 0644);  // inherited, as flock's is
    (void)held;
    CupsServer cups;
    pid_t daemon = cups.start() ? cups.pid() : -1;
    cups.pause(true);
    if (write(report[1], &daemon, sizeof daemon) != sizeof daemon) _exit(1);
    for (;;) pause();
  }
  close(report[1]);
  pid_t daemon = -1;
  ASSERT_EQ(read(report[0], &daemon, sizeof daemon), static_cast<ssize_t>(sizeof daemon));
  close(report[0]);
  ASSERT_GT(daemon, 0);
  // The daemon does not hold the test's file.
  bool holds = false;
  const std::string fds = "/proc/" + std::to_string(daemon) + "/fd";
  for (int fd = 0; fd < 256; ++fd) {
    char link[512];
    const ssize_t n = readlink((fds + "/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    if (n > 0 && std::string(link, static_cast<size_t>(n)) == marker) holds = true;
  }
  EXPECT_FALSE(holds) << "the daemon holds the test's open file";
  kill(test, SIGKILL);
  waitpid(test, nullptr, 0);
  // Gone (or a zombie nobody has reaped yet) within moments.
  bool gone = false;
  for (int waited = 0; waited < 5000 && !gone; waited += 20) {
    const std::string stat = readFile("/proc/" + std::to_string(daemon) + "/stat");
    const size_t close = stat.rfind(')');
    gone = stat.empty() || (close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z');
    if (!gone) usleep(20000);
  }
  EXPECT_TRUE(gone) << "the daemon outlived its test";
  if (!gone) kill(daemon, SIGKILL);
  removeTree(dir);
}

// The terminal of the end-to-end tests (a tmux server that outlives its session for a moment, or
// longer when a test is killed) holds none of the test's open files either.
TEST(TerminalServer, HoldsNoneOfTheTestsFiles) {
  const std::string dir = makeTempDir("tmux-owner");
  const std::string marker = dir + "/held";
  const int held = open(marker.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(held, 0);
  TmuxSession s;
  TmuxOptions o;
  o.command = "cat";
  ASSERT_TRUE(s.start(o));
  pid_t p = 0;
  for (int waited = 0; waited < 3000 && p <= 0; waited += 20) {
    p = s.commandPid();
    if (p <= 0) usleep(20000);
  }
  ASSERT_GT(p, 0);
  // The command and every process above it up to the tmux server.
  bool holds = false;
  for (int up = 0; up < 6 && p > 1; ++up) {
    const std::string fds = "/proc/" + std::to_string(p) + "/fd";
    for (int fd = 0; fd < 256; ++fd) {
      char link[512];
      const ssize_t n = readlink((fds + "/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
      if (n > 0 && std::string(link, static_cast<size_t>(n)) == marker) holds = true;
    }
    const std::string stat = readFile("/proc/" + std::to_string(p) + "/stat");
    const size_t close = stat.rfind(')');
    int parent = 0;
    char state = 0;
    if (close == std::string::npos || std::sscanf(stat.c_str() + close + 2, "%c %d", &state, &parent) != 2) break;
    p = parent;
  }
  EXPECT_FALSE(holds) << "the terminal server holds the test's open file";
  ::close(held);
  removeTree(dir);
}

}  // namespace
