/*
 * Runs a private cupsd out of a temporary directory and hands the test what its queues print.
 * start() opens the TCP listeners, writes the configuration, points this process's environment at
 * the daemon, forks it and adds the queues with lpadmin. A job for rawq or textq passes from the
 * daemon through the socket backend to a Listener thread, which stores it under a lock until
 * nextJob() takes it. The PDF queues write to files that nextPdf() polls. The destructor ends the
 * daemon before it joins the listeners, deletes the directory and restores the environment.
 */
#include "support/cups_server.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kCupsExec = "/usr/lib/cups/daemon/cups-exec";
constexpr const char* kInstall = "apt-get install --no-install-recommends cups-daemon cups-client";
constexpr const char* kPdfPpd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";
constexpr const char* kFilters = "/usr/lib/cups/filter";
// The stand-in AppSocket backend, built with the tests.
constexpr const char* kBackend = QM_TEST_CUPS_BACKEND;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The two extra directories are the ones admin() adds to PATH, so a tool found here is found there
// too. With PATH unset the list is ":/usr/sbin:/sbin", whose empty first part is skipped.
bool onPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string dirs = std::string(path ? path : "") + ":/usr/sbin:/sbin";
  std::istringstream in(dirs);
  std::string d;
  while (std::getline(in, d, ':'))
    if (!d.empty() && access((d + "/" + tool).c_str(), X_OK) == 0) return true;
  return false;
}

// A file that cannot be opened reads as an empty string, so callers treat a missing file like an
// empty one.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Makes one shell word of any text: a quote inside closes the quoted part, adds an escaped quote
// and opens a new part, so it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  return out + "'";
}

// A free loopback TCP port (the kernel's choice; freed again for the daemon to take).
int freePort() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero here, which asks the kernel to pick one; getsockname() then reads the
  // choice back. A failure returns 0, which start() checks.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (s >= 0) close(s);
  return port;
}

}  // namespace

// The printer at the end of a queue: accepts connections on 127.0.0.1, one job a connection.
struct CupsServer::Listener {
  int fd = -1;
  // One byte written to wake[1] ends run(). It is never read out, so wake[0] stays readable and
  // whichever poll comes next sees it.
  int wake[2] = {-1, -1};
  int port = 0;
  std::thread thread;
  // Guards jobs, which the listener thread fills while the test's thread reads it.
  std::mutex lock;
  // Jobs are only appended, never removed, so the positions counted in taken_ stay valid.
  std::vector<std::string> jobs;

  bool open() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || pipe2(wake, O_CLOEXEC) != 0)
      return false;
    port = ntohs(a.sin_port);
    // The thread starts last, when the socket, pipe and port are all set; a failed open()
    // therefore leaves no thread to join.
    thread = std::thread([this] { run(); });
    return true;
  }
  void run() {
    for (;;) {
      pollfd p[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (poll(p, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // The wake pipe is looked at before the accept, so a stop wins over a waiting connection.
      if (p[1].revents) return;
      const int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string job;
      char buf[1 << 16];
      for (;;) {
        // Waiting on the pipe here as well keeps a client that holds its connection open from
        // blocking close_(). A job cut short this way is dropped, not stored.
        pollfd q[2] = {{c, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (poll(q, 2, -1) < 0 && errno == EINTR) continue;
        if (q[1].revents) {
          close(c);
          return;
        }
        const ssize_t n = read(c, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // End of stream and a read error both end the job, and the bytes read so far are kept. A
        // connection that sends nothing counts as an empty job.
        if (n <= 0) break;
        job.append(buf, static_cast<size_t>(n));
      }
      close(c);
      // The lock is held just for the append, so nextJob() is not held up while a long job comes
      // in.
      std::lock_guard<std::mutex> g(lock);
      jobs.push_back(std::move(job));
    }
  }
  // The thread is joined before the descriptors are closed, or run() could poll a number already
  // reused for something else. A second call finds no thread and only -1 values, and does nothing.
  void close_() {
    if (thread.joinable()) {
      const char b = 1;
      if (write(wake[1], &b, 1) != 1) {}
      thread.join();
    }
    for (int f : {fd, wake[0], wake[1]})
      if (f >= 0) close(f);
    fd = wake[0] = wake[1] = -1;
  }
};

CupsServer::CupsServer() = default;

CupsServer::~CupsServer() {
  stop();
  stopListeners();
  removeDir();
  // A null value marks a variable that was not set before start(); it is removed again, not left
  // empty.
  for (const auto& [name, value] : savedEnv_) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
  cupsSetServer(nullptr);
}

std::string CupsServer::missing() {
  for (const char* tool : {kCupsd, kCupsExec})
    if (access(tool, X_OK) != 0) return std::string("no private print server: ") + tool + " missing (" + kInstall + ")";
  for (const char* tool : {"lpadmin", "lpstat", "cupsenable", "cupsdisable", "cupsaccept", "cupsreject"})
    if (!onPath(tool)) return std::string("no private print server: ") + tool + " missing (" + kInstall + ")";
  if (access(kBackend, X_OK) != 0) return std::string("no private print server: ") + kBackend + " not built";
  return "";
}

// Returns false so that callers can write "return fail(...)". At most the last 3000 characters of
// the log are added: a log of 5000 is shown from position 2000 on, a shorter one whole.
bool CupsServer::fail(const std::string& why) {
  failure_ = why;
  const std::string l = log();
  if (!l.empty()) failure_ += "\n--- cupsd log (last lines):\n" + l.substr(l.size() > 3000 ? l.size() - 3000 : 0);
  return false;
}

std::vector<std::string> CupsServer::env() const { return env_; }

bool CupsServer::start() {
  const std::string why = missing();
  if (!why.empty()) return fail(why);
  char tmpl[] = "/tmp/qm-cups-XXXXXX";
  if (!mkdtemp(tmpl)) return fail(std::string("mkdtemp: ") + std::strerror(errno));
  dir_ = tmpl;
  // The filters and backends run as the lp user: the directory must be open to it.
  chmod(dir_.c_str(), 0755);
  // The extra 1 is for the closing zero; a longer path would be cut by the strncpy in
  // startDaemon().
  if ((socketPath().size() + 1) > sizeof(sockaddr_un{}.sun_path)) return fail("socket path too long: " + socketPath());
  namespace fs = std::filesystem;
  std::error_code ec;
  // tmp is not in this list: writeConfig() makes it with a special mode, and its mkdir fails if
  // the directory already exists.
  for (const char* sub : {"etc/ppd", "spool", "cache", "state", "log", "lib/backend", "lib/filter", "lib/daemon", "home"})
    fs::create_directories(dir_ + "/" + sub, ec);
  for (const char* name : {"rawq", "textq"}) {
    auto l = std::make_unique<Listener>();
    if (!l->open()) return fail(std::string("listener: ") + std::strerror(errno));
    listeners_[name] = std::move(l);
  }
  port_ = freePort();
  if (port_ == 0) return fail("no free loopback port");
  if (!writeConfig()) return fail("cannot write the configuration in " + dir_);

  env_ = {"CUPS_SERVER=" + socketPath(), "CUPS_SERVERROOT=" + dir_ + "/etc", "CUPS_STATEDIR=" + dir_ + "/state",
          "HOME=" + dir_ + "/home"};
  // Must run before each change, as it records the value the destructor puts back.
  auto save = [this](const std::string& name) {
    const char* old = std::getenv(name.c_str());
    savedEnv_.emplace_back(name, old ? std::make_unique<std::string>(old) : nullptr);
  };
  for (const std::string& e : env_) {
    const size_t eq = e.find('=');
    save(e.substr(0, eq));
    setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
  }
  // Left set, PRINTER or LPDEST would override the default queue chosen below, and the others
  // would change how the client library connects.
  for (const char* name : {"PRINTER", "LPDEST", "CUPS_USER", "CUPS_ENCRYPTION", "CUPS_GSSSERVICENAME"}) {
    save(name);
    unsetenv(name);
  }
  // This process's own print-server connection follows the new environment.
  cupsSetServer(nullptr);

  if (!startDaemon()) return false;
  // The -E has to follow -p: there it enables the queue and lets it accept jobs, while ahead of it
  // lpadmin takes it as a request for encryption.
  const std::string add = "lpadmin -p rawq -E -v socket://127.0.0.1:" + std::to_string(listeners_["rawq"]->port) +
                          " && lpadmin -p textq -E -v socket://127.0.0.1:" +
                          std::to_string(listeners_["textq"]->port) + " && lpadmin -d rawq";
  if (!admin(add)) return fail("lpadmin could not add the queues");
  return true;
}

bool CupsServer::writeConfig() {
  const std::string& w = dir_;
  namespace fs = std::filesystem;
  std::error_code ec;
  // ServerBin points into the private directory, so the daemon looks for its helper program there.
  fs::create_symlink(kCupsExec, w + "/lib/daemon/cups-exec", ec);
  if (ec) return false;
  // The filters of the system (read when the daemon starts), beside the stand-in backend.
  for (const auto& e : fs::directory_iterator(kFilters, ec)) {
    // Its own error code lets one filter that cannot be linked be skipped without disturbing the
    // loop's. An unreadable filter directory is passed over too; missingPdf() checks for the
    // filter the PDF queues need.
    std::error_code linkError;
    fs::create_symlink(e.path(), w + "/lib/filter/" + e.path().filename().string(), linkError);
  }
  ec.clear();
  // The file name must be "socket", since the daemon picks a backend by the scheme of the device
  // address. A copy can be given its mode without touching the built program.
  fs::copy_file(kBackend, w + "/lib/backend/socket", ec);
  if (ec || chmod((w + "/lib/backend/socket").c_str(), 0755) != 0) return false;
  // Only a daemon started by root can switch to the lp user, so User and Group are written just
  // for that case.
  const bool root = geteuid() == 0;
  std::string users;
  if (root) {
    users = "User lp\nGroup lp\nSystemGroup root\n";
  } else {
    const group* g = getgrgid(getegid());
    users = std::string("SystemGroup ") + (g ? g->gr_name : "root") + "\n";
  }
  {
    std::ofstream f(w + "/etc/cups-files.conf");
    f << "ServerRoot " << w << "/etc\nRequestRoot " << w << "/spool\nTempDir " << w << "/tmp\nCacheDir " << w
      << "/cache\nStateDir " << w << "/state\nServerBin " << w << "/lib\nDataDir /usr/share/cups\n"
      << "AccessLog " << w << "/log/access_log\nErrorLog " << w << "/log/error_log\nPageLog " << w
      << "/log/page_log\n"
      // Without a Printcap of its own the daemon writes the machine's /run/cups/printcap.
      << "Printcap " << w << "/printcap\n"
      << users << "Sandboxing Relaxed\nFileDevice Yes\n";
    if (!f) return false;
  }
  {
    std::ofstream f(w + "/etc/cupsd.conf");
    // MaxLogSize 0 turns off rotation, so log() finds everything in one file. IdleExitTimeout 0
    // keeps an idle daemon running, and abort-job ends a failed job instead of stopping its queue
    // or trying again.
    f << "LogLevel debug\nMaxLogSize 0\nListen " << socketPath() << "\nListen 127.0.0.1:" << port_
      << "\nBrowsing No\nBrowseLocalProtocols none\nWebInterface No\nDefaultAuthType None\n"
      << "IdleExitTimeout 0\nErrorPolicy abort-job\nJobRetryLimit 0\nPreserveJobFiles No\n"
      << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
      << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    if (!f) return false;
  }
  // The filters write their temporary files here: 1770 root:lp, or they fail.
  if (mkdir((w + "/tmp").c_str(), 01770) != 0) return false;
  // The mkdir mode is reduced by the umask (022 would leave 1750), so the mode is set again in
  // full.
  chmod((w + "/tmp").c_str(), 01770);
  if (root) {
    const group* lp = getgrnam("lp");
    if (lp && chown((w + "/tmp").c_str(), 0, lp->gr_gid) != 0) return false;
  }
  return true;
}

bool CupsServer::startDaemon() {
  const std::string out = dir_ + "/log/cupsd.out";
  const std::string conf = dir_ + "/etc/cupsd.conf", files = dir_ + "/etc/cups-files.conf";
  // Taken before the fork so the child can tell whether its parent died before prctl took effect,
  // when no death signal would come. Linux sends that signal when the forking thread ends, so
  // start() belongs on a thread that outlives the daemon.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // The daemon ends with the test, even one killed without its clean-up while the daemon is
    // held still (a stopped process takes no SIGTERM, SIGKILL ends it all the same).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    // None of the test's open files go with it (a lock the test runs under would be held for as
    // long as the daemon lives).
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The daemon's output goes to the file that is quoted below if it ends at start.
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    // With -f the daemon stays in the foreground, so the forked pid remains its own and waitpid()
    // can watch it.
    execl(kCupsd, "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
    // _exit skips the exit handlers and stdio buffers copied from the test process.
    _exit(127);
  }
  daemon_ = pid;
  // Up once its socket takes a connection.
  for (int waited = 0; waited < 10000; waited += 10) {
    int status = 0;
    // Once reaped, the pid may be given to another process, so it is forgotten at once and stop()
    // will not signal it.
    if (waitpid(daemon_, &status, WNOHANG) == daemon_) {
      daemon_ = -1;
      return fail("cupsd ended at start: " + slurp(out));
    }
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, socketPath().c_str(), sizeof a.sun_path - 1);
    const bool up = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (s >= 0) close(s);
    if (up) return true;
    sleepMs(10);
  }
  return fail("cupsd did not open its socket in 10 s");
}

// SIGCONT goes first because a daemon held by pause() would not act on SIGTERM. It then has 500
// looks 10 ms apart, about 5 s, before SIGKILL.
void CupsServer::stop() {
  if (daemon_ <= 0) return;
  ::kill(daemon_, SIGCONT);
  ::kill(daemon_, SIGTERM);
  for (int waited = 0; waited < 5000; waited += 10) {
    if (waitpid(daemon_, nullptr, WNOHANG) == daemon_) {
      daemon_ = -1;
      return;
    }
    sleepMs(10);
  }
  kill();
}

// Ends the daemon with no chance to clean up, then waits for it so no zombie is left. Inside this
// class the system call needs its leading ::, as the method hides it.
void CupsServer::kill() {
  if (daemon_ <= 0) return;
  ::kill(daemon_, SIGKILL);
  waitpid(daemon_, nullptr, 0);
  daemon_ = -1;
}

// A stopped daemon keeps its socket open, so clients can still connect but get no answer until it
// is continued.
void CupsServer::pause(bool on) {
  if (daemon_ > 0) ::kill(daemon_, on ? SIGSTOP : SIGCONT);
}

// The command reaches the shell as it is, so callers quote their own arguments. The braces make
// the redirection cover a whole chain joined by &&.
bool CupsServer::admin(const std::string& command) {
  // The client tools live in /usr/sbin; their notes about deprecated printer drivers are noise.
  const std::string line = "PATH=\"$PATH:/usr/sbin:/sbin\"; { " + command + "; } >> " +
                           quote(dir_ + "/log/admin.out") + " 2>&1";
  const int rc = std::system(line.c_str());
  return WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

// Looks before it checks the time, so a timeout of 0 still looks once, and 25 looks at 0, 10, 20
// and 30 ms. On false, *bytes is left alone.
bool CupsServer::nextJob(const std::string& queue, std::string* bytes, int timeoutMs) {
  auto it = listeners_.find(queue);
  if (it == listeners_.end()) return false;
  Listener& l = *it->second;
  for (int waited = 0;; waited += 10) {
    {
      std::lock_guard<std::mutex> g(l.lock);
      // taken_ starts at 0 for a queue not yet asked for. With two jobs stored and one taken, this
      // hands out jobs[1] and counts 2.
      if (l.jobs.size() > taken_[queue]) {
        *bytes = l.jobs[taken_[queue]++];
        return true;
      }
    }
    if (waited >= timeoutMs) return false;
    sleepMs(10);
  }
}

// Counts every job received so far, including those nextJob() has handed out, and takes none.
size_t CupsServer::jobsReceived(const std::string& queue) {
  auto it = listeners_.find(queue);
  if (it == listeners_.end()) return 0;
  std::lock_guard<std::mutex> g(it->second->lock);
  return it->second->jobs.size();
}

std::string CupsServer::missingPdf() {
  const std::string why = missing();
  if (!why.empty()) return why;
  if (access(kPdfPpd, R_OK) != 0 || access((std::string(kFilters) + "/texttopdf").c_str(), X_OK) != 0)
    return "no PDF printer queue: cups-filters missing (apt-get install --no-install-recommends cups-filters)";
  return "";
}

bool CupsServer::addPdfQueues() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The file devices of the queues write here as the lp user, hence the open mode, set by chmod so
  // the umask cannot narrow it.
  fs::create_directories(dir_ + "/out", ec);
  chmod((dir_ + "/out").c_str(), 0777);
  const std::string ppd = quote(kPdfPpd);
  return admin("lpadmin -p pdfletter -E -v file://" + dir_ + "/out/pdfletter -P " + ppd +
               " -o PageSize=Letter && lpadmin -p pdfa4 -E -v file://" + dir_ + "/out/pdfa4 -P " + ppd +
               " -o PageSize=A4") ||
         fail("lpadmin could not add the PDF queues");
}

namespace {
// Jobs of a queue that have not ended.
int activeJobs(const std::string& queue) {
  cups_job_t* jobs = nullptr;
  // The 0 asks for the jobs of all users. An error gives -1, which nextPdf() takes as not finished
  // and so keeps waiting.
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
  if (n > 0) cupsFreeJobs(n, jobs);
  return n;
}
}  // namespace

bool CupsServer::nextPdf(const std::string& queue, std::string* pdf, int timeoutMs) {
  const std::string device = dir_ + "/out/" + queue;
  for (int waited = 0; waited <= timeoutMs; waited += 50) {
    sleepMs(50);
    // The file is read only when no job is active, as it could be half written before that.
    if (activeJobs(queue) != 0) continue;
    const std::string d = slurp(device);
    // The last %%EOF is the one wanted, since a PDF may hold several. With start 10 and end 100
    // the length is 95, up to and including the marker's five characters. The file is then removed
    // so the next call cannot return it again.
    const size_t start = d.find("%PDF"), end = d.rfind("%%EOF");
    if (start == std::string::npos || end == std::string::npos) continue;
    *pdf = d.substr(start, end + 5 - start) + "\n";
    ::unlink(device.c_str());
    return true;
  }
  return false;
}

// Sorted by job id, so the titles come in the order the jobs were created; a failed request gives
// an empty list.
std::vector<std::string> CupsServer::jobTitles(const std::string& queue) {
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  std::vector<std::pair<int, std::string>> byId;
  for (int i = 0; i < n; ++i) byId.emplace_back(jobs[i].id, jobs[i].title ? jobs[i].title : "");
  if (n > 0) cupsFreeJobs(n, jobs);
  std::sort(byId.begin(), byId.end());
  std::vector<std::string> titles;
  for (auto& [id, title] : byId) titles.push_back(title);
  return titles;
}

std::string CupsServer::lastJobAttribute(const std::string& queue, const std::string& name) {
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  int id = 0;
  // Ids grow with each new job, so the highest is the latest; 0 means the queue has had none.
  for (int i = 0; i < n; ++i) id = std::max(id, jobs[i].id);
  if (n > 0) cupsFreeJobs(n, jobs);
  if (id == 0) return "";
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/printers/" + queue;
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
  // cupsDoRequest frees the request itself, so only the response is deleted below.
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  std::string value;
  if (std::getenv("QM_CUPS_DUMP") && response)
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
      char text[1024];
      ippAttributeString(a, text, sizeof text);
      std::fprintf(stderr, "%s = %s\n", ippGetName(a) ? ippGetName(a) : "-", text);
    }
  if (ipp_attribute_t* a = response ? ippFindAttribute(response, name.c_str(), IPP_TAG_ZERO) : nullptr) {
    // A value longer than 1023 bytes comes back cut.
    char text[1024];
    ippAttributeString(a, text, sizeof text);
    value = text;
  }
  if (response) ippDelete(response);
  return value;
}

// Looks only at jobs that have ended. With none, or on an error, it returns false and leaves both
// outputs as they were.
bool CupsServer::lastJob(const std::string& queue, std::string* title, std::string* format) {
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_COMPLETED);
  if (n <= 0) return false;
  const cups_job_t* last = &jobs[0];
  for (int i = 1; i < n; ++i)
    if (jobs[i].id > last->id) last = &jobs[i];
  *title = last->title ? last->title : "";
  *format = last->format ? last->format : "";
  // The title and format belong to this array, so it is freed only after both are copied.
  cupsFreeJobs(n, jobs);
  return true;
}

std::string CupsServer::log() const { return dir_.empty() ? "" : slurp(dir_ + "/log/error_log"); }

void CupsServer::stopListeners() {
  // Each thread must be joined before its Listener is destroyed: destroying a std::thread that is
  // still joinable terminates the program.
  for (auto& [name, l] : listeners_) l->close_();
  listeners_.clear();
}

void CupsServer::removeDir() {
  if (dir_.empty()) return;
  if (std::getenv("QM_CUPS_KEEP")) {
    std::fprintf(stderr, "private print server directory kept: %s\n", dir_.c_str());
  } else {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // With the name cleared, log() returns an empty string and a second call does nothing, even when
  // the directory was kept.
  dir_.clear();
}
