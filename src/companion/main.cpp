#include <unistd.h>

#include "companion/companion.h"
#include "companion/options.h"

int main(int argc, char** argv) {
  const int status = qmclOptions(argc, argv, isatty(STDIN_FILENO) && isatty(STDOUT_FILENO));
  return status >= 0 ? status : qmclMain(argc, argv);
}
