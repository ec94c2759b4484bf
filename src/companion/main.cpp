/*
 * Runs the program: an option status of zero or more ends it before any printing.
 */
#include "companion/companion.h"
#include "companion/options.h"
#include "settings/usage.h"

int main(int argc, char** argv) {
  QmclRequest request;
  const int status = qmclOptions(argc, argv, request);
  if (status >= 0) return status;
  if (!charsetSettingAccepted("qmcl")) return 2;
  return qmclMain(request);
}
