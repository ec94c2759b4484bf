// The user's own settings directory on the host: $XDG_CONFIG_HOME/quillmark, or
// ~/.config/quillmark when XDG_CONFIG_HOME is unset, empty or not an absolute path.
#pragma once
#include <cstddef>

// Writes the directory (no '/' at its end) and a terminating zero into `out`. False, with `out`
// empty, when neither XDG_CONFIG_HOME nor HOME names an absolute path, or when the directory does
// not fit in `size` bytes.
bool hostConfigHome(char* out, size_t size);

// Makes the directory named by the first `length` bytes of `path`, and every missing directory
// above it, each with mode 0700 (only the owner may look in). Directories that exist are left as
// they are. True when it is a directory afterwards.
bool hostMakePrivateDirectory(const char* path, size_t length);
// Why the last hostMakePrivateDirectory failed, in the host's words ("Read-only file system");
// empty after a success.
const char* hostMakeDirectoryReason();
