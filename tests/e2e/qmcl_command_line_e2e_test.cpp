// qmcl's command line as a user of lp meets it, through a private CUPS daemon: several files, a
// glob, standard input, "--", options before and after the files, a file that cannot be read
// among readable ones, files named like options. Each case checks the jobs the daemon took (their
// titles, copies and options), what reached the printer, standard error and the exit status; where
// lp takes the same words, lp is run with them too and its job must carry the same title and copies.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/cups_server.h"
#include "support/test_files.h"

namespace {

struct Ran {
  int status = -1;
  std::string out, err;
};

// A shell command line in `dir`, standard input from /dev/null unless the line says otherwise.
Ran sh(const std::string& dir, const std::string& line) {
  const std::string out = dir + "/../.out", err = dir + "/../.err";
  const std::string command = "cd '" + dir + "' && { " + line + " ; } < /dev/null > '" + out + "' 2> '" + err + "'";
  Ran r;
  const int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = readFile(out);
  r.err = readFile(err);
  return r;
}

struct JobSeen {
  int id = 0;
  std::string title;
  int copies = 1;
  std::string priority;  // job-priority, as -o job-priority=N sets it
};

// The jobs the daemon knows, completed or not, above `afterId`, oldest first.
std::vector<JobSeen> jobsAfter(int afterId) {
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  std::vector<JobSeen> seen;
  for (int i = 0; i < n; ++i) {
    if (jobs[i].id <= afterId) continue;
    JobSeen j;
    j.id = jobs[i].id;
    j.title = jobs[i].title ? jobs[i].title : "";
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(j.id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    if (ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/")) {
      if (ipp_attribute_t* a = ippFindAttribute(response, "copies", IPP_TAG_INTEGER)) j.copies = ippGetInteger(a, 0);
      if (ipp_attribute_t* a = ippFindAttribute(response, "job-priority", IPP_TAG_INTEGER))
        j.priority = std::to_string(ippGetInteger(a, 0));
      ippDelete(response);
    }
    seen.push_back(j);
  }
  cupsFreeJobs(n, jobs);
  std::sort(seen.begin(), seen.end(), [](const JobSeen& a, const JobSeen& b) { return a.id < b.id; });
  return seen;
}

int lastJobId() {
  const std::vector<JobSeen> all = jobsAfter(0);
  return all.empty() ? 0 : all.back().id;
}

class QmclCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = CupsServer::missing();
    if (!why.empty()) GTEST_SKIP() << why;
    root = makeTempDir("qmcl-cli");
    data = makeTempDir("qmcl-cli-data");
    ASSERT_FALSE(root.empty());
    work = root + "/work";
    ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
    ASSERT_TRUE(cups.start()) << cups.failure();
  }
  void TearDown() override { std::system(("rm -rf '" + root + "' '" + data + "'").c_str()); }

  // What the printer of rawq received in the jobs of one run, in order.
  std::string received(size_t jobs) {
    std::string all;
    for (size_t i = 0; i < jobs; ++i) {
      std::string job;
      EXPECT_TRUE(cups.nextJob("rawq", &job, 20000)) << cups.log();
      all += job;
    }
    return all;
  }

  CupsServer cups;
  std::string root, data, work;
};

TEST_F(QmclCommandLine, FilesOptionsAndMessagesAsLpUsersExpect) {
  writeFile(work + "/a.txt", "alpha text\r\n");
  writeFile(work + "/b.txt", "beta text\r\n");
  writeFile(work + "/-n", "dash n text\r\n");
  writeFile(work + "/--help", "dash help text\r\n");
  ASSERT_EQ(::mkdir((work + "/sub").c_str(), 0755), 0);
  const std::string qmcl = std::string("env QUILDATA='") + data + "' QUILDRIVES=C=/ QUILPRN=cups-raw:rawq '" +
                           QM_BINARY_DIR "/qmcl'";

  struct Job {
    const char* title;
    const char* text;
    int copies;
    const char* priority;  // "" : as the queue's default
  };
  struct Case {
    const char* words;  // after the command's name, as typed in a shell
    int status;
    const char* err;    // standard error exactly; nullptr: starts with "qmcl: ", ends in the Try line
    std::vector<Job> jobs;
    bool lpTakesTheSame;  // lp -d rawq with the same words takes the same files and options
  } cases[] = {
      {"a.txt b.txt", 0, "", {{"a.txt", "alpha text", 1, ""}, {"b.txt", "beta text", 1, ""}}, true},
      {"*.txt", 0, "", {{"a.txt", "alpha text", 1, ""}, {"b.txt", "beta text", 1, ""}}, true},
      {"- < b.txt", 0, "", {{"(stdin)", "beta text", 1, ""}}, true},
      {"-- a.txt", 0, "", {{"a.txt", "alpha text", 1, ""}}, true},
      {"-n 2 a.txt -t Report", 0, "", {{"Report", "alpha text", 2, ""}}, true},
      {"-#3 -o job-priority=60 b.txt", 0, "", {{"b.txt", "beta text", 3, "60"}}, false},
      {"-d rawq -r a.txt", 0, "", {{"a.txt", "alpha text", 1, ""}}, false},
      // lp refuses the whole job when one file cannot be read; qmcl prints the others.
      {"a.txt nope.txt b.txt", 1, "qmcl: nope.txt: No such file or directory\n",
       {{"a.txt", "alpha text", 1, ""}, {"b.txt", "beta text", 1, ""}}, false},
      {"sub a.txt", 1, "qmcl: sub: Is a directory\n", {{"a.txt", "alpha text", 1, ""}}, false},
      {"-n", 2, "qmcl: option '-n' needs a value\nTry 'qmcl --help' for more information.\n", {}, false},
      {"-- -n --help", 0, "", {{"-n", "dash n text", 1, ""}, {"--help", "dash help text", 1, ""}}, false},
      {"--help", 0, "", {}, false},
      {"-x a.txt", 2, "qmcl: unknown option '-x'\nTry 'qmcl --help' for more information.\n", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    const int before = lastJobId();
    const Ran r = sh(work, qmcl + " " + c.words);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
    if (std::string(c.words) == "--help") {
      EXPECT_EQ(r.out.rfind("Usage: qmcl", 0), 0u) << r.out;
    }
    const std::string printed = received(c.jobs.size());
    std::vector<JobSeen> seen = jobsAfter(before);
    ASSERT_EQ(seen.size(), c.jobs.size());
    size_t at = 0;
    for (size_t i = 0; i < c.jobs.size(); ++i) {
      EXPECT_EQ(seen[i].title, c.jobs[i].title) << "job " << i;
      EXPECT_EQ(seen[i].copies, c.jobs[i].copies) << "job " << i;
      if (*c.jobs[i].priority) {
        EXPECT_EQ(seen[i].priority, c.jobs[i].priority) << "job " << i;
      }
      at = printed.find(c.jobs[i].text, at);
      EXPECT_NE(at, std::string::npos) << "job " << i << " in order";
    }

    if (!c.lpTakesTheSame) continue;
    // lp with the same words makes one job of all the files: it takes the same words as files and
    // options, titles its job with the first file's name (or -t) and asks for the same copies.
    const int lpBefore = lastJobId();
    const Ran lp = sh(work, "lp -d rawq -o raw " + std::string(c.words));
    EXPECT_EQ(lp.status, 0) << lp.err;
    const std::vector<JobSeen> lpJobs = jobsAfter(lpBefore);
    ASSERT_EQ(lpJobs.size(), 1u);
    EXPECT_EQ(lpJobs[0].title, c.jobs[0].title) << "lp";
    EXPECT_EQ(lpJobs[0].copies, c.jobs[0].copies) << "lp";
    if (c.jobs.size() == 1) {
      // One file: lp's printer gets the same text.
      std::string job;
      EXPECT_TRUE(cups.nextJob("rawq", &job, 20000)) << cups.log();
      EXPECT_NE(job.find(c.jobs[0].text), std::string::npos) << "lp: " << job;
    } else {
      // (The private server's stand-in backend does not finish a job of several documents.)
      cupsCancelJob2(CUPS_HTTP_DEFAULT, "rawq", lpJobs[0].id, 1);
      usleep(500000);
    }
    for (std::string rest; cups.nextJob("rawq", &rest, 0);) {
    }
  }
}

// The destination of the cups routes without a queue: LPDEST, then PRINTER, then the default; one
// that does not exist is named in the reason.
TEST_F(QmclCommandLine, LpdestAndPrinterChooseTheDestinationAndAMissingOneIsNamed) {
  writeFile(work + "/a.txt", "alpha text\r\n");
  const std::string qmcl = std::string("QUILDATA='") + data + "' QUILDRIVES=C=/ QUILPRN=cups-raw '" +
                           QM_BINARY_DIR "/qmcl' a.txt";
  struct Case {
    const char* env;
    int status;
    const char* err;
    const char* queue;  // the queue whose printer gets the job
  } cases[] = {
      {"PRINTER=nosuch", 2, "qmcl: printer not ready: QUILPRN=cups-raw: PRINTER=nosuch names no queue on the print server\n", nullptr},
      {"LPDEST=nosuch PRINTER=textq", 2, "qmcl: printer not ready: QUILPRN=cups-raw: LPDEST=nosuch names no queue on the print server\n", nullptr},
      {"PRINTER=textq", 0, "", "textq"},
      {"LPDEST=textq PRINTER=nosuch", 0, "", "textq"},
      {"", 0, "", "rawq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    const Ran r = sh(work, std::string("env ") + c.env + " " + qmcl);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    if (c.queue) {
      std::string job;
      EXPECT_TRUE(cups.nextJob(c.queue, &job, 20000)) << cups.log();
      EXPECT_NE(job.find("alpha text"), std::string::npos);
    }
  }
  EXPECT_EQ(cups.jobsReceived("rawq"), 1u);
  EXPECT_EQ(cups.jobsReceived("textq"), 2u);
}

}  // namespace
