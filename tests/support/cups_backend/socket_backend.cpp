// A stand-in for the print server's AppSocket backend (socket://HOST:PORT[/?options]), for the
// private print server of the tests: it copies the job (the file argument, or standard input) to
// one TCP connection and closes it. Run without arguments it names its device class, as every
// backend must.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool writeAll(int fd, const char* data, ssize_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, data, static_cast<size_t>(count));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= n;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    std::puts("network socket \"Unknown\" \"AppSocket stand-in\"");
    return 0;
  }
  if (argc < 6) return 1;
  const char* uri = std::getenv("DEVICE_URI");
  unsigned a = 0, b = 0, c = 0, d = 0, port = 9100;
  if (!uri || std::sscanf(uri, "socket://%u.%u.%u.%u:%u", &a, &b, &c, &d, &port) < 4) {
    std::fprintf(stderr, "ERROR: stand-in backend takes socket://A.B.C.D:PORT, not %s\n", uri ? uri : "(none)");
    return 1;
  }
  int in = 0;
  if (argc >= 7 && (in = open(argv[6], O_RDONLY | O_CLOEXEC)) < 0) {
    std::fprintf(stderr, "ERROR: %s: %s\n", argv[6], std::strerror(errno));
    return 1;
  }
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl((a << 24) | (b << 16) | (c << 8) | d);
  if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    std::fprintf(stderr, "ERROR: cannot connect to %s: %s\n", uri, std::strerror(errno));
    return 1;
  }
  static char buf[1 << 16];
  for (;;) {
    const ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 1;
    if (n == 0) break;
    if (!writeAll(s, buf, n)) return 1;
  }
  return close(s) == 0 ? 0 : 1;
}
