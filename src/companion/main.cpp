/*
 * Lets the options answer first; a negative result starts the print run.
 */
#include "companion/companion.h"
#include "companion/options.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const int status = qmclOptions(argc, argv, platformHasTerminal());
  return status >= 0 ? status : qmclMain(argc, argv);
}
