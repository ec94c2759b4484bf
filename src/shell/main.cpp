#include "shell/options.h"
#include "shell/quillmark.h"
#include "settings/usage.h"

// quillmark takes no command-line arguments, only --help and --version.
int main(int argc, char** argv) {
  const int status = quillmarkOptions(argc, argv);
  if (status >= 0) return status;
  if (!charsetSettingAccepted("quillmark")) return 2;
  return quillmarkMain();
}
