#include "shell/options.h"
#include "shell/quillmark.h"

// quillmark takes no command-line arguments, only --help and --version.
int main(int argc, char** argv) {
  const int status = quillmarkOptions(argc, argv);
  return status >= 0 ? status : quillmarkMain();
}
