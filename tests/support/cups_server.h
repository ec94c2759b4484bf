// A private print server for the tests: a CUPS daemon of its own (its own configuration, spool,
// state and logs in a fresh directory /tmp/qm-cups-XXXXXX), listening on a Unix socket in that
// directory and on a loopback TCP port, browsing off, nothing of the machine's print system used
// or changed. Its queues are AppSocket queues (socket://127.0.0.1:PORT), each with a listener in
// this process that keeps every job it receives:
//   rawq   the default destination; no driver, so a job of any format reaches the printer as sent
//   textq  the same, on a listener of its own
//
//   CupsServer cups;
//   if (!CupsServer::missing().empty()) GTEST_SKIP() << CupsServer::missing();
//   ASSERT_TRUE(cups.start()) << cups.failure();
//   ... run qmcl with QUILPRN=cups-raw:textq (the environment is set for this process) ...
//   std::string job;
//   ASSERT_TRUE(cups.nextJob("textq", &job, 10000));
//
// start() points this process's environment at the daemon (CUPS_SERVER, CUPS_SERVERROOT,
// CUPS_STATEDIR, HOME; PRINTER and LPDEST unset), so every program started afterwards prints
// there and the host's lpoptions never choose the default destination. The daemon is a child of
// this process and ends with it, even when the test is killed.
#pragma once
#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CupsServer {
 public:
  CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;
  ~CupsServer();

  // "" when a private print server can run here; otherwise one line saying what is missing and
  // how to install it, for the test to skip with.
  static std::string missing();

  // Makes the directory, starts the listeners and the daemon, adds the queues. False on a
  // failure, with failure() saying why.
  bool start();
  const std::string& failure() const { return failure_; }

  // The daemon ends: asked to (SIGTERM), or killed at once (SIGKILL). Waits until it is gone.
  void stop();
  void kill();
  // Holds the daemon still (SIGSTOP) or lets it go on (SIGCONT).
  void pause(bool on);

  const std::string& dir() const { return dir_; }
  std::string socketPath() const { return dir_ + "/cups.sock"; }
  int port() const { return port_; }
  pid_t pid() const { return daemon_; }  // the loopback TCP port the daemon listens on too
  // The environment entries that start() set, "NAME=value", for a program started elsewhere.
  std::vector<std::string> env() const;

  // Runs a command line of the client tools (cupsdisable textq, lpadmin -x rawq) against this
  // daemon; true when it exited with status 0.
  bool admin(const std::string& command);

  // The next job the printer of `queue` received that was not taken yet: its bytes once the
  // backend has closed the connection. False after timeoutMs.
  bool nextJob(const std::string& queue, std::string* bytes, int timeoutMs);
  // Jobs received by the printer of `queue` so far, taken or not.
  size_t jobsReceived(const std::string& queue);

  // The queues of an office printer that renders documents: cups-filters' Generic PDF printer on a
  // file: device in the daemon's directory, "pdfletter" (Letter) and "pdfa4" (A4). missingPdf()
  // is "" when they can be added here, else what to install.
  static std::string missingPdf();
  bool addPdfQueues();
  // The sheets the printer of a PDF queue made of the next job that ends (a PDF), once the queue
  // has no job left. False after timeoutMs.
  bool nextPdf(const std::string& queue, std::string* pdf, int timeoutMs);
  // The names of the queue's jobs, ended or not, oldest first.
  std::vector<std::string> jobTitles(const std::string& queue);
  // An attribute of the queue's newest job as text ("" when it has none): "copies", "job-name",
  // "job-priority", "document-format"...
  std::string lastJobAttribute(const std::string& queue, const std::string& name);
  // The name and the document format of the queue's last completed job.
  bool lastJob(const std::string& queue, std::string* title, std::string* format);

  // The daemon's error log, for a failure message.
  std::string log() const;

 private:
  struct Listener;
  bool fail(const std::string& why);
  bool writeConfig();
  bool startDaemon();
  void stopListeners();
  void removeDir();

  std::string dir_;
  std::string failure_;
  pid_t daemon_ = -1;
  int port_ = 0;
  std::map<std::string, std::unique_ptr<Listener>> listeners_;
  std::map<std::string, size_t> taken_;
  std::vector<std::string> env_;
  std::vector<std::pair<std::string, std::unique_ptr<std::string>>> savedEnv_;  // put back at the end
};
