#include "companion/companion.h"
#include "companion/options.h"
#include "platform/platform.h"
#include "settings/usage.h"

int main(int argc, char** argv) {
  const int status = qmclOptions(argc, argv, platformHasTerminal());
  if (status >= 0) return status;
  if (!charsetSettingAccepted("qmcl")) return 2;
  return qmclMain(argc, argv);
}
