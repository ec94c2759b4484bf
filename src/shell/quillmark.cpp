#include <cstdio>

// Replaced by the start-up, command loop and shutdown.
int quillmarkMain() {
  std::fputs("quillmark: needs a terminal\n", stderr);
  return 1;
}
