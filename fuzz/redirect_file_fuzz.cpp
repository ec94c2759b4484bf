// Redirect of a whole file, with the source's 11,400-byte blocks falling anywhere in its text:
// the same text after a longer or a shorter run of plain letters is written the same way, in
// every mode, with box characters on or off, whatever the source's character set.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "console/input.h"
#include "console/screen.h"
#include "console/windows.h"
#include "browser/list_model.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "scratch_dir.h"
#include "print/redirect.h"
#include "settings/settings_record.h"

namespace {

constexpr size_t kSetupBytes = 16;
constexpr size_t kBlock = 11400;

std::string base;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The target written from `lead` letters 'a' and then `text`, with the settings of `setup`.
std::string redirected(const uint8_t* setup, size_t lead, const uint8_t* text, size_t size) {
  const std::string root = base + "/drive";
  mkdir(root.c_str(), 0755);
  {
    std::ofstream out(root + "/SRC.TXT", std::ios::binary | std::ios::trunc);
    out << std::string(lead, 'a');
    out.write(reinterpret_cast<const char*>(text), static_cast<std::streamsize>(size));
  }
  unlink((root + "/OUT.TXT").c_str());
  harnessReset();
  platformStart(PlatformMode::headless);
  settings = builtInSettings;
  settings.printMode = static_cast<uint8_t>(setup[0] % 4);
  settings.userBoxOn = setup[1] & 1;
  settings.filterControls = (setup[1] >> 1) & 1;
  memcpy(settings.userBoxChars, setup + 2, sizeof settings.userBoxChars);
  windowStackReset();
  menuColor = settings.colorMark;
  harnessMapDrive('C', root);
  harnessSelectStart('C', "\\");
  // The entry under the cursor as the listing draws it: the name, then its status character.
  setPageEntry(0, "SRC.TXT     ", statusPlain, 0x07);
  placeCursor(0);
  harnessText("OUT.TXT");
  harnessKey(keyEnter);
  try {
    redirectFile();
  } catch (const HarnessInputExhausted&) {
    abort();  // redirect waited for a key: a window nobody expected
  }
  platformEnd();
  return readFile(root + "/OUT.TXT");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSetupBytes || size > kSetupBytes + 4096) return 0;
  if (base.empty()) base = fuzzscratch::scratchDirectory("redirect");
  static const char* const charsets[] = {"auto", "utf-8", "cp437", "utf-8"};
  setenv("QUILCHARSET", charsets[(data[1] >> 2) & 3], 1);
  const uint8_t* text = data + kSetupBytes;
  const size_t length = size - kSetupBytes;
  // Two places for the first block's end: a few bytes into the text, and past all of it.
  const size_t near = kBlock - 1 - data[14] % 16;
  const std::string a = redirected(data, near, text, length);
  const std::string b = redirected(data, 100, text, length);
  if (a.size() < near || b.size() < 100) abort();
  if (a.compare(0, near, std::string(near, 'a')) != 0 || b.compare(0, 100, std::string(100, 'a')) != 0) abort();
  if (a.substr(near) != b.substr(100)) abort();
  return 0;
}
