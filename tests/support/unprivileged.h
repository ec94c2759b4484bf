// A test case run without the power to read every file: root reads a file whatever its mode, so
// a case about a file or a directory without read permission runs in a forked child that has
// given that power up (as root it takes the uid and gid 65534 and no supplementary groups, which
// clears its capabilities).
#pragma once
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

constexpr uid_t kUnprivilegedId = 65534;

// Gives `dir` and everything under it to the unprivileged user, so that the child may work in it.
inline bool giveToUnprivileged(const std::string& dir) {
  if (geteuid() != 0) return true;
  const std::string command = "chown -R " + std::to_string(kUnprivilegedId) + ":" +
                              std::to_string(kUnprivilegedId) + " '" + dir + "'";
  return std::system(command.c_str()) == 0;
}

// Runs `body` in the child and gives back what it returned. nullopt when the child could not give
// the power up, or `canReach` (a path the child must be able to enter) cannot be entered or
// `mustNotRead` (a path without that permission) can still be read (or written, with `denied`
// W_OK): the case cannot be run.
// A child that ended otherwise gives "child ended with status N".
inline std::optional<std::string> runUnprivileged(const std::string& canReach, const std::string& mustNotRead,
                                                  const std::function<std::string()>& body, int denied = R_OK) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return std::nullopt;
  }
  if (child == 0) {
    close(fds[0]);
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0))
      _exit(77);
    if (access(canReach.c_str(), X_OK) != 0 || access(mustNotRead.c_str(), denied) == 0) _exit(77);
    std::string out;
    try {
      out = body();
    } catch (...) {
      _exit(3);
    }
    for (size_t at = 0; at < out.size();) {
      const ssize_t n = write(fds[1], out.data() + at, out.size() - at);
      if (n <= 0) _exit(4);
      at += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child ended with status " + std::to_string(status);
  return out;
}
