// The parts of both programs' --help and --version texts that they share.
#pragma once
#include <cstdio>

// "quillmark 5.85"
extern const char kVersionLine[];
// The environment variables both programs read, and the settings directory in use, as
// buildSettingsPath finds it now.
void writeEnvironmentHelp(std::FILE* to);
// A QUILCHARSET of no known value: "PROGRAM: QUILCHARSET=VALUE: not auto, cp437 or utf-8" on
// standard error and false; the program then ends with status 2 before it does anything.
bool charsetSettingAccepted(const char* program);
