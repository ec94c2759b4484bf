// qmcl's command line: the files to print, in order, and the options that change this run only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the command line asks of this run. Nothing of it is stored: the settings file is only
// read, and these override what it holds for this run.
struct QmclRequest {
  std::vector<std::string> files;        // in order; "-" is standard input
  std::string queue;                     // -d / -P: the CUPS queue ("": the route of QUILPRN)
  bool raw = false;                      // -r / --raw: the raw route of the same queue
  std::string title;                     // -t: every job's title ("": each file's name)
  uint16_t copies = 0;                   // -n / -#: 0 when none was asked for
  std::vector<std::string> cupsOptions;  // -o NAME=VALUE, in order, for the print server
  int8_t mode = -1;                      // -m 0-3; -1: the stored print mode
  int8_t header = -1;                    // --header 1, --no-header 0; -1: the stored switch
  bool lineNumbers = false;              // --line-numbers
  bool pageRange = false;                // --pages=FIRST-LAST
  uint16_t firstPage = 1;
  uint16_t lastPage = 0xFFFF;
};

enum : int { qmclUsageStatus = 2 };

// Reads the arguments into `request`. -1: print request.files. Otherwise the exit status:
// --help or --version written on standard output (0, or 1 when it cannot be written); an unknown
// option, an option without its value or with a bad one, or no file at all: the reason and
// "Try 'qmcl --help'" on standard error (2).
int qmclOptions(int argc, const char* const* argv, QmclRequest& request);
